// Links on a test network (in memory, or real UDP sockets on loopback)
// with a hand-driven clock.
#pragma once

#include "eventlog.h"
#include "testnetwork.h"

#include "repeater/frames.h"
#include "repeater/tivorrepeater.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

#include <memory>

namespace tivor::test {

class LinkFixture {
protected:
    explicit LinkFixture(NetworkKind kind) : network_(makeNetwork(kind)), network(*network_) {}

    std::unique_ptr<repeater::TTivorRepeater> makeLink(bool host, int line, int port)
    {
        auto link = std::make_unique<repeater::TTivorRepeater>(repeater::TTivorRepeater::Services{
            .clock = &clock,
            .endpoints = network.endpoints(),
            .localAddress = [this] { return localAddress; },
            .programFileName = QStringLiteral("tivorline"),
            .trustedSource = {},
        });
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
    std::unique_ptr<TestNetwork> network_;
    TestNetwork &network;
    QString localAddress = QStringLiteral("10.0.0.7");
};

// Each test of a suite runs on both networks.
#define TIVOR_ON_BOTH_NETWORKS(Suite)                                                                             \
    INSTANTIATE_TEST_SUITE_P(Networks, Suite,                                                                     \
                             ::testing::Values(::tivor::test::NetworkKind::Memory,                                \
                                               ::tivor::test::NetworkKind::Loopback),                             \
                             [](const auto &info) { return ::tivor::test::networkName(info.param); })

} // namespace tivor::test
