// Creating the audio controls as the monitors do: each creation first
// checks that the control's class is registered and its plugin loads,
// and throws ControlNotRegistered otherwise.
#pragma once

#include "audiodevice.h"
#include "controlregistry.h"

#include <memory>

class QObject;

namespace tivor::controls {

class TPhoneToneDecoder;
class TSpectrumView;
class TWaveExCtrl;

TPhoneToneDecoder *createToneDecoder(QObject *parent);
TSpectrumView *createSpectrumView(QObject *parent);
TWaveExCtrl *createWaveCapture(std::shared_ptr<AudioDevices> devices, QObject *parent);

} // namespace tivor::controls
