/*
 * Converts a block's largest sample magnitude to dB of 32768, clamped at the floor.
 */
#include "levelmeter.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tivor::controls {

float peakLevelDb(std::span<const int16_t> block) noexcept
{
    int peak = 0;
    for (int16_t s : block)
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    // Silence returns the floor before log10 of zero is taken.
    if (peak == 0)
        return kLevelFloorDb;
    return std::max(kLevelFloorDb, 20.0f * std::log10(static_cast<float>(peak) / 32768.0f));
}

} // namespace tivor::controls
