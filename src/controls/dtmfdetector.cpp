/*
 * Detects DTMF keys in 8 kHz audio with one Goertzel filter per row and column frequency. Two
 * frames of kFrame samples run staggered by kHop. As each frame completes, classify() tests the
 * strongest row and column tones for level, dominance, twist, share of power and frequency (found
 * from phase); Checks can switch each test off. onFrame() debounces the per-frame results, and
 * process() returns the keys reported within the block.
 */
#include "dtmfdetector.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tivor::controls {
namespace {

constexpr double kRate = 8000.0;
constexpr std::array<double, 8> kFrequencies = {697, 770, 852, 941, 1209, 1336, 1477, 1633};
// Rows index the low group and columns the high group, in the order of kFrequencies.
constexpr char kKeys[4][4] = {{'1', '2', '3', 'A'}, {'4', '5', '6', 'B'}, {'7', '8', '9', 'C'}, {'*', '0', '#', 'D'}};

constexpr int kRunToReport = 3;
constexpr int kQuietToRelease = 3;
constexpr double kDominanceDb = 8.0;     // over the next tone of the group
constexpr double kTwistDb = 6.0;         // either way
constexpr double kShareOfPower = 0.45;   // of the frame's power in the two tones
constexpr double kMaxDeviation = 0.025;  // of the nominal frequency
constexpr double kMinTonePower = 5.0e3;  // per sample: a tone of about -50 dBFS peak

} // namespace

DtmfDetector::DtmfDetector() : DtmfDetector(Checks{}) {}

DtmfDetector::DtmfDetector(Checks checks) : checks_(checks)
{
    for (std::size_t i = 0; i < kFrequencies.size(); ++i) {
        const double w = 2 * std::numbers::pi * kFrequencies[i] / kRate;
        coeff_[i] = static_cast<float>(2 * std::cos(w));
        // turn_ holds e^-jw, so s1 - turn * s2 gives the bin's complex value, whose phase the
        // frequency check uses.
        turn_[i] = std::polar(1.0f, static_cast<float>(-w));
    }
    frames_[1].count = kHop; // the second frame starts half a frame later
    frames_[1].count = -kHop;
}

void DtmfDetector::reset() noexcept
{
    frames_ = {};
    frames_[1].count = -kHop;
    haveLast_ = false;
    current_ = reported_ = 0;
    run_ = 0;
    quiet_ = kQuietToRelease;
}

char DtmfDetector::classify(const Frame &frame) noexcept
{
    std::array<double, 8> power{};
    std::array<std::complex<float>, 8> y{};
    for (std::size_t i = 0; i < 8; ++i) {
        y[i] = frame.s1[i] - turn_[i] * frame.s2[i];
        // Per-sample power of a tone at that frequency: 2|X|^2 / N^2 * N.
        power[i] = 2.0 * std::norm(y[i]) / (double(kFrame) * kFrame);
    }
    // The previous values are saved before any test can reject this frame, so each frame is
    // compared with the frame just before it.
    const auto lastY = lastY_;
    const bool haveLast = haveLast_;
    lastY_ = y;
    haveLast_ = true;

    auto best = [&](std::size_t from) {
        std::size_t top = from, next = from == 0 ? 1 : 0;
        for (std::size_t i = from; i < from + 4; ++i) {
            if (power[i] > power[top])
                top = i;
        }
        // next starts on a slot other than top, so it can never equal top.
        next = top == from ? from + 1 : from;
        for (std::size_t i = from; i < from + 4; ++i) {
            if (i != top && power[i] > power[next])
                next = i;
        }
        return std::pair{top, next};
    };
    const auto [row, rowNext] = best(0);
    const auto [col, colNext] = best(4);
    const double r = power[row], c = power[col];
    const double framePower = frame.energy / kFrame;
    // Power ratios of about 6.31 for 8 dB and 3.98 for 6 dB.
    const double dominance = std::pow(10.0, kDominanceDb / 10);
    const double twist = std::pow(10.0, kTwistDb / 10);
    if (checks_.level && (r < kMinTonePower || c < kMinTonePower))
        return 0;
    if (checks_.dominance && (r < dominance * power[rowNext] || c < dominance * power[colNext]))
        return 0;
    if (checks_.twist && (c > twist * r || r > twist * c))
        return 0;
    if (checks_.share && r + c < kShareOfPower * framePower)
        return 0;
    if (!checks_.frequency)
        return kKeys[row][col - 4];
    if (!haveLast)
        return 0;
    // The phase each tone advanced over one hop tells its true frequency.
    for (std::size_t i : {row, col}) {
        const double advance = std::arg(y[i] * std::conj(lastY[i]));
        const double expected = std::remainder(2 * std::numbers::pi * kFrequencies[i] * kHop / kRate,
                                               2 * std::numbers::pi);
        const double offset = std::remainder(advance - expected, 2 * std::numbers::pi);
        // The phase offset over kHop samples, turned into Hz; at 697 Hz the 2.5% limit is about
        // 17.4 Hz.
        const double deviationHz = offset * kRate / (2 * std::numbers::pi * kHop);
        if (std::abs(deviationHz) > kMaxDeviation * kFrequencies[i])
            return 0;
    }
    return kKeys[row][col - 4];
}

void DtmfDetector::onFrame(char key) noexcept
{
    // run_ counts consecutive frames of the same key, and a frame with no key sets it to 0.
    if (key && key == current_) {
        ++run_;
    } else {
        current_ = key;
        run_ = key ? 1 : 0;
    }
    if (key && key == reported_) {
        quiet_ = 0;
        return;
    }
    // quiet_ counts frames without the held key; after three the key is released, so pressing the
    // same key again reports it again.
    if (++quiet_ >= kQuietToRelease)
        reported_ = 0;
    // For example, with the duration check on, frames 5,5,5,8,8,8 report 5 at the third frame.
    // They report 8 at the sixth, once 5 has been absent three frames and 8 has run three.
    if (key && run_ >= (checks_.duration ? kRunToReport : 1) && reported_ == 0) {
        keys_ += key;
        reported_ = key;
        quiet_ = 0;
    }
}

std::string DtmfDetector::process(std::span<const int16_t> block) noexcept
{
    keys_.clear();
    for (int16_t sample : block) {
        const float x = sample;
        for (Frame &f : frames_) {
            // A frame with a negative count waits out its offset before it accumulates.
            if (f.count++ < 0)
                continue; // not started yet
            for (std::size_t i = 0; i < 8; ++i) {
                const float s0 = x + coeff_[i] * f.s1[i] - f.s2[i];
                f.s2[i] = f.s1[i];
                f.s1[i] = s0;
            }
            f.energy += double(x) * x;
            if (f.count == kFrame) {
                onFrame(classify(f));
                // Resetting the count to 0 restarts the frame at once, so the two frames keep
                // their stagger.
                f = Frame{};
            }
        }
    }
    return keys_;
}

} // namespace tivor::controls
