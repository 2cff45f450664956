// The send queue: order, 25 ms pacing across lines, recipients fixed when
// queued, the peer restored, the flush before exit; the address and
// private lists.
#include "dispatch/addresslist.h"
#include "dispatch/privatelist.h"
#include "dispatch/sendqueue.h"
#include "platform/errorreports.h"
#include "repeater/memorynetwork.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::dispatch;
using tivor::repeater::MemoryNetwork;
using tivor::repeater::TTivorRepeater;

namespace {

class Queue : public ::testing::Test {
protected:
    std::unique_ptr<TTivorRepeater> link(int port)
    {
        auto l = std::make_unique<TTivorRepeater>(TTivorRepeater::Services { &clock, network.endpoints(),
            [] { return QStringLiteral("127.0.0.1"); }, QStringLiteral("tivorline"), {} });
        l->setA9HostTivor(true);
        l->setA5Local_Port(port);
        l->setA3Remote_IP("10.9.9.9");
        l->setA4Remote_Port(7000);
        return l;
    }
    // The text of a datagram is taken as the bytes from offset 2 up to the first '@'.
    QString text(const MemoryNetwork::Sent &s) const
    {
        return QString::fromLatin1(s.datagram.mid(2, s.datagram.indexOf('@') - 2));
    }

    test::FakeClock clock;
    MemoryNetwork network;
    // The queue is paced by the fake clock, so nothing leaves between sends unless a test advances
    // it.
    SendQueue queue { clock };
};

// Answers to one source's requests are bounded, the oldest dropped first;
// the lines' own events and other sources' answers are never dropped, and
// what is left leaves in order.
TEST_F(Queue, AnswersOfOneSourceAreBoundedTheOldestDropped)
{
    auto line1 = link(3821);
    const QList<Recipient> to = {{"127.0.0.1", 6511}};
    queue.enqueue(line1.get(), to, "E0");
    queue.enqueue(line1.get(), to, "other", "10.0.0.2");
    for (int i = 0; i < 100; ++i) {
        queue.enqueue(line1.get(), to, QStringLiteral("A%1").arg(i), "10.0.0.1");
        if (i == 50)
            queue.enqueue(line1.get(), to, "E1");
    }
    EXPECT_EQ(queue.droppedAnswers(), 100 - 1 - SendQueue::kMaxAnswersPerSource + 1);
    // 5000 ms is far more than the queue needs at one message per 25 ms.
    clock.advance(5000);
    QStringList texts;
    for (const auto &s : network.sent())
        texts << text(s);
    QStringList expected{"other", "E1"};
    for (int i = 100 - SendQueue::kMaxAnswersPerSource; i < 100; ++i)
        expected << QStringLiteral("A%1").arg(i);
    // "E0" left at once, before the rest was queued.
    expected.prepend("E0");
    EXPECT_EQ(texts, expected);
}

TEST_F(Queue, AFailedSendReachesTheErrorHandlerOnceAndTheOthersStillGetTheMessage)
{
    QStringList reports;
    const QMetaObject::Connection c = QObject::connect(&ErrorReports::instance(), &ErrorReports::reported,
        [&](const QString &message, const QString &className) { reports << className + ": " + message; });
    auto line1 = link(3821);
    // Ports 70000 and 70001 are out of range, so those two sends fail. The expected list below
    // holds a single report for them.
    queue.enqueue(line1.get(), { { "127.0.0.1", 70000 }, { "127.0.0.1", 70001 }, { "127.0.0.1", 6511 } }, "M");
    clock.advance(30);
    // The connection is cut before the checks, so the lambda that captures reports is never called
    // after this point.
    QObject::disconnect(c);
    EXPECT_EQ(reports, QStringList { "RepeaterError: Erro #3820 : TTivorRepeater.SendData()" });
    ASSERT_FALSE(network.sent().isEmpty());
    EXPECT_EQ(network.sent().last().port, 6511);
    EXPECT_EQ(text(network.sent().last()), "M");
}

TEST_F(Queue, NineteenMessagesOfTwoLinesLeaveInOrderTwentyFiveMillisecondsApart)
{
    auto line1 = link(3821), line2 = link(3822);
    for (int i = 0; i < 19; ++i) {
        TTivorRepeater *l = i % 2 ? line2.get() : line1.get();
        queue.enqueue(l, { { "127.0.0.1", 6511 + i % 2 } }, QStringLiteral("M%1").arg(i));
    }
    QList<qint64> times;
    qsizetype seen = network.sent().size();
    // The clock moves 1 ms at a time and records the fake time at which each new datagram appears.
    // 19 messages spaced 25 ms apart take 18 × 25 = 450 ms, inside the 600 ms limit.
    for (int ms = 0; ms <= 600 && times.size() < 19; ++ms) {
        while (seen < network.sent().size()) {
            times.append(clock.monotonicMs());
            ++seen;
        }
        clock.advance(1);
    }
    ASSERT_EQ(network.sent().size(), 19);
    for (int i = 0; i < 19; ++i) {
        EXPECT_EQ(text(network.sent()[i]), QStringLiteral("M%1").arg(i));
        // The source port alternates between 3821 and 3822, so each message left from the port of
        // the line it was queued on.
        EXPECT_EQ(network.sent()[i].fromPort, 3821 + i % 2);
    }
    for (int i = 1; i < times.size(); ++i)
        EXPECT_GE(times[i] - times[i - 1], 25);
    EXPECT_LT(times.last(), 600);
}

TEST_F(Queue, RecipientsAreFixedWhenQueuedAndThePeerComesBack)
{
    auto line1 = link(3821);
    queue.enqueue(line1.get(), { { "127.0.0.1", 6511 }, { "192.168.0.5", 6600 } }, "L1_RING_COUNT->1");
    queue.enqueue(line1.get(), { { "127.0.0.1", 6520 } }, "L1_RING_COUNT->2");
    clock.advance(30);
    // The first message has two recipients and becomes two datagrams, so three datagrams leave in
    // all.
    ASSERT_EQ(network.sent().size(), 3);
    EXPECT_EQ(network.sent()[0].port, 6511);
    EXPECT_EQ(network.sent()[1].host, "192.168.0.5");
    EXPECT_EQ(network.sent()[2].port, 6520);
    EXPECT_EQ(line1->a3Remote_IP(), "10.9.9.9");
    EXPECT_EQ(line1->a4Remote_Port(), 7000);
    EXPECT_TRUE(line1->LinkUp()); // the send forces the link up and leaves it so
}

TEST_F(Queue, FlushSendsEverythingAtOnce)
{
    auto line1 = link(3821);
    for (int i = 0; i < 10; ++i)
        queue.enqueue(
            line1.get(), { { "127.0.0.1", 6511 } }, QStringLiteral("L1_DISABLED: SoundBoard - %1").arg(i));
    // Flush sends everything within the deadline without the clock moving, so no 25 ms pacing
    // applies.
    queue.flush(QDeadlineTimer(2000));
    EXPECT_EQ(network.sent().size(), 10);
    EXPECT_EQ(queue.pending(), 0);
}

TEST(AddressList, TickedEntriesInFileOrder)
{
    QTemporaryDir dir;
    ProfileFile ini(dir.filePath("ConfigIP.ini"));
    AddressList list(ini);
    list.set(1, "192.168.0.7:6511", true);
    list.set(1, "192.168.0.8:6511", false);
    list.set(1, "10.0.0.2:abc", true);
    list.set(2, "10.0.0.3:6512", true);
    // Only ticked entries become recipients, in the order they were written. A port that is not a
    // number gives 0.
    EXPECT_EQ(list.recipients(1), (QList<Recipient> { { "192.168.0.7", 6511 }, { "10.0.0.2", 0 } }));
    list.remove(1, "192.168.0.7:6511");
    EXPECT_EQ(list.entries(1).size(), 2);
    EXPECT_TRUE(list.exists(2));
    EXPECT_FALSE(list.exists(3));
}

TEST(PrivateList, OnlyTickedNumbersArePrivate)
{
    QTemporaryDir dir;
    // A folder that cannot be made: a file stands in its place.
    QFile blocker(dir.filePath("blocked"));
    // A plain file named "blocked" makes the folder that ConfigPriv.ini needs impossible to
    // create, so apply returns false.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    ProfileFile blocked(dir.filePath("blocked/ConfigPriv.ini"));
    EXPECT_FALSE(PrivateList(blocked).apply({ { "1133334444", true } }, true));

    // The backup folder does not exist yet: applying makes it.
    ProfileFile ini(dir.filePath("TIVOR-AUTO_BACKUP/ConfigPriv.ini"));
    PrivateList list(ini);
    ASSERT_TRUE(list.apply({ { "1133334444", true }, { "2133335555", false } }, false));
    EXPECT_TRUE(list.contains("1133334444"));
    EXPECT_FALSE(list.contains("2133335555"));
    // A fresh PrivateList reads back from the file. numbers holds only ticked entries, entries
    // holds both, and permitManual reads back false, as passed to apply.
    const PrivateList again(ini);
    EXPECT_EQ(again.numbers(), QStringList { "1133334444" });
    EXPECT_EQ(again.entries().size(), 2);
    EXPECT_FALSE(again.permitManual());
}

} // namespace
