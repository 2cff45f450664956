// The streaming reader behind tivor-decode and the file cards, on real
// files: the same frames whatever the block size, 8 kHz and other rates
// brought to 16 kHz at their level and length, a header that claims more
// than the file holds, and files that cannot be read.
#include "controls/decoderfile.h"
#include "controls/streamanalyzer.h"
#include "linesim.h"
#include "trials.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sndfile.h>

#include <cmath>

using namespace tivor;
using namespace tivor::controls;

namespace {

bool writeWav(const QString &path, const std::vector<int16_t> &samples, int channels, int rate)
{
    QString error;
    return linesim::writeWav(path, samples, channels, rate, &error);
}

std::vector<int16_t> readAll(AudioFileReader &file, int blockFrames)
{
    std::vector<int16_t> all, block(static_cast<std::size_t>(blockFrames * file.channels()));
    QString error;
    for (int guard = 0; guard < 1'000'000; ++guard) {
        const int n = file.read(block.data(), blockFrames, &error);
        EXPECT_GE(n, 0) << error.toStdString();
        if (n <= 0)
            break;
        all.insert(all.end(), block.begin(), block.begin() + n * file.channels());
    }
    return all;
}

// Power of one frequency in a channel, per sample (a sine of amplitude a
// gives a^2 / 2).
double tonePower(const std::vector<int16_t> &s, int channels, int channel, double hz, double rate)
{
    std::complex<double> sum;
    const std::size_t n = s.size() / static_cast<std::size_t>(channels);
    for (std::size_t i = 0; i < n; ++i)
        sum += double(s[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)])
               * std::polar(1.0, -2 * std::numbers::pi * hz * static_cast<double>(i) / rate);
    return 2 * std::norm(sum) / (double(n) * double(n));
}

class AudioFile : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

