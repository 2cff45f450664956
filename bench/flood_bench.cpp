// A flood of requests while calls play: tivorline on one virtual card
// (a FIFO fed at a real card's pace), two calls on line 1, and from a
// second thread 16,000 datagrams a second to line 1's port: insert
// requests for ever new addresses, for one known address, and junk.
// Printed: how late the calls' messages reach their repeater against the
// same run without the flood, the program's peak memory, and the size of
// the settings files.
//   bench_flood [SECONDS]    the flood's length, 30 by default (20 at least)
// Run on a private session bus (scripts/with-private-bus).
#include "programsupport.h"

#include "controls/controlregistry.h"
#include "linesim.h"
#include "platform/profilefile.h"
#include "repeater/frames.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <netinet/in.h>
#include <random>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tivor;
using namespace tivor::bench;
using namespace tivor::linesim;

namespace {

constexpr int kBlockFrames = 1024; // 64 ms of the 16 kHz stream
constexpr int kRate16 = 16000;
constexpr int kFloodPerSecond = 16'000;

// Results of one run of the program, quiet or flooded.
struct Run {
    std::vector<double> lateMs; // per measured message
    // Peak resident memory of the program, in kB.
    long peakKb = 0;
    qint64 configIpBytes = 0;
    qint64 globalBytes = 0;
    // Stays 0 in the quiet run, where no flood thread is started.
    long floodSent = 0;
};

// Sends the flood to a port until told to stop.
void flood(int port, std::atomic<bool> &stop, std::atomic<long> &sent)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(static_cast<uint16_t>(port));
    std::mt19937 rng(3);
    const auto t0 = SteadyClock::now();
    long n = 0;
    while (!stop) {
        QByteArray datagram;
        // The datagrams cycle in fours: two insert requests for random addresses, one for the
        // fixed loopback address, and one of 1 to 300 random bytes.
        switch (n % 4) {
        case 0:
        case 1:
            // Each random octet falls in 1 to 250, so the addresses differ almost every time and
            // the list keeps growing.
            datagram = repeater::dataFrame(QStringLiteral("L1_INSERT_IP->10.%1.%2.%3:6601")
                                               .arg(rng() % 250 + 1)
                                               .arg(rng() % 250 + 1)
                                               .arg(rng() % 250 + 1));
            break;
        case 2:
            datagram = repeater::dataFrame(QStringLiteral("L1_INSERT_IP->127.0.0.1:6601"));
            break;
        default:
            datagram.resize(static_cast<int>(rng() % 300 + 1));
            for (char &c : datagram)
                c = static_cast<char>(rng());
        }
        ::sendto(fd, datagram.constData(), static_cast<size_t>(datagram.size()), 0,
                 reinterpret_cast<const sockaddr *>(&to), sizeof to);
        ++n;
        // Publishes the count to the main thread, which reads it after joining.
        sent = n;
        // Sends are paced against a fixed schedule from t0 rather than by sleeping a fixed gap, so
        // a slow send doesn't push later ones back: the 16000th datagram is due one second after
        // t0.
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(n * 1'000'000 / kFloodPerSecond));
    }
    ::close(fd);
}

