// TAudioMixer: one open mixer of the system's list, its destination tree,
// and volume, mute and multiplexer reads and writes as the sound-card
// options use them. Works over any MixerSystem (ALSA cards, virtual cards).
#pragma once

#include "mixerdevice.h"

#include <QObject>

#include <memory>

namespace tivor::recording {

struct VolumeState {
    int left = 0;
    int right = 0;
    int muteOrSelect = 0;
    bool stereo = false;
    bool volumeDisabled = true; // also when the line has no volume control
    bool muteDisabled = true;
    int select = 0; // 1 when the destination has a multiplexer and a source was asked for
};

class TAudioMixer : public QObject {
    Q_OBJECT
public:
    explicit TAudioMixer(std::shared_ptr<MixerSystem> system, QObject *parent = nullptr);

    int deviceCount() const { return deviceCount_; }
    int MixerId() const { return mixerId_; }
    // Ignored outside 0 .. device count - 1; a mixer that cannot be opened
    // leaves MixerId -1 and an empty tree.
    void setMixerId(int id);

    QString Manufacturer() const;
    QString ProductName() const { return device_ ? device_->productName() : QString(); }
    int NumberOfLine() const { return static_cast<int>(destinations_.size()); }
    const QList<MixerDestination> &destinations() const { return destinations_; }

    VolumeState ReadVolume(int destination, int connection);
    bool WriteVolume(int destination, int connection, int muteOrSelect, int right, int left);

    // Set by ReadVolume: "Selecionar" (a multiplexer) or "Sem áudio" (a mute).
    const QString &sourceStateCaption() const { return caption_; }
    int selectFlag() const { return selectFlag_; }

    // Writes one value to every channel of an on/off switch; false on failure.
    bool writeSwitch(const ControlAddress &at, int value);

signals:
    void OnLineChange(int mixerHandle, int lineId);
    void OnControlChange(int mixerHandle, int controlId);

private:
    const MixerLine *lineAt(int destination, int connection) const;

    std::shared_ptr<MixerSystem> system_;
    int deviceCount_ = 0;
    int mixerId_ = -1;
    std::unique_ptr<MixerDevice> device_;
    QList<MixerDestination> destinations_;
    QString caption_;
    int selectFlag_ = 0;
};

} // namespace tivor::recording
