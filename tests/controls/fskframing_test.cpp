// FSK caller ID as real exchanges send it: any idle mark between
// characters (fractions of a bit included), a bit rate a few per cent off,
// spaces shorter than marks with the space tone weaker, a short seizure
// after the alert of the UK sequence; through the 8 kHz file path and the
// 16 kHz card path, at every buffer choice. Every message exact, never a
// wrong one.
#include "controls/calleriddetector.h"
#include "trials.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace tivor;
using namespace tivor::linesim;

namespace {

// One path under test: the modulation standard, the input rate (8000 for the file path, 16000 for
// the card path) and the buffer choice passed to each trial.
struct PathRow {
    FskStandard standard;
    int inputRate;
    int bufferChoice;
};

// Builds names like "bell202_16kHz_buffer0", with the rate divided by 1000.
std::string rowName(const ::testing::TestParamInfo<PathRow> &info)
{
    const PathRow &r = info.param;
    return std::string(r.standard == FskStandard::Bell202 ? "bell202" : "v23") + "_" + std::to_string(r.inputRate / 1000)
           + "kHz_buffer" + std::to_string(r.bufferChoice);
}

// Gtest makes a fresh fixture for each test, so the counters start at zero. Trials only accumulate
// results, and the verdict comes once from expectAllExact, so one run reports every failing shape
// together.
class FskFraming : public ::testing::TestWithParam<PathRow> {
protected:
    // Runs one trial; a failure is noted in failures_ (bounded) with its shape.
    void trial(const FskShape &shape, unsigned seed, FskFormat format = FskFormat::Mdmf)
    {
        FskTrial t{GetParam().standard, format, 30, -12, shape, GetParam().bufferChoice, GetParam().inputRate};
        const TrialResult r = runFskTrial(t, seed);
        ++trials_;
        wrong_ += r.wrong;
        if (!r.exact) {
            ++missed_;
            // Only the first ten missed shapes are written out, which keeps the failure message
            // short when a whole path fails.
            if (missed_ <= 10)
                failures_ << " [stop " << shape.stopBits << " rate " << shape.rateOffset * 100 << "% uneven "
                          << shape.spaceShortBits << " seizure " << shape.seizureBits << "]";
        }
    }
    // Both counts must be zero. A missed message and a wrongly decoded one each fail the test.
    void expectAllExact()
    {
        EXPECT_EQ(missed_, 0) << "of " << trials_ << " trials:" << failures_.str();
        EXPECT_EQ(wrong_, 0);
    }
    int trials_ = 0, missed_ = 0, wrong_ = 0;
    std::ostringstream failures_;
};

// Stop lengths run from 1.0 to 3.0 bits in integer tenths (21 values), times 5 rate offsets, for
// 105 trials. Each trial gets its own seed from 1 to 105.
TEST_P(FskFraming, StopLengthsOneToThreeBitsAtRatesWithinThreePercent)
{
    unsigned seed = 1;
    for (int tenths = 10; tenths <= 30; ++tenths) {
        for (double rate : {-0.03, -0.015, 0.0, 0.015, 0.03}) {
            FskShape shape;
            shape.stopBits = tenths / 10.0;
            shape.rateOffset = rate;
            trial(shape, seed++);
        }
    }
    expectAllExact();
}

// Four unevenness values times three rates, with two trials each, make 24 trials. Tilt grows
// linearly with unevenness, so 0.1 gives 1.5 dB and 0.4 gives 6 dB. Seeds start at 500, apart from
// the other test.
TEST_P(FskFraming, UnevenMarksAndSpacesWithTiltAndAShortSeizure)
{
    unsigned seed = 500;
    for (double uneven : {0.1, 0.2, 0.3, 0.4}) {
        for (double rate : {-0.03, 0.0, 0.03}) {
            FskShape shape;
            shape.spaceShortBits = uneven;
            shape.tiltDb = 6 * uneven / 0.4;
            shape.rateOffset = rate;
            shape.stopBits = 1.8;
            trial(shape, seed++);
            // The UK sequence: reversal, alert tone, a short seizure.
            shape.alert = true;
            shape.seizureBits = 96;
            shape.markBits = 55;
            trial(shape, seed++);
        }
    }
    expectAllExact();
}

// Both formats are run with four seeds each, using a default shape except for 1.5 stop bits. The
// absent flag asks for a message carrying an absence code instead of a number.
TEST_P(FskFraming, AbsenceCodesAreReasonsNotNamesOrNumbers)
{
    for (auto format : {FskFormat::Mdmf, FskFormat::Sdmf}) {
        for (unsigned seed = 0; seed < 4; ++seed) {
            FskTrial t{GetParam().standard, format, 30, -12, {}, GetParam().bufferChoice, GetParam().inputRate};
            t.absent = true;
            t.shape.stopBits = 1.5;
            const TrialResult r = runFskTrial(t, seed);
            EXPECT_TRUE(r.exact) << "seed " << seed;
            EXPECT_EQ(r.wrong, 0);
        }
    }
}

// 2 standards times 2 rates times 3 buffer choices give 12 paths. Every FskFraming test runs on
// each one.
INSTANTIATE_TEST_SUITE_P(Paths, FskFraming,
                         ::testing::Values(PathRow{FskStandard::Bell202, 16000, 0}, PathRow{FskStandard::Bell202, 16000, 1},
                                           PathRow{FskStandard::Bell202, 16000, 2}, PathRow{FskStandard::Bell202, 8000, 0},
                                           PathRow{FskStandard::Bell202, 8000, 1}, PathRow{FskStandard::Bell202, 8000, 2},
                                           PathRow{FskStandard::V23, 16000, 0}, PathRow{FskStandard::V23, 16000, 1},
                                           PathRow{FskStandard::V23, 16000, 2}, PathRow{FskStandard::V23, 8000, 0},
                                           PathRow{FskStandard::V23, 8000, 1}, PathRow{FskStandard::V23, 8000, 2}),
                         rowName);

// Builds an MDMF message: type 0x80, a length byte, then type, length, value fields. The length is
// filled in last as the byte count after the two-byte header. For example, {0x04, "P"} yields
// {0x80, 3, 0x04, 1, 'P'}.
std::vector<uint8_t> mdmf(std::initializer_list<std::pair<uint8_t, std::string>> fields)
{
    std::vector<uint8_t> m{0x80, 0};
    for (const auto &[type, value] : fields) {
        m.push_back(type);
        m.push_back(static_cast<uint8_t>(value.size()));
        m.insert(m.end(), value.begin(), value.end());
    }
    m[1] = static_cast<uint8_t>(m.size() - 2);
    return m;
}

// The expected parse. The absence fields hold the code character, or 0 when there is none; number
// and name are checked only when the message is accepted.
struct AbsenceRow {
    const char *name;
    std::vector<uint8_t> message;
    bool accepted;
    std::string number, callerName;
    char numberAbsent, nameAbsent;
};

class AbsenceCodes : public ::testing::TestWithParam<AbsenceRow> {};

TEST_P(AbsenceCodes, ParsedAsReasons)
{
    const AbsenceRow &row = GetParam();
    const auto id = controls::parseCallerIdMessage(row.message);
    // The assertion ends the test when acceptance differs, so field checks run only on messages
    // that were both expected and parsed.
    ASSERT_EQ(id.has_value(), row.accepted);
    if (!id)
        return;
    EXPECT_EQ(id->callerNumber, row.number);
    EXPECT_EQ(id->name, row.callerName);
    EXPECT_EQ(id->numberAbsent, row.numberAbsent);
    EXPECT_EQ(id->nameAbsent, row.nameAbsent);
}

// An SDMF message with type 0x04 and length 9, whose last byte 'P' is expected to be read as an
// absence code with an empty number.
const std::vector<uint8_t> kSdmfPrivate = {0x04, 9, '1', '2', '1', '2', '1', '5', '5', '0', 'P'};

// A 0x04 'P' beside a 0x01 field is accepted with an empty number, but beside a 0x02 number it is
// refused. An 0x08 code beside a 0x07 name is refused, as are the unknown code 'X' and a message
// with only a name.
INSTANTIATE_TEST_SUITE_P(
    Rows, AbsenceCodes,
    ::testing::Values(
        AbsenceRow{"private_both", mdmf({{0x01, "12121550"}, {0x04, "P"}, {0x08, "P"}}), true, "", "", 'P', 'P'},
        AbsenceRow{"out_of_area_number_named", mdmf({{0x04, "O"}, {0x07, "MARIA"}}), true, "", "MARIA", 'O', 0},
        AbsenceRow{"number_private_name", mdmf({{0x02, "1133334444"}, {0x08, "P"}}), true, "1133334444", "", 0, 'P'},
        AbsenceRow{"sdmf_private", kSdmfPrivate, true, "", "", 'P', 0},
        AbsenceRow{"unknown_code", mdmf({{0x04, "X"}}), false, "", "", 0, 0},
        AbsenceRow{"code_and_number", mdmf({{0x02, "1133334444"}, {0x04, "P"}}), false, "", "", 0, 0},
        AbsenceRow{"code_and_name", mdmf({{0x02, "1133334444"}, {0x07, "ANA"}, {0x08, "O"}}), false, "", "", 0, 0},
        AbsenceRow{"neither_number_nor_code", mdmf({{0x07, "ANA"}}), false, "", "", 0, 0}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
