// The running Tivorline without its windows: the master window's logic,
// the settings, the three sound-card options, the three line-pair monitors (created in the order
// lines 1-2, 5-6, 3-4), their repeater links and remote commands, the send
// queue, the text files and the private list. Two seconds after creation
// each configured monitor starts capturing and switches on the lines that
// have stored settings, as the original did when it hid its windows.
#pragma once

#include "tformmain.h"
#include "tformtivorpluginfsk.h"

#include "dispatch/addresslist.h"
#include "dispatch/monitorlinks.h"
#include "dispatch/privatelist.h"
#include "dispatch/remotecommands.h"
#include "dispatch/sendqueue.h"
#include "dispatch/textfilelists.h"
#include "dispatch/textfileoutput.h"
#include "monitor/linemonitor.h"
#include "recording/tformopc.h"

#include <QObject>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tivor::shell {

class TivorlineApp : public QObject, private MasterPairs {
    Q_OBJECT
public:
    // window: the master window on the window bus. Throws
    // ControlNotRegistered when a control class is not registered.
    struct StartupOptions {
        // Runs at every step of a sound-card options object's device scan
        // (tests make the start-up slow with it).
        std::function<void()> duringDeviceScan;
    };

    TivorlineApp(Dialogs &dialogs, PublishedWindow &window, TFormTivorPlugInFSK::Services masterServices,
                 StartupOptions options = {}, QObject *parent = nullptr);
    ~TivorlineApp() override;

    TFormTivorPlugInFSK &master() { return *master_; }
    const TFormMain &main() const { return main_; }
    monitor::LineMonitor &monitor(int pair) { return *pairs_[static_cast<std::size_t>(pair)].monitor; }
    dispatch::MonitorLinks &links(int pair) { return *pairs_[static_cast<std::size_t>(pair)].links; }
    recording::TFormOpc &options(int pair) { return *pairs_[static_cast<std::size_t>(pair)].options; }
    dispatch::AddressList &addresses() { return addresses_; }
    dispatch::PrivateList &privateList() { return *privateList_; }
    dispatch::TextFileLists &textLists() { return *textLists_; }
    Dialogs &dialogs() { return dialogs_; }

    // What the monitor's window asks of the program:
    // the device change; false when another monitor uses the device.
    bool deviceChange(int pair, const QString &device);
    // "Aplicar": saved with the pair's links switched off and on around it.
    bool apply(int pair);
    // "Remover linhas": the pair's settings and address lists erased.
    void removeLines(int pair);
    // The window was hidden: the links take their settings, the lines'
    // recording folders are registered for the exit.
    void hidden(int pair);
    // The monitor of lines 1 and 2 with no adapter type waits for the user
    // instead of starting.
    bool needsSetUp(int pair);
    // Whether a monitor's window shows (the remote commands ask).
    void setWindowVisible(std::function<bool(int pair)> visible) { windowVisible_ = std::move(visible); }

private:
    // MasterPairs
    QString deviceName(int pair) const override;
    bool captureRunning(int pair) const override;
    int &watchDogCount(int pair) override;
    QString localPortText(int pair, int line) const override;
    bool tcpIpEnabled(int pair, int line) const override;
    void clearTcpIp(int pair, int line) override;
    bool calling(int pair, int line) const override;
    void stopCalling(int pair, int line) override;
    bool linkUp(int pair, int line) const override;
    void setLinkUp(int pair, int line, bool up) override;
    void releasePort(int pair, int line) override;
    void SendDataIP(int pair, int line, const QString &text) override;
    QStringList folderList(int pair, int line) override;
    void showTcpIpPanel(int pair, int line) override;
    monitor::BridgeIntake *bridgeIntake() override;

    struct ForwardSink : monitor::MessageSink {
        dispatch::MonitorLinks *links = nullptr;
        void SendDataIP(int line, const QString &text) override
        {
            if (links)
                links->SendDataIP(line, text);
        }
    };
    struct Pair {
        ForwardSink sink;
        std::unique_ptr<recording::TFormOpc> options;
        std::unique_ptr<dispatch::MonitorLinks> links;
        std::unique_ptr<monitor::LineMonitor> monitor;
        std::unique_ptr<dispatch::RemoteCommands> commands;
    };
    void createOptions(int pair);
    void createPair(int pair);
    // The pair's monitor and links while start-up is still making them: a
    // nested event loop (the options' device scan) may run the master's
    // handlers before they exist.
    monitor::LineMonitor *existingMonitor(int pair) const;
    dispatch::MonitorLinks *existingLinks(int pair) const;
    void startPair(int pair);
    void selectDevice(int pair);
    void linkSettingsOnHide(int pair);
    void sendSetupBlock(int pair, int line);

    Dialogs &dialogs_;
    // The master comes first: it is the program's main form.
    std::unique_ptr<TFormTivorPlugInFSK> master_;
    TFormMain main_;
    std::unique_ptr<monitor::ControlFactory> controls_;
    std::shared_ptr<controls::AudioDevices> devices_;
    dispatch::SendQueue queue_;
    dispatch::AddressList addresses_;
    ProfileFile configPriv_;
    // Made after the monitors, as the windows they stand for.
    std::optional<dispatch::PrivateList> privateList_;
    std::optional<dispatch::TextFileLists> textLists_;
    std::unique_ptr<dispatch::TextFileOutput> textOutput_;
    std::array<Pair, 3> pairs_;
    std::function<bool(int pair)> windowVisible_;
    StartupOptions startupOptions_;
    // Watchdog counts of pairs whose monitor is not made yet.
    std::array<int, 3> noMonitorCount_{};
    // The card each monitor took at the device change of its close timer.
    std::array<QString, 3> deviceSlots_;
};

} // namespace tivor::shell