TEST_F(AudioFile, SixteenKilohertzStereoComesOutAsWrittenInAnyBlockSize)
{
    std::vector<int16_t> written(2 * 20000);
    for (std::size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<int16_t>((i * 7919) % 65536 - 32768);
    ASSERT_TRUE(writeWav(dir.filePath("s.wav"), written, 2, 16000));
    for (int block : {1, 999, 4096, 50000}) {
        AudioFileReader file;
        QString error;
        ASSERT_TRUE(file.open(dir.filePath("s.wav"), &error)) << error.toStdString();
        EXPECT_EQ(file.channels(), 2);
        EXPECT_EQ(file.frames(), 20000);
        EXPECT_TRUE(file.warning().isEmpty());
        EXPECT_EQ(readAll(file, block), written) << block;
        // A looping card starts again from the first frame.
        ASSERT_TRUE(file.rewind(&error));
        std::vector<int16_t> first(2 * 10);
        ASSERT_EQ(file.read(first.data(), 10, &error), 10);
        EXPECT_TRUE(std::equal(first.begin(), first.end(), written.begin()));
    }
}

struct RateRow {
    const char *name;
    int rate;
    int channels;
    int subtype = SF_FORMAT_PCM_16;
};

class AudioFileRates : public AudioFile, public ::testing::WithParamInterface<RateRow> {};

// A 1 kHz tone at -6 dBFS comes out at 16 kHz at its level, the right
// length, and nothing at its image (the other side of the old Nyquist).
TEST_P(AudioFileRates, ToSixteenKilohertzAtLevelWithoutImages)
{
    const RateRow &row = GetParam();
    const int frames = row.rate; // one second
    std::vector<int16_t> written(static_cast<std::size_t>(frames * row.channels));
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < row.channels; ++c)
            written[static_cast<std::size_t>(i * row.channels + c)] =
                static_cast<int16_t>(16384 * std::sin(2 * std::numbers::pi * 1000 * i / row.rate));
    if (row.subtype == SF_FORMAT_PCM_16) {
        ASSERT_TRUE(writeWav(dir.filePath("r.wav"), written, row.channels, row.rate));
    } else {
        // Floats at full scale 1.0, as audio editors save them.
        SF_INFO info{};
        info.samplerate = row.rate;
        info.channels = row.channels;
        info.format = SF_FORMAT_WAV | row.subtype;
        SNDFILE *out = sf_open(QFile::encodeName(dir.filePath("r.wav")).constData(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        std::vector<float> floats(written.size());
        std::transform(written.begin(), written.end(), floats.begin(), [](int16_t x) { return x / 32768.0f; });
        EXPECT_EQ(sf_writef_float(out, floats.data(), frames), frames);
        sf_close(out);
    }
    AudioFileReader file;
    QString error;
    ASSERT_TRUE(file.open(dir.filePath("r.wav"), &error)) << error.toStdString();
    const std::vector<int16_t> got = readAll(file, 1000);
    EXPECT_NEAR(double(got.size() / static_cast<std::size_t>(row.channels)), 16000.0, 40.0);
    for (int c = 0; c < row.channels; ++c) {
        const double tone = tonePower(got, row.channels, c, 1000, 16000);
        EXPECT_NEAR(10 * std::log10(tone / (16384.0 * 16384.0 / 2)), 0.0, 0.3) << c;
        const double image = tonePower(got, row.channels, c, row.rate - 1000.0, 16000);
        if (row.rate < 16000) {
            EXPECT_LT(10 * std::log10(image / tone), -50.0) << c;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, AudioFileRates,
                         ::testing::Values(RateRow{"mono8k", 8000, 1}, RateRow{"stereo8k", 8000, 2},
                                           RateRow{"mono11k", 11025, 1}, RateRow{"stereo44k", 44100, 2},
                                           RateRow{"float16k", 16000, 1, SF_FORMAT_FLOAT},
                                           RateRow{"double16k_stereo", 16000, 2, SF_FORMAT_DOUBLE},
                                           RateRow{"float8k", 8000, 1, SF_FORMAT_FLOAT}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(AudioFile, HeaderClaimingMoreThanTheFileHoldsWarnsNamingTheFile)
{
    std::vector<int16_t> written(8000, 1000);
    ASSERT_TRUE(writeWav(dir.filePath("cut.wav"), written, 1, 8000));
    // Cut the file after its first 3000 frames, as a copy that stopped
    // half way leaves it; the header still claims 8000.
    QFile f(dir.filePath("cut.wav"));
    const qint64 dataStart = f.size() - 16000;
    ASSERT_TRUE(f.resize(dataStart + 6000));
    AudioFileReader file;
    QString error;
    ASSERT_TRUE(file.open(dir.filePath("cut.wav"), &error)) << error.toStdString();
    EXPECT_TRUE(file.warning().contains(dir.filePath("cut.wav"))) << file.warning().toStdString();
    EXPECT_TRUE(file.warning().contains("8000")) << file.warning().toStdString();
    EXPECT_NEAR(double(readAll(file, 512).size()), 6000.0, 40.0); // 3000 frames at 16 kHz
}

// Samples of 12 or 20 bits fill whole bytes (the header's block size): a
// whole file of them is not taken for a cut one.
TEST_F(AudioFile, WholeFilesOfOddSampleWidthsGiveNoWarning)
{
    std::vector<int16_t> written(8000, 1000);
    for (int bits : {12, 16}) {
        const QString path = dir.filePath(QStringLiteral("bits%1.wav").arg(bits));
        ASSERT_TRUE(writeWav(path, written, 1, 8000));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(34)); // bits per sample in the plain 16-byte fmt chunk
        const char width[2] = {static_cast<char>(bits), 0};
        f.write(width, 2);
        f.close();
        AudioFileReader file;
        QString error;
        ASSERT_TRUE(file.open(path, &error)) << error.toStdString();
        EXPECT_TRUE(file.warning().isEmpty()) << bits << ": " << file.warning().toStdString();
    }
}

TEST_F(AudioFile, FilesThatCannotBeReadGiveAnErrorNamingTheFile)
{
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not audio at all");
    junk.close();
    std::vector<int16_t> three(3 * 100, 0);
    ASSERT_TRUE(writeWav(dir.filePath("three.wav"), three, 3, 8000));
    // A header's absurd rate: converting one second of it to 16 kHz would
    // take hundreds of megabytes.
    std::vector<int16_t> slow(100, 0);
    ASSERT_TRUE(writeWav(dir.filePath("slow.wav"), slow, 1, 1));
    for (const QString &path : {dir.filePath("missing.wav"), dir.filePath("junk.wav"), dir.path(), dir.filePath("three.wav"),
                                dir.filePath("slow.wav")}) {
        AudioFileReader file;
        QString error;
        EXPECT_FALSE(file.open(path, &error)) << path.toStdString();
        EXPECT_TRUE(error.startsWith(path + ": ")) << error.toStdString();
        EXPECT_GT(error.size(), path.size() + 4) << "a reason after the name";
    }
}

// tivor-decode on real files: the reason of an absent number in its JSON,
// a warning for a cut file, a clear error and status 1 for a missing one.
TEST_F(AudioFile, DecoderToolReportsReasonsWarningsAndErrors)
{
    using namespace linesim;
    CallerIdData id;
    id.date = "12121550";
    id.absentNumber = "P";
    id.absentName = "O";
    Signal s = silence(0.5);
    mixAt(s, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, id, -12, FskShape{.stopBits = 1.8}), 0.5);
    mixAt(s, silence(0.5), s.size() / double(kRate));
    std::vector<int16_t> pcm(s.size());
    std::transform(s.begin(), s.end(), pcm.begin(), [](float x) { return static_cast<int16_t>(std::lround(x * 32767)); });
    ASSERT_TRUE(writeWav(dir.filePath("private.wav"), pcm, 1, 8000));

    QProcess decode;
    decode.start(TIVOR_DECODE, {dir.filePath("private.wav")});
    ASSERT_TRUE(decode.waitForFinished(30'000));
    EXPECT_EQ(decode.exitCode(), 0);
    const QString out = QString::fromUtf8(decode.readAllStandardOutput());
    EXPECT_TRUE(out.contains(R"("event": "callerid", "name": "", "number": "", "datetime": "12121550", "reason": "private", "name_reason": "out of area")"))
        << out.toStdString();

    QFile f(dir.filePath("private.wav"));
    ASSERT_TRUE(f.resize(f.size() / 2));
    decode.start(TIVOR_DECODE, {dir.filePath("private.wav")});
    ASSERT_TRUE(decode.waitForFinished(30'000));
    EXPECT_EQ(decode.exitCode(), 0);
    EXPECT_TRUE(QString::fromUtf8(decode.readAllStandardError()).contains("warning: " + dir.filePath("private.wav")));

    decode.start(TIVOR_DECODE, {dir.filePath("missing.wav"), "--progress"});
    ASSERT_TRUE(decode.waitForFinished(30'000));
    EXPECT_EQ(decode.exitCode(), 1);
    const QString err = QString::fromUtf8(decode.readAllStandardError());
    EXPECT_TRUE(err.startsWith("tivor-decode: " + dir.filePath("missing.wav") + ": ")) << err.toStdString();
    EXPECT_FALSE(err.contains('[')) << "no progress bar off a terminal";

    // A buffer choice that is not 0, 1 or 2 is bad usage, not buffer 0.
    for (const QString buffer : {"3", "-1", "one", ""}) {
        decode.start(TIVOR_DECODE, {"--buffer", buffer, dir.filePath("private.wav")});
        ASSERT_TRUE(decode.waitForFinished(30'000));
        EXPECT_EQ(decode.exitCode(), 2) << buffer.toStdString();
        EXPECT_TRUE(decode.readAllStandardOutput().isEmpty()) << buffer.toStdString();
    }
}

// A caller ID that ends with the recording (the README's example scenario
// renders so) is still reported, and a WAV read through a pipe gives the
// same events at the same times as the file itself.
TEST_F(AudioFile, DecoderToolHearsTheFileToItsEndAndThroughAPipe)
{
    using namespace linesim;
    CallerIdData id;
    id.number = "1133334444";
    id.date = "12121550";
    Signal s = silence(0.5);
    mixAt(s, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, id, -12), 0.5);
    std::vector<int16_t> pcm(s.size());
    std::transform(s.begin(), s.end(), pcm.begin(), [](float x) { return static_cast<int16_t>(std::lround(x * 32767)); });
    const QString path = dir.filePath("ends.wav");
    ASSERT_TRUE(writeWav(path, pcm, 1, 8000));
    const QString expected = R"("event": "callerid", "name": "", "number": "1133334444", "datetime": "12121550"})";

    for (const QString buffer : {"0", "1", "2"}) {
        QProcess decode;
        decode.start(TIVOR_DECODE, {"--buffer", buffer, path});
        ASSERT_TRUE(decode.waitForFinished(30'000));
        EXPECT_EQ(decode.exitCode(), 0);
        const QString fromFile = QString::fromUtf8(decode.readAllStandardOutput());
        EXPECT_TRUE(fromFile.contains(expected)) << "buffer " << buffer.toStdString() << ": " << fromFile.toStdString();

        QFile wav(path);
        ASSERT_TRUE(wav.open(QIODevice::ReadOnly));
        decode.start(TIVOR_DECODE, {"--buffer", buffer, "/dev/stdin"});
        ASSERT_TRUE(decode.waitForStarted(10'000));
        decode.write(wav.readAll());
        decode.closeWriteChannel();
        ASSERT_TRUE(decode.waitForFinished(30'000));
        EXPECT_EQ(decode.exitCode(), 0) << decode.readAllStandardError().toStdString();
        EXPECT_EQ(decode.readAllStandardOutput().toStdString(), fromFile.toStdString()) << "buffer " << buffer.toStdString();
    }
}

} // namespace

