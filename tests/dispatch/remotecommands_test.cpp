// Requests from repeaters: what becomes pending, what TimerCMD runs and
// in which order, and the answers to an announcing repeater.
#include "dispatch/remotecommands.h"
#include "linksworld.h"
#include "repeater/frames.h"
#include "support/qtprinters.h"

#include <QDateTime>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::dispatch;

namespace {

class CommandsOn : public ::testing::Test, public test::LinksWorld {
protected:
    explicit CommandsOn(int pair)
        : LinksWorld(pair)
    {
    }

    // Each test sets settings and addresses first and only then calls make, because the links and
    // the commands are built from what those hold at this moment.
    void make()
    {
        links = makeLinks(QStringLiteral("127.0.0.1"));
        CommandActions actions;
        // windowVisible is read through the lambda each time it is asked, so a test can flip it
        // after make. Every other action only appends a tag to ran, so a test checks which actions
        // ran and in what order.
        actions.windowVisible = [this] { return windowVisible; };
        actions.openSettings = [this] { ran << "open"; };
        actions.start = [this] { ran << "start"; };
        actions.stop = [this] { ran << "stop"; };
        actions.exit = [this] { ran << "exit"; };
        actions.sendSetupBlock = [this](int line) { ran << QString("setup %1").arg(line); };
        actions.startRecording = [this](int line, const QString &name) { ran << QString("record %1 %2").arg(line).arg(name); };
        actions.stopRecording = [this](int line) { ran << QString("stop recording %1").arg(line); };
        actions.showIcon = [this] { ran << "icon"; };
        commands
            = std::make_unique<RemoteCommands>(traits, settings, *links, addresses, global, clock, actions);
        // The lines are on, as after the window's first hide.
        links->ChBoxTCPClick(1);
        links->ChBoxTCPClick(2);
        // The datagrams sent while switching the lines on are cleared, so eventsTo and the sent
        // list show only what the requests cause.
        network.clearSent();
    }

