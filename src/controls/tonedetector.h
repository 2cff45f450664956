// The custom tones a decoder reports. A registration has nine arguments:
//
//   1 identifier        reported back with each detection
//   2 frequency (Hz)    300 or more: a band tone whose first frequency lies
//                       in [frequency, frequency + 50] (400: 400-450 Hz);
//                       below 300: a ring, whose power lies mostly below
//                       this frequency
//   3 second frequency  band tones: 0 = a single tone (the block's second
//                       frequency must be 0); else the second tone's band
//   4 level (dB)        minimum peak level, on the scale of OnPeak
//   5 twist (dB)        reserved, 0
//   6 reserved          0
//   7, 8                band tones: the longest on and off times (ms) of a
//                       cadence; the tone is reported while on from the
//                       third cycle of such a cadence, or once it has
//                       lasted kContinuousMs without a break (a continuous
//                       dial tone). 0 and 0: continuous only.
//                       rings: the lowest and highest ring frequency in Hz
//                       (0 = no bound), so (0, 20) and (20, 0) split
//                       20 Hz and 25 Hz rings between two identifiers
//   9 reserved          0
//
// A band tone is never reported in a block that carries a ring, nor
// within kRingHoldMs of one: a ring's harmonics reach 400-450 Hz.
#pragma once

#include "biquad.h"
#include "spectrumanalyzer.h"

#include <cstdint>
#include <span>
#include <vector>

namespace tivor::controls {

struct ToneRegistration {
    int id = 0;
    int frequency = 0;
    int secondFrequency = 0;
    float levelDb = 0;
    int twist = 0;
    int reserved6 = 0;
    int arg7 = 0;
    int arg8 = 0;
    int reserved9 = 0;
};

class ToneDetector {
public:
    // Longer than a ringback burst (1 s), so ringback never counts as a
    // dial tone; short enough to report a dial tone within 1.2 s.
    static constexpr int kContinuousMs = 1050;
    static constexpr int kRingHoldMs = 300;

    ToneDetector();
    ~ToneDetector();
    ToneDetector(const ToneDetector &) = delete;
    ToneDetector &operator=(const ToneDetector &) = delete;

    void clear();
    void add(const ToneRegistration &tone);

    // The identifiers to report for this block (8 kHz samples).
    std::vector<int> process(std::span<const int16_t> block, float levelDb, const Frequencies &f) noexcept;

private:
    struct BandState {
        ToneRegistration tone;
        BiquadCascade filter;
        int onMs = 0;         // current run of tone
        int offMs = 0;        // current run of silence after a run of tone
        int lastOnMs = 0;     // length of the previous run of tone
        int cycles = 0;       // completed cadence cycles
        bool on = false;
    };

    void updateBand(BandState &band, std::span<const int16_t> block) noexcept;
    double ringFrequency() noexcept;

    std::vector<float> input_;    // the block being processed
    std::vector<float> slow_;     // the block averaged down to 1 kHz
    std::vector<float> filtered_; // scratch
    // Per 8 ms of the block, shared by every band: power and peak.
    std::vector<double> subPower_;
    std::vector<float> subPeak_;

    std::vector<BandState> bands_;
    std::vector<ToneRegistration> rings_;
    bool hasRing_ = false;
    BiquadCascade ringLowPass_;     // power below the ring band's edge
    BiquadCascade ringFundamental_;
    float ringEdge_ = 0;
    float lastRingSample_ = 0;
    int samplesSinceCrossing_ = 0;
    double ringPeriodSamples_ = 0;
    int sinceRingMs_ = 1'000'000;
};

} // namespace tivor::controls
