// A sound card's mixer, described the way the sound-card options reason
// about it: destination lines (the recording destination among them), each
// with its controls and its source lines (connections), each of those with
// controls of their own. Controls are volumes (one or two channels), mutes,
// multiplexers (one item per source of the destination) and on/off
// switches. Values are read and written by address; a volume spans
// 0..65535 whatever the hardware's own range.
//
// Two backends describe real and virtual cards in these terms: ALSA
// (alsamixer.cpp) and the virtual cards' own mixer (virtualmixer.cpp).
#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace tivor::recording {

enum class ControlKind { Volume, Mute, Multiplexer, OnOff };

struct MixerControl {
    MixerControl() = default;
    MixerControl(QString name, ControlKind kind, int channels = 1, QStringList items = {})
        : name(std::move(name)), kind(kind), channels(channels), items(std::move(items))
    {
    }

    QString name;
    ControlKind kind = ControlKind::Volume;
    int channels = 1;
    bool disabled = false;
    QStringList items; // a multiplexer's items: the names of the destination's sources
};

struct MixerLine {
    QString name;
    bool waveIn = false; // the recording destination
    int channels = 2;
    QList<MixerControl> controls;

    int find(ControlKind kind) const
    {
        for (int i = 0; i < controls.size(); ++i) {
            if (controls[i].kind == kind)
                return i;
        }
        return -1;
    }
};

struct MixerDestination {
    MixerLine line;
    QList<MixerLine> connections;
};

// Where a control is: destination, connection (-1: the destination line
// itself) and its position among the line's controls.
struct ControlAddress {
    int destination = -1;
    int connection = -1;
    int control = -1;
    bool operator==(const ControlAddress &) const = default;
};

class MixerDevice {
public:
    virtual ~MixerDevice() = default;
    virtual QString productName() const = 0;
    virtual int manufacturerId() const { return 0; }
    virtual QList<MixerDestination> destinations() const = 0;
    // One value per channel (volume 0..65535, mute and switch 0/1) or per
    // item (multiplexer 0/1); empty when the address is wrong or it fails.
    virtual QList<int> read(const ControlAddress &at) const = 0;
    virtual bool write(const ControlAddress &at, const QList<int> &values) = 0;
};

struct CaptureDeviceInfo {
    QString name;
    int channels = 2;
};

class MixerSystem {
public:
    virtual ~MixerSystem() = default;
    virtual int deviceCount() const = 0;
    virtual std::unique_ptr<MixerDevice> open(int index) = 0;
    // The wave-input devices, in device order.
    virtual QList<CaptureDeviceInfo> captureDevices() const = 0;
};

// The mixers of several systems in one list (ALSA cards, then virtual
// cards), as the device list shows them.
class CombinedMixers : public MixerSystem {
public:
    void add(std::shared_ptr<MixerSystem> system) { systems_.push_back(std::move(system)); }
    int deviceCount() const override;
    std::unique_ptr<MixerDevice> open(int index) override;
    QList<CaptureDeviceInfo> captureDevices() const override;

private:
    std::vector<std::shared_ptr<MixerSystem>> systems_;
};

} // namespace tivor::recording
