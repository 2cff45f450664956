// tivorline: the program entry. One instance (through the window bus; a
// "-REBOOT" start ends the running one), the control files present in the
// system folder (else the message and the end), the windows created in
// their order; when a control class is not registered, the control files
// are registered and the user is asked to start the program again. Then
// the master window's tray icon, the last-resort error handler, and the
// message loop.
#include "controls/controlregistry.h"
#include "platform/dialogs.h"
#include "platform/errorreports.h"
#include "platform/folders.h"
#include "platform/processcontrol.h"
#include "platform/programinfo.h"
#include "platform/publishedwindow.h"
#include "platform/qttranslations.h"
#include "platform/windowbus.h"
#include "shell/faultlogs.h"
#include "shell/guardedapplication.h"
#include "shell/mastertrayicon.h"
#include "shell/programwindows.h"
#include "shell/tformmain.h"
#include "shell/tivorlineapp.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <csignal>

#include <signal.h>
#include <memory>
#include <vector>

using namespace tivor;

namespace {

const QString kMasterClass = QStringLiteral("TFormTivorPlugInFSK");
const QString kMasterName = QStringLiteral("FormTivorPlugInFSK");

// Under a service manager the watchdog leaves the restart to it.
constexpr int kRestartByServiceManager = 75;

// The watchdog's restart: a new instance in its own session, then this
// one ends. The master window's bus name is let go first, so the new
// instance finds no running one to end.
void restartProgram(PublishedWindow &master)
{
    if (restartsThroughServiceManager()) {
        QCoreApplication::exit(kRestartByServiceManager);
        return;
    }
    master.unpublish();
    if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("-REBOOT")}))
        qCritical("tivorline: the program could not be started again");
    QCoreApplication::exit(0);
}

// "-REBOOT" without a bus: the instance named in the lock file is given
// 2 s to end by itself (the watchdog's restart: it ends right after
// starting this one), then asked to end (its queued messages still
// leave), then killed if it still holds the lock after 5 s in all.
bool takeOverLock(QLockFile &lock)
{
    qint64 pid = 0;
    QString host;
    QString application;
    const bool named = lock.getLockInfo(&pid, &host, &application) && pid > 0
                       && pid != QCoreApplication::applicationPid()
                       && application == QCoreApplication::applicationName();
    for (int turn = 0; turn < 500; ++turn) {
        if (lock.tryLock(0))
            return true;
        if (turn == 200 && named)
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        QThread::msleep(10);
    }
    if (named)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    return lock.tryLock(2000);
}

ProgramHelp programHelp()
{
    return {
        QStringLiteral("tivorline"),
        {QStringLiteral("tivorline [-REBOOT | /TD [-D]]")},
        QStringLiteral("Watches up to six analogue phone lines through sound cards: decodes their tones, keys and\n"
                       "caller IDs, hands every line event to repeaters over UDP and to text files, and records\n"
                       "the calls. It runs in the notification area; one instance runs at a time."),
        {{QStringLiteral("-REBOOT"), QStringLiteral("Replace the running instance (the watchdog's restart).")},
         {QStringLiteral("/TD"), QStringLiteral("Show the test button on the monitor of lines 1 and 2.")},
         {QStringLiteral("-D"), QStringLiteral("After /TD: show the diagnostics page and button.")}},
        QStringLiteral("tivorline &"),
        QStringLiteral("0 ended (or another instance runs), 1 the audio controls are missing or could not be\n"
                       "registered, 4 ended by the end of the session or by \"Sair\", 75 under a service manager,\n"
                       "when its watchdog asks for a restart."),
    };
}

} // namespace

