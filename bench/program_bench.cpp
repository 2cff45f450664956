// The whole program, as a user runs it, on three virtual cards:
// - start-up: from the start of the process to its running message loop;
// - resident memory and the share of one core with the three cards
//   streaming in real time (six lines decoded);
// - latency: from the moment a card delivers the block that ends an FSK
//   caller ID to the first datagram of that call at the repeater.
// Lines 1 and 2 listen on a card this benchmark feeds block by block at a
// real card's pace; lines 3 to 6 on cards that loop a recorded call and
// send nothing, so no other line's message waits in the send queue ahead
// of the one measured (each one ahead adds the queue's 25 ms).
// Run on a private session bus (scripts/with-private-bus).
#include "programsupport.h"

#include "controls/controlregistry.h"
#include "linesim.h"
#include "platform/profilefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tivor;
using namespace tivor::linesim;
using namespace tivor::bench;
using Clock = std::chrono::steady_clock;

namespace {

// One capture block at buffer choice 1 (2048 / 4 frames at 8 kHz) is
// 1024 frames of the 16 kHz stream: 64 ms.
constexpr int kBlockFrames = 1024;
constexpr int kRate16 = 16000;

struct Program {
    QTemporaryDir dir;
    QProcess process;
    QString home() const { return dir.path() + "/"; }
};

// A program folder with three cards: the first a FIFO, the others looping
// a call; lines 1 and 2 send to the repeater.
void prepare(Program &p, int repeaterPort, const QString &loopWav)
{
    const QString h = p.home();
    ::mkfifo(QFile::encodeName(h + "line.fifo").constData(), 0600);
    ProfileFile cards(h + "VirtualCards.ini");
    cards.writeString(u"Placa 1", u"Source", "fifo:" + h + "line.fifo");
    for (const char *card : {"Placa 2", "Placa 3"}) {
        cards.writeString(QString::fromLatin1(card), u"Source", "file:" + loopWav);
        cards.writeString(QString::fromLatin1(card), u"Loop", u"1");
    }
    std::vector<int> ports;
    freeUdpPorts(6, ports);
    ProfileFile config(h + "Config.ini");
    ProfileFile global(h + "ConfigGlobal.ini");
    const char *sections[] = {"LINHAS_1e2", "LINHAS_3e4", "LINHAS_5e6"};
    for (int pair = 0; pair < 3; ++pair) {
        const QString section = QString::fromLatin1(sections[pair]);
        config.update([&](ProfileDocument &d) {
            d.setValue(section, u"DeviceName", QStringLiteral("Placa %1").arg(pair + 1));
            d.setValue(section, u"SelectIndexSource", u"1");
            d.setValue(section, u"QTDLinha", u"2");
        });
        global.update([&](ProfileDocument &d) {
            d.setValue(section, u"CBTipoAdp", u"1");
            // Lines 3 to 6 decode but send nothing: the queue to the
            // repeaters holds only the calls measured.
            if (pair > 0) {
                for (int line = 1; line <= 2; ++line)
                    d.setValue(section, QStringLiteral("TCP/IP_L%1").arg(line), u"0");
            }
            for (int line = 1; line <= 2; ++line)
                d.setValue(section, QStringLiteral("LocalPort%1").arg(line),
                           QString::number(ports[static_cast<std::size_t>(pair * 2 + line - 1)]));
        });
    }
    global.update([&](ProfileDocument &d) {
        d.setValue(u"GLOBAL", u"DDDLocal", u"11");
        for (int line = 1; line <= 2; ++line) {
            d.setValue(u"LINHAS_1e2", QStringLiteral("RemotePort%1").arg(line), QString::number(repeaterPort));
            d.setValue(u"LINHAS_1e2", QStringLiteral("TCP/IP_L%1").arg(line), u"1");
            d.setValue(u"LINHAS_1e2", QStringLiteral("chkSameIP%1").arg(line), u"1");
        }
    });
}

void start(Program &p, const QProcessEnvironment &common)
{
    QProcessEnvironment env = common;
    env.insert("TIVORLINE_HOME", p.home());
    env.insert("TIVORLINE_DRIVE_ROOT", p.dir.path());
    p.process.setProcessEnvironment(env);
    p.process.setStandardOutputFile(QProcess::nullDevice());
    p.process.start(QCoreApplication::applicationDirPath() + "/tivorline", {});
}

// Milliseconds from the start of the process to its running message loop.
double startUp(Program &p, const QProcessEnvironment &common)
{
    QElapsedTimer t;
    t.start();
    start(p, common);
    p.process.setReadChannel(QProcess::StandardError);
    QByteArray err;
    while (!err.contains("tivorline: running") && t.elapsed() < 20'000) {
        if (p.process.waitForReadyRead(100))
            err += p.process.readAllStandardError();
    }
    return t.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    QTemporaryDir shared;
    const auto environment = programEnvironment(bin, shared.path(), "bench_program");
    if (!environment)
        return 1;
    QProcessEnvironment common = *environment;
    QString error;

    // The call the looping cards play, and the calls fed to lines 1 and 2:
    // a ring, then an FSK caller ID, on line 1 and then on line 2.
    std::mt19937 rng(5);
    Signal loop = silence(8);
    mixAt(loop, ring(1.5), 0.5);
    mixAt(loop, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12), 2.5);
    addNoiseAtLevel(loop, -58, rng);
    writeWav(shared.filePath("loop.wav"), stereo16k(loop, loop), 2, 16000, &error);

