// What the benchmarks of the whole program share: a repeater on loopback
// that notes when each datagram arrived, free UDP ports, the writing end
// of a virtual card's FIFO, and what /proc says of a process.
#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace tivor::bench {

using SteadyClock = std::chrono::steady_clock;

double median(std::vector<double> v);

// The repeater of a pair's lines: every datagram with its arrival time.
class Repeater {
public:
    Repeater();
    ~Repeater();
    int port() const { return port_; }
    // The arrival of the first datagram holding text after a moment.
    std::optional<SteadyClock::time_point> firstAfter(SteadyClock::time_point after, const char *text);
    QStringList texts();

private:
    void run();
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex mutex_;
    std::vector<std::pair<SteadyClock::time_point, QByteArray>> received_;
};

// Registers the audio control plugins of the build folder in a registry
// of the benchmark's own (in folder) and returns the environment the
// programs run in: that registry, those plugins, offscreen. Empty, with
// the reason printed, when a plugin cannot be registered.
std::optional<QProcessEnvironment> programEnvironment(const QString &bin, const QString &folder, const char *who);

void freeUdpPorts(int count, std::vector<int> &ports);
// The FIFO's writing end once the card opened it (at most 10 s).
int openWhenRead(const QString &fifo);
// CPU seconds (user + system), resident and peak resident kilobytes.
double cpuSeconds(qint64 pid);
long residentKb(qint64 pid);
long peakResidentKb(qint64 pid);

} // namespace tivor::bench
