// The line state machine, driven event by event: dial tone, rings,
// timeouts counted in level events, off-hook by spectrum.
#include "recordinghooks.h"

#include "monitor/linerules.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace tivor::monitor;

namespace {

class Line : public ::testing::Test {
protected:
    Line() : rules(1, traitsOfPair(0).lines[0], data, settings, hooks)
    {
        rules.setBufferChoice(1);
        rules.start(true);
    }

    // n blocks of a quiet line.
    void quiet(int n)
    {
        for (int i = 0; i < n; ++i) {
            rules.onSpectrum(0, 0);
            rules.onPeak(-55.0f);
        }
    }
    // One block carrying a tone report.
    void block(int tone, float level = -12.0f, double f1 = 425)
    {
        rules.onSpectrum(f1, 0);
        rules.onPeak(level);
        rules.onTone(tone);
    }
    QStringList sent() const { return hooks.calls.filter("send "); }

    LineData data;
    LineSettings settings;
    RecordingHooks hooks;
    LineRules rules;
};

TEST_F(Line, TwoDialToneReportsWithinTwentyEventsMakeOneDialTone)
{
    block(1);
    EXPECT_EQ(rules.boxes().status.text(), "");
    quiet(19);
    block(1); // 20 events after the first
    EXPECT_EQ(rules.boxes().status.text(), "DIALTONE");
    EXPECT_EQ(data.supervision.lineState, LineState::DialTone);
    block(1); // not re-armed: the line has not been quiet
    block(1);
    EXPECT_EQ(sent(), QStringList{"send 1 L1_STATUS_DIALTONE"});
}

TEST_F(Line, ReportsTooFarApartGiveNothing)
{
    block(1);
    quiet(20);
    block(1); // 21 events after the first: the first is forgotten
    EXPECT_EQ(rules.boxes().status.text(), "");
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(Line, QuietLineReArmsTheDialToneRule)
{
    block(1);
    block(1);
    ASSERT_EQ(data.supervision.dialToneArmed, 0);
    // The first quiet event still judges the loud one before it; then
    // more than twice the quiet factor (6, buffer choice 1) quiet events.
    quiet(13);
    EXPECT_EQ(data.supervision.dialToneArmed, 0);
    quiet(1);
    EXPECT_EQ(data.supervision.dialToneArmed, 2);
    block(1);
    block(1);
    EXPECT_EQ(sent().size(), 2);
}

TEST_F(Line, DialToneStateLastsItsHoldThenWaiting)
{
    block(1);
    block(1);
    quiet(50); // buffer choice 1: 50 events
    EXPECT_EQ(data.supervision.lineState, LineState::DialTone);
    quiet(1);
    EXPECT_EQ(data.supervision.lineState, LineState::Waiting);
}

TEST_F(Line, RingCountRisesOnlyAfterAPause)
{
    block(4, -3, 25);
    EXPECT_EQ(rules.boxes().ring.text(), "1");
    EXPECT_EQ(rules.boxes().status.text(), "RINGING ");
    for (int i = 0; i < 10; ++i)
        block(4, -3, 25); // the same burst
    EXPECT_EQ(rules.boxes().ring.text(), "1");
    quiet(20);
    block(3, -3, 20); // 21 events after the last report
    EXPECT_EQ(rules.boxes().ring.text(), "2");
    EXPECT_EQ(sent().first(), "send 1 L1_RING_COUNT->1");
    EXPECT_TRUE(sent().contains("send 1 L1_RING_COUNT->2"));
}

TEST_F(Line, TheFirstRingOfEveryCallIsOne)
{
    for (int call = 0; call < 3; ++call) {
        block(4, -3, 25);
        quiet(101); // the ringing ends: the next ring is a new call
    }
    EXPECT_EQ(sent(), (QStringList{"send 1 L1_RING_COUNT->1", "send 1 L1_RING_COUNT->1", "send 1 L1_RING_COUNT->1"}));
}

TEST_F(Line, RingingEndsAfterAHundredEvents)
{
    block(4, -3, 25);
    quiet(100);
    EXPECT_EQ(data.supervision.lineState, LineState::Ringing);
    quiet(1);
    EXPECT_EQ(data.supervision.lineState, LineState::Ready);
    EXPECT_EQ(rules.boxes().ring.text(), "0");
    EXPECT_FALSE(sent().contains("send 1 L1_RING_COUNT->0"));
}

TEST_F(Line, IdentifiedNumberIsCancelledAfterSeventyFiveEvents)
{
    data.supervision.lineState = LineState::Identified;
    data.number.callerIdActive = true;
    data.number.rawDigits = "A1133334444C";
    quiet(75);
    EXPECT_TRUE(sent().isEmpty());
    quiet(1);
    EXPECT_EQ(sent(), QStringList{"send 1 L1_ID_CANCELED->"});
    EXPECT_EQ(data.supervision.lineState, LineState::Dialling);
    EXPECT_FALSE(data.number.callerIdActive);
    quiet(200);
    EXPECT_EQ(sent().size(), 1);
}

TEST_F(Line, OffHookBySpectrum)
{
    settings.offHookRecording = true;
    rules.onSpectrum(40, 0);
    EXPECT_EQ(rules.boxes().status.text(), "OFF_HOOK");
    EXPECT_EQ(hooks.calls, QStringList{"clear 1"});
    data.recording.recActive = true;
    data.number.dialledCall = true; // a completed dialled call is in progress
    rules.onSpectrum(40, 0);
    EXPECT_TRUE(data.recording.hangUpPending);
    // Quiet after the handset went down stops the recording and ends the
    // call: the next dialled number may complete.
    for (int i = 0; i < 17; ++i)
        rules.onPeak(-50.0f);
    EXPECT_TRUE(hooks.calls.contains("stop 1 Gancho"));
    EXPECT_FALSE(data.number.dialledCall);
}

TEST_F(Line, LevelsRoundToEvenAndResetTheWatchdog)
{
    rules.onPeak(-20.5f);
    EXPECT_EQ(rules.boxes().level.text(), "-20");
    rules.onPeak(-21.5f);
    EXPECT_EQ(rules.boxes().level.text(), "-22");
    EXPECT_EQ(hooks.watchdogResets, 2);
}

TEST(LineTwo, IgnoredWhileTheAdapterHasOneLine)
{
    LineData data;
    LineSettings settings;
    settings.lineCount = 1;
    RecordingHooks hooks;
    LineRules rules(2, traitsOfPair(0).lines[1], data, settings, hooks);
    rules.start(true);
    rules.onSpectrum(425, 0);
    rules.onPeak(-12);
    rules.onTone(4);
    EXPECT_EQ(rules.boxes().level.text(), "");
    EXPECT_EQ(rules.boxes().ring.text(), "");
    settings.lineCount = 2;
    rules.onTone(4);
    EXPECT_EQ(rules.boxes().status.text(), "RINGING"); // line 2: no trailing space
    EXPECT_EQ(hooks.calls, QStringList{"send 2 L2_RING_COUNT->1"});
}

// The status box in Ringing: line 1 empties it 20 and 60 events after the
// last ring, line 2 only at 60.
TEST(RingingStatus, EmptiedAtTwentyAndSixtyEventsOnLineOneAtSixtyOnLineTwo)
{
    for (int line = 1; line <= 2; ++line) {
        SCOPED_TRACE(line);
        LineData data;
        LineSettings settings;
        RecordingHooks hooks;
        LineRules rules(line, traitsOfPair(0).lines[static_cast<std::size_t>(line - 1)], data, settings, hooks);
        rules.start(true);
        rules.onTone(4);
        const auto events = [&](int n) {
            for (int i = 0; i < n; ++i)
                rules.onPeak(-55);
        };
        events(20);
        EXPECT_FALSE(rules.boxes().status.text().isEmpty());
        events(1);
        EXPECT_EQ(rules.boxes().status.text().isEmpty(), line == 1);
        rules.boxes().status.setText("x");
        events(39);
        EXPECT_EQ(rules.boxes().status.text(), "x");
        events(1);
        EXPECT_EQ(rules.boxes().status.text(), "");
    }
}

TEST(LineStateNames, ByLanguage)
{
    EXPECT_EQ(lineStateName(LineState::Ringing, 1), "Tocando...");
    EXPECT_EQ(lineStateName(LineState::Identified, 2), "Identifyng...");
    EXPECT_EQ(lineStateName(LineState::Dialling, 3), "Discar....");
}

} // namespace

namespace {

// The Control-Hook adapter: hook and flash reported as tones.
class HookMode : public ::testing::Test {
protected:
    HookMode() : rules(1, traitsOfPair(0).lines[0], data, settings, hooks, clock)
    {
        settings.hookSignalMode = true;
        rules.start(true);
    }
    void event(int tone = 0)
    {
        rules.onPeak(-40.0f);
        if (tone)
            rules.onTone(tone);
    }

