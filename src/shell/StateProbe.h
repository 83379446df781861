// A window onto the running program for the end-to-end tests, which can only look
// from outside: when the environment names a state file, every SIGUSR1 makes the
// program write one line there describing what the user would see. Without that
// variable nothing is installed.
#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QSocketNotifier;

class StateProbe : public QObject {
    Q_OBJECT
public:
    static constexpr const char* Variable = "SONGTAO_STATE_FILE";

    // Null when the variable is not set (or the platform has no such signal).
    [[nodiscard]] static std::unique_ptr<StateProbe> fromEnvironment(std::function<QString()> describe);
    ~StateProbe() override;

private:
    StateProbe(QString file, std::function<QString()> describe);
    void writeState();

    QString m_file;
    std::function<QString()> m_describe;
    QSocketNotifier* m_notifier = nullptr;
};
