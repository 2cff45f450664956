// A monitor's links: switching a line on and off, and where its messages go.
#include "linksworld.h"
#include "dispatch/remotecommands.h"
#include "repeater/frames.h"
#include "support/qtprinters.h"

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::dispatch;

namespace {

class Links : public ::testing::Test, public test::LinksWorld {
protected:
    Links()
        : LinksWorld(0)
    {
    }
    std::unique_ptr<MonitorLinks> make() { return makeLinks(QStringLiteral("10.0.0.7")); }
};

TEST_F(Links, SwitchingOnInSameHostModeThenSending)
{
    auto links = make();
    links->ChBoxTCPClick(1);
    EXPECT_EQ(links->link(1).a5Local_Port(), 3821);
    EXPECT_TRUE(links->link(1).LinkUp());
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_1", u"127.0.0.1:6511"), "1");
    EXPECT_EQ(configIp.readString(u"REPEATER_LINHA_1", u"Tivor-PORTA"), "3821");
    links->SendDataIP(1, "L1_RING_COUNT->1");
    clock.advance(30);
    EXPECT_EQ(datagramsTo(6511), (QStringList { "I10.0.0.7P3821VZF", "&&L1_RING_COUNT->1" }));
}

TEST_F(Links, AddressListModeSendsToEveryTickedRepeater)
{
    settings.chkSameIp[1] = false;
    addresses.set(2, "127.0.0.1:7001", true);
    addresses.set(2, "127.0.0.1:7002", false);
    addresses.set(2, "127.0.0.1:7003", true);
    auto links = make();
    links->boxes(2).peerAddress.setText("127.0.0.1");
    links->ChBoxTCPClick(2);
    links->SendDataIP(2, "L2_STATUS_DIALTONE");
    clock.advance(30);
    EXPECT_EQ(datagramsTo(7001), QStringList { "&&L2_STATUS_DIALTONE" });
    EXPECT_TRUE(datagramsTo(7002).isEmpty());
    EXPECT_EQ(datagramsTo(7003), QStringList { "&&L2_STATUS_DIALTONE" });
    // Switching on added the typed peer at the end of the list.
    EXPECT_TRUE(datagramsTo(6512).contains("&&L2_STATUS_DIALTONE"));
    EXPECT_EQ(links->boxes(2).peerPort.text(), "6512"); // the last address of the list
    EXPECT_EQ(links->link(2).a4Remote_Port(), 6512); // the link's own peer comes back
}

TEST_F(Links, ZeroPortsAreRefusedAndSwitchingOffForgetsThePeer)
{
    auto links = make();
    links->boxes(1).ownPort.setText("0");
    links->ChBoxTCPClick(1);
    EXPECT_FALSE(settings.tcpIp[0]);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].caption, QString::fromUtf8("Erro na configuração"));

    links->boxes(2).peerAddress.setText("127.0.0.1");
    links->ChBoxTCPClick(2);
    EXPECT_TRUE(configIp.keyExists(u"LISTAGEM_IP_LINHA_2", u"127.0.0.1:6512"));
    settings.tcpIp[1] = false;
    links->ChBoxTCPClick(2);
    EXPECT_FALSE(configIp.keyExists(u"LISTAGEM_IP_LINHA_2", u"127.0.0.1:6512"));
}

// "IP Local:" is never empty: an address never stored is the network's,
// also before the first heartbeat, or 127.0.0.1 on a same-host line (the
// first start's default); a stored one waits for the upkeep.
TEST_F(Links, AnUnknownLocalAddressIsShownAtOnce)
{
    const struct {
        bool sameHost, manual;
        const char *stored, *shown;
    } rows[] = {{false, false, "", "10.0.0.7"},
                {false, false, "10.0.0.6", "10.0.0.6"},
                {true, false, "", "127.0.0.1"},
                {true, false, "10.0.0.6", "10.0.0.6"},
                {false, true, "", "10.0.0.7"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.sameHost << row.manual << row.stored);
        settings.chkSameIp = {row.sameHost, row.sameHost};
        settings.chkIpManual = row.manual;
        settings.editIpLocal = {QString::fromLatin1(row.stored), QString::fromLatin1(row.stored)};
        auto links = make();
        for (int line : {1, 2}) {
            EXPECT_EQ(links->boxes(line).ownAddress.text(), row.shown);
            EXPECT_EQ(settings.editIpLocal[static_cast<std::size_t>(line - 1)], row.shown); // saved by "Aplicar"
        }
    }
}

