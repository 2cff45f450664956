// A link's own behaviour: properties, frames it sends, the mailbox, the
// announcements, the data block and the address watch.
#include "linkfixture.h"

using namespace tivor;
using namespace tivor::repeater;

namespace {

// Each test gets its own LinkFixture, built on the network kind of the current parameter.
class Link : public ::testing::TestWithParam<test::NetworkKind>, public test::LinkFixture {
protected:
    Link() : LinkFixture(GetParam()) {}
};
TIVOR_ON_BOTH_NETWORKS(Link);

TEST_P(Link, LineNumberIsClamped)
{
    auto link = makeLink(false, 1, 3821);
    // The line number is kept within 1 to 6: 9 becomes 6, while 0 and -3 become 1.
    for (const auto &[given, kept] : {std::pair{9, 6}, {6, 6}, {3, 3}, {1, 1}, {0, 1}, {-3, 1}}) {
        link->setA0NumberLine(given);
        EXPECT_EQ(link->a0NumberLine(), kept) << given;
    }
}

TEST_P(Link, PortInUseRaises3815AndLeavesTheEndpointReleased)
{
    auto first = makeLink(true, 1, 3821);
    auto second = makeLink(true, 2, 3822);
    try {
        // The first link already holds 3821, so the bind fails with error #3815.
        second->setA5Local_Port(3821);
        FAIL() << "no error";
    } catch (const RepeaterError &error) {
        EXPECT_EQ(error.message(), QString::fromUtf8("#3815\r\nErro ao se conectar á porta:3821\r\n"
                                                     "Ela pode estar sendo usado por outro aplicativo!"));
    }
    EXPECT_FALSE(second->isEndpointActive());
    // The failed port stays in the property even though no endpoint is bound to it.
    EXPECT_EQ(second->a5Local_Port(), 3821);
    EXPECT_FALSE(network.isBound(3822)); // the old port was released
    second->setA5Local_Port(3822);
    EXPECT_TRUE(second->isEndpointActive());
}

// Only three datagrams leave the link. The first setA7Calling(true) sends the call frame, which
// uses the local address from localAddress, port 3821 and flag false. Then SendData sends one data
// frame while the link is up, and setA7Calling(false) sends the finish frame. SendData while the
// link is down, and a repeated setA7Calling with the same value, send nothing.
TEST_P(Link, CallingSendsOneCallFrameAndOneFinishFrame)
{
    auto link = makeLink(true, 1, 3821);
    link->setA3Remote_IP("127.0.0.1");
    link->setA4Remote_Port(6511);
    link->SendData("L1_DIALTONE"); // link down: nothing
    link->setA7Calling(true);
    link->setA7Calling(true); // already up: nothing
    EXPECT_TRUE(link->LinkUp());
    EXPECT_EQ(link->a6Local_IP(), "10.0.0.7"); // fetched for the call frame
    link->SendData("L1_DIALTONE");
    link->setA7Calling(false);
    link->setA7Calling(false); // already down: nothing
    link->SendData("L1_DIALTONE");

    ASSERT_EQ(network.sent().size(), 3);
    EXPECT_EQ(network.sent()[0].datagram, callFrame("10.0.0.7", 3821, false));
    EXPECT_EQ(network.sent()[1].datagram, dataFrame("L1_DIALTONE"));
    EXPECT_EQ(network.sent()[2].datagram, finishFrame());
    for (const auto &s : network.sent()) {
        EXPECT_EQ(s.fromPort, 3821);
        EXPECT_EQ(s.port, 6511);
    }
}

TEST_P(Link, SendFailureRaises3820)
{
    auto link = makeLink(true, 1, 3821);
    // 70000 is above the highest UDP port, so the send fails and raises #3820.
    link->setA4Remote_Port(70000);
    link->SetLinkUp(true);
    try {
        link->SendData("x");
        FAIL() << "no error";
    } catch (const RepeaterError &error) {
        EXPECT_EQ(error.message(), "Erro #3820 : TTivorRepeater.SendData()");
    }
}

TEST_P(Link, FinishFrameIsAnsweredOnceAndNotByALinkAlreadyDown)
{
    auto host = makeLink(true, 1, 3821);
    auto client = makeLink(false, 1, 6511);
    host->setA4Remote_Port(6511);
    client->setA4Remote_Port(3821);
    // The client learns its peer's address from the host's call frame.
    host->setA7Calling(true);
    settle(*client);
    EXPECT_TRUE(client->LinkUp());
    EXPECT_EQ(client->a3Remote_IP(), "10.0.0.7");

    network.clearSent();
    client->setA7Calling(false); // finish frame to the host, which answers once
    settle(*host);
    settle(*client);
    QList<int> finishesTo;
    for (const auto &s : network.sent())
        if (s.datagram == finishFrame())
            finishesTo.append(s.port);
    // Exactly two finish frames are sent: the client's to the host, and the host's single answer
    // to the client. The client, already down, does not answer back.
    EXPECT_EQ(finishesTo, (QList<int>{3821, 6511}));
    EXPECT_FALSE(host->LinkUp());
    EXPECT_FALSE(client->LinkUp());
}

TEST_P(Link, CallFrameNeverChangesThePeerOfALinkAlreadyUp)
{
    auto link = makeLink(true, 1, 3821);
    network.inject(callFrame("10.1.1.1", 7000, true), 3821);
    settle(*link);
    EXPECT_EQ(link->a3Remote_IP(), "10.1.1.1");
    EXPECT_EQ(link->a4Remote_Port(), 7000);
    // The link is already up from the first frame, so this second call frame leaves the peer
    // unchanged.
    network.inject(callFrame("10.2.2.2", 8000, false), 3821);
    settle(*link);
    EXPECT_EQ(link->a3Remote_IP(), "10.1.1.1");
    EXPECT_EQ(link->a4Remote_Port(), 7000);
}

TEST_P(Link, BurstIsDeliveredInOrderOnePerTick)
{
    auto link = makeLink(false, 1, 3821);
    test::EventLog log(*link);
    // All nine frames arrive before any tick.
    for (int i = 1; i <= 9; ++i)
        network.inject(dataFrame(QStringLiteral("L1_RING_COUNT->%1").arg(i)), 3821);
    network.deliverPending();
    EXPECT_TRUE(log.lines.isEmpty()); // nothing before the first tick
    for (int i = 1; i <= 9; ++i) {
        clock.advance(5);
        // Each 5 ms tick dispatches exactly one message, which adds two log lines, with the ring
        // event first.
        ASSERT_EQ(log.lines.size(), 2 * i);
        EXPECT_EQ(log.lines[2 * i - 2], QStringLiteral("a6OnRing(1,%1)").arg(i));
    }
    EXPECT_EQ(link->pendingDatagrams(), 0);
}

TEST_P(Link, HandlerThatWaitsDoesNotLetTheNextMessageOvertake)
{
    auto link = makeLink(false, 1, 3821);
    QStringList seen;
    QObject::connect(link.get(), &TTivorRepeater::a4OnKeyEvent, [&](const QString &, const QString &key) {
        seen << "key " + key;
        // More datagrams arrive while the owner handles this event.
        if (key == "1") {
            network.inject(dataFrame("L1_DMTFKEY->2"), 3821);
            network.deliverPending();
            clock.advance(5);
            EXPECT_EQ(link->pendingDatagrams(), 1);
        }
    });
    network.inject(dataFrame("L1_DMTFKEY->1"), 3821);
    settle(*link);
    EXPECT_EQ(seen, (QStringList{"key 1", "key 2"}));
}

TEST_P(Link, DataBlock)
{
    auto link = makeLink(false, 1, 3821);
    test::EventLog log(*link);
    QStringList shown;
    QObject::connect(link.get(), &TTivorRepeater::displayTextChanged, [&](const QString &t) { shown << t; });
    // The event carries eleven fields: the ten from DATA_FILTER_ID_INIT to DATA_TIME_INIT, then a
    // status. DATA_TIME_END, DATA_TIME_DURACTION, DATA_CEP and DATA_EMAL do not appear in it. The
    // expected line keeps only the first 20 characters of the filter ID and the first 15 of the
    // date.
    const char *block[] = {
        "DATA_FILTER_ID_INIT->R123456789012345678901", "DATA_CHANNEL->1", "DATA_DATE->12/12/2026 15:50",
        "DATA_OPR->8", "DATA_CODAREA->11", "DATA_PHONE->3333-4444", "DATA_NAME->",
        "DATA_CITY->São Paulo", "DATA_COUNTRY->Brasil", "DATA_TIME_INIT->15:50:01", "DATA_TIME_END->15:51:00",
        "DATA_TIME_DURACTION->00:00:59", "DATA_CEP->", "DATA_EMAL->", "DATA_FILTER_ID_END->Recebida",
    };
    for (const char *message : block)
        network.inject(dataFrame(QString::fromUtf8(message)), 3821);
    settle(*link);
    ASSERT_FALSE(log.lines.isEmpty());
    // With an empty name the end message names the status.
    EXPECT_EQ(log.lines.last(), QString::fromUtf8("a0OnDataFriends(R1234567890123456789,1,12/12/2026 15:5,8,11,"
                                                  "3333-4444,,São Paulo,Brasil,15:50:01,Recebida)"));
    // The display text is built from area code and phone as "(11) 3333-4444" and is announced
    // once.
    EXPECT_EQ(shown, QStringList{"(11) 3333-4444"});
    EXPECT_EQ(link->displayText(), "(11) 3333-4444");

    // A named call keeps the status of the filter; no area code shows the idle text.
    log.lines.clear();
    // Fields from the earlier block do not carry over into this one.
    for (const char *message : {"DATA_FILTER_ID_INIT->E", "DATA_NAME->Maria", "DATA_FILTER_ID_END->x"})
        network.inject(dataFrame(message), 3821);
    settle(*link);
    EXPECT_EQ(log.lines.last(), "a0OnDataFriends(E,,,,,,Maria,,,,Efetuada)");
    EXPECT_EQ(link->displayText(), "(00) 0000-0000");
}

TEST_P(Link, StatusFromTheFilter)
{
    auto link = makeLink(false, 1, 3821);
    test::EventLog log(*link);
    const std::pair<const char *, const char *> rows[] = {
        {"DI", "Discando..."}, {"IE", "Efetuada"}, {"R", "Recebida"}, {"I", "Não identificada"}, {"x", ""},
    };
    for (const auto &[filter, status] : rows) {
        log.lines.clear();
        network.inject(dataFrame(QStringLiteral("DATA_FILTER_ID_INIT->") + filter), 3821);
        network.inject(dataFrame("DATA_NAME->n"), 3821);
        network.inject(dataFrame("DATA_FILTER_ID_END->"), 3821);
        settle(*link);
        EXPECT_TRUE(log.lines.last().endsWith(u',' + QString::fromUtf8(status) + u')')) << qPrintable(log.lines.last());
    }
}

TEST_P(Link, UnansweredClientSendsTenPairsThenReportsTheError)
{
    auto client = makeLink(false, 3, 6513);
    test::EventLog log(*client);
    ASSERT_TRUE(client->ConnectTo("127.0.0.1:3823", 3));
    EXPECT_EQ(client->a4Remote_Port(), 3823);
    EXPECT_EQ(log.lines, QStringList{"a7OnAllEvents(L3_AWAITING_FOR_TIVOR)"});
    // No answer arrives: nothing more is logged at 9 s, the error is logged once at 10 s, and
    // nothing follows in the next 5 s.
    clock.advance(9000);
    EXPECT_EQ(log.lines.size(), 1);
    clock.advance(1000);
    EXPECT_EQ(log.lines.last(), "a7OnAllEvents(ERROR_TIVOR_NOT_SENDING_FOR_L3)");
    clock.advance(5000);
    EXPECT_EQ(log.lines.size(), 2);

    QStringList expected;
    for (int i = 0; i < 10; ++i)
        expected << "L3_APP_PLUGED->tivorline" << "L3_INSERT_IP->10.0.0.7:6513";
    EXPECT_EQ(dataSentTo(3823), expected);
}

TEST_P(Link, ConnectToReadsTheAddress)
{
    auto client = makeLink(false, 1, 6511);
    const struct {
        const char *address;
        const char *ip;
        int port;
    } rows[] = {
        {"192.168.0.5:3821", "192.168.0.5", 3821}, {"192.168.0.5:abc", "192.168.0.5", 800},
        {"10.0.0.1", "10.0.0.1", 800},             {"10.0.0.2:", "10.0.0.2", 800},
        {"10.0.0.3:3822:9", "10.0.0.3", 3822},
    };
    for (const auto &row : rows) {
        client->ConnectTo(row.address, 1);
        EXPECT_EQ(client->a3Remote_IP(), row.ip) << row.address;
        EXPECT_EQ(client->a4Remote_Port(), row.port) << row.address;
    }
}

// A host link's owner keeps its own address up to date: the link reports
// no change, so a line switched off stays off.
TEST_P(Link, OnlyAClientReportsAnAddressChangeAndTellsItsPeer)
{
    auto client = makeLink(false, 1, 6511);
    auto host = makeLink(true, 2, 3822);
    test::EventLog clientLog(*client), hostLog(*host);
    const QString hostPeer = host->a3Remote_IP();
    const QString hostOwn = host->a6Local_IP();
    client->setA3Remote_IP("10.0.0.1");
    client->setA4Remote_Port(3821);
    client->SetLinkUp(true);
    // The address changes after 2 s, and the watch reports it within the next second.
    clock.advance(2000);
    localAddress = "10.0.0.99";
    clock.advance(1000);
    EXPECT_EQ(clientLog.lines, QStringList{"a9OnIPMonitor(10.0.0.99)"});
    EXPECT_TRUE(hostLog.lines.isEmpty()) << hostLog.lines.join('\n').toStdString();
    EXPECT_EQ(client->a6Local_IP(), "10.0.0.99");
    EXPECT_EQ(client->a3Remote_IP(), "10.0.0.1");
    // The client tells its peer the new address and its own port in one handshake message.
    EXPECT_EQ(dataSentTo(3821), QStringList{"DRV1_HANDSHAKE_I10.0.0.99P6511"});
    EXPECT_EQ(host->a3Remote_IP(), hostPeer);
    EXPECT_EQ(host->a6Local_IP(), hostOwn);
    EXPECT_TRUE(dataSentTo(6512).isEmpty()); // the host's default peer hears nothing
}

TEST_P(Link, PingIsAnsweredAndIpRemovedRebinds)
{
    auto client = makeLink(false, 2, 6512);
    client->setA6Local_IP("10.0.0.7");
    client->setA4Remote_Port(3822);
    client->SetLinkUp(true);
    // PING is answered to the peer with the line number, the local address and the local port.
    network.inject(dataFrame("PING"), 6512);
    settle(*client);
    EXPECT_EQ(dataSentTo(3822), QStringList{"L2_IP_10.0.0.7_PR_6512"});

    // After IP_REMOVED the link is down and disabled, its port becomes 0 and the old port is
    // released, but an endpoint is still active.
    network.inject(dataFrame("L2_IP_REMOVED->"), 6512);
    settle(*client);
    EXPECT_FALSE(client->LinkUp());
    EXPECT_FALSE(client->isEnabled());
    EXPECT_EQ(client->a5Local_Port(), 0);
    EXPECT_FALSE(network.isBound(6512));
    EXPECT_TRUE(client->isEndpointActive());
}

} // namespace
