// The server under load on loopback: a burst of idle connections, a
// hundred phones one after another, a hundred at once.
#include "celvoxfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>

using namespace tivor;
using namespace tivor::test;

namespace {

// Call i uses entry i % 5; the empty last entry is a call with no service, which originOf reports
// as "CELULAR".
const char *const kOrigins[] = { "WHATSAPP", "TELEGRAM", "MESSENGER", "FACEBOOK", "" };

// Call i: its own device, number and origin, so a delivery shows whether
// its parts belong together.
QString callLine(int i)
{
    // For i = 7 this gives "%Phone7=TELEGRAM<<11987600007": 7 % 5 = 2 picks TELEGRAM, and the
    // index is zero-padded to 5 digits, so every number has 11 digits.
    return QStringLiteral("%Phone%1=%2<<119876%3").arg(i).arg(kOrigins[i % 5]).arg(i, 5, 10, QChar('0'));
}
QString numberOf(int i)
{
    return QStringLiteral("119876%1").arg(i, 5, 10, QChar('0'));
}
QString originOf(int i)
{
    // The expected origin text: a named service gains " - (Voz)", and the empty one (i % 5 == 4)
    // is delivered as CELULAR.
    return i % 5 == 4 ? QStringLiteral("CELULAR") : QString::fromLatin1(kOrigins[i % 5]) + " - (Voz)";
}

// Resident memory in KiB from VmRSS; when the file can't be read, or the field is missing, the
// result is 0, so two such readings differ by 0.
qint64 residentKiB()
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QRegularExpression rss("VmRSS:\\s+(\\d+)");
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong();
}

class LoadTest : public CelvoxFixture { };

TEST_F(LoadTest, ThousandIdleConnections)
{
    // The real clock, because this test measures elapsed milliseconds with QElapsedTimer.
    create(&systemClock());
    constexpr int kPhones = 1000;
    std::vector<std::unique_ptr<Phone>> phones;
    std::vector<qint64> closedAt(kPhones, -1);
    QElapsedTimer clock;
    qint64 firstAccept = -1;
    // The time the first connection is counted; the 350 ms turn of the accepted connections is
    // measured from here.
    QObject::connect(&form->server(), &bridge::PhoneServer::connectionCountChanged, [&](int count) {
        if (count > 0 && firstAccept < 0)
            firstAccept = clock.elapsed();
    });
    clock.start();
    for (int i = 0; i < kPhones; ++i) {
        phones.push_back(std::make_unique<Phone>(port()));
        // Each phone's disconnect time; a phone that never disconnected keeps -1 and is counted
        // neither as held nor as quick.
        QObject::connect(phones.back()->socket.get(), &QTcpSocket::disconnected,
            [&, i] { closedAt[i] = clock.elapsed(); });
    }
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(phones.begin(), phones.end(), [](auto &p) { return p->closed; }); },
        20'000));
    const qint64 refused = form->server().refusedCount();
    // The first accepted connection's turn ends 350 ms after it came in.
    int held = 0;
    int quick = 0;
    // A close at or after firstAccept + 340 counts as held, with 10 ms of slack below the 350 ms
    // turn; any earlier close counts as quick.
    for (qint64 at : closedAt) {
        if (at >= firstAccept + 340)
            ++held;
        else if (at >= 0)
            ++quick;
    }
    // Of 1000 phones at least 900 must be refused, and the held and quick counts must split
    // exactly along accepted and refused.
    EXPECT_GE(refused, 900);
    // Those accepted were held for their 350 ms; the others closed at once.
    EXPECT_EQ(held, kPhones - refused);
    EXPECT_EQ(quick, refused);
    EXPECT_EQ(form->server().connectionCount(), 0);

    // After the burst, a single call must still be delivered within one real second.
    QElapsedTimer delivered;
    delivered.start();
    Phone phone(port());
    phone.sendLine(callLine(7));
    ASSERT_TRUE(waitUntil([&] { return !targets.sent.isEmpty(); }, 2000));
    EXPECT_LT(delivered.elapsed(), 1000);
    // For call 7 the default target expects "11987600007:TELEGRAM - (Voz)".
    EXPECT_TRUE(targets.sent.contains("TfrmVocel/frmVocel/TEdit: " + numberOf(7) + ":" + originOf(7)));
}

