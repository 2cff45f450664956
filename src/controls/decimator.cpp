#include "decimator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tivor::controls {
namespace {

double besselI0(double x)
{
    double sum = 1, term = 1;
    for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
    }
    return sum;
}

} // namespace

Decimator::Decimator()
{
    // Half-band: h[n] = sinc(n / 2) / 2, windowed; odd offsets only.
    constexpr double beta = 7.0;
    const double centre = (kTaps - 1) / 2.0;
    for (int k = 0; k < kPairs; ++k) {
        const int offset = 2 * k + 1;
        const double sinc = std::sin(std::numbers::pi * offset / 2) / (std::numbers::pi * offset);
        const double r = offset / centre;
        const double window = besselI0(beta * std::sqrt(1 - r * r)) / besselI0(beta);
        taps_[static_cast<std::size_t>(k)] = static_cast<float>(sinc * window);
    }
}

void Decimator::reset() noexcept
{
    history_.fill(0.0f);
    at_ = 0;
}

void Decimator::process(const int16_t *in, int frames, int stride, int16_t *out) noexcept
{
    constexpr int centre = (kTaps - 1) / 2;
    for (int i = 0; i < frames; ++i) {
        const float x = in[static_cast<std::ptrdiff_t>(i) * stride];
        history_[static_cast<std::size_t>(at_)] = x;
        history_[static_cast<std::size_t>(at_ + kTaps)] = x;
        at_ = at_ + 1 == kTaps ? 0 : at_ + 1;
        if (i % 2 == 0)
            continue;
        // window[0] is the oldest of the last kTaps samples.
        const float *window = history_.data() + at_;
        float y = 0.5f * window[centre];
        for (int k = 0; k < kPairs; ++k)
            y += taps_[static_cast<std::size_t>(k)] * (window[centre - 1 - 2 * k] + window[centre + 1 + 2 * k]);
        y += y >= 0 ? 0.5f : -0.5f;
        out[i / 2] = static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f));
    }
}

} // namespace tivor::controls
