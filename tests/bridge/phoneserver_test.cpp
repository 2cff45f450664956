// The server over real loopback sockets, time on a fake clock: the 350 ms
// turn, registrations and calls, lines in parts, and everything a
// misbehaving phone or a network scan sends. After each abuse the server
// serves the next phone.
#include "celvoxfixture.h"

#include <QRandomGenerator>

using namespace tivor;
using namespace tivor::test;

namespace {

// Each test gets a new form with the fake clock, so the 350 ms and 5 s limits are crossed only by
// fakeClock.advance.
class PhoneServerTest : public CelvoxFixture {
protected:
    void SetUp() override { create(); }

    // Waits until the server counts the new connection, so the clock advances that follow apply to
    // its turn.
    std::unique_ptr<Phone> accepted()
    {
        const int before = form->server().connectionCount();
        auto phone = connectPhone();
        EXPECT_TRUE(settle([&] { return form->server().connectionCount() == before + 1; }));
        return phone;
    }

    // Stays open while the event loop runs for a moment.
    bool staysOpen(Phone &phone) { return !phone.waitClosed(60); }

    // A call from a new phone is handled and delivered.
    void expectServed(const QString &number = "11987654321")
    {
        // Cleared first, so only this call's texts are checked.
        targets.sent.clear();
        auto phone = accepted();
        phone->sendLine("%Phone1=WHATSAPP<<" + number);
        ASSERT_TRUE(phone->waitClosed());
        // After the close, 200 ms on the fake clock lets the delivery run; before that no texts
        // are sent.
        fakeClock.advance(200);
        EXPECT_TRUE(targets.sent.contains("TfrmVocel/frmVocel/TEdit: " + number + ":WHATSAPP - (Voz)"))
            << targets.sent.join('\n').toStdString();
    }
};

TEST_F(PhoneServerTest, PhoneThatSendsNothingIsClosedAfter350ms)
{
    auto phone = accepted();
    // 349 ms keeps the connection open and one more closes it, so the turn is exactly 350 ms.
    fakeClock.advance(349);
    EXPECT_TRUE(staysOpen(*phone));
    fakeClock.advance(1);
    EXPECT_TRUE(phone->waitClosed());
    EXPECT_TRUE(settle([&] { return form->server().connectionCount() == 0; }));
    // Each abuse test ends like this, proving the next phone is still served.
    expectServed();
}

TEST_F(PhoneServerTest, RegistrationKeepsTheConnectionAndACallClosesIt)
{
    auto phone = accepted();
    phone->sendLine("#192.168.0.5$5000*Phone1!9=358123456789012>>CADASTRO");
    // A registration logs six lines.
    ASSERT_TRUE(settle([&] { return form->MemoLog().size() == 6; }));
    EXPECT_EQ(form->MemoLog().first(), "IP: 192.168.0.5");
    // The next turn starts with the line's handling.
    fakeClock.advance(199);
    EXPECT_TRUE(staysOpen(*phone));
    phone->sendLine("%Phone1=<<11987654321");
    EXPECT_TRUE(phone->waitClosed());
    // The call's log lines follow the registration's six, so the seventh entry, index 6, is its
    // first line.
    EXPECT_EQ(form->MemoLog().at(6), "Dispositivo: Phone1");
}

TEST_F(PhoneServerTest, LinesThatAreNeitherKeepTheConnectionForTheNextTurn)
{
    auto phone = accepted();
    // "hello" is Other and keeps the connection; the IMEI line handled at 300 ms starts a new
    // turn, so the phone stays open until 650 ms.
    phone->sendLine("hello");
    pump(50);
    fakeClock.advance(300);
    phone->sendLine("??358||");
    ASSERT_TRUE(settle([&] { return form->MemoLog() == QStringList { "IMEI: 358" }; }));
    fakeClock.advance(349);
    EXPECT_TRUE(staysOpen(*phone));
    fakeClock.advance(1);
    EXPECT_TRUE(phone->waitClosed());
}

TEST_F(PhoneServerTest, EmptyLineAndUnknownContactClose)
{
    // A bare line feed, blanks with a carriage return (empty after trimming), and an unknown
    // contact each close at once.
    for (const QByteArray &line :
        { QByteArray("\n"), QByteArray("  \r\n"), QString("Contato_não_localizado\n").toUtf8() }) {
        SCOPED_TRACE(line.toStdString());
        auto phone = accepted();
        phone->send(line);
        EXPECT_TRUE(phone->waitClosed());
    }
    EXPECT_TRUE(form->MemoLog().isEmpty());
    // None of them arms the send timer.
    EXPECT_FALSE(form->TimerSendCMD().isActive());
}

TEST_F(PhoneServerTest, LineInPartsIsWaitedForUntilItsEnd)
{
    auto phone = accepted();
    // An unfinished line holds the connection past the 350 ms turn; 4300 ms in, it is still open,
    // and finishing the line delivers the call.
    fakeClock.advance(300);
    phone->send("%Phone1=WHATS");
    pump(50);
    fakeClock.advance(4000);
    EXPECT_TRUE(staysOpen(*phone));
    phone->send("APP<<11987654321\r\n");
    EXPECT_TRUE(phone->waitClosed());
    EXPECT_EQ(form->EditFONE(), "987654321");
}

TEST_F(PhoneServerTest, LineNeverFinishedIsClosedAfterFiveSeconds)
{
    auto phone = accepted();
    phone->send("%Phone1=WHATSAPP<<119");
    pump(50);
    // An unfinished line may wait 5000 ms and no more; when it is closed, its part is dropped
    // without logging.
    fakeClock.advance(4999);
    EXPECT_TRUE(staysOpen(*phone));
    fakeClock.advance(1);
    EXPECT_TRUE(phone->waitClosed());
    EXPECT_TRUE(form->MemoLog().isEmpty());
    expectServed();
}

TEST_F(PhoneServerTest, HalfClosedPhoneIsClosedAndItsPartLineDropped)
{
    auto phone = accepted();
    phone->send("%Phone1=WHATSAPP<<11987654321"); // no line feed
    phone->socket->disconnectFromHost();
    // A part line with no line feed is discarded when the phone closes its side; nothing is
    // logged.
    EXPECT_TRUE(settle([&] { return form->server().connectionCount() == 0; }));
    EXPECT_TRUE(form->MemoLog().isEmpty());
    expectServed();
}

TEST_F(PhoneServerTest, MalformedInputClosesAndChangesNothing)
{
    // A fixed seed of 7 makes the 1 MiB the same on every run.
    QByteArray random(1 << 20, '\0');
    QRandomGenerator rng(7);
    for (char &c : random)
        c = static_cast<char>(rng.bounded(256));
    random[0] = '\xff'; // the first line is never valid text
    const struct {
        const char *name;
        QByteArray bytes;
        bool rejected;
    } rows[] = {
        { "70 KiB without a line feed", QByteArray(bridge::kMaxLineBytes + 6 * 1024, 'A'), true },
        { "a 64 KiB line", "%Phone1=WHATSAPP<<" + QByteArray(bridge::kMaxLineBytes, '1') + "\n", true },
        { "1 MiB of random bytes", random, true },
        { "NUL inside a call", QByteArray("%Phone1=WHATSAPP<<119\0 87654321\n", 32), true },
        { "Latin-1 text", "%Phone1=WHATSAPP*<>*ol\xe1<<11987654321\n", true },
        { "a TLS hello", QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\n", 12), true },
        { "an HTTP request", "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: scan\r\n\r\n", false },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const qint64 rejected = form->server().rejectedLineCount();
        auto phone = accepted();
        phone->send(row.bytes);
        EXPECT_TRUE(phone->waitClosed());
        EXPECT_EQ(form->server().rejectedLineCount() > rejected, row.rejected);
        EXPECT_TRUE(form->MemoLog().isEmpty()) << form->MemoLog().join('|').toStdString();
        EXPECT_FALSE(form->TimerSendCMD().isActive());
        // The form's record must still equal a default one.
        EXPECT_EQ(form->record(), bridge::CallRecord {});
    }
    expectServed();
}

TEST_F(PhoneServerTest, FloodOfShortLinesIsServedAndBounded)
{
    auto phone = accepted();
    QByteArray flood;
    // 200,000 short "ping" lines (1,000,000 bytes) come before the call, which must still be read
    // and delivered within 30 real seconds.
    for (int i = 0; i < 200'000; ++i)
        flood += "ping\n";
    flood += "%Phone1=TELEGRAM<<21987654321\n";
    phone->send(flood);
    EXPECT_TRUE(phone->waitClosed(30'000));
    fakeClock.advance(200);
    EXPECT_TRUE(targets.sent.contains("TfrmVocel/frmVocel/TEdit: 21987654321:TELEGRAM - (Voz)"));
}

TEST_F(PhoneServerTest, AtMost64ConnectionsTheRestClosedAtOnce)
{
    std::vector<std::unique_ptr<Phone>> phones;
    phones.reserve(64);
    for (int i = 0; i < 64; ++i)
        phones.push_back(accepted());
    // The 65th connection is closed and refused at once, with no fake time passing, while the 64
    // accepted stay open until their 350 ms turn ends.
    Phone extra(port());
    EXPECT_TRUE(extra.waitClosed(2000)); // no time passed on the clock
    EXPECT_EQ(form->server().refusedCount(), 1);
    EXPECT_EQ(form->server().connectionCount(), 64);
    for (auto &phone : phones)
        EXPECT_FALSE(phone->closed);
    fakeClock.advance(350);
    for (auto &phone : phones)
        EXPECT_TRUE(phone->waitClosed());
    expectServed();
}

TEST_F(PhoneServerTest, LogIsClearedWhenItPasses100Lines)
{
    auto phone = accepted();
    QByteArray lines;
    // One hundred IMEI lines fill the log to exactly 100 entries.
    for (int i = 1; i <= 100; ++i)
        lines += "??" + QByteArray::number(i) + "||\n";
    phone->send(lines);
    ASSERT_TRUE(settle([&] { return form->MemoLog().size() == 100; }));
    EXPECT_EQ(form->MemoLog().last(), "IMEI: 100");
    phone->sendLine("??101||");
    // The 101st line clears the log and its own entry isn't kept, so the next line starts a new
    // log.
    ASSERT_TRUE(settle([&] { return form->MemoLog().isEmpty(); }));
    phone->sendLine("??102||");
    ASSERT_TRUE(settle([&] { return form->MemoLog() == QStringList { "IMEI: 102" }; }));
}

TEST_F(PhoneServerTest, ChangingThePortEndsOpenConnectionsAndServesOnTheNewPort)
{
    auto phone = accepted();
    const quint16 old = port();
    // Port "0" leaves the system to pick a free port, so the new port differs from the old, and
    // the open phone is closed.
    form->setEditPortLocal("0");
    form->MudarPortaClick();
    EXPECT_TRUE(phone->waitClosed());
    ASSERT_TRUE(form->server().isListening());
    EXPECT_NE(port(), old);
    expectServed();
}

} // namespace
