// Virtual sound cards, declared in VirtualCards.ini in the program folder
// and listed beside the real cards. One section per card; its name is the
// device name. Keys:
//   Source   "file:PATH" (a WAV or other audio file, any rate, converted to
//            16 kHz) or "fifo:PATH" (raw 16-bit little-endian 16 kHz
//            frames, Channels per frame, fed live by tivor-linesim)
//   Channels of a FIFO's frames: 1 or 2 (default 2)
//   Loop     a file starts again at its end (1) or ends the capture (0, default)
//   Realtime a file is delivered at the pace of a real card (1, default) or
//            as fast as it is read (0)
// A relative path is taken from the program folder. The card's own mixer
// (inputs, volume) is declared with the sound-card options.
#pragma once

#include "audiodevice.h"

#include "platform/profilefile.h"

namespace tivor::controls {

class VirtualCards : public AudioBackend {
public:
    explicit VirtualCards(QString iniPath);

    QList<AudioDeviceInfo> devices() const override;
    std::unique_ptr<AudioInput> open(const QString &device, int channels, QString *error) override;

private:
    ProfileFile ini_;
};

} // namespace tivor::controls