TEST_F(Links, TheLocalAddressIsKeptInBothBoxesAndAChangeTakesTheLinksDown)
{
    settings.chkSameIp[0] = false;
    settings.editIpLocal = {"10.0.0.6", "10.0.0.6"}; // found before the address changed
    auto links = make();
    links->boxes(1).peerAddress.setText("192.0.2.5");
    links->boxes(1).peerPort.setText("6511");
    links->boxes(2).peerAddress.setText("");
    links->link(1).SetLinkUp(true);
    links->keepLocalAddress();
    EXPECT_EQ(links->boxes(1).ownAddress.text(), "10.0.0.7");
    EXPECT_EQ(links->boxes(2).ownAddress.text(), "10.0.0.7");
    EXPECT_FALSE(links->link(1).LinkUp());
    // A line without an address list gets its peer; a blank peer adds nothing.
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_1", u"192.0.2.5:6511"), "1");
    EXPECT_FALSE(configIp.sectionExists(u"LISTAGEM_IP_LINHA_2"));

    links->link(1).SetLinkUp(true);
    links->keepLocalAddress(); // unchanged: nothing happens
    EXPECT_TRUE(links->link(1).LinkUp());

    settings.chkSameIp[0] = true; // the first line's box decides for both
    links->boxes(2).ownAddress.setText("127.0.0.1");
    links->keepLocalAddress();
    EXPECT_EQ(links->boxes(2).ownAddress.text(), "127.0.0.1");
}

TEST_F(Links, AnAddressChangeTicksTheBoxAndRunsItsHandler)
{
    settings.deviceName = "Placa Virtual";
    settings.tcpIp = {false, true};
    auto links = make();
    links->a9OnIPMonitor(1); // unticked: ticking runs the handler
    EXPECT_TRUE(settings.tcpIp[0]);
    EXPECT_TRUE(links->link(1).LinkUp());
    links->a9OnIPMonitor(2); // already ticked: nothing runs on lines 1-2
    EXPECT_FALSE(links->link(2).LinkUp());

    test::LinksWorld other(1); // lines 3-4 run it even when ticked
    other.settings.deviceName = "Placa Virtual";
    auto otherLinks = other.makeLinks("10.0.0.7");
    otherLinks->a9OnIPMonitor(2);
    EXPECT_TRUE(otherLinks->link(2).LinkUp());

    settings.deviceName.clear(); // no device chosen: ignored
    settings.tcpIp[1] = false;
    links->a9OnIPMonitor(2);
    EXPECT_FALSE(settings.tcpIp[1]);
}

// The machine's address changes (DHCP, a VPN coming up): a line the user
// switched off stays off, and nothing is sent for it.
TEST_F(Links, AnAddressChangeOfTheMachineLeavesALineSwitchedOffOff)
{
    settings.deviceName = "Placa Virtual";
    settings.tcpIp = {false, false};
    QString address = "10.0.0.7";
    MonitorLinks links(traits, settings, addresses, queue, dialogs,
                       repeater::TTivorRepeater::Services{&clock, network.endpoints(), [&] { return address; },
                                                          QStringLiteral("tivorline"), {}});
    links.link(1).setA5Local_Port(3821);
    links.link(2).setA5Local_Port(3822);
    clock.advance(2000);
    address = "10.0.0.99";
    clock.advance(3000);
    EXPECT_EQ(settings.tcpIp, (std::array<bool, 2>{false, false}));
    EXPECT_FALSE(links.link(1).LinkUp());
    EXPECT_FALSE(links.link(2).LinkUp());
    EXPECT_TRUE(network.sent().isEmpty());
}

// A handshake or a call frame chooses where a line sends: from a host
// outside this machine's networks it is ignored, unless the settings
// accept commands from anyone.
TEST_F(Links, OnlyATrustedSenderRedirectsALine)
{
    settings.deviceName = "Placa Virtual";
    MonitorLinks links(traits, settings, addresses, queue, dialogs,
                       repeater::TTivorRepeater::Services{&clock, network.endpoints(), [] { return QStringLiteral("10.0.0.7"); },
                                                          QStringLiteral("tivorline"), dispatch::trustedSources(global)});
    links.ChBoxTCPClick(1);
    ASSERT_EQ(links.link(1).a4Remote_Port(), 6511);
    const QString stranger = "203.0.113.9";
    network.inject(repeater::dataFrame("L1_HANDSHAKE_I127.0.0.1P7777"), 3821, stranger);
    // A call frame chooses the peer of a link that is down: anyone may
    // take the link down first.
    network.inject(repeater::finishFrame(), 3821, stranger);
    network.inject(repeater::callFrame("203.0.113.9", 7778, false), 3821, stranger);
    for (int i = 0; i < 10; ++i) {
        network.deliverPending();
        clock.advance(5);
    }
    EXPECT_EQ(links.link(1).a4Remote_Port(), 6511);
    EXPECT_EQ(links.link(1).a3Remote_IP(), "127.0.0.1");

    global.writeString(u"GLOBAL", u"AcceptCommandsFrom", u"any");
    network.inject(repeater::dataFrame("L1_HANDSHAKE_I127.0.0.1P7777"), 3821, stranger);
    for (int i = 0; i < 10; ++i) {
        network.deliverPending();
        clock.advance(5);
    }
    EXPECT_EQ(links.link(1).a4Remote_Port(), 7777);
}

} // namespace
