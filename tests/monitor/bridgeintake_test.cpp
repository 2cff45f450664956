// The bridge intake of the monitor of lines 1 and 2: a call's number is a
// DTMF caller ID of line 2 whatever the service switches say; its origin is
// shown with its picture only when its service is on; and the "Celvox"
// page starts, ends and opens Celvox through its launcher window.
#include "monitor/linemonitor.h"

#include "monitorworld.h"
#include "support/fakeclock.h"
#include "support/privatebus.h"
#include "support/qtprinters.h"


#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

// MonitorWorld supplies the services, dialogs, settings files and message sink. texts records each
// text-file write as "line number".
class Bridge : public ::testing::Test, public test::MonitorWorld {
protected:
    std::unique_ptr<LineMonitor> make(CelvoxServices celvox = {})
    {
        MonitorServices services = this->services();
        services.clock = &clock;
        services.textFiles = [this](int line, const QString &number) { texts << QString("%1 %2").arg(line).arg(number); };
        services.celvox = std::move(celvox);
        // Monitor index 0 with no parent object.
        auto monitor = std::make_unique<LineMonitor>(0, services, nullptr);
        monitor->settings().tcpIp = {true, true};
        return monitor;
    }

    test::FakeClock clock;
    QStringList texts;
};

TEST_F(Bridge, OnlyTheMonitorOfLinesOneAndTwoHasTheIntake)
{
    auto monitor = make();
    ASSERT_NE(monitor->bridge(), nullptr);
    EXPECT_EQ(monitor->bridge()->MaskEditORIGEM.text(), "MaskEditORIGEM");
    EXPECT_EQ(monitor->bridge()->PanelORIGEM.text(), "...");
    EXPECT_EQ(monitor->bridge()->picture(), OriginImage::None);
    // Services built by hand, without the clock hook for text files or celvox. Monitor 1 has no
    // intake at all.
    MonitorServices services;
    services.clock = &clock;
    services.dialogs = &dialogs;
    services.config = &config;
    services.global = &global;
    services.devices = std::make_shared<controls::AudioDevices>();
    services.controls = &factory;
    services.sink = &sink;
    services.programFolder = dir.path() + "/";
    EXPECT_EQ(LineMonitor(1, services).bridge(), nullptr);
}

// Each row: a call (number, then origin) after a first call from the
// mobile network, with the switches as stored.
struct OriginRow {
    const char *name;
    const char *origin;
    bool whats, telegram, messenger;
    // The picture is compared after the second offer.
    const char *panel; // what PanelORIGEM shows afterwards
    OriginImage picture;
};

class BridgeOrigins : public Bridge, public ::testing::WithParamInterface<OriginRow> {};

TEST_P(BridgeOrigins, TheNumberIsLineTwosCallerIdAndTheSwitchesDecideTheOrigin)
{
    const OriginRow &row = GetParam();
    global.writeBool(u"VXC", u"chkWhats", row.whats);
    global.writeBool(u"VXC", u"chkTelegram", row.telegram);
    global.writeBool(u"VXC", u"chkMessenger", row.messenger);
    // With this type switch at 0, the DTMF number starts with "8".
    global.writeString(u"LINHAS_1e2", u"chkTipoL2", u"0"); // the "8" is the call type
    auto monitor = make();
    BridgeIntake &intake = *monitor->bridge();
    int pictures = 0;
    // Counts every pictureChanged signal, including the one from the first CELULAR offer.
    QObject::connect(&intake, &BridgeIntake::pictureChanged, [&] { ++pictures; });

    // A first call from the mobile network: always shown.
    intake.edVXC.setText("1133334444");
    intake.offerOrigin("CELULAR");
    ASSERT_EQ(intake.PanelORIGEM.text(), "CELULAR");
    ASSERT_EQ(intake.picture(), OriginImage::Celular);
    // Cleared so the checks below see only the second call.
    sink.messages.clear();
    texts.clear();

    intake.edVXC.setText("21987654321");
    EXPECT_TRUE(sink.messages.contains("2 L2_NUMBER_FORMAT_DTMF->8(21)98765-4321"))
        << sink.messages.join('\n').toStdString();
    EXPECT_TRUE(sink.messages.contains("2 DATA_PHONE->98765-4321")) << sink.messages.join('\n').toStdString();
    // Sink messages start with their line number, so none may start with "1 ".
    EXPECT_TRUE(sink.messages.filter(QRegularExpression("^1 ")).isEmpty());
    EXPECT_EQ(texts, QStringList{"2 21987654321"});
    EXPECT_EQ(intake.edVXC.text(), "");

    // The origin arrives after the number, as in a bridge call.
    intake.offerOrigin(row.origin);
    EXPECT_EQ(intake.PanelORIGEM.text(), row.panel);
    EXPECT_EQ(intake.picture(), row.picture);
    // One signal for CELULAR, plus one only when the picture changes. WhatsAppOn expects 2; a
    // rejected origin leaves Celular and stays at 1.
    EXPECT_EQ(pictures, 1 + (row.picture != OriginImage::Celular ? 1 : 0));
}

