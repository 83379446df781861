// One running copy per folder of the user's files. The lock is a file in that folder.
// The copy that holds it also listens, under a name made from that folder, for a later
// copy that asks it to show its main window; copies in other folders never meet.
#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <string>

class QLocalServer;
class QLockFile;

class InstanceLock {
public:
    enum class Outcome { Held, RunningCopy, Failed };

    // folder: where the user's files lie; programFolder: the program's own folder,
    // named in the message when the files had to move out of it.
    InstanceLock(std::string folder, std::string programFolder);
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Makes the folder when it is missing, then takes the lock.
    Outcome acquire();
    // After Failed: the folder and why, as the user is told.
    [[nodiscard]] QString failureMessage() const;

    // After RunningCopy: asks the copy that holds the lock to show its main window.
    // False when it cannot be reached (it is still starting, say).
    bool askRunningCopyToRaise();
    // After Held: raise runs for each request to show the main window. Nothing but that
    // fixed request is acted on.
    void listenForRaise(std::function<void()> raise);
    // Stops listening and lets the lock go.
    void release();

    // The local socket a copy for this folder listens on.
    [[nodiscard]] static QString serverName(const std::string& folder);
    // The bytes a later copy sends.
    static constexpr const char* kRaiseRequest = "raise\n";

private:
    void serveConnection();

    std::string m_folder;
    std::string m_programFolder;
    QString m_problem;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QLocalServer> m_server;
    std::function<void()> m_raise;
};
