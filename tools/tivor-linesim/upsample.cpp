// Kept apart from the spandsp signals: liquid-dsp's and spandsp's headers
// declare functions of the same name.
#include "linesim.h"

#include <liquid/liquid.h>

namespace tivor::linesim {

std::vector<float> upsample(const Signal &signal)
{
    firinterp_rrrf q = firinterp_rrrf_create_kaiser(2, 12, 60.0f);
    std::vector<float> in(signal), out(signal.size() * 2);
    firinterp_rrrf_execute_block(q, in.data(), static_cast<unsigned>(in.size()), out.data());
    firinterp_rrrf_destroy(q);
    return out;
}

} // namespace tivor::linesim
