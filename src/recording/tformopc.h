// TFormOpc1, TFormOpc2, TFormOpc3: the sound-card options of the three
// line-pair monitors. They list the sound devices, find the capture
// device number of the chosen one, list its recording inputs, select one
// as the recording source, set its recording volume and keep boost
// switches off. No window of the program shows them: the monitors drive
// these operations and copy the lists. TFormOpcWindow is their form.
#pragma once

#include "taudiomixer.h"

#include "platform/dialogs.h"
#include "platform/platformflags.h"

#include <QObject>

#include <functional>
#include <QStringList>

namespace tivor::recording {

struct BoostRow {
    QString name;
    bool checked = false; // unchecked: the switch is kept off
    QList<ControlAddress> switches; // every switch of this name
};

class TFormOpc : public QObject {
    Q_OBJECT
public:
    struct Settings {
        int pair = 0;               // 0: lines 1-2, 1: 3-4, 2: 5-6
        bool selectsInputs = kSelectsRecordingInput; // the older platforms' branch
        // Runs at each step of the device scan, where events are processed
        // (tests slow the scan down with it).
        std::function<void()> duringDeviceScan;
    };

    static constexpr int kVolumeUnit = 655; // a slider position in mixer units: 100 -> 65500

    TFormOpc(std::shared_ptr<MixerSystem> mixers, Dialogs &dialogs, Settings settings, QObject *parent = nullptr);

    // FormCreate: the device and capture lists, then a device change.
    void FormCreate();
    // The device box's choice.
    void cbALLDriverChange(int deviceIndex);
    // The input list's choice.
    void ComboListChange(int inputIndex);
    // The volume slider.
    void TrackLBChange(int position);

    const QStringList &deviceList() const { return devices_; }
    const QStringList &captureList() const { return captures_; }
    int captureDeviceNumber() const { return captureDeviceNumber_; }
    const QStringList &inputList() const { return inputs_; }
    const QList<bool> &inputChecks() const { return checks_; }
    int selectedInput() const { return selectedInput_; }
    bool inputListVisible() const { return inputListVisible_; }
    const QList<BoostRow> &boostRows() const { return boosts_; }
    QStringList boostRowTexts() const;
    const QString &sourceStateCaption() const { return sourceCaption_; }
    const QString &volumeText() const { return volumeText_; }
    int volumePosition() const { return position_; }

    bool autoConfig = true;                 // the monitor's "Auto-Config Windows"
    bool autoDisableBoosters = true;        // "Desativar Buster's automaticamente"

    TAudioMixer &mixer() { return mixer_; }

signals:
    void listsChanged();

private:
    void destinationChange();
    void boostScan();
    void applyBoostRows();
    void writeAllInputs();
    template <typename F>
    void guarded(F &&step);

    std::shared_ptr<MixerSystem> mixers_;
    Dialogs &dialogs_;
    Settings settings_;
    TAudioMixer mixer_;
    QStringList devices_;
    QStringList captures_;
    int captureDeviceNumber_ = -1;
    int chosenDevice_ = -1;
    QList<std::pair<int, QString>> recordingDestinations_;
    int chosenDestination_ = -1;
    QStringList inputs_;
    QList<bool> checks_;
    int markedInput_ = -1;   // the entry marked in the check list
    int selectedInput_ = -1;
    bool inputListVisible_ = true;
    QList<BoostRow> boosts_;
    QString sourceCaption_;
    QString volumeText_;
    int position_;
    bool busy_ = false;
    bool changingDevice_ = false;
};

} // namespace tivor::recording
