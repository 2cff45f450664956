// The master window's services over three fake monitors: the watchdog and
// its FalhaDetector.log record, the last-resort error handler and the
// error log, the exit's order, and help.
#include "shell/faultlogs.h"
#include "shell/tformmain.h"
#include "shell/tformtivorpluginfsk.h"

#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using shell::TFormTivorPlugInFSK;

namespace {

// Three monitors as the master sees them; every call the master makes
// that changes something is written to the journal.
struct FakePairs : shell::MasterPairs {
    struct Line {
        QString port;
        bool tcpIp = false;
        bool calling = false;
        bool linkUp = false;
        QStringList folders;
    };
    // Matches the master's view of one monitor: device name, whether capture runs, the watchdog
    // count and two lines.
    struct Pair {
        QString device;
        bool running = false;
        int count = 0;
        std::array<Line, 2> lines;
    };
    std::array<Pair, 3> pairs;
    QStringList journal;

    // Lines are numbered 1 and 2 and map to indexes 0 and 1.
    Line &line(int pair, int line) { return pairs[pair].lines[line - 1]; }
    const Line &line(int pair, int line) const { return pairs[pair].lines[line - 1]; }
    // Gives "pair.line", so at(0, 2) is "0.2", the form used in every journal entry.
    static QString at(int pair, int line) { return QStringLiteral("%1.%2").arg(pair).arg(line); }

