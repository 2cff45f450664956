// Links over real UDP on loopback: the whole conversation between a host
// and a client, a port already taken, an unanswered client, and a flood
// of junk that must neither crash the link nor hide the real messages.
#include "eventlog.h"

#include "repeater/frames.h"
#include "repeater/tivorrepeater.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QThread>
#include <QNetworkDatagram>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <atomic>

using namespace tivor;
using namespace tivor::repeater;

namespace {

// Binds a probe to port 0 so the system picks a port, then returns that number. The probe closes
// on return, so nothing holds the port afterwards.
int freePort()
{
    QUdpSocket probe;
    probe.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress);
    return probe.localPort();
}

// Pumps Qt events in 5 ms slices until done() holds or ms pass. done() is checked once more at the
// end, so a condition met right at the deadline still counts.
template <typename Pred>
bool waitUntil(Pred done, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// The fourth service string is the name the announcement carries, seen as
// "L1_APP_PLUGED->tivorline" in WholeConversation. Role and line are set before the port; setting
// the port can throw RepeaterError, as PortAlreadyTakenRaises3815 shows.
std::unique_ptr<TTivorRepeater> link(bool host, int line, int port, Clock *clock = nullptr)
{
    auto l = std::make_unique<TTivorRepeater>(
        TTivorRepeater::Services{clock, {}, [] { return QStringLiteral("127.0.0.1"); }, QStringLiteral("tivorline"), {}});
    l->setA9HostTivor(host);
    l->setA0NumberLine(line);
    l->setA5Local_Port(port);
    return l;
}

TEST(RepeaterUdp, WholeConversation)
{
    const int hostPort = freePort();
    const int clientPort = freePort();
    auto host = link(true, 1, hostPort);
    auto client = link(false, 1, clientPort);
    test::EventLog hostLog(*host), clientLog(*client);

    // The host's owner answers an announcement as Tivorline does.
    QObject::connect(host.get(), &TTivorRepeater::a7OnAllEvents, [&](const QString &text) {
        // The host answers the announcement with two messages. These become the client's second
        // and third event lines, which the wait below counts on.
        if (text.startsWith("L1_INSERT_IP->")) {
            host->SendData("L1_TIVOR_IP_INSERTED->");
            host->SendData("L1_TIVOR_CONNECTED_WITH_SUCESS->");
        }
    });

    ASSERT_TRUE(client->ConnectTo(QStringLiteral("127.0.0.1:%1").arg(hostPort), 1));
    // Three lines: the awaiting notice plus the two answers.
    ASSERT_TRUE(waitUntil([&] { return clientLog.lines.size() >= 3; }, 5000));
    EXPECT_TRUE(client->isEnabled());
    EXPECT_FALSE(client->isAnnouncing());
    EXPECT_TRUE(host->LinkUp());
    EXPECT_EQ(host->a4Remote_Port(), clientPort);
    EXPECT_EQ(hostLog.lines, (QStringList{"a7OnAllEvents(L1_APP_PLUGED->tivorline)",
                                          QStringLiteral("a7OnAllEvents(L1_INSERT_IP->127.0.0.1:%1)").arg(clientPort)}));
    EXPECT_EQ(clientLog.lines, (QStringList{"a7OnAllEvents(L1_AWAITING_FOR_TIVOR)",
                                            "a7OnAllEvents(L1_TIVOR_IP_INSERTED->)",
                                            "a7OnAllEvents(L1_TIVOR_CONNECTED_WITH_SUCESS->)"}));

    clientLog.lines.clear();
    // Seven messages give eight lines. The ring raises two events, and the filter end raises
    // a0OnDataFriends built from the DATA_ fields sent before it, where the other DATA_ lines
    // raise plain text.
    for (const char *text : {"L1_RING_COUNT->1", "L1_DMTFKEY->5", "DATA_FILTER_ID_INIT->R", "DATA_CODAREA->11",
                             "DATA_PHONE->3333-4444", "DATA_NAME->", "DATA_FILTER_ID_END->Recebida"})
        host->SendData(text);
    ASSERT_TRUE(waitUntil([&] { return clientLog.lines.size() >= 8; }));
    EXPECT_EQ(clientLog.lines, (QStringList{"a6OnRing(1,1)", "a8OnSTatusEvent(1,RING_COUNT)", "a4OnKeyEvent(1,5)",
                                            "a7OnAllEvents(DATA_FILTER_ID_INIT->R)", "a7OnAllEvents(DATA_CODAREA->11)",
                                            "a7OnAllEvents(DATA_PHONE->3333-4444)", "a7OnAllEvents(DATA_NAME->)",
                                            "a0OnDataFriends(R,,,,11,3333-4444,,,,,Recebida)"}));
    // Built from DATA_CODAREA "11" and DATA_PHONE "3333-4444".
    EXPECT_EQ(client->displayText(), "(11) 3333-4444");

    // The host hangs up: one finish frame each way, then both are down.
    host->setA7Calling(false);
    ASSERT_TRUE(waitUntil([&] { return !client->LinkUp(); }));
    EXPECT_FALSE(host->LinkUp());
}

TEST(RepeaterUdp, PortAlreadyTakenRaises3815)
{
    QUdpSocket other;
    // DontShareAddress keeps the port exclusive, so the link's bind to it must fail.
    ASSERT_TRUE(other.bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::DontShareAddress));
    // The link first binds to a free port and is then moved onto the taken one.
    auto l = link(true, 1, freePort());
    try {
        l->setA5Local_Port(other.localPort());
        FAIL() << "no error";
    } catch (const RepeaterError &error) {
        // The message starts with code #3815 and the port number, the same form the master's
        // conflict handler looks for.
        EXPECT_TRUE(error.message().startsWith("#3815\r\nErro ao se conectar á porta:" + QString::number(other.localPort())));
    }
    // A failed move leaves the link with no active endpoint at all.
    EXPECT_FALSE(l->isEndpointActive());
}