const OriginRow kOrigins[] = {
    {"WhatsAppOn", "WHATSAPP - (Voz)", true, false, false, "WHATSAPP - (Voz)", OriginImage::WhatsApp},
    {"WhatsAppOffKeepsThePreviousOrigin", "WHATSAPP - (Voz)", false, true, true, "CELULAR", OriginImage::Celular},
    {"TelegramOn", "TELEGRAM - (Texto)", false, true, false, "TELEGRAM - (Texto)", OriginImage::Telegram},
    {"TelegramOff", "TELEGRAM - (Voz)", true, false, true, "CELULAR", OriginImage::Celular},
    {"FacebookShowsTheMessengerPicture", "FACEBOOK - (Voz)", false, false, true, "FACEBOOK - (Voz)",
     OriginImage::Messenger},
    {"FacebookOff", "FACEBOOK - (Voz)", true, true, false, "CELULAR", OriginImage::Celular},
    {"MessengerShowsNoPicture", "MESSENGER - (Voz)", false, false, true, "MESSENGER - (Voz)", OriginImage::None},
    {"MessengerOff", "MESSENGER - (Voz)", true, true, false, "CELULAR", OriginImage::Celular},
    {"CelularWithEverySwitchOff", "CELULAR", false, false, false, "CELULAR", OriginImage::Celular},
    // The first service switched off, a later test still takes the text.
    {"WhatsAppOffButMessengerOn", "WHATSAPP MESSENGER", false, false, true, "WHATSAPP MESSENGER",
     OriginImage::WhatsApp},
    {"UnknownServiceDropped", "INSTAGRAM - (Voz)", true, true, true, "CELULAR", OriginImage::Celular},
    {"BlankOriginIgnored", "   ", true, true, true, "CELULAR", OriginImage::Celular},
};

