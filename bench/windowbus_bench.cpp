// Round trip of a synchronous set-text over the window bus: a target
// window served by tivor-winmsg in another process, 1000 calls, median and
// 99th percentile printed. Target: median under 1 ms.
#include "platform/windowbus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tivor;

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    WindowBus &bus = WindowBus::session();
    // Exits with 3 when the bus is not available, and with 1 when the target window does not
    // appear.
    if (!bus.isAvailable())
        return 3;

    QProcess target;
    target.setStandardOutputFile(QProcess::nullDevice());
    target.start(QCoreApplication::applicationDirPath() + QStringLiteral("/tivor-winmsg"),
                 {"serve", "--class", "TBenchTarget", "--name", "BenchTarget", "--edit", "TEdit"});
    std::optional<RemoteWindow> window;
    // Polls every 10 ms for up to 500 turns, about 5 s, while the served window comes up.
    for (int i = 0; i < 500 && !window; ++i) {
        QThread::msleep(10);
        window = bus.FindWindow("TBenchTarget", "BenchTarget");
    }
    if (!window)
        return 1;
    const int edit = window->findChild("TEdit");

    constexpr int kCalls = 1000;
    std::vector<double> ms;
    ms.reserve(kCalls);
    for (int i = 0; i < kCalls; ++i) {
        QElapsedTimer t;
        t.start();
        // Each call sends a different number, and only the setText call itself sits inside the
        // timer.
        window->setText(edit, QString::number(1133330000 + i));
        ms.push_back(t.nsecsElapsed() / 1e6);
    }
    target.kill();
    target.waitForFinished();

    // After sorting, index 500 is the median and index 990 the 99th percentile of the 1000 times.
    std::sort(ms.begin(), ms.end());
    std::printf("window bus set-text round trip, %d calls: median %.3f ms, p99 %.3f ms (target: median < 1 ms)\n",
                kCalls, ms[kCalls / 2], ms[kCalls * 99 / 100]);
    return 0;
}
