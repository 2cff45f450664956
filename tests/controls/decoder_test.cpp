// The decoder on simulator audio: a scenario of three calls, caller IDs in
// both standards and formats across levels, DTMF timing, twist and offset,
// and the tone rules the line state machine relies on.
#include "controls/decoderfile.h"
#include "controls/streamanalyzer.h"
#include "linesim.h"
#include "trials.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::linesim;

namespace {

TEST(Decoder, ScenarioOfThreeCalls)
{
    const char *text = R"(# An FSK call on line 1; a DTMF caller-ID call and a dialled call on line 2
duration 24
1 0.5 ring count=1
1 2.0 fsk standard=bell202 format=mdmf number=1133334444 name="JOAO SILVA" date=12121550
1 6.5 ring count=2
2 0.3 dtmfcid number=2133334444
2 2.0 ring count=1
2 8.0 click
2 8.5 dialtone dur=2.5
2 11.2 dtmf digits=4733221100
2 14 ringback dur=9
)";
    QString error;
    const auto scenario = parseScenario(QString::fromLatin1(text), &error);
    ASSERT_TRUE(scenario) << error.toStdString();
    // "." is the base directory passed to the renderer.
    const auto lines = renderScenario(*scenario, ".", &error);
    ASSERT_TRUE(lines) << error.toStdString();
    const std::vector<int16_t> frames = stereo16k(lines->first, lines->second);

    // Two channels in blocks sized for the 2048 buffer choice.
    controls::StreamAnalyzer analyzer(2, controls::blockFramesFor(2048));
    std::string keys[2];
    std::vector<controls::CallerId> ids[2];
    std::vector<std::pair<double, int>> toneStarts[2];
    // Last tone seen per channel, so only the block where a tone starts is recorded and its
    // continuation is not.
    int last[2] = {0, 0};
    for (int c = 0; c < 2; ++c)
        controls::registerLineTones(analyzer.line(c).tones());
    // Frame count is samples / 2 for stereo. The callback runs once per channel per block with
    // that block's report.
    analyzer.feed(frames.data(), static_cast<int>(frames.size() / 2),
                  [&](int c, const controls::BlockReport &r, std::span<const int16_t>) {
                      keys[c] += r.keys;
                      ids[c].insert(ids[c].end(), r.callerIds.begin(), r.callerIds.end());
                      // Only the first tone of a block counts; 0 means none.
                      const int tone = r.tones.empty() ? 0 : r.tones.front();
                      if (tone && tone != last[c])
                          toneStarts[c].push_back({r.position / 8000.0, tone});
                      last[c] = tone;
                  });

    // Line 1 is channel 1: the FSK call.
    ASSERT_EQ(ids[1].size(), 1u);
    EXPECT_EQ(ids[1][0].name, "JOAO SILVA");
    EXPECT_EQ(ids[1][0].callerNumber, "1133334444");
    EXPECT_EQ(ids[1][0].dateTime, "12121550");
    EXPECT_TRUE(keys[1].empty());
    // Line 2 is channel 0: DTMF caller ID, then a dialled number.
    EXPECT_EQ(keys[0], "A2133334444C4733221100");
    EXPECT_TRUE(ids[0].empty());

    // Rings as 3 or 4; the dial tone within 1.2 s; nothing during ringback.
    for (int c = 0; c < 2; ++c) {
        for (const auto &[t, id] : toneStarts[c]) {
            if (id == 1) {
                EXPECT_EQ(c, 0);
                EXPECT_GE(t, 8.5);
                EXPECT_LE(t, 8.5 + 1.2);
            } else {
                EXPECT_TRUE(id == 3 || id == 4) << id;
            }
        }
    }
    EXPECT_EQ(std::count_if(toneStarts[0].begin(), toneStarts[0].end(), [](auto &p) { return p.second == 1; }), 1);
}

struct FskRow {
    const char *name;
    FskTrial trial;
};

class FskCallerId : public ::testing::TestWithParam<FskRow> {};

// Across five seeds each row must decode exactly and never report a wrong caller ID.
TEST_P(FskCallerId, ExactAtGoodSnrAndNeverWrong)
{
    for (unsigned seed = 0; seed < 5; ++seed) {
        const TrialResult r = runFskTrial(GetParam().trial, seed);
        EXPECT_TRUE(r.exact) << "seed " << seed;
        EXPECT_EQ(r.wrong, 0) << "seed " << seed;
    }
}

