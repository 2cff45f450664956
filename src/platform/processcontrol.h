// How processes end.
// - KillProgram(class, name) ends the program that owns a published
//   window: another program with SIGKILL; this program itself through
//   terminateSelf(). Nothing is reported when there is no such window.
// - terminateSelf() first lets every registered flush hook send what it
//   still holds (2 s in all), then ends the process with exit code 4,
//   without further clean-up.
// - EndOfSessionWatcher turns SIGTERM, SIGHUP and SIGINT into a signal on
//   the main thread, the same path as the desktop's quit request.
#pragma once

#include <QDeadlineTimer>
#include <QObject>

#include <functional>

class QSocketNotifier;

namespace tivor {

class WindowBus;

inline constexpr int kSelfTerminateExitCode = 4;

// A hook gets the deadline by which it must have returned.
using FlushHook = std::function<void(QDeadlineTimer deadline)>;
void addFlushHook(QObject *owner, FlushHook hook);
// Runs the hooks, at most 2 s in all.
void runFlushHooks();

[[noreturn]] void terminateSelf();

void KillProgram(const QString &className, const QString &windowName);
void KillProgram(const WindowBus &bus, const QString &className, const QString &windowName);

class EndOfSessionWatcher : public QObject {
    Q_OBJECT
public:
    explicit EndOfSessionWatcher(QObject *parent = nullptr);
    ~EndOfSessionWatcher() override;

signals:
    void endOfSession(int signalNumber);

private:
    QSocketNotifier *notifier_ = nullptr;
};

} // namespace tivor