TEST(RepeaterUdp, UnansweredClientSendsTenPairs)
{
    // Time moves only when the test advances this clock: 12 ticks of one second each.
    test::FakeClock clock;
    QUdpSocket silentHost;
    ASSERT_TRUE(silentHost.bind(QHostAddress::LocalHost, 0));
    auto client = link(false, 2, freePort(), &clock);
    test::EventLog log(*client);
    client->ConnectTo(QStringLiteral("127.0.0.1:%1").arg(silentHost.localPort()), 2);
    QStringList received;
    for (int tick = 0; tick < 12; ++tick) {
        clock.advance(1000);
        waitUntil([&] { return !silentHost.hasPendingDatagrams(); }, 50);
        QCoreApplication::processEvents();
        while (silentHost.hasPendingDatagrams()) {
            const QByteArray d = silentHost.receiveDatagram().data();
            // Each datagram is cut at its first '@' and read as Latin-1. A datagram without '@' is
            // kept whole, because indexOf gives -1 and left(-1) returns everything.
            received.append(QString::fromLatin1(d.left(d.indexOf('@'))));
        }
    }
    ASSERT_FALSE(received.isEmpty());
    EXPECT_TRUE(received.takeFirst().startsWith("I127.0.0.1P")); // the call frame
    // After the call frame, 20 datagrams remain: ten announcements and ten others, one pair per
    // second until the client gives up.
    EXPECT_EQ(received.size(), 20);
    EXPECT_EQ(received.count("&&L2_APP_PLUGED->tivorline"), 10);
    EXPECT_EQ(log.lines.last(), "a7OnAllEvents(ERROR_TIVOR_NOT_SENDING_FOR_L2)");
}

// AddressSanitizer keeps freed memory in quarantine: resident memory then
// says nothing of what the code holds.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemorySlackKiB = 1024 * 1024;
#else
// 64 MiB of growth is allowed normally, and 1 GiB under AddressSanitizer.
constexpr long kMemorySlackKiB = 64 * 1024;
#endif

