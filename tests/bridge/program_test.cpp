// Celvox as programs on a private bus: celvox-phone sends the phone's
// lines to a running celvox, which types them into target windows served
// by tivor-winmsg; one instance only; ended by its launcher or by
// Tivorline. Also the bridge model delivering over the real window bus.
#include "celvoxfixture.h"

#include "bridge/delivery.h"
#include "platform/processcontrol.h"
#include "platform/windowbus.h"
#include "support/privatebus.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

using namespace tivor;
using namespace tivor::test;

namespace {

// Listening on port 0 lets the system pick an unused port; its number is read back, and the port
// is released when probe goes out of scope on return, so celvox can bind it afterwards.
quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::Any, 0);
    return probe.serverPort();
}

// Returns an empty array when the file cannot be opened, so a target that has not written anything
// yet compares equal to "" instead of failing the read.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each program runs as a real process on a private bus, with a temporary home holding the settings
// and one output file per process. Four tivor-winmsg servers play the target windows, and the
// tests read what they received from their output files.
class ProgramTest : public ::testing::Test {
protected:
    // Every target is served before any test starts celvox, and serve waits for each window to
    // appear on the bus, so no delivery can race a target that is not yet registered.
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(home.isValid());
        // Targets: Pedivo, Tivorline's master window, the default one and a configured one.
        serve("TFrmPedivo", "Pedivo", { "--edit", "TEdit" }, "pedivo");
        // Tivorline's window serves two edit boxes, TEdit and TMaskEdit; the tests expect the
        // number and the origin as two separate lines in its file, e.g. "11987654321\nWHATSAPP -
        // (Voz)\n".
        serve("TFormTivorPlugInFSK", "FormTivorPlugInFSK", { "--edit", "TEdit", "--edit", "TMaskEdit" },
            "tivorline");
        serve("TfrmVocel", "frmVocel", { "--edit", "TEdit" }, "vocel");
        // The configured target lists a TListBox ahead of its TMemo, so delivery has to find the
        // text box among the children by class.
        serve("TMeuApp", "Meu App", { "--edit", "TListBox", "--edit", "TMemo" }, "meuapp");
    }

    // Kills every process still running, whether celvox or a window server, and waits up to 5 s
    // for each, so nothing outlives the test holding the bus or a port.
    void TearDown() override
    {
        for (auto &p : processes) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // Each child gets the private bus's variables, TIVORLINE_HOME pointing at the temporary dir
    // with a trailing slash, and the offscreen Qt platform so windows can be made without a
    // display.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = bus.environment();
        env.insert("TIVORLINE_HOME", home.path() + "/");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return env;
    }

    // Output and errors go merged into one file per program, which printed() polls. The process is
    // owned by processes so TearDown can end it; the returned pointer stays valid until then.
    QProcess *start(const QString &program, const QStringList &args, const QString &out)
    {
        auto p = std::make_unique<QProcess>();
        p->setProcessEnvironment(environment());
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->setStandardOutputFile(out);
        p->start(binDir() + "/" + program, args);
        EXPECT_TRUE(p->waitForStarted());
        processes.push_back(std::move(p));
        return processes.back().get();
    }

    // Blocks until FindWindow sees the class and name on the window bus, so a test never sends
    // before its target exists.
    void serve(const QString &cls, const QString &name, const QStringList &edits, const QString &file)
    {
        start("tivor-winmsg", QStringList { "serve", "--class", cls, "--name", name } + edits, out(file));
        ASSERT_TRUE(waitUntil([&] { return windowBus.FindWindow(cls, name).has_value(); }));
    }

    QString out(const QString &name) const { return home.filePath(name + ".txt"); }
    QByteArray printed(const QString &name) const { return readFile(out(name)); }

    // celvox on a port of its own, the configured target "TMeuApp"/"Meu App"/"TMemo".
    QProcess *startCelvox()
    {
        // A fresh port and the configured target are written to ConfigGlobal.ini before celvox
        // starts, because celvox reads them from TIVORLINE_HOME at start. Readiness is the
        // "celvox: running" line in its output, waited for up to 10 s, and the output is printed
        // if it never comes.
        port = freePort();
        ProfileFile settings(home.filePath("ConfigGlobal.ini"));
        settings.writeString(u"CELVOX", u"PORTA", QString::number(port));
        settings.writeString(u"CELVOX", u"EditClasseJan", u"TMeuApp");
        settings.writeString(u"CELVOX", u"EditTituloJan", u"Meu App");
        settings.writeString(u"CELVOX", u"EditClasseEdit", u"TMemo");
        QProcess *celvox = start("celvox", {}, out("celvox"));
        EXPECT_TRUE(waitUntil([&] { return printed("celvox").contains("celvox: running"); }, 10'000))
            << printed("celvox").toStdString();
        return celvox;
    }

    QString phone(const QStringList &args)
    {
        QProcess p;
        p.setProcessEnvironment(environment());
        p.start(binDir() + "/celvox-phone", QStringList { "--to", QString("127.0.0.1:%1").arg(port) } + args);
        EXPECT_TRUE(p.waitForFinished(10'000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    }

    PrivateBus bus;
    // Built from the private bus's connection and address, so it relies on bus being declared
    // above it, since members are initialised in declaration order.
    WindowBus windowBus { bus.connection(), bus.address() };
    QTemporaryDir home;
    // Stays 0 until startCelvox or a test sets it; phone uses it as it stands.
    quint16 port = 0;
    std::vector<std::unique_ptr<QProcess>> processes;
};

TEST_F(ProgramTest, PhoneCallReachesEveryTargetWindowExactly)
{
    startCelvox();
    const QString sent = phone({ "call", "--via", "whatsapp", "--in", "11987654321" });
    EXPECT_TRUE(sent.startsWith("sent: %Phone1=WHATSAPP<<11987654321\n")) << sent.toStdString();
    EXPECT_TRUE(sent.contains("closed by the server after")) << sent.toStdString();
    // Only meuapp's output is waited for; the other three files are then checked at once, so they
    // are expected to be complete by the time meuapp's line arrives.
    ASSERT_TRUE(waitUntil([&] { return printed("meuapp").endsWith('\n'); }, 5000));
    EXPECT_EQ(printed("tivorline"), "11987654321\nWHATSAPP - (Voz)\n");
    EXPECT_EQ(printed("vocel"), "11987654321:WHATSAPP - (Voz)\n");
    EXPECT_EQ(printed("pedivo"), "Phone1::11987654321||RECEBIDA\n");
    EXPECT_EQ(printed("meuapp"), "11987654321:WHATSAPP - (Voz)\n");

    // An outgoing call without --via: Tivorline gets "CELULAR" as origin, the number 33334444
    // arrives formatted as 3333-4444, and Pedivo gets the device name with EFETUADA.
    phone({ "call", "--out", "33334444", "--device", "Moto" });
    ASSERT_TRUE(waitUntil([&] { return printed("meuapp").count('\n') == 2; }, 5000));
    EXPECT_EQ(printed("tivorline"), "11987654321\nWHATSAPP - (Voz)\n3333-4444\nCELULAR\n");
    EXPECT_EQ(printed("pedivo"), "Phone1::11987654321||RECEBIDA\nMoto::3333-4444||EFETUADA\n");

    // An unknown contact is closed at once and delivers nothing.
    EXPECT_TRUE(phone({ "unknown" }).contains("closed by the server after"));
    // Half a second of event processing gives celvox time to deliver anything it would, so Pedivo
    // still holding two lines shows that nothing was delivered, not merely nothing yet.
    pump(500);
    EXPECT_EQ(printed("pedivo").count('\n'), 2);
}

// The phone offers to stay connected for 3000 ms, but the server is expected to close the line
// itself, no sooner than 340 ms in. Vocel receives "CADASTRO:", and the confirmation text turns up
// in celvox's own output.
TEST_F(ProgramTest, RegistrationKeepsTheLineOpenUntilThePhoneFallsSilent)
{
    startCelvox();
    const QString sent = phone({ "register", "--device", "Phone1", "--wait", "3000" });
    EXPECT_TRUE(sent.startsWith("sent: #192.168.0.5$5000*Phone1!9=358123456789012>>CADASTRO\n"));
    const QRegularExpression closed("closed by the server after (\\d+) ms");
    const auto match = closed.match(sent);
    ASSERT_TRUE(match.hasMatch()) << sent.toStdString();
    EXPECT_GE(match.captured(1).toInt(), 340);
    ASSERT_TRUE(waitUntil([&] { return printed("vocel").endsWith('\n'); }, 5000));
    EXPECT_EQ(printed("vocel"), "CADASTRO:\n");
    EXPECT_TRUE(waitUntil([&] { return printed("celvox").contains("Parabéns!"); }, 5000));
}

TEST_F(ProgramTest, SecondStartOpensTheRunningOneAndEnds)
{
    // The second celvox has no output file of its own; both "main window shown" lines are counted
    // in the first one's file, so the second start must make the first show its window again.
    QProcess *first = startCelvox();
    QProcess second;
    second.setProcessEnvironment(environment());
    second.start(binDir() + "/celvox");
    ASSERT_TRUE(second.waitForFinished(10'000));
    EXPECT_EQ(second.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return printed("celvox").count("main window shown") == 2; }, 5000))
        << printed("celvox").toStdString();
    EXPECT_EQ(first->state(), QProcess::Running);

    // "sair" ends the program.
    const auto launcher = windowBus.FindWindow("TFormCelvoxMaster", "CelvoxMaster");
    ASSERT_TRUE(launcher);
    ASSERT_TRUE(launcher->click(launcher->findChild("TButton", QString("sair"))));
    ASSERT_TRUE(first->waitForFinished(5000));
    EXPECT_EQ(first->exitCode(), 0);
}

TEST_F(ProgramTest, TivorlineEndsItByItsLauncher)
{
    QProcess *celvox = startCelvox();
    // Ending celvox through its launcher window is expected to yield a crash exit, not a normal
    // one.
    KillProgram(windowBus, "TFormCelvoxMaster", "CelvoxMaster");
    ASSERT_TRUE(celvox->waitForFinished(5000));
    EXPECT_EQ(celvox->exitStatus(), QProcess::CrashExit);
}

TEST_F(ProgramTest, PhoneSimulatorSendsTheLinesAPhoneSends)
{
    // A plain QTcpServer stands in for celvox; each row pairs phone arguments with the exact bytes
    // the phone must send.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    port = server.serverPort();
    const struct {
        QStringList args;
        QByteArray sent;
    } rows[] = {
        { { "call", "--via", "instagram", "--in", "11987654321", "--device", "Moto G" },
            "%Moto G=INSTAGRAM<<11987654321\n" },
        { { "call", "--via", "telegram", "--text", "Pode falar?", "--in", "1133334444", "--imei", "35" },
            "??35||%Phone1=TELEGRAM*<>*Pode falar?<<1133334444\n" },
        { { "call", "--via", "Messenger", "--out", "33334444" }, "%Phone1=MESSENGER>>33334444\n" },
        { { "call", "--out", "33334444" }, "%Phone1=>>33334444\n" },
        { { "register", "--ip", "10.0.0.9", "--port", "7000", "--android", "13", "--imei", "99",
              "--no-confirm" },
            "#10.0.0.9$7000*Phone1!13=99>>\n" },
        { { "unknown" }, QString("Contato_não_localizado\n").toUtf8() },
        { { "raw", "%a", "hello" }, "%a\nhello\n" },
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.args.join(' ').toStdString());
        // With --wait 100 the phone stays connected for 100 ms, and since this server never closes
        // the line, it reports "still open after". The phone has finished before the connection is
        // accepted; the listening server holds it pending.
        const QString printedLines = phone(row.args + QStringList { "--wait", "100" });
        EXPECT_TRUE(printedLines.contains("still open after")) << printedLines.toStdString();
        ASSERT_TRUE(server.waitForNewConnection(5000));
        std::unique_ptr<QTcpSocket> socket(server.nextPendingConnection());
        QByteArray got;
        // Reads until at least the expected number of bytes has arrived or 2 s pass without data;
        // the comparison is exact, so extra bytes in the last read also fail.
        while (got.size() < row.sent.size() && socket->waitForReadyRead(2000))
            got += socket->readAll();
        EXPECT_EQ(got, row.sent);
    }
    // Both --in and --out, an unknown --via, and an unknown command must each exit with code 2; no
    // listener is started for these.
    for (const QStringList &bad : { QStringList { "call", "--in", "1", "--out", "2" },
             QStringList { "call", "--via", "fax", "--in", "1" }, QStringList { "dial" } }) {
        QProcess p;
        p.start(binDir() + "/celvox-phone", QStringList { "--to", "127.0.0.1:1" } + bad);
        ASSERT_TRUE(p.waitForFinished(5000));
        EXPECT_EQ(p.exitCode(), 2) << bad.join(' ').toStdString();
    }
}

TEST_F(ProgramTest, BridgeDeliversOverTheWindowBusServingTheDefaultClassOnce)
{
    FakeClock clock;
    HeadlessDialogs dialogs;
    bridge::BusWindowTargets targets(windowBus);
    // PORTA is written as 0 before the form is created, since the form reads it from this file.
    ProfileFile(home.filePath("ConfigGlobal.ini")).writeString(u"CELVOX", u"PORTA", u"0");
    bridge::TfrmCelvox::Services services { &clock, &dialogs, &targets, home.filePath("ConfigGlobal.ini"),
        [] { return QStringLiteral("127.0.0.1"); } };
    bridge::TfrmCelvox form(services);
    bridge::DeliverySettings same;
    // The configured class names the default target, with a leading space. Vocel still receives
    // the call exactly once, and meuapp gets nothing.
    same.classeJan = " TfrmVocel";
    form.setDelivery(same);
    form.handleLine("%Phone1=TELEGRAM<<21987654321");
    clock.advance(200);
    EXPECT_EQ(printed("vocel"), "21987654321:TELEGRAM - (Voz)\n");
    EXPECT_EQ(printed("tivorline"), "21987654321\nTELEGRAM - (Voz)\n");
    EXPECT_EQ(printed("meuapp"), "");

    // The configured target, its text box found among its children by class.
    bridge::DeliverySettings mine;
    mine.classeJan = "TMeuApp";
    mine.tituloJan = "Meu App";
    mine.classeEdit = "TMemo";
    // With incluiOrigem off, meuapp receives the number alone, formatted as "3333-4444".
    mine.incluiOrigem = false;
    form.setDelivery(mine);
    form.handleLine("%Phone1=>>33334444");
    clock.advance(200);
    EXPECT_EQ(printed("vocel"), "21987654321:TELEGRAM - (Voz)\n3333-4444\n");
    EXPECT_EQ(printed("meuapp"), "3333-4444\n");
    // "Testar" sends the example as the switch last showed it.
    form.TestarClick();
    EXPECT_EQ(printed("meuapp"), "3333-4444\n11987654321:WHATSAPP\n");
}

} // namespace
