// Audio files for the offline decoder and the virtual cards: any WAV (or
// other format libsndfile reads), mono or stereo, any sample rate, read
// block by block and delivered as 16 kHz 16-bit interleaved frames. Memory
// stays a few blocks whatever the file's length.
#pragma once

#include "interpolator.h"
#include "tonedetector.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

typedef struct sf_private_tag SNDFILE;
typedef struct SRC_STATE_tag SRC_STATE;

namespace tivor::controls {

class AudioFileReader {
public:
    // The sample rates of recordings: the converter to 16 kHz takes ratios
    // up to 256 either way, and a rate far below these would take hundreds
    // of megabytes to convert.
    static constexpr int kMinRate = 1000, kMaxRate = 384'000;

    AudioFileReader();
    ~AudioFileReader();
    AudioFileReader(const AudioFileReader &) = delete;
    AudioFileReader &operator=(const AudioFileReader &) = delete;

    // A clear error naming the file for a missing, unreadable or non-audio
    // file, one with more than two channels or a sample rate outside
    // 1-384 kHz.
    bool open(const QString &path, QString *error);
    int channels() const { return channels_; }
    int sampleRate() const { return rate_; }
    // The file's length at 16 kHz, as far as it holds audio.
    int64_t frames() const;
    // Not empty when the header claims more audio than the file holds;
    // names the file.
    QString warning() const { return warning_; }

    // Up to maxFrames frames at 16 kHz; 0 at the end of the file, -1 on a
    // read error (error names the file and the reason).
    int read(int16_t *out, int maxFrames, QString *error);
    // Back to the start, for a card that loops.
    bool rewind(QString *error);

private:
    static constexpr int kChunk = 4096; // file frames read at a time
    QString path_;
    SNDFILE *file_ = nullptr;
    SRC_STATE *resampler_ = nullptr;
    int channels_ = 0;
    int rate_ = 0;
    bool floatSamples_ = false;
    int64_t fileFrames_ = 0;
    QString warning_;
    bool ended_ = false;
    Interpolator interpolators_[2];
    std::vector<float> in_, out_;
    std::vector<int16_t> ready_; // converted frames not yet handed out
    std::size_t readyAt_ = 0;    // in samples
    bool fill(QString *error);
};

// The three tones every line registers: dial tone and the two rings.
void registerLineTones(ToneDetector &tones);

} // namespace tivor::controls
