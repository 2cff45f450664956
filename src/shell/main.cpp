// tivorline: the program entry. One instance (through the window bus; a
// "-REBOOT" start ends the running one), the control files present in the
// system folder (else the message and the end), the windows created in
// their order; when a control class is not registered, the control files
// are registered and the user is asked to start the program again.
#include "controls/controlregistry.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/processcontrol.h"
#include "platform/publishedwindow.h"
#include "platform/windowbus.h"
#include "shell/tivorlineapp.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

using namespace tivor;

namespace {

const QString kMasterClass = QStringLiteral("TFormTivorPlugInFSK");
const QString kMasterName = QStringLiteral("FormTivorPlugInFSK");

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool reboot = args.value(1) == u"-REBOOT";
    auto dialogs = makeDialogs();
    const QString system = folders::systemFolder();

    // Single instance.
    WindowBus &bus = WindowBus::session();
    if (bus.FindWindow(kMasterClass, kMasterName)) {
        if (!reboot)
            return 0;
        for (int guard = 0; guard < 1000 && bus.FindWindow(kMasterClass, kMasterName); ++guard) {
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

    PublishedWindow master(kMasterClass, kMasterName);
    master.publish(bus);
    std::unique_ptr<shell::TivorlineApp> tivorline;
    try {
        tivorline = std::make_unique<shell::TivorlineApp>(*dialogs);
    } catch (const controls::ControlNotRegistered &) {
        // Register the three control files and ask for a new start.
        const QString regsvr = QCoreApplication::applicationDirPath() + QStringLiteral("/tivor-regsvr");
        const int waits[] = {2000, 200, 0};
        for (int i = 0; i < 3; ++i) {
            QProcess::startDetached(regsvr, {system + files[i], QStringLiteral("/s")});
            QThread::msleep(static_cast<unsigned long>(waits[i]));
        }
        dialogs->information(QStringLiteral("Intalação das Bibliotecas FSK"),
                             QStringLiteral("As Blibliotecas \"FSK Bellcore e Bell 202\" foram registradas com sucesso.\r\n"
                                            "Reative o aplicativo para que elas sejam carregadas"));
        return 0;
    }

    // The end of the session (SIGTERM, SIGHUP, SIGINT): what is queued for
    // the repeaters still leaves, then the program ends; only "Sair" tells
    // them that the lines go down.
    EndOfSessionWatcher end;
    QObject::connect(&end, &EndOfSessionWatcher::endOfSession, &app, [] { terminateSelf(); });
    return app.exec();
}
