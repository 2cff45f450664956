/*
 * Builds one line-pair monitor and serves its two lines. The constructor loads the settings,
 * copies them into each line, then builds each line's rules, identification and number capture
 * around the line's shared LineData, and wires every decoder and level-meter event to its own line
 * through lambdas that hold a reference to that line. Start checks the settings, registers the
 * custom tones once, binds the controls to one or two channels and starts the capture. The two
 * one-second timers drive the heartbeat, the recording time-outs and the periodic re-arm. The
 * LineHooks overrides are how the rules reach the message sink, the mixer and the optional
 * callbacks.
 */
#include "linemonitor.h"

#include "controls/controlfactory.h"
#include "controls/tphonetonedecoder.h"
#include "controls/tspectrumview.h"
#include "controls/twaveexctrl.h"
#include "platform/folders.h"
#include "platform/platformflags.h"

#include <QDir>

#include <QLoggingCategory>

namespace tivor::monitor {
namespace {

// The category's threshold is info, so the qCDebug notes of the recording hooks stay silent unless
// debug output is enabled for it.
Q_LOGGING_CATEGORY(lcMonitor, "tivor.monitor", QtInfoMsg)

class RegisteredControls final : public ControlFactory {
public:
    controls::TWaveExCtrl *capture(std::shared_ptr<controls::AudioDevices> devices, QObject *parent) override
    {
        // The device list is moved into the control; the monitor keeps its own copy in
        // services_.devices for the re-arm check.
        return controls::createWaveCapture(std::move(devices), parent);
    }
    controls::TPhoneToneDecoder *decoder(QObject *parent) override { return controls::createToneDecoder(parent); }
    controls::TSpectrumView *view(QObject *parent) override { return controls::createSpectrumView(parent); }
};

} // namespace

std::unique_ptr<ControlFactory> registeredControls()
{
    return std::make_unique<RegisteredControls>();
}

LineMonitor::LineMonitor(int pair, MonitorServices services, QObject *parent)
    : QObject(parent), traits_(traitsOfPair(pair)), services_(std::move(services))
{
    setObjectName(QString::fromLatin1(traits_.formClass));
    // The fallback clock is written back into services_ so that later uses such as dayFolder can
    // dereference services_.clock without a null check.
    Clock &clock = services_.clock ? *services_.clock : systemClock();
    services_.clock = &clock;
    settings_ = loadMonitorSettings(traits_, *services_.config, *services_.global, services_.programFolder);
    // adapterPosition 0 means one line; any other value, including a negative (unset) one, counts
    // as two.
    savedLineCount_ = settings_.adapterPosition == 0 ? 1 : 2;
    // The record folder is opened before applySettings, since it may replace editPasta with the
    // program's local folder.
    openRecordFolder();
    applySettings();

    // LineHooks is a private base, so only code inside the class can hand out this reference; all
    // six line objects share it.
    LineHooks &hooks = *this;
    for (int i = 0; i < 2; ++i) {
        Line &l = lines_[static_cast<std::size_t>(i)];
        const int line = i + 1;
        l.rules = std::make_unique<LineRules>(line, traits_.lines[static_cast<std::size_t>(i)], l.data, l.lineSettings,
                                              hooks, clock);
        l.identification = std::make_unique<Identification>(line, traits_, l.data, l.identificationSettings, hooks, clock);
        // The rules write into boxes owned by the identification, so the identification must exist
        // first; both live as long as the Line.
        l.rules->setDigitBox(l.identification->boxes().digits);
        l.rules->setReserveBox(l.identification->boxes().reserve);
        // The number capture needs both the rules and the identification, so it is built last.
        l.capture = std::make_unique<NumberCapture>(line, traits_, l.data, *l.rules, *l.identification,
                                                    l.identificationSettings, l.lineSettings, hooks, clock);
    }

    // The controls, each event to the handlers of its own line.
    captureControl_ = services_.controls->capture(services_.devices, this);
    for (int i = 0; i < 2; ++i) {
        auto *decoder = services_.controls->decoder(this);
        auto *view = services_.controls->view(this);
        decoders_[static_cast<std::size_t>(i)] = decoder;
        views_[static_cast<std::size_t>(i)] = view;
        Line &l = lines_[static_cast<std::size_t>(i)];
        // The lambdas capture the Line by reference; lines_ is a member array of this non-movable
        // QObject, so the references stay valid until the destructor.
        connect(decoder, &controls::TPhoneToneDecoder::OnSpectrumData, this, [decoder, &l] {
            double first = 0, second = 0;
            decoder->GetSpectrumFrequencies(first, second);
            l.rules->onSpectrum(first, second);
        });
        connect(decoder, &controls::TPhoneToneDecoder::OnDTMF, this, [&l](int key, int) { l.capture->onDtmf(key); });
        // The signal's third string and its integer are dropped; only name, number and date-time
        // reach the line.
        connect(decoder, &controls::TPhoneToneDecoder::OnCallerID, this,
                [&l](const QString &name, const QString &number, const QString &, const QString &dateTime, int) {
                    l.capture->onCallerId(name, number, dateTime);
                });
        connect(decoder, &controls::TPhoneToneDecoder::OnToneDetected, this,
                [&l](int id, int) { l.rules->onTone(id); });
        connect(view, &controls::TSpectrumView::OnPeak, this, [&l](float value) { l.rules->onPeak(value); });
    }
    connect(captureControl_, &controls::TWaveExCtrl::OnRecordDone, this, &LineMonitor::onRecordDone);

    timerLed_ = clock.createTimer(this);
    timerLed_->setInterval(1000);
    connect(timerLed_, &Timer::timeout, this, &LineMonitor::TimerLedTimer);
    timerRearma_ = clock.createTimer(this);
    timerRearma_->setInterval(1000);
    connect(timerRearma_, &Timer::timeout, this, &LineMonitor::TimerRearmaTimer);
    // The re-arm timer runs from construction, not from Start, and only for pairs whose traits ask
    // for it.
    if (traits_.rearmsCapture)
        timerRearma_->start();
    if (traits_.hasBridgePage)
        bridge_ = std::make_unique<BridgeIntake>(*lines_[1].identification, settings_, *services_.dialogs, clock,
                                                 services_.celvox, this);
}

LineMonitor::~LineMonitor()
{
    // The controls report to the lines: they go first.
    delete captureControl_;
    // Deleting the children here, before the members are destroyed, keeps them from signalling
    // into lines_ after it is gone; ~QObject would otherwise delete them only later.
    for (auto *d : decoders_)
        delete d;
    for (auto *v : views_)
        delete v;
}

void LineMonitor::applySettings()
{
    // The hook-signal mode needs both the pair's trait and adapter position 2.
    const bool hookMode = traits_.hasHookSignalMode && settings_.adapterPosition == 2;
    for (int i = 0; i < 2; ++i) {
        Line &l = lines_[static_cast<std::size_t>(i)];
        LineSettings &s = l.lineSettings;
        s.offHookRecording = settings_.checkOffHook;
        s.autoRecording = settings_.checkAutoRec;
        s.dialToneStopsRecording = settings_.checkOffTom;
        s.ringStopsRecording = settings_.checkOffRing;
        s.newCallStopsRecording = settings_.checkOffDial;
        // offHook, chkTipo and pEuropeu are per-line arrays indexed by the line; the other values
        // are shared by both lines.
        s.offHookLevelDb = settings_.offHook[static_cast<std::size_t>(i)];
        s.hookSignalMode = hookMode;
        s.flashEnabled = settings_.flashEnabled;
        s.flashMs = settings_.spinFlash;
        IdentificationSettings &id = l.identificationSettings;
        id.dddLocal = settings_.dddLocal;
        id.noCallType = settings_.chkTipo[static_cast<std::size_t>(i)];
        id.offHookRecording = settings_.checkOffHook;
        id.europeanFsk = settings_.pEuropeu[static_cast<std::size_t>(i)];
    }
}

bool LineMonitor::heartbeatRunning() const
{
    return timerLed_->isActive();
}

void LineMonitor::openRecordFolder()
{
    const QString folder = folders::mapStoredPath(settings_.editPasta);
    // mkpath also succeeds when the folder already exists, so an existing folder returns at once
    // without a dialog.
    if (QDir().mkpath(folder) && QDir(folder).exists())
        return;
    services_.dialogs->show({QStringLiteral("Erro ao acessar pastas de gravações"),
                             QStringLiteral("Erro ao acessar as pastas de gravações. O Sistema irá trabalhar com pastas "
                                            "\"Local\"\r\nAbra \"Configuração de gravação automática e reconfigure as "
                                            "pastas de gravações"),
                             DialogIcon::Error});
    // After the warning the program's own "MP3/" folder replaces the stored path for this session.
    settings_.editPasta = services_.programFolder + QStringLiteral("MP3/");
    QDir().mkpath(folders::mapStoredPath(settings_.editPasta));
}

QString LineMonitor::lineFolder(int line) const
{
    // line must be 1 or 2; nothing checks the range.
    const std::size_t i = static_cast<std::size_t>(line - 1);
    return monitor::lineFolder(settings_.editPasta, traits_.lines[i].absoluteLine, settings_.lineName[i]);
}

QString LineMonitor::dayFolder(int line) const
{
    // Two-digit day first, so each day gets one folder such as "…/Linha3(name)/dd-MM-yyyy/".
    return lineFolder(line) + u'/' + services_.clock->now().date().toString(QStringLiteral("dd-MM-yyyy")) + u'/';
}

bool LineMonitor::Start()
{
    // An empty device name returns without a dialog, so the caller gets false with no message.
    if (settings_.deviceName.isEmpty())
        return false;
    // Today's folder of each line; the exit removes the empty ones.
    for (int line = 1; line <= 2; ++line)
        QDir().mkpath(folders::mapStoredPath(dayFolder(line)));
    applySettings();
    for (int line = 1; line <= 2; ++line) {
        // Each Start clears both lines, so a restart forgets any shown number or recording state.
        clearLine(line);
        rules(line).setBufferChoice(settings_.bufferRecord);
    }
    const QString caption = QStringLiteral("Configurações da placa de som");
    if (kSelectsRecordingInput && settings_.selectIndexSource < 0) {
        services_.dialogs->show(
            {caption,
             QStringLiteral("Você deve selecionar a \"ENTRADA de GRAVAÇÃO\".\r\n\r\nLEMBRE-SE:\r\n- Se for usar 2 linhas, "
                            "selecione \"LINE IN\" (ou \"Entrada\").\r\n- Se for apenas 1 linha, selecione \"MICROFONE\""),
             DialogIcon::Warning});
        return false;
    }
    if (settings_.adapterPosition < 0) {
        services_.dialogs->show(
            {caption,
             QStringLiteral("Você deve selecionar a \"QUANTIDADE DE LINHAS\" para esta placa de som.\r\n\r\nLEMBRE-SE:\r\n"
                            "- Se for usar 2 linhas, então deverá conectar um Zelcor 2 Linhas na entrada \"LINE IN\".\r\n"
                            "- Se for apenas 1 linha, use Zelcor 1 Linha na entrada \"MICROFONE\""),
             DialogIcon::Warning});
        return false;
    }
    for (int line = 1; line <= 2; ++line)
        rules(line).start(!started_);

    if (!tonesRegistered_) {
        for (auto *decoder : decoders_) {
            decoder->EnableSpectrumConversion = true;
            decoder->ClearCustomTones();
            // Custom tones 1, 3 and 4 are the ids that OnToneDetected later passes to the line's
            // onTone.
            decoder->AddCustomTone(1, 400, 0, -20.0f, 0, 0, 400, 400, 0);
            decoder->AddCustomTone(3, 200, 0, -9.0f, 0, 0, 0, 20, 0);
            decoder->AddCustomTone(4, 200, 0, -9.0f, 0, 0, 20, 0, 0);
            decoder->TTYParameter().setParameter(0, 0);
        }
        // The flag keeps the tones from being cleared and added again on later Starts, including
        // re-arms.
        tonesRegistered_ = true;
    }
    bindControls();

    captureControl_->WaveOutDeviceID = -1;
    captureControl_->WaveInDevice = settings_.deviceName;
    captureControl_->WaveOutDeviceID = 0;
    // The buffer shrinks with the choice: 0 gives 4096, 1 gives 2048, 2 gives 1024; out-of-range
    // values are clamped, so 5 gives 1024 and -1 gives 4096.
    captureControl_->RecordBufferLength = 4096 >> std::clamp(settings_.bufferRecord, 0, 2);
    // A failed start is only logged: the monitor still counts as running, emits started and
    // returns true.
    if (!captureControl_->Start(0))
        qCWarning(lcMonitor) << objectName() << "capture did not start:" << captureControl_->lastError();
    captureRunning_ = true;
    timerLed_->start();
    started_ = true;
    emit started();
    return true;
}

void LineMonitor::bindControls()
{
    // One line: line 1 alone, the card mono (format 6). Two lines, and the
    // Control-Hook adapter (decided: like two plain lines): both, stereo.
    const bool oneLine = traits_.hasAdapterChoice ? settings_.adapterPosition == 0 : settings_.adapterPosition == 0;
    for (Line &l : lines_)
        l.lineSettings.lineCount = oneLine ? 1 : 2;
    for (int i = 0; i < 2; ++i) {
        controls::TPhoneToneDecoder *decoder = decoders_[static_cast<std::size_t>(i)];
        decoder->MonitorDTMF = decoder->MonitorCallerID = decoder->MonitorCIDCW = decoder->MonitorCustomTone = true;
        decoder->MonitorTTY = decoder->MonitorMF = decoder->MonitorSAME = false;
        decoder->DecodeChannel = i == 0 ? 1 : 0;
        views_[static_cast<std::size_t>(i)]->Channel = i == 0 ? 1 : 0;
        const bool bound = i == 0 || !oneLine;
        decoder->setAudioSource(bound ? captureControl_ : nullptr);
        views_[static_cast<std::size_t>(i)]->setAudioSource(bound ? captureControl_ : nullptr);
    }
    captureControl_->setFormat(oneLine ? controls::TWaveExCtrl::kOneLine : controls::TWaveExCtrl::kTwoLines);
}

void LineMonitor::Testar(const QString &type, const QString &areaCode, const QString &phone, const QString &line)
{
    if (line == u"1" || line == u"2")
        identification(line.toInt()).FormatBina(u'A' + type + areaCode + phone, CallerIdKind::Dtmf);
    // The area code and phone are stored even when the line is neither "1" nor "2".
    settings_.edTesteDdd = areaCode;
    settings_.edTesteFone = phone;
    services_.config->update([&](ProfileDocument &d) {
        d.setValue(u"LINHAS_1e2", u"EdTesteDDD", areaCode);
        d.setValue(u"LINHAS_1e2", u"EdTesteFone", phone);
    });
}

void LineMonitor::Stop()
{
    // The flag drops before the control stops, so anything the stop triggers already sees the
    // capture as not running.
    captureRunning_ = false;
    captureControl_->Stop();
}

bool LineMonitor::Apply(const SaveLinks &links)
{
    const bool saved = saveMonitorSettings(traits_, settings_, *services_.config, *services_.global, links,
                                           *services_.dialogs);
    if (saved) {
        Stop();
        applySettings();
        // lineCount() still holds what bindControls set at the last Start; the Start below sets it
        // again from the new settings.
        savedLineCount_ = lineCount();
    }
    // A failed save still restarts a stopped capture; a running one is left as it was.
    if (!captureRunning_)
        Start();
    return saved;
}

void LineMonitor::TimerRearmaTimer()
{
    // Past 2000 ticks (about 33 minutes) the capture is stopped and started
    // again, while the lines are idle: no number shown, nothing recorded.
    if (++rearmTicks_ <= kRearmTicks)
        return;
    // Only on a card chosen from the list and an input other than the first.
    if (settings_.deviceName.isEmpty() || services_.devices->indexOf(settings_.deviceName) <= 0
        || settings_.selectIndexSource <= 0)
        return;
    for (int line = 1; line <= 2; ++line) {
        if (!identification(line).boxes().digits.text().isEmpty() || data(line).recording.recActive)
            return;
    }
    // rearming_ is raised before Stop so that onRecordDone, if it runs for this stop, sends no
    // DISABLED message; the next tick finds the capture stopped and starts it.
    rearming_ = true;
    if (captureRunning_) {
        Stop();
        return;
    }
    rearmTicks_ = 0;
    Start();
    rearming_ = false;
}

void LineMonitor::onRecordDone()
{
    // A capture that ended on its own still counts as started (only "Parar"
    // clears it): the master's watchdog restarts the program for it.
    timerLed_->stop();
    if (!rearming_) {
        for (int line = 1; line <= 2; ++line) {
            // This message goes straight to the sink, bypassing gateOpen and the event switches;
            // only the line's TCP/IP box decides, e.g. "L1_DISABLED: SoundBoard - " plus the
            // device name.
            if (settings_.tcpIp[static_cast<std::size_t>(line - 1)])
                services_.sink->SendDataIP(line, QStringLiteral("L%1_DISABLED: SoundBoard - ")
                                                     .arg(traits_.lines[static_cast<std::size_t>(line - 1)].absoluteLine)
                                                     + settings_.deviceName);
        }
    }
    rearming_ = false;
    emit captureStopped();
}

void LineMonitor::TimerLedTimer()
{
    // The heartbeat stops once events have stopped arriving.
    if (watchDogCount >= 16) {
        // Only Start restarts the heartbeat, so it stays off until the next Start, even if events
        // resume.
        timerLed_->stop();
        return;
    }
    emit heartbeat();
    for (int line = 1; line <= 2; ++line) {
        Line &l = lines_[static_cast<std::size_t>(line - 1)];
        RecordingState &r = l.data.recording;
        if (r.recActive) {
            ++r.silenceSeconds;
            // The test is for equality, so the stop fires once, on the second that reaches
            // spinStop.
            if (r.silenceSeconds == settings_.spinStop)
                stopRecording(line, QStringLiteral("Fim do tempo"));
        }
        // An identified call that nothing recorded is forgotten after 20 s.
        if (l.data.number.callerIdActive && !r.recActive) {
            // The clear happens on the 21st idle second; any recording or a cleared caller ID
            // resets the count.
            if (++l.data.supervision.identifiedWaitTicks > 20)
                clearLine(line);
        } else {
            l.data.supervision.identifiedWaitTicks = 0;
        }
        l.statusLabel.setText(lineStateName(l.data.supervision.lineState, services_.language));
    }
}

bool LineMonitor::gateOpen(int line, EventSwitch gate) const
{
    // Unconditional passes before the TCP/IP box is read, so it is the one switch that works with
    // the box off.
    if (gate == EventSwitch::Unconditional)
        return true;
    if (!settings_.tcpIp[static_cast<std::size_t>(line - 1)])
        return false;
    switch (gate) {
    case EventSwitch::Unconditional: return true;
    case EventSwitch::Always: return true;
    case EventSwitch::SendDtmf: return settings_.chkSendDtmf;
    case EventSwitch::SendFormatted: return settings_.chkSendFormatado;
    case EventSwitch::IndexPhone: return settings_.chkIndexPhone;
    case EventSwitch::Ring: return settings_.chkRing;
    case EventSwitch::DialledNumber: return settings_.chkNumeroDiscado;
    case EventSwitch::FileName: return settings_.chkNameFile;
    // The combined switches need both boxes ticked.
    case EventSwitch::DialledAndDtmf: return settings_.chkNumeroDiscado && settings_.chkSendDtmf;
    case EventSwitch::DialledAndFormatted: return settings_.chkNumeroDiscado && settings_.chkSendFormatado;
    }
    // Reached only for a value outside the enum.
    return false;
}

void LineMonitor::send(int line, const QString &text, EventSwitch gate)
{
    // Without a sink, messages are dropped silently.
    if (gateOpen(line, gate) && services_.sink)
        services_.sink->SendDataIP(line, text);
}

void LineMonitor::clearLine(int line)
{
    Line &l = lines_[static_cast<std::size_t>(line - 1)];
    l.rules->boxes().toneLabel.setText(QStringLiteral("Normal"));
    // clearLine leaves privateNumber and callNote as they are; the next checkPrivateNumbers sets
    // them again.
    l.data.supervision.dialToneArmed = 2;
    l.data.supervision.rearmToneArmed = 0;
    l.data.number.parts = {};
    l.data.number.formattedNumber.clear();
    l.data.number.callerIdActive = false;
    l.data.number.dialledCall = false;
    l.identification->boxes().digits.clear();
    l.identification->boxes().fskNumber.clear();
    l.data.supervision.identifiedWaitTicks = 0;
    l.data.recording.recActive = l.data.recording.recPaused = l.data.recording.voiceArmed = false;
    l.rules->boxes().stopTime.setText(QStringLiteral("00"));
}

// The recording chain is not part of the monitor yet: its commands are
// noted and the line never records.
void LineMonitor::stopRecording(int line, const QString &reason)
{
    qCDebug(lcMonitor) << objectName() << "line" << line << "stop recording:" << reason;
}
void LineMonitor::startRecording(int line)
{
    qCDebug(lcMonitor) << objectName() << "line" << line << "start recording";
}
void LineMonitor::enableBitRate(int) {}
void LineMonitor::resumeRecording(int) {}
void LineMonitor::startArming(int) {}
void LineMonitor::stopArming(int) {}
void LineMonitor::applyVolume()
{
    // Without a device there is no mixer to move, so the slider's value is kept but not sent.
    if (!settings_.deviceName.isEmpty())
        emit volumeToMixer(settings_.volume);
}

// A dial tone was read: its level shows in the red box; with automatic
// volume on, a line not recording moves the slider one step towards a
// dial tone between -15 and -8 dB, and the next reading tests again.
void LineMonitor::autoVolume(int line, int levelDb)
{
    // The level is shown even when automatic volume is off or the line is recording.
    dialToneLevel_.setText(QString::number(levelDb));
    if (!settings_.autoVolume || settings_.deviceName.isEmpty() || data(line).recording.recActive)
        return;
    int volume = settings_.volume;
    // For example a reading of -20 dB at volume 50 gives 51; -8 dB gives 49, never below
    // kMinimumVolume; -12 dB leaves 50.
    if (levelDb < -15)
        volume = std::min(100, volume + 1);
    else if (levelDb >= -8)
        volume = std::max(kMinimumVolume, volume - 1);
    // freq1 is cleared on each reading that passes the checks above, even when the volume stays
    // the same.
    rules(line).boxes().freq1.clear();
    if (volume == settings_.volume)
        return;
    settings_.volume = volume;
    emit volumeToMixer(volume);
}

void LineMonitor::writeTextFiles(int line, const QString &numberIndex)
{
    if (services_.textFiles)
        services_.textFiles(traits_.lines[static_cast<std::size_t>(line - 1)].absoluteLine, numberIndex);
}

void LineMonitor::checkPrivateNumbers()
{
    // Both lines, whatever the kind of caller ID: a number taken off the
    // list is recorded again.
    for (Line &l : lines_) {
        // A line with no number index, or a monitor without the private-list callback, is never
        // private.
        const bool isPrivate = !l.data.number.parts.index.isEmpty() && services_.privateNumber
                               && services_.privateNumber(l.data.number.parts.index);
        l.data.recording.privateNumber = isPrivate;
        if (isPrivate)
            l.identification->boxes().callNote.setText(QStringLiteral("Priv ") + l.identification->boxes().digits.text());
    }
}

QString LineMonitor::callStartTime(int)
{
    // An empty start time, so FormatBina's call data block carries an empty timeInit.
    return {};
}

QString LineMonitor::recordIdentifier(int)
{
    // An empty identifier, so FormatBina's call data block carries no record id.
    return {};
}

void LineMonitor::dialledCall(int line, const QString &area, const QString &phone)
{
    qCDebug(lcMonitor) << objectName() << "line" << line << "dialled" << area << phone;
}

int LineMonitor::recordingSeconds(int)
{
    // With no recording chain, every recording counts as zero seconds long.
    return 0;
}

bool LineMonitor::isPrivateNumber(const QString &number)
{
    // Without the callback every number counts as not private.
    return services_.privateNumber && services_.privateNumber(number);
}

} // namespace tivor::monitor
