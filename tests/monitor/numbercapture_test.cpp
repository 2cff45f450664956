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
        data.supervision.level = -12;
    }

    void keys(const char *sequence)
    {
        for (const char *k = sequence; *k; ++k)
            capture.onDtmf(*k);
    }
    QStringList sent() const { return hooks.calls.filter("send "); }
    const QString &digits() { return identification.boxes().digits.text(); }

    LineData data;
    LineSettings lineSettings;
    IdentificationSettings settings{"21", true};
    RecordingHooks hooks;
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
    const QStringList s = sent().filter("DATA_").mid(0, 1) + sent().filter("STATUS_DIALLING") + sent().filter("FORMAT");
    EXPECT_EQ(s, (QStringList{"send 2 DATA_FILTER_ID_INIT->E", "send 2 L2_STATUS_DIALLING->",
                              "send 2 L2_NUMBER_FORMAT_DTMF->(21)9-8765-4321"}));
}

TEST_F(Capture, KeysTooQuietAreLost)
{
    data.supervision.level = -16;
    keys("1133");
    EXPECT_EQ(capture.boxes().keyLog.text(), "");
    EXPECT_EQ(digits(), "");
    EXPECT_TRUE(hooks.calls.isEmpty());
}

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

TEST_F(Capture, ShortCallerIdIsNotFormatted)
{
    keys("A12C");
    EXPECT_EQ(digits(), "A12C");
    EXPECT_FALSE(sent().join(' ').contains("NUMBER_FORMAT"));
}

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
    EXPECT_EQ(data.number.plainDigits, "08001234567");
    EXPECT_TRUE(capture.state().specialPrefix);
    clock.advance(10'000);
    EXPECT_FALSE(data.number.dialledCall);
}

TEST_F(Capture, LeadingZerosOfADialledNumberAreDropped)
{
    data.number.rawDigits = "1"; // a sequence already under way: no "0 as A"
    keys("0011");
    EXPECT_EQ(data.number.plainDigits, "11");
}

TEST_F(Capture, SecondCallerIdDuringAnIdentifiedCall)
{
    settings.noCallType = false;
    keys("A81133334444C");
    data.recording.recActive = true;
    hooks.calls.clear();
    keys("A82133335555");
    EXPECT_TRUE(capture.state().waitingIdActive);
    const qsizetype before = hooks.calls.size();
    keys("C");
    EXPECT_FALSE(capture.state().waitingIdActive);
    EXPECT_EQ(hooks.calls.value(before), "stop 1 Binagem");
    EXPECT_EQ(digits(), "8(21)3333-5555");
}

TEST_F(Capture, FskCallerId)
{
    capture.onCallerId("MARIA", "1133334444", "12121550");
    EXPECT_EQ(capture.boxes().fskName.text(), "MARIA");
    EXPECT_EQ(identification.boxes().fskNumber.text(), "8(11)3333-4444");
    EXPECT_TRUE(data.number.callerIdActive);
    EXPECT_EQ(sent().first(), "send 1 L1_CALLER_FSK->");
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
    EXPECT_TRUE(hooks.calls.contains("send 1 DATA_FILTER_ID_END->Efetuada"));
}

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