    std::unique_ptr<MonitorLinks> links;
    std::unique_ptr<RemoteCommands> commands;
    // Tags of the actions run so far, in call order, such as "setup 1" or "record 2 b".
    QStringList ran;
    bool windowVisible = false;
};

class Commands : public CommandsOn {
protected:
    Commands()
        : CommandsOn(1)
    {
    }
};

class CommandsOfLinesOneAndTwo : public CommandsOn {
protected:
    CommandsOfLinesOneAndTwo()
        : CommandsOn(0)
    {
    }
};

TEST_F(Commands, AnAnnouncingRepeaterIsInsertedThenConfirmed)
{
    settings.chkSameIp[0] = false; // to the address list
    make();
    commands->onMessage(1, "L3_APP_PLUGED->tivor-repeater");
    EXPECT_EQ(commands->statusPanel(1).text(), "Plugado: tivor-repeater");
    commands->onMessage(1, "L3_INSERT_IP->127.0.0.1:6601");
    clock.advance(100);
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6601"), "1");
    EXPECT_EQ(eventsTo(6601), QStringList { "L3_TIVOR_IP_INSERTED->127.0.0.1:6601" });
    EXPECT_EQ(global.readString(u"LINHAS_3e4", u"TCP/IP_L1"), "1");
    EXPECT_TRUE(ran.contains("setup 1"));
    // Once the address is listed, the same insert is answered with the connected message rather
    // than a second insert confirmation.
    commands->onMessage(1, "L3_INSERT_IP->127.0.0.1:6601");
    clock.advance(200);
    EXPECT_EQ(eventsTo(6601).last(), "L3_TIVOR_CONNECTED_WITH_SUCESS->");
}

TEST_F(Commands, TheRemovedRepeaterHearsOfIt)
{
    settings.chkSameIp[1] = false;
    addresses.set(4, "127.0.0.1:6604", true);
    make();
    commands->onMessage(2, "L4_REMOVE_IP->127.0.0.1:6604");
    // The status panel reads "Desconectado" as soon as the request is heard. The answer and the
    // removal of the key wait for the next tick.
    EXPECT_EQ(commands->statusPanel(2).text(), "Desconectado");
    clock.advance(100);
    EXPECT_EQ(eventsTo(6604), QStringList { "L4_TIVOR_IP_REMOVED->127.0.0.1:6604" });
    EXPECT_FALSE(configIp.keyExists(u"LISTAGEM_IP_LINHA_4", u"127.0.0.1:6604"));
}

TEST_F(Commands, OnlyTheFirstOfTheWindowCommandsRunsTheOthersAreDropped)
{
    make();
    commands->onMessage(1, "L3_OPEN_CONFIG->");
    commands->onMessage(1, "L3_START_DEVICE->");
    // The open request runs on this tick. The start request, queued behind it, is dropped and
    // never runs, even after 1000 ms more.
    clock.advance(100); // TimerCMD: 100 ms on lines 3-6
    EXPECT_EQ(ran, QStringList { "open" });
    clock.advance(1000);
    EXPECT_EQ(ran, QStringList { "open" });
    // With the window open, a new window command is not run at all.
    windowVisible = true;
    commands->onMessage(1, "L3_STOP_DEVICE->");
    clock.advance(1000);
    EXPECT_EQ(ran, QStringList { "open" }); // ignored while the window is open
}

TEST_F(CommandsOfLinesOneAndTwo, IconOnStoresAndShowsTheIconIconOffChangesNothing)
{
    make();
    commands->onMessage(1, "L1_ICON_VISIBLE->0");
    clock.advance(5);
    EXPECT_FALSE(global.keyExists(u"GLOBAL", u"IconVisible"));
    EXPECT_TRUE(ran.isEmpty());
    commands->onMessage(2, "L2_ICON_VISIBLE->1");
    clock.advance(5);
    EXPECT_EQ(global.readString(u"GLOBAL", u"IconVisible"), "1");
    EXPECT_EQ(ran, QStringList { "icon" });
}

TEST_F(Commands, IconRequestOnLinesThreeToSixOnlySavesTheSettings)
{
    make();
    commands->onMessage(1, "L3_ICON_VISIBLE->1");
    clock.advance(100);
    EXPECT_FALSE(global.keyExists(u"GLOBAL", u"IconVisible"));
    EXPECT_TRUE(ran.isEmpty());
}

// Start-recording, stop-recording, and remove and insert each run for
// both lines in the one tick that reaches them.
TEST_F(CommandsOfLinesOneAndTwo, EachStepRunsForBothLinesInOneTick)
{
    make();
    commands->onMessage(1, "START_REC->a");
    commands->onMessage(2, "START_REC->b");
    commands->onMessage(1, "STOP_REC->");
    commands->onMessage(2, "STOP_REC->");
    commands->onMessage(1, "L1_INSERT_IP->127.0.0.1:6601");
    commands->onMessage(2, "L2_INSERT_IP->127.0.0.1:6602");
    clock.advance(5);
    EXPECT_EQ(ran, (QStringList { "record 1 a", "record 2 b" }));
    ran.clear();
    commands->onMessage(1, "L1_ICON_VISIBLE->0"); // a new request runs the timer again
    clock.advance(5);
    EXPECT_EQ(ran, (QStringList { "stop recording 1", "stop recording 2" }));
    commands->onMessage(1, "L1_ICON_VISIBLE->0");
    EXPECT_FALSE(configIp.keyExists(u"LISTAGEM_IP_LINHA_1", u"127.0.0.1:6601"));
    clock.advance(5);
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_1", u"127.0.0.1:6601"), "1");
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_2", u"127.0.0.1:6602"), "1");
}

TEST_F(Commands, InsertAndRemoveTakeOnlyAnAddressAndPort)
{
    settings.chkSameIp[0] = false;
    make();
    // Every payload is refused: no port, port 0, a port above 65535, an octet above 255, a host
    // name, a trailing CR LF with more text, trailing text after a space, and empty.
    const char *payloads[] = { "127.0.0.1", "127.0.0.1:0", "127.0.0.1:70000", "300.0.0.1:6601",
        "repeater.lan:6601", "127.0.0.1:6601\r\n[X]", "127.0.0.1:6601 x", "" };
    for (const char *payload : payloads) {
        SCOPED_TRACE(payload);
        commands->onMessage(1, QString("L3_INSERT_IP->") + payload);
        commands->onMessage(1, QString("L3_REMOVE_IP->") + payload);
        clock.advance(200);
        EXPECT_FALSE(configIp.sectionExists(u"LISTAGEM_IP_LINHA_3"));
        // A refused remove leaves the status panel alone, so it never shows "Desconectado".
        EXPECT_NE(commands->statusPanel(1).text(), "Desconectado");
    }
    EXPECT_TRUE(eventsTo(6601).isEmpty());
}

TEST_F(Commands, RequestsFromOutsideThisMachinesNetworksAreIgnoredUnlessAllowed)
{
    settings.chkSameIp[0] = false;
    make();
    const int port = links->link(1).a5Local_Port();
    // Unlike onMessage, this goes through the network. It injects a data frame on link 1's local
    // port from the given source, delivers it, then gives one 200 ms advance so TimerCMD can run.
    const auto request = [&](const QString &text, const QString &from) {
        network.inject(repeater::dataFrame(text), port, from);
        network.deliverPending();
        clock.advance(200);
    };
    request("L3_INSERT_IP->127.0.0.1:6601", "203.0.113.9");
    EXPECT_FALSE(configIp.keyExists(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6601"));
    request("L3_INSERT_IP->127.0.0.1:6601", "127.0.0.1");
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6601"), "1");

    request("L3_INSERT_IP->127.0.0.1:6602", "203.0.113.9");
    EXPECT_FALSE(configIp.keyExists(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6602"));
    // With AcceptCommandsFrom set to "any", the same outside source is accepted.
    global.writeString(u"GLOBAL", u"AcceptCommandsFrom", u"any");
    request("L3_INSERT_IP->127.0.0.1:6602", "203.0.113.9");
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6602"), "1");
}

TEST_F(Commands, ALineWithMessagesToSendIgnoresRequests)
{
    settings.chkSameIp[0] = false;
    make();
    const int port = links->link(1).a5Local_Port();
    const auto request = [&](const QString &text) {
        network.inject(repeater::dataFrame(text), port);
        network.deliverPending();
    };
    links->SendDataIP(1, "L3_RING_COUNT->1");
    links->SendDataIP(1, "L3_RING_COUNT->2");
    request("L3_INSERT_IP->127.0.0.1:6601"); // heard while line 3 still sends
    clock.advance(200);
    EXPECT_FALSE(configIp.keyExists(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6601"));
    request("L3_INSERT_IP->127.0.0.1:6601");
    clock.advance(200);
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_3", u"127.0.0.1:6601"), "1");
}

// A flood of insert requests: the list stops growing at its cap (the
// file is not rewritten for a refused insert nor for an address already
// listed), and the answers waiting for the flooding source stay bounded
// while a line's own event still leaves within a second.
TEST_F(CommandsOfLinesOneAndTwo, AFloodOfInsertsIsBounded)
{
    settings.chkSameIp[0] = false;
    make();
    settings.tcpIp = {true, true};
    const int port = links->link(1).a5Local_Port();
    // The file's modification time shows whether a request rewrote ConfigIP.
    const auto modified = [this] { return QFileInfo(configIp.path()).fileTime(QFileDevice::FileModificationTime); };
    // The list is filled to one below its cap. The two octets keep every entry distinct and the
    // last one between 1 and 250; for example i = 250 gives 10.1.1.1.
    for (int i = 0; i < RemoteCommands::kMaxAddressesPerLine - 1; ++i)
        addresses.set(1, QStringLiteral("10.1.%1.%2:6601").arg(i / 250).arg(i % 250 + 1), true);
    const auto request = [&](const QString &address) {
        network.inject(repeater::dataFrame("L1_INSERT_IP->" + address), port, "127.0.0.1");
        network.deliverPending();
        clock.advance(5);
        clock.advance(5);
    };
    request("127.0.0.1:6601"); // the last place
    EXPECT_EQ(configIp.readString(u"LISTAGEM_IP_LINHA_1", u"127.0.0.1:6601"), "1");
    // A snapshot of the whole file at the cap. Later refused inserts must leave it byte for byte
    // the same.
    const QString full = QString::fromLatin1(configIp.read().serialize());
    for (int i = 0; i < 500; ++i)
        request(QStringLiteral("192.168.%1.%2:6601").arg(i / 200).arg(i % 200 + 1));
    EXPECT_EQ(configIp.keys(u"LISTAGEM_IP_LINHA_1").size(), RemoteCommands::kMaxAddressesPerLine);
    EXPECT_EQ(QString::fromLatin1(configIp.read().serialize()), full);

    // A known address is confirmed without rewriting the file.
    const QDateTime before = modified();
    // The 20 ms pause makes any rewrite in the loop show a later modification time than before.
    QThread::msleep(20);
    for (int i = 0; i < 200; ++i)
        request("127.0.0.1:6601");
    EXPECT_EQ(modified(), before);
    EXPECT_LE(queue.pending(), SendQueue::kMaxAnswersPerSource + 1);
    EXPECT_GT(queue.droppedAnswers(), 0);

    // The line's own event, queued now, leaves within a second.
    network.clearSent();
    links->SendDataIP(1, "L1_RING_COUNT->1");
    int waited = 0;
    // The wait allows up to 2000 ms in 5 ms steps, so a late event is measured instead of cut off.
    // The limit checked below is 1000 ms.
    while (!eventsTo(6601).contains("L1_RING_COUNT->1") && waited < 2000) {
        clock.advance(5);
        waited += 5;
    }
    EXPECT_TRUE(eventsTo(6601).contains("L1_RING_COUNT->1"));
    EXPECT_LE(waited, 1000);
}

} // namespace
