/*
 * Lets one copy of the program run per folder and lets a later copy ask it to show itself.
 * acquire() tries the lock file, and its outcome decides the rest: the holder opens a local socket
 * with listenForRaise(), a copy that meets RunningCopy writes to that socket with
 * askRunningCopyToRaise(), and a failure leaves its reason in m_problem for failureMessage(). Both
 * copies work out the socket's name from the folder, so they need to share nothing else.
 */
#include "shell/InstanceLock.h"

#include "core/ProgramPaths.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace {

// A request is one short line; a peer that sends more is not a copy of this program.
constexpr qint64 kLongestRequest = 16;
// Applies to connecting and to writing separately, so the asking copy can wait about four seconds
// in all.
constexpr int kReachWaitMs = 2000;

} // namespace

InstanceLock::InstanceLock(std::string folder, std::string programFolder)
    : m_folder(std::move(folder))
    , m_programFolder(std::move(programFolder))
{
}

InstanceLock::~InstanceLock() { release(); }

InstanceLock::Outcome InstanceLock::acquire()
{
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(m_folder), error);
    if (error) {
        m_problem = QString::fromLocal8Bit(error.message().c_str());
        return Outcome::Failed;
    }
    // The lock file cannot tell a folder it may not write from a running copy.
    if (const std::string problem = folderWriteProblem(m_folder); !problem.empty()) {
        m_problem = QString::fromLocal8Bit(problem.c_str());
        return Outcome::Failed;
    }

    m_lock = std::make_unique<QLockFile>(QString::fromStdString(m_folder + "/songtao.lock"));
    // Zero switches off expiry by age; with the default of 30 seconds, the lock of a copy that is
    // still running could be taken for stale.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0))
        return Outcome::Held;
    // Read before the reset destroys the lock object. The null pointer then tells listenForRaise()
    // and release() that nothing is held.
    const QLockFile::LockError lockError = m_lock->error();
    m_lock.reset();
    if (lockError == QLockFile::LockFailedError)
        return Outcome::RunningCopy;
    m_problem = lockError == QLockFile::PermissionError ? QString::fromLocal8Bit(std::strerror(EACCES))
                                                        : QStringLiteral("无法建立锁文件");
    return Outcome::Failed;
}

QString InstanceLock::failureMessage() const
{
    const QString folder = QDir::toNativeSeparators(QString::fromStdString(m_folder));
    if (m_folder == m_programFolder)
        return QStringLiteral("松涛有声无法启动：不能在文件夹“%1”中保存文件（%2）。").arg(folder, m_problem);
    return QStringLiteral("松涛有声无法启动：程序文件夹“%1”不能写入，用户数据文件夹“%2”也不能保存文件（%3）。")
        .arg(QDir::toNativeSeparators(QString::fromStdString(m_programFolder)), folder, m_problem);
}

QString InstanceLock::serverName(const std::string& folder)
{
    QString path = QString::fromStdString(folder);
    // Resolves links, so two paths to the same folder give one name. The result is empty for a
    // folder that does not exist, and the path is then used as given.
    if (const QString canonical = QFileInfo(path).canonicalFilePath(); !canonical.isEmpty())
        path = canonical;
    // Sixteen hex digits keep the name at 24 characters however long the path is, and free of
    // separators.
    const QString name = QStringLiteral("songtao-")
        + QString::fromLatin1(QCryptographicHash::hash(path.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
    // The user's own runtime folder, where no other user can put a socket of that name.
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

bool InstanceLock::askRunningCopyToRaise()
{
    QLocalSocket socket;
    socket.connectToServer(serverName(m_folder));
    if (!socket.waitForConnected(kReachWaitMs))
        return false;
    socket.write(kRaiseRequest);
    const bool sent = socket.waitForBytesWritten(kReachWaitMs);
    socket.disconnectFromServer();
    // True means the request was written, not that the window has come up.
    return sent;
}

void InstanceLock::listenForRaise(std::function<void()> raise)
{
    // Without the lock, the removal below could delete the socket of the copy that is running.
    if (!m_lock)
        return;
    m_raise = std::move(raise);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = serverName(m_folder);
    // The lock is held, so a socket left under this name is a dead copy's.
    QLocalServer::removeServer(name);
    // The lock stays held when listening fails; this copy just cannot be asked to show itself.
    if (!m_server->listen(name)) {
        m_server.reset();
        return;
    }
    QObject::connect(m_server.get(), &QLocalServer::newConnection, m_server.get(), [this] { serveConnection(); });
}

void InstanceLock::serveConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
            const QByteArray expected(kRaiseRequest);
            // A request may arrive in pieces, so what has come so far is kept on the socket
            // itself, separately for each connection.
            QByteArray received = socket->property("received").toByteArray();
            received += socket->read(kLongestRequest);
            socket->setProperty("received", received);
            // A true beginning of the request waits for more; the first wrong byte ends the wait.
            if (received.size() < expected.size() && expected.startsWith(received))
                return;
            // The whole request, or anything else: either way this peer is done.
            if (received == expected && m_raise)
                m_raise();
            socket->abort();
        });
    }
}

void InstanceLock::release()
{
    // The socket closes before the lock is given up, so a copy that starts next cannot have its
    // new socket removed by this one. A second call finds both pointers null and does nothing.
    if (m_server) {
        m_server->close();
        m_server.reset();
    }
    if (m_lock) {
        m_lock->unlock();
        m_lock.reset();
    }
}
