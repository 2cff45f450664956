// Links on an in-memory network with a hand-driven clock.
#pragma once

#include "eventlog.h"

#include "repeater/frames.h"
#include "repeater/memorynetwork.h"
#include "repeater/tivorrepeater.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace tivor::test {

class LinkFixture : public ::testing::Test {
protected:
    std::unique_ptr<repeater::TTivorRepeater> makeLink(bool host, int line, int port)
    {
        auto link = std::make_unique<repeater::TTivorRepeater>(repeater::TTivorRepeater::Services{
            &clock, network.endpoints(), [this] { return localAddress; }, QStringLiteral("tivorline")});
        link->setA9HostTivor(host);
        link->setA0NumberLine(line);
        link->setA5Local_Port(port);
        return link;
    }

    // Delivers datagrams and 5 ms dispatch ticks until all is quiet.
    void settle(const repeater::TTivorRepeater &link)
    {
        for (int round = 0; round < 100'000; ++round) {
            const int delivered = network.deliverPending();
            clock.advance(5);
            if (delivered == 0 && !network.hasPending() && link.pendingDatagrams() == 0) {
                clock.advance(5); // the last message's event
                return;
            }
        }
        FAIL() << "the network never went quiet";
    }

    // Texts of the data frames sent to a port, in order.
    QStringList dataSentTo(int port) const
    {
        QStringList texts;
        for (const auto &s : network.sent()) {
            if (s.port == port && s.datagram.startsWith("&&"))
                texts.append(QString::fromLatin1(s.datagram.mid(2, s.datagram.indexOf('@') - 2)));
        }
        return texts;
    }

    FakeClock clock;
    repeater::MemoryNetwork network;
    QString localAddress = QStringLiteral("10.0.0.7");
};

} // namespace tivor::test
