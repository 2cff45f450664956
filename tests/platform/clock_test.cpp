// The clock and timer service: the fake used by every rule test fires
// timers in time order, and the system timers really fire.
#include "platform/clock.h"
#include "support/fakeclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tivor;

TEST(FakeClock, FiresDueTimersInTimeOrder)
{
    test::FakeClock clock;
    QObject owner;
    QStringList fired;
    Timer *led = clock.createTimer(&owner);
    Timer *digit = clock.createTimer(&owner);
    Timer *once = clock.createTimer(&owner);
    QObject::connect(led, &Timer::timeout, [&] { fired << QString("led@%1").arg(clock.monotonicMs()); });
    QObject::connect(digit, &Timer::timeout, [&] { fired << QString("digit@%1").arg(clock.monotonicMs()); });
    QObject::connect(once, &Timer::timeout, [&] {
        fired << QString("once@%1").arg(clock.monotonicMs());
        digit->start(250); // started by a handler, fires within the same advance
    });
    once->setSingleShot(true);
    led->start(1000);
    once->start(500);

    const QDateTime before = clock.now();
    clock.advance(2100);
    EXPECT_EQ(fired, (QStringList{"once@500", "digit@750", "led@1000", "digit@1000", "digit@1250",
                                  "digit@1500", "digit@1750", "led@2000", "digit@2000"}));
    EXPECT_EQ(clock.now(), before.addMSecs(2100));
    EXPECT_FALSE(once->isActive());
    EXPECT_EQ(clock.activeTimerCount(), 2);

    delete led; // a destroyed timer is forgotten
    digit->stop();
    fired.clear();
    clock.advance(5000);
    EXPECT_TRUE(fired.isEmpty());
}

TEST(SystemClock, TimersFireOnTheEventLoop)
{
    QObject owner;
    Timer *timer = systemClock().createTimer(&owner);
    timer->setSingleShot(true);
    bool fired = false;
    QObject::connect(timer, &Timer::timeout, [&] { fired = true; });
    timer->start(5);
    QElapsedTimer wait;
    wait.start();
    while (!fired && wait.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(fired);
}
