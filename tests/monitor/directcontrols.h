// The monitor's controls made directly, without the plugin registry.
#pragma once

#include "monitor/linemonitor.h"

#include "controls/tphonetonedecoder.h"
#include "controls/tspectrumview.h"
#include "controls/twaveexctrl.h"

namespace tivor::test {

// Control factory that constructs the capture control, tone decoder and spectrum view classes
// directly. Each call returns a new object parented to the given QObject, and the capture control
// is handed the shared audio device list.
class DirectControls : public monitor::ControlFactory {
public:
    controls::TWaveExCtrl *capture(std::shared_ptr<controls::AudioDevices> devices, QObject *parent) override
    {
        return new controls::TWaveExCtrl(std::move(devices), parent);
    }
    controls::TPhoneToneDecoder *decoder(QObject *parent) override { return new controls::TPhoneToneDecoder(parent); }
    controls::TSpectrumView *view(QObject *parent) override { return new controls::TSpectrumView(parent); }
};

} // namespace tivor::test
