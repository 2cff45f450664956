// tivor-linesim refuses what it cannot render sensibly: unknown kinds and
// keys, numbers out of range or not numbers at all, and a day of audio
// without --force; each with a message naming the line, and status 2.
#include "support/privatebus.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

struct Rendered {
    bool crashed = false;
    int status = -1;
    QString error;
    qint64 wavBytes = -1;
};

Rendered linesim(const QByteArray &scenario, const QStringList &extra = {})
{
    QTemporaryDir dir;
    QFile f(dir.filePath("s.txt"));
    f.open(QIODevice::WriteOnly);
    f.write(scenario);
    f.close();
    QProcess p;
    p.start(test::binDir() + "/tivor-linesim", extra + QStringList{dir.filePath("s.txt"), dir.filePath("out.wav")});
    Rendered r;
    if (!p.waitForFinished(20'000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.status = p.exitCode();
    r.error = QString::fromLocal8Bit(p.readAllStandardError());
    r.wavBytes = QFile(dir.filePath("out.wav")).exists() ? QFile(dir.filePath("out.wav")).size() : -1;
    return r;
}

TEST(LinesimTool, RefusesWhatItCannotRenderWithStatus2)
{
    const struct {
        const char *scenario;
        const char *says;
    } rows[] = {
        {"duration 1e12\n", "24 hours"},
        {"duration nan\n", "duration"},
        {"duration -5\n", "duration"},
        {"1 0 ring count=1000000000\n", "count"},
        {"1 0 ring count=-3\n", "count"},
        {"1 0 dtmf digits=123X\n", "digits"},
        {"1 0 silence dur=1e26\n", "dur"},
        {"1 0 silence dur=inf\n", "dur"},
        {"1 -1 silence dur=1\n", "time"},
        {"1 nan silence dur=1\n", "time"},
        {"1 0 fsk standard=bell203 number=1133334444\n", "standard"},
        {"1 0 fsk number=1133334444 colour=blue\n", "colour"},
        {"1 0 teleport\n", "teleport"},
        {"3 0 click\n", "line"},
        {"noise 1 nan\n", "noise"},
    };
    for (const auto &row : rows) {
        const Rendered r = linesim(row.scenario);
        EXPECT_EQ(r.status, 2) << row.scenario;
        EXPECT_TRUE(r.error.contains(row.says)) << row.scenario << r.error.toStdString();
        EXPECT_EQ(r.wavBytes, -1) << row.scenario; // nothing written
    }
    // 200,000 digits are refused before anything is rendered.
    const Rendered many = linesim("1 0 dtmf digits=" + QByteArray(200'000, '5') + "\n");
    EXPECT_EQ(many.status, 2);
    // A scenario past 16 MiB is refused whole, never rendered without its end.
    QByteArray big;
    for (int i = 0; i < 17 * 1024; ++i)
        big += "# " + QByteArray(1020, 'x') + "\n";
    const Rendered longer = linesim(big + "1 0 click\n");
    EXPECT_EQ(longer.status, 2);
    EXPECT_TRUE(longer.error.contains("16 MiB")) << longer.error.toStdString();
    EXPECT_EQ(longer.wavBytes, -1);
}

TEST(LinesimTool, ADayOfAudioNeedsForceAndAGoodScenarioRenders)
{
    const Rendered day = linesim("duration 90000\n");
    EXPECT_EQ(day.status, 2);
    EXPECT_TRUE(day.error.contains("--force")) << day.error.toStdString();
    // Past a day with --force, audio that cannot fit in memory (or in any
    // vector) ends with a message and status 1, never an abort. (Under
    // AddressSanitizer an allocation that fails aborts, as it cannot throw.)
#if !defined(__SANITIZE_ADDRESS__)
    for (const QByteArray scenario : {"duration 1e15\n", "duration 1e300\n", "1 1e300 click\n", "1 1e15 click\n"}) {
        const Rendered huge = linesim(scenario, {"--force"});
        EXPECT_FALSE(huge.crashed) << scenario.constData();
        EXPECT_EQ(huge.status, 1) << scenario.constData();
        EXPECT_TRUE(huge.error.contains("memory")) << scenario.constData() << huge.error.toStdString();
    }
#endif
    const Rendered good = linesim("duration 2\n1 0.1 ring count=1 on=0.5\n1 1 dtmf digits=12#\n");
    EXPECT_EQ(good.status, 0) << good.error.toStdString();
    EXPECT_GT(good.wavBytes, 2 * 16000 * 4); // two seconds of 16 kHz stereo
}

// Rendering holds the two lines' signals and little more: ten minutes
// (19 MB a line) render within 120 MB of heap, where converting the whole
// of both lines at once to 16 kHz frames took over 200 MB (a day's
// scenario, some 30 GB).
TEST(LinesimTool, RendersTenMinutesWithinAFewTimesItsLines)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under a data limit";
#endif
    QTemporaryDir dir;
    QFile f(dir.filePath("s.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("duration 600\n1 1 dtmf digits=123\n2 599 dtmf digits=4\n");
    f.close();
    QProcess p;
    p.start("prlimit", {"--data=120000000", test::binDir() + "/tivor-linesim", f.fileName(), dir.filePath("out.wav")});
    ASSERT_TRUE(p.waitForFinished(60'000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    EXPECT_NEAR(double(QFile(dir.filePath("out.wav")).size()), 600.0 * 16000 * 4, 1000.0);
}

// A 16-bit mono WAV of silence with the rate its header gives.
void writeSilentWav(const QString &path, int rate, int frames)
{
    QByteArray wav("RIFF");
    auto put = [&](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            wav.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    };
    put(36 + 2 * static_cast<quint32>(frames), 4);
    wav.append("WAVEfmt ");
    put(16, 4), put(1, 2), put(1, 2), put(static_cast<quint32>(rate), 4), put(2 * static_cast<quint32>(rate), 4);
    put(2, 2), put(16, 2);
    wav.append("data");
    put(2 * static_cast<quint32>(frames), 4);
    wav.append(QByteArray(2 * frames, '\0'));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(wav);
}

// A voice file whose header gives an absurd rate is refused with its
// name and rate before anything is converted (at 1 Hz, a minute of it
// would have taken 8 GB), and a voice is read no further than its dur.
TEST(LinesimTool, VoiceFilesOfAbsurdRatesAreRefusedAndLongOnesCutAtTheirLength)
{
    QTemporaryDir dir;
    writeSilentWav(dir.filePath("slow.wav"), 1, 100);
    const Rendered slow = linesim("1 0 voice file=" + dir.filePath("slow.wav").toUtf8() + "\n");
    EXPECT_EQ(slow.status, 1);
    EXPECT_TRUE(slow.error.contains(dir.filePath("slow.wav") + ": a sample rate of 1 Hz")) << slow.error.toStdString();
    EXPECT_EQ(slow.wavBytes, -1);

    writeSilentWav(dir.filePath("long.wav"), 8000, 8000 * 20);
    const Rendered cut = linesim("1 0 voice file=" + dir.filePath("long.wav").toUtf8() + " dur=1\n");
    EXPECT_EQ(cut.status, 0) << cut.error.toStdString();
    EXPECT_NEAR(double(cut.wavBytes), 16000.0 * 4, 1000.0); // one second of 16 kHz stereo
}

} // namespace
