// The virtual cards' own mixer, declared beside their source in
// VirtualCards.ini:
//   Inputs      the recording inputs (default "Line In,Microfone")
//   MixerStyle  "mux": one input is selected by a multiplexer (default);
//               "mute": each input has a mute switch
//   Boosts      on/off switches of the playback destination (default
//               "Microphone Boost")
//   Channels    capture channels, 1 or 2 (default 2)
//   Mixer       0: the card has no mixer (default 1)
// Destination 0 is the recording destination "Gravação", with a volume and
// (mux style) the multiplexer, and one connection per input with its
// volume (and, mute style, its mute). Destination 1 is "Reprodução". The
// values live as long as the program and never change a card's audio, so
// runs over a file stay reproducible.
#pragma once

#include "mixerdevice.h"

#include "platform/profilefile.h"

namespace tivor::recording {

class VirtualMixers : public MixerSystem {
public:
    explicit VirtualMixers(QString iniPath);

    int deviceCount() const override;
    std::unique_ptr<MixerDevice> open(int index) override;
    QList<CaptureDeviceInfo> captureDevices() const override;

private:
    QStringList mixerCards() const;
    ProfileFile ini_;
};

} // namespace tivor::recording
