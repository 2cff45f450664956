// A whole monitor on a virtual card: the simulator's calls go in, the
// repeater messages come out, gated by the TCP/IP boxes and switches.
#include "monitor/linemonitor.h"

#include "directcontrols.h"
#include "controls/virtualcards.h"
#include "linesim.h"
#include "support/fakeclock.h"
#include "support/qtprinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

class Sink : public MessageSink {
public:
    void SendDataIP(int line, const QString &text) override { messages << QString("%1 %2").arg(line).arg(text); }
    QStringList messages;
};

class Monitor : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char *scenario = R"(duration 14
1 0.5 ring count=1
1 2.0 fsk standard=bell202 format=mdmf number=1133334444 name="MARIA" date=12121550
1 6.5 ring count=1
2 0.3 dtmfcid number=2133334444
2 2.0 ring count=1
)";
        QString error;
        const auto s = linesim::parseScenario(QString::fromLatin1(scenario), &error);
        const auto lines = linesim::renderScenario(*s, ".", &error);
        ASSERT_TRUE(linesim::writeWav(dir.filePath("calls.wav"), linesim::stereo16k(lines->first, lines->second), 2,
                                      16000, &error));
        ProfileFile cards(dir.filePath("VirtualCards.ini"));
        cards.writeString(u"Placa Virtual", u"Source", QString("file:" + dir.filePath("calls.wav")));
        cards.writeString(u"Placa Virtual", u"Realtime", u"0");
        devices->add(std::make_shared<controls::VirtualCards>(cards.path()));

        config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa Virtual");
        config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        global.writeString(u"LINHAS_1e2", u"chkTipoL1", u"1");
        global.writeString(u"LINHAS_1e2", u"chkTipoL2", u"1");
    }

    std::unique_ptr<LineMonitor> make()
    {
        MonitorServices services;
        services.clock = &clock;
        services.dialogs = &dialogs;
        services.config = &config;
        services.global = &global;
        services.devices = devices;
        services.controls = &factory;
        services.sink = &sink;
        services.programFolder = dir.path() + "/";
        services.textFiles = [this](int line, const QString &number) { texts << QString("%1 %2").arg(line).arg(number); };
        return std::make_unique<LineMonitor>(0, services, nullptr);
    }

    QTemporaryDir dir;
    ProfileFile config{dir.filePath("Config.ini")};
    ProfileFile global{dir.filePath("ConfigGlobal.ini")};
    std::shared_ptr<controls::AudioDevices> devices = std::make_shared<controls::AudioDevices>();
    test::DirectControls factory;
    Sink sink;
    HeadlessDialogs dialogs;
    test::FakeClock clock;
    QStringList texts;
};

