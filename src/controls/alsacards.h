// The machine's sound cards through alsa-lib: every card with a capture
// device, opened through its "plughw" device so ALSA converts rate and
// channels when the hardware cannot give 16 kHz itself.
//
// Names are the cards' product names. Two cards of the same name (two
// identical USB adapters) are told apart by the port they sit on, put
// first ("2-1 USB Audio CODEC"), so a name cut to 32 characters keeps
// the difference and stays the same across restarts.
#pragma once

#include "audiodevice.h"

namespace tivor::controls {

// A card with a capture device: ALSA's card number and id, and its name in
// every list of the programs.
struct AlsaCardName {
    int index = 0;
    QString id;
    QString name;
};

// In card order.
QList<AlsaCardName> alsaCaptureCards();

class AlsaCards : public AudioBackend {
public:
    QList<AudioDeviceInfo> devices() const override;
    std::unique_ptr<AudioInput> open(const QString &device, int channels, QString *error) override;
};

// ALSA cards, then the virtual cards of the program folder.
std::shared_ptr<AudioDevices> defaultAudioDevices();

} // namespace tivor::controls