TEST_F(LoadTest, HundredPhonesOneAfterAnotherAreEachDeliveredOnceInOrder)
{
    // No clock argument, so time only moves when fakeClock is advanced.
    create();
    QStringList expected;
    for (int i = 0; i < 100; ++i) {
        auto phone = connectPhone();
        phone->sendLine(callLine(i));
        ASSERT_TRUE(phone->waitClosed()) << i;
        // Advancing 250 ms after each close lets that call's delivery run before the next phone
        // connects, so the texts follow i in order.
        fakeClock.advance(250);
        expected << "TfrmVocel/frmVocel/TEdit: " + numberOf(i) + ":" + originOf(i);
    }
    QStringList got;
    for (const QString &text : targets.sent)
        if (text.startsWith("TfrmVocel/"))
            got << text;
    EXPECT_EQ(got, expected);
    // 100 calls times the four default texts each.
    EXPECT_EQ(targets.sent.size(), 400);
}

TEST_F(LoadTest, HundredCallsAtOnceAreDeliveredWhole)
{
    create(&systemClock());
    const qint64 before = residentKiB();
    int handled = 0;
    // Each displayChanged emission is counted as one handled call.
    QObject::connect(form.get(), &bridge::TfrmCelvox::displayChanged, [&handled] { ++handled; });
    std::vector<std::unique_ptr<Phone>> phones;
    phones.reserve(100);
    for (int i = 0; i < 100; ++i)
        phones.push_back(std::make_unique<Phone>(port()));
    // All 100 connect first and only then send, so the calls overlap.
    for (int i = 0; i < 100; ++i)
        phones[i]->sendLine(callLine(i));
    ASSERT_TRUE(waitUntil(
        [&] { return std::all_of(phones.begin(), phones.end(), [](auto &p) { return p->closed; }); },
        10'000));
    // Waits 400 real ms so the last call's delivery can finish before the texts are counted.
    pump(400); // the last delivery
    ASSERT_FALSE(targets.sent.isEmpty());
    // Those over 64 at a time were refused; the others were each handled.
    EXPECT_EQ(form->server().refusedCount() + handled, 100);
    // Growth must stay under 32 MiB, written as 32 * 1024 KiB.
    EXPECT_LT(residentKiB() - before, 32 * 1024);

    // Every text names its call; the texts of one delivery name the same call.
    const QRegularExpression pedivo("^TFrmPedivo/Pedivo/TEdit: Phone(\\d+)::(\\d+)\\|\\|RECEBIDA$");
    const QRegularExpression vocel("^TfrmVocel/frmVocel/TEdit: (\\d+):(.*)$");
    // A delivery is four texts in the order Pedivo, Tivor number, Tivor origin, Vocel, so a total
    // that is not a multiple of 4 means a delivery was cut short.
    ASSERT_EQ(targets.sent.size() % 4, 0) << targets.sent.join('\n').toStdString();
    for (qsizetype at = 0; at < targets.sent.size(); at += 4) {
        const auto p = pedivo.match(targets.sent[at]);
        ASSERT_TRUE(p.hasMatch()) << targets.sent[at].toStdString();
        // The device name and the number both come from i, so checking every text against
        // numberOf(i) and originOf(i) catches texts from different calls mixed into one delivery.
        const int i = p.captured(1).toInt();
        EXPECT_EQ(p.captured(2), numberOf(i));
        EXPECT_EQ(targets.sent[at + 1], "TFormTivorPlugInFSK/FormTivorPlugInFSK/TEdit: " + numberOf(i));
        EXPECT_EQ(targets.sent[at + 2], "TFormTivorPlugInFSK/FormTivorPlugInFSK/TMaskEdit: " + originOf(i));
        const auto v = vocel.match(targets.sent[at + 3]);
        ASSERT_TRUE(v.hasMatch());
        EXPECT_EQ(v.captured(1), numberOf(i));
        EXPECT_EQ(v.captured(2), originOf(i));
    }
    // And it serves on.
    targets.sent.clear();
    Phone phone(port());
    phone.sendLine(callLine(3));
    // Exactly four texts show that the new call was delivered once, through the default targets.
    ASSERT_TRUE(waitUntil([&] { return targets.sent.size() == 4; }, 2000));
}

} // namespace
