// The desktop edge of the running program: Qt message boxes, the user's web browser,
// the save dialog, and the two short sounds on their own player.
#pragma once

#include "core/Desktop.h"

#include <memory>
#include <mutex>
#include <optional>
#include <thread>

class QWidget;
class SoundPlayer;

class QtDesktop : public Desktop {
public:
    QtDesktop();
    ~QtDesktop() override;

    void setDialogParent(QWidget* parent) { m_parent = parent; }
    // Starts the sounds' player on a thread of its own: libmpv takes a while to start.
    // A sound asked for before then, or before it has started, plays once it has.
    void startSounds();
    void showMessage(const QString& text) override;
    void openInBrowser(const std::string& address) override;
    QString askSaveFile(const QString& folder, const QString& fileName) override;
    void playSound(Sound sound) override;

private:
    void soundsStarted(std::unique_ptr<SoundPlayer> sounds);

    QWidget* m_parent = nullptr;
    // The lock guards the three below: the sounds' player starts on another thread.
    std::mutex m_soundsLock;
    bool m_soundsStarted = false;
    std::optional<Sound> m_soundWaiting;
    std::unique_ptr<SoundPlayer> m_sounds;
    std::thread m_soundsStart;
};