// Each row's name becomes its test's name.
INSTANTIATE_TEST_SUITE_P(Rows, BridgeOrigins, ::testing::ValuesIn(kOrigins),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(Bridge, ABlankNumberIsIgnoredAndTheSameNumberTwiceIsTwoCalls)
{
    auto monitor = make();
    BridgeIntake &intake = *monitor->bridge();
    intake.edVXC.setText("   ");
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_TRUE(texts.isEmpty());
    // Each call empties the box, so setting the same number again is a real change and counts as a
    // second call.
    intake.edVXC.setText("");
    intake.edVXC.setText("1133334444");
    intake.edVXC.setText("1133334444");
    EXPECT_EQ(sink.messages.filter("L2_NUMBER_FORMAT_DTMF->").size(), 2) << sink.messages.join('\n').toStdString();
    EXPECT_EQ(texts.size(), 2);
}

// Any program on the window bus may set the origin box: its text reaches
// the log as one line of bounded length, so it can neither forge log
// lines nor fill the log.
TEST_F(Bridge, AnOriginFromTheBusIsLoggedOnOneBoundedLine)
{
    // Static, because the handler is a lambda without captures turned into a function pointer.
    static QStringList logged;
    logged.clear();
    const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext &context, const QString &message) {
            if (QByteArray(context.category) == "tivor.monitor" && message.startsWith("bridge call from"))
                logged << message;
        });
    auto monitor = make();
    // A newline followed by a forged-looking prefix and 100,000 characters.
    const QString origin = "CELULAR\nL2_FORGED" + QString(100'000, u'X');
    monitor->bridge()->offerOrigin(origin);
    // The previous handler is restored before any assertion can end the test.
    qInstallMessageHandler(previous);
    // The panel keeps the full text; only the log line is shortened and flattened.
    EXPECT_EQ(monitor->bridge()->PanelORIGEM.text(), origin);
    ASSERT_EQ(logged.size(), 1);
    EXPECT_FALSE(logged[0].contains('\n'));
    EXPECT_LT(logged[0].size(), 1000);
    EXPECT_TRUE(logged[0].endsWith("picture ImageCELULAR")) << logged[0].right(40).toStdString();
}

// Celvox's launcher on a bus of the test's own, served by the window-bus
// tool in a process of its own (a synchronous call cannot be answered by
// the process that waits for it); each button pressed is printed.
class Launcher : public Bridge {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        // The stub is a bare shell script made executable by its owner. It stands in for Celvox's
        // program so the launcher can check that it exists.
        QFile exe(executable);
        ASSERT_TRUE(exe.open(QIODevice::WriteOnly));
        exe.write("#!/bin/sh\n");
        exe.close();
        exe.setPermissions(exe.permissions() | QFile::ExeOwner);
    }

    // Ends a launcher still running, so no served window outlives the test.
    void TearDown() override { end(); }

    CelvoxServices celvox()
    {
        CelvoxServices s;
        s.bus = &windowBus;
        s.executable = executable;
        // Records the path instead of starting a process, and reports success.
        s.startDetached = [this](const QString &path) {
            started << path;
            return true;
        };
        return s;
    }

    // Celvox runs: its launcher is published (under a name of its versions).
    void run(const QString &className = "TFormCelvoxMaster", const QString &windowName = "CelvoxMaster")
    {
        // Only one launcher runs at a time. Starting a new one also rewrites clicksFile, so
        // clicks() shows only the new launcher's presses.
        end();
        launcher = std::make_unique<QProcess>();
        launcher->setProcessEnvironment(bus.environment());
        launcher->setStandardOutputFile(clicksFile);
        launcher->start(test::binDir() + "/tivor-winmsg", {"serve", "--class", className, "--name", windowName,
                                                           "--button", "abrir", "--button", "sair"});
        ASSERT_TRUE(launcher->waitForStarted());
        // Polls the bus for up to 500 × 10 ms = 5 s until the window is published.
        for (int i = 0; i < 500 && !windowBus.FindWindow(className, windowName); ++i)
            QThread::msleep(10);
        ASSERT_TRUE(windowBus.FindWindow(className, windowName));
    }

    // Celvox ended.
    void end()
    {
        if (!launcher)
            return;
        launcher->kill();
        launcher->waitForFinished();
        launcher.reset();
        // Waits up to 5 s until the bus lists no window, so the next check sees Celvox as ended.
        for (int i = 0; i < 500 && !windowBus.windows().isEmpty(); ++i)
            QThread::msleep(10);
    }

    QStringList clicks() const
    {
        QFile f(clicksFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }

    test::PrivateBus bus;
    WindowBus windowBus{bus.connection(), bus.address()};
    QString executable = dir.filePath("celvox");
    QString clicksFile = dir.filePath("clicks.txt");
    std::unique_ptr<QProcess> launcher;
    QStringList started;
};

