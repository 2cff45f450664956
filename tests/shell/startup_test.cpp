// Starting the program as a user does: two real processes on a bus of the
// test's own, the "-REBOOT" start, missing and unregistered control files.
#include "platform/profilefile.h"
#include "platform/windowbus.h"
#include "support/privatebus.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QThread>
#include <QUdpSocket>

#include <csignal>

#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

class Startup : public ::testing::Test {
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
    }
    void TearDown() override
    {
        for (auto &p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QProcess &start(const QStringList &args = {}) { return startIn(env, args); }
    QProcess &startIn(const QProcessEnvironment &environment, const QStringList &args = {})
    {
        running.push_back(std::make_unique<QProcess>());
        QProcess &p = *running.back();
        p.setProcessEnvironment(environment);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(test::binDir() + "/tivorline", args);
        return p;
    }
    // Runs one start to its end; its output is kept.
    int run(const QStringList &args = {})
    {
        QProcess &p = start(args);
        EXPECT_TRUE(p.waitForFinished(30'000));
        output = QString::fromUtf8(p.readAll());
        return p.exitCode();
    }
    void registerControls()
    {
        for (const char *plugin : {"td.tvx", "sp.tvx", "we.tvx"}) {
            QProcess r;
            r.setProcessEnvironment(env);
            r.start(test::binDir() + "/tivor-regsvr", {test::binDir() + "/" + plugin, "/s"});
            ASSERT_TRUE(r.waitForFinished(10'000));
            ASSERT_EQ(r.exitCode(), 0);
        }
    }
    // Whether the process is still running after a while.
    static bool stillRuns(QProcess &p, int ms) { return !p.waitForFinished(ms); }

    // Lines 1 and 2 switched on, on a virtual card fed by a FIFO nobody
    // writes to: a card that has fallen silent.
    void silentCard(const QString &home)
    {
        QDir().mkpath(home);
        ASSERT_EQ(::mkfifo(QFile::encodeName(home + "/line.fifo").constData(), 0600), 0);
        ProfileFile(home + "/VirtualCards.ini").writeString(u"Simulador", u"Source", QString("fifo:" + home + "/line.fifo"));
        ProfileFile config(home + "/Config.ini");
        config.writeString(u"LINHAS_1e2", u"DeviceName", u"Simulador");
        config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        ProfileFile global(home + "/ConfigGlobal.ini");
        global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"1");
        global.writeString(u"LINHAS_1e2", u"LocalPort1", u"0");
        global.writeString(u"LINHAS_1e2", u"LocalPort2", u"0");
    }
    QByteArray file(const QString &path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::PrivateBus bus;
    QTemporaryDir dir;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> running;
    QString output;
};

TEST_F(Startup, ASecondStartEndsSilentlyAndRebootReplacesTheRunningOne)
{
    registerControls();
    QProcess &first = start();
    ASSERT_TRUE(stillRuns(first, 1500)) << first.readAll().toStdString();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(output.contains("message box"));
    EXPECT_TRUE(stillRuns(first, 100));

    QProcess &second = start({"-REBOOT"});
    EXPECT_TRUE(first.waitForFinished(10'000)); // ended by the new start
    EXPECT_TRUE(stillRuns(second, 1500));
    second.terminate(); // the end of the session
    ASSERT_TRUE(second.waitForFinished(10'000));
    EXPECT_EQ(second.exitCode(), 4);
}

TEST_F(Startup, WithoutASessionBusALockFileKeepsOneInstance)
{
    registerControls();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    QProcess &first = start();
    ASSERT_TRUE(stillRuns(first, 1500)) << first.readAll().toStdString();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(stillRuns(first, 100));
}

TEST_F(Startup, MissingControlFilesAreNamedAllThree)
{
    env.insert("TIVORLINE_SYSTEM_DIR", dir.path() + "/");
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(output.contains("Falta bibliotecas...")) << output.toStdString();
    for (const char *file : {"td.tvx", "we.tvx", "sp.tvx"})
        EXPECT_TRUE(output.contains(dir.path() + "/" + file)) << file;
}

TEST_F(Startup, AnUnregisteredControlIsRegisteredAndTheNextStartRuns)
{
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(output.contains("foram registradas com sucesso")) << output.toStdString();
    QProcess &next = start();
    EXPECT_TRUE(stillRuns(next, 1500)) << next.readAll().toStdString();
}

// A card that falls silent: about 31 s after the lines start, the record
// in FalhaDetector.log and a new instance in place of the old one. Under a
// service unit the program only writes its record and exits 75. Both
// programs run side by side, each on a bus of its own.
TEST_F(Startup, TheWatchdogRestartsAProgramWhoseCardFellSilent)
{
    registerControls();
    silentCard(dir.path());
    QProcess &restarted = start();

    test::PrivateBus otherBus;
    ASSERT_TRUE(otherBus.isRunning());
    const QString serviceHome = dir.filePath("service");
    silentCard(serviceHome);
    QProcessEnvironment serviceEnv = otherBus.environment();
    for (const char *key : {"TIVORLINE_DRIVE_ROOT", "TIVORLINE_SYSTEM_DIR", "TIVORLINE_REGISTRY", "QT_QPA_PLATFORM"})
        serviceEnv.insert(key, env.value(key));
    serviceEnv.insert("TIVORLINE_HOME", serviceHome + "/");
    serviceEnv.insert("INVOCATION_ID", "0123456789abcdef");
    serviceEnv.insert("TIVORLINE_SERVICE", "1"); // as the package's unit sets it
    QProcess &service = startIn(serviceEnv);

    ASSERT_TRUE(restarted.waitForFinished(60'000)) << "no restart";
    EXPECT_EQ(restarted.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(restarted.exitCode(), 0);
    const QByteArray log = file(dir.filePath("FalhaDetector.log"));
    EXPECT_TRUE(log.startsWith("\r\nAplicativo: PlugIn Tivor Repeaters - FSK / DTMF")) << log.toStdString();
    EXPECT_TRUE(log.contains("\r\nMensagem: Falha no detector [Linhas 1 e 2] -> Simulador\r\n"));

    // The new instance: found under the master window's name, in a session
    // of its own, with the old one's settings.
    WindowBus bus(this->bus.connection(), this->bus.address());
    std::optional<RemoteWindow> master;
    for (int turn = 0; turn < 200 && !master; ++turn) {
        QThread::msleep(100);
        master = bus.FindWindow("TFormTivorPlugInFSK", "FormTivorPlugInFSK");
    }
    ASSERT_TRUE(master.has_value());
    const qint64 pid = master->ownerPid();
    EXPECT_NE(pid, restarted.processId());
    EXPECT_NE(::getsid(static_cast<pid_t>(pid)), ::getsid(0)); // not in the old one's session
    EXPECT_EQ(ProfileFile(dir.filePath("Config.ini")).readString(u"LINHAS_1e2", u"DeviceName"), "Simulador");
    ::kill(static_cast<pid_t>(pid), SIGKILL);

    ASSERT_TRUE(service.waitForFinished(20'000));
    EXPECT_EQ(service.exitCode(), 75);
    EXPECT_TRUE(file(serviceHome + "/FalhaDetector.log").contains("Falha no detector [Linhas 1 e 2] -> Simulador"));
    WindowBus serviceBus(otherBus.connection(), otherBus.address());
    EXPECT_FALSE(serviceBus.FindWindow("TFormTivorPlugInFSK", "FormTivorPlugInFSK").has_value());
}

// A local port another program holds: the box "#3815" naming it, line 1
// switched off, and line 2 still comes up.
TEST_F(Startup, APortInUseSwitchesOffItsLineOnly)
{
    registerControls();
    silentCard(dir.path());
    QUdpSocket holder, repeater, free;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    ASSERT_TRUE(repeater.bind(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(free.bind(QHostAddress::LocalHost, 0));
    const int port2 = free.localPort();
    free.close();
    ProfileFile global(dir.filePath("ConfigGlobal.ini"));
    global.writeString(u"LINHAS_1e2", u"LocalPort1", QString::number(holder.localPort()));
    // A line is switched on at start only with a port stored.
    global.writeString(u"LINHAS_1e2", u"LocalPort2", QString::number(port2));
    for (const char *key : {"TCP/IP_L1", "TCP/IP_L2", "chkSameIP1", "chkSameIP2"})
        global.writeString(u"LINHAS_1e2", QString::fromLatin1(key), u"1");
    global.writeString(u"LINHAS_1e2", u"RemotePort1", QString::number(repeater.localPort()));
    global.writeString(u"LINHAS_1e2", u"RemotePort2", QString::number(repeater.localPort()));

    QProcess &p = start();
    QStringList received;
    for (int turn = 0; turn < 100 && !received.contains("L2_SOUND_BOARD->Simulador"); ++turn) {
        repeater.waitForReadyRead(100);
        while (repeater.hasPendingDatagrams()) {
            const QByteArray d = repeater.receiveDatagram().data();
            received << QString::fromLatin1(d.mid(2, d.indexOf('@') - 2));
        }
    }
    EXPECT_TRUE(stillRuns(p, 200));
    p.kill();
    p.waitForFinished(5000);
    output = QString::fromUtf8(p.readAll());
    EXPECT_TRUE(received.contains("L2_SOUND_BOARD->Simulador"))
        << received.join('\n').toStdString() << output.toStdString();
    EXPECT_TRUE(received.filter("L1_").isEmpty()) << received.join('\n').toStdString();
    EXPECT_TRUE(output.contains("#3815")) << output.toStdString();
    EXPECT_TRUE(output.contains(QString::number(holder.localPort())));
}

// The watchdog's restart without a session bus: the lock file names the
// old instance, the new one takes over, and exactly one runs its lines.
TEST_F(Startup, WithoutABusTheWatchdogRestartLeavesExactlyOneInstance)
{
    registerControls();
    silentCard(dir.path());
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    QUdpSocket repeater;
    ASSERT_TRUE(repeater.bind(QHostAddress::LocalHost, 0));
    ProfileFile global(dir.filePath("ConfigGlobal.ini"));
    for (const char *key : {"TCP/IP_L1", "chkSameIP1"})
        global.writeString(u"LINHAS_1e2", QString::fromLatin1(key), u"1");
    global.writeString(u"LINHAS_1e2", u"RemotePort1", QString::number(repeater.localPort()));
    QUdpSocket probe; // a port free now, for line 1's link
    ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
    global.writeString(u"LINHAS_1e2", u"LocalPort1", QString::number(probe.localPort()));
    probe.close();

    QProcess &old = start();
    ASSERT_TRUE(old.waitForFinished(60'000)) << "no restart";
    EXPECT_EQ(old.exitCode(), 0);
    EXPECT_TRUE(file(dir.filePath("FalhaDetector.log")).contains("Falha no detector [Linhas 1 e 2] -> Simulador"));

    // Each instance, once running, sends line 1's set-up block.
    int setUps = 0;
    for (int turn = 0; turn < 150 && setUps < 2; ++turn) {
        repeater.waitForReadyRead(100);
        while (repeater.hasPendingDatagrams())
            setUps += repeater.receiveDatagram().data().startsWith("&&L1_SOUND_BOARD->Simulador@");
    }
    EXPECT_EQ(setUps, 2);

    // Exactly one tivorline of this program folder is left, the new one.
    QList<qint64> instances;
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number || QFileInfo("/proc/" + entry + "/exe").symLinkTarget() != QFileInfo(test::binDir() + "/tivorline").canonicalFilePath())
            continue;
        if (file("/proc/" + entry + "/environ").split('\0').contains("TIVORLINE_HOME=" + QFile::encodeName(dir.path()) + "/"))
            instances << pid;
    }
    ASSERT_EQ(instances.size(), 1);
    EXPECT_NE(instances[0], old.processId());
    EXPECT_TRUE(file(dir.filePath("tivorline.lock")).startsWith(QByteArray::number(instances[0]) + "\n"));
    ::kill(static_cast<pid_t>(instances[0]), SIGKILL);
}

// The session ends without a signal reaching the program: its bus goes
// away, and the program ends as at the end of the session.
TEST_F(Startup, TheSessionBusGoingAwayEndsTheProgram)
{
    registerControls();
    auto ownBus = std::make_unique<test::PrivateBus>();
    ASSERT_TRUE(ownBus->isRunning());
    QProcessEnvironment ownEnv = env;
    ownEnv.insert("DBUS_SESSION_BUS_ADDRESS", ownBus->address());
    QProcess &p = startIn(ownEnv);
    ASSERT_TRUE(stillRuns(p, 1500)) << p.readAll().toStdString();
    ownBus.reset();
    ASSERT_TRUE(p.waitForFinished(10'000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 4);
}

} // namespace