    QString deviceName(int pair) const override { return pairs[pair].device; }
    bool captureRunning(int pair) const override { return pairs[pair].running; }
    // Returns a reference, so the master's increments and resets act directly on the count the
    // tests read and set.
    int &watchDogCount(int pair) override { return pairs[pair].count; }
    QString localPortText(int pair, int l) const override { return line(pair, l).port; }
    bool tcpIpEnabled(int pair, int l) const override { return line(pair, l).tcpIp; }
    void clearTcpIp(int pair, int l) override
    {
        line(pair, l).tcpIp = false;
        journal << "tcp off " + at(pair, l);
    }
    bool calling(int pair, int l) const override { return line(pair, l).calling; }
    void stopCalling(int pair, int l) override
    {
        line(pair, l).calling = false;
        journal << "calling off " + at(pair, l);
    }
    bool linkUp(int pair, int l) const override { return line(pair, l).linkUp; }
    void setLinkUp(int pair, int l, bool up) override
    {
        line(pair, l).linkUp = up;
        journal << QStringLiteral("link %1 ").arg(up ? "up" : "down") + at(pair, l);
    }
    void releasePort(int pair, int l) override { journal << "port 0 " + at(pair, l); }
    void SendDataIP(int pair, int l, const QString &text) override { journal << "send " + at(pair, l) + " " + text; }
    QStringList folderList(int pair, int l) override { return line(pair, l).folders; }
    void showTcpIpPanel(int pair, int l) override { journal << "show tcp " + at(pair, l); }
    // No bridge intake: the master gets nullptr here.
    monitor::BridgeIntake *bridgeIntake() override { return nullptr; }
};

class Master : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Points the home environment variable at the temporary directory before TFormMain is
        // built.
        qputenv("TIVORLINE_HOME", QFile::encodeName(home()));
        main = std::make_unique<shell::TFormMain>();
        TFormTivorPlugInFSK::Services s;
        s.clock = &clock;
        s.dialogs = &dialogs;
        s.programFolder = home();
        s.errorLogPath = home() + "tivorline.log";
        // kill, terminate and restart only write to the journal, so their order can be checked
        // against the pair calls.
        s.kill = [this](const QString &c, const QString &n) { fake.journal << "kill " + c + " " + n; };
        s.terminate = [this] { fake.journal << "terminate"; };
        s.restart = [this] { fake.journal << "restart"; };
        master = std::make_unique<TFormTivorPlugInFSK>(window, *main, fake, s);
    }
    // Ends with '/', so file names are appended directly.
    QString home() const { return dir.path() + "/"; }
    QByteArray file(const QString &name) const
    {
        QFile f(home() + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Seconds are turned into clock milliseconds: tick(31) advances 31000 ms.
    void tick(int seconds) { clock.advance(seconds * 1000); }

    QTemporaryDir dir;
    // The fixed start time is what the records print as the start time. Error times are that time
    // plus the ticks taken.
    test::FakeClock clock{QDateTime(QDate(2026, 12, 12), QTime(8, 30, 0))};
    HeadlessDialogs dialogs;
    PublishedWindow window{"TFormTivorPlugInFSK", "FormTivorPlugInFSK"};
    FakePairs fake;
    std::unique_ptr<shell::TFormMain> main;
    std::unique_ptr<TFormTivorPlugInFSK> master;
};

TEST_F(Master, TheWatchdogRestartsOnTheThirtyFirstSilentTick)
{
    // Aggregate order is device, running, count, lines. Only pair 0 is running with a device.
    fake.pairs[0] = {"Placa USB", true, 0, {}};
    fake.pairs[1] = {"", true, 0, {}}; // started without a device: never counted
    fake.pairs[2] = {"Placa PCI", false, 0, {}}; // stopped: never counted

    // After 30 silent seconds only pair 0 has counted, to 30, and no restart has happened yet.
    tick(30);
    EXPECT_EQ(fake.pairs[0].count, 30);
    EXPECT_EQ(fake.pairs[1].count, 0);
    EXPECT_EQ(fake.pairs[2].count, 0);
    EXPECT_FALSE(fake.journal.contains("restart"));

    tick(1);
    ASSERT_TRUE(fake.journal.contains("restart"));
    EXPECT_FALSE(master->watchdogRunning());
    // Every link down first, then every port let go, then the restart.
    QStringList expected;
    for (int pair = 0; pair < 3; ++pair)
        expected << "link down " + FakePairs::at(pair, 1) << "link down " + FakePairs::at(pair, 2);
    for (int pair = 0; pair < 3; ++pair)
        expected << "port 0 " + FakePairs::at(pair, 1) << "port 0 " + FakePairs::at(pair, 2);
    expected << "restart";
    EXPECT_EQ(fake.journal, expected);

    // Lines end in CRLF, and the record closes with a blank line and a rule of 74 dashes. The
    // error time is 31 s after the start.
    const QByteArray record = "\r\n"
                              "Aplicativo: PlugIn Tivor Repeaters - FSK / DTMF [Vers\xe3o 2.0.1.9a]\r\n"
                              "Aplicativo iniciado em: 12/12/2026 08:30:00\r\n"
                              "Data e hora do erro: 12/12/2026 08:30:31\r\n"
                              "Sistemna operacional: "
                              + main->os().name.toLatin1()
                              + "\r\n"
                                "Mensagem: Falha no detector [Linhas 1 e 2] -> Placa USB\r\n"
                                "Classe do erro: \r\n"
                                "\r\n"
                              + QByteArray(74, '-') + "\r\n";
    EXPECT_EQ(file("FalhaDetector.log"), record);

    // The watchdog stops at the restart, so another minute adds no second restart.
    tick(60); // stopped for good
    EXPECT_EQ(fake.journal.count("restart"), 1);
}

TEST_F(Master, SignsOfLifeKeepTheWatchdogQuietAndTheMessageNamesTheFirstPairPastTwenty)
{
    fake.pairs[0] = {"Placa A", true, 0, {}};
    fake.pairs[1] = {"Placa B", true, 0, {}};
    fake.pairs[2] = {"Placa C", true, 0, {}};
    // Pair C, never reset, reaches 31 on the 31st tick and forces the one restart. At that moment
    // pair A is at 1, since it is reset after each tick, and pair B at 25, counted from its reset
    // at second 5, so B is the pair the record names.
    for (int second = 0; second < 120; ++second) {
        tick(1);
        fake.pairs[0].count = 0; // lines 1-2 keep delivering
        if (second == 5)
            fake.pairs[1].count = 0; // lines 3-4 fall silent later than 5-6
    }
    ASSERT_EQ(fake.journal.count("restart"), 1);
    EXPECT_TRUE(file("FalhaDetector.log").contains("Mensagem: Falha no detector [Linhas 3 e 4] -> Placa B\r\n"));
}

TEST_F(Master, APortConflictSwitchesOffOnlyTheLineWhosePortItNames)
{
    fake.line(0, 1) = {"3821", true, true, true, {}};
    fake.line(0, 2) = {"3822", true, true, true, {}};
    fake.line(1, 1) = {"3820", true, false, true, {}};
    const QString message = "#3815\r\nErro ao se conectar á porta:3822\r\nEla pode estar sendo usado por outro aplicativo!";

    master->ApplicationEvents1Exception(message, "RepeaterError");
    EXPECT_EQ(fake.journal, (QStringList{"calling off 0.2", "link down 0.2", "tcp off 0.2", "show tcp 0.2"}));
    EXPECT_TRUE(fake.line(0, 1).tcpIp);
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].text, message);
    EXPECT_EQ(dialogs.shown()[0].icon, DialogIcon::Error);

    // A port of lines 3-4: only the box; a line at port 0, or at a port
    // that is part of the one named, is not the one in conflict.
    fake.journal.clear();
    fake.line(0, 1).port = "0";
    fake.line(0, 2) = {"382", true, false, true, {}};
    master->ApplicationEvents1Exception("#3815\r\nErro ao se conectar á porta:3820", "RepeaterError");
    EXPECT_TRUE(fake.journal.isEmpty());
    EXPECT_TRUE(fake.line(1, 1).tcpIp);
    EXPECT_EQ(dialogs.shown().size(), 2);
    EXPECT_TRUE(file("tivorline.log").isEmpty());
}

