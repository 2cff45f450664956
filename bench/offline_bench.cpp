// The offline decoder on long files: a two-hour 8 kHz mono recording and
// a two-hour 16 kHz stereo one (both channels decoded), each run through
// tivor-decode and through multimon-ng's DTMF decoder on the same file in
// the same run; prints CPU time, times real time, the ratio between the
// two, and tivor-decode's peak memory. The length in minutes is the first
// argument (120 by default).
#include "linesim.h"
#include "trials.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sndfile.h>

#include <cstdio>
#include <malloc.h>
#include <sys/resource.h>

using namespace tivor::linesim;

namespace {

struct Run {
    bool ok = false;
    double cpu = 0;     // seconds, the program and its children
    long peakKiB = 0;   // the largest of them
};

double childCpu(long *peakKiB)
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    if (peakKiB)
        *peakKiB = usage.ru_maxrss;
    return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6;
}

Run run(const QString &program, const QStringList &args)
{
    const double before = childCpu(nullptr);
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QProcess::nullDevice());
    p.start(program, args);
    Run r;
    r.ok = p.waitForFinished(600'000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    r.cpu = childCpu(&r.peakKiB) - before;
    return r;
}

// Ten minutes of a busy line, repeated to the length asked for.
bool writeFile(const QString &path, const std::vector<int16_t> &piece, int channels, int rate, int repeats)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE *f = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!f)
        return false;
    bool ok = true;
    for (int i = 0; i < repeats && ok; ++i)
        ok = sf_write_short(f, piece.data(), static_cast<sf_count_t>(piece.size())) == static_cast<sf_count_t>(piece.size());
    sf_close(f);
    return ok;
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::max(10, std::atoi(argv[1])) : 120;
    QTemporaryDir dir;
    std::mt19937 rng(5);
    Signal s = busyLine(600, rng, true);
    s.resize(static_cast<std::size_t>(600 * kRate));
    addNoiseAtLevel(s, -50, rng);
    std::vector<int16_t> mono(s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        mono[i] = static_cast<int16_t>(std::clamp(std::lround(s[i] * 32767.0f), -32768L, 32767L));
    const QString decoder = QStringLiteral(TIVOR_DECODE);
    const QString multimon = QStandardPaths::findExecutable(QStringLiteral("multimon-ng"));
    const double seconds = minutes * 60.0;
    const struct {
        const char *name;
        QString path;
        int channels, rate;
    } files[] = {{"8 kHz mono", dir.filePath(QStringLiteral("mono8k.wav")), 1, 8000},
                 {"16 kHz stereo", dir.filePath(QStringLiteral("stereo16k.wav")), 2, 16000}};
    {
        const std::vector<int16_t> stereo = stereo16k(s, s);
        if (!writeFile(files[0].path, mono, 1, 8000, minutes / 10) || !writeFile(files[1].path, stereo, 2, 16000, minutes / 10)) {
            std::printf("cannot write the files in %s\n", qPrintable(dir.path()));
            return 1;
        }
    }
    // A child starts with this process's peak memory as its own: let go of
    // the signals and reset the peak (Linux: "5" to clear_refs).
    Signal().swap(s);
    std::vector<int16_t>().swap(mono);
    malloc_trim(0);
    if (QFile refs(QStringLiteral("/proc/self/clear_refs")); refs.open(QIODevice::WriteOnly))
        refs.write("5");

    std::printf("offline decoder on %d-minute files (CPU seconds on one core; times real time)\n", minutes);
    std::printf("%-16s %10s %10s %12s %10s %16s\n", "", "tivor CPU", "tivor x", "multimon x", "ratio", "tivor peak MiB");
    for (const auto &f : files) {
        const Run tivor = run(decoder, {f.path});
        std::printf("%-16s %10.2f %10.0f", f.name, tivor.cpu, seconds / tivor.cpu);
        if (!multimon.isEmpty()) {
            // multimon-ng reads WAV through sox (to 22050 Hz mono); its
            // time includes that conversion.
            const Run other = run(multimon, {QStringLiteral("-q"), QStringLiteral("-c"), QStringLiteral("-a"),
                                             QStringLiteral("DTMF"), QStringLiteral("-t"), QStringLiteral("wav"), f.path});
            std::printf(" %12.0f %10.2f", other.ok ? seconds / other.cpu : 0.0, other.ok ? other.cpu / tivor.cpu : 0.0);
        } else {
            std::printf(" %12s %10s", "absent", "-");
        }
        std::printf(" %16.1f%s\n", tivor.peakKiB / 1024.0, tivor.ok ? "" : "  (tivor-decode failed)");
    }
    std::printf("(ratio: multimon-ng's CPU time over tivor-decode's, above 1 tivor-decode is faster;\n"
                " peak memory: the largest child so far, tivor-decode's on the first row)\n");
    return 0;
}
