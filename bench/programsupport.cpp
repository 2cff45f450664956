/*
 * Helpers the benchmarks share: a loopback UDP receiver that timestamps each datagram on its own
 * thread, free-port probes, a FIFO opener that waits for a reader, /proc readers for CPU time and
 * memory, and the environment the child programs run in. The Repeater's thread appends to
 * received_ under mutex_, while firstAfter and texts read it under the same lock. The destructor
 * joins the thread before closing the socket.
 */
#include "programsupport.h"

#include "controls/controlregistry.h"

#include <QFile>

#include <thread>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tivor::bench {

// For an even count the upper middle wins, e.g. {1, 2, 3, 4} gives 3; an empty set gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

Repeater::Repeater()
{
    // Port 0 lets the kernel pick a free port, which getsockname reads back; the 100 ms receive
    // timeout lets run notice stop_.
    fd_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
    timeval timeout{0, 100'000};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    thread_ = std::thread([this] { run(); });
}

Repeater::~Repeater()
{
    stop_ = true;
    thread_.join();
    ::close(fd_);
}

std::optional<SteadyClock::time_point> Repeater::firstAfter(SteadyClock::time_point after, const char *text)
{
    std::lock_guard lock(mutex_);
    // Entries are scanned in arrival order, so the earliest match at or after the moment wins;
    // text may match anywhere in the datagram.
    for (const auto &[when, data] : received_) {
        if (when >= after && data.contains(text))
            return when;
    }
    return std::nullopt;
}

QStringList Repeater::texts()
{
    std::lock_guard lock(mutex_);
    QStringList t;
    for (const auto &r : received_)
        t << QString::fromLatin1(r.second.mid(2, r.second.indexOf('@') - 2));
    return t;
}

void Repeater::run()
{
    char buffer[512];
    while (!stop_) {
        // A timeout returns -1 and loops back to check stop_; once 100000 entries are held, new
        // datagrams are dropped.
        const ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
        if (n <= 0)
            continue;
        std::lock_guard lock(mutex_);
        if (received_.size() < 100'000)
            received_.emplace_back(SteadyClock::now(), QByteArray(buffer, static_cast<int>(n)));
    }
}

void freeUdpPorts(int count, std::vector<int> &ports)
{
    for (int i = 0; i < count; ++i) {
        const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        socklen_t n = sizeof a;
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n);
        // Each socket is closed before the next turn, so a port is only known to be free at the
        // moment it was probed; ports are appended to what the vector already holds.
        ports.push_back(ntohs(a.sin_port));
        ::close(fd);
    }
}

// The FIFO's writing end once the card opened it (at most 10 s).
int openWhenRead(const QString &fifo)
{
    // A non-blocking write-only open of a FIFO fails until a reader has it open; 200 turns of 50
    // ms make 10 s, and once it opens O_NONBLOCK is cleared so later writes block.
    for (int turn = 0; turn < 200; ++turn) {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            return fd;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return -1;
}

// CPU seconds (user + system) and resident kilobytes of a process.
double cpuSeconds(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray stat = f.readAll();
    // The command name in parentheses may hold spaces, so the split starts two bytes past the last
    // ')', which makes field 3 index 0; e.g. 300 ticks at 100 per second give 3.0 s.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // utime and stime are fields 14 and 15 of the whole line.
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

namespace {

// A "Vm...:" figure of /proc/<pid>/status, in kilobytes.
long statusKb(qint64 pid, const QByteArray &field)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

} // namespace

long residentKb(qint64 pid)
{
    return statusKb(pid, "VmRSS:");
}

long peakResidentKb(qint64 pid)
{
    return statusKb(pid, "VmHWM:");
}

std::optional<QProcessEnvironment> programEnvironment(const QString &bin, const QString &folder, const char *who)
{
    const QString registry = folder + QStringLiteral("/registry.ini");
    // The registry is set both here and in the child environment below, so both name the same
    // file; the first plugin that fails ends the call, with who and the error printed.
    qputenv("TIVORLINE_REGISTRY", QFile::encodeName(registry));
    QString error;
    for (const char *plugin : {"td.tvx", "sp.tvx", "we.tvx"}) {
        if (!controls::ControlRegistry::registerPlugin(bin + "/" + QString::fromLatin1(plugin), &error)) {
            std::fprintf(stderr, "%s: %s\n", who, qPrintable(error));
            return std::nullopt;
        }
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TIVORLINE_SYSTEM_DIR"), bin);
    env.insert(QStringLiteral("TIVORLINE_REGISTRY"), registry);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

} // namespace tivor::bench
