// Time as a service. Every rule that counts seconds takes its "now" and
// its timers from a Clock, so tests set the time and fire timers by hand
// instead of waiting. Production uses systemClock(): the system time and
// QTimer.
#pragma once

#include <QDateTime>
#include <QObject>

namespace tivor {

// The part of QTimer the programs use.
class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start() = 0; // (re)starts with the current interval
    void start(int msec)
    {
        setInterval(msec);
        start();
    }
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    virtual int interval() const = 0;
    virtual void setInterval(int msec) = 0;
    virtual bool isSingleShot() const = 0;
    virtual void setSingleShot(bool singleShot) = 0;

signals:
    void timeout();
};

class Clock {
public:
    virtual ~Clock() = default;

    // Local wall-clock time.
    virtual QDateTime now() const = 0;
    // Milliseconds on a clock that never goes back.
    virtual qint64 monotonicMs() const = 0;
    // A stopped timer owned by parent.
    virtual Timer *createTimer(QObject *parent) = 0;
};

Clock &systemClock();

} // namespace tivor
