#include "shell/StateProbe.h"

#include <QFile>
#include <QSaveFile>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX
// The signal handler may only write to a descriptor; the notifier turns that into a
// call on the user-interface thread.
int signalPipe[2] = { -1, -1 };

void requestState(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[0], &byte, 1);
}
#endif

} // namespace

std::unique_ptr<StateProbe> StateProbe::fromEnvironment(std::function<QString()> describe)
{
    const QString file = qEnvironmentVariable(Variable);
    if (file.isEmpty())
        return nullptr;
#ifdef Q_OS_UNIX
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return nullptr;
    std::unique_ptr<StateProbe> probe(new StateProbe(file, std::move(describe)));
    struct sigaction action { };
    action.sa_handler = requestState;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGUSR1, &action, nullptr);
    return probe;
#else
    return nullptr;
#endif
}

StateProbe::StateProbe(QString file, std::function<QString()> describe)
    : m_file(std::move(file))
    , m_describe(std::move(describe))
{
#ifdef Q_OS_UNIX
    m_notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const ssize_t read = ::read(signalPipe[1], &byte, 1);
        writeState();
    });
#endif
}

StateProbe::~StateProbe()
{
#ifdef Q_OS_UNIX
    ::signal(SIGUSR1, SIG_DFL);
#endif
}

void StateProbe::writeState()
{
    // Written whole and renamed into place, so a reader never sees half a line.
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return;
    out.write(m_describe().toUtf8() + '\n');
    out.commit();
}
