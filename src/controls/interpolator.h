// Doubles the sample rate of one channel, 8 kHz to 16 kHz, through
// liquid-dsp's polyphase interpolator (a Kaiser low-pass, 60 dB down
// beyond 4 kHz): an 8 kHz file reaches the 16 kHz stream of a card at a
// small part of what a general-purpose resampler costs.
#pragma once

#include <cstdint>
#include <vector>

struct firinterp_rrrf_s;

namespace tivor::controls {

class Interpolator {
public:
    Interpolator();
    ~Interpolator();
    Interpolator(const Interpolator &) = delete;
    Interpolator &operator=(const Interpolator &) = delete;

    // Reads frames samples of one channel (every stride-th value from in)
    // and writes 2 x frames samples, every outStride-th value of out. The
    // output lags the input by kDelay input samples.
    static constexpr int kDelay = 12;
    void process(const float *in, int frames, int stride, float *out, int outStride);
    void reset();

private:
    firinterp_rrrf_s *filter_;
    std::vector<float> in_, out_;
};

} // namespace tivor::controls
