/*
 * Builds the half-band taps from a Kaiser-windowed sinc and runs the polyphase decimator. Each
 * input pair feeds two delay lines, and one output is the symmetric odd taps over one line plus
 * half the centre sample from the other.
 */
#include "decimator.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace tivor::controls {
namespace {

// Power series sum of ((x/2)^k / k!)^2; thirty terms are ample for the beta of 8 used here.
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

std::array<float, 32> halfBandOddTaps()
{
    // Half-band: h[n] = sinc(n / 2) / 2, windowed; odd offsets only.
    constexpr int pairs = Decimator::kPairs;
    constexpr double beta = 8.0;
    const double centre = (Decimator::kTaps - 1) / 2.0;
    std::array<float, 32> taps{};
    static_assert(taps.size() == 2 * pairs);
    for (int k = 0; k < pairs; ++k) {
        const int offset = 2 * k + 1;
        const double sinc = std::sin(std::numbers::pi * offset / 2) / (std::numbers::pi * offset);
        // r runs from 1/31 up to 1 at the outermost taps, where the window falls to 1/I0(8).
        const double r = offset / centre;
        const double window = besselI0(beta * std::sqrt(1 - r * r)) / besselI0(beta);
        const float tap = static_cast<float>(sinc * window);
        taps[static_cast<std::size_t>(pairs - 1 - k)] = tap;
        taps[static_cast<std::size_t>(pairs + k)] = tap;
    }
    return taps;
}

Decimator::Decimator() = default;

void Decimator::reset() noexcept
{
    tapped_.fill(0.0f);
    centre_.fill(0.0f);
    at_ = 0;
}

void Decimator::process(const int16_t *in, int frames, int stride, int16_t *out) noexcept
{
    for (int i = 0; i + 1 < frames; i += 2) {
        const float a = in[static_cast<std::ptrdiff_t>(i) * stride];
        const float b = in[static_cast<std::ptrdiff_t>(i + 1) * stride];
        // Writing each sample at at_ and at_ + kSpan keeps the last kSpan samples contiguous from
        // the new at_, wherever the ring stands.
        centre_[static_cast<std::size_t>(at_)] = centre_[static_cast<std::size_t>(at_ + kSpan)] = a;
        tapped_[static_cast<std::size_t>(at_)] = tapped_[static_cast<std::size_t>(at_ + kSpan)] = b;
        at_ = at_ + 1 == kSpan ? 0 : at_ + 1;
        // The last kSpan samples of each phase, oldest first.
        // The taps are symmetric: each pair of samples shares one multiply,
        // and four sums run side by side.
        const float *w = tapped_.data() + at_;
        std::array<float, 4> sums{};
        for (int k = 0; k < kPairs; k += 4) {
            for (int j = 0; j < 4; ++j)
                sums[static_cast<std::size_t>(j)] +=
                    taps_[static_cast<std::size_t>(k + j)] * (w[k + j] + w[kSpan - 1 - k - j]);
        }
        // Index 16 of the centre line is the sample between tapped samples 15 and 16, so the
        // output lags by 15 output samples.
        float y = 0.5f * centre_[static_cast<std::size_t>(at_ + kPairs)] + ((sums[0] + sums[1]) + (sums[2] + sums[3]));
        // Rounds half away from zero before truncation: 2.6 gives 3 and -2.6 gives -3. The clamp
        // keeps the cast in range.
        y += y >= 0 ? 0.5f : -0.5f;
        out[i / 2] = static_cast<int16_t>(std::clamp(y, -32768.0f, 32767.0f));
    }
}

} // namespace tivor::controls
