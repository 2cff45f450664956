/*
 * Runs one line's block through the level meter, the spectrum and the enabled detectors, and
 * stamps the report with the block's stream position. It drops a caller ID identical to one
 * reported within two seconds.
 */
#include "lineanalyzer.h"

#include "levelmeter.h"

namespace tivor::controls {
namespace {

// Two seconds of 8 kHz samples.
constexpr int64_t kDuplicateWindow = 2 * 8000; // samples

bool same(const CallerId &a, const CallerId &b)
{
    return a.name == b.name && a.callerNumber == b.callerNumber && a.calledNumber == b.calledNumber
           && a.dateTime == b.dateTime && a.numberAbsent == b.numberAbsent && a.nameAbsent == b.nameAbsent;
}

} // namespace

LineAnalyzer::LineAnalyzer() = default;

BlockReport LineAnalyzer::process(std::span<const int16_t> block) noexcept
{
    BlockReport report;
    report.position = position_;
    report.frames = static_cast<int>(block.size());
    report.levelDb = peakLevelDb(block);
    // The spectrum gets the level so it can skip quiet blocks; caller ID also gets the strongest
    // frequency.
    report.frequencies = spectrum_.analyze(block, report.levelDb);
    if (settings_.dtmf)
        report.keys = dtmf_.process(block);
    if (settings_.callerId) {
        for (CallerId &id : callerId_.process(block, report.levelDb, report.frequencies.first)) {
            // Only the last reported ID is compared, with times taken from block starts.
            if (lastCallerIdAt_ >= 0 && position_ - lastCallerIdAt_ < kDuplicateWindow && same(id, lastCallerId_))
                continue;
            lastCallerId_ = id;
            lastCallerIdAt_ = position_;
            report.callerIds.push_back(std::move(id));
        }
    }
    if (settings_.customTones)
        report.tones = tones_.process(block, report.levelDb, report.frequencies);
    position_ += static_cast<int64_t>(block.size());
    return report;
}

} // namespace tivor::controls
