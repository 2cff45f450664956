// Everything the decoder and the spectrum view learn from one line's
// block of 8 kHz audio, in the order the controls report it: the block's
// two strongest frequencies, its level, then the keys, caller IDs and
// tones detected in it. Plain state, no threads: the capture thread owns
// one analyzer per line.
#pragma once

#include "calleriddetector.h"
#include "dtmfdetector.h"
#include "spectrumanalyzer.h"
#include "tonedetector.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tivor::controls {

struct BlockReport {
    int64_t position = 0; // index of the block's first sample in the 8 kHz stream
    int frames = 0;
    Frequencies frequencies;
    float levelDb = 0;
    std::string keys;
    std::vector<CallerId> callerIds;
    std::vector<int> tones;
};

struct AnalyzerSettings {
    bool dtmf = true;
    bool callerId = true;
    bool customTones = true;
};

class LineAnalyzer {
public:
    LineAnalyzer();

    ToneDetector &tones() { return tones_; }
    void setSettings(const AnalyzerSettings &settings) { settings_ = settings; }

    BlockReport process(std::span<const int16_t> block) noexcept;

private:
    AnalyzerSettings settings_;
    SpectrumAnalyzer spectrum_;
    DtmfDetector dtmf_;
    CallerIdDetector callerId_;
    ToneDetector tones_;
    int64_t position_ = 0;
    // Both FSK receivers may read one message; it is reported once.
    CallerId lastCallerId_;
    int64_t lastCallerIdAt_ = -1;
};

} // namespace tivor::controls
