/*
 * Production time for the programs. SystemClock gives the current local date-time and the
 * milliseconds since it was constructed. It creates QtTimer objects that forward a QTimer's
 * timeout to Timer::timeout. systemClock returns one shared instance, created on its first call.
 */
#include "clock.h"

#include <QElapsedTimer>
#include <QTimer>

namespace tivor {
namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(QObject *parent) : Timer(parent)
    {
        // A precise timer keeps millisecond accuracy instead of Qt's default coarse tolerance.
        timer_.setTimerType(Qt::PreciseTimer);
        connect(&timer_, &QTimer::timeout, this, &Timer::timeout);
    }
    void start() override { timer_.start(); }
    void stop() override { timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }
    int interval() const override { return timer_.interval(); }
    void setInterval(int msec) override { timer_.setInterval(msec); }
    bool isSingleShot() const override { return timer_.isSingleShot(); }
    void setSingleShot(bool singleShot) override { timer_.setSingleShot(singleShot); }

private:
    QTimer timer_;
};

class SystemClock final : public Clock {
public:
    // monotonicMs therefore counts from the first call to systemClock, not from boot.
    SystemClock() { elapsed_.start(); }
    QDateTime now() const override { return QDateTime::currentDateTime(); }
    qint64 monotonicMs() const override { return elapsed_.elapsed(); }
    Timer *createTimer(QObject *parent) override { return new QtTimer(parent); }

private:
    QElapsedTimer elapsed_;
};

} // namespace

Clock &systemClock()
{
    static SystemClock clock;
    return clock;
}

} // namespace tivor