// The trial fields are standard, format, signal-to-noise ratio in dB and level in dBFS, as the
// accuracy tests below vary them.
INSTANTIATE_TEST_SUITE_P(
    Rows, FskCallerId,
    ::testing::Values(FskRow{"bell202_mdmf", {FskStandard::Bell202, FskFormat::Mdmf, 20, -12}},
                      FskRow{"bell202_sdmf", {FskStandard::Bell202, FskFormat::Sdmf, 20, -12}},
                      FskRow{"v23_mdmf", {FskStandard::V23, FskFormat::Mdmf, 20, -12}},
                      FskRow{"bell202_loud", {FskStandard::Bell202, FskFormat::Mdmf, 20, -6}},
                      FskRow{"bell202_quiet", {FskStandard::Bell202, FskFormat::Mdmf, 20, -30}}),
    [](const auto &info) { return std::string(info.param.name); });

// The figures the product promises, on a few seeds each.
TEST(FskCallerIdAccuracy, AtEightAndSixDecibels)
{
    // Counts exact decodes over 20 seeds for Bell 202 and V.23 at 8 dB and Bell 202 at 6 dB, plus
    // wrong results across all three.
    int bell8 = 0, v23at8 = 0, bell6 = 0, wrong = 0;
    constexpr unsigned kSeeds = 20;
    for (unsigned seed = 100; seed < 100 + kSeeds; ++seed) {
        const TrialResult a = runFskTrial({FskStandard::Bell202, FskFormat::Mdmf, 8, -12}, seed);
        const TrialResult b = runFskTrial({FskStandard::V23, FskFormat::Mdmf, 8, -12}, seed);
        const TrialResult c = runFskTrial({FskStandard::Bell202, FskFormat::Mdmf, 6, -12}, seed);
        bell8 += a.exact;
        v23at8 += b.exact;
        bell6 += c.exact;
        wrong += a.wrong + b.wrong + c.wrong;
    }
    // All 20 seeds at 8 dB for Bell 202, 19 of 20 for V.23, and 14 of 20 at 6 dB. No wrong result
    // is tolerated at any point.
    EXPECT_EQ(bell8, 20);
    EXPECT_GE(v23at8, 19);
    EXPECT_GE(bell6, 14); // 70 %
    EXPECT_EQ(wrong, 0);
}

TEST(FskCallerIdAccuracy, LevelsFromMinus45ToMinus6)
{
    // Seed 7 at 20 dB SNR; only the level varies, across 39 dB.
    for (double level : {-45.0, -35.0, -25.0, -15.0, -6.0}) {
        for (auto standard : {FskStandard::Bell202, FskStandard::V23})
            EXPECT_TRUE(runFskTrial({standard, FskFormat::Mdmf, 20, level}, 7).exact) << level;
    }
}

// Thirty seconds of noise at -20 dBFS must produce no caller ID.
TEST(FskCallerIdNoise, NoMessageInNoiseAlone)
{
    std::mt19937 rng(3);
    Signal s = silence(30);
    addNoiseAtLevel(s, -20, rng);
    EXPECT_TRUE(decode(s).callerIds.empty());
}

// Trial fields are SNR, tone on ms, gap ms, pair level, twist dB and frequency offset as a
// fraction. decoded is the expected result for every seed.
struct DtmfRow {
    const char *name;
    DtmfTrial trial;
    bool decoded;
};

class Dtmf : public ::testing::TestWithParam<DtmfRow> {};

// A true or false runDtmfTrial result per seed must match the row's expectation.
TEST_P(Dtmf, SixteenKeyStrings)
{
    for (unsigned seed = 0; seed < 5; ++seed)
        EXPECT_EQ(runDtmfTrial(GetParam().trial, seed), GetParam().decoded) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Dtmf,
    ::testing::Values(DtmfRow{"clean", {30, 70, 70, -10, 0, 0}, true},
                      DtmfRow{"snr_12_dB", {12, 70, 70, -10, 0, 0}, true},
                      DtmfRow{"keys_of_40_ms_with_40_ms_gaps", {30, 40, 40, -10, 0, 0}, true},
                      DtmfRow{"twist_plus_4_dB", {30, 70, 70, -10, 4, 0}, true},
                      DtmfRow{"twist_minus_4_dB", {30, 70, 70, -10, -4, 0}, true},
                      DtmfRow{"offset_3_5_percent_rejected", {30, 70, 70, -10, 0, 0.035}, false},
                      // Each tone at half the pair's peak: -40 and -45 dBFS per tone, 20 dB above the noise.
                      DtmfRow{"tones_at_minus_40_dBFS", {20, 70, 70, -34, 0, 0}, true},
                      DtmfRow{"tones_at_minus_45_dBFS", {20, 70, 70, -39, 0, 0}, true}),
    [](const auto &info) { return std::string(info.param.name); });

class DtmfOffsets : public ::testing::TestWithParam<DtmfRow> {};

// An offset of 1.5 % either way must still decode, while the 3.5 % row above must be rejected.
TEST_P(DtmfOffsets, AcceptedUpTo1_5Percent)
{
    for (unsigned seed = 0; seed < 5; ++seed)
        EXPECT_EQ(runDtmfTrial(GetParam().trial, seed), GetParam().decoded) << "seed " << seed;
}