// Reads the VmRSS figure in KiB, so "VmRSS:   123456 kB" gives 123456. Where the file can't be
// opened, both readings are 0 and the difference is 0.
long residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Bytes waiting in the receive queue of the UDP socket bound to port.
long receiveQueueBytes(int port)
{
    // Each line of this Linux table holds the local "hexIP:hexPort" in column 1 and
    // "tx_queue:rx_queue" in hex in column 4. Only IPv4 sockets are listed, and 0 is returned when
    // nothing matches.
    QFile udp("/proc/net/udp");
    if (!udp.open(QIODevice::ReadOnly))
        return 0;
    // The port is written in upper-case hex padded to four digits: 3821 becomes ":0EED" and 80
    // becomes ":0050".
    const QByteArray wanted = ':' + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray &line : udp.readAll().split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() > 4 && f[1].endsWith(wanted))
            return f[4].split(':').value(1).toLong(nullptr, 16);
    }
    return 0;
}

// 100,000 datagrams of random sizes and bytes from another thread, mixed
// with real messages at least 5 ms apart: every real message raises its
// event, in order, and memory stays bounded.
TEST(RepeaterUdp, FloodOfJunk)
{
    const int port = freePort();
    auto host = link(true, 1, port);
    // Keeps the text after the 10-character "L1_VALID->" prefix, so arrival order can be compared
    // with send order.
    QStringList indexes;
    QObject::connect(host.get(), &TTivorRepeater::a7OnAllEvents, [&](const QString &text) {
        if (text.startsWith("L1_VALID->"))
            indexes.append(text.mid(10));
    });
    const long before = residentKiB();
    qsizetype maxQueued = 0;

    constexpr int kJunk = 100'000;
    constexpr int kValid = 200;
    // Set by the sender thread and read by the main thread, hence atomic.
    std::atomic<bool> done{false};
    std::unique_ptr<QThread> sender(QThread::create([&] {
        QUdpSocket out;
        // A fixed seed makes the junk the same on every run.
        QRandomGenerator rng(7);
        int valid = 0;
        QElapsedTimer sinceValid;
        sinceValid.start();
        for (int i = 0; i < kJunk; ++i) {
            // Sizes run from 1 to 300 bytes, since the upper bound is exclusive.
            QByteArray junk(rng.bounded(1, 301), Qt::Uninitialized);
            for (char &c : junk)
                c = static_cast<char>(rng.bounded(256));
            out.writeDatagram(junk, QHostAddress::LocalHost, port);
            // A flood, not a wall: the kernel drops what overflows its
            // buffer, real messages included, whatever the receiver does.
            for (int wait = 0; i % 50 == 0 && receiveQueueBytes(port) > 64 * 1024 && wait < 10'000; ++wait)
                QThread::usleep(200);
            // At least 5 ms pass between valid messages. Any not sent during the junk follow at 5
            // ms intervals below.
            if (valid < kValid && sinceValid.elapsed() >= 5) {
                out.writeDatagram(dataFrame(QStringLiteral("L1_VALID->%1").arg(valid++)), QHostAddress::LocalHost, port);
                sinceValid.restart();
            }
        }
        while (valid < kValid) {
            QThread::msleep(5);
            out.writeDatagram(dataFrame(QStringLiteral("L1_VALID->%1").arg(valid++)), QHostAddress::LocalHost, port);
        }
        done = true;
    }));
    sender->start();
    // Samples the host's queue on every pass to find its peak, for up to 120 s.
    waitUntil([&] {
        maxQueued = std::max(maxQueued, host->pendingDatagrams());
        return done.load() && indexes.size() >= kValid;
    }, 120'000);
    // Joins the thread before the locals it captured go out of scope.
    sender->wait();

    QStringList expected;
    for (int i = 0; i < kValid; ++i)
        expected.append(QString::number(i));
    // Exactly 0 to 199 in order, with no loss, duplicates or reordering.
    EXPECT_EQ(indexes, expected);
    EXPECT_LE(maxQueued, 4096);
    EXPECT_LT(residentKiB() - before, kMemorySlackKiB);
}

// A client under a flood of junk and of every tag with "_IP_REMOVED->",
// "~", "^" and "|" at random places: each "_IP_REMOVED->" of its own
// line rebinds the very endpoint that delivers it, which must survive.
TEST(RepeaterUdp, ClientSurvivesAFloodOfTagsAndRebinds)
{
    test::FakeClock clock;
    auto client = link(false, 1, freePort(), &clock);
    int events = 0;
    QObject::connect(client.get(), &TTivorRepeater::a7OnAllEvents, [&](const QString &) { ++events; });
    const QStringList tags = {"L1_IP_REMOVED->1.2.3.4:5", "L1_IP_INSERTED->", "L1_TIVOR_CONNECTED_WITH_SUCESS",
                              "L1_HANDSHAKE_I127.0.0.1P6511", "PING", "DATA_FILTER_ID_INIT->R", "DATA_NAME->x",
                              "DATA_FILTER_ID_END->", "L1_DMTFKEY_INIT->A", "L1_DMTFKEY->1",
                              "L1_NUMBER_FORMAT_DTMF->8(11)3333-4444", "L1_NUMBER_FORMAT_FSK->8(11)3333-4444",
                              "L1_INDEX_PHONE->1133334444", "L1_DETECT_PHONE->8113333-4444", "L1_STATUS_DIALTONE",
                              "L1_STATUS_DIALLING", "L2_OFF_HOOK", "L1_CALLER_FSK", "L1_CALLER_DTMF",
                              "L1_RING_COUNT->2", "L1_REC_FILE_START->a.mp3#10", "L1_REC_FILE_STOP->a.mp3#10"};
    const char marks[] = {'~', '^', '|'};
    // A fixed seed makes the run repeatable.
    QRandomGenerator rng(11);
    QUdpSocket out;
    const long before = residentKiB();
    int rebinds = 0;
    constexpr int kDatagrams = 100'000;
    for (int i = 0; i < kDatagrams; ++i) {
        QByteArray datagram;
        // Even datagrams are random junk of 1 to 300 bytes. Odd ones are tags, built up as shown
        // below.
        if (i % 2 == 0) {
            datagram.resize(rng.bounded(1, 301));
            for (char &c : datagram)
                c = static_cast<char>(rng.bounded(256));
        } else {
            QByteArray text = tags[rng.bounded(tags.size())].toLatin1();
            // One tag in four gets "_IP_REMOVED->" at a random position, either end included,
            // since the bound is size+1.
            if (rng.bounded(4) == 0)
                text.insert(rng.bounded(text.size() + 1), "_IP_REMOVED->");
            // Zero to two markers are then scattered the same way.
            for (int m = rng.bounded(3); m > 0; --m)
                text.insert(rng.bounded(text.size() + 1), marks[rng.bounded(3)]);
            datagram = dataFrame(QString::fromLatin1(text));
        }
        // The port is read again before each write, because any earlier datagram may have made the
        // client rebind.
        const int port = client->boundPort();
        ASSERT_GT(port, 0);
        out.writeDatagram(datagram, QHostAddress::LocalHost, static_cast<quint16>(port));
        // Every 64 datagrams, up to 20 turns of 2 ms run while bytes remain in the kernel queue or
        // in the client. Each turn also advances the clock by 5 ms.
        if (i % 64 == 63) {
            // Let the client take what came, events included.
            for (int turn = 0; turn < 20 && (receiveQueueBytes(port) > 0 || client->pendingDatagrams() > 0); ++turn) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
                clock.advance(5);
            }
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            // Counts at most one rebind per batch of 64, however many happened inside it.
            rebinds += client->boundPort() != port;
        }
    }
    EXPECT_GT(rebinds, 10);
    EXPECT_GT(events, 1000);
    EXPECT_LT(residentKiB() - before, kMemorySlackKiB);

    // Still a working client on its latest port.
    QStringList rings;
    QObject::connect(client.get(), &TTivorRepeater::a6OnRing,
                     [&](const QString &, int count) { rings << QString::number(count); });
    // Advances the clock until the client reports nothing pending, for at most 200 turns.
    for (int turn = 0; turn < 200 && client->pendingDatagrams() > 0; ++turn)
        clock.advance(5);
    out.writeDatagram(dataFrame("L1_RING_COUNT->3"), QHostAddress::LocalHost, static_cast<quint16>(client->boundPort()));
    // Each check advances the clock a further 5 ms.
    EXPECT_TRUE(waitUntil([&] {
        clock.advance(5);
        return rings.contains("3");
    }));
}

} // namespace
