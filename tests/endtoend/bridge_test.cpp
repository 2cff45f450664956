// A phone call through the real programs on a bus of the test's own:
// tivorline starts celvox (its bridge switch stored on), celvox-phone
// reports a WhatsApp call to celvox, celvox types it into tivorline's
// master window, and the number reaches a repeater of line 2 while the
// origin goes to the monitor's panel. Tivorline's exit ends celvox.
#include "platform/profilefile.h"
#include "platform/windowbus.h"
#include "repeater/frames.h"
#include "support/privatebus.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace tivor;

namespace {

template <typename F> bool waitUntil(F done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QThread::msleep(50);
    }
    return true;
}

class BridgeCall : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(dir.isValid());
        env = bus.environment();
        env.insert("TIVORLINE_HOME", dir.path() + "/");
        env.insert("TIVORLINE_DRIVE_ROOT", dir.path());
        env.insert("TIVORLINE_SYSTEM_DIR", test::binDir());
        env.insert("TIVORLINE_REGISTRY", dir.filePath("registry.ini"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const char *plugin : {"td.tvx", "sp.tvx", "we.tvx"}) {
            QProcess r;
            r.setProcessEnvironment(env);
            r.start(test::binDir() + "/tivor-regsvr", {test::binDir() + "/" + plugin, "/s"});
            ASSERT_TRUE(r.waitForFinished(10'000));
            ASSERT_EQ(r.exitCode(), 0);
        }
        // A card nobody feeds, line 2 switched on towards the test's socket.
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("line.fifo")).constData(), 0600), 0);
        ProfileFile(dir.filePath("VirtualCards.ini"))
            .writeString(u"Simulador", u"Source", QString("fifo:" + dir.filePath("line.fifo")));
        ProfileFile config(dir.filePath("Config.ini"));
        config.writeString(u"LINHAS_1e2", u"DeviceName", u"Simulador");
        config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        ASSERT_TRUE(repeater.bind(QHostAddress::LocalHost, 0));
        QUdpSocket free;
        ASSERT_TRUE(free.bind(QHostAddress::LocalHost, 0));
        linePort = free.localPort();
        free.close();
        ProfileFile global(dir.filePath("ConfigGlobal.ini"));
        global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"1");
        global.writeString(u"LINHAS_1e2", u"chkTipoL2", u"0");
        global.writeString(u"LINHAS_1e2", u"LocalPort1", u"0");
        global.writeString(u"LINHAS_1e2", u"LocalPort2", QString::number(linePort));
        for (const char *key : {"TCP/IP_L2", "chkSameIP2"})
            global.writeString(u"LINHAS_1e2", QString::fromLatin1(key), u"1");
        global.writeString(u"LINHAS_1e2", u"RemotePort2", QString::number(repeater.localPort()));
        global.writeBool(u"VOCEL", u"chkAtivarVocell", true);
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        phonePort = probe.serverPort();
        probe.close();
        global.writeString(u"CELVOX", u"PORTA", QString::number(phonePort));
    }

    void TearDown() override
    {
        tivorline.kill();
        tivorline.waitForFinished(5000);
        // A celvox left behind by a failed test.
        if (const auto launcher = windowBus.FindWindow("TFormCelvoxMaster", "CelvoxMaster"))
            ::kill(static_cast<pid_t>(launcher->ownerPid()), SIGKILL);
    }

    bool celvoxRuns() const { return windowBus.FindWindow("TFormCelvoxMaster", "CelvoxMaster").has_value(); }

    // Reads line 2's datagrams until one holds the text.
    bool receive(const QString &text, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!received.contains(text) && t.elapsed() < ms) {
            repeater.waitForReadyRead(100);
            while (repeater.hasPendingDatagrams()) {
                const QByteArray d = repeater.receiveDatagram().data();
                if (d.startsWith("&&"))
                    received << QString::fromLatin1(d.mid(2, d.indexOf('@') - 2));
            }
        }
        return received.contains(text);
    }

    QByteArray output()
    {
        QFile f(dir.filePath("tivorline.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::PrivateBus bus;
    WindowBus windowBus{bus.connection(), bus.address()};
    QTemporaryDir dir;
    QProcessEnvironment env;
    QUdpSocket repeater;
    int linePort = 0;
    quint16 phonePort = 0;
    QProcess tivorline;
    QStringList received;
};

TEST_F(BridgeCall, PhoneCallsEndAtLineTwosRepeaterInTurnAndTheExitEndsCelvox)
{
    tivorline.setProcessEnvironment(env);
    tivorline.setProcessChannelMode(QProcess::MergedChannels);
    tivorline.setStandardOutputFile(dir.filePath("tivorline.txt"));
    tivorline.start(test::binDir() + "/tivorline");
    ASSERT_TRUE(tivorline.waitForStarted());
    // The stored bridge switch starts celvox with tivorline.
    ASSERT_TRUE(waitUntil([&] { return celvoxRuns(); }, 15'000)) << output().toStdString();
    ASSERT_TRUE(receive("L2_SOUND_BOARD->Simulador", 15'000)) << received.join('\n').toStdString();
    // Started with no window: celvox shares tivorline's output.
    EXPECT_TRUE(waitUntil([&] { return output().contains("celvox: running"); }, 5'000)) << output().toStdString();
    EXPECT_FALSE(output().contains("celvox: main window shown")) << output().toStdString();

    // Two calls one after the other: each number handled with its own origin.
    for (const auto &[via, number] : {std::pair{"whatsapp", "11987654321"}, std::pair{"telegram", "2133335555"}}) {
        QProcess phone;
        phone.setProcessEnvironment(env);
        phone.start(test::binDir() + "/celvox-phone",
                    {"--to", QString("127.0.0.1:%1").arg(phonePort), "call", "--via", via, "--in", number});
        ASSERT_TRUE(phone.waitForFinished(10'000));
        EXPECT_EQ(phone.exitCode(), 0) << phone.readAllStandardError().toStdString();
        // Celvox keeps one call and delivers it 200 ms after it arrived.
        QThread::msleep(400);
    }

    EXPECT_TRUE(receive("L2_NUMBER_FORMAT_DTMF->8(11)98765-4321", 10'000)) << received.join('\n').toStdString();
    EXPECT_TRUE(receive("DATA_PHONE->98765-4321", 5'000)) << received.join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return output().contains("bridge call from WHATSAPP - (Voz) picture ImageWHATSAPP"); },
                          5'000))
        << output().toStdString();
    EXPECT_TRUE(receive("L2_NUMBER_FORMAT_DTMF->8(21)3333-5555", 10'000)) << received.join('\n').toStdString();
    EXPECT_TRUE(waitUntil([&] { return output().contains("bridge call from TELEGRAM"); }, 5'000))
        << output().toStdString();
    // The first call's messages all came before the second's.
    EXPECT_LT(received.indexOf("DATA_PHONE->98765-4321"), received.indexOf("L2_NUMBER_FORMAT_DTMF->8(21)3333-5555"));

    // A repeater ends tivorline ("Sair"); celvox ends with it.
    repeater.writeDatagram(repeater::dataFrame("L2_STOP_APP->"), QHostAddress::LocalHost, linePort);
    EXPECT_TRUE(tivorline.waitForFinished(15'000)) << output().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !celvoxRuns(); }, 10'000));
}

} // namespace
