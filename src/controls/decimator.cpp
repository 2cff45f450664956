#include "decimator.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>

namespace tivor::controls {

Decimator::Decimator() : filter_(firdecim_rrrf_create_kaiser(2, 12, 70.0f)) {}

Decimator::~Decimator()
{
    firdecim_rrrf_destroy(filter_);
}

void Decimator::reset() noexcept
{
    firdecim_rrrf_reset(filter_);
}

void Decimator::process(const int16_t *in, int frames, int stride, int16_t *out) noexcept
{
    in_.resize(static_cast<std::size_t>(frames));
    out_.resize(static_cast<std::size_t>(frames / 2));
    for (int i = 0; i < frames; ++i)
        in_[static_cast<std::size_t>(i)] = in[static_cast<std::ptrdiff_t>(i) * stride];
    firdecim_rrrf_execute_block(filter_, in_.data(), static_cast<unsigned>(frames / 2), out_.data());
    for (int i = 0; i < frames / 2; ++i)
        out[i] = static_cast<int16_t>(std::clamp(std::lround(out_[static_cast<std::size_t>(i)]), -32768L, 32767L));
}

} // namespace tivor::controls