TEST_F(Master, OtherErrorsGoToTheErrorLogWithTheFailureNoteOnce)
{
    master->LastErrorFunction = "TimerSalveDeleteFile1 (Função geral Linha1";
    // The first record carries LastErrorFunction, which is then cleared, so the second record's
    // Function line is empty.
    master->ApplicationEvents1Exception("Erro #3820 : TTivorRepeater.SendData()", "RepeaterError");
    clock.advance(2000);
    master->ApplicationEvents1Exception("primeira linha\r\nsegunda linha", "runtime_error");

    // Each record holds version, time, message, error class and function, then a blank line and a
    // rule. The second record's time is two seconds after the first.
    const QByteArray rule = QByteArray(74, '-') + "\r\n";
    EXPECT_EQ(file("tivorline.log"), "Vers\xe3o: 2.0.1.9a\r\n"
                                     "Data e hora: 12/12/2026 08:30:00\r\n"
                                     "Mensagem: Erro #3820 : TTivorRepeater.SendData()\r\n"
                                     "Classe do erro: RepeaterError\r\n"
                                     "Function: TimerSalveDeleteFile1 (Fun\xe7\xe3o geral Linha1\r\n"
                                     "\r\n"
                                         + rule
                                         + "Vers\xe3o: 2.0.1.9a\r\n"
                                           "Data e hora: 12/12/2026 08:30:02\r\n"
                                           "Mensagem: primeira linha\r\nsegunda linha\r\n"
                                           "Classe do erro: runtime_error\r\n"
                                           "Function: \r\n"
                                           "\r\n"
                                         + rule);
    EXPECT_TRUE(master->LastErrorFunction.isEmpty());
    // Errors other than port conflicts show no dialog.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Master, TheExitEndsTheBridgeSaysGoodbyeRemovesEmptyFoldersAndEndsItself)
{
    const QString root = home() + "MP3/";
    for (const char *path : {"Linha1(Loja)/10-12-2026", "Linha1(Loja)/11-12-2026", "Linha2(Linha 2)/11-12-2026",
                             "Linha4(Linha 2)"})
        ASSERT_TRUE(QDir().mkpath(root + path));
    QFile kept(root + "Linha1(Loja)/11-12-2026/08h00m00s-RECEBIDA-(11)3333-4444.mp3");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.close();

    fake.pairs[0].device = "Placa USB";
    fake.pairs[1].device = "Placa PCI";
    fake.line(0, 1).tcpIp = true;
    fake.line(1, 2).tcpIp = true;
    fake.line(0, 1).folders = QStringList{root + "Linha1(Loja)/[10-12-2026]", root + "Linha1(Loja)/[11-12-2026]"};
    fake.line(0, 2).folders = QStringList{root + "Linha2(Linha 2)/[11-12-2026]", "[]"};
    master->LineFolder[0] = root + "Linha1(Loja)";
    master->LineFolder[1] = root + "Linha2(Linha 2)";
    master->LineFolder[3] = root + "Linha4(Linha 2)";

    master->Sair1Click();
    EXPECT_EQ(fake.journal, (QStringList{"kill TFormCelvoxMaster VocelMaster", "kill TFormVocelMaster VocelMaster",
                                         "kill TFormCelvoxMaster CelvoxMaster",
                                         "send 0.1 L1_DISABLED: SoundBoard - Placa USB",
                                         "send 1.2 L4_DISABLED: SoundBoard - Placa PCI", "terminate"}));
    EXPECT_FALSE(QDir(root + "Linha1(Loja)/10-12-2026").exists());
    EXPECT_TRUE(kept.exists());
    // Line folders left with nothing in them are removed whole; the one holding the kept recording
    // stays.
    EXPECT_FALSE(QDir(root + "Linha2(Linha 2)").exists());
    EXPECT_FALSE(QDir(root + "Linha4(Linha 2)").exists());
    EXPECT_TRUE(QDir(root + "Linha1(Loja)").exists());
}

TEST_F(Master, TheExitWithEveryLineOffSendsNothingAndStillEnds)
{
    ASSERT_TRUE(QDir().mkpath(home() + "MP3/Linha5(Linha 1)"));
    master->LineFolder[4] = home() + "MP3/Linha5(Linha 1)";
    master->Sair1Click();
    // No line has TCP/IP on, so nothing is sent. The exit still ends with terminate and removes
    // the empty line folder.
    EXPECT_EQ(fake.journal.filter("send").size(), 0);
    EXPECT_EQ(fake.journal.last(), "terminate");
    EXPECT_FALSE(QDir(home() + "MP3/Linha5(Linha 1)").exists());
}

TEST_F(Master, HelpOpensPagesOfTheProgramFolderOnly)
{
    QStringList opened;
    QObject::connect(master.get(), &TFormTivorPlugInFSK::helpRequested, master.get(),
                     [&](const QString &path) { opened << path; });
    master->ChamaHelp("Repeater.htm", "0");
    master->contextHelp();
    // Without the help folder, neither call opens anything.
    EXPECT_TRUE(opened.isEmpty()); // no help folder: nothing happens

    const QString html = TFormTivorPlugInFSK::helpFolder(home());
    ASSERT_TRUE(QDir().mkpath(html));
    for (const char *page : {"index.htm", "Repeater.htm"}) {
        QFile f(html + page);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    master->ChamaHelp("Repeater.htm", "0");
    master->contextHelp();
    master->ChamaHelp("Private.htm", "0");
    // The named page and the index open. A page missing from the folder opens nothing.
    EXPECT_EQ(opened, (QStringList{html + "Repeater.htm", html + "index.htm"}));
}

TEST_F(Master, OpeningAMonitorHoldsTheSettingsMenuOffUntilItsWindowHides)
{
    // Pair 0 has no window to show, so nothing is requested and the settings menu stays on.
    master->openMonitor(0); // no window to show: nothing waits
    EXPECT_TRUE(master->configureEnabled());

    QList<int> requested;
    QObject::connect(master.get(), &TFormTivorPlugInFSK::monitorRequested, master.get(),
                     [&](int pair) { requested << pair; });
    // Requesting pair 2 turns the menu off until setConfigureEnabled(true) reports that the window
    // hid.
    master->openMonitor(2);
    EXPECT_EQ(requested, QList<int>{2});
    EXPECT_FALSE(master->configureEnabled());
    master->setConfigureEnabled(true); // the window hid
    EXPECT_TRUE(master->configureEnabled());
}

TEST_F(Master, TheBridgeIntakeBoxesArePublishedWithTheWindow)
{
    QStringList classes;
    for (const WindowChild *child : window.children())
        classes << child->className();
    // Both boxes are published with the window in this order, and edVXC is the first.
    EXPECT_EQ(classes, (QStringList{"TEdit", "TMaskEdit"}));
    EXPECT_EQ(&master->edVXC(), window.children()[0]);
}

} // namespace
