/*
 * Builds the machine's mixer list: ALSA cards first, then the virtual cards listed in
 * VirtualCards.ini in the program folder.
 */
#include "defaultmixers.h"

#include "alsamixer.h"
#include "virtualmixer.h"

#include "platform/folders.h"

namespace tivor::recording {

std::shared_ptr<MixerSystem> defaultMixers()
{
    auto all = std::make_shared<CombinedMixers>();
    all->add(std::make_shared<AlsaMixers>());
    all->add(std::make_shared<VirtualMixers>(folders::programFolder() + QStringLiteral("VirtualCards.ini")));
    return all;
}

} // namespace tivor::recording
