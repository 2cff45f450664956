// A monitor's links: switching a line on and off, and where its messages go.
#include "linksworld.h"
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

} // namespace
