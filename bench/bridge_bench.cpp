// The bridge's server on loopback: 32 phones at a time, each connecting,
// sending one call and waiting for the server to close, 20000 calls in
// all, the deliveries counted in memory. Prints calls handled per second
// and the peak resident memory.
#include "bridge/delivery.h"
#include "bridge/tfrmcelvox.h"
#include "platform/dialogs.h"
#include "platform/profilefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <cstdio>

using namespace tivor;
using namespace tivor::bridge;

namespace {

// Stands in for the window targets and only counts the texts delivered to it, so the benchmark
// measures the server without any real window work.
class CountingTargets final : public WindowTargets {
public:
    // Each delivery bumps the count and always reports success, whatever the four strings hold.
    bool setText(const QString &, const QString &, const QString &, const QString &) override
    {
        ++texts;
        return true;
    }
    qint64 texts = 0;
};

// Reads one field of this process's /proc status (in kB there) by regular expression; it gives 0
// when the file can't be opened or the field isn't found, since an empty capture converts to 0.
qint64 statusKiB(const char *field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression re(QString::fromLatin1(field) + ":\\s+(\\d+)");
    return re.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tivor.*=false"));
    QTemporaryDir dir;
    // Port 0 in the profile; the port actually used is read back from the server below rather than
    // assumed.
    ProfileFile(dir.filePath("ConfigGlobal.ini")).writeString(u"CELVOX", u"PORTA", u"0");
    HeadlessDialogs dialogs;
    CountingTargets targets;
    // The last argument hands the form the loopback address as its own address.
    TfrmCelvox form({ &systemClock(), &dialogs, &targets, dir.filePath("ConfigGlobal.ini"),
        [] { return QStringLiteral("127.0.0.1"); } });
    qint64 handled = 0;
    // Each displayChanged counts as one handled call; the exit status depends on this count
    // reaching kCalls.
    QObject::connect(&form, &TfrmCelvox::displayChanged, [&handled] { ++handled; });
    handled = 0;
    const quint16 port = form.server().port();

    constexpr int kCalls = 20000;
    constexpr int kAtOnce = 32;
    int started = 0;
    int finished = 0;
    QElapsedTimer clock;
    // Starts one connection per call; each disconnect starts the next, so kAtOnce connections stay
    // in flight until started reaches kCalls.
    std::function<void()> next = [&] {
        if (started >= kCalls)
            return;
        const int i = started++;
        auto *socket = new QTcpSocket(&app);
        // The first argument is i % 100 and the second is i % 100000 padded to five digits: i =
        // 123 fills 23 and 00123.
        QObject::connect(socket, &QTcpSocket::connected, socket, [socket, i] {
            socket->write(QStringLiteral("%Phone%1=WHATSAPP<<119876%2\n")
                              .arg(i % 100)
                              .arg(i % 100000, 5, 10, QChar('0'))
                              .toUtf8());
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [&, socket] {
            // deleteLater, because the socket is still emitting this signal.
            socket->deleteLater();
            ++finished;
            next();
            // Quits only once every one of the kCalls sockets has closed, not when the last one is
            // started.
            if (finished == kCalls)
                app.quit();
        });
        socket->connectToHost(QHostAddress::LocalHost, port);
    };
    clock.start();
    for (int i = 0; i < kAtOnce; ++i)
        next();
    app.exec();
    const double seconds = static_cast<double>(clock.elapsed()) / 1000.0;
    std::printf("bench_bridge: %d calls from %d phones at a time in %.2f s: %.0f calls handled/s "
                "(%lld handled, %lld texts delivered); peak resident memory %.1f MiB\n",
        kCalls, kAtOnce, seconds, static_cast<double>(handled) / seconds, static_cast<long long>(handled),
        static_cast<long long>(targets.texts), static_cast<double>(statusKiB("VmHWM")) / 1024.0);
    return handled == kCalls ? 0 : 1;
}