TEST_F(Launcher, TheSwitchEndsARunningCelvoxWhateverItsStateAndAClickMoreStartsIt)
{
    auto monitor = make(celvox());
    BridgeIntake &intake = *monitor->bridge();
    run();
    monitor->settings().chkAtivarVocell = true; // the click checks the box
    // With Celvox running, the click sends "sair" and starts nothing.
    intake.chkAtivarVocelClick();
    EXPECT_EQ(clicks(), QStringList{"click sair"});
    EXPECT_TRUE(started.isEmpty());
    end(); // "sair" ends Celvox
    // Celvox is gone, so the same click starts the executable once.
    intake.chkAtivarVocelClick();
    EXPECT_EQ(started, QStringList{executable});
    monitor->settings().chkAtivarVocell = false;
    // With the switch off, the click starts nothing.
    intake.chkAtivarVocelClick();
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Launcher, StartingWithTheSwitchOnEndsACelvoxAlreadyRunningUnderEitherName)
{
    for (const auto &[className, windowName] :
         {std::pair{"TFormCelvoxMaster", "CelvoxMaster"}, std::pair{"TFormVocelMaster", "VocelMaster"}}) {
        global.writeBool(u"VOCEL", u"chkAtivarVocell", true);
        auto monitor = make(celvox());
        // Each pass publishes the launcher under the given pair of names. Every pass expects
        // exactly one "sair".
        run(className, windowName);
        monitor->bridge()->startWithProgram();
        EXPECT_EQ(clicks(), QStringList{"click sair"}) << className;
        EXPECT_TRUE(started.isEmpty()) << className;
    }
    global.writeBool(u"VOCEL", u"chkAtivarVocell", false);
    // With the switch off, starting with the program leaves Celvox untouched.
    make(celvox())->bridge()->startWithProgram();
    EXPECT_TRUE(started.isEmpty());
}

TEST_F(Launcher, AMissingExecutableShowsFalhaVocelAndTheSwitchStaysOn)
{
    // Removing the stub makes the start fail with an error dialog. The stored switch is not turned
    // back off.
    QFile::remove(executable);
    auto monitor = make(celvox());
    monitor->settings().chkAtivarVocell = true;
    monitor->bridge()->chkAtivarVocelClick();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].caption, "Falha Vocel");
    EXPECT_EQ(dialogs.shown()[0].text,
              QString::fromUtf8("Vocel não encontrado. Para maiores informações, consulte seu fornecedor"));
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Error);
    EXPECT_TRUE(started.isEmpty());
    EXPECT_TRUE(monitor->settings().chkAtivarVocell);
}

TEST_F(Launcher, ThePageRefreshFollowsCelvoxAndTheSwitchOnlyWhileItShows)
{
    auto monitor = make(celvox());
    BridgeIntake &intake = *monitor->bridge();
    intake.btConfigVocelClick(); // not running: nothing
    // Showing the page starts the refresh. It reads Celvox's state once every kTimer1Ms on the
    // fake clock.
    intake.pageShown(true);
    EXPECT_FALSE(intake.configEnabled());
    EXPECT_FALSE(intake.groupEnabled());
    run();
    monitor->settings().chkAtivarVocell = true;
    // One period after Celvox appears, the page enables both the configure button and the group.
    clock.advance(BridgeIntake::kTimer1Ms);
    EXPECT_TRUE(intake.configEnabled());
    EXPECT_TRUE(intake.groupEnabled());
    intake.btConfigVocelClick();
    EXPECT_EQ(clicks(), QStringList{"click abrir"});
    // Hiding the page stops the refresh. Five more periods after Celvox ends then leave the last
    // state in place.
    intake.pageShown(false);
    EXPECT_FALSE(intake.pageRefreshing());
    end();
    clock.advance(5 * BridgeIntake::kTimer1Ms);
    EXPECT_TRUE(intake.configEnabled()); // hidden: not refreshed
}

} // namespace
