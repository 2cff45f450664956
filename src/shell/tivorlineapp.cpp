#include "tivorlineapp.h"

#include "logging.h"

#include "controls/alsacards.h"
#include "controls/twaveexctrl.h"
#include "platform/errorreports.h"
#include "platform/folders.h"
#include "platform/localaddress.h"
#include "platform/windowbus.h"
#include "recording/defaultmixers.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTimer>

namespace tivor::shell {

namespace {

std::size_t at(int index)
{
    return static_cast<std::size_t>(index);
}

} // namespace

TivorlineApp::TivorlineApp(Dialogs &dialogs, PublishedWindow &window, TFormTivorPlugInFSK::Services masterServices,
                           StartupOptions options, QObject *parent)
    : QObject(parent),
      dialogs_(dialogs),
      master_(std::make_unique<TFormTivorPlugInFSK>(window, main_, static_cast<MasterPairs &>(*this),
                                                    std::move(masterServices))),
      controls_(monitor::registeredControls()),
      devices_(controls::defaultAudioDevices()),
      queue_(systemClock()),
      addresses_(main_.configIp),
      configPriv_(dispatch::PrivateList::defaultPath()),
      startupOptions_(std::move(options))
{
    // Errors reported while the rest is made (a settings file that cannot
    // be read) already reach the master's handler and its error log.
    connect(&ErrorReports::instance(), &ErrorReports::reported, master_.get(),
            &TFormTivorPlugInFSK::ApplicationEvents1Exception);
    // The sound-card options first (the monitors copy their lists), then
    // the monitors: lines 1-2, then 5-6, then 3-4; then the private list
    // and the text files.
    for (int pair : {0, 1, 2})
        createOptions(pair);
    for (int pair : {0, 2, 1})
        createPair(pair);
    privateList_.emplace(configPriv_);
    qCDebug(lcShell) << "created TFormPrivate";
    textLists_.emplace(main_.configGlobal);
    qCDebug(lcShell) << "created TFormConfigTexto";
    textOutput_ = std::make_unique<dispatch::TextFileOutput>(main_.configGlobal, *textLists_,
                                                             [this] { return monitor(0).settings().checkTexto; });
}

TivorlineApp::~TivorlineApp() = default;

void TivorlineApp::createOptions(int pair)
{
    Pair &p = pairs_[at(pair)];
    recording::TFormOpc::Settings settings;
    settings.pair = pair;
    settings.duringDeviceScan = startupOptions_.duringDeviceScan;
    p.options = std::make_unique<recording::TFormOpc>(recording::defaultMixers(), dialogs_, settings);
    p.options->FormCreate();
    qCDebug(lcShell) << "created" << QStringLiteral("TFormOpc%1").arg(pair + 1);
}

void TivorlineApp::createPair(int pair)
{
    Pair &p = pairs_[at(pair)];

    const monitor::MonitorTraits &traits = monitor::traitsOfPair(pair);
    // The monitor's settings, shared by its links and commands.
    monitor::MonitorServices services;
    services.clock = &systemClock();
    services.dialogs = &dialogs_;
    services.config = &main_.config;
    services.global = &main_.configGlobal;
    services.devices = devices_;
    services.controls = controls_.get();
    services.programFolder = main_.programFolder();
    services.textFiles = [this](int line, const QString &number) {
        if (textOutput_)
            textOutput_->write(line, number);
    };
    services.privateNumber = [this](const QString &number) { return privateList_ && privateList_->contains(number); };
    // The links use the monitor's settings, so they come after it; the
    // monitor sends to them through the pair's forwarding sink.
    services.sink = &p.sink;
    // Celvox is installed beside tivorline.
    services.celvox.bus = &WindowBus::session();
    services.celvox.executable = QCoreApplication::applicationDirPath() + QStringLiteral("/celvox");
    // Started with its window hidden, as the bridge switch asks (the name
    // is Celvox's; the shell does not link the bridge).
    services.celvox.startDetached = [](const QString &executable) {
        QProcess celvox;
        celvox.setProgram(executable);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CELVOX_START_HIDDEN"), QStringLiteral("1"));
        celvox.setProcessEnvironment(environment);
        return celvox.startDetached();
    };
    p.monitor = std::make_unique<monitor::LineMonitor>(pair, services);
    if (monitor::BridgeIntake *intake = p.monitor->bridge())
        intake->startWithProgram();
    qCDebug(lcShell) << "created" << traits.formClass;
    // A datagram may choose a line's peer only from where commands are
    // obeyed.
    repeater::TTivorRepeater::Services linkServices;
    linkServices.trustedSource = dispatch::trustedSources(main_.configGlobal);
    p.links = std::make_unique<dispatch::MonitorLinks>(traits, p.monitor->settings(), addresses_, queue_, dialogs_,
                                                       std::move(linkServices));
    p.sink.links = p.links.get();
    connect(p.monitor.get(), &monitor::LineMonitor::heartbeat, p.links.get(), &dispatch::MonitorLinks::keepLocalAddress);
    connect(p.monitor.get(), &monitor::LineMonitor::started, this, [this, pair] {
        for (int line = 1; line <= 2; ++line) {
            try {
                links(pair).ChBoxTCPClick(line);
            } catch (const repeater::RepeaterError &error) {
                reportError(error);
            }
        }
    });
    connect(p.monitor.get(), &monitor::LineMonitor::volumeToMixer, this,
            [this, pair](int volume) { options(pair).TrackLBChange(volume); });
    // Keys a repeater passes on appear among line 1's keys received.
    if (traits.hasKeyLog) {
        connect(&p.links->link(1), &repeater::TTivorRepeater::a4OnKeyEvent, this,
                [this, pair](const QString &, const QString &key) {
                    monitor::TextField &keyLog = monitor(pair).capture(1).boxes().keyLog;
                    keyLog.setText(keyLog.text() + key);
                });
    }

    dispatch::CommandActions actions;
    actions.windowVisible = [this, pair] { return windowVisible_ && windowVisible_(pair); };
    actions.start = [this, pair] { monitor(pair).Start(); };
    actions.stop = [this, pair] { monitor(pair).Stop(); };
    actions.exit = [this] { master_->Sair1Click(); };
    actions.openSettings = [this, pair] { master_->openMonitor(pair); };
    actions.showIcon = [this] { master_->showTrayIcon(); };
    actions.sendSetupBlock = [this, pair](int line) { sendSetupBlock(pair, line); };
    p.commands = std::make_unique<dispatch::RemoteCommands>(traits, p.monitor->settings(), *p.links, addresses_,
                                                            main_.configGlobal, systemClock(), actions);

    // Two seconds after creation every monitor that is not waiting to be
    // set up selects its device (when one is stored), starts and hides;
    // the hide brings the links up even without a sound card.
    if (!needsSetUp(pair))
        QTimer::singleShot(2000, this, [this, pair] { startPair(pair); });
}

bool TivorlineApp::needsSetUp(int pair)
{
    return monitor(pair).traits().hasAdapterChoice && monitor(pair).settings().adapterPosition < 0;
}

void TivorlineApp::startPair(int pair)
{
    // The device change of the close timer: the card is noted in the
    // monitor's slot first (opening it may run the event loop, and another
    // monitor's timer with it); a card another monitor took already is not
    // opened a second time.
    const QString device = monitor(pair).settings().deviceName;
    deviceSlots_[at(pair)] = device;
    bool taken = false;
    for (int other = 0; other < 3; ++other)
        taken = taken || (other != pair && !device.isEmpty() && deviceSlots_[at(other)] == device);
    if (taken) {
        qCWarning(lcShell) << monitor(pair).objectName() << "not started:" << device << "is in use by another monitor";
        QApplication::beep();
    } else if (!device.isEmpty()) {
        selectDevice(pair);
        monitor(pair).Start();
    }
    hidden(pair);
}

// The sound-card options follow the monitor's device (its mixer, inputs).
void TivorlineApp::selectDevice(int pair)
{
    recording::TFormOpc &o = options(pair);
    o.cbALLDriverChange(o.deviceList().indexOf(monitor(pair).settings().deviceName.left(32)));
}

void TivorlineApp::hidden(int pair)
{
    monitor::LineMonitor &m = monitor(pair);
    linkSettingsOnHide(pair);
    // The hidden window registers its lines' recording folders.
    for (int line = 1; line <= 2; ++line) {
        const int n = m.traits().lines[at(line - 1)].absoluteLine;
        master_->LineFolder[at(n - 1)] = m.lineFolder(line);
    }
}

bool TivorlineApp::deviceChange(int pair, const QString &device)
{
    if (device.isEmpty())
        return false;
    for (int other = 0; other < 3; ++other) {
        if (other != pair && monitor(other).settings().deviceName == device) {
            QApplication::beep();
            return false;
        }
    }
    monitor::LineMonitor &m = monitor(pair);
    m.Stop();
    m.settings().deviceName = device;
    // A pair with no adapter-type list serves two lines on a newly chosen card.
    if (!m.traits().hasAdapterChoice)
        m.settings().adapterPosition = 1;
    deviceSlots_[at(pair)] = device;
    selectDevice(pair);
    m.Start();
    return true;
}

bool TivorlineApp::apply(int pair)
{
    dispatch::MonitorLinks &l = links(pair);
    monitor::MonitorSettings &s = monitor(pair).settings();
    monitor::SaveLinks around;
    around.deactivate = [this, pair](int line) { clearTcpIp(pair, line); };
    around.reactivate = [&](int line) {
        s.tcpIp[at(line - 1)] = true;
        try {
            l.ChBoxTCPClick(line);
        } catch (const repeater::RepeaterError &error) {
            reportError(error);
        }
    };
    return monitor(pair).Apply(around);
}

void TivorlineApp::removeLines(int pair)
{
    monitor::LineMonitor &m = monitor(pair);
    m.Stop();
    m.settings().deviceName.clear();
    deviceSlots_[at(pair)].clear();
    if (!main_.config.sectionExists(QString::fromLatin1(m.traits().section)))
        return;
    QStringList sections;
    for (const monitor::LineTraits &line : m.traits().lines)
        sections << dispatch::addressListSection(line.absoluteLine);
    monitor::removeMonitorSettings(m.traits(), main_.config, main_.configGlobal, main_.configIp, sections);
}

// The links' settings as the window's hide applies them.
void TivorlineApp::linkSettingsOnHide(int pair)
{
    monitor::LineMonitor &m = monitor(pair);
    dispatch::MonitorLinks &l = links(pair);
    monitor::MonitorSettings &s = m.settings();
    for (int line = 1; line <= 2; ++line) {
        const std::size_t i = static_cast<std::size_t>(line - 1);
        repeater::TTivorRepeater &link = l.link(line);
        // A port in use ("#3815") goes to the master's handler, which
        // switches the line off; the other line still comes up.
        try {
            // The stored box, when the line has a stored port; a change runs
            // the box's handler.
            const std::optional<bool> box = monitor::storedTcpBox(m.traits(), main_.configGlobal, line);
            if (box && *box != s.tcpIp[i]) {
                s.tcpIp[i] = *box;
                l.ChBoxTCPClick(line);
            }
            link.setA5Local_Port(s.localPort[i]);
            link.setA4Remote_Port(s.remotePort[i]);
            sendSetupBlock(pair, line);
        } catch (const repeater::RepeaterError &error) {
            reportError(error);
        }
    }
}

void TivorlineApp::sendSetupBlock(int pair, int line)
{
    monitor::LineMonitor &m = monitor(pair);
    monitor::MonitorSettings &s = m.settings();
    if (!s.tcpIp[static_cast<std::size_t>(line - 1)])
        return;
    const int n = m.traits().lines[static_cast<std::size_t>(line - 1)].absoluteLine;
    const QString l = QStringLiteral("L%1_").arg(n);
    dispatch::MonitorLinks &links = this->links(pair);
    links.SendDataIP(line, l + (s.checkAutoRec ? QStringLiteral("IN_MODE_AUTO_RECORDING->")
                                               : QStringLiteral("IN_MODE_MANUAL_RECORDING->")));
    if (!s.checkAutoRec && s.checkOffHook) {
        // Manual recording: the handset no longer starts one.
        s.checkOffHook = false;
        m.applySettings();
    }
    links.SendDataIP(line, l + QStringLiteral("SOUND_BOARD->") + s.deviceName);
    links.SendDataIP(line, l + QStringLiteral("DEVICE_ID->")
                               + QString::number(pairs_[static_cast<std::size_t>(pair)].options->captureDeviceNumber() - 1));
    links.SendDataIP(line, l + (line == 1 ? QStringLiteral("CHANNEL->Left Channel") : QStringLiteral("CHANNEL->Right Channel")));
    const QStringList &inputs = pairs_[static_cast<std::size_t>(pair)].options->inputList();
    links.SendDataIP(line, l + QStringLiteral("SOURCE->") + inputs.value(s.selectIndexSource));
}

monitor::LineMonitor *TivorlineApp::existingMonitor(int pair) const
{
    return pairs_[at(pair)].monitor.get();
}

dispatch::MonitorLinks *TivorlineApp::existingLinks(int pair) const
{
    return pairs_[at(pair)].links.get();
}

// What the master asks of the pairs. Its watchdog ticks and its error
// handler may run while start-up still makes the pairs: a pair not made
// yet has no device, no capture, no links.
QString TivorlineApp::deviceName(int pair) const
{
    monitor::LineMonitor *m = existingMonitor(pair);
    return m ? m->settings().deviceName : QString();
}

bool TivorlineApp::captureRunning(int pair) const
{
    monitor::LineMonitor *m = existingMonitor(pair);
    return m && m->captureRunning();
}

int &TivorlineApp::watchDogCount(int pair)
{
    return existingMonitor(pair) ? monitor(pair).watchDogCount : noMonitorCount_[at(pair)];
}

QString TivorlineApp::localPortText(int pair, int line) const
{
    dispatch::MonitorLinks *l = existingLinks(pair);
    return l ? l->boxes(line).ownPort.text() : QString();
}

bool TivorlineApp::tcpIpEnabled(int pair, int line) const
{
    monitor::LineMonitor *m = existingMonitor(pair);
    return m && m->settings().tcpIp[at(line - 1)];
}

void TivorlineApp::clearTcpIp(int pair, int line)
{
    if (!existingMonitor(pair) || !existingLinks(pair))
        return;
    monitor(pair).settings().tcpIp[at(line - 1)] = false;
    links(pair).ChBoxTCPClick(line);
}

bool TivorlineApp::calling(int pair, int line) const
{
    dispatch::MonitorLinks *l = existingLinks(pair);
    return l && l->link(line).a7Calling();
}

void TivorlineApp::stopCalling(int pair, int line)
{
    if (existingLinks(pair))
        links(pair).link(line).setA7Calling(false);
}

bool TivorlineApp::linkUp(int pair, int line) const
{
    dispatch::MonitorLinks *l = existingLinks(pair);
    return l && l->link(line).LinkUp();
}

void TivorlineApp::setLinkUp(int pair, int line, bool up)
{
    if (existingLinks(pair))
        links(pair).link(line).SetLinkUp(up);
}

void TivorlineApp::releasePort(int pair, int line)
{
    if (!existingLinks(pair))
        return;
    try {
        links(pair).link(line).setA5Local_Port(0);
    } catch (const repeater::RepeaterError &error) {
        reportError(error);
    }
}

void TivorlineApp::SendDataIP(int pair, int line, const QString &text)
{
    if (existingLinks(pair))
        links(pair).SendDataIP(line, text);
}

QStringList TivorlineApp::folderList(int pair, int line)
{
    if (!existingMonitor(pair))
        return {};
    // The line folder's sub-folders (the day folders), as the list shows
    // them: in brackets.
    const QString folder = monitor(pair).lineFolder(line);
    QStringList entries;
    const QDir dir(folders::mapStoredPath(folder));
    for (const QString &name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        entries.append(folder + QStringLiteral("/[") + name + u']');
    return entries;
}

monitor::BridgeIntake *TivorlineApp::bridgeIntake()
{
    monitor::LineMonitor *m = existingMonitor(0);
    return m ? m->bridge() : nullptr;
}

void TivorlineApp::showTcpIpPanel(int pair, int)
{
    if (existingMonitor(pair))
        master_->openMonitor(pair);
}

} // namespace tivor::shell
