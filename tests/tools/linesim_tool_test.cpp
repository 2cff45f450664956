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
}

TEST(LinesimTool, ADayOfAudioNeedsForceAndAGoodScenarioRenders)
{
    const Rendered day = linesim("duration 90000\n");
    EXPECT_EQ(day.status, 2);
    EXPECT_TRUE(day.error.contains("--force")) << day.error.toStdString();
    // Past a day with --force, audio that cannot fit in memory (or in any
    // vector) ends with a message and status 1, never an abort.
    for (const QByteArray scenario : {"duration 1e15\n", "duration 1e300\n", "1 1e300 click\n", "1 1e15 click\n"}) {
        const Rendered huge = linesim(scenario, {"--force"});
        EXPECT_FALSE(huge.crashed) << scenario.constData();
        EXPECT_EQ(huge.status, 1) << scenario.constData();
        EXPECT_TRUE(huge.error.contains("memory")) << scenario.constData() << huge.error.toStdString();
    }
    const Rendered good = linesim("duration 2\n1 0.1 ring count=1 on=0.5\n1 1 dtmf digits=12#\n");
    EXPECT_EQ(good.status, 0) << good.error.toStdString();
    EXPECT_GT(good.wavBytes, 2 * 16000 * 4); // two seconds of 16 kHz stereo
}

} // namespace