    const Signal fsk = fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12);
    const double fskAt[2] = {6.0, 12.0};
    Signal line1 = silence(17), line2 = silence(17);
    mixAt(line1, ring(1.0), 4.5);
    mixAt(line1, fsk, fskAt[0]);
    mixAt(line2, ring(1.0), 10.5);
    mixAt(line2, fsk, fskAt[1]);
    addNoiseAtLevel(line1, -58, rng);
    addNoiseAtLevel(line2, -58, rng);
    const std::vector<int16_t> stream = stereo16k(line1, line2);
    // The stream frame just after each caller ID, and the block that holds it.
    std::vector<std::size_t> endBlocks;
    for (double at : fskAt) {
        const auto end = static_cast<std::size_t>((at + static_cast<double>(fsk.size()) / kRate) * kRate16);
        endBlocks.push_back(end / kBlockFrames);
    }

    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    std::vector<double> startups, latencies, cpus, rss;
    Repeater repeater;
    for (int run = 0; run < runs; ++run) {
        // Each run a bus of its own: one instance per bus.
        QProcess bus;
        bus.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
        if (!bus.waitForReadyRead(5000)) {
            std::fputs("bench_program: no dbus-daemon\n", stderr);
            return 1;
        }
        QProcessEnvironment env = common;
        env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(bus.readLine().trimmed()));

        Program p;
        prepare(p, repeater.port(), shared.filePath("loop.wav"));
        startups.push_back(startUp(p, env));

        // The capture of lines 1 and 2 opens the FIFO two seconds after the
        // start; then the stream goes in block by block at a card's pace.
        const int fd = openWhenRead(p.home() + "line.fifo");
        if (fd < 0) {
            std::fputs("bench_program: the program did not open its card\n", stderr);
            return 1;
        }
        std::vector<Clock::time_point> blockTimes;
        const Clock::time_point t0 = Clock::now();
        double cpuAtStart = 0;
        const std::size_t blocks = stream.size() / 2 / kBlockFrames;
        for (std::size_t b = 0; b < blocks; ++b) {
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(b * kBlockFrames * 1'000'000 / kRate16));
            const ssize_t bytes = static_cast<ssize_t>(kBlockFrames * 2 * sizeof(int16_t));
            if (::write(fd, stream.data() + b * kBlockFrames * 2, static_cast<std::size_t>(bytes)) != bytes)
                break;
            blockTimes.push_back(Clock::now());
            if (b == 16) // one second in: every card streams
                cpuAtStart = cpuSeconds(p.process.processId());
        }
        if (blockTimes.size() <= 16) {
            std::fputs("bench_program: the card stopped reading\n", stderr);
            return 1;
        }
        const double streamed = std::chrono::duration<double>(Clock::now() - blockTimes[16]).count();
        cpus.push_back(100.0 * (cpuSeconds(p.process.processId()) - cpuAtStart) / streamed);
        rss.push_back(static_cast<double>(residentKb(p.process.processId())) / 1024.0);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        for (std::size_t i = 0; i < endBlocks.size(); ++i) {
            if (endBlocks[i] >= blockTimes.size())
                continue;
            const Clock::time_point delivered = blockTimes[endBlocks[i]];
            const char *text = i == 0 ? "L1_CALLER_FSK->" : "L2_CALLER_FSK->";
            if (auto arrived = repeater.firstAfter(delivered - std::chrono::seconds(1), text)) {
                latencies.push_back(std::chrono::duration<double, std::milli>(*arrived - delivered).count());
                std::printf("run %d line %zu: %.1f ms\n", run + 1, i + 1, latencies.back());
            }
            else
                std::printf("run %d: no %s (%s)\n", run + 1, text, qPrintable(repeater.texts().join(u' ')));
        }
        ::close(fd);
        p.process.kill();
        p.process.waitForFinished(5000);
        bus.kill();
        bus.waitForFinished(5000);
    }

    std::printf("program (%d runs, three cards, six lines):\n", runs);
    std::printf("  start-up to the running message loop: median %.0f ms (min %.0f, max %.0f)\n", median(startups),
                *std::min_element(startups.begin(), startups.end()), *std::max_element(startups.begin(), startups.end()));
    std::printf("  resident memory while streaming: median %.1f MiB\n", median(rss));
    std::printf("  CPU while three cards stream in real time: median %.1f %% of one core (runs:", median(cpus));
    for (double c : cpus)
        std::printf(" %.1f", c);
    std::printf(")\n");
    if (!latencies.empty())
        std::printf("  end of an FSK caller ID's block to the first datagram: median %.1f ms, max %.1f ms (%zu calls)\n",
                    median(latencies), *std::max_element(latencies.begin(), latencies.end()), latencies.size());
    return 0;
}
