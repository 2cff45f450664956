// A Clock for tests: time stands still until advance() moves it, firing
// every timer that falls due on the way, in time order.
#pragma once

#include "platform/clock.h"

#include <QPointer>

#include <vector>

namespace tivor::test {

class FakeTimer;

class FakeClock final : public Clock {
public:
    explicit FakeClock(QDateTime start = QDateTime(QDate(2026, 1, 15), QTime(9, 0)));

    QDateTime now() const override;
    qint64 monotonicMs() const override { return elapsed_; }
    Timer *createTimer(QObject *parent) override;

    void setNow(const QDateTime &now);
    // Moves time forward, firing due timers; a timer started by a handler
    // fires within the same call when it falls due before the end.
    void advance(qint64 msec);

    int activeTimerCount() const;

private:
    friend class FakeTimer;
    QDateTime start_;
    qint64 elapsed_ = 0;
    qint64 order_ = 0; // ties fire in the order the timers were started
    std::vector<QPointer<FakeTimer>> timers_;
};

class FakeTimer final : public Timer {
    Q_OBJECT
public:
    FakeTimer(FakeClock &clock, QObject *parent);

    void start() override;
    void stop() override { active_ = false; }
    bool isActive() const override { return active_; }
    int interval() const override { return interval_; }
    void setInterval(int msec) override;
    bool isSingleShot() const override { return singleShot_; }
    void setSingleShot(bool singleShot) override { singleShot_ = singleShot; }

private:
    friend class FakeClock;
    FakeClock &clock_;
    int interval_ = 0;
    bool singleShot_ = false;
    bool active_ = false;
    qint64 due_ = 0;
    qint64 order_ = 0;
};

} // namespace tivor::test
