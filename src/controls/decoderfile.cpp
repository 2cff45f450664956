/*
 * Turns an audio file of one or two channels into 16 kHz 16-bit interleaved frames. open() checks
 * the format and chooses a path by rate: 16 kHz shorts are copied straight, 8 kHz goes through one
 * Interpolator per channel, and other rates go through a libsamplerate converter. Float data is
 * read as floats and rounded to shorts. fill() converts one chunk of up to 4096 file frames into
 * ready_. read() hands ready_ out and refills it until the caller's count or the end of the file.
 * A separate header scan reports WAV files that are cut short.
 */
#include "decoderfile.h"

#include "streamanalyzer.h"

#include <QFile>
#include <QFileInfo>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tivor::controls {
namespace {

int16_t toPcm(float x)
{
    // Full scale maps onto the short range: 1.0 gives 32768, which is clamped to 32767, and -1.0
    // gives -32768.
    return static_cast<int16_t>(std::clamp(std::lround(x * 32768.0f), -32768L, 32767L));
}

// The frames a RIFF WAV header claims for its data chunk, or -1 when the
// file is no plain RIFF WAV (libsndfile quietly trims a claim that runs
// past the end of the file; a user should hear that the file is cut).
int64_t claimedWavFrames(const QString &path)
{
    // Only a file read again from its start: a second reader of a pipe
    // would take audio away from the decoder.
    if (!QFileInfo(path).isFile())
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    char head[12];
    if (file.read(head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0)
        return -1;
    int blockAlign = 0; // bytes of one frame, every sample in whole bytes
    // At most 64 chunks are walked, so a file made of many small chunks ends the scan quickly.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char header[8];
        if (file.read(reinterpret_cast<char *>(header), 8) != 8)
            return -1;
        // Chunk sizes are little-endian, and an odd size is followed by one pad byte, hence the
        // size & 1 in each seek.
        const uint32_t size = header[4] | header[5] << 8 | header[6] << 16 | static_cast<uint32_t>(header[7]) << 24;
        if (std::memcmp(header, "fmt ", 4) == 0 && size >= 16) {
            unsigned char fmt[16];
            if (file.read(reinterpret_cast<char *>(fmt), 16) != 16)
                return -1;
            // Frames of a fixed size: integer or float PCM, A-law, mu-law
            // (compressed blocks hold many frames each).
            const int tag = fmt[0] | fmt[1] << 8;
            const bool plain = tag == 1 || tag == 3 || tag == 6 || tag == 7 || tag == 0xFFFE;
            // blockAlign sits in bytes 12-13 of the fmt body; any other tag leaves it 0, so the
            // data chunk is not judged.
            blockAlign = plain ? fmt[12] | fmt[13] << 8 : 0;
            if (!file.seek(file.pos() + size - 16 + (size & 1)))
                return -1;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (blockAlign <= 0)
                return -1;
            // For example, stereo 16-bit has a blockAlign of 4, so a data size of 40000 claims
            // 10000 frames. fmt must come before data.
            return size / blockAlign;
        } else if (!file.seek(file.pos() + size + (size & 1))) {
            return -1;
        }
    }
    return -1;
}

} // namespace

AudioFileReader::AudioFileReader() = default;

AudioFileReader::~AudioFileReader()
{
    if (file_)
        sf_close(file_);
    if (resampler_)
        src_delete(resampler_);
}

bool AudioFileReader::open(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return false;
    };
    path_ = path;
    SF_INFO info{};
    // If a later check fails, file_ stays open and the destructor closes it.
    file_ = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file_)
        return fail(QString::fromLocal8Bit(sf_strerror(nullptr)));
    if (info.channels < 1 || info.channels > 2)
        return fail(QStringLiteral("%1 channels; one or two expected").arg(info.channels));
    if (info.frames <= 0)
        return fail(QStringLiteral("no audio"));
    if (info.samplerate < kMinRate || info.samplerate > kMaxRate)
        return fail(QStringLiteral("a sample rate of %1 Hz; %2 to %3 Hz expected").arg(info.samplerate).arg(kMinRate).arg(kMaxRate));
    channels_ = info.channels;
    rate_ = info.samplerate;
    // Samples stored as floats come as shorts unscaled (0.5 reads 0), so
    // they are read as floats and scaled here.
    const int subtype = info.format & SF_FORMAT_SUBMASK;
    floatSamples_ = subtype == SF_FORMAT_FLOAT || subtype == SF_FORMAT_DOUBLE;
    fileFrames_ = info.frames;
    const int64_t claimed = claimedWavFrames(path);
    // Only a claim above what libsndfile found gives a warning; a shorter or unknown claim is
    // silent.
    if (claimed > fileFrames_) {
        warning_ = path + QStringLiteral(": the header claims %1 frames, the file holds %2; reading %2")
                              .arg(claimed)
                              .arg(fileFrames_);
    }
    // 16 kHz and 8 kHz need no converter; every other rate gets one, with the channel count fixed
    // here.
    if (rate_ != kCaptureRate && rate_ != kCaptureRate / 2) {
        int rc = 0;
        resampler_ = src_new(SRC_SINC_MEDIUM_QUALITY, channels_, &rc);
        if (!resampler_)
            return fail(QString::fromLatin1(src_strerror(rc)));
    }
    return true;
}

