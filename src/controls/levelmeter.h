// The level of a block as the spectrum view reports it: the peak sample
// magnitude in dB below full scale. A full-scale sine reads 0, a sine of
// peak 0.1 reads -20, silence about -60 and never lower.
#pragma once

#include <cstdint>
#include <span>

namespace tivor::controls {

inline constexpr float kLevelFloorDb = -60.0f;

float peakLevelDb(std::span<const int16_t> block) noexcept;

} // namespace tivor::controls
