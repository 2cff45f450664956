// libFuzzer target: any bytes, as datagrams, into a host or a client link
// bound to a real UDP socket on loopback, so a link that rebinds while it
// handles a datagram ("_IP_REMOVED->") does so inside the real endpoint's
// receive loop. The first byte picks the role and the line; the rest is
// sent as one datagram of its own size (when UDP can carry it) and as
// 150-byte slices, so the parser sees both the size filter and whole
// frames.
#include "../testnetwork.h"

#include "repeater/frames.h"
#include "repeater/tivorrepeater.h"
#include "support/fakeclock.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

using namespace tivor;
using namespace tivor::repeater;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    constexpr int kPort = 3821;
    test::FakeClock clock;
    auto network = test::makeNetwork(test::NetworkKind::Loopback);
    {
        TTivorRepeater link(TTivorRepeater::Services{&clock, network->endpoints(),
                                                     [] { return QStringLiteral("10.0.0.7"); },
                                                     QStringLiteral("tivorline"), {}});
        link.setA9HostTivor(data[0] & 1);
        link.setA0NumberLine((data[0] >> 1) % 8);
        link.setA5Local_Port(kPort);
        int events = 0;
        QObject::connect(&link, &TTivorRepeater::a7OnAllEvents, [&](const QString &) { ++events; });

        const QByteArray bytes(reinterpret_cast<const char *>(data + 1), static_cast<qsizetype>(size - 1));
        if (bytes.size() <= 65507)
            network->inject(bytes, kPort);
        for (qsizetype at = 0; at < bytes.size(); at += kPacketSize) {
            QByteArray slice = bytes.mid(at, kPacketSize);
            slice.resize(kPacketSize, 'K');
            network->inject(slice, kPort);
        }
        // Deliver everything, answers included; each event needs one tick.
        for (int round = 0; round < 10'000 && (link.pendingDatagrams() > 0 || network->hasPending()); ++round) {
            network->deliverPending();
            clock.advance(5);
        }
        clock.advance(1000);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