int64_t AudioFileReader::frames() const
{
    // For example, 441000 frames at 44100 Hz give 160000 frames, and a file at 8 kHz doubles its
    // count.
    return fileFrames_ * kCaptureRate / std::max(1, rate_);
}

bool AudioFileReader::rewind(QString *error)
{
    if (sf_seek(file_, 0, SEEK_SET) < 0) {
        if (error)
            *error = path_ + QStringLiteral(": ") + QString::fromLocal8Bit(sf_strerror(file_));
        return false;
    }
    // Converter and interpolator state are cleared too, so the looped start is not filtered
    // together with the tail of the last pass.
    if (resampler_)
        src_reset(resampler_);
    for (Interpolator &interpolator : interpolators_)
        interpolator.reset();
    ended_ = false;
    ready_.clear();
    readyAt_ = 0;
    return true;
}

bool AudioFileReader::fill(QString *error)
{
    ready_.clear();
    readyAt_ = 0;
    const std::size_t ch = static_cast<std::size_t>(channels_);
    sf_count_t got = 0;
    // Only integer files at 16 kHz are read as shorts; every other case reads floats, which
    // libsndfile scales to about ±1 for integer data.
    if (rate_ == kCaptureRate && !floatSamples_) {
        ready_.resize(kChunk * ch);
        got = std::max<sf_count_t>(sf_readf_short(file_, ready_.data(), kChunk), 0);
        ready_.resize(static_cast<std::size_t>(got) * ch);
    } else {
        in_.resize(kChunk * ch);
        got = std::max<sf_count_t>(sf_readf_float(file_, in_.data(), kChunk), 0);
        if (rate_ == kCaptureRate) {
            out_.assign(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(got) * ch));
        } else if (rate_ == kCaptureRate / 2) {
            // Each channel is interpolated within the interleaved buffers, with channels_ as the
            // stride in and out, so out_ holds twice the frames read.
            out_.resize(static_cast<std::size_t>(2 * got) * ch);
            for (int c = 0; c < channels_; ++c)
                interpolators_[c].process(in_.data() + c, static_cast<int>(got), channels_, out_.data() + c, channels_);
        } else {
            SRC_DATA data{};
            data.data_in = in_.data();
            data.input_frames = static_cast<long>(got);
            data.src_ratio = double(kCaptureRate) / rate_;
            // Room for the expected output plus 64 frames: 4096 frames at 44100 Hz need
            // ceil(1486.08) + 64 = 1551 frames.
            out_.resize(static_cast<std::size_t>(std::ceil(got * data.src_ratio) + 64) * ch);
            data.data_out = out_.data();
            data.output_frames = static_cast<long>(out_.size() / ch);
            // A short read marks the last input, so the converter can flush what it still holds.
            data.end_of_input = got < kChunk;
            if (const int rc = src_process(resampler_, &data); rc != 0) {
                if (error)
                    *error = path_ + QStringLiteral(": ") + QString::fromLatin1(src_strerror(rc));
                return false;
            }
            out_.resize(static_cast<std::size_t>(data.output_frames_gen) * ch);
        }
        ready_.resize(out_.size());
        std::transform(out_.begin(), out_.end(), ready_.begin(), toPcm);
    }
    if (got < kChunk) {
        // A short read is the end of the file, or an error the library
        // remembers.
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            if (error)
                *error = path_ + QStringLiteral(": ") + QString::fromLocal8Bit(sf_strerror(file_));
            return false;
        }
        ended_ = true;
    }
    return true;
}

int AudioFileReader::read(int16_t *out, int maxFrames, QString *error)
{
    const std::size_t ch = static_cast<std::size_t>(channels_);
    int done = 0;
    while (done < maxFrames) {
        // Refills only once everything converted has been handed out; a chunk that converts to no
        // frames just loops to the next read.
        if (readyAt_ == ready_.size()) {
            if (ended_)
                break;
            if (!fill(error))
                return -1;
            continue;
        }
        // Copies whole frames only, as many as are ready or still wanted.
        const std::size_t n = std::min((ready_.size() - readyAt_) / ch, static_cast<std::size_t>(maxFrames - done));
        std::memcpy(out + static_cast<std::size_t>(done) * ch, ready_.data() + readyAt_, n * ch * sizeof(int16_t));
        readyAt_ += n * ch;
        done += static_cast<int>(n);
    }
    return done;
}

void registerLineTones(ToneDetector &tones)
{
    tones.clear();
    tones.add({1, 400, 0, -20.0f, 0, 0, 400, 400, 0});
    tones.add({3, 200, 0, -9.0f, 0, 0, 0, 20, 0});
    tones.add({4, 200, 0, -9.0f, 0, 0, 20, 0, 0});
}

} // namespace tivor::controls
