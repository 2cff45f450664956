// celvox: the program entry. A running instance is asked to show its
// window (its launcher's "abrir" pressed) and this start ends; otherwise
// the launcher is published on the window bus, the main window is created
// (its server starts on the stored port), and the program lives in the
// tray until "sair", "Finalizar", the end of the session or Tivorline
// ends it.
#include "bridge/delivery.h"
#include "bridge/tformcelvoxmaster.h"
#include "bridge/tfrmcelvox.h"
#include "bridge/windows/celvoxtray.h"
#include "bridge/windows/celvoxwindow.h"
#include "bridge/windows/originpictures.h"

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/localaddress.h"
#include "platform/qttranslations.h"
#include "platform/processcontrol.h"
#include "platform/programinfo.h"
#include "platform/publishedwindow.h"
#include "platform/windowbus.h"

#include <QApplication>
#include <QLockFile>
#include <QTimer>

#include <csignal>

using namespace tivor;
using namespace tivor::bridge;

int main(int argc, char *argv[])
{
    // Before any window system is needed: the help and the version.
    {
        const ProgramHelp help{
            QStringLiteral("celvox"),
            {QStringLiteral("celvox")},
            QStringLiteral("The phone-call bridge: receives the calls a mobile phone's app reports over TCP (port\n"
                           "2020 by default), shows them and types the number, and its origin, into other\n"
                           "programs' windows, Tivorline's among them. It runs in the notification area; a\n"
                           "second start shows the running one's window."),
            {},
            QStringLiteral("celvox &"),
            QStringLiteral("0 ended (by \"sair\", \"Finalizar\" or the end of the session) or handed over to the\n"
                           "running instance. Tivorline ends it with SIGKILL."),
        };
        if (answersHelpOrVersion(argc, argv, help))
            return 0;
    }
    // A log reader that went away must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    installQtTranslations();
    app.setWindowIcon(QIcon(celvoxIcon()));

    // Single instance: the launcher's bus name is claimed first, so two
    // starts cannot both win; the loser hands over to the winner.
    WindowBus &bus = WindowBus::session();
    QLockFile instanceLock(folders::programFolder() + QStringLiteral("celvox.lock"));
    if (!bus.isAvailable() && !instanceLock.tryLock(0))
        return 0;
    PublishedWindow launcher(QString::fromLatin1(kLauncherClass), QString::fromLatin1(kLauncherName));
    TFormCelvoxMaster master(launcher, systemClock());
    if (bus.isAvailable() && !launcher.publish(bus)) {
        openRunningInstance(bus);
        return 0;
    }

    auto dialogs = makeDialogs();
    BusWindowTargets targets(bus);
    TfrmCelvox::Services services;
    services.clock = &systemClock();
    services.dialogs = dialogs.get();
    services.targets = &targets;
    services.settingsPath = folders::programFolder() + QStringLiteral("ConfigGlobal.ini");
    services.localAddress = [] { return localIPv4Address(); };
    TfrmCelvox form(services);
    CelvoxWindow window(form);
    CelvoxTray tray(form, master);

    QObject::connect(&master, &TFormCelvoxMaster::showMainRequested, &window, [&window] {
        qInfo("celvox: main window shown");
        window.show();
        window.raise();
        window.activateWindow();
    });
    QObject::connect(&master, &TFormCelvoxMaster::hideMainRequested, &window, &QWidget::hide);
    QObject::connect(&master, &TFormCelvoxMaster::quitRequested, &app, &QCoreApplication::quit);
    EndOfSessionWatcher end;
    QObject::connect(&end, &EndOfSessionWatcher::endOfSession, &app, &QCoreApplication::quit);

    // Started by Tivorline: the main window stays hidden until "abrir".
    const bool hidden = qEnvironmentVariable(kStartHiddenVariable) == u"1";
    QTimer::singleShot(0, &master, [&master, &form, hidden] {
        if (!hidden)
            master.FormShow();
        qInfo("celvox: running, port %u", form.server().port());
    });
    return app.exec();
}