    LineData data;
    LineSettings settings;
    RecordingHooks hooks;
    tivor::test::FakeClock clock;
    LineRules rules;
};

TEST_F(HookMode, OnHookPatternStartsARecordingWithTheOffHookOption)
{
    settings.offHookRecording = true;
    event(1); // first flag
    event(1); // first count 1: second flag
    event(1); // second flag set, its count below 3: ON HOOK
    EXPECT_EQ(rules.boxes().status.text(), "ON HOOK");
    EXPECT_TRUE(hooks.calls.contains("send 1 L1_STATUS_ON_HOOK"));
    EXPECT_TRUE(hooks.calls.contains("record 1"));
    EXPECT_EQ(data.recording.armTicks, -5);
}

TEST_F(HookMode, FlashEndsWithOffHookUnlessTheHookFollowsWithinTheWait)
{
    settings.flashEnabled = true;
    settings.flashMs = 300; // (300 / 10) / 2 = 15 ticks of 1 ms
    event(2);                // flash begins
    event(3);                // flash ends: the timer runs
    clock.advance(14);
    EXPECT_NE(rules.boxes().status.text(), "OFF HOOK");
    clock.advance(1);
    EXPECT_EQ(rules.boxes().status.text(), "OFF HOOK");
    EXPECT_EQ(data.supervision.lineState, LineState::Ready);
    EXPECT_TRUE(hooks.calls.contains("send 1 L1_STATUS_OFF_HOOK"));

    hooks.calls.clear();
    rules.boxes().status.clear();
    event(2);
    event(3);
    clock.advance(5);
    event(1);
    event(1);
    event(1); // ON HOOK within the wait cancels the flash
    clock.advance(50);
    EXPECT_EQ(rules.boxes().status.text(), "ON HOOK");
    EXPECT_FALSE(hooks.calls.contains("send 1 L1_STATUS_OFF_HOOK"));
}

TEST_F(HookMode, NoDialToneOrRingTimeoutsRun)
{
    data.supervision.lineState = LineState::DialTone;
    for (int i = 0; i < 300; ++i)
        event();
    EXPECT_EQ(data.supervision.lineState, LineState::DialTone);
    EXPECT_EQ(data.supervision.loudness, 20); // 60 - |level|
}

} // namespace
