// Sound devices as the capture control sees them: backends (ALSA cards,
// virtual cards) each list devices by name, and open one for capture.
// The capture control picks a device by name from the merged list, so a
// virtual card is chosen exactly like a real one.
#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tivor::controls {

struct AudioDeviceInfo {
    QString name;          // unique and stable; what the settings store
    int captureChannels = 2;
};

class AudioInput {
public:
    virtual ~AudioInput() = default;
    // Channels of the frames read (1 or 2), at 16 kHz, 16-bit.
    virtual int channels() const = 0;
    // Blocks until some frames arrive. Returns the frames read, 0 at the
    // end of the stream (a file without loop, a FIFO whose writer left),
    // -1 on an error (message in error).
    virtual int read(int16_t *frames, int maxFrames, QString *error) = 0;
    // Makes a blocked read return soon; called from another thread.
    virtual void interrupt() = 0;
};

class AudioBackend {
public:
    virtual ~AudioBackend() = default;
    virtual QList<AudioDeviceInfo> devices() const = 0;
    // channels: 2 for stereo, 1 for mono if the device can (else stereo).
    virtual std::unique_ptr<AudioInput> open(const QString &device, int channels, QString *error) = 0;
};

// Every backend, in the order their devices are listed.
class AudioDevices {
public:
    void add(std::shared_ptr<AudioBackend> backend) { backends_.push_back(std::move(backend)); }
    QList<AudioDeviceInfo> devices() const;
    // Index of the device in the merged list, -1 when there is none.
    int indexOf(const QString &name) const;
    std::unique_ptr<AudioInput> open(const QString &device, int channels, QString *error) const;

private:
    std::vector<std::shared_ptr<AudioBackend>> backends_;
};

} // namespace tivor::controls
