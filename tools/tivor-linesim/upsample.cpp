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

void telephoneBand(Signal &signal)
{
    // 300-3400 Hz, the voice channel of an exchange; order 4 Butterworth.
    iirfilt_rrrf q = iirfilt_rrrf_create_prototype(LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_BANDPASS, LIQUID_IIRDES_SOS, 4,
                                                   1550.0f / kRate, 1850.0f / kRate, 1.0f, 40.0f);
    iirfilt_rrrf_execute_block(q, signal.data(), static_cast<unsigned>(signal.size()), signal.data());
    iirfilt_rrrf_destroy(q);
}

} // namespace tivor::linesim
