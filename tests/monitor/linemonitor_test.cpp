// A whole monitor on a virtual card: the simulator's calls go in, the
// repeater messages come out, gated by the TCP/IP boxes and switches.
#include "monitor/linemonitor.h"

#include "monitorworld.h"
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

using Sink = test::RecordingSink;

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
        // The two rendered lines become the left and right channels of a 16 kHz, 2-channel file.
        // Each step reports failure through error.
        ASSERT_TRUE(linesim::writeWav(dir.filePath("calls.wav"), linesim::stereo16k(lines->first, lines->second), 2,
                                      16000, &error));
        ProfileFile cards(dir.filePath("VirtualCards.ini"));
        cards.writeString(u"Placa Virtual", u"Source", QString("file:" + dir.filePath("calls.wav")));
        // The card is set to Realtime "0" for these tests. The re-arm test rewrites it to "1" for
        // both of its cards.
        cards.writeString(u"Placa Virtual", u"Realtime", u"0");
        devices->add(std::make_shared<controls::VirtualCards>(cards.path()));

        config.writeString(u"LINHAS_1e2", u"DeviceName", u"Placa Virtual");
        config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        // Both chkTipo switches start at "1". A test that stores "0" for a line sees the call-type
        // digit taken from the number, as in "1(11)3333-4444".
        global.writeString(u"LINHAS_1e2", u"chkTipoL1", u"1");
        global.writeString(u"LINHAS_1e2", u"chkTipoL2", u"1");
    }

    // The lines' TCP/IP boxes as stored (ticked by default), as the
    // window's first hide sets them.
    std::unique_ptr<LineMonitor> make(int pair = 0)
    {
        // The services are filled field by field, so each hook points at this fixture's clock,
        // dialogs, profiles, devices, factory and sink.
        MonitorServices services;
        services.clock = &clock;
        services.dialogs = &dialogs;
        services.config = &config;
        services.global = &global;
        services.devices = devices;
        services.controls = &factory;
        services.sink = &sink;
        services.programFolder = dir.path() + "/";
        // textFiles records "line number" strings in the order calls end. privateNumber answers
        // true only for numbers listed in privateNumbers.
        services.textFiles = [this](int line, const QString &number) { texts << QString("%1 %2").arg(line).arg(number); };
        services.privateNumber = [this](const QString &number) { return privateNumbers.contains(number); };
        auto monitor = std::make_unique<LineMonitor>(pair, services, nullptr);
        const QString section = QString::fromLatin1(monitor->traits().section);
        // Each line's TCP/IP box is read from the pair's section with a default of true. tcpIp is
        // indexed by line minus one.
        for (int line = 1; line <= 2; ++line)
            monitor->settings().tcpIp[static_cast<std::size_t>(line - 1)]
                = global.readBool(section, QString("TCP/IP_L%1").arg(line), true);
        return monitor;
    }

    // Declared first because members initialise in declaration order, and config and global take
    // their paths from this directory.
    QTemporaryDir dir;
    ProfileFile config{dir.filePath("Config.ini")};
    ProfileFile global{dir.filePath("ConfigGlobal.ini")};
    std::shared_ptr<controls::AudioDevices> devices = std::make_shared<controls::AudioDevices>();
    test::DirectControls factory;
    Sink sink;
    HeadlessDialogs dialogs;
    test::FakeClock clock;
    QStringList texts;
    QStringList privateNumbers;
};

