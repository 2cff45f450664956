#include "interpolator.h"

namespace tivor::controls {

void Interpolator::reset() noexcept
{
    window_.fill(0.0f);
    at_ = 0;
}

void Interpolator::process(const float *in, int frames, int stride, float *out, int outStride) noexcept
{
    constexpr int pairs = Decimator::kPairs;
    for (int i = 0; i < frames; ++i) {
        const float x = in[static_cast<std::ptrdiff_t>(i) * stride];
        window_[static_cast<std::size_t>(at_)] = window_[static_cast<std::size_t>(at_ + kSpan)] = x;
        at_ = at_ + 1 == kSpan ? 0 : at_ + 1;
        const float *w = window_.data() + at_; // oldest first
        // Symmetric taps: each pair of samples shares one multiply, and
        // four sums run side by side.
        float sums[4] = {0, 0, 0, 0};
        for (int k = 0; k < pairs; k += 4) {
            for (int j = 0; j < 4; ++j)
                sums[j] += taps_[static_cast<std::size_t>(k + j)] * (w[k + j] + w[kSpan - 1 - k - j]);
        }
        // The zero-stuffed input has half the power: gain 2 restores it.
        out[static_cast<std::ptrdiff_t>(2 * i) * outStride] = w[pairs - 1];
        out[static_cast<std::ptrdiff_t>(2 * i + 1) * outStride] = 2 * ((sums[0] + sums[1]) + (sums[2] + sums[3]));
    }
}

} // namespace tivor::controls
