// Kept apart from the spandsp signals: liquid-dsp's and spandsp's headers
// declare functions of the same name.
#include "linesim.h"

#include <liquid/liquid.h>

#include <algorithm>
#include <cmath>
#include <tuple>

namespace tivor::linesim {

// Doubles the sample rate with a liquid-dsp FIR interpolator of factor 2, a Kaiser design with
// half-length 12 and 60 dB stopband, so the result has exactly twice as many samples as the input.
// Each call builds a fresh filter, so no state carries from one signal to the next.
std::vector<float> upsample(const Signal &signal)
{
    firinterp_rrrf q = firinterp_rrrf_create_kaiser(2, 12, 60.0f);
    std::vector<float> in(signal), out(signal.size() * 2);
    firinterp_rrrf_execute_block(q, in.data(), static_cast<unsigned>(in.size()), out.data());
    firinterp_rrrf_destroy(q);
    return out;
}

bool stereo16kBlocks(const Signal &line1, const Signal &line2,
                     const std::function<bool(std::span<const int16_t>)> &sink)
{
    // Each block of 4000 input samples per line gives 8000 samples per channel after interpolation
    // and 16000 interleaved values, which is why frames holds 4 * kBlock.
    constexpr std::size_t kBlock = 4000; // half a second at 8 kHz
    const std::size_t n = std::max(line1.size(), line2.size());
    // One interpolator per line, kept for the whole run, so filter state flows across block
    // boundaries and the joins leave no seam; right serves line1 and left serves line2.
    firinterp_rrrf right = firinterp_rrrf_create_kaiser(2, 12, 60.0f);
    firinterp_rrrf left = firinterp_rrrf_create_kaiser(2, 12, 60.0f);
    std::vector<float> in(kBlock), up[2] = {std::vector<float>(2 * kBlock), std::vector<float>(2 * kBlock)};
    std::vector<int16_t> frames(4 * kBlock);
    // Maps a float in [-1, 1] to 16-bit PCM with rounding, clamping overshoot: 1.2 gives 39320,
    // clamped to 32767.
    auto pcm = [](float x) { return static_cast<int16_t>(std::clamp(std::lround(x * 32767.0f), -32768L, 32767L)); };
    bool ok = true;
    // The loop ends at the first block the sink refuses, and that refusal is what the function
    // returns.
    for (std::size_t at = 0; ok && at < n; at += kBlock) {
        // The last block may be short: with n = 9000 the blocks are 4000, 4000 and 1000.
        const std::size_t count = std::min(kBlock, n - at);
        // A line shorter than the other is silent to the end.
        for (auto [line, q, out] : {std::tuple{&line1, right, &up[0]}, std::tuple{&line2, left, &up[1]}}) {
            for (std::size_t i = 0; i < count; ++i)
                in[i] = at + i < line->size() ? (*line)[at + i] : 0.0f;
            firinterp_rrrf_execute_block(q, in.data(), static_cast<unsigned>(count), out->data());
        }
        // Interleaves each frame left first, so line2 fills the even slots and line1 the odd ones.
        for (std::size_t i = 0; i < 2 * count; ++i) {
            frames[2 * i] = pcm(up[1][i]);
            frames[2 * i + 1] = pcm(up[0][i]);
        }
        ok = sink(std::span<const int16_t>(frames.data(), 4 * count));
    }
    firinterp_rrrf_destroy(right);
    firinterp_rrrf_destroy(left);
    return ok;
}

// Band-limits the signal in place. The bandpass is given as width parameter 1550 Hz and centre
// 1850 Hz, both as fractions of kRate, so 1850 ± 1550 spans 300 to 3400 Hz.
void telephoneBand(Signal &signal)
{
    // 300-3400 Hz, the voice channel of an exchange; order 4 Butterworth.
    iirfilt_rrrf q = iirfilt_rrrf_create_prototype(LIQUID_IIRDES_BUTTER, LIQUID_IIRDES_BANDPASS, LIQUID_IIRDES_SOS, 4,
                                                   1550.0f / kRate, 1850.0f / kRate, 1.0f, 40.0f);
    iirfilt_rrrf_execute_block(q, signal.data(), static_cast<unsigned>(signal.size()), signal.data());
    iirfilt_rrrf_destroy(q);
}

} // namespace tivor::linesim
