/*
 * Creates every program window over TivorlineApp, hidden, and wires each monitor window's actions
 * back to that pair's options, monitor and links. The address window comes first, because each
 * TCP/IP page opens it through openAddressList. The private and text-file windows are created
 * after the loop, and the lambdas that use them dereference the pointers only when called. The
 * master's monitorRequested signal reaches openMonitor, and a first-use prompt may open one
 * monitor before the constructor returns.
 */
#include "programwindows.h"

#include "tivorlineapp.h"

#include "dispatch/tcpippage.h"
#include "dispatch/tformavancip.h"
#include "dispatch/tformconfigtexto.h"
#include "dispatch/tformprivate.h"
#include "monitor/monitorwindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace tivor::shell {

ProgramWindows::ProgramWindows(TivorlineApp &app, WindowOptions options, QObject *parent)
    : QObject(parent), app_(app)
{
    TFormTivorPlugInFSK &master = app_.master();
    // Every window's help goes through the master's ChamaHelp.
    auto help = [&master](const QString &page) { master.ChamaHelp(page); };
    addresses_ = std::make_unique<dispatch::TFormAvancIP>(app_.addresses(), app_.dialogs(), help);

    // Lines 1-2, then 5-6, then 3-4, as the program's forms.
    for (int pair : {0, 2, 1}) {
        // The loop visits pairs 0, 2, 1, yet each window and page is stored at its own pair index.
        monitor::LineMonitor &m = app_.monitor(pair);
        monitor::MonitorWindowOptions o;
        o.appTitle = app_.main().AppTitle();
        o.dialogs = &app_.dialogs();
        o.testButton = options.testButton && pair == 0;
        o.diagnostics = options.diagnostics && pair == 0;
        monitor::MonitorWindowActions a;
        // Each action calls into the app when it runs, so it sees the options as they are at that
        // moment.
        a.devices = [this, pair] { return app_.options(pair).deviceList(); };
        a.inputs = [this, pair] { return app_.options(pair).inputList(); };
        a.deviceChanged = [this, pair](const QString &device) { app_.deviceChange(pair, device); };
        a.inputChanged = [this, pair](int input) { app_.options(pair).ComboListChange(input); };
        a.volumeChanged = [this, pair](int volume) { app_.options(pair).TrackLBChange(volume); };
        a.apply = [this, pair] { return app_.apply(pair); };
        a.removeLines = [this, pair] { app_.removeLines(pair); };
        a.help = help;
        // private_ is null while the loop runs and is set just after it, before any action can
        // fire.
        a.openPrivateList = [this] { private_->open(); };
        // Hiding resets the prompt flag and gives "Configurações" back, undoing the disable done
        // by the master's openMonitor.
        a.hidden = [this, pair] {
            firstUsePromptShown_ = false;
            app_.hidden(pair);
            app_.master().setConfigureEnabled(true);
        };
        auto &window = monitors_[static_cast<std::size_t>(pair)];
        window = std::make_unique<monitor::MonitorWindow>(m, o, a);
        dispatch::TcpIpPageActions pageActions;
        // The page marks its own window's settings as edited, through the raw pointer that
        // monitors_ owns.
        pageActions.edited = [w = window.get()] { w->settingsEdited(); };
        pageActions.openAddressList = [this, pair](int line) { openAddressList(pair, line); };
        pageActions.openTextFiles = [this] {
            app_.textLists().labelLinesOneAndTwo();
            textFiles_->open();
        };
        // The raw pointer kept in tcpIpPages_ lets openMonitor refresh the page before showing it.
        auto *page = new dispatch::TcpIpPage(m.traits(), m.settings(), app_.links(pair), pageActions);
        tcpIpPages_[static_cast<std::size_t>(pair)] = page;
        window->setTcpIpPage(page);
    }
    private_ = std::make_unique<dispatch::TFormPrivate>(app_.privateList(), app_.dialogs(), help);
    textFiles_ = std::make_unique<dispatch::TFormConfigTexto>(app_.textLists());

    // Once this is connected, the master's fallback of enabling "Configurações" again when no
    // window answers no longer applies.
    connect(&master, &TFormTivorPlugInFSK::monitorRequested, this, &ProgramWindows::openMonitor);
    // A repeater's open-settings is ignored while the window shows.
    app_.setWindowVisible([this](int pair) { return monitorWindow(pair).isVisible(); });

    // A monitor not set up asks once, until a monitor's window hides, and
    // its window opens.
    for (int pair : {0, 2, 1}) {
        if (app_.needsSetUp(pair) && !firstUsePromptShown_) {
            firstUsePromptShown_ = true;
            app_.dialogs().information(QStringLiteral("Configurações da placa de som"),
                                       QStringLiteral("Pressione em OK para configurar a placa de som agora"));
            // Going through the master disables "Configurações" and reaches openMonitor through
            // monitorRequested.
            master.openMonitor(pair);
        }
    }
}

// Defined here, where the window types are complete, as the unique_ptr members need for deletion.
ProgramWindows::~ProgramWindows() = default;

void ProgramWindows::openMonitor(int pair)
{
    monitor::MonitorWindow &window = monitorWindow(pair);
    // The page is reloaded from the current settings on every open.
    tcpIpPages_[static_cast<std::size_t>(pair)]->refresh();
    // The window always opens on the audio panel, whatever page it last showed.
    window.selectAudioPanel();
    // Modal without a nested loop: the lines go on being watched.
    if (!window.isVisible())
        window.setWindowModality(Qt::ApplicationModal);
    // The window is centered in the primary screen's available area; with no screen it stays put.
    // For a 1920x1040 area and an 800x600 window, Qt's centers are (959,519) and (399,299), so the
    // window moves to (560,220).
    if (QScreen *screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    // Raising and activating also bring forward a window that is already shown.
    window.raise();
    window.activateWindow();
}

void ProgramWindows::openAddressList(int pair, int line)
{
    monitor::LineMonitor &m = app_.monitor(pair);
    // line is 1 or 2 within the pair and picks that line's boxes on the page.
    const dispatch::LinkBoxes &boxes = app_.links(pair).boxes(line);
    // The address list gets the line's absolute number and the peer address and port as typed in
    // the page's boxes; traits lines are indexed from zero.
    addresses_->load(m.traits().lines[static_cast<std::size_t>(line - 1)].absoluteLine, boxes.peerAddress.text(),
                     boxes.peerPort.text());
    addresses_->open();
}

} // namespace tivor::shell
