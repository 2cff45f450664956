/*
 * Merges the devices of every backend, in the order the backends were added, and opens a device by
 * asking the first backend that lists its name.
 */
#include "audiodevice.h"

namespace tivor::controls {

QList<AudioDeviceInfo> AudioDevices::devices() const
{
    QList<AudioDeviceInfo> all;
    for (const auto &backend : backends_)
        all += backend->devices();
    return all;
}

int AudioDevices::indexOf(const QString &name) const
{
    // The list is rebuilt on each call, so the index follows the backends' current lists.
    const QList<AudioDeviceInfo> all = devices();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].name == name)
            return i;
    }
    return -1;
}

std::unique_ptr<AudioInput> AudioDevices::open(const QString &device, int channels, QString *error) const
{
    for (const auto &backend : backends_) {
        for (const AudioDeviceInfo &info : backend->devices()) {
            if (info.name == device)
                return backend->open(device, channels, error);
        }
    }
    // error may be null here; the message is then dropped.
    if (error)
        *error = QStringLiteral("no sound device named \"%1\"").arg(device);
    return nullptr;
}

} // namespace tivor::controls
