// What a monitor stands on in the window and bridge tests: its settings
// files in a temporary folder, controls made directly, headless dialogs
// and a sink that keeps every message ("line text").
#pragma once

#include "directcontrols.h"

#include "monitor/linemonitor.h"
#include "platform/dialogs.h"
#include "platform/profilefile.h"

#include <QStringList>
#include <QTemporaryDir>

namespace tivor::test {

class RecordingSink : public monitor::MessageSink {
public:
    void SendDataIP(int line, const QString &text) override { messages << QStringLiteral("%1 %2").arg(line).arg(text); }
    QStringList messages;
};

struct MonitorWorld {
    // The services every such monitor takes; a test adds its own (a clock,
    // text files, the bridge).
    monitor::MonitorServices services()
    {
        monitor::MonitorServices s;
        s.dialogs = &dialogs;
        s.config = &config;
        s.global = &global;
        s.devices = std::make_shared<controls::AudioDevices>();
        s.controls = &factory;
        s.sink = &sink;
        s.programFolder = dir.path() + "/";
        return s;
    }

    QTemporaryDir dir;
    ProfileFile config{dir.filePath("Config.ini")};
    ProfileFile global{dir.filePath("ConfigGlobal.ini")};
    DirectControls factory;
    RecordingSink sink;
    HeadlessDialogs dialogs;
};

} // namespace tivor::test
