// The capture control on a virtual card: events reach the owner block by
// block in order, both lines are decoded from their own channels, and bad
// input stops capture with a clear error instead of a crash.
#include "controls/alsacards.h"
#include "controls/spectrumwidget.h"
#include "controls/tphonetonedecoder.h"
#include "controls/tspectrumview.h"
#include "controls/twaveexctrl.h"
#include "controls/virtualcards.h"
#include "linesim.h"

#include "platform/profilefile.h"
#include "support/privatebus.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tivor;
using namespace tivor::controls;

namespace {

// Each test gets a fresh temporary directory holding a VirtualCards.ini, and the shared
// AudioDevices that every TWaveExCtrl here is built on has one VirtualCards provider that reads
// that file. Tests declare their cards in the ini after SetUp and before Start.
class Capture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The ini file lives inside this directory, so nothing below can work if it was not
        // created.
        ASSERT_TRUE(dir.isValid());
        devices->add(std::make_shared<VirtualCards>(ini.path()));
    }

    // Every card declared this way gets Realtime set to "0". The two stop tests write only Source
    // for "Lenta", and their comments call that card real time, which is why they can stop it
    // mid-file.
    void declare(const QString &card, const QString &source, const QString &extra = {})
    {
        ini.writeString(card, u"Source", source);
        ini.writeString(card, u"Realtime", u"0");
        if (!extra.isEmpty())
            ini.writeString(card, u"Channels", extra);
    }

    // Pumps the Qt event loop in 10 ms slices so that signals queued by the capture reach their
    // slots on this thread. It returns a final check of the predicate, so a condition that becomes
    // true right at the deadline still counts. Given a predicate that is always false, it serves
    // as a pause of ms milliseconds that still delivers events.
    template <typename Pred>
    bool waitFor(Pred done, int ms = 20'000)
    {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return done();
    }

    QTemporaryDir dir;
    // Initialised from dir, so it must stay declared after dir: members are built in declaration
    // order.
    ProfileFile ini{dir.filePath("VirtualCards.ini")};
    std::shared_ptr<AudioDevices> devices = std::make_shared<AudioDevices>();
};

TEST_F(Capture, BothLinesBlockByBlockInOrder)
{
    using namespace tivor::linesim;
    Signal line1 = silence(0.5), line2 = silence(0.3);
    mixAt(line1, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12), 0.5);
    mixAt(line2, dtmf("A2133334444C", 70, 70, -10), 0.3);
    std::mt19937 rng(1);
    // Resizing pads both lines with zeros to 4 s each, so the stereo file has equal channels. The
    // noise is added afterwards, so it covers the padding too.
    line1.resize(4 * kRate);
    line2.resize(4 * kRate);
    // One generator feeds both calls in turn, so the two lines get different noise.
    addNoiseAtLevel(line1, -58, rng);
    addNoiseAtLevel(line2, -58, rng);
    QString error;
    ASSERT_TRUE(writeWav(dir.filePath("calls.wav"), stereo16k(line1, line2), 2, 16000, &error));
    declare("Placa Virtual", "file:" + dir.filePath("calls.wav"));

    TWaveExCtrl capture(devices);
    TPhoneToneDecoder decoder1, decoder2;
    TSpectrumView view1, view2;
    decoder1.DecodeChannel = 1;
    decoder2.DecodeChannel = 0;
    view1.Channel = 1;
    view2.Channel = 0;
    QStringList events;
    QString keys;
    QStringList ids;
    // The tag marks which line fired each event, so their order can be checked across the two
    // lines.
    for (auto [decoder, tag] : {std::pair{&decoder1, QString("1")}, std::pair{&decoder2, QString("2")}}) {
        decoder->EnableSpectrumConversion = decoder->MonitorDTMF = decoder->MonitorCallerID = true;
        decoder->MonitorCustomTone = true;
        decoder->setAudioSource(&capture);
        QObject::connect(decoder, &TPhoneToneDecoder::OnSpectrumData, [&events, tag] { events << "S" + tag; });
        QObject::connect(decoder, &TPhoneToneDecoder::OnDTMF, [&, tag](int key, int) {
            events << "K" + tag;
            keys += QChar(key);
        });
        QObject::connect(decoder, &TPhoneToneDecoder::OnCallerID,
                         [&, tag](const QString &name, const QString &number, const QString &, const QString &date, int) {
                             events << "C" + tag;
                             ids << tag + ":" + name + "/" + number + "/" + date;
                         });
    }
    for (auto [view, tag] : {std::pair{&view1, QString("1")}, std::pair{&view2, QString("2")}}) {
        view->setAudioSource(&capture);
        QObject::connect(view, &TSpectrumView::OnPeak, [&events, tag](float) { events << "P" + tag; });
    }
    bool done = false;
    QObject::connect(&capture, &TWaveExCtrl::OnRecordDone, [&] { done = true; });

    capture.WaveInDevice = "Placa Virtual";
    // The test treats this as 64 ms blocks, which is 1024 frames at 16 kHz.
    capture.RecordBufferLength = 2048;
    capture.setFormat(TWaveExCtrl::kTwoLines);
    // The fixture registers only the virtual provider and this test declares one card, so that
    // card is index 0.
    EXPECT_EQ(capture.WaveInDeviceID(), 0);
    // Start only begins capture. The file is then read and decoded while waitFor pumps events,
    // until OnRecordDone sets done.
    ASSERT_TRUE(capture.Start(0)) << capture.lastError().toStdString();
    EXPECT_TRUE(capture.isRunning());
    ASSERT_TRUE(waitFor([&] { return done; }));
    EXPECT_FALSE(capture.isRunning());

    EXPECT_EQ(keys, "A2133334444C");
    EXPECT_EQ(ids, QStringList{"1:MARIA/1133334444/12121550"});
    // Per block: line 1's spectrum and level, its findings, then line 2's.
    const QString joined = events.join(' ');
    EXPECT_TRUE(joined.startsWith("S1 P1 S2 P2 S1 P1")) << joined.left(80).toStdString();
    // A key or caller ID must come straight after its own line's peak, or after another finding,
    // so findings stay inside their line's part of the block.
    for (qsizetype i = 1; i < events.size(); ++i) {
        if (events[i].startsWith('K') || events[i].startsWith('C')) {
            const QString before = events[i - 1];
            EXPECT_TRUE(before == "P" + events[i].mid(1) || before[0] == 'K' || before[0] == 'C')
                << "event " << i << " " << joined.mid(0, 200).toStdString();
        }
    }
    // 4 s of audio in 64 ms blocks, both lines.
    EXPECT_EQ(events.count("P1"), 62);
    // 4000 ms / 64 ms = 62.5, so 62 full blocks per line; the half block at the end is not
    // reported.
    EXPECT_EQ(events.count("P2"), 62);
}

