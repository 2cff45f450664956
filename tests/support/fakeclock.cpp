/*
 * Implements a test clock whose wall time is a start moment plus elapsed milliseconds, and whose
 * timers fire only inside advance(). FakeTimer::start records a due time on the elapsed scale and
 * takes a sequence number from the clock's shared counter. advance repeatedly picks the earliest
 * due active timer, breaking ties by that number. Timers are held through QPointer, so deleted
 * ones turn null and are pruned when advance ends.
 */
#include "fakeclock.h"

#include <algorithm>
#include <stdexcept>

namespace tivor::test {

FakeClock::FakeClock(QDateTime start) : start_(std::move(start)) {}

QDateTime FakeClock::now() const
{
    return start_.addMSecs(elapsed_);
}

void FakeClock::setNow(const QDateTime &now)
{
    // Shifts the start rather than elapsed, so the wall time changes while monotonicMs keeps its
    // value; with 500 ms elapsed, setting 10:00 puts the start at 09:59:59.5.
    start_ = now.addMSecs(-elapsed_);
}

Timer *FakeClock::createTimer(QObject *parent)
{
    auto *timer = new FakeTimer(*this, parent);
    timers_.emplace_back(timer);
    return timer;
}

int FakeClock::activeTimerCount() const
{
    return static_cast<int>(std::count_if(timers_.begin(), timers_.end(),
                                          [](const auto &t) { return t && t->isActive(); }));
}

void FakeClock::advance(qint64 msec)
{
    const qint64 end = elapsed_ + msec;
    // A timer of interval 0 that restarts itself would never let time
    // move; the bound turns such a test fault into an error.
    for (int fired = 0; fired < 10'000'000; ++fired) {
        // The scan repeats after every firing, so a timer that a handler starts or restarts is
        // considered in the same call.
        FakeTimer *next = nullptr;
        for (const auto &t : timers_) {
            if (t && t->active_ && t->due_ <= end
                && (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->order_ < next->order_)))
                next = t;
        }
        if (!next) {
            elapsed_ = end;
            std::erase_if(timers_, [](const auto &t) { return t.isNull(); });
            return;
        }
        elapsed_ = next->due_;
        if (next->singleShot_) {
            next->active_ = false;
        } else {
            // An interval of 0 still moves one millisecond per firing, so a repeating timer ends
            // the loop at the end time.
            next->due_ += std::max(next->interval_, 1);
            // The new number puts the timer behind every timer already due at the same moment.
            next->order_ = ++order_;
        }
        // Time is set to the due moment first, so handlers read now() as the firing time.
        emit next->timeout();
    }
    throw std::runtime_error("FakeClock::advance: timers fire without end");
}

FakeTimer::FakeTimer(FakeClock &clock, QObject *parent) : Timer(parent), clock_(clock) {}

void FakeTimer::start()
{
    active_ = true;
    due_ = clock_.elapsed_ + interval_;
    order_ = ++clock_.order_;
}

void FakeTimer::setInterval(int msec)
{
    interval_ = msec;
    // QTimer restarts a running timer when its interval changes.
    if (active_)
        start();
}

} // namespace tivor::test
