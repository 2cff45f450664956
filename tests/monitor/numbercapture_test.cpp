// Number capture on line 1: DTMF caller IDs, dialled numbers completed
// by the idle timer, "0" as "A", special prefixes and a second caller ID.
#include "recordinghooks.h"

#include "monitor/numbercapture.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

// Line 1 of a monitor, its rules, identification and capture.
class CaptureOn : public ::testing::Test {
protected:
    explicit CaptureOn(int pair, int line = 1)
        : rules(line, traitsOfPair(pair).lines[static_cast<std::size_t>(line - 1)], data, lineSettings, hooks),
          identification(line, traitsOfPair(pair), data, settings, hooks, clock),
          capture(line, traitsOfPair(pair), data, rules, identification, settings, lineSettings, hooks, clock)
    {
        rules.setDigitBox(identification.boxes().digits); // as the monitor wires them
        rules.setReserveBox(identification.boxes().reserve);
        data.supervision.level = -12;
    }

    // Sends each character of the null-terminated sequence to onDtmf in order, one key per call;
    // an empty string sends nothing.
    void keys(const char *sequence)
    {
        for (const char *k = sequence; *k; ++k)
            capture.onDtmf(*k);
    }
    // Keeps only the send entries RecordingHooks wrote, in the order they were made.
    QStringList sent() const { return hooks.calls.filter("send "); }
    const QString &digits() { return identification.boxes().digits.text(); }

    LineData data;
    LineSettings lineSettings;
    // Local area code "21", taken when eight digits arrive without one, and noCallType true; tests
    // that take the call type from the exchange set it false before their first key.
    IdentificationSettings settings{"21", true};
    RecordingHooks hooks;
    // Every timer runs on this fake clock, so a dialled number completes only when a test calls
    // advance.
    test::FakeClock clock;
    LineRules rules;
    Identification identification;
    NumberCapture capture;
};

class Capture : public CaptureOn {
protected:
    Capture() : CaptureOn(0) {}
};

class CaptureLineTwo : public CaptureOn {
protected:
    CaptureLineTwo() : CaptureOn(0, 2) { data.supervision.level = -8; }
};

TEST_F(CaptureLineTwo, DialledCallCompletesOnTheSeventhTickWithItsRecord)
{
    keys("987654321");
    clock.advance(6000);
    EXPECT_FALSE(data.number.dialledCall);
    clock.advance(1000);
    EXPECT_TRUE(data.number.dialledCall);
    EXPECT_EQ(digits(), "9-8765-4321");
    // Joins the first DATA_ message, the dialling status and the formatted number, so other sends
    // between them do not affect the check.
    const QStringList s = sent().filter("DATA_").mid(0, 1) + sent().filter("STATUS_DIALLING") + sent().filter("FORMAT");
    EXPECT_EQ(s, (QStringList{"send 2 DATA_FILTER_ID_INIT->E", "send 2 L2_STATUS_DIALLING->",
                              "send 2 L2_NUMBER_FORMAT_DTMF->(21)9-8765-4321"}));
}

TEST_F(CaptureLineTwo, FskCallerIdPutsAInTheDigitBox)
{
    capture.onCallerId("MARIA", "1133334444", "12121550");
    EXPECT_EQ(identification.boxes().fskNumber.text(), "8(11)3333-4444");
    EXPECT_EQ(digits(), "A");
    EXPECT_TRUE(sent().contains("send 2 L2_NUMBER_FORMAT_FSK->8(11)3333-4444"));
}

// Once "A...C" has been identified, a second "C" leaves the box unchanged and adds no hook call.
TEST_F(CaptureLineTwo, ARepeatedClosingCLeavesTheIdentifiedNumber)
{
    keys("A2133334444C");
    ASSERT_EQ(digits(), "8(21)3333-4444");
    const qsizetype before = hooks.calls.size();
    keys("C");
    EXPECT_EQ(digits(), "8(21)3333-4444");
    EXPECT_EQ(hooks.calls.size(), before);
}

TEST_F(Capture, KeysTooQuietAreLost)
{
    data.supervision.level = -16;
    keys("1133");
    EXPECT_EQ(capture.boxes().keyLog.text(), "");
    EXPECT_EQ(digits(), "");
    EXPECT_TRUE(hooks.calls.isEmpty());
}