INSTANTIATE_TEST_SUITE_P(Rows, DtmfOffsets,
                         ::testing::Values(DtmfRow{"plus_1_5_percent", {30, 70, 70, -10, 0, 0.015}, true},
                                           DtmfRow{"minus_1_5_percent", {30, 70, 70, -10, 0, -0.015}, true}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(DtmfAccuracy, SixteenKeyStringsAtSixDecibels)
{
    // Ten seeds at 6 dB SNR; all must decode.
    int exact = 0;
    for (unsigned seed = 200; seed < 210; ++seed)
        exact += runDtmfTrial({6, 70, 70, -10, 0, 0}, seed);
    EXPECT_EQ(exact, 10);
}

TEST(DtmfRepeats, RepeatedKeysAreNeverMerged)
{
    // Four identical keys with 60 ms gaps must stay four keys, not merge into one long press.
    EXPECT_EQ(decode(dtmf("3333", 60, 60, -10)).keys, "3333");
}

std::vector<int> toneIds(const Signal &s, int bufferChoice)
{
    // One tone id per block for the given buffer choice.
    return decode(s, bufferChoice).toneBlocks;
}

class Tones : public ::testing::TestWithParam<int> {};

TEST_P(Tones, DialToneWithin1_2SecondsThenEveryBlock)
{
    const int choice = GetParam();
    // Block length for the choice: 4096 >> 0 = 4096, / 4 = 1024, / 8000 = 0.128 s. Choice 1 gives
    // 0.064 s and choice 2 gives 0.032 s.
    const double blockSeconds = (4096 >> choice) / 4 / 8000.0;
    for (double level : {-20.0, -12.0, -5.0}) {
        Signal s = silence(0.5);
        mixAt(s, tone(425, 3, level), 0.5);
        const std::vector<int> ids = toneIds(s, choice);
        const auto first = std::find(ids.begin(), ids.end(), 1);
        ASSERT_NE(first, ids.end()) << level;
        const double at = (first - ids.begin()) * blockSeconds;
        // The end of the block holding the first report, less the tone start at 0.5 s, must be
        // within 1.2 s.
        EXPECT_LE(at + blockSeconds - 0.5, 1.2) << level;
        // Every block after that until the tone ends.
        const auto end = ids.begin() + static_cast<std::ptrdiff_t>(3.3 / blockSeconds);
        EXPECT_TRUE(std::all_of(first, end, [](int id) { return id == 1; })) << level;
    }
}

TEST_P(Tones, BusyFromItsThirdCycleRingbackNever)
{
    const int choice = GetParam();
    const double blockSeconds = (4096 >> choice) / 4 / 8000.0;
    // 425 Hz at 250 ms on and 250 ms off, four cycles: each cycle lasts 0.5 s.
    const std::vector<int> busy = toneIds(cadence(425, 250, 250, 4, -15), choice);
    const auto first = std::find(busy.begin(), busy.end(), 1);
    ASSERT_NE(first, busy.end());
    // The third cycle starts at 1.0 s: the first report is in the block
    // that holds its start, or the next.
    EXPECT_GT((first - busy.begin() + 1) * blockSeconds, 1.0);
    EXPECT_LE((first - busy.begin()) * blockSeconds, 1.3);

    // One second on and four off, fifteen cycles, must never give id 1.
    const std::vector<int> ringback = toneIds(cadence(425, 1000, 4000, 15, -15), choice);
    EXPECT_EQ(std::count(ringback.begin(), ringback.end(), 1), 0);
}

TEST_P(Tones, RingsAreThreeOrFourNeverOne)
{
    // A 1.5 s ring at -3 dBFS, at both ring frequencies tried, must give at least three ring
    // blocks and no dial tone.
    for (double frequency : {20.0, 25.0}) {
        Signal s = silence(0.3);
        mixAt(s, ring(1.5, frequency, -3), 0.3);
        const std::vector<int> ids = toneIds(s, GetParam());
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 0) << frequency;
        EXPECT_GE(std::count_if(ids.begin(), ids.end(), [](int id) { return id == 3 || id == 4; }), 3) << frequency;
    }
}

// Each buffer choice: 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(Buffers, Tones, ::testing::Values(0, 1, 2));

} // namespace

