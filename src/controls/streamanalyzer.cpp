#include "streamanalyzer.h"

namespace tivor::controls {

StreamAnalyzer::StreamAnalyzer(int channels, int blockFrames) : blockFrames_(blockFrames)
{
    for (int c = 0; c < channels; ++c)
        lines_.push_back(std::make_unique<Line>());
}

void StreamAnalyzer::feed(const int16_t *frames, int count, const BlockHandler &onBlock)
{
    const int channels = this->channels();
    // Decimation takes pairs of frames; an odd one waits for the next call.
    std::vector<int16_t> joined;
    if (!carry_.empty()) {
        joined = carry_;
        joined.insert(joined.end(), frames, frames + static_cast<std::ptrdiff_t>(count) * channels);
        frames = joined.data();
        count += static_cast<int>(carry_.size()) / channels;
        carry_.clear();
    }
    if (count % 2) {
        carry_.assign(frames + static_cast<std::ptrdiff_t>(count - 1) * channels,
                      frames + static_cast<std::ptrdiff_t>(count) * channels);
        --count;
    }
    for (int c = 0; c < channels; ++c) {
        Line &line = *lines_[static_cast<std::size_t>(c)];
        line.scratch.resize(static_cast<std::size_t>(count / 2));
        line.decimator.process(frames + c, count, channels, line.scratch.data());
        line.pending.insert(line.pending.end(), line.scratch.begin(), line.scratch.end());
    }
    // Blocks leave channel by channel, block by block, in stream order.
    const std::size_t block = static_cast<std::size_t>(blockFrames_);
    std::size_t used = 0;
    while (lines_.front()->pending.size() - used >= block) {
        for (int c = 0; c < channels; ++c) {
            Line &line = *lines_[static_cast<std::size_t>(c)];
            const std::span<const int16_t> samples(line.pending.data() + used, block);
            onBlock(c, line.analyzer.process(samples), samples);
        }
        used += block;
    }
    for (auto &line : lines_)
        line->pending.erase(line->pending.begin(), line->pending.begin() + static_cast<std::ptrdiff_t>(used));
}

void StreamAnalyzer::finish(const BlockHandler &onBlock)
{
    // Two blocks of silence complete the partial block and carry the
    // decimator's delay, and a decoder's last bit, into a whole block.
    const int frames = 4 * blockFrames_;
    const std::vector<int16_t> silence(static_cast<std::size_t>(frames * channels()), 0);
    feed(silence.data(), frames, onBlock);
}

} // namespace tivor::controls
