// Halves the sample rate of one channel, 16 kHz to 8 kHz, through a real
// low-pass: a decimator that does not filter folds 4-8 kHz back into the
// band the decoders read. The filter is a half-band FIR of 63 taps
// (Kaiser-windowed sinc, at least 60 dB down above 4.6 kHz): every other tap
// is zero and the rest are symmetric, so an output sample costs 32
// multiplications. Six lines run it all day, so it is written out here
// rather than through a general-purpose filter object.
#pragma once

#include <array>
#include <cstdint>

namespace tivor::controls {

// The half-band filter's non-zero taps at odd offsets from its centre, laid
// out over a window of 2 x 16 samples of one phase, oldest first (the
// centre tap, 0.5, falls between the window's two middle samples). The
// decimator and the interpolator share it, so both pass the same band.
std::array<float, 32> halfBandOddTaps();

class Decimator {
public:
    static constexpr int kPairs = 16;            // non-zero tap pairs
    static constexpr int kTaps = 4 * kPairs - 1; // 63
    static_assert(kPairs % 4 == 0, "the filter sums four tap pairs at a time");

    Decimator();

    // Reads frames samples of one channel (every stride-th value from in)
    // and writes frames / 2 samples at the half rate. frames must be even.
    void process(const int16_t *in, int frames, int stride, int16_t *out) noexcept;
    void reset() noexcept;

private:
    // Polyphase: the taps at odd offsets from the centre all fall on the
    // second sample of each input pair, the centre on the first. Each
    // phase keeps its last samples twice over, so a window is contiguous.
    static constexpr int kSpan = 2 * kPairs; // samples of one phase in a window
    std::array<float, kSpan> taps_ = halfBandOddTaps();
    std::array<float, 2 * kSpan> tapped_{};
    std::array<float, 2 * kSpan> centre_{};
    int at_ = 0;
};

} // namespace tivor::controls
