// Audio files for the offline decoder and the virtual cards: any WAV (or
// other format libsndfile reads), mono or stereo, any sample rate,
// delivered as 16 kHz 16-bit interleaved frames.
#pragma once

#include "tonedetector.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace tivor::controls {

struct AudioData {
    int channels = 0; // 1 or 2
    std::vector<int16_t> frames;
};

// A clear error for a missing, truncated or non-audio file, or one with
// more than two channels.
std::optional<AudioData> readAudioFile(const QString &path, QString *error);

// The three tones every line registers: dial tone and the two rings.
void registerLineTones(ToneDetector &tones);

} // namespace tivor::controls
