/*
 * Drives the sound-card options of one line pair over a TAudioMixer. FormCreate fills the device
 * and capture lists and calls cbALLDriverChange, which opens the chosen mixer, matches its name to
 * a capture entry, finds the recording destinations and calls destinationChange. That lists the
 * destination line and its sources, and ComboListChange reads the marked input, rescans boosts
 * and, with auto-config, checks inputs and writes them all. TrackLBChange writes the slider's
 * volume to the marked input; busy_ and changingDevice_ stop nested calls from acting.
 */
#include "tformopc.h"

#include "logging.h"

#include <QCoreApplication>

#include <algorithm>
#include <map>

namespace tivor::recording {

TFormOpc::TFormOpc(std::shared_ptr<MixerSystem> mixers, Dialogs &dialogs, Settings settings, QObject *parent)
    : QObject(parent),
      mixers_(std::move(mixers)),
      dialogs_(dialogs),
      settings_(settings),
      mixer_(mixers_),
      position_(settings.pair == 0 ? 10 : 20)
{
    // Pairs 0..2 become FormOpc1..FormOpc3, the name used in log lines.
    setObjectName(QStringLiteral("FormOpc%1").arg(settings.pair + 1));
}

// The options of lines 5 and 6 ignore every failure of their own.
template <typename F>
void TFormOpc::guarded(F &&step)
{
    // Only pair 2 swallows exceptions; the other pairs let them propagate.
    if (settings_.pair != 2) {
        step();
        return;
    }
    try {
        step();
    } catch (const std::exception &e) {
        qCWarning(lcRecording) << objectName() << "ignored:" << e.what();
    }
}

void TFormOpc::FormCreate()
{
    guarded([this] {
        captureDeviceNumber_ = chosenDevice_ = chosenDestination_ = -1;
        devices_.clear();
        const int count = mixers_->deviceCount();
        for (int i = 0; i < count; ++i) {
            const auto device = mixers_->open(i);
            // An unopenable device keeps an empty entry so list positions match mixer indices.
            devices_.append(device ? device->productName().left(32) : QString());
        }
        // Entry 0 is the default driver and only devices with more than one channel follow, so
        // capture number 1 is the first stereo device.
        captures_ = {QStringLiteral("Driver padrão (0)")};
        for (const CaptureDeviceInfo &capture : mixers_->captureDevices()) {
            if (capture.channels > 1)
                captures_.append(capture.name);
        }
        // Index -1 keeps the mixer the constructor opened and has an empty name, so no capture
        // entry matches.
        cbALLDriverChange(-1);
    });
}

void TFormOpc::cbALLDriverChange(int deviceIndex)
{
    // processEvents below can deliver another device change before this one ends.
    if (changingDevice_)
        return; // a change made while events run inside this one
    changingDevice_ = true;
    boosts_.clear();
    inputs_.clear();
    checks_.clear();
    selectedInput_ = markedInput_ = -1;
    if (deviceIndex >= 0 && deviceIndex < mixer_.deviceCount())
        mixer_.setMixerId(deviceIndex);

    const QString chosen = devices_.value(deviceIndex).trimmed();
    captureDeviceNumber_ = -1;
    for (int i = 0; i < captures_.size(); ++i) {
        if (settings_.duringDeviceScan)
            settings_.duringDeviceScan();
        // Runs before every comparison, including the last.
        QCoreApplication::processEvents();
        // Names are compared trimmed; an empty chosen name never matches and leaves the number -1.
        if (!chosen.isEmpty() && captures_[i].trimmed() == chosen) {
            captureDeviceNumber_ = i;
            break;
        }
    }
    chosenDevice_ = deviceIndex;

    recordingDestinations_.clear();
    if (mixer_.deviceCount() == 0) {
        dialogs_.show({QStringLiteral("Erro"), QStringLiteral("Não há mixer presente no seu sistema !"),
                       DialogIcon::Error});
    } else {
        const auto &destinations = mixer_.destinations();
        for (int d = 0; d < destinations.size(); ++d) {
            if (destinations[d].line.waveIn)
                recordingDestinations_.append({d, destinations[d].line.name.left(64)});
            else
                boostScan();
        }
        if (!recordingDestinations_.isEmpty()) {
            // The first recording destination is the one used.
            chosenDestination_ = recordingDestinations_.first().first;
            destinationChange();
        }
    }
    // Hidden when the device name contains "USB AUDIO CODEC" in any letter case.
    inputListVisible_ = !chosen.toUpper().contains(QStringLiteral("USB AUDIO CODEC"));
    changingDevice_ = false;
    emit listsChanged();
}

void TFormOpc::destinationChange()
{
    inputs_.clear();
    checks_.clear();
    if (chosenDestination_ < 0 || chosenDestination_ >= mixer_.destinations().size())
        return;
    const MixerDestination &d = mixer_.destinations()[chosenDestination_];
    // Entry 0 is the destination line itself, so entry i addresses connection i - 1.
    inputs_.append(d.line.name.left(64));
    for (const MixerLine &source : d.connections)
        inputs_.append(source.name.left(64));
    checks_ = QList<bool>(inputs_.size(), false);
    if (!inputs_.isEmpty())
        ComboListChange(0);
}

void TFormOpc::ComboListChange(int inputIndex)
{
    if (inputIndex < 0 || inputIndex >= inputs_.size() || chosenDestination_ < 0)
        return;
    busy_ = true;
    markedInput_ = inputIndex;
    const VolumeState state = mixer_.ReadVolume(chosenDestination_, inputIndex - 1);
    // An empty caption from the mixer keeps the last one shown.
    if (!mixer_.sourceStateCaption().isEmpty())
        sourceCaption_ = mixer_.sourceStateCaption();
    boostScan();
    // Read again because boostScan reopens the device; selectedInput_ only changes for an entry
    // whose volume is enabled.
    if (!mixer_.ReadVolume(chosenDestination_, inputIndex - 1).volumeDisabled)
        selectedInput_ = inputIndex;
    if (settings_.selectsInputs && autoConfig && !inputs_.isEmpty()) {
        // With a multiplexer, checking only this entry selects it as the one source.
        if (state.select == 1) {
            checks_.fill(false);
            checks_[inputIndex] = true;
            TrackLBChange(position_); // ignored: the options are busy
        } else {
            // With mutes, a check means mute 1: every entry except this one and selectedInput_ is
            // muted.
            checks_.fill(true);
            checks_[inputIndex] = false;
            if (selectedInput_ >= 0)
                checks_[selectedInput_] = false;
        }
        writeAllInputs();
        markedInput_ = selectedInput_;
    }
    busy_ = false;
    emit listsChanged();
}

void TFormOpc::writeAllInputs()
{
    // Position 20 writes 20 * 655 = 13100 to both channels of each entry.
    for (int entry = 0; entry < inputs_.size(); ++entry)
        mixer_.WriteVolume(chosenDestination_, entry - 1, checks_[entry] ? 1 : 0, position_ * kVolumeUnit,
                           position_ * kVolumeUnit);
}

void TFormOpc::TrackLBChange(int position)
{
    position_ = position;
    // The position is kept even when nothing is written.
    if (busy_ || inputs_.isEmpty() || markedInput_ < 0)
        return;
    guarded([this] {
        // Reopens the device, rebuilding the mixer's tree before the write.
        mixer_.setMixerId(chosenDevice_ >= 0 ? chosenDevice_ : mixer_.MixerId());
        busy_ = true;
        volumeText_ = QString::number(position_) + u'%';
        // Without input selection, 0 unmutes or deselects the marked input.
        const int state = settings_.selectsInputs ? (checks_.value(markedInput_) ? 1 : 0) : 0;
        mixer_.WriteVolume(chosenDestination_, markedInput_ - 1, state, position_ * kVolumeUnit,
                           position_ * kVolumeUnit);
        if (settings_.selectsInputs && !boosts_.isEmpty() && autoDisableBoosters)
            applyBoostRows();
        busy_ = false;
    });
}

void TFormOpc::boostScan()
{
    mixer_.setMixerId(chosenDevice_ >= 0 ? chosenDevice_ : mixer_.MixerId());
    // Rows by name, each name once, each row holding every switch of it.
    std::map<QString, QList<ControlAddress>> byName;
    const auto &destinations = mixer_.destinations();
    for (int d = 0; d < destinations.size(); ++d) {
        for (int c = -1; c < destinations[d].connections.size(); ++c) {
            const MixerLine &line = c < 0 ? destinations[d].line : destinations[d].connections[c];
            for (int i = 0; i < line.controls.size(); ++i) {
                if (line.controls[i].kind == ControlKind::OnOff)
                    byName[line.controls[i].name].append({d, c, i});
            }
        }
    }
    boosts_.clear();
    for (auto &[name, switches] : byName)
        boosts_.append({name, false, switches});
    // New rows start unchecked, so this writes 0 to every switch found.
    if (autoDisableBoosters)
        applyBoostRows();
}

void TFormOpc::applyBoostRows()
{
    for (const BoostRow &row : boosts_) {
        for (const ControlAddress &at : row.switches)
            mixer_.writeSwitch(at, row.checked ? 1 : 0); // failures are ignored
    }
}

QStringList TFormOpc::boostRowTexts() const
{
    QStringList rows;
    // Row 1 named "Mic Boost" reads "1  Mic Boost".
    for (int i = 0; i < boosts_.size(); ++i)
        rows.append(QString::number(i + 1) + QStringLiteral("  ") + boosts_[i].name);
    return rows;
}

} // namespace tivor::recording
