/*
 * Chains several mixer systems into one index space, each system's devices following those of the
 * systems added before it.
 */
#include "mixerdevice.h"

namespace tivor::recording {

int CombinedMixers::deviceCount() const
{
    int count = 0;
    for (const auto &s : systems_)
        count += s->deviceCount();
    return count;
}

std::unique_ptr<MixerDevice> CombinedMixers::open(int index)
{
    for (const auto &s : systems_) {
        // With systems of 3 and 4 devices, index 5 leaves 2 after the first, opening the second
        // system's device 2.
        if (index < s->deviceCount())
            return index >= 0 ? s->open(index) : nullptr;
        index -= s->deviceCount();
    }
    return nullptr;
}

QList<CaptureDeviceInfo> CombinedMixers::captureDevices() const
{
    QList<CaptureDeviceInfo> all;
    for (const auto &s : systems_)
        all += s->captureDevices();
    return all;
}

} // namespace tivor::recording