namespace {

// Talk-off: speech and music never make a key, a caller ID or a dial tone
// (two reports of it within 20 blocks would stop a recording).
void expectNothingIn(const Signal &s, const char *what)
{
    // Each check runs at all three buffer choices.
    for (int choice = 0; choice < 3; ++choice) {
        const Decoded d = decode(s, choice);
        // A first frequency of 15-150 Hz reads as a hook click.
        const auto lowBlocks = std::count_if(d.firstFrequencies.begin(), d.firstFrequencies.end(),
                                             [](double f) { return f >= 15 && f <= 150; });
        // Fewer than 0.5 % of blocks may have a first frequency in the click range.
        EXPECT_LT(double(lowBlocks), 0.005 * d.firstFrequencies.size()) << what << " buffer " << choice;
        EXPECT_EQ(d.keys, "") << what << " buffer " << choice;
        EXPECT_TRUE(d.callerIds.empty()) << what << " buffer " << choice;
        // Starts far below zero so the first dial-tone report always passes the gap check.
        int last = -100;
        for (int i = 0; i < static_cast<int>(d.toneBlocks.size()); ++i) {
            if (d.toneBlocks[static_cast<std::size_t>(i)] != 1)
                continue;
            // Two dial-tone reports must lie more than 20 blocks apart.
            EXPECT_GT(i - last, 20) << what << " buffer " << choice << " block " << i;
            last = i;
        }
    }
}

TEST(TalkOff, Music)
{
    std::mt19937 rng(11);
    // Chords over 300 s at -6 dBFS, with faint noise under them.
    Signal music = chords(300, -6, rng);
    addNoiseAtLevel(music, -55, rng);
    expectNothingIn(music, "music");
}

TEST(TalkOff, Speech)
{
    QTemporaryDir dir;
    // Two voices: Brazilian Portuguese and US English.
    const QString texts[][2] = {
        {"pt-br", "Bom dia, aqui fala a central de atendimento. O pedido número trinta e dois foi enviado ontem "
                  "à tarde e deve chegar amanhã cedo. Por favor confirme o endereço de entrega e o telefone."},
        {"en-us", "Good morning, this is the front desk. Your order number thirty two left yesterday afternoon and "
                  "should arrive early tomorrow. Please confirm the delivery address and your phone number."},
    };
    Signal speech;
    // Six passes per text: speed rises from 130 in steps of 15 and level falls from -3 dBFS in
    // steps of 2.
    for (int repeat = 0; repeat < 6; ++repeat) {
        for (const auto &[voiceName, text] : texts) {
            const QString wav = dir.filePath("speech.wav");
            QProcess espeak;
            // espeak-ng writes each utterance to a WAV file; voice then loads it at the given
            // level.
            espeak.start("espeak-ng", {"-v", voiceName, "-s", QString::number(130 + 15 * repeat), "-w", wav, text});
            ASSERT_TRUE(espeak.waitForFinished(30'000));
            QString error;
            const auto v = voice(wav, -3 - 2 * repeat, &error);
            ASSERT_TRUE(v) << error.toStdString();
            speech.insert(speech.end(), v->begin(), v->end());
        }
    }
    // The test requires more than two minutes of speech before checking for false detections.
    EXPECT_GT(speech.size(), static_cast<std::size_t>(120 * kRate));
    expectNothingIn(speech, "speech");
}

// Many voices at random speed, pitch and level (-30 to -10 dBFS), music
// under most sentences: the longer run is the talk-off benchmark's.
TEST(TalkOff, SpeechWithMusicAtRandomVoicesAndLevels)
{
    QTemporaryDir dir;
    std::mt19937 rng(29);
    QString error;
    const auto audio = speechWithMusic(120, rng, dir.path(), &error);
    ASSERT_TRUE(audio) << error.toStdString();
    expectNothingIn(*audio, "speech with music");
}

} // namespace

namespace {

// The other line of a stereo card leaks into this one 60 dB below its own
// level: its keys and caller IDs must never appear here.
TEST(Crosstalk, SixtyDecibelsDownIsNeverDecoded)
{
    std::mt19937 rng(21);
    Signal other = silence(0.3);
    mixAt(other, dtmf("0123456789*#ABCD", 70, 70, -3), 0.3);
    mixAt(other, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -3), 3.0);
    mixAt(other, fskCallerId(FskStandard::V23, FskFormat::Mdmf, {"2133334444", "JOSE", "12121551"}, -3), 5.0);
    // × 0.001 is -60 dB in amplitude, so the -3 dBFS signals sit near -63 dBFS.
    for (float &x : other)
        x *= 0.001f; // -60 dB
    // A second copy with noise at -58 dBFS, which lies above the leaked signal. Both the clean and
    // the noisy copy are checked at every buffer choice.
    Signal noisy = other;
    addNoiseAtLevel(noisy, -58, rng);
    for (int choice = 0; choice < 3; ++choice) {
        for (const Signal *s : {&other, &noisy}) {
            const Decoded d = decode(*s, choice);
            EXPECT_EQ(d.keys, "") << choice;
            EXPECT_TRUE(d.callerIds.empty()) << choice;
        }
    }
}

} // namespace
