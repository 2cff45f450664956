// Halves the sample rate of one channel, 16 kHz to 8 kHz, through a real
// low-pass (Kaiser-windowed FIR, 70 dB stop band): a decimator that does
// not filter folds 4-8 kHz back into the band the decoders read.
#pragma once

#include <cstdint>
#include <vector>

struct firdecim_rrrf_s;

namespace tivor::controls {

class Decimator {
public:
    Decimator();
    ~Decimator();
    Decimator(const Decimator &) = delete;
    Decimator &operator=(const Decimator &) = delete;

    // Reads frames samples of one channel (every stride-th value from in)
    // and writes frames / 2 samples at the half rate. frames must be even.
    void process(const int16_t *in, int frames, int stride, int16_t *out) noexcept;
    void reset() noexcept;

private:
    firdecim_rrrf_s *filter_;
    std::vector<float> in_;
    std::vector<float> out_;
};

} // namespace tivor::controls
