// Keys that reach the program whichever program has the keyboard focus. Each key is
// registered under a number and arrives as that number; a key the system refuses
// (another program owns it) is simply never delivered.
#pragma once

#include <QObject>

#include <memory>

class GlobalHotkeys : public QObject {
    Q_OBJECT
public:
    enum class Modifier { Control, Alt };

    // The platform's implementation; on a platform without global keys (the offscreen
    // one of the tests) every registration is refused.
    [[nodiscard]] static std::unique_ptr<GlobalHotkeys> create();

    // virtualKey: F1 .. F10 are 112 .. 121, letters are their capital's code (65 = A).
    virtual bool registerKey(int number, Modifier modifier, int virtualKey) = 0;

signals:
    void hotkeyPressed(int number);
};