// Five ways to fail: a missing file, a file that is not audio, a header cut off inside its fmt
// chunk, a source scheme that is neither file: nor fifo:, and a card name that is never declared.
TEST_F(Capture, BadInputGivesAClearError)
{
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("this is not audio at all");
    junk.close();
    QFile truncated(dir.filePath("short.wav"));
    ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
    // The explicit length keeps the zero bytes inside the literal; without it the array would stop
    // at the first zero. The file is only these 16 bytes.
    truncated.write(QByteArray("RIFF\x24\x10\0\0WAVEfmt ", 16));
    truncated.close();
    declare("Sem Arquivo", "file:" + dir.filePath("missing.wav"));
    declare("Lixo", "file:" + dir.filePath("junk.wav"));
    declare("Cortado", "file:" + dir.filePath("short.wav"));
    declare("Errado", "http://x");

    TWaveExCtrl capture(devices);
    for (const char *card : {"Sem Arquivo", "Lixo", "Cortado", "Errado", "Nenhuma"}) {
        capture.WaveInDevice = card;
        // Each failure must leave the control stopped with a non-empty message rather than
        // throwing or crashing.
        EXPECT_FALSE(capture.Start(0)) << card;
        EXPECT_FALSE(capture.isRunning()) << card;
        EXPECT_FALSE(capture.lastError().isEmpty()) << card;
    }
    // The last name tried, "Nenhuma", is declared nowhere, so there is no index for it.
    EXPECT_EQ(capture.WaveInDeviceID(), -1);
}

TEST_F(Capture, FifoWhoseWriterGoesAwayStopsCapture)
{
    const QByteArray fifo = QFile::encodeName(dir.filePath("line.fifo"));
    // Creates a named pipe; the card reads it as a live line.
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    declare("Ao Vivo", "fifo:" + dir.filePath("line.fifo"));

    TWaveExCtrl capture(devices);
    TSpectrumView view;
    view.Channel = 1;
    view.setAudioSource(&capture);
    int peaks = 0;
    bool done = false;
    QObject::connect(&view, &TSpectrumView::OnPeak, [&](float) { ++peaks; });
    QObject::connect(&capture, &TWaveExCtrl::OnRecordDone, [&] { done = true; });
    capture.WaveInDevice = "Ao Vivo";
    ASSERT_TRUE(capture.Start(0)) << capture.lastError().toStdString();

    // A writer sends one second of frames, a torn frame, and leaves.
    std::unique_ptr<QThread> writer(QThread::create([&] {
        const int fd = ::open(fifo.constData(), O_WRONLY);
        // 16000 frames of two channels is one second of 16 kHz stereo, written as size()*2 bytes.
        std::vector<int16_t> second(16000 * 2, 100);
        [[maybe_unused]] auto a = ::write(fd, second.data(), second.size() * 2);
        // Three bytes are less than one 4-byte stereo frame, so capture sees a torn frame just
        // before the writer closes.
        [[maybe_unused]] auto b = ::write(fd, second.data(), 3);
        ::close(fd);
    }));
    writer->start();
    // Closing the write end must end capture and emit OnRecordDone.
    ASSERT_TRUE(waitFor([&] { return done; }));
    // Joins the writer before the unique_ptr destroys the thread.
    writer->wait();
    // 1000 ms / 64 ms = 15.6, so 15 full blocks; the partial block and the torn frame yield no
    // peak.
    EXPECT_EQ(peaks, 15); // one second in 64 ms blocks
    EXPECT_FALSE(capture.isRunning());
}

TEST_F(Capture, StopEndsCaptureAndReportsIt)
{
    using namespace tivor::linesim;
    QString error;
    ASSERT_TRUE(writeWav(dir.filePath("long.wav"), stereo16k(silence(30), silence(30)), 2, 16000, &error));
    ini.writeString(u"Lenta", u"Source", QString("file:" + dir.filePath("long.wav")));
    // Thirty seconds of silence, paced like a card, so capture is still running after the 100 ms
    // sleep.
    TWaveExCtrl capture(devices); // real time: thirty seconds
    int done = 0;
    QObject::connect(&capture, &TWaveExCtrl::OnRecordDone, [&] { ++done; });
    capture.WaveInDevice = "Lenta";
    ASSERT_TRUE(capture.Start(0));
    QThread::msleep(100);
    // The checks below run without pumping events, so Stop must have stopped capture and emitted
    // OnRecordDone once before it returns.
    capture.Stop();
    EXPECT_FALSE(capture.isRunning());
    EXPECT_FALSE(capture.isBusy());
    EXPECT_EQ(done, 1);
    // A second Stop on a stopped control must not report completion again.
    capture.Stop();
    EXPECT_EQ(done, 1);
}

// A recording outlives "Parar": the card streams to its recorder until the
// recorder leaves, while the decoders and views hear nothing.
TEST_F(Capture, StopKeepsStreamingToARecorderUntilItLeaves)
{
    // Counts samples in an atomic so the test thread can read the total without a lock, whatever
    // thread calls write.
    struct Counter : RecorderFeed {
        std::atomic<long> samples{0};
        void write(std::span<const int16_t> frames) override { samples += static_cast<long>(frames.size()); }
    };
    using namespace tivor::linesim;
    QString error;
    ASSERT_TRUE(writeWav(dir.filePath("long.wav"), stereo16k(silence(30), silence(30)), 2, 16000, &error));
    ini.writeString(u"Lenta", u"Source", QString("file:" + dir.filePath("long.wav")));
    TWaveExCtrl capture(devices); // real time
    TSpectrumView view;
    view.setAudioSource(&capture);
    int peaks = 0, done = 0;
    QObject::connect(&view, &TSpectrumView::OnPeak, [&] { ++peaks; });
    QObject::connect(&capture, &TWaveExCtrl::OnRecordDone, [&] { ++done; });
    auto recorder = std::make_shared<Counter>();
    capture.WaveInDevice = "Lenta";
    ASSERT_TRUE(capture.Start(0));
    // Added after Start, so the recorder joins a card that is already streaming.
    capture.addRecorder(recorder);
    // Waits until both the recorder and the view have received audio, so both paths are live
    // before Stop.
    ASSERT_TRUE(waitFor([&] { return recorder->samples > 0 && peaks > 0; }));

    capture.Stop();
    EXPECT_EQ(done, 1);
    EXPECT_FALSE(capture.isRunning());
    // Stop ends event delivery but leaves the card open while a recorder is attached.
    EXPECT_TRUE(capture.isStreaming());
    const long before = recorder->samples;
    // Pumps events for 300 ms while stopped.
    waitFor([] { return false; }, 300);
    const int peaksWhileStopped = peaks;
    // 16000 × 2 / 10 = 3200 samples, a tenth of a second of stereo frames, must have reached the
    // recorder during that pause.
    EXPECT_GT(recorder->samples, before + 16000 * 2 / 10); // more than 0.1 s of stereo frames
    waitFor([] { return false; }, 200);
    EXPECT_EQ(peaks, peaksWhileStopped); // nothing delivered while stopped

    // Starting the same card again while it still streams must bring back peaks.
    ASSERT_TRUE(capture.Start(0)); // the same card: events again, no reopening
    EXPECT_TRUE(waitFor([&] { return peaks > peaksWhileStopped; }));

    capture.Stop();
    EXPECT_EQ(done, 2);
    // Once the last recorder is removed after Stop, streaming ends, and the count must stay frozen
    // through the next 200 ms.
    capture.removeRecorder(recorder);
    EXPECT_FALSE(capture.isStreaming());
    const long last = recorder->samples;
    waitFor([] { return false; }, 200);
    EXPECT_EQ(recorder->samples, last);
}

} // namespace

