// Doubles the sample rate of one channel, 8 kHz to 16 kHz, through the
// decimator's half-band filter: every other output is an input sample as
// it was, each one between costs 16 multiplications (the taps are
// symmetric). An 8 kHz file reaches the 16 kHz stream of a card this way
// at a small part of what a general-purpose resampler costs (liquid-dsp's
// polyphase interpolator took a quarter of the offline decoder's time).
#pragma once

#include "decimator.h"

#include <array>

namespace tivor::controls {

class Interpolator {
public:
    // The output lags the input by this many input samples.
    static constexpr int kDelay = Decimator::kPairs;

    // Reads frames samples of one channel (every stride-th value from in)
    // and writes 2 x frames samples, every outStride-th value of out.
    void process(const float *in, int frames, int stride, float *out, int outStride) noexcept;
    void reset() noexcept;

private:
    static constexpr int kSpan = 2 * Decimator::kPairs;
    std::array<float, kSpan> taps_ = halfBandOddTaps();
    std::array<float, 2 * kSpan> window_{}; // the last kSpan inputs, twice over
    int at_ = 0;
};

} // namespace tivor::controls
