// What a monitor's links stand on in the tests: the three settings files
// in a temporary folder, the monitor's settings, the address list, a fake
// clock, an in-memory network and the send queue.
#pragma once

#include "dispatch/monitorlinks.h"
#include "repeater/memorynetwork.h"
#include "support/fakeclock.h"

#include <QTemporaryDir>

#include <memory>

namespace tivor::test {

struct LinksWorld {
    explicit LinksWorld(int pair)
        : traits(monitor::traitsOfPair(pair))
        , settings(monitor::loadMonitorSettings(traits, config, global, dir.path() + "/"))
    {
        settings.tcpIp = { true, true }; // as the window's first hide ticks them
    }

    std::unique_ptr<dispatch::MonitorLinks> makeLinks(const QString &ownAddress)
    {
        return std::make_unique<dispatch::MonitorLinks>(traits, settings, addresses, queue, dialogs,
            repeater::TTivorRepeater::Services { &clock, network.endpoints(),
                [ownAddress] { return ownAddress; }, QStringLiteral("tivorline"), {} });
    }

    // Every datagram sent to a port, without its trailer.
    QStringList datagramsTo(int port) const
    {
        QStringList texts;
        for (const auto &s : network.sent()) {
            if (s.port == port)
                texts.append(QString::fromLatin1(s.datagram.left(s.datagram.indexOf('@'))));
        }
        return texts;
    }

    // The events sent to a port, without the handshakes.
    QStringList eventsTo(int port) const
    {
        QStringList texts;
        for (const QString &d : datagramsTo(port)) {
            if (d.startsWith(u"&&"))
                texts.append(d.mid(2));
        }
        return texts;
    }

    const monitor::MonitorTraits &traits;
    QTemporaryDir dir;
    ProfileFile config { dir.filePath("Config.ini") };
    ProfileFile global { dir.filePath("ConfigGlobal.ini") };
    ProfileFile configIp { dir.filePath("ConfigIP.ini") };
    monitor::MonitorSettings settings;
    dispatch::AddressList addresses { configIp };
    FakeClock clock;
    repeater::MemoryNetwork network;
    dispatch::SendQueue queue { clock };
    HeadlessDialogs dialogs;
};

} // namespace tivor::test
