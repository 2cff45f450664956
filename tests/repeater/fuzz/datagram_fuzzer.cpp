// libFuzzer target: any bytes, as datagrams, into a host or a client
// link. The first byte picks the role and the line; the rest is sent as
// one datagram of its own size and as 150-byte slices, so the parser sees
// both the size filter and whole frames.
#include "repeater/frames.h"
#include "repeater/memorynetwork.h"
#include "repeater/tivorrepeater.h"
#include "support/fakeclock.h"

#include <cstddef>
#include <cstdint>

using namespace tivor;
using namespace tivor::repeater;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    test::FakeClock clock;
    MemoryNetwork network;
    TTivorRepeater link(TTivorRepeater::Services{&clock, network.endpoints(), [] { return QStringLiteral("10.0.0.7"); },
                                                 QStringLiteral("tivorline")});
    link.setA9HostTivor(data[0] & 1);
    link.setA0NumberLine((data[0] >> 1) % 8);
    link.setA5Local_Port(3821);
    int events = 0;
    QObject::connect(&link, &TTivorRepeater::a7OnAllEvents, [&](const QString &) { ++events; });

    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
    link.receiveDatagram(bytes);
    for (qsizetype at = 0; at < bytes.size(); at += kPacketSize) {
        QByteArray slice = bytes.mid(at, kPacketSize);
        slice.resize(kPacketSize, 'K');
        link.receiveDatagram(slice);
    }
    // Deliver everything, answers included; each event needs one tick.
    for (int round = 0; round < 10'000 && (link.pendingDatagrams() > 0 || network.hasPending()); ++round) {
        network.deliverPending();
        clock.advance(5);
    }
    clock.advance(1000);
    return 0;
}
