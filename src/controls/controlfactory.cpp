/*
 * Each factory first asks the registry to confirm the control's class, so an unregistered or
 * unloadable plugin throws ControlNotRegistered before anything is allocated; the object itself is
 * the type built into the program.
 */
#include "controlfactory.h"

#include "tphonetonedecoder.h"
#include "tspectrumview.h"
#include "twaveexctrl.h"

namespace tivor::controls {

TPhoneToneDecoder *createToneDecoder(QObject *parent)
{
    ControlRegistry::ensureCreatable(QString::fromLatin1(TPhoneToneDecoder::kClassId));
    return new TPhoneToneDecoder(parent);
}

TSpectrumView *createSpectrumView(QObject *parent)
{
    ControlRegistry::ensureCreatable(QString::fromLatin1(TSpectrumView::kClassId));
    return new TSpectrumView(parent);
}

TWaveExCtrl *createWaveCapture(std::shared_ptr<AudioDevices> devices, QObject *parent)
{
    ControlRegistry::ensureCreatable(QString::fromLatin1(TWaveExCtrl::kClassId));
    return new TWaveExCtrl(std::move(devices), parent);
}

} // namespace tivor::controls
