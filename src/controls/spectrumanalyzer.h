// The two strongest frequencies of a block at 8 kHz: the two largest
// spectral peaks, DC excluded, at least 50 Hz apart, interpolated between
// bins so that 15-150 Hz is resolved even in 32 ms blocks. Both are 0 when
// the block's level is below -48 dB; the second is 0 when its peak lies
// more than 15 dB below the first.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

struct fftwf_plan_s;

namespace tivor::controls {

struct Frequencies {
    double first = 0;
    double second = 0;
};

class SpectrumAnalyzer {
public:
    static constexpr float kMinLevelDb = -48.0f;
    static constexpr double kMinSeparationHz = 50.0;
    static constexpr double kSecondWithinDb = 15.0;
    static constexpr double kDcHz = 15.0;
    static constexpr double kLowShareEdgeHz = 200.0;
    static constexpr double kMinLowShare = 0.3;

    SpectrumAnalyzer();
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer &) = delete;
    SpectrumAnalyzer &operator=(const SpectrumAnalyzer &) = delete;

    Frequencies analyze(std::span<const int16_t> block, float levelDb) noexcept;

private:
    // Zero-padded to at least twice the block and 1024 points, so a bin is
    // at most 8 Hz wide and interpolation does the rest; one plan per block
    // size.
    void prepare(int blockSize);
    int fftSize_ = 0;
    fftwf_plan_s *plan_ = nullptr;
    float *time_ = nullptr;
    void *freq_ = nullptr; // fftwf_complex[fftSize_ / 2 + 1]
    std::vector<float> window_;
    std::vector<float> power_;
    std::vector<int> peaks_; // bins of the current block's local maxima
};

} // namespace tivor::controls
