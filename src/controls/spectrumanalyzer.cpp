#include "spectrumanalyzer.h"

#include <fftw3.h>

#include <cmath>
#include <mutex>
#include <numbers>

namespace tivor::controls {
namespace {

constexpr double kSampleRate = 8000.0;

// FFTW's planner is not thread-safe; plans are made one at a time.
std::mutex &plannerLock()
{
    static std::mutex lock;
    return lock;
}

} // namespace

SpectrumAnalyzer::SpectrumAnalyzer() = default;

SpectrumAnalyzer::~SpectrumAnalyzer()
{
    prepare(0);
}

void SpectrumAnalyzer::prepare(int blockSize)
{
    int size = 1024;
    while (size < 2 * blockSize)
        size *= 2;
    if (blockSize > 0 && size == fftSize_)
        return;
    std::lock_guard guard(plannerLock());
    if (plan_) {
        fftwf_destroy_plan(plan_);
        fftwf_free(time_);
        fftwf_free(freq_);
        plan_ = nullptr;
    }
    fftSize_ = 0;
    if (blockSize <= 0)
        return;
    fftSize_ = size;
    time_ = fftwf_alloc_real(static_cast<std::size_t>(size));
    auto *freq = fftwf_alloc_complex(static_cast<std::size_t>(size / 2 + 1));
    freq_ = freq;
    plan_ = fftwf_plan_dft_r2c_1d(size, time_, freq, FFTW_ESTIMATE);
    power_.resize(static_cast<std::size_t>(size / 2 + 1));
}

Frequencies SpectrumAnalyzer::analyze(std::span<const int16_t> block, float levelDb) noexcept
{
    if (levelDb < kMinLevelDb || block.empty())
        return {};
    prepare(static_cast<int>(block.size()));
    const int kFftSize = fftSize_;
    const int n = static_cast<int>(block.size());
    if (static_cast<int>(window_.size()) != n) {
        window_.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            window_[static_cast<std::size_t>(i)] =
                static_cast<float>(0.5 - 0.5 * std::cos(2 * std::numbers::pi * (i + 0.5) / n));
    }
    double mean = 0;
    for (int i = 0; i < n; ++i)
        mean += block[static_cast<std::size_t>(i)];
    mean /= n;
    for (int i = 0; i < n; ++i)
        time_[i] = static_cast<float>((block[static_cast<std::size_t>(i)] - mean) * window_[static_cast<std::size_t>(i)]);
    std::fill(time_ + n, time_ + kFftSize, 0.0f);
    fftwf_execute(plan_);

    const auto *freq = static_cast<const fftwf_complex *>(freq_);
    const int bins = kFftSize / 2 + 1;
    for (int k = 0; k < bins; ++k)
        power_[static_cast<std::size_t>(k)] = freq[k][0] * freq[k][0] + freq[k][1] * freq[k][1] + 1e-12f;

    const double binHz = kSampleRate / kFftSize;
    // Below kDcHz counts as DC, which the card's coupling removes anyway:
    // the first bin above it is a peak when the spectrum falls from there
    // (a click's slow swing).
    const int firstBin = static_cast<int>(std::ceil(kDcHz / binHz));
    // Parabolic interpolation on the log power around a peak bin.
    auto refine = [&](int k) {
        const double a = std::log(power_[static_cast<std::size_t>(k - 1)]);
        const double b = std::log(power_[static_cast<std::size_t>(k)]);
        const double c = std::log(power_[static_cast<std::size_t>(k + 1)]);
        const double denom = a - 2 * b + c;
        const double offset = denom < 0 ? 0.5 * (a - c) / denom : 0.0;
        return std::max(kDcHz, (k + offset) * binHz);
    };

    // A low peak is a click's swing only when the block's power lies
    // mostly down there; at a word's onset the envelope makes a low peak
    // that holds a small share of it.
    double total = 0, low = 0;
    const int lowEnd = static_cast<int>(kLowShareEdgeHz / binHz);
    for (int k = firstBin; k < bins; ++k) {
        total += power_[static_cast<std::size_t>(k)];
        if (k <= lowEnd)
            low += power_[static_cast<std::size_t>(k)];
    }
    const int searchFrom = low >= kMinLowShare * total ? firstBin : lowEnd + 1;
    // One pass lists the peaks; both searches run over them. In noise a
    // third of the bins are peaks, so the list grows without branching.
    peaks_.resize(static_cast<std::size_t>(bins));
    std::size_t found = 0;
    const float *p = power_.data();
    for (int k = searchFrom; k < bins - 1; ++k) {
        peaks_[found] = k;
        found += static_cast<std::size_t>(((k == firstBin) | (p[k] >= p[k - 1])) & (p[k] > p[k + 1]));
    }
    peaks_.resize(found);
    int best = -1;
    for (int k : peaks_) {
        if (best < 0 || power_[static_cast<std::size_t>(k)] > power_[static_cast<std::size_t>(best)])
            best = k;
    }
    if (best < 0)
        return {};
    Frequencies result;
    result.first = refine(best);
    int second = -1;
    for (int k : peaks_) {
        if (std::abs(k - best) * binHz < kMinSeparationHz)
            continue;
        if (second < 0 || power_[static_cast<std::size_t>(k)] > power_[static_cast<std::size_t>(second)])
            second = k;
    }
    if (second >= 0) {
        const double belowDb =
            10 * std::log10(power_[static_cast<std::size_t>(best)] / power_[static_cast<std::size_t>(second)]);
        if (belowDb <= kSecondWithinDb)
            result.second = refine(second);
    }
    return result;
}

} // namespace tivor::controls
