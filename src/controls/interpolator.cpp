// Kept apart from the spandsp users: liquid-dsp's and spandsp's headers
// declare functions of the same name.
#include "interpolator.h"

#include <liquid/liquid.h>

namespace tivor::controls {

Interpolator::Interpolator() : filter_(firinterp_rrrf_create_kaiser(2, kDelay, 60.0f)) {}

Interpolator::~Interpolator()
{
    firinterp_rrrf_destroy(filter_);
}

void Interpolator::reset()
{
    firinterp_rrrf_reset(filter_);
}

void Interpolator::process(const float *in, int frames, int stride, float *out, int outStride)
{
    const std::size_t n = static_cast<std::size_t>(frames);
    in_.resize(n);
    out_.resize(2 * n);
    for (std::size_t i = 0; i < n; ++i)
        in_[i] = in[i * static_cast<std::size_t>(stride)];
    firinterp_rrrf_execute_block(filter_, in_.data(), static_cast<unsigned>(n), out_.data());
    for (std::size_t i = 0; i < 2 * n; ++i)
        out[i * static_cast<std::size_t>(outStride)] = out_[i];
}

} // namespace tivor::controls