TEST_F(Monitor, CallsOnBothLinesReachTheRepeaters)
{
    auto monitor = make();
    bool stopped = false;
    // captureStopped fires when the card's audio runs out, which ends the event pump below.
    QObject::connect(monitor.get(), &LineMonitor::captureStopped, [&] { stopped = true; });
    ASSERT_TRUE(monitor->Start());
    EXPECT_EQ(monitor->lineCount(), 2);
    QElapsedTimer t;
    t.start();
    // Events are pumped in 10 ms slices for at most 30 s of real time.
    while (!stopped && t.elapsed() < 30'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    ASSERT_TRUE(stopped);

    const QStringList &m = sink.messages;
    // Sink messages read "<line> <text>". The full list is joined into the first failure message
    // to show what did arrive.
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
    // The arguments are the type digit, area, phone and line. Line "2" belongs to this page, so it
    // produces the same messages and text entry a real call would.
    monitor->Testar("1", "11", "33334444", "2");
    EXPECT_TRUE(sink.messages.contains("2 L2_NUMBER_FORMAT_DTMF->1(11)3333-4444"))
        << sink.messages.join('\n').toStdString();
    EXPECT_TRUE(sink.messages.contains("2 DATA_PHONE->3333-4444"));
    EXPECT_EQ(texts, QStringList{"2 1133334444"});
    // The test area and phone are kept in the config profile, the area even when the line is not
    // on the page.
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
    // Day folders use dd-MM-yyyy from the fake clock, end with a slash and are made by Start().
    const QString day = clock.now().date().toString("dd-MM-yyyy");
    EXPECT_EQ(monitor->dayFolder(1), dir.filePath("gravacoes/Linha1(Linha 1)/" + day + "/"));
    EXPECT_TRUE(QDir(monitor->dayFolder(1)).exists());
    EXPECT_TRUE(QDir(monitor->dayFolder(2)).exists());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Monitor, AnUnusableRecordingFolderFallsBackToTheProgramFolder)
{
    // A plain file named "file" makes "file/gravacoes" impossible to create. Loading shows one
    // error dialog and falls back to programFolder plus "MP3/", which it creates.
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

// The re-arm timer restarts an idle capture only on the monitors of lines
// 3-6, and only on a card and an input other than the first of their lists.
TEST_F(Monitor, TheRearmTimerRestartsAnIdleCaptureWithoutTheGoodbye)
{
    // Both cards run in real time and the second card plays the same WAV. The rows below then
    // choose which card and input each monitor uses.
    ProfileFile cards(dir.filePath("VirtualCards.ini"));
    cards.writeString(u"Placa Virtual", u"Realtime", u"1");
    cards.writeString(u"Segunda Placa", u"Source", QString("file:" + dir.filePath("calls.wav")));
    cards.writeString(u"Segunda Placa", u"Realtime", u"1");
    // Pumps real events for 200 ms so capture can actually start or stop between clock steps.
    const auto settle = [] {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 200)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    };
    const struct {
        int pair;
        const char *device;
        const char *input;
        bool rearms;
    } rows[] = {{0, "Segunda Placa", "1", false}, // lines 1-2 never re-arm
                {1, "Placa Virtual", "1", false}, // the first card of the list
                {1, "Segunda Placa", "0", false}, // the first input
                {1, "Segunda Placa", "1", true}};
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message() << row.pair << " " << row.device << " " << row.input);
        const QString section = row.pair == 0 ? "LINHAS_1e2" : "LINHAS_3e4";
        config.writeString(section, u"DeviceName", QString(row.device));
        config.writeString(section, u"SelectIndexSource", QString(row.input));
        config.writeString(section, u"QTDLinha", u"2");
        auto monitor = make(row.pair);
        ASSERT_TRUE(monitor->Start());
        settle();
        sink.messages.clear();
        // 2000 s of fake clock in 1 s ticks leaves capture running. Only the 2001st tick stops an
        // idle capture on a row that re-arms.
        clock.advance(2000 * 1000);
        EXPECT_TRUE(monitor->captureRunning());
        clock.advance(1000); // the 2001st tick: stopped
        EXPECT_EQ(monitor->captureRunning(), !row.rearms);
        settle();
        clock.advance(1000); // and started again
        EXPECT_TRUE(monitor->captureRunning());
        settle();
        // A re-arm restarts capture without sending the DISABLED notice that an end of audio
        // sends.
        EXPECT_TRUE(sink.messages.filter("DISABLED").isEmpty()) << sink.messages.join('\n').toStdString();
        if (!row.rearms)
            continue;
        // A number on a line holds it off.
        monitor->identification(1).boxes().digits.setText("8(11)3333-4444");
        clock.advance(2001 * 1000);
        EXPECT_TRUE(monitor->captureRunning());
        monitor->Stop();
        settle();
    }
}

