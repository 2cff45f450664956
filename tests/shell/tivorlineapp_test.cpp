// The running program without windows: settings in a program folder, a
// virtual card with a recorded call, the lines switched on two seconds
// after start, and what a repeater on loopback receives up to the goodbye.
#include "dispatch/tformavancip.h"
#include "dispatch/tformconfigtexto.h"
#include "dispatch/tformprivate.h"
#include "monitor/monitorwindow.h"
#include "shell/programwindows.h"
#include "shell/tivorlineapp.h"

#include "controls/controlregistry.h"
#include "linesim.h"
#include "repeater/frames.h"
#include "support/privatebus.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QLoggingCategory>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

// A UDP port nobody holds right now.
int freePort()
{
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        qputenv("TIVORLINE_HOME", QFile::encodeName(dir.path() + "/"));
        qputenv("TIVORLINE_DRIVE_ROOT", QFile::encodeName(dir.path()));
        qputenv("TIVORLINE_SYSTEM_DIR", QFile::encodeName(test::binDir()));
        qputenv("TIVORLINE_REGISTRY", QFile::encodeName(dir.filePath("registry.ini")));
        QString error;
        for (const char *plugin : { "td.tvx", "sp.tvx", "we.tvx" })
            ASSERT_TRUE(controls::ControlRegistry::registerPlugin(test::binDir() + "/" + plugin, &error))
                << error.toStdString();

        const char *scenario = R"(duration 10
1 0.5 ring count=1
1 2.0 fsk standard=bell202 format=mdmf number=1133334444 name="MARIA" date=12121550
)";
        const auto s = linesim::parseScenario(QString::fromLatin1(scenario), &error);
        ASSERT_TRUE(s) << error.toStdString();
        const auto lines = linesim::renderScenario(*s, ".", &error);
        ASSERT_TRUE(lines) << error.toStdString();
        ASSERT_TRUE(linesim::writeWav(
            dir.filePath("calls.wav"), linesim::stereo16k(lines->first, lines->second), 2, 16000, &error));
        ProfileFile cards(dir.filePath("VirtualCards.ini"));
        cards.writeString(u"Placa Virtual", u"Source", "file:" + dir.filePath("calls.wav"));
        cards.writeString(u"Placa Virtual", u"Realtime", u"0");

        ProfileFile config(dir.filePath("Config.ini"));
        config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa Virtual");
        config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        config.writeString(u"LINHAS_1e2", u"QTDLinha", u"2");
        ProfileFile global(dir.filePath("ConfigGlobal.ini"));
        global.writeString(u"LINHAS_1e2", u"chkTipoL1", u"1");
        ASSERT_TRUE(repeater.bind(QHostAddress::LocalHost, 0));
        // Both lines send to the test's own socket, never to a fixed port.
        global.writeString(u"LINHAS_1e2", u"RemotePort1", QString::number(repeater.localPort()));
        global.writeString(u"LINHAS_1e2", u"RemotePort2", QString::number(repeater.localPort()));
        global.writeString(u"LINHAS_1e2", u"LocalPort1", QString::number(freePort()));
        global.writeString(u"LINHAS_1e2", u"LocalPort2", QString::number(freePort()));
    }

    // Waits for an event text at the repeater; every text received is kept.
    bool receive(const QString &text, int ms = 20'000)
    {
        QElapsedTimer t;
        t.start();
        while (!received.contains(text) && t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            while (repeater.hasPendingDatagrams()) {
                const QByteArray d = repeater.receiveDatagram().data();
                if (d.startsWith("&&"))
                    received.append(QString::fromLatin1(d.mid(2, d.indexOf('@') - 2)));
            }
        }
        return received.contains(text);
    }

    // The master's services as the program gives them, but the program
    // does not end: the test notes what would have ended it.
    shell::TFormTivorPlugInFSK::Services services()
    {
        shell::TFormTivorPlugInFSK::Services s;
        s.clock = &systemClock();
        s.dialogs = &dialogs;
        s.programFolder = dir.path() + "/";
        s.errorLogPath = dir.filePath("tivorline.log");
        s.terminate = [this] { ++terminated; };
        return s;
    }

    QTemporaryDir dir;
    QUdpSocket repeater;
    QStringList received;
    HeadlessDialogs dialogs;
    PublishedWindow window{"TFormTivorPlugInFSK", "FormTivorPlugInFSK"};
    int terminated = 0;
};