// "A" alone sets BINAGEM and Identified; the closing "C" splits "81133334444" into type 8, area 11
// and phone 3333-4444 and returns the line to Ready.
TEST_F(Capture, DtmfCallerIdIsIdentified)
{
    settings.noCallType = false; // the call type comes from the exchange
    keys("A");
    EXPECT_EQ(rules.boxes().status.text(), "BINAGEM");
    EXPECT_EQ(data.supervision.lineState, LineState::Identified);
    keys("81133334444C");
    EXPECT_EQ(digits(), "8(11)3333-4444");
    EXPECT_EQ(data.supervision.lineState, LineState::Ready);
    EXPECT_EQ(sent().first(), "send 1 L1_DMTFKEY_INIT->A");
    EXPECT_TRUE(sent().contains("send 1 L1_NUMBER_FORMAT_DTMF->8(11)3333-4444"));
}

// Two digits between "A" and "C" are too few to split, so the box keeps the keys as typed and no
// NUMBER_FORMAT is sent.
TEST_F(Capture, ShortCallerIdIsNotFormatted)
{
    keys("A12C");
    EXPECT_EQ(digits(), "A12C");
    EXPECT_FALSE(sent().join(' ').contains("NUMBER_FORMAT"));
}

// Ten digits complete as area 11 and phone 3333-4444; after completion the box shows only the
// phone, and the dialledCall hook is the last call made.
TEST_F(Capture, DialledNumberCompletesFiveSecondsAfterTheLastKey)
{
    keys("1133334444");
    EXPECT_EQ(digits(), "1133334444");
    EXPECT_EQ(rules.boxes().status.text(), "DISCANDO...");
    clock.advance(4000);
    EXPECT_FALSE(data.number.dialledCall);
    clock.advance(1000);
    EXPECT_TRUE(data.number.dialledCall);
    EXPECT_EQ(digits(), "3333-4444");
    EXPECT_EQ(sent().last(), "send 1 L1_NUMBER_FORMAT_DTMF->(11)3333-4444");
    EXPECT_EQ(hooks.calls.last(), "dialled 1 (11)3333-4444");
}

// Completion by the length of the dialled digits; "" when nothing is sent.
struct CompletionRow {
    const char *keys;
    const char *sent;
};

class Completion : public CaptureOn, public ::testing::WithParamInterface<CompletionRow> {
protected:
    Completion() : CaptureOn(0) {}
};

TEST_P(Completion, SplitsTheDigitsByTheirLength)
{
    keys(GetParam().keys);
    clock.advance(10'000);
    const QStringList formatted = sent().filter("NUMBER_FORMAT_DTMF");
    // An empty sent string marks a row that must never complete.
    if (*GetParam().sent == 0) {
        EXPECT_TRUE(formatted.isEmpty()) << formatted.join(' ').toStdString();
        EXPECT_FALSE(data.number.dialledCall);
    } else {
        EXPECT_EQ(formatted, QStringList{QString("send 1 L1_NUMBER_FORMAT_DTMF->") + GetParam().sent});
        EXPECT_TRUE(data.number.dialledCall);
    }
}

// Eight and nine digits take the local 21, ten and eleven carry their own area code, and twelve
// and thirteen start with the two-digit operator 15 before the area.
INSTANTIATE_TEST_SUITE_P(
    Lengths, Completion,
    ::testing::Values(CompletionRow{"33334444", "(21)3333-4444"}, CompletionRow{"987654321", "(21)98765-4321"},
                      CompletionRow{"1133334444", "(11)3333-4444"},
                      CompletionRow{"11987654321", "(11)98765-4321"},      // a mobile number with its area code
                      CompletionRow{"151133334444", "15(11)3333-4444"},    // operator, area, phone
                      CompletionRow{"1511987654321", "15(11)98765-4321"},
                      CompletionRow{"15119876543210", ""},                 // 14 digits stop the timer
                      CompletionRow{"3333444", ""}));

// Hangs up (the line goes quiet, the dial-tone rule re-arms) and lifts the
// handset again (a confirmed dial tone).
void hangUpAndPickUp(LineRules &rules)
{
    for (int i = 0; i < 20; ++i)
        rules.onPeak(-55);
    // Two level-and-tone pairs confirm the dial tone on a line the twenty quiet peaks have
    // re-armed.
    for (int i = 0; i < 2; ++i) {
        rules.onPeak(-12);
        rules.onTone(1);
    }
}

TEST_F(Capture, CompletionMarksTheReserveAndCountryADialToneEmptiesThem)
{
    keys("A1133334444C");
    ASSERT_EQ(identification.boxes().reserve.text(), "3333-4444");
    hangUpAndPickUp(rules);
    EXPECT_EQ(identification.boxes().reserve.text(), "");
    identification.caller().country = "Brasil";
    keys("33334444");
    clock.advance(5000);
    EXPECT_EQ(identification.boxes().reserve.text(), ".");
    EXPECT_EQ(identification.caller().country, "??");
}

// The dial tone between the two numbers clears dialledCall, so the second number completes and is
// formatted as well.
TEST_F(Capture, EveryDialledCallOfALineCompletes)
{
    keys("1133334444");
    clock.advance(5000);
    hangUpAndPickUp(rules);
    ASSERT_EQ(rules.boxes().status.text(), "DIALTONE");
    EXPECT_FALSE(data.number.dialledCall);
    keys("11987654321");
    clock.advance(5000);
    EXPECT_EQ(sent().filter("NUMBER_FORMAT_DTMF"),
              (QStringList{"send 1 L1_NUMBER_FORMAT_DTMF->(11)3333-4444", "send 1 L1_NUMBER_FORMAT_DTMF->(11)98765-4321"}));
    // After the next dial tone an "A" starts a caller ID, not a second one.
    hangUpAndPickUp(rules);
    keys("A");
    EXPECT_FALSE(capture.state().waitingIdActive);
    EXPECT_EQ(rules.boxes().status.text(), "BINAGEM");
}

// With rawDigits "1", "08012345678" is a special prefix and is never formatted; after the next
// dial tone "33334444" is formatted again with area 21.
TEST_F(Capture, ASpecialPrefixHoldsOnlyForItsOwnSequence)
{
    data.number.rawDigits = "1"; // no "0 as A"
    keys("08012345678");
    clock.advance(10'000);
    ASSERT_TRUE(sent().filter("NUMBER_FORMAT").isEmpty());
    hangUpAndPickUp(rules);
    keys("33334444");
    clock.advance(5000);
    EXPECT_EQ(sent().filter("NUMBER_FORMAT"), QStringList{"send 1 L1_NUMBER_FORMAT_DTMF->(21)3333-4444"});
}

// The dial tone that follows a completed number also empties the digit box that showed it.
TEST_F(Capture, ADialToneClearsTheDigitBoxTheNumberWasShownIn)
{
    keys("33334444");
    clock.advance(5000);
    ASSERT_EQ(digits(), "3333-4444");
    data.supervision.dialToneArmed = 2; // the line hung up and was armed again
    for (int i = 0; i < 2; ++i) {
        rules.onPeak(-12);
        rules.onTone(1);
    }
    EXPECT_EQ(rules.boxes().status.text(), "DIALTONE");
    EXPECT_EQ(digits(), "");
}

TEST_F(Capture, EightDigitsTakeTheLocalAreaCode)
{
    keys("33334444");
    clock.advance(5000);
    EXPECT_EQ(sent().last(), "send 1 L1_NUMBER_FORMAT_DTMF->(21)3333-4444");
}

// On an empty sequence the "0" stands for "A", so the "8" after it already runs inside a caller
// ID.
TEST_F(Capture, ZeroThenAnyKeyStartsACallerId)
{
    keys("0");
    keys("8");
    EXPECT_EQ(rules.boxes().status.text(), "BINAGEM");
    EXPECT_TRUE(data.number.callerIdActive);
}

TEST_F(Capture, SevenDigitsOrASpecialPrefixNeverComplete)
{
    keys("3333444");
    clock.advance(10'000);
    EXPECT_FALSE(data.number.dialledCall);

    // After a "*" the "0" is not an "A": 0 8 0 ... is the special prefix.
    data.number = {};
    keys("*08001234567");
    // The leading zero stays in plainDigits here because the "*" came first.
    EXPECT_EQ(data.number.plainDigits, "08001234567");
    EXPECT_TRUE(capture.state().specialPrefix);
    clock.advance(10'000);
    EXPECT_FALSE(data.number.dialledCall);
}

// "0011" keeps only "11": with a sequence already under way, zeros before the first other digit
// are dropped.
TEST_F(Capture, LeadingZerosOfADialledNumberAreDropped)
{
    data.number.rawDigits = "1"; // a sequence already under way: no "0 as A"
    keys("0011");
    EXPECT_EQ(data.number.plainDigits, "11");
}

// While recording an identified call, a second "A..." waits for its closing "C", which stops the
// recording with reason "Binagem" before the new number is shown.
TEST_F(Capture, SecondCallerIdDuringAnIdentifiedCall)
{
    settings.noCallType = false;
    keys("A81133334444C");
    data.recording.recActive = true;
    // Clearing the log leaves only the calls made by the second sequence.
    hooks.calls.clear();
    keys("A82133335555");
    EXPECT_TRUE(capture.state().waitingIdActive);
    const qsizetype before = hooks.calls.size();
    keys("C");
    EXPECT_FALSE(capture.state().waitingIdActive);
    EXPECT_EQ(hooks.calls.value(before), "stop 1 Binagem");
    EXPECT_EQ(digits(), "8(21)3333-5555");
}

// An FSK ID puts the name in the capture's box and the formatted number in the identification's
// box; the first send is L1_CALLER_FSK with nothing after the arrow.
TEST_F(Capture, FskCallerId)
{
    capture.onCallerId("MARIA", "1133334444", "12121550");
    EXPECT_EQ(capture.boxes().fskName.text(), "MARIA");
    EXPECT_EQ(identification.boxes().fskNumber.text(), "8(11)3333-4444");
    EXPECT_TRUE(data.number.callerIdActive);
    EXPECT_EQ(sent().first(), "send 1 L1_CALLER_FSK->");
}

// The start of a DTMF caller ID: "_DMTFKEY_INIT->A" on the first line of
// every pair, "_DMTFKEY->A" on the second.
TEST(CallerIdStart, FirstLineOfAPairAnnouncesItSecondLineSendsTheKey)
{
    const struct {
        int pair, line;
        const char *sent;
    } rows[] = {{0, 1, "L1_DMTFKEY_INIT->A"}, {0, 2, "L2_DMTFKEY->A"}, {1, 1, "L3_DMTFKEY_INIT->A"},
                {1, 2, "L4_DMTFKEY->A"},      {2, 1, "L5_DMTFKEY_INIT->A"}, {2, 2, "L6_DMTFKEY->A"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.sent);
        const MonitorTraits &traits = traitsOfPair(row.pair);
        LineData data;
        // -5 is above both minimum key levels, -15 and -10, so the "A" is heard on every row.
        data.supervision.level = -5;
        LineSettings lineSettings;
        IdentificationSettings settings{"21", true};
        RecordingHooks hooks;
        test::FakeClock clock;
        // The same parts as CaptureOn, built again for each row without the digit and reserve
        // boxes wired into the rules.
        LineRules rules(row.line, traits.lines[static_cast<std::size_t>(row.line - 1)], data, lineSettings, hooks);
        Identification identification(row.line, traits, data, settings, hooks, clock);
        NumberCapture capture(row.line, traits, data, rules, identification, settings, lineSettings, hooks, clock);
        capture.onDtmf('A');
        EXPECT_EQ(hooks.calls.filter("send "), QStringList{QString("send %1 %2").arg(row.line).arg(row.sent)});
    }
}

} // namespace

namespace {

// Lines 3-6 look at a dialled number again on every key.
class CaptureLineThree : public CaptureOn {
protected:
    CaptureLineThree() : CaptureOn(1) {}
};

TEST_F(CaptureLineThree, AcceptedNumbersAreSentAtOnce)
{
    keys("119765432"); // nine digits: not yet a number
    EXPECT_FALSE(data.number.dialledCall);
    keys("1"); // ten digits, the third above 6: area 11, phone 9765-4321
    EXPECT_TRUE(data.number.dialledCall);
    EXPECT_EQ(identification.boxes().digits.text(), "9765-4321");
    EXPECT_EQ(rules.boxes().toneLabel.text(), "Rearme");
    EXPECT_TRUE(hooks.calls.contains("send 1 L3_NUMBER_FORMAT_DTMF->(11)9765-4321"));
}

TEST_F(CaptureLineThree, EightDigitsOfALandLineTakeTheLocalAreaCode)
{
    keys("33334444");
    EXPECT_TRUE(hooks.calls.contains("send 1 L3_NUMBER_FORMAT_DTMF->(21)3333-4444"));
    // A number that is sent at once also ends the ID filter with "Efetuada".
    EXPECT_TRUE(hooks.calls.contains("send 1 DATA_FILTER_ID_END->Efetuada"));
}

// "33734444" has a 7 as its third digit and is not taken; after both digit fields are cleared,
// "33334444" is on the private list and is not formatted either.
TEST_F(CaptureLineThree, OtherShapesAndPrivateNumbersAreShownAsTyped)
{
    keys("3373"); // third digit 7: not a land line of eight digits
    keys("4444");
    EXPECT_FALSE(data.number.dialledCall);
    EXPECT_EQ(identification.boxes().digits.text(), "33734444");
    hooks.privateNumbers = {"33334444"};
    data.number.plainDigits.clear();
    data.number.rawDigits.clear();
    keys("33334444");
    EXPECT_FALSE(data.number.dialledCall);
    EXPECT_FALSE(hooks.calls.join(' ').contains("NUMBER_FORMAT"));
}

// Three dial tones after a dialled call set REARMADO and clear the line.
TEST_F(CaptureLineThree, ThreeDialTonesAfterADialledCallReArmTheLine)
{
    keys("33334444");
    for (int i = 0; i < 3; ++i) {
        rules.onPeak(-12);
        rules.onTone(1);
    }
    EXPECT_EQ(rules.boxes().status.text(), "REARMADO");
    EXPECT_TRUE(hooks.calls.contains("clear 1"));
}

} // namespace
