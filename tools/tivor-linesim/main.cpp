// tivor-linesim SCENARIO OUT.wav
// Renders a scenario of calls on the two lines of a card to a 16 kHz
// stereo WAV (line 1 right, line 2 left). With OUT a FIFO, the audio is
// written into it in real time, so a virtual sound card hears it live.
#include "linesim.h"

#include "platform/programinfo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstdio>
#include <new>
#include <stdexcept>
#include <sys/stat.h>

using namespace tivor::linesim;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const tivor::ProgramHelp help{
        QStringLiteral("tivor-linesim"),
        {QStringLiteral("tivor-linesim [--force] SCENARIO OUT.wav|FIFO")},
        QStringLiteral("Renders a scenario of calls on the two lines of a card (dial tone, DTMF, rings, FSK and\n"
                       "DTMF caller IDs, voice, noise) to a 16 kHz stereo WAV file, line 1 right and line 2\n"
                       "left. With OUT a FIFO the audio goes into it in real time, so a virtual sound card\n"
                       "hears it live. The scenario format is described in the README."),
        {{QStringLiteral("--force"), QStringLiteral("Render a scenario longer than 24 hours too.")}},
        QStringLiteral("printf '1 0.5 ring count=1\\n1 2 fsk number=1133334444\\n' >call.txt\n"
                       "tivor-linesim call.txt call.wav"),
        QStringLiteral("0 done, 1 the scenario or the output cannot be read or written, 2 bad usage or a\n"
                       "scenario with an unknown kind or key or a value out of its range."),
    };
    if (tivor::answersHelpOrVersion(app.arguments(), help))
        return 0;
    QStringList args = app.arguments();
    const bool force = args.removeAll(QStringLiteral("--force")) > 0;
    if (args.size() != 3) {
        std::fputs("usage: tivor-linesim [--force] SCENARIO OUT.wav|FIFO (see --help)\n", stderr);
        return 2;
    }
    QFile file(args[1]);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "tivor-linesim: %s: %s\n", qPrintable(args[1]), qPrintable(file.errorString()));
        return 1;
    }
    // A scenario is a few lines; one of more than 16 MiB is refused, not
    // rendered in part.
    constexpr qint64 kMaxScenario = 16 << 20;
    const QByteArray text = file.read(kMaxScenario + 1);
    if (text.size() > kMaxScenario) {
        std::fprintf(stderr, "tivor-linesim: %s: a scenario is at most 16 MiB\n", qPrintable(args[1]));
        return 2;
    }
    QString error;
    const auto scenario = parseScenario(QString::fromUtf8(text), &error);
    if (!scenario) {
        std::fprintf(stderr, "tivor-linesim: %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 2;
    }
    constexpr double kDay = 86'400;
    if (const double seconds = scenarioSeconds(*scenario); seconds > kDay && !force) {
        std::fprintf(stderr, "tivor-linesim: %s: %.0f s of audio is longer than 24 hours; give --force to render it\n",
                     qPrintable(args[1]), seconds);
        return 2;
    }
    std::optional<std::pair<Signal, Signal>> lines;
    try {
        lines = renderScenario(*scenario, QFileInfo(args[1]).absolutePath(), &error);
    } catch (const std::exception &) { // std::bad_alloc, std::length_error
        error = QStringLiteral("not enough memory for this much audio");
    }
    if (!lines) {
        std::fprintf(stderr, "tivor-linesim: %s: %s\n", qPrintable(args[1]), qPrintable(error));
        return 1;
    }
    // The 16 kHz frames are made and written a block at a time: memory
    // stays that of the two lines.
    struct stat st {};
    const QByteArray out = QFile::encodeName(args[2]);
    if (::stat(out.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        // Live: raw 16-bit stereo frames, paced to real time.
        QFile fifo(args[2]);
        if (!fifo.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "tivor-linesim: %s: %s\n", out.constData(), qPrintable(fifo.errorString()));
            return 1;
        }
        constexpr std::size_t kChunk = 2 * 320; // 20 ms
        QElapsedTimer clock;
        clock.start();
        qint64 written = 0; // frames
        const bool ok = stereo16kBlocks(lines->first, lines->second, [&](std::span<const int16_t> frames) {
            for (std::size_t at = 0; at < frames.size(); at += kChunk) {
                const std::size_t n = std::min(kChunk, frames.size() - at);
                if (fifo.write(reinterpret_cast<const char *>(frames.data() + at), qint64(n * 2)) < 0)
                    return false;
                fifo.flush();
                written += qint64(n / 2);
                if (const qint64 wait = written * 1000 / 16000 - clock.elapsed(); wait > 0)
                    QThread::msleep(static_cast<unsigned long>(wait));
            }
            return true;
        });
        return ok ? 0 : 1;
    }
    if (!writeStereoWav(args[2], lines->first, lines->second, &error)) {
        std::fprintf(stderr, "tivor-linesim: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