TEST_F(Program, ACallReachesTheRepeaterAndTheExitSaysGoodbye)
{
    shell::TivorlineApp app(dialogs, window, services());
    EXPECT_TRUE(receive("L1_NUMBER_FORMAT_FSK->8(11)3333-4444")) << received.join('\n').toStdString();
    EXPECT_TRUE(receive("DATA_PHONE->3333-4444", 2'000));
    EXPECT_TRUE(received.contains("L1_RING_COUNT->1"));
    // The lines' recording folders exist while the program runs and go at
    // the exit when nothing was recorded in them.
    const QString lineFolder = dir.filePath("MP3/Linha1(Linha 1)");
    EXPECT_TRUE(QDir(lineFolder).exists());
    ASSERT_TRUE(QDir().mkpath(dir.filePath("MP3/Linha2(Linha 2)/12-12-2026")));
    app.master().Sair1Click();
    EXPECT_EQ(terminated, 1);
    EXPECT_FALSE(QDir(lineFolder).exists());
    EXPECT_FALSE(QDir(dir.filePath("MP3/Linha2(Linha 2)")).exists());
    EXPECT_TRUE(receive("L1_DISABLED: SoundBoard - Placa Virtual", 2'000))
        << received.join('\n').toStdString();
}

TEST_F(Program, TheTrayMenuOpensAMonitorsWindowAndItsHideGivesTheMenuBack)
{
    shell::TivorlineApp app(dialogs, window, services());
    shell::ProgramWindows windows(app, {});
    app.master().openMonitor(1);
    monitor::MonitorWindow &lines34 = windows.monitorWindow(1);
    EXPECT_TRUE(lines34.isVisible());
    EXPECT_FALSE(windows.monitorWindow(0).isVisible());
    EXPECT_FALSE(app.master().configureEnabled());
    lines34.selectTcpIpPanel();
    lines34.reject();
    EXPECT_FALSE(lines34.isVisible());
    EXPECT_TRUE(app.master().configureEnabled());
}

TEST_F(Program, WithNoAdapterTypeTheFirstMonitorAsksToBeSetUpAndOpens)
{
    ProfileFile(dir.filePath("ConfigGlobal.ini")).writeString(u"LINHAS_1e2", u"CBTipoAdp", u"-1");
    shell::TivorlineApp app(dialogs, window, services());
    shell::ProgramWindows windows(app, {});
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, "Pressione em OK para configurar a placa de som agora");
    EXPECT_EQ(dialogs.shown()[0].caption, QString::fromUtf8("Configurações da placa de som"));
    QElapsedTimer t;
    t.start();
    while (!windows.monitorWindow(0).isVisible() && t.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(windows.monitorWindow(0).isVisible());
    EXPECT_FALSE(windows.monitorWindow(1).isVisible());
}

TEST_F(Program, APairWithNoSoundCardStillBringsItsLinksUpAndAnswersARepeater)
{
    const int port = freePort();
    ProfileFile global(dir.filePath("ConfigGlobal.ini"));
    global.writeString(u"LINHAS_3e4", u"LocalPort1", QString::number(port));
    global.writeString(u"LINHAS_3e4", u"RemotePort1", QString::number(repeater.localPort()));
    global.writeString(u"LINHAS_3e4", u"TCP/IP_L1", u"1");
    shell::TivorlineApp app(dialogs, window, services());
    ASSERT_TRUE(app.monitor(1).settings().deviceName.isEmpty());
    // A second repeater of this machine (the first, at the peer port, is in
    // the list since the line came up); in same-host mode the answer goes
    // to the peer port.
    const int second = freePort();
    const QString announcement = QString("L3_INSERT_IP->127.0.0.1:%1").arg(second);
    const QString answer = QString("L3_TIVOR_IP_INSERTED->127.0.0.1:%1").arg(second);
    QElapsedTimer t;
    t.start();
    // The repeater announces itself every second until it is answered.
    while (!received.contains(answer) && t.elapsed() < 10'000) {
        repeater.writeDatagram(repeater::dataFrame(announcement), QHostAddress::LocalHost, static_cast<quint16>(port));
        receive(answer, 1000);
    }
    EXPECT_TRUE(received.contains(answer)) << received.join('\n').toStdString();
    EXPECT_FALSE(app.monitor(1).captureRunning());
}

// Two seconds after start each monitor takes its stored card; a card the
// monitor of lines 1 and 2 took already is not opened again by lines 5-6.
TEST_F(Program, ACardIsCapturedByOneMonitorOnly)
{
    ProfileFile config(dir.filePath("Config.ini"));
    config.writeString(u"LINHAS_5e6", u"DeviceName", u"Placa Virtual");
    config.writeString(u"LINHAS_5e6", u"SelectIndexSource", u"1");
    config.writeString(u"LINHAS_5e6", u"QTDLinha", u"2");
    shell::TivorlineApp app(dialogs, window, services());
    ASSERT_TRUE(receive("L1_CHANNEL->Left Channel", 5'000)) << received.join('\n').toStdString();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(app.monitor(0).captureRunning());
    EXPECT_FALSE(app.monitor(2).captureRunning());
}

// A card chosen for lines 3-4, whose monitor has no adapter-type list,
// serves two lines; the adapter type of lines 1-2 stays the user's.
TEST_F(Program, ADeviceChangeOnLinesThreeToSixChoosesTwoLines)
{
    shell::TivorlineApp app(dialogs, window, services());
    ASSERT_LT(app.monitor(1).settings().adapterPosition, 0);
    EXPECT_TRUE(app.deviceChange(1, "Placa 2"));
    EXPECT_EQ(app.monitor(1).settings().adapterPosition, 1);
    const int adapter = app.monitor(0).settings().adapterPosition;
    app.deviceChange(0, "Placa Virtual");
    EXPECT_EQ(app.monitor(0).settings().adapterPosition, adapter);
    app.monitor(0).Stop();
    app.monitor(1).Stop();
}

TEST_F(Program, TheSetUpBlockInManualModeUnticksTheOffHookRecording)
{
    ProfileFile(dir.filePath("ConfigGlobal.ini")).writeString(u"LINHAS_1e2", u"CheckOffHook", u"1");
    shell::TivorlineApp app(dialogs, window, services());
    ASSERT_TRUE(app.monitor(0).settings().checkOffHook);
    EXPECT_TRUE(receive("L1_IN_MODE_MANUAL_RECORDING->", 5'000)) << received.join('\n').toStdString();
    EXPECT_FALSE(app.monitor(0).settings().checkOffHook);
}

// Start runs both TCP/IP boxes' handlers: a line that is on comes up
// again; keys a repeater passes to line 1 join its keys received.
TEST_F(Program, StartBringsTheLinesLinksUpAndRepeaterKeysJoinTheKeyLog)
{
    shell::TivorlineApp app(dialogs, window, services());
    ASSERT_TRUE(receive("L1_CHANNEL->Left Channel", 5'000)) << received.join('\n').toStdString();
    repeater::TTivorRepeater &link = app.links(0).link(1);
    link.SetLinkUp(false);
    app.monitor(0).Stop();
    ASSERT_TRUE(app.monitor(0).Start());
    EXPECT_TRUE(link.LinkUp());

    monitor::TextField &keys = app.monitor(0).capture(1).boxes().keyLog;
    keys.setText("A1");
    emit link.a4OnKeyEvent("1", "2");
    EXPECT_EQ(keys.text(), "A12");
    emit app.links(0).link(2).a4OnKeyEvent("2", "3"); // the second link has no handler
    EXPECT_EQ(keys.text(), "A12");
    EXPECT_EQ(app.monitor(0).capture(2).boxes().keyLog.text(), "");
}

TEST_F(Program, AnUnregisteredControlStopsTheStart)
{
    QString error;
    ASSERT_TRUE(controls::ControlRegistry::unregisterPlugin(test::binDir() + "/td.tvx", &error))
        << error.toStdString();
    EXPECT_THROW(shell::TivorlineApp app(dialogs, window, services()), controls::ControlNotRegistered);
}

// A start-up that is slow inside the sound-card options' device scan,
// where events are processed: the master's watchdog ticks there before
// any monitor exists. The windows are made in their order, and the
// program runs.
TEST_F(Program, ASlowStartWithTheWatchdogTickingInsideItRunsInOrder)
{
    static QStringList created;
    created.clear();
    QLoggingCategory::setFilterRules("tivor.shell.debug=true");
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context,
                                                                const QString &message) {
        if (QByteArray(context.category) == "tivor.shell" && message.startsWith("created "))
            created << message.mid(8).remove('"');
    });
    test::FakeClock clock;
    auto s = services();
    s.clock = &clock;
    int steps = 0;
    shell::TivorlineApp::StartupOptions options;
    options.duringDeviceScan = [&] {
        ++steps;
        clock.advance(1000); // the watchdog's tick, inside the scan
    };
    {
        shell::TivorlineApp app(dialogs, window, s, options);
        qInstallMessageHandler(previous);
        QLoggingCategory::setFilterRules("tivor.shell.debug=false");
        EXPECT_GE(steps, 3);
        EXPECT_EQ(created, (QStringList{"TFormOpc1", "TFormOpc2", "TFormOpc3", "TFormA", "TFormC", "TFormB",
                                        "TFormPrivate", "TFormConfigTexto"}));
        EXPECT_TRUE(receive("L1_NUMBER_FORMAT_FSK->8(11)3333-4444")) << received.join('\n').toStdString();
    }
}

// The captions a user sees on a window as it shows now.
QStringList visibleCaptions(const QWidget &window)
{
    QStringList all{window.windowTitle()};
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (const auto *l = qobject_cast<const QLabel *>(w))
            all << l->text();
        else if (const auto *b = qobject_cast<const QAbstractButton *>(w))
            all << b->text();
        else if (const auto *g = qobject_cast<const QGroupBox *>(w))
            all << g->title();
    }
    return all;
}

// Every window and every page of each monitor on a real X display: the
// exact captions of each page, the window within a 1366x768 screen, and a
// screenshot of each page (TIVOR_SCREENSHOT_DIR=DIR keeps them there).
// Started on xcb by RealDisplay.EveryWindowUnderXvfb.
TEST_F(Program, EveryWindowAndPageOnARealDisplay)
{
    if (QGuiApplication::platformName() != u"xcb")
        GTEST_SKIP() << "runs on an X display, started by RealDisplay.EveryWindowUnderXvfb";
    shell::TivorlineApp app(dialogs, window, services());
    shell::ProgramWindows windows(app, {});
    const QByteArray shots = qgetenv("TIVOR_SCREENSHOT_DIR");
    const QString shotDir = QString::fromLocal8Bit(shots);
    if (!shotDir.isEmpty())
        QDir().mkpath(shotDir);

    const QStringList bottom{"Áudio", "Serviço TCP/ IP", "Gravação automática", "Arquivo de juda",
                             "Cancelar", "Iniciar", "Parar", "Aplicar", "Ok"};
    const struct {
        int pair;
        const char *page; // the side-bar button or bottom button that opens it
        const char *shot;
        QStringList captions;
    } pages[] = {
        {0, "Áudio", "TFormA-audio",
         {"Configurações de áudio  [Linhas 1 e 2]", "Controle do Detector DTMF/FSK", "Auto-Config Windows",
          "Para ajustar automático: marque e tire o fone do gancho (linha 1)", "Remover  [Linhas 1 e 2]",
          "Diagnósticos e testes Linha 1", "Diagnósticos e testes Linha 2", "Limpar"}},
        {0, "Serviço TCP/ IP", "TFormA-tcpip",
         {"Repeaters  [Linhas 1 e 2]", " Linha 1 ", " Linha 2 ", "Ativar o envio por TCP/IP ",
          "Usar somente o host local (127.0.0.1)", "Receber pela porta local:", "IP Local:",
          "Listagem de IP's para envio", "Inserir IP Manulamente",
          " Eventos a serem enviados aos Repeaters - válidos para ambas as linhas  ",
          "Gerar arquivos txt com o nº  identificado", "Configurar aquivo texto"}},
        {0, "Gravação automática", "TFormA-recording",
         {"Configurações de gravação  [Linhas 1 e 2]", "Gravar em modo automático",
          "Ao iniciar uma chamada, finalizar gravação em curso", "Não gravar os seguintes telefones..."}},
        {0, "Testes", "TFormA-tests", {"Testar"}},
        {1, "Áudio", "TFormB-audio",
         {"Configurações de áudio  [Linhas 3 e 4]", "Controle do Detector DTMF/FSK", "Auto-Config Windows",
          "Quantidade de linhas nesta placa", "Remover  [Linhas 3 e 4]", "Ativar FSK padrão Europeu"}},
        {1, "Serviço TCP/ IP", "TFormB-tcpip", {"Repeaters  [Linhas 3 e 4]", " Linha 3 ", " Linha 4 ", "IP Local:"}},
        {1, "Gravação automática", "TFormB-recording", {"Configurações de gravação  [Linhas 3 e 4]"}},
        {2, "Áudio", "TFormC-audio",
         {"Configurações de áudio  [Linhas 5 e 6]", "Controle do Detector DTMF/FSK", "Quantidade de linhas nesta placa"}},
        {2, "Serviço TCP/ IP", "TFormC-tcpip", {"Repeaters  [Linhas 5 e 6]", " Linha 5 ", " Linha 6 "}},
        {2, "Gravação automática", "TFormC-recording", {"Configurações de gravação  [Linhas 5 e 6]"}},
    };
    // 1366x768 at scale 1; at scale 2 the screen the child was given.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    if (qEnvironmentVariableIsEmpty("QT_SCALE_FACTOR")) {
        EXPECT_EQ(screen, QRect(0, 0, 1366, 768));
    }
    auto settle = [] {
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    for (const auto &page : pages) {
        SCOPED_TRACE(page.shot);
        monitor::MonitorWindow &w = windows.monitorWindow(page.pair);
        w.show();
        for (QAbstractButton *b : w.findChildren<QAbstractButton *>()) {
            if (b->text() == QString::fromUtf8(page.page))
                b->click();
        }
        settle();
        const QStringList seen = visibleCaptions(w);
        for (const QString &caption : page.captions + bottom)
            EXPECT_TRUE(seen.contains(caption)) << caption.toStdString();
        EXPECT_TRUE(screen.contains(w.frameGeometry())) << w.frameGeometry().width() << "x" << w.frameGeometry().height();
        if (!shotDir.isEmpty()) {
            EXPECT_TRUE(w.grab().save(shotDir + "/" + page.shot + ".png"));
        }
        w.hide();
    }

    windows.addressWindow().load(1);
    const struct {
        QWidget *window;
        const char *shot;
        QStringList captions;
    } lists[] = {
        {&windows.addressWindow(), "FormAvancIP",
         {"Configurações de IP's Linha 1", "Inserir", "Remover", "Cancelar", "Aplicar", "Ok"}},
        {&windows.privateWindow(), "FormPrivate",
         {"Lista de privacidade de gravações", "Fone com DDD (quando aplicável)",
          "Permitir gravar no modo manual (botão na tela principal)", "Inserir", "Remover", "Ajuda", "Cancelar",
          "Aplicar", "Ok"}},
        {&windows.textFilesWindow(), "FormConfigTexto", {"Gerar Arquivo Texto", "Adicionar", "Excluir", "Salvar"}},
    };
    for (const auto &list : lists) {
        SCOPED_TRACE(list.shot);
        list.window->show();
        settle();
        const QStringList seen = visibleCaptions(*list.window);
        for (const QString &caption : list.captions)
            EXPECT_TRUE(seen.contains(caption)) << caption.toStdString();
        EXPECT_TRUE(screen.contains(list.window->frameGeometry()));
        if (!shotDir.isEmpty()) {
            EXPECT_TRUE(list.window->grab().save(shotDir + "/" + list.shot + ".png"));
        }
        list.window->hide();
    }
}

// Runs the check above on the xcb platform of a virtual X server: a
// 1366x768 screen at scale 1 (the screenshots), and a 1600x1000 screen at
// scale 2.
TEST(RealDisplay, EveryWindowUnderXvfb)
{
    if (QGuiApplication::platformName() == u"xcb")
        GTEST_SKIP() << "already on an X display";
    const QString xvfbRun = QStandardPaths::findExecutable("xvfb-run");
    if (xvfbRun.isEmpty())
        GTEST_SKIP() << "xvfb-run is missing: scripts/setup installs the package xvfb";
    const struct {
        const char *screen, *scale;
    } rows[] = {{"1366x768x24", nullptr}, {"1600x1000x24", "2"}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.screen);
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.remove("QT_SCALE_FACTOR");
        if (row.scale) {
            env.insert("QT_SCALE_FACTOR", row.scale);
            env.remove("TIVOR_SCREENSHOT_DIR");
        }
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(xvfbRun, {"-a", "-s", QString("-screen 0 ") + row.screen, QCoreApplication::applicationFilePath(),
                              "--gtest_filter=Program.EveryWindowAndPageOnARealDisplay"});
        ASSERT_TRUE(child.waitForStarted(5'000));
        if (!child.waitForFinished(30'000)) {
            child.terminate(); // xvfb-run ends its server on the way out
            if (!child.waitForFinished(5'000))
                child.kill();
            child.waitForFinished(5'000);
            FAIL() << "the check on the X display took over half a minute";
        }
        const QString output = QString::fromLocal8Bit(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << output.right(4000).toStdString();
        EXPECT_TRUE(output.contains("[  PASSED  ] 1 test")) << output.right(4000).toStdString();
        EXPECT_FALSE(output.contains("SKIPPED")) << output.right(4000).toStdString();
    }
}

} // namespace

namespace {

// Celvox writes a call into the master's two boxes: the number reaches line
// 2 of the first monitor as a DTMF caller ID, the origin its panel, and
// both boxes are empty when each set-text returns.
TEST_F(Program, ABridgeCallEntersLineTwoThroughTheMastersBoxes)
{
    ProfileFile global(dir.filePath("ConfigGlobal.ini"));
    global.writeBool(u"VXC", u"chkWhats", false);
    shell::TivorlineApp app(dialogs, window, services());
    monitor::BridgeIntake &intake = *app.monitor(0).bridge();
    shell::TFormTivorPlugInFSK &master = app.master();

    master.edVXC().setText("11987654321");
    EXPECT_EQ(master.edVXC().text(), "");
    EXPECT_EQ(app.monitor(0).identification(2).boxes().digits.text(), "8(11)98765-4321");
    master.MaskEdit1().setText("CELULAR");
    EXPECT_EQ(master.MaskEdit1().text(), "");
    EXPECT_EQ(intake.PanelORIGEM.text(), "CELULAR");

    // WhatsApp switched off: the call is taken, its origin dropped.
    master.edVXC().setText("2133335555");
    EXPECT_EQ(app.monitor(0).identification(2).boxes().digits.text(), "8(21)3333-5555");
    master.MaskEdit1().setText("WHATSAPP - (Voz)");
    EXPECT_EQ(master.MaskEdit1().text(), "");
    EXPECT_EQ(intake.PanelORIGEM.text(), "CELULAR");
    EXPECT_EQ(intake.picture(), monitor::OriginImage::Celular);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace
