// Three stereo cards live: three capture controls on virtual cards that
// deliver at a real card's pace, six decoders and six level meters, for 20
// seconds; prints the share of one core the whole program used.
#include "controls/decoderfile.h"
#include "controls/tphonetonedecoder.h"
#include "controls/tspectrumview.h"
#include "controls/twaveexctrl.h"
#include "controls/virtualcards.h"
#include "linesim.h"

#include "platform/profilefile.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <sys/resource.h>

using namespace tivor;
using namespace tivor::controls;

namespace {

// Returns this process's user and system CPU time in seconds, as a pair in that order, from
// getrusage.
std::pair<double, double> cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return {usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6, usage.ru_stime.tv_sec + usage.ru_stime.tv_usec / 1e6};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The measured length in seconds comes from the first argument, or 20 by default.
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 20;
    QTemporaryDir dir;
    // A busy line: dial tone, keys, caller ID and voice-band noise.
    using namespace tivor::linesim;
    // A fixed seed makes the noise, and so the recorded line, the same on every run.
    std::mt19937 rng(3);
    Signal line = silence(0.5);
    mixAt(line, tone(425, 2, -12), 0.5);
    mixAt(line, dtmf("1133334444", 70, 70, -10), 3);
    mixAt(line, fskCallerId(FskStandard::Bell202, FskFormat::Mdmf, {"1133334444", "MARIA", "12121550"}, -12), 5);
    // Pads or cuts the line to ten seconds at the simulator's rate; the cards loop this file.
    line.resize(10 * kRate);
    addNoiseAtLevel(line, -40, rng);
    QString error;
    // The same line goes to both channels, so every decoder on every card sees the same signal.
    writeWav(dir.filePath("line.wav"), stereo16k(line, line), 2, 16000, &error);
    ProfileFile ini(dir.filePath("VirtualCards.ini"));
    auto devices = std::make_shared<AudioDevices>();
    devices->add(std::make_shared<VirtualCards>(ini.path()));

    // Owns every capture, decoder and view, so they outlive the loop and are destroyed when main
    // returns.
    std::vector<std::unique_ptr<QObject>> owned;
    int events = 0;
    for (int card = 0; card < 3; ++card) {
        const QString name = QStringLiteral("Placa %1").arg(card + 1);
        ini.writeString(name, u"Source", QString("file:" + dir.filePath("line.wav")));
        ini.writeString(name, u"Loop", u"1");
        auto *capture = new TWaveExCtrl(devices);
        owned.emplace_back(capture);
        // Each card gets one decoder and one level view per channel, giving six of each over three
        // cards.
        for (int channel : {1, 0}) {
            auto *decoder = new TPhoneToneDecoder;
            auto *view = new TSpectrumView;
            owned.emplace_back(decoder);
            owned.emplace_back(view);
            // A decoder and its view read the same channel of the same capture.
            decoder->DecodeChannel = view->Channel = channel;
            decoder->EnableSpectrumConversion = decoder->MonitorDTMF = decoder->MonitorCallerID = true;
            decoder->MonitorCustomTone = true;
            // The tones the monitors register.
            decoder->AddCustomTone(1, 400, 0, -20.0f, 0, 0, 400, 400, 0);
            decoder->AddCustomTone(3, 200, 0, -9.0f, 0, 0, 0, 20, 0);
            decoder->AddCustomTone(4, 200, 0, -9.0f, 0, 0, 20, 0, 0);
            decoder->setAudioSource(capture);
            view->setAudioSource(capture);
            // Every peak a view reports counts as one level event in the printout.
            QObject::connect(view, &TSpectrumView::OnPeak, [&events](float) { ++events; });
        }
        capture->WaveInDevice = name;
        capture->RecordBufferLength = 2048;
        // A card that fails to start ends the run with its error, before anything is measured.
        if (!capture->Start(0)) {
            std::fprintf(stderr, "cannot start %s: %s\n", qPrintable(name), qPrintable(capture->lastError()));
            return 1;
        }
    }
    // Let the cards settle (plugins loaded, filters made), then measure.
    QTimer::singleShot(2000, &app, &QCoreApplication::quit);
    // The first event-loop run, two seconds long, lets the cards settle. CPU time is sampled only
    // after it, so start-up work is left out.
    app.exec();
    const auto cpuStart = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, &app, &QCoreApplication::quit);
    app.exec();
    const auto cpuEnd = cpuSeconds();
    const double wallSeconds = wall.nsecsElapsed() / 1e9;
    const double user = cpuEnd.first - cpuStart.first, system = cpuEnd.second - cpuStart.second;
    // The share is CPU time over wall time: 0.4 s of user and system time in 20 s of wall time
    // prints 2.00 %.
    std::printf("three stereo cards live, %d s: %.2f %% of one core (user %.2f %%, system %.2f %%; %d level events)\n",
                seconds, 100.0 * (user + system) / wallSeconds, 100.0 * user / wallSeconds,
                100.0 * system / wallSeconds, events);
    return 0;
}
