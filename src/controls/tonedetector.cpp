#include "tonedetector.h"

#include <algorithm>
#include <cmath>

namespace tivor::controls {
namespace {

constexpr double kRate = 8000.0;
constexpr int kSubBlock = 64;            // 8 ms: the resolution of on and off times
constexpr double kBandShare = 0.5;       // of a sub-block's power inside the band
constexpr double kRingShare = 0.7;       // of a block's power below the ring edge
// Rings live below 200 Hz: their filters run on the block averaged down
// by 8, at 1 kHz.
constexpr int kRingDecimation = 8;
constexpr double kRingRate = kRate / kRingDecimation;
constexpr int kBandWidthHz = 50;
// A tone exactly at the registered level must pass: the sampled peak of a
// sine, after the decimation filter, reads up to a few tenths of a dB low.
constexpr float kLevelAllowanceDb = 0.5f;

// Two band-pass sections in a row: a steeper skirt around the band.
BiquadCascade bandPass(double low, double high)
{
    return {{Biquad::bandPass(low, high, kRate), Biquad::bandPass(low, high, kRate)}};
}

} // namespace

ToneDetector::ToneDetector() = default;

ToneDetector::~ToneDetector()
{
    clear();
}

void ToneDetector::clear()
{
    bands_.clear();
    rings_.clear();
    hasRing_ = false;
}

void ToneDetector::add(const ToneRegistration &tone)
{
    if (tone.frequency >= 300) {
        BandState band;
        band.tone = tone;
        band.filter = bandPass(tone.frequency, tone.frequency + kBandWidthHz);
        bands_.push_back(band);
        return;
    }
    rings_.push_back(tone);
    if (!hasRing_) {
        hasRing_ = true;
        ringEdge_ = static_cast<float>(std::max(tone.frequency, 50));
        ringLowPass_ = butterworthLowPass4(ringEdge_, kRingRate);
        ringFundamental_ = butterworthLowPass4(45.0, kRingRate);
    }
}

void ToneDetector::updateBand(BandState &band, std::span<const int16_t> block) noexcept
{
    const int subMs = kSubBlock * 1000 / static_cast<int>(kRate);
    const float minAmplitude = 32768.0f * std::pow(10.0f, (band.tone.levelDb - kLevelAllowanceDb) / 20.0f);
    filtered_.resize(input_.size());
    band.filter.run(input_, filtered_);
    for (std::size_t start = 0; start < block.size(); start += kSubBlock) {
        const std::size_t end = std::min(block.size(), start + kSubBlock);
        // Four sums side by side: one running sum would wait on itself.
        float lanes[4] = {0, 0, 0, 0};
        std::size_t i = start;
        for (; i + 4 <= end; i += 4) {
            for (std::size_t j = 0; j < 4; ++j)
                lanes[j] += filtered_[i + j] * filtered_[i + j];
        }
        for (; i < end; ++i)
            lanes[0] += filtered_[i] * filtered_[i];
        const double inBand = double(lanes[0] + lanes[1]) + double(lanes[2] + lanes[3]);
        const double total = subPower_[start / kSubBlock];
        const float peak = subPeak_[start / kSubBlock];
        const bool on = total > 0 && inBand / total >= kBandShare && peak >= minAmplitude;
        if (on) {
            if (!band.on) {
                // A run of tone after a gap: one cadence cycle completed
                // when both the run and the gap were short enough.
                const bool cadence = band.tone.arg7 > 0 && band.lastOnMs > 0 && band.lastOnMs <= band.tone.arg7
                                     && band.offMs <= band.tone.arg8;
                band.cycles = cadence ? band.cycles + 1 : 0;
                band.onMs = 0;
            }
            band.on = true;
            band.onMs += subMs;
            band.offMs = 0;
        } else {
            if (band.on) {
                band.lastOnMs = band.onMs;
                band.offMs = 0;
            }
            band.on = false;
            band.offMs += subMs;
            if (band.tone.arg8 > 0 && band.offMs > band.tone.arg8)
                band.cycles = 0;
            if (band.tone.arg7 > 0 && band.lastOnMs > band.tone.arg7)
                band.cycles = 0;
        }
    }
}

double ToneDetector::ringFrequency() noexcept
{
    // Zero crossings of the fundamental, low-passed below 45 Hz, measured
    // across blocks: a 32 ms block holds less than one period of 20 Hz.
    filtered_.resize(slow_.size());
    ringFundamental_.run(slow_, filtered_);
    for (float y : filtered_) {
        samplesSinceCrossing_ += kRingDecimation;
        if ((lastRingSample_ < 0) != (y < 0) && samplesSinceCrossing_ > 40) {
            const double halfPeriod = samplesSinceCrossing_;
            ringPeriodSamples_ = ringPeriodSamples_ > 0 ? 0.7 * ringPeriodSamples_ + 0.3 * 2 * halfPeriod
                                                        : 2 * halfPeriod;
            samplesSinceCrossing_ = 0;
        }
        lastRingSample_ = y;
    }
    return ringPeriodSamples_ > 0 ? kRate / ringPeriodSamples_ : 0;
}

std::vector<int> ToneDetector::process(std::span<const int16_t> block, float levelDb, const Frequencies &f) noexcept
{
    std::vector<int> ids;
    const int blockMs = static_cast<int>(block.size() * 1000 / kRate);
    input_.assign(block.begin(), block.end());

    bool ringing = false;
    if (!rings_.empty()) {
        double total = 0, low = 0;
        slow_.assign(input_.size() / kRingDecimation, 0.0f);
        for (std::size_t i = 0; i < input_.size(); ++i) {
            total += double(input_[i]) * input_[i];
            slow_[i / kRingDecimation] += input_[i] / kRingDecimation;
        }
        filtered_.resize(slow_.size());
        ringLowPass_.run(slow_, filtered_);
        for (float y : filtered_)
            low += double(y) * y * kRingDecimation;
        const double frequency = ringFrequency();
        for (const ToneRegistration &ring : rings_) {
            if (levelDb < ring.levelDb - kLevelAllowanceDb || total <= 0 || low / total < kRingShare)
                continue;
            ringing = true;
            const bool aboveLow = ring.arg7 == 0 || frequency > ring.arg7;
            const bool belowHigh = ring.arg8 == 0 || frequency <= ring.arg8;
            if (aboveLow && belowHigh) {
                ids.push_back(ring.id);
                break;
            }
        }
        if (ringing && ids.empty())
            ids.push_back(rings_.front().id);
    }
    sinceRingMs_ = ringing ? 0 : std::min(sinceRingMs_ + blockMs, 1'000'000);

    subPower_.clear();
    subPeak_.clear();
    for (std::size_t start = 0; !bands_.empty() && start < input_.size(); start += kSubBlock) {
        const std::size_t end = std::min(input_.size(), start + kSubBlock);
        double power = 0;
        float peak = 0;
        for (std::size_t i = start; i < end; ++i) {
            power += double(input_[i]) * input_[i];
            peak = std::max(peak, std::abs(input_[i]));
        }
        subPower_.push_back(power);
        subPeak_.push_back(peak);
    }

    for (BandState &band : bands_) {
        updateBand(band, block);
        const ToneRegistration &t = band.tone;
        const bool inBand = f.first >= t.frequency && f.first <= t.frequency + kBandWidthHz;
        const bool second = t.secondFrequency == 0
                                ? f.second == 0
                                : f.second >= t.secondFrequency && f.second <= t.secondFrequency + kBandWidthHz;
        const bool qualified = band.onMs >= kContinuousMs || band.cycles >= 2;
        if (band.on && qualified && inBand && second && levelDb >= t.levelDb - kLevelAllowanceDb
            && sinceRingMs_ > kRingHoldMs)
            ids.push_back(t.id);
    }
    return ids;
}

} // namespace tivor::controls
