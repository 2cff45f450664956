// The ALSA mixer of a sound card in the terms of the sound-card options.
//
// How ALSA's simple-mixer elements map onto the options' notions:
// - The recording destination "Captura" (the only wave-input destination):
//   its volume is the "Capture" element's capture volume; its mute is the
//   opposite of that element's capture switch; its multiplexer is the
//   first enumerated capture element whose name holds "Source" ("Capture
//   Source", "Input Source"), one item per enumeration item.
// - Sources: with a multiplexer, one per enumeration item, named after it,
//   whose volume is the capture volume of the element of the same name
//   when there is one ("Mic", "Line"). Without one, every other element
//   with a capture volume or a capture switch is a source, with that
//   volume and, opposite to its switch, a mute.
// - The playback destination "Reprodução": the "Master" playback volume,
//   and every boost ("Boost" in its name: a switch, or a gain whose
//   lowest step is off) and every element with a switch but no volume,
//   as on/off switches.
// Values: volumes scale linearly from 0..65535 onto the element's range; a
// "mute 0" write turns capturing on (writing mute 1 turns it off); a
// multiplexer write with no item set changes nothing, since an ALSA
// enumeration always holds one item.
#pragma once

#include "mixerdevice.h"

#include <QHash>

namespace tivor::recording {

struct AlsaElement {
    QString name;
    int index = 0;
    bool captureVolume = false;
    bool captureSwitch = false;
    bool playbackVolume = false;
    bool playbackSwitch = false;
    bool captureEnum = false;
    QStringList enumItems;
    int channels = 2; // of its capture (or playback) side
};

// What an address of the tree means for ALSA.
struct AlsaBinding {
    enum class Kind { CaptureVolume, CaptureSwitchAsMute, CaptureEnum, PlaybackVolume, Switch, BoostGain };
    QString element;
    int index = 0;
    Kind kind = Kind::CaptureVolume;
};

struct AlsaMapping {
    QList<MixerDestination> destinations;
    QHash<QString, AlsaBinding> bindings; // by address key
};

QString addressKey(const ControlAddress &at);
AlsaMapping mapAlsaElements(const QList<AlsaElement> &elements);

// The cards with a mixer, named as the capture controls name them.
class AlsaMixers : public MixerSystem {
public:
    int deviceCount() const override;
    std::unique_ptr<MixerDevice> open(int index) override;
    QList<CaptureDeviceInfo> captureDevices() const override;
};

} // namespace tivor::recording
