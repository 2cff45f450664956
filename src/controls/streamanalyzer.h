// The path from a card's 16 kHz stream to the line reports: each channel
// decimated to 8 kHz, cut into blocks of RecordBufferLength / 4 frames,
// and analysed. The capture thread and the offline decoder share it, so
// both see exactly the same events.
#pragma once

#include "decimator.h"
#include "lineanalyzer.h"

#include <functional>
#include <memory>
#include <vector>

namespace tivor::controls {

inline constexpr int kCaptureRate = 16000;
inline constexpr int kAnalysisRate = 8000;

// 4096, 2048, 1024 -> 1024, 512, 256 frames at 8 kHz (128, 64, 32 ms).
inline constexpr int blockFramesFor(int recordBufferLength)
{
    return recordBufferLength / 4;
}

class StreamAnalyzer {
public:
    // channels: of the input stream; every channel is analysed.
    StreamAnalyzer(int channels, int blockFrames);

    int channels() const { return static_cast<int>(lines_.size()); }
    int blockFrames() const { return blockFrames_; }
    LineAnalyzer &line(int channel) { return lines_[static_cast<std::size_t>(channel)]->analyzer; }

    // Feeds interleaved 16 kHz frames; calls onBlock(channel, report,
    // samples) for every completed block, channel by channel in block order.
    using BlockHandler = std::function<void(int, const BlockReport &, std::span<const int16_t>)>;
    void feed(const int16_t *frames, int count, const BlockHandler &onBlock);
    // At the end of a stream: what is still held back (the last partial
    // block, the filters' delay) is heard, followed by silence, so an
    // event that ends with the stream is reported too.
    void finish(const BlockHandler &onBlock);

private:
    struct Line {
        Decimator decimator;
        LineAnalyzer analyzer;
        std::vector<int16_t> pending; // 8 kHz samples not yet a whole block
        std::vector<int16_t> scratch;
    };
    int blockFrames_;
    std::vector<std::unique_ptr<Line>> lines_;
    std::vector<int16_t> carry_; // an odd frame waiting for its pair
};

} // namespace tivor::controls
