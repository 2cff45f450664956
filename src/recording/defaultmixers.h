// The mixers of this machine: ALSA cards, then the virtual cards of the
// program folder, in the order of the device lists.
#pragma once

#include "mixerdevice.h"

#include <memory>

namespace tivor::recording {

std::shared_ptr<MixerSystem> defaultMixers();

} // namespace tivor::recording
