// tivor-decode FILE.wav [--buffer 0|1|2] [--levels] [--progress]
// Runs the decoder of the audio controls on a WAV file, as fast as the CPU
// allows, reading it block by block, and prints one JSON object per event:
//   {"t": 12.34, "ch": 1, "event": "dtmf", "key": "5"}
//   {"t": ..., "ch": ..., "event": "callerid", "name": "...", "number": "...", "datetime": "MMDDhhmm"}
//     with "reason" ("private", "out of area") when the number is absent, "name_reason" for the name
//   {"t": ..., "ch": ..., "event": "tone", "id": 1}       (at the start of each run of one identifier)
// and with --levels, per block, "level" {"db"} and "spectrum" {"f1", "f2"}.
// t is the block's start in seconds of audio, ch the WAV channel (0 left).
#include "controls/decoderfile.h"
#include "controls/streamanalyzer.h"
#include "platform/jsontext.h"
#include "platform/programinfo.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <unistd.h>

using namespace tivor::controls;

namespace {

// The number of frames per read for each channel; the sample buffer below holds this many frames
// times the channel count.
constexpr int kReadFrames = 16384; // about a second at 16 kHz

tivor::ProgramHelp programHelp()
{
    return {
        QStringLiteral("tivor-decode"),
        {QStringLiteral("tivor-decode [--buffer 0|1|2] [--levels] [--progress] FILE.wav")},
        QStringLiteral("Decodes the tones, DTMF keys and caller IDs of a WAV file (mono or stereo, any rate) as\n"
                       "Tivorline's decoders do, as fast as the computer allows, and prints one JSON object per\n"
                       "event: the time in seconds of audio, the channel (0 left) and the event's fields."),
        {{QStringLiteral("--buffer N"), QStringLiteral("Buffer choice: 0, 1 or 2 (128, 64, 32 ms blocks); 1 by default.")},
         {QStringLiteral("--levels"), QStringLiteral("Also print each block's level and strongest frequencies.")},
         {QStringLiteral("--progress"), QStringLiteral("On a terminal, a progress bar on standard error for files over a minute.")}},
        QStringLiteral("tivor-decode call.wav\n"
                       "{\"t\": 2.048, \"ch\": 1, \"event\": \"callerid\", \"name\": \"MARIA\", \"number\": \"1133334444\", ...}"),
        QStringLiteral("0 done, 1 the file cannot be read, 2 bad usage."),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Help and version requests exit with 0 before any other argument is checked.
    if (tivor::answersHelpOrVersion(app.arguments(), programHelp()))
        return 0;
    QCommandLineParser parser;
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("A WAV file, mono or stereo, any rate."));
    // The default "1" applies when --buffer is absent, so the value below is always present to
    // check.
    parser.addOption({QStringLiteral("buffer"), QStringLiteral("Buffer choice: 0, 1 or 2 (128, 64, 32 ms blocks)."),
                      QStringLiteral("N"), QStringLiteral("1")});
    parser.addOption({QStringLiteral("levels"), QStringLiteral("Print each block's level and frequencies.")});
    parser.addOption({QStringLiteral("progress"),
                      QStringLiteral("Show a progress bar on a terminal for files longer than a minute.")});
    // A parse error, or anything other than exactly one file, prints the parser's message if it
    // has one, then the full help text, and exits 2.
    if (!parser.parse(app.arguments()) || parser.positionalArguments().size() != 1) {
        if (!parser.errorText().isEmpty())
            std::fprintf(stderr, "tivor-decode: %s\n", qPrintable(parser.errorText()));
        std::fputs(qPrintable(tivor::helpText(programHelp())), stderr);
        return 2;
    }
    bool numeric = false;
    // The choice shifts 4096 right: 0 gives 4096, 1 gives 2048 and 2 gives 1024, which is the size
    // passed to blockFramesFor.
    const int buffer = parser.value(QStringLiteral("buffer")).toInt(&numeric);
    if (!numeric || buffer < 0 || buffer > 2) {
        std::fputs("tivor-decode: --buffer is 0, 1 or 2\n", stderr);
        return 2;
    }
    const bool levels = parser.isSet(QStringLiteral("levels"));

    const QString path = parser.positionalArguments().first();
    QString error;
    AudioFileReader file;
    // A file that cannot be opened ends the program with status 1 and the reader's own message.
    if (!file.open(path, &error)) {
        std::fprintf(stderr, "tivor-decode: %s\n", qPrintable(error));
        return 1;
    }
    // A warning is printed, but decoding still goes ahead.
    if (!file.warning().isEmpty())
        std::fprintf(stderr, "tivor-decode: warning: %s\n", qPrintable(file.warning()));
    const int channels = file.channels();
    // A bar on a terminal for files longer than a minute.
    const bool progress = parser.isSet(QStringLiteral("progress")) && isatty(fileno(stderr))
                          && file.frames() > 60 * kCaptureRate;
    // The analyzer gets one line per WAV channel. The line tones are registered on every channel
    // before any audio is fed.
    StreamAnalyzer analyzer(channels, blockFramesFor(4096 >> buffer));
    for (int c = 0; c < channels; ++c)
        registerLineTones(analyzer.line(c).tones());

    // The tone identifier each channel reported in its previous block, with 0 meaning none; it is
    // used to print a tone only when a run begins.
    std::vector<int> lastTone(static_cast<std::size_t>(channels), 0);
    QByteArray out;
    // The analyzer calls this for each block of each channel, during feed and once more during
    // finish. The block's samples, the third argument, go unused.
    const auto onBlock = [&](int ch, const BlockReport &r, std::span<const int16_t>) {
        // t is the block position divided by kAnalysisRate, printed with three decimals; a
        // position of 32768 at a rate of 16000 prints 2.048.
        const QString head = QStringLiteral("{\"t\": %1, \"ch\": %2, \"event\": ")
                                 .arg(r.position / double(kAnalysisRate), 0, 'f', 3)
                                 .arg(ch);
        // With --levels each block adds two lines, spectrum then level, ahead of any events from
        // the same block.
        if (levels) {
            out += (head + QStringLiteral("\"spectrum\", \"f1\": %1, \"f2\": %2}\n")
                               .arg(r.frequencies.first, 0, 'f', 1)
                               .arg(r.frequencies.second, 0, 'f', 1))
                       .toUtf8();
            out += (head + QStringLiteral("\"level\", \"db\": %1}\n").arg(r.levelDb, 0, 'f', 1)).toUtf8();
        }
        for (char key : r.keys)
            out += (head + QStringLiteral("\"dtmf\", \"key\": \"%1\"}\n").arg(QChar(key))).toUtf8();
        // A reason is added only when its absence code is non-zero, and the text comes from
        // absenceReason.
        for (const CallerId &id : r.callerIds) {
            QString reasons;
            if (id.numberAbsent)
                reasons += QStringLiteral(", \"reason\": \"%1\"").arg(QLatin1String(absenceReason(id.numberAbsent)));
            if (id.nameAbsent)
                reasons += QStringLiteral(", \"name_reason\": \"%1\"").arg(QLatin1String(absenceReason(id.nameAbsent)));
            // Name, number and date come from the decoded signal, so they go through jsonQuoted.
            // The reasons are added after datetime.
            out += (head + QStringLiteral("\"callerid\", \"name\": %1, \"number\": %2, \"datetime\": %3%4}\n")
                               .arg(tivor::jsonQuoted(QString::fromLatin1(id.name)),
                                    tivor::jsonQuoted(QString::fromLatin1(id.callerNumber)),
                                    tivor::jsonQuoted(QString::fromLatin1(id.dateTime)), reasons))
                       .toUtf8();
        }
        // Only the first tone of a block counts. A block with no tone resets the channel to 0, so
        // the sequence 0, 3, 3, 0, 3 prints tone 3 twice, at the second block and at the fifth.
        const int tone = r.tones.empty() ? 0 : r.tones.front();
        if (tone != 0 && tone != lastTone[static_cast<std::size_t>(ch)])
            out += (head + QStringLiteral("\"tone\", \"id\": %1}\n").arg(tone)).toUtf8();
        lastTone[static_cast<std::size_t>(ch)] = tone;
        // Output is gathered and written in chunks once it passes 64 KiB, which keeps the memory
        // used bounded on long files.
        if (out.size() > 1 << 16) {
            std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
            out.clear();
        }
    };
    std::vector<int16_t> frames(static_cast<std::size_t>(kReadFrames * channels));
    int64_t done = 0;
    int shown = -1;
    for (;;) {
        // read returns the number of frames read: a negative count is an error and 0 is the end of
        // the file.
        const int n = file.read(frames.data(), kReadFrames, &error);
        if (n < 0) {
            // On a read error, the events already decoded are written before exiting with 1. The
            // leading newline ends the progress bar's line first.
            std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
            std::fprintf(stderr, "%stivor-decode: %s\n", progress ? "\n" : "", qPrintable(error));
            return 1;
        }
        if (n == 0)
            break;
        analyzer.feed(frames.data(), n, onBlock);
        done += n;
        if (progress) {
            // The percentage is capped at 100, and dividing by at least 1 avoids dividing by zero
            // when the file reports no frames. The bar is 40 characters wide, so 50% draws 20 '#'.
            const int percent = static_cast<int>(std::min<int64_t>(100, done * 100 / std::max<int64_t>(1, file.frames())));
            // The bar is redrawn only when the whole percentage changes, not on every read.
            if (percent != shown) {
                shown = percent;
                const int bar = percent * 40 / 100;
                std::fprintf(stderr, "\r[%s%s] %3d%%", std::string(static_cast<std::size_t>(bar), '#').c_str(),
                             std::string(static_cast<std::size_t>(40 - bar), ' ').c_str(), percent);
            }
        }
    }
    // Called after the last read so the analyzer can report its remaining audio through the same
    // callback, keeping the same tone state.
    analyzer.finish(onBlock);
    if (progress)
        std::fputc('\n', stderr);
    // Writes whatever is still gathered, including events reported by finish.
    std::fwrite(out.constData(), 1, static_cast<std::size_t>(out.size()), stdout);
    return 0;
}
