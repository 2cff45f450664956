// The level and the two strongest frequencies of a block, as the line
// rules read them.
#include "controls/decimator.h"
#include "controls/levelmeter.h"
#include "controls/spectrumanalyzer.h"
#include "linesim.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace tivor;
using namespace tivor::controls;

namespace {

// Converts a signal with full scale at ±1.0 to 16-bit PCM by scaling by 32767, rounding and
// clamping. For example, 0.5 becomes lround(16383.5) = 16384, and 1.2 clamps to 32767.
std::vector<int16_t> pcm(const linesim::Signal &s)
{
    std::vector<int16_t> out(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(s[i] * 32767.0f), -32768L, 32767L));
    return out;
}

// Adds b into a sample by sample. The result keeps a's length, and samples of a past the end of b
// stay unchanged.
linesim::Signal sum(linesim::Signal a, const linesim::Signal &b)
{
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        a[i] += b[i];
    return a;
}

TEST(LevelMeter, PeakInDbBelowFullScale)
{
    // A tone made at 0 dB or -20 dB must read within 0.1 dB of that level as a peak.
    EXPECT_NEAR(peakLevelDb(pcm(linesim::tone(425, 0.1, 0))), 0.0, 0.1);
    EXPECT_NEAR(peakLevelDb(pcm(linesim::tone(425, 0.1, -20))), -20.0, 0.1);
    // Silence and a -75 dB tone both read exactly -60. The meter reports a floor of -60 dB instead
    // of a lower value, even for all-zero samples.
    EXPECT_EQ(peakLevelDb(pcm(linesim::silence(0.1))), -60.0f);
    EXPECT_EQ(peakLevelDb(pcm(linesim::tone(425, 0.1, -75))), -60.0f); // never below -60
}

// A row holds one signal and the inclusive bounds for the two reported frequencies. A 0..0 range
// requires the analyzer to report 0 for that frequency.
struct SpectrumRow {
    const char *name;
    linesim::Signal signal;
    double f1Low, f1High; // expected range of the first frequency
    double f2Low, f2High; // of the second; 0, 0 for none
};

class Spectrum : public ::testing::TestWithParam<std::tuple<SpectrumRow, int>> {};

TEST_P(Spectrum, TwoStrongestFrequencies)
{
    const auto &[row, blockSize] = GetParam();
    SpectrumAnalyzer analyzer;
    std::vector<int16_t> all = pcm(row.signal);
    // Pads with zeros when the signal is shorter than the block, so the span below never reaches
    // past the buffer's end.
    all.resize(std::max<std::size_t>(all.size(), static_cast<std::size_t>(blockSize)), 0);
    const std::span<const int16_t> block(all.data(), static_cast<std::size_t>(blockSize));
    // The analyzer is given the block's own peak level as the meter computes it, so the quiet hum
    // row can be reported as nothing.
    const Frequencies f = analyzer.analyze(block, peakLevelDb(block));
    EXPECT_GE(f.first, row.f1Low) << row.name;
    EXPECT_LE(f.first, row.f1High) << row.name;
    EXPECT_GE(f.second, row.f2Low) << row.name;
    EXPECT_LE(f.second, row.f2High) << row.name;
}

// 5 rows times 3 block sizes give 15 cases. The hum at -42 dB, 30 dB under the tone, must not
// appear as a second frequency, and the hum alone at -50 dB must give none.
INSTANTIATE_TEST_SUITE_P(
    Rows, Spectrum,
    ::testing::Combine(
        ::testing::Values(
            SpectrumRow{"dial_tone", linesim::tone(425, 0.2, -12), 422, 428, 0, 0},
            SpectrumRow{"dial_tone_with_hum_30_dB_down",
                        sum(linesim::tone(425, 0.2, -12), linesim::tone(60, 0.2, -42)), 422, 428, 0, 0},
            SpectrumRow{"hum_alone_at_minus_50", linesim::tone(60, 0.2, -50), 0, 0, 0, 0},
            SpectrumRow{"dtmf_pair", linesim::dtmf("1", 200, 0, -10), 690, 1215, 690, 1215},
            SpectrumRow{"hook_click", linesim::hookClick(-12), 15, 150, 0, 350}),
        ::testing::Values(256, 512, 1024)),
    [](const auto &info) {
        // Names cases like "dial_tone_256".
        return std::string(std::get<0>(info.param).name) + "_" + std::to_string(std::get<1>(info.param));
    });

} // namespace

namespace {

// Halving the rate must filter: 4-8 kHz would otherwise fold into the band
// the decoders read.
TEST(Decimator, PassesTheVoiceBandAndStopsWhatWouldFold)
{
    // Makes one second of a sine at 16 kHz with amplitude 30000, halves the rate, and skips the
    // first 200 output samples while the filter settles. It then subtracts the input's own level,
    // 20·log10(30000/32768) ≈ -0.77 dB, so 0 means passed unchanged.
    auto levelAfter = [](double frequency) {
        std::vector<int16_t> in(16000);
        for (std::size_t i = 0; i < in.size(); ++i)
            in[i] = static_cast<int16_t>(30000 * std::sin(2 * M_PI * frequency * i / 16000.0));
        // The output holds half as many samples because the rate is halved.
        std::vector<int16_t> out(in.size() / 2);
        Decimator decimator;
        decimator.process(in.data(), static_cast<int>(in.size()), 1, out.data());
        const std::span<const int16_t> settled(out.data() + 200, out.size() - 200);
        return peakLevelDb(settled) - 20 * std::log10(30000 / 32768.0);
    };
    for (double f : {300.0, 1000.0, 2200.0, 3400.0})
        EXPECT_NEAR(levelAfter(f), 0.0, 0.5) << f;
    // At the 8 kHz output rate these would fold to 8000 − f, for example 4700 → 3300 Hz and 7500 →
    // 500 Hz, inside the voice band. So each must come out more than 55 dB down.
    for (double f : {4700.0, 5000.0, 6000.0, 7500.0})
        EXPECT_LT(levelAfter(f), -55.0) << f; // at or below the meter's floor
}

} // namespace
