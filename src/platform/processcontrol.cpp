/*
 * Ends processes and turns end-of-session events into a Qt signal. Flush hooks registered with an
 * owner run in registration order under one shared 2 s deadline before the process exits itself.
 * KillProgram finds a window's owner through the window bus and either kills it or, when the owner
 * is this process, exits through the hooks. The watcher forwards SIGTERM, SIGHUP and SIGINT from a
 * signal handler through a socket pair to the event loop, and can also poll the session bus
 * connection once a second.
 */
#include "processcontrol.h"

#include "clock.h"

#include "logging.h"
#include "windowbus.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace tivor {
namespace {

constexpr int kFlushMs = 2000;

struct Hook {
    QPointer<QObject> owner;
    FlushHook run;
};

std::vector<Hook> &hooks()
{
    static std::vector<Hook> all;
    return all;
}

int signalPipe[2] = {-1, -1};

// Runs inside the signal handler, so it only writes the signal number as one byte into the socket
// pair.
void onSignal(int number)
{
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(signalPipe[1], &byte, 1);
}

} // namespace

void addFlushHook(QObject *owner, FlushHook hook)
{
    hooks().push_back({owner, std::move(hook)});
}

void runFlushHooks()
{
    const QDeadlineTimer deadline(kFlushMs);
    for (const Hook &hook : hooks()) {
        // Hooks whose owner has been destroyed are skipped, and once the deadline has passed the
        // remaining hooks are not run at all.
        if (hook.owner && !deadline.hasExpired())
            hook.run(deadline);
    }
}

void terminateSelf()
{
    runFlushHooks();
    ::fflush(nullptr);
    ::_exit(kSelfTerminateExitCode);
}

bool restartsThroughServiceManager(const QProcessEnvironment &environment)
{
    return environment.contains(QStringLiteral("INVOCATION_ID"))
           && environment.value(QString::fromLatin1(kServiceUnitVariable)) == u"1";
}

void KillProgram(const QString &className, const QString &windowName)
{
    KillProgram(WindowBus::session(), className, windowName);
}

void KillProgram(const WindowBus &bus, const QString &className, const QString &windowName)
{
    const auto window = bus.FindWindow(className, windowName);
    if (!window)
        return;
    const qint64 pid = window->ownerPid();
    if (pid <= 0)
        return;
    // terminateSelf never returns, so this process never sends SIGKILL to itself.
    if (pid == QCoreApplication::applicationPid())
        terminateSelf();
    qCInfo(lcPlatform) << "terminating" << className << windowName << "pid" << pid;
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

EndOfSessionWatcher::EndOfSessionWatcher(QObject *parent) : QObject(parent)
{
    // The socket pair is created once and shared by every watcher; only a failed creation leaves a
    // watcher without a notifier.
    if (signalPipe[0] < 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPipe) != 0) {
        qCWarning(lcPlatform) << "cannot watch end-of-session signals";
        return;
    }
    notifier_ = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(signalPipe[0], &byte, 1) == 1)
            emit endOfSession(byte);
    });
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(number, &action, nullptr);
}

void EndOfSessionWatcher::watchBus(const WindowBus &bus, Clock &clock)
{
    if (!bus.isAvailable())
        return;
    Timer *check = clock.createTimer(this);
    connect(check, &Timer::timeout, this, [this, check, connection = bus.connection()] {
        if (connection.isConnected())
            return;
        check->stop();
        qCWarning(lcPlatform) << "the session bus went away: ending as at the end of the session";
        emit endOfSession(0);
    });
    check->start(1000);
}

EndOfSessionWatcher::~EndOfSessionWatcher()
{
    for (int number : {SIGTERM, SIGHUP, SIGINT})
        ::signal(number, SIG_DFL);
}

} // namespace tivor
