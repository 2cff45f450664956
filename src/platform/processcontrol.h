// How processes end.
// - KillProgram(class, name) ends the program that owns a published
//   window: another program with SIGKILL; this program itself through
//   terminateSelf(). Nothing is reported when there is no such window.
// - terminateSelf() first lets every registered flush hook send what it
//   still holds (2 s in all), then ends the process with exit code 4,
//   without further clean-up.
// - EndOfSessionWatcher turns SIGTERM, SIGHUP and SIGINT into a signal on
//   the main thread, the same path as the desktop's quit request; so is
//   the loss of the session bus the program was started on (the session
//   ended without a signal reaching the program).
// - restartsThroughServiceManager() tells whether a restart is left to the
//   service unit that started this process.
#pragma once

#include <QDeadlineTimer>
#include <QObject>
#include <QProcessEnvironment>

#include <functional>

class QSocketNotifier;

namespace tivor {

class Clock;
class WindowBus;

inline constexpr int kSelfTerminateExitCode = 4;

// A hook gets the deadline by which it must have returned.
using FlushHook = std::function<void(QDeadlineTimer deadline)>;
void addFlushHook(QObject *owner, FlushHook hook);
// Runs the hooks, at most 2 s in all.
void runFlushHooks();

[[noreturn]] void terminateSelf();

// Set by the program's own service unit, whose Restart= starts it again.
// INVOCATION_ID alone is no sign of that: a desktop session run by the
// service manager starts its autostart entries and terminals as units
// that never restart anything.
inline constexpr char kServiceUnitVariable[] = "TIVORLINE_SERVICE";
bool restartsThroughServiceManager(const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment());

void KillProgram(const QString &className, const QString &windowName);
void KillProgram(const WindowBus &bus, const QString &className, const QString &windowName);

class EndOfSessionWatcher : public QObject {
    Q_OBJECT
public:
    explicit EndOfSessionWatcher(QObject *parent = nullptr);
    ~EndOfSessionWatcher() override;

    // Checks the bus once a second; its loss ends the session (signal
    // number 0). Nothing happens for a bus that was never there.
    void watchBus(const WindowBus &bus, Clock &clock);

signals:
    void endOfSession(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace tivor