TEST_F(Monitor, CallsOnBothLinesReachTheRepeaters)
{
    auto monitor = make();
    bool stopped = false;
    QObject::connect(monitor.get(), &LineMonitor::captureStopped, [&] { stopped = true; });
    ASSERT_TRUE(monitor->Start());
    EXPECT_EQ(monitor->lineCount(), 2);
    QElapsedTimer t;
    t.start();
    while (!stopped && t.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(stopped);

    const QStringList &m = sink.messages;
    EXPECT_TRUE(m.contains("1 L1_RING_COUNT->1")) << m.join('\n').toStdString();
    EXPECT_TRUE(m.contains("1 L1_NUMBER_FORMAT_FSK->8(11)3333-4444"));
    EXPECT_TRUE(m.contains("1 L1_INDEX_PHONE->1133334444"));
    EXPECT_TRUE(m.contains("2 L2_DMTFKEY->A"));
    EXPECT_TRUE(m.contains("2 L2_NUMBER_FORMAT_DTMF->8(21)3333-4444"));
    EXPECT_TRUE(m.contains("2 L2_RING_COUNT->1"));
    // The end of the card's audio stops capture, which the repeaters hear.
    EXPECT_EQ(m.mid(m.size() - 2), (QStringList{"1 L1_DISABLED: SoundBoard - Placa Virtual",
                                                 "2 L2_DISABLED: SoundBoard - Placa Virtual"}));
    EXPECT_EQ(texts, (QStringList{"2 2133334444", "1 1133334444"})); // the DTMF caller ID ends first
    EXPECT_EQ(monitor->identification(1).boxes().fskNumber.text(), "8(11)3333-4444");
}

TEST_F(Monitor, SwitchesAndBoxesGateTheMessages)
{
    global.writeString(u"LINHAS_1e2", u"TCP/IP_L2", u"0");
    global.writeString(u"LINHAS_1e2", u"chkRing", u"0");
    auto monitor = make();
    bool stopped = false;
    QObject::connect(monitor.get(), &LineMonitor::captureStopped, [&] { stopped = true; });
    ASSERT_TRUE(monitor->Start());
    QElapsedTimer t;
    t.start();
    while (!stopped && t.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(sink.messages.filter(QRegularExpression("^2 ")).isEmpty());
    EXPECT_TRUE(sink.messages.filter("RING_COUNT").isEmpty());
    EXPECT_TRUE(sink.messages.contains("1 L1_NUMBER_FORMAT_FSK->8(11)3333-4444"));
}

TEST_F(Monitor, TestarSendsWhatARealCallWouldAndKeepsTheNumber)
{
    global.writeString(u"LINHAS_1e2", u"chkTipoL2", u"0"); // the type digit counts
    auto monitor = make();
    monitor->Testar("1", "11", "33334444", "2");
    EXPECT_TRUE(sink.messages.contains("2 L2_NUMBER_FORMAT_DTMF->1(11)3333-4444"))
        << sink.messages.join('\n').toStdString();
    EXPECT_TRUE(sink.messages.contains("2 DATA_PHONE->3333-4444"));
    EXPECT_EQ(texts, QStringList{"2 1133334444"});
    EXPECT_EQ(config.readString(u"LINHAS_1e2", u"EdTesteDDD"), "11");
    EXPECT_EQ(config.readString(u"LINHAS_1e2", u"EdTesteFone"), "33334444");

    sink.messages.clear();
    monitor->Testar("8", "21", "33335555", "3"); // not a line of the page
    EXPECT_TRUE(sink.messages.isEmpty());
    EXPECT_EQ(config.readString(u"LINHAS_1e2", u"EdTesteDDD"), "21");
}

TEST_F(Monitor, TheRecordingFolderIsMadeAtLoadAndTodaysFoldersAtStart)
{
    global.writeString(u"LINHAS_1e2", u"EditPasta", QString(dir.filePath("gravacoes")));
    global.writeString(u"LINHAS_1e2", u"LineName2", u"Loja");
    auto monitor = make();
    EXPECT_TRUE(QDir(dir.filePath("gravacoes")).exists());
    EXPECT_EQ(monitor->lineFolder(2), dir.filePath("gravacoes/Linha2(Loja)"));
    ASSERT_TRUE(monitor->Start());
    const QString day = clock.now().date().toString("dd-MM-yyyy");
    EXPECT_EQ(monitor->dayFolder(1), dir.filePath("gravacoes/Linha1(Linha 1)/" + day + "/"));
    EXPECT_TRUE(QDir(monitor->dayFolder(1)).exists());
    EXPECT_TRUE(QDir(monitor->dayFolder(2)).exists());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Monitor, AnUnusableRecordingFolderFallsBackToTheProgramFolder)
{
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    global.writeString(u"LINHAS_1e2", u"EditPasta", QString(dir.filePath("file/gravacoes")));
    auto monitor = make();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(dialogs.shown()[0].caption, QString::fromUtf8("Erro ao acessar pastas de gravações"));
    EXPECT_EQ(monitor->settings().editPasta, dir.filePath("MP3/"));
    EXPECT_TRUE(QDir(dir.filePath("MP3")).exists());
}

TEST_F(Monitor, TheRearmTimerRestartsAnIdleCaptureWithoutTheGoodbye)
{
    ProfileFile cards(dir.filePath("VirtualCards.ini"));
    cards.writeString(u"Placa Virtual", u"Realtime", u"1");
    auto monitor = make();
    ASSERT_TRUE(monitor->Start());
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    settle();
    clock.advance(2000 * 1000);
    EXPECT_TRUE(monitor->captureRunning());
    clock.advance(1000); // the 2001st tick: stopped
    EXPECT_FALSE(monitor->captureRunning());
    settle();
    clock.advance(1000); // and started again
    EXPECT_TRUE(monitor->captureRunning());
    settle();
    EXPECT_TRUE(sink.messages.filter("DISABLED").isEmpty()) << sink.messages.join('\n').toStdString();

    // A number on a line holds it off.
    monitor->identification(1).boxes().digits.setText("8(11)3333-4444");
    clock.advance(2001 * 1000);
    EXPECT_TRUE(monitor->captureRunning());
}

TEST_F(Monitor, StartNeedsAnInputAndAnAdapterType)
{
    config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"-1");
    auto monitor = make();
    EXPECT_FALSE(monitor->Start());
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].text.contains("ENTRADA de GRAVAÇÃO"));
    EXPECT_FALSE(monitor->captureRunning());
}

TEST_F(Monitor, HeartbeatStopsWhenEventsStop)
{
    auto monitor = make();
    ASSERT_TRUE(monitor->Start());
    EXPECT_TRUE(monitor->heartbeatRunning());
    monitor->Stop();
    EXPECT_FALSE(monitor->heartbeatRunning());
    ASSERT_TRUE(monitor->Start());
    monitor->watchDogCount = 16; // the master counted 16 silent seconds
    clock.advance(1000);
    EXPECT_FALSE(monitor->heartbeatRunning());
}

} // namespace

namespace {

TEST_F(Monitor, CancelledIdentificationIsSentEvenWithTheBoxOff)
{
    global.writeString(u"LINHAS_1e2", u"TCP/IP_L1", u"0");
    auto monitor = make();
    ASSERT_TRUE(monitor->Start());
    monitor->data(1).supervision.lineState = LineState::Identified;
    for (int i = 0; i < 76; ++i)
        monitor->rules(1).onPeak(-55);
    EXPECT_TRUE(sink.messages.contains("1 L1_ID_CANCELED->"));
    monitor->Stop();
}

} // namespace
