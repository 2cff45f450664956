// tivor-repeater as its users run it: a hostile datagram, the texts it
// sends once linked, the host side's answers, and arguments out of range.
#include "repeater/frames.h"
#include "support/privatebus.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QProcess>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

class RepeaterTool : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0)); }
    void TearDown() override
    {
        tool.kill();
        tool.waitForFinished(5000);
    }

    void start(const QStringList &args)
    {
        tool.setProcessChannelMode(QProcess::SeparateChannels);
        tool.start(test::binDir() + "/tivor-repeater", args);
        ASSERT_TRUE(tool.waitForStarted(5000));
    }

    // The texts of the data frames the peer receives within ms, and where
    // the first came from.
    QStringList receive(int ms, int wanted = 1000)
    {
        QStringList texts;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms && texts.size() < wanted) {
            peer.waitForReadyRead(20);
            while (peer.hasPendingDatagrams()) {
                const QNetworkDatagram d = peer.receiveDatagram();
                toolPort = d.senderPort();
                times << t.elapsed();
                const QByteArray bytes = d.data();
                if (bytes.startsWith("&&"))
                    texts << QString::fromLatin1(bytes.mid(2, bytes.indexOf('@') - 2));
            }
        }
        return texts;
    }
    void sendToTool(const QString &text) { peer.writeDatagram(repeater::dataFrame(text), QHostAddress::LocalHost, toolPort); }

    QProcess tool;
    QUdpSocket peer;
    quint16 toolPort = 0;
    QList<qint64> times;
};

// "_IP_REMOVED->" of its own line rebinds the endpoint that delivers it:
// the client goes on, reports the removal and ends cleanly.
TEST_F(RepeaterTool, AClientSurvivesTheRemovalOfItsAddress)
{
    start({"--line", "1", "--port", "0", "--connect", QStringLiteral("127.0.0.1:%1").arg(peer.localPort())});
    ASSERT_FALSE(receive(3000, 1).isEmpty()) << "no announcement";
    QByteArray datagram = "&&L1_IP_REMOVED->1.2.3.4:5@";
    datagram.resize(150, 'K');
    for (int i = 0; i < 3; ++i)
        peer.writeDatagram(datagram, QHostAddress::LocalHost, toolPort);
    EXPECT_FALSE(tool.waitForFinished(1000)) << tool.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(tool.readAllStandardOutput());
    EXPECT_TRUE(out.contains("L1_REPEATER_DISCONNECTED !")) << out.toStdString();
    tool.terminate();
    ASSERT_TRUE(tool.waitForFinished(5000));
    EXPECT_EQ(tool.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tool.exitCode(), 0);
}

// The --send texts go out once, when the link first comes up, however
// often the host confirms it.
TEST_F(RepeaterTool, AClientSendsItsTextsOnce)
{
    start({"--line", "2", "--port", "0", "--connect", QStringLiteral("127.0.0.1:%1").arg(peer.localPort()), "--send",
           "L2_OPEN_CONFIG->", "--send", "L2_START->"});
    ASSERT_FALSE(receive(3000, 1).isEmpty());
    QStringList received;
    for (int i = 0; i < 3; ++i) {
        sendToTool("L2_TIVOR_CONNECTED_WITH_SUCESS->");
        received += receive(400);
    }
    EXPECT_EQ(received.count("L2_OPEN_CONFIG->"), 1) << received.join('\n').toStdString();
    EXPECT_EQ(received.count("L2_START->"), 1);
}

// --host answers a repeater as Tivorline does: the address inserted on
// the first announcement, the success answer on the next, then its texts,
// 25 ms apart.
TEST_F(RepeaterTool, TheHostAnswersAsTivorlineDoes)
{
    start({"--host", "--line", "3", "--port", "0", "--connect", QStringLiteral("127.0.0.1:%1").arg(peer.localPort()),
           "--send", "L3_RING_COUNT->1", "--send", "L3_RING_COUNT->2"});
    for (int turn = 0; turn < 150 && toolPort == 0; ++turn) // the call frame
        receive(20);
    ASSERT_NE(toolPort, 0);
    const QString address = QStringLiteral("127.0.0.1:%1").arg(peer.localPort());
    sendToTool("L3_APP_PLUGED->repeater");
    sendToTool("L3_INSERT_IP->" + address);
    EXPECT_EQ(receive(1000, 1), QStringList{"L3_TIVOR_IP_INSERTED->" + address});
    sendToTool("L3_INSERT_IP->" + address);
    times.clear();
    const QStringList answers = receive(1000, 3);
    EXPECT_EQ(answers, (QStringList{"L3_TIVOR_CONNECTED_WITH_SUCESS->", "L3_RING_COUNT->1", "L3_RING_COUNT->2"}));
    ASSERT_EQ(times.size(), 3);
    EXPECT_GE(times[2] - times[0], 2 * 25 - 5);
    sendToTool("L3_INSERT_IP->" + address); // confirmed again, texts not again
    EXPECT_EQ(receive(500), QStringList{"L3_TIVOR_CONNECTED_WITH_SUCESS->"});
}

TEST(RepeaterToolArguments, OutOfRangeIsRefusedWithStatus2)
{
    const QStringList ok = {"--line", "1", "--port", "0", "--connect", "127.0.0.1:6511"};
    const struct {
        QStringList args;
        const char *named;
    } rows[] = {
        {{"--line", "0", "--port", "0", "--connect", "127.0.0.1:6511"}, "--line"},
        {{"--line", "7", "--port", "0", "--connect", "127.0.0.1:6511"}, "--line"},
        {{"--line", "x", "--port", "0", "--connect", "127.0.0.1:6511"}, "--line"},
        {{"--line", "1", "--port", "70000", "--connect", "127.0.0.1:6511"}, "--port"},
        {{"--line", "1", "--port", "-1", "--connect", "127.0.0.1:6511"}, "--port"},
        {{"--line", "1", "--port", "0", "--connect", "127.0.0.1:99999"}, "--connect"},
        {{"--line", "1", "--port", "0", "--connect", "127.0.0.1"}, "--connect"},
        {ok + QStringList{"--exit-after", "-5"}, "--exit-after"},
        {ok + QStringList{"--exit-after", "abc"}, "--exit-after"},
        {ok + QStringList{"--exit-after", "99999999999999999999"}, "--exit-after"},
        {{"--line", "1", "--port", "0"}, "--connect"},
    };
    for (const auto &row : rows) {
        QProcess p;
        p.start(test::binDir() + "/tivor-repeater", row.args);
        ASSERT_TRUE(p.waitForFinished(5000)) << row.args.join(' ').toStdString();
        EXPECT_EQ(p.exitCode(), 2) << row.args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardError().contains(row.named)) << row.args.join(' ').toStdString();
    }
    QProcess quick; // in range: ends when told to
    quick.start(test::binDir() + "/tivor-repeater", ok + QStringList{"--exit-after", "200"});
    ASSERT_TRUE(quick.waitForFinished(5000));
    EXPECT_EQ(quick.exitCode(), 0);
}

} // namespace
