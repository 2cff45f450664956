#include "decoderfile.h"

#include "streamanalyzer.h"

#include <QFile>

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace tivor::controls {

std::optional<AudioData> readAudioFile(const QString &path, QString *error)
{
    auto fail = [&](const QString &why) {
        if (error)
            *error = path + QStringLiteral(": ") + why;
        return std::nullopt;
    };
    SF_INFO info{};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return fail(QString::fromLocal8Bit(sf_strerror(nullptr)));
    if (info.channels < 1 || info.channels > 2) {
        sf_close(file);
        return fail(QStringLiteral("%1 channels; one or two expected").arg(info.channels));
    }
    std::vector<float> in(static_cast<std::size_t>(info.frames * info.channels));
    const sf_count_t got = sf_readf_float(file, in.data(), info.frames);
    sf_close(file);
    if (got <= 0)
        return fail(QStringLiteral("no audio"));
    in.resize(static_cast<std::size_t>(got * info.channels));

    AudioData audio;
    audio.channels = info.channels;
    if (info.samplerate != kCaptureRate) {
        std::vector<float> out(static_cast<std::size_t>(std::ceil(got * double(kCaptureRate) / info.samplerate) + 16)
                               * static_cast<std::size_t>(info.channels));
        SRC_DATA data{};
        data.data_in = in.data();
        data.input_frames = static_cast<long>(got);
        data.data_out = out.data();
        data.output_frames = static_cast<long>(out.size() / static_cast<std::size_t>(info.channels));
        data.src_ratio = double(kCaptureRate) / info.samplerate;
        if (const int rc = src_simple(&data, SRC_SINC_MEDIUM_QUALITY, info.channels); rc != 0)
            return fail(QString::fromLatin1(src_strerror(rc)));
        out.resize(static_cast<std::size_t>(data.output_frames_gen * info.channels));
        in = std::move(out);
    }
    audio.frames.resize(in.size());
    std::transform(in.begin(), in.end(), audio.frames.begin(), [](float x) {
        return static_cast<int16_t>(std::clamp(std::lround(x * 32768.0f), -32768L, 32767L));
    });
    return audio;
}

void registerLineTones(ToneDetector &tones)
{
    tones.clear();
    tones.add({1, 400, 0, -20.0f, 0, 0, 400, 400, 0});
    tones.add({3, 200, 0, -9.0f, 0, 0, 0, 20, 0});
    tones.add({4, 200, 0, -9.0f, 0, 0, 20, 0, 0});
}

} // namespace tivor::controls