int main(int argc, char *argv[])
{
    // Before any window system is needed: the help and the version.
    if (answersHelpOrVersion(argc, argv, programHelp()))
        return 0;
    // Unattended: a log reader that went away (the terminal or the process
    // that started this one) must not end the program at its next line.
    std::signal(SIGPIPE, SIG_IGN);
    Q_INIT_RESOURCE(shell);
    shell::GuardedApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    installQtTranslations();
    const QStringList args = app.arguments();
    const bool reboot = args.value(1) == u"-REBOOT";
    auto dialogs = makeDialogs();
    const QString system = folders::systemFolder();

    // Single instance: the master window's bus name is claimed first, so
    // two starts cannot both win. "-REBOOT" ends the running one, waiting
    // 10 ms a turn for at most 5 s.
    WindowBus &bus = WindowBus::session();
    // Without a session bus a lock file in the program folder stands in;
    // it names the running instance, which "-REBOOT" ends the same way.
    QLockFile instanceLock(folders::programFolder() + QStringLiteral("tivorline.lock"));
    if (!bus.isAvailable() && !instanceLock.tryLock(0) && !(reboot && takeOverLock(instanceLock)))
        return 0;
    PublishedWindow master(kMasterClass, kMasterName);
    if (!master.publish(bus) && bus.FindWindow(kMasterClass, kMasterName)) {
        if (!reboot)
            return 0;
        for (int turn = 0; turn < 500 && !master.publish(bus); ++turn) {
            KillProgram(bus, kMasterClass, kMasterName);
            QThread::msleep(10);
        }
    }

    const QStringList files = {QString::fromLatin1(controls::kToneDecoderFile),
                               QString::fromLatin1(controls::kWaveCaptureFile),
                               QString::fromLatin1(controls::kSpectrumViewFile)};
    if (!reboot) {
        QString message = QStringLiteral("Não foram encontradas as Bibliotecas \"FSK\".\r\n\r\nElas deveriam estar em:\r\n");
        bool missing = false;
        for (const QString &f : files) {
            message += system + f + QStringLiteral("\r\n");
            missing = missing || !QFileInfo::exists(system + f);
        }
        message += QStringLiteral("\r\nProvidencie sua instalação e tente novamente.");
        if (missing) {
            dialogs->error(QStringLiteral("Falta bibliotecas..."), message);
            return 1;
        }
    }

    shell::TFormTivorPlugInFSK::Services services;
    services.clock = &systemClock();
    services.dialogs = dialogs.get();
    services.programFolder = folders::programFolder();
    services.errorLogPath = services.programFolder + QFileInfo(app.applicationFilePath()).completeBaseName()
                            + QStringLiteral(".log");
    services.kill = [&bus](const QString &className, const QString &windowName) {
        KillProgram(bus, className, windowName);
    };
    services.terminate = [&bus] {
        KillProgram(bus, kMasterClass, kMasterName);
        // Not published (no bus): the program ends itself all the same.
        terminateSelf();
    };
    services.restart = [&master] { restartProgram(master); };

    std::unique_ptr<shell::TivorlineApp> tivorline;
    try {
        tivorline = std::make_unique<shell::TivorlineApp>(*dialogs, master, services);
    } catch (const controls::ControlNotRegistered &) {
        // Register the three control files and ask for a new start; the
        // success box only when all three registrations succeeded.
        const QString regsvr = QCoreApplication::applicationDirPath() + QStringLiteral("/tivor-regsvr");
        const int waits[] = {2000, 200, 0};
        std::vector<std::unique_ptr<QProcess>> runs;
        for (int i = 0; i < 3; ++i) {
            runs.push_back(std::make_unique<QProcess>());
            runs.back()->start(regsvr, {system + files[i], QStringLiteral("/s")});
            QThread::msleep(static_cast<unsigned long>(waits[i]));
        }
        QDeadlineTimer deadline(10'000);
        for (int i = 0; i < 3; ++i) {
            QProcess &run = *runs[static_cast<std::size_t>(i)];
            run.waitForFinished(static_cast<int>(std::max<qint64>(0, deadline.remainingTime())));
            const bool done = run.state() == QProcess::NotRunning && run.error() != QProcess::FailedToStart
                              && run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0;
            if (!done) {
                dialogs->error(QStringLiteral("Intalação das Bibliotecas FSK"),
                               QStringLiteral("Não foi possível registrar ") + system + files[i]);
                return 1;
            }
        }
        dialogs->information(QStringLiteral("Intalação das Bibliotecas FSK"),
                             QStringLiteral("As Blibliotecas \"FSK Bellcore e Bell 202\" foram registradas com sucesso.\r\n"
                                            "Reative o aplicativo para que elas sejam carregadas"));
        return 0;
    } catch (const std::exception &error) {
        qCritical("tivorline: %s", error.what());
        const QString message = QString::fromLocal8Bit(error.what());
        shell::appendToLog(services.errorLogPath,
                           shell::errorLogRecord({QString::fromLatin1(shell::TFormMain::kAppVersion),
                                                  QDateTime::currentDateTime(), message, errorClassName(error), {}}));
        dialogs->error(QStringLiteral("Tivorline"), message);
        return 1;
    }

    shell::TFormTivorPlugInFSK &masterForm = tivorline->master();
    QObject::connect(&masterForm, &shell::TFormTivorPlugInFSK::helpRequested, &app, &shell::openInBrowser);
    shell::WindowOptions windowOptions;
    windowOptions.testButton = args.value(1) == u"/TD";
    windowOptions.diagnostics = args.value(2) == u"-D";
    shell::ProgramWindows windows(*tivorline, windowOptions);
    shell::MasterTrayIcon tray(masterForm);

    // The end of the session (SIGTERM, SIGHUP, SIGINT): what is queued for
    // the repeaters still leaves, then the program ends; only "Sair" tells
    // them that the lines go down. The desktop session manager ends the
    // message loop instead, and the queue is flushed the same way.
    EndOfSessionWatcher end;
    QObject::connect(&end, &EndOfSessionWatcher::endOfSession, &app, [] { terminateSelf(); });
    end.watchBus(bus, systemClock());
    QTimer::singleShot(0, &app, [] { qInfo("tivorline: running"); });
    const int code = app.exec();
    runFlushHooks();
    return code;
}