Run runOnce(const QString &bin, const QProcessEnvironment &common, const std::vector<int16_t> &stream,
            const std::vector<std::pair<double, const char *>> &events, bool flooded)
{
    Run result;
    QProcess bus;
    bus.start("dbus-daemon", {"--session", "--print-address", "--nofork"});
    // Without the daemon's address within 5 s, the run returns an empty result, and every event
    // later prints as -1.
    if (!bus.waitForReadyRead(5000))
        return result;
    Repeater repeater;
    QTemporaryDir dir;
    const QString h = dir.path() + "/";
    ::mkfifo(QFile::encodeName(h + "line.fifo").constData(), 0600);
    ProfileFile(h + "VirtualCards.ini").writeString(u"Placa 1", u"Source", "fifo:" + h + "line.fifo");
    std::vector<int> ports;
    freeUdpPorts(2, ports);
    ProfileFile(h + "Config.ini").update([&](ProfileDocument &d) {
        d.setValue(u"LINHAS_1e2", u"DeviceName", u"Placa 1");
        d.setValue(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        d.setValue(u"LINHAS_1e2", u"QTDLinha", u"2");
    });
    ProfileFile(h + "ConfigGlobal.ini").update([&](ProfileDocument &d) {
        d.setValue(u"GLOBAL", u"DDDLocal", u"11");
        d.setValue(u"LINHAS_1e2", u"CBTipoAdp", u"1");
        for (int line = 1; line <= 2; ++line) {
            d.setValue(u"LINHAS_1e2", QStringLiteral("LocalPort%1").arg(line), QString::number(ports[line - 1]));
            d.setValue(u"LINHAS_1e2", QStringLiteral("RemotePort%1").arg(line), QString::number(repeater.port()));
            d.setValue(u"LINHAS_1e2", QStringLiteral("TCP/IP_L%1").arg(line), u"1");
            d.setValue(u"LINHAS_1e2", QStringLiteral("chkSameIP%1").arg(line), u"1");
        }
    });

    QProcess program;
    QProcessEnvironment env = common;
    // The daemon's first output line is its bus address.
    env.insert("DBUS_SESSION_BUS_ADDRESS", QString::fromLatin1(bus.readLine().trimmed()));
    env.insert("TIVORLINE_HOME", h);
    env.insert("TIVORLINE_DRIVE_ROOT", dir.path());
    program.setProcessEnvironment(env);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(bin + "/tivorline", {});
    // The stream is written to this FIFO descriptor; on failure the empty result is returned.
    const int fd = openWhenRead(h + "line.fifo");
    if (fd < 0)
        return result;

    std::atomic<bool> stop{false};
    std::atomic<long> sent{0};
    std::thread flooder;
    if (flooded)
        flooder = std::thread([&] { flood(ports[0], stop, sent); });

    std::vector<SteadyClock::time_point> blockTimes;
    const auto t0 = SteadyClock::now();
    // The stream holds interleaved stereo samples, so halving it gives frames: 30 s is 480000
    // frames, or 468 whole blocks.
    const std::size_t blocks = stream.size() / 2 / kBlockFrames;
    for (std::size_t b = 0; b < blocks; ++b) {
        // Block b is due b × 64 ms after t0, the pace of a real card.
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(b * kBlockFrames * 1'000'000 / kRate16));
        const auto bytes = static_cast<ssize_t>(kBlockFrames * 2 * sizeof(int16_t));
        // A short write stops the feed, and events in blocks never written are skipped below.
        if (::write(fd, stream.data() + b * kBlockFrames * 2, static_cast<std::size_t>(bytes)) != bytes)
            break;
        // Records when each block was handed over; the latencies are measured from these times.
        blockTimes.push_back(SteadyClock::now());
    }
    stop = true;
    if (flooder.joinable())
        flooder.join();
    // Gives the program two seconds to send its last messages before the results are read and it
    // is killed.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    result.floodSent = sent;
    result.peakKb = peakResidentKb(program.processId());
    result.configIpBytes = QFileInfo(h + "ConfigIP.ini").size();
    result.globalBytes = QFileInfo(h + "ConfigGlobal.ini").size();
    for (const auto &[at, text] : events) {
        // The block holding an event's time: 4.0 s is 64000 frames, and 64000 / 1024 gives block
        // 62.
        const std::size_t block = static_cast<std::size_t>(at * kRate16) / kBlockFrames;
        if (block >= blockTimes.size())
            continue;
        // A ring is reported while it rings: measured from its start.
        const auto arrived = repeater.firstAfter(blockTimes[block] - std::chrono::milliseconds(200), text);
        // -1 marks a message that never arrived.
        result.lateMs.push_back(arrived ? std::chrono::duration<double, std::milli>(*arrived - blockTimes[block]).count()
                                        : -1);
    }
    ::close(fd);
    program.kill();
    program.waitForFinished(5000);
    bus.kill();
    bus.waitForFinished(5000);
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString bin = QCoreApplication::applicationDirPath();
    // The flood lasts at least 20 s, so the last call at seconds - 6 still falls well after the
    // first at 4 s.
    const double seconds = argc > 1 ? std::max(20.0, std::atof(argv[1])) : 30.0;
    QTemporaryDir shared;
    const auto environment = programEnvironment(bin, shared.path(), "bench_flood");
    if (!environment)
        return 1;
    QProcessEnvironment common = *environment;
    // Warning logs are switched off in the program under test.
    common.insert("QT_LOGGING_RULES", "tivor.*.warning=false");

    // Two calls on line 1: a ring and an FSK caller ID early in the flood,
    // and again at its end, when the address list is long full.
    const Signal fsk = fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12);
    const double fskSeconds = static_cast<double>(fsk.size()) / kRate;
    // With the default 30 s, the calls start at 4 s and 24 s.
    const double calls[2] = {4.0, seconds - 6.0};
    Signal line1 = silence(seconds), line2 = silence(seconds);
    std::vector<std::pair<double, const char *>> events;
    for (double at : calls) {
        mixAt(line1, ring(1.0), at);
        // The caller ID starts 1.5 s after its ring, and its event is timed from the end of its
        // signal.
        mixAt(line1, fsk, at + 1.5);
        // The events are pushed as ring and then caller ID for each call, the order of the names
        // printed below.
        events.push_back({at, "L1_RING_COUNT->"});
        events.push_back({at + 1.5 + fskSeconds, "L1_NUMBER_FORMAT_FSK->"});
    }
    std::mt19937 rng(5);
    addNoiseAtLevel(line1, -58, rng);
    addNoiseAtLevel(line2, -58, rng);
    const std::vector<int16_t> stream = stereo16k(line1, line2);

    // Both runs get the same stream and events; only the flood differs.
    const Run quiet = runOnce(bin, common, stream, events, false);
    const Run flooded = runOnce(bin, common, stream, events, true);
    std::printf("flood of requests (%.0f s at %d datagrams/s, %ld sent) while two calls play on line 1:\n", seconds,
                kFloodPerSecond, flooded.floodSent);
    const char *names[] = {"first call, ring", "first call, caller ID", "last call, ring", "last call, caller ID"};
    std::printf("  (ring: from the ring's start to its count at the repeater; caller ID: from the end of the\n"
                "   caller ID's block to the formatted number at the repeater)\n");
    // The lateness is flooded minus quiet, and it prints -1 when either run lacks that event.
    for (std::size_t i = 0; i < events.size(); ++i)
        std::printf("  %-22s quiet %7.0f ms   flooded %7.0f ms   late by %6.0f ms\n", names[i],
                    quiet.lateMs.size() > i ? quiet.lateMs[i] : -1, flooded.lateMs.size() > i ? flooded.lateMs[i] : -1,
                    (flooded.lateMs.size() > i && quiet.lateMs.size() > i) ? flooded.lateMs[i] - quiet.lateMs[i] : -1);
    std::printf("  peak resident memory: quiet %.1f MiB, flooded %.1f MiB\n", quiet.peakKb / 1024.0,
                flooded.peakKb / 1024.0);
    std::printf("  settings files after the flood: ConfigIP.ini %lld bytes, ConfigGlobal.ini %lld bytes\n",
                static_cast<long long>(flooded.configIpBytes), static_cast<long long>(flooded.globalBytes));
    std::printf("  (-1: the message never came)\n");
    return 0;
}