TEST_F(Monitor, ARingKeepsAnIdentifiedNumberWhileThePhoneRings)
{
    // "Sem placa" delivers no audio events, so the test drives capture and rules by hand.
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"Sem placa"); // no events come in
    auto monitor = make();
    ASSERT_TRUE(monitor->Start());
    const TextField &number = monitor->identification(1).boxes().fskNumber;
    monitor->capture(1).onCallerId("MARIA", "1133334444", "12121550");
    ASSERT_EQ(number.text(), "8(11)3333-4444");
    clock.advance(15'000);
    // Tone 4 is a ring. It restarts the heartbeat's wait, so the number survives 15 + 20 s after
    // caller ID and clears 21 s after the ring.
    monitor->rules(1).onTone(4); // a ring: the heartbeat's wait starts again
    clock.advance(20'000);
    EXPECT_EQ(number.text(), "8(11)3333-4444");
    clock.advance(1000); // 21 s after the ring, nothing recorded
    EXPECT_EQ(number.text(), "");
}

// The private-number flag follows every identified number, FSK or DTMF,
// and a dial tone clears it.
TEST_F(Monitor, ThePrivateNumberFlagFollowsEachIdentifiedNumber)
{
    privateNumbers = {"1133334444"};
    // With chkTipoL1 "0", "82133335555" reads as type 8, area 21, phone 3333-5555. That number is
    // not listed, so the flag drops, and "81133334444" raises it again.
    global.writeString(u"LINHAS_1e2", u"chkTipoL1", u"0"); // the type digit comes first
    auto monitor = make();
    const bool &flag = monitor->data(1).recording.privateNumber;
    monitor->Testar("8", "11", "33334444", "1");
    EXPECT_TRUE(flag);
    EXPECT_EQ(monitor->identification(1).boxes().callNote.text(), "Priv 8(11)3333-4444");
    monitor->capture(1).onCallerId("JOAO", "82133335555", "12121550");
    EXPECT_FALSE(flag);
    monitor->capture(1).onCallerId("MARIA", "81133334444", "12121550");
    EXPECT_TRUE(flag);
    EXPECT_FALSE(monitor->data(2).recording.privateNumber);
    monitor->data(1).supervision.dialToneArmed = 2;
    for (int i = 0; i < 2; ++i)
        monitor->rules(1).onTone(1);
    ASSERT_EQ(monitor->rules(1).boxes().status.text(), "DIALTONE");
    EXPECT_FALSE(flag);
    EXPECT_FALSE(monitor->data(1).number.callerIdActive);
}

// A dial tone read at a level outside -15..-8 dB moves the volume one step
// per reading, while the automatic volume is on and the line not recording.
TEST_F(Monitor, AutomaticVolumeMovesTheSliderTowardsTheIdealDialToneLevel)
{
    global.writeString(u"LINHAS_1e2", u"Volume", u"25");
    auto monitor = make();
    QList<int> mixer;
    QObject::connect(monitor.get(), &LineMonitor::volumeToMixer, [&](int volume) { mixer << volume; });
    LineRules &rules = monitor->rules(1);
    int n = 0;
    // Each reading is a peak level followed by a spectrum alternating 420 and 421 Hz.
    const auto reading = [&](float level) {
        rules.onPeak(level);
        rules.onSpectrum(420 + n++ % 2, 0); // a dial tone, as the decoder reads it
    };
    reading(-20);
    reading(-20);
    EXPECT_EQ(monitor->dialToneLevel().text(), "-20");
    reading(-12); // within the ideal range
    reading(-8);
    // Traced from 25: -20 raises it to 26, then to 27; -12 leaves it; -8 lowers it to 26. Only
    // changes reach volumeToMixer.
    EXPECT_EQ(mixer, (QList<int>{26, 27, 26}));
    EXPECT_EQ(monitor->settings().volume, 26);

    monitor->data(1).recording.recActive = true; // a line recording leaves it
    reading(-20);
    monitor->data(1).recording.recActive = false;
    monitor->settings().autoVolume = false; // unticked: only the box shows the level
    reading(-30);
    EXPECT_EQ(monitor->dialToneLevel().text(), "-30");
    EXPECT_EQ(mixer.size(), 3);

    monitor->settings().autoVolume = true;
    // At volume 3 a too-loud reading of -5 sends nothing to the mixer.
    monitor->settings().volume = 3; // never below the slider's minimum
    reading(-5);
    EXPECT_EQ(mixer.size(), 3);
}

// With the Control-Hook adapter and "Minha linha possui FLASH ->", a
// flash ends the call only after the wait.
TEST_F(Monitor, TheFlashOptionHoldsOffTheEndOfTheCall)
{
    global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"2");
    for (const bool option : {false, true}) {
        SCOPED_TRACE(option);
        auto monitor = make();
        monitor->settings().flashEnabled = option;
        // applySettings passes the changed flash option and time to the rules. 300 ms gives 15
        // ticks of the 1 ms clock.
        monitor->settings().spinFlash = 300; // (300 / 10) / 2 = 15 ticks of 1 ms
        monitor->applySettings();
        LineRules &rules = monitor->rules(1);
        monitor->data(1).number.dialledCall = true; // a dialled call in progress
        // Without the option, the flash ends the dialled call within 1 ms. With it, the call lasts
        // until 15 ms and then ends as OFF HOOK.
        rules.onTone(2); // the flash begins
        rules.onTone(3); // and ends
        clock.advance(1);
        EXPECT_EQ(rules.boxes().status.text() == "OFF HOOK", !option);
        EXPECT_EQ(monitor->data(1).number.dialledCall, option);
        clock.advance(14);
        EXPECT_EQ(rules.boxes().status.text(), "OFF HOOK");
        EXPECT_FALSE(monitor->data(1).number.dialledCall); // the flash ended it
    }
}

TEST_F(Monitor, StartNeedsAnInputAndAnAdapterType)
{
    // An input index of -1 makes Start() fail with one dialog naming the recording input, and
    // capture never starts.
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
    // With 16 silent seconds already counted, one more 1 s tick stops the heartbeat.
    monitor->watchDogCount = 16; // the master counted 16 silent seconds
    clock.advance(1000);
    EXPECT_FALSE(monitor->heartbeatRunning());
}

} // namespace

namespace {

// Every unnamed namespace in a file is the same namespace, so the Monitor fixture is still in
// scope here.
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
