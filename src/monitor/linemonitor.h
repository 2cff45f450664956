// LineMonitor: one line-pair monitor without its window (TFormA for lines
// 1-2, TFormB for 3-4, TFormC for 5-6). It owns the pair's capture
// control, two decoders and two level meters, the rules of both lines, and
// the heartbeat; it routes every decoder event to its line, and every line
// event to the repeaters through the message sink, gated by the line's
// TCP/IP box and the event switches.
#pragma once

#include "bridgeintake.h"
#include "identification.h"
#include "linerules.h"
#include "monitorsettings.h"
#include "numbercapture.h"

#include "controls/audiodevice.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/profilefile.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>

namespace tivor::controls {
class TPhoneToneDecoder;
class TSpectrumView;
class TWaveExCtrl;
} // namespace tivor::controls

namespace tivor::monitor {

// Where line events leave the monitor (the event dispatch).
class MessageSink {
public:
    virtual ~MessageSink() = default;
    // line: 1 or 2 of the pair; the text as the repeaters read it.
    virtual void SendDataIP(int line, const QString &text) = 0;
};

// How the monitor makes its controls: through the registered plugins in
// the programs, directly in tests.
class ControlFactory {
public:
    virtual ~ControlFactory() = default;
    virtual controls::TWaveExCtrl *capture(std::shared_ptr<controls::AudioDevices> devices, QObject *parent) = 0;
    virtual controls::TPhoneToneDecoder *decoder(QObject *parent) = 0;
    virtual controls::TSpectrumView *view(QObject *parent) = 0;
};

// Creation through the plugin registry: throws ControlNotRegistered.
std::unique_ptr<ControlFactory> registeredControls();

struct MonitorServices {
    Clock *clock = nullptr;
    Dialogs *dialogs = nullptr;
    ProfileFile *config = nullptr;
    ProfileFile *global = nullptr;
    std::shared_ptr<controls::AudioDevices> devices;
    ControlFactory *controls = nullptr;
    MessageSink *sink = nullptr;
    QString programFolder;
    int language = 1;
    // The text files of the identified number (absolute line, number) and
    // the private list; both optional.
    std::function<void(int, const QString &)> textFiles;
    std::function<bool(const QString &)> privateNumber;
    // Celvox, for the monitor with the bridge page.
    CelvoxServices celvox;
};

class LineMonitor : public QObject, private LineHooks {
    Q_OBJECT
public:
    LineMonitor(int pair, MonitorServices services, QObject *parent = nullptr);
    ~LineMonitor() override;

    const MonitorTraits &traits() const { return traits_; }
    MonitorSettings &settings() { return settings_; }
    // The line rules take the settings as they are now.
    void applySettings();

    // "Iniciar": false (and a warning box) when it cannot start.
    bool Start();
    // "Parar".
    void Stop();
    // "Aplicar": the settings saved (the links switched off and on around
    // it), the capture restarted with them. False when saving failed.
    bool Apply(const SaveLinks &links);
    // "Limpar" of a line's diagnostics: the line cleared with its boxes.
    void Limpar(int line) { clearLine(line); }
    // "Testar" of the tests page: "A" + type + area code + phone handled
    // as a DTMF caller ID of line "1" or "2" (any other line: nothing), as
    // a real call would be; the area code and phone are kept for the page.
    void Testar(const QString &type, const QString &areaCode, const QString &phone, const QString &line);
    // From a successful Start until Stop, even when the capture ends.
    bool captureRunning() const { return captureRunning_; }
    // The line's recording folder (recording folder + "Linha" + absolute
    // line + "(" + name + ")") and today's folder in it.
    QString lineFolder(int line) const;
    QString dayFolder(int line) const;
    int lineCount() const { return lines_[0].lineSettings.lineCount; }
    // The lines of the adapter type as loaded or last applied.
    int savedLineCount() const { return savedLineCount_; }

    LineRules &rules(int line) { return *lines_[static_cast<std::size_t>(line - 1)].rules; }
    Identification &identification(int line) { return *lines_[static_cast<std::size_t>(line - 1)].identification; }
    NumberCapture &capture(int line) { return *lines_[static_cast<std::size_t>(line - 1)].capture; }
    LineData &data(int line) { return lines_[static_cast<std::size_t>(line - 1)].data; }
    TextField &statusLabel(int line) { return lines_[static_cast<std::size_t>(line - 1)].statusLabel; }

    // The bridge intake and "Celvox" page: the monitor of lines 1-2 only.
    BridgeIntake *bridge() { return bridge_.get(); }

    // The red box "edDBMestre": the level of the last dial tone read.
    TextField &dialToneLevel() { return dialToneLevel_; }

    // Incremented by the master window's watchdog every second; reset by
    // this monitor's level and spectrum events.
    int watchDogCount = 0;
    bool heartbeatRunning() const;

signals:
    void captureStopped();
    // The volume slider's position for the mixer: re-applied once per
    // Start, or moved by the automatic volume.
    void volumeToMixer(int volume);
    // The end of every Start: the links run both TCP/IP boxes' handlers.
    void started();
    // Once a second while events arrive: the links keep the local address.
    void heartbeat();

private:
    struct Line {
        LineData data;
        std::unique_ptr<LineRules> rules;
        std::unique_ptr<Identification> identification;
        std::unique_ptr<NumberCapture> capture;
        IdentificationSettings identificationSettings;
        LineSettings lineSettings;
        TextField statusLabel;
    };

    void openRecordFolder();
    void bindControls();
    void onRecordDone();
    void TimerLedTimer();
    void TimerRearmaTimer();
    bool gateOpen(int line, EventSwitch gate) const;

    // LineHooks
    void send(int line, const QString &text, EventSwitch gate) override;
    bool linkOn(int line) override { return settings_.tcpIp[static_cast<std::size_t>(line - 1)]; }
    void stopRecording(int line, const QString &reason) override;
    void startRecording(int line) override;
    void enableBitRate(int line) override;
    void resumeRecording(int line) override;
    void startArming(int line) override;
    void stopArming(int line) override;
    void clearLine(int line) override;
    void applyVolume() override;
    void autoVolume(int line, int levelDb) override;
    void resetWatchdog() override { watchDogCount = 0; }
    void writeTextFiles(int line, const QString &numberIndex) override;
    void checkPrivateNumbers() override;
    QString callStartTime(int line) override;
    QString recordIdentifier(int line) override;
    void dialledCall(int line, const QString &area, const QString &phone) override;
    int recordingSeconds(int line) override;
    bool isPrivateNumber(const QString &number) override;

    const MonitorTraits &traits_;
    MonitorServices services_;
    MonitorSettings settings_;
    std::array<Line, 2> lines_;
    controls::TWaveExCtrl *captureControl_ = nullptr;
    std::array<controls::TPhoneToneDecoder *, 2> decoders_{};
    std::array<controls::TSpectrumView *, 2> views_{};
    Timer *timerLed_ = nullptr;
    // The re-arm timer: the capture restarted now and then on idle lines.
    static constexpr int kRearmTicks = 2000;
    Timer *timerRearma_ = nullptr;
    int rearmTicks_ = 0;
    TextField dialToneLevel_;
    std::unique_ptr<BridgeIntake> bridge_;
    int savedLineCount_ = 2;
    bool captureRunning_ = false;
    bool tonesRegistered_ = false;
    bool started_ = false;
    bool rearming_ = false;
};

} // namespace tivor::monitor
