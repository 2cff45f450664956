// Datagrams a host link handles per second: receive, parse and deliver
// the event. The protocol itself delivers at most one event per 5 ms
// tick (200 per second per line); here the ticks are fired by hand, so
// the figure is the link's own cost, which that pacing leaves idle.
#include "repeater/frames.h"
#include "repeater/memorynetwork.h"
#include "repeater/tivorrepeater.h"
#include "support/fakeclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUdpSocket>

#include <cstdio>

using namespace tivor;
using namespace tivor::repeater;

namespace {

const QStringList kMessages = {"L1_RING_COUNT->1", "L1_DMTFKEY->5", "L1_NUMBER_FORMAT_FSK->8(11)3333-4444",
                               "DATA_PHONE->3333-4444", "L1_STATUS_DIALTONE", "L1_REC_FILE_START->a.mp3#00:00:10"};

void inMemory(int count)
{
    test::FakeClock clock;
    MemoryNetwork network;
    TTivorRepeater link(TTivorRepeater::Services{&clock, network.endpoints(), [] { return QStringLiteral("127.0.0.1"); },
                                                 QStringLiteral("bench"), {}});
    link.setA9HostTivor(true);
    link.setA5Local_Port(3821);
    int events = 0;
    QObject::connect(&link, &TTivorRepeater::a7OnAllEvents, [&](const QString &) { ++events; });
    QList<QByteArray> frames;
    for (const QString &m : kMessages)
        frames.append(dataFrame(m));

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        network.inject(frames[i % frames.size()], 3821);
        network.deliverPending();
        clock.advance(5);
    }
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("host link, in-memory network: %d datagrams in %.2f s = %.0f datagrams/s (%d events)\n", count, s,
                count / s, events);
}

void overUdp(int count)
{
    test::FakeClock clock;
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    const quint16 port = probe.localPort();
    probe.close();
    TTivorRepeater link(TTivorRepeater::Services{&clock, {}, [] { return QStringLiteral("127.0.0.1"); },
                                                 QStringLiteral("bench"), {}});
    link.setA9HostTivor(true);
    link.setA5Local_Port(port);
    int events = 0;
    QObject::connect(&link, &TTivorRepeater::a7OnAllEvents, [&](const QString &) { ++events; });

    QElapsedTimer t;
    t.start();
    QUdpSocket out;
    int sent = 0;
    while (events < count && t.elapsed() < 60'000) {
        // Keep a few datagrams in flight so the socket never overflows.
        while (sent < count && sent - events < 64)
            out.writeDatagram(dataFrame(kMessages[sent++ % kMessages.size()]), QHostAddress::LocalHost, port);
        QCoreApplication::processEvents();
        clock.advance(5);
    }
    const double s = t.nsecsElapsed() / 1e9;
    std::printf("host link, UDP loopback: %d datagrams in %.2f s = %.0f datagrams/s (%d events)\n", sent, s,
                events / s, events);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    inMemory(200'000);
    overUdp(100'000);
    return 0;
}