namespace {

// Real cards are added before virtual ones, so the virtual card must be the last entry and indexOf
// must return that last index.
TEST(SoundCards, RealCardsAreListedBeforeVirtualOnes)
{
    // This machine may have no card at all: the list is then the virtual
    // cards alone, and enumerating must not fail.
    QTemporaryDir dir;
    // The ini is written before the VirtualCards provider is built from it.
    ProfileFile(dir.filePath("VirtualCards.ini")).writeString(u"Simulador", u"Source", u"fifo:/tmp/x");
    AudioDevices devices;
    devices.add(std::make_shared<AlsaCards>());
    devices.add(std::make_shared<VirtualCards>(dir.filePath("VirtualCards.ini")));
    const auto all = devices.devices();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.last().name, "Simulador");
    EXPECT_EQ(devices.indexOf("Simulador"), all.size() - 1);
}

// fromBgr reads the low byte as red, the middle as green and the high as blue: 0xFFFF00 gives red
// 0, green 255, blue 255, which is cyan.
TEST(SpectrumWidget, ColoursAreBlueGreenRed)
{
    EXPECT_EQ(SpectrumWidget::fromBgr(0xFFFF00), QColor(Qt::cyan));
    EXPECT_EQ(SpectrumWidget::fromBgr(0x00FFFF), QColor(Qt::yellow));
    EXPECT_EQ(SpectrumWidget::fromBgr(0x008000), QColor(0, 128, 0));
}

} // namespace

namespace {

// The simulator plays a scenario into a FIFO in real time; a virtual card
// reading that FIFO decodes it live.
TEST(LiveSimulator, FeedsAVirtualCardThroughAFifo)
{
    QTemporaryDir dir;
    const QByteArray fifo = QFile::encodeName(dir.filePath("line.fifo"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    QFile scenario(dir.filePath("call.scn"));
    ASSERT_TRUE(scenario.open(QIODevice::WriteOnly));
    scenario.write("duration 2\n2 0.2 dtmf digits=4733 on=70 off=70\n");
    scenario.close();
    ProfileFile ini(dir.filePath("VirtualCards.ini"));
    ini.writeString(u"Simulador", u"Source", QString("fifo:" + dir.filePath("line.fifo")));
    auto devices = std::make_shared<AudioDevices>();
    devices->add(std::make_shared<VirtualCards>(ini.path()));

    // Capture starts before the simulator runs, so the card is listening on the FIFO before
    // anything is written to it.
    TWaveExCtrl capture(devices);
    TPhoneToneDecoder decoder;
    decoder.DecodeChannel = 0; // line 2 is the left channel
    decoder.MonitorDTMF = true;
    decoder.setAudioSource(&capture);
    QString keys;
    bool done = false;
    QObject::connect(&decoder, &TPhoneToneDecoder::OnDTMF, [&](int key, int) { keys += QChar(key); });
    QObject::connect(&capture, &TWaveExCtrl::OnRecordDone, [&] { done = true; });
    capture.WaveInDevice = "Simulador";
    ASSERT_TRUE(capture.Start(0));

    QProcess simulator;
    // The simulator renders the scenario and writes it into the FIFO at real-time pace.
    simulator.start(tivor::test::binDir() + "/tivor-linesim", {dir.filePath("call.scn"), dir.filePath("line.fifo")});
    QElapsedTimer t;
    t.start();
    // Pumps events until the card reports the end of input, at most 20 s.
    while (!done && t.elapsed() < 20'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    simulator.waitForFinished();
    EXPECT_EQ(simulator.exitCode(), 0);
    EXPECT_TRUE(done);
    EXPECT_EQ(keys, "4733");
    // A two-second scenario played at real pace cannot finish much sooner than two seconds.
    EXPECT_GE(t.elapsed(), 1800); // played at the pace of a real card
}

} // namespace
