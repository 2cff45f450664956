/*
 * The master form is fed from two child boxes of the published window: each text set there goes to
 * the bridge intake and the box is cleared. A one-second watchdog adds to the per-pair counters in
 * MasterPairs. Once any counter passes the limit, it writes FalhaDetector.log, takes down every
 * link, releases every port and calls the restart service. The form also routes errors to a dialog
 * or the error log, and on "Sair" it ends the bridge, tells the repeaters, and removes empty
 * folders. Finding help pages is also done here.
 */
#include "tformtivorpluginfsk.h"

#include "faultlogs.h"
#include "tformmain.h"

#include "platform/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaMethod>
#include <QRegularExpression>

namespace tivor::shell {

namespace {

// Indexed by pair, 0 to 2.
const char *const kPairNames[] = {"Linhas 1 e 2", "Linhas 3 e 4", "Linhas 5 e 6"};

int absoluteLine(int pair, int line)
{
    return pair * 2 + line;
}

} // namespace

// StartTime and the timer both come from the injected clock; StartTime goes into every
// detector-failure record.
TFormTivorPlugInFSK::TFormTivorPlugInFSK(PublishedWindow &window, const TFormMain &main, MasterPairs &pairs,
                                         Services services, QObject *parent)
    : QObject(parent),
      StartTime(services.clock->now()),
      main_(main),
      pairs_(pairs),
      services_(std::move(services)),
      watchDog_(services_.clock->createTimer(this))
{
    setObjectName(QStringLiteral("FormTivorPlugInFSK"));
    edVXC_ = window.addChild(QStringLiteral("TEdit"));
    edVXC_->setObjectName(QStringLiteral("edVXC"));
    maskEdit1_ = window.addChild(QStringLiteral("TMaskEdit"));
    maskEdit1_->setObjectName(QStringLiteral("MaskEdit1"));
    connect(edVXC_, &WindowChild::textChanged, this, &TFormTivorPlugInFSK::edVXCChange);
    connect(maskEdit1_, &WindowChild::textChanged, this, &TFormTivorPlugInFSK::MaskEdit1Change);
    // The watchdog ticks every 1000 ms from construction on.
    watchDog_->setInterval(1000);
    connect(watchDog_, &Timer::timeout, this, &TFormTivorPlugInFSK::WathDogTimerTimer);
    watchDog_->start();
}

void TFormTivorPlugInFSK::edVXCChange(const QString &text)
{
    // Without a bridge intake the text is dropped, though a non-empty box is still cleared.
    if (monitor::BridgeIntake *intake = pairs_.bridgeIntake())
        intake->edVXC.setText(text);
    // The box reports every set-text, its own clearing too: an empty box
    // is left alone.
    if (!text.isEmpty())
        edVXC_->setText(QString());
}

void TFormTivorPlugInFSK::MaskEdit1Change(const QString &text)
{
    if (monitor::BridgeIntake *intake = pairs_.bridgeIntake())
        intake->offerOrigin(text);
    if (!text.isEmpty())
        maskEdit1_->setText(QString());
}

void TFormTivorPlugInFSK::setConfigureEnabled(bool enabled)
{
    // Emits only on a change, so repeated calls are silent.
    if (configureEnabled_ == enabled)
        return;
    configureEnabled_ = enabled;
    emit configureEnabledChanged(enabled);
}

void TFormTivorPlugInFSK::openMonitor(int pair)
{
    // The window shows itself modally where it can; "Configurações" stays
    // off until it hides. With no window to show, nothing waits.
    setConfigureEnabled(false);
    emit monitorRequested(pair);
    // With nothing connected no window will hide to enable "Configurações" again, so it is enabled
    // at once.
    if (!isSignalConnected(QMetaMethod::fromSignal(&TFormTivorPlugInFSK::monitorRequested)))
        setConfigureEnabled(true);
}

void TFormTivorPlugInFSK::WathDogTimerTimer()
{
    bool expired = false;
    for (int pair = 0; pair < 3; ++pair) {
        // The counter lives in MasterPairs and grows only for a pair that has a device and a
        // running capture. This function never resets it, and any pair over kWatchDogLimit expires
        // the watchdog.
        int &count = pairs_.watchDogCount(pair);
        if (!pairs_.deviceName(pair).isEmpty() && pairs_.captureRunning(pair))
            ++count;
        expired = expired || count > kWatchDogLimit;
    }
    if (!expired)
        return;

    // Stopping the timer first keeps the failure path from running again on the next tick.
    watchDog_->stop();
    QString message;
    for (int pair = 0; pair < 3 && message.isEmpty(); ++pair) {
        // The first pair in order whose count is over 20 names the message, for example "Falha no
        // detector [Linhas 3 e 4] -> " followed by its device; when none is, the message stays
        // empty.
        if (pairs_.watchDogCount(pair) > 20)
            message = QStringLiteral("Falha no detector [%1] -> ").arg(QLatin1String(kPairNames[pair]))
                      + pairs_.deviceName(pair);
    }
    const QString log = services_.programFolder + QStringLiteral("FalhaDetector.log");
    // A write failure only warns, and the restart still follows.
    if (!appendToLog(log, detectorFailureRecord(
                              {main_.AppTitle(), StartTime, services_.clock->now(), main_.os().name, message})))
        qWarning("tivorline: cannot write %s", qPrintable(log));

    // The ports are let go before the new instance binds them.
    for (int pair = 0; pair < 3; ++pair) {
        // All six links go down in one pass before any port is released in the second pass.
        for (int line = 1; line <= 2; ++line)
            pairs_.setLinkUp(pair, line, false);
    }
    for (int pair = 0; pair < 3; ++pair) {
        for (int line = 1; line <= 2; ++line)
            pairs_.releasePort(pair, line);
    }
    // With no restart service the watchdog stays stopped and the program runs on.
    if (services_.restart)
        services_.restart();
}

void TFormTivorPlugInFSK::ApplicationEvents1Exception(const QString &message, const QString &className)
{
    // Other errors go to the error log only, with no dialog.
    if (!message.contains(QStringLiteral("#3815"))) {
        appendErrorLog(message, className);
        return;
    }
    // A repeater link could not open its local port: only the ports of
    // lines 1 and 2 are looked at. The port must appear as a whole number
    // (a line at port 0 is not the one named by "porta:3820").
    for (int line = 1; line <= 2; ++line) {
        const QString port = pairs_.localPortText(0, line);
        // The lookarounds match only the whole number, so port 382 does not match "porta:3820".
        const QRegularExpression named(QStringLiteral("(?<!\\d)") + QRegularExpression::escape(port)
                                       + QStringLiteral("(?!\\d)"));
        // An empty port would give a pattern that matches anywhere, so it is skipped.
        if (port.isEmpty() || !message.contains(named))
            continue;
        // For each matching line: stop calling, take the link down, clear its TCP/IP settings and
        // show that panel.
        if (pairs_.calling(0, line))
            pairs_.stopCalling(0, line);
        if (pairs_.linkUp(0, line))
            pairs_.setLinkUp(0, line, false);
        pairs_.clearTcpIp(0, line);
        pairs_.showTcpIpPanel(0, line);
    }
    // The dialog shows for every #3815 message, even when no line matched.
    services_.dialogs->error(QString(), message);
}

void TFormTivorPlugInFSK::appendErrorLog(const QString &message, const QString &className)
{
    // LastErrorFunction goes into this record and is cleared even when the write fails, so the
    // next record does not carry it.
    const bool written = appendToLog(
        services_.errorLogPath,
        errorLogRecord({main_.AppVersion(), services_.clock->now(), message, className, LastErrorFunction}));
    if (!written)
        qWarning("tivorline: cannot write %s: %s", qPrintable(services_.errorLogPath), qPrintable(message));
    LastErrorFunction.clear();
}

void TFormTivorPlugInFSK::Sair1Click()
{
    // The bridge, under the launcher window names of its versions.
    if (services_.kill) {
        // Three pairs of window names are tried.
        services_.kill(QStringLiteral("TFormCelvoxMaster"), QStringLiteral("VocelMaster"));
        services_.kill(QStringLiteral("TFormVocelMaster"), QStringLiteral("VocelMaster"));
        services_.kill(QStringLiteral("TFormCelvoxMaster"), QStringLiteral("CelvoxMaster"));
    }

    QStringList folders;
    for (int pair = 0; pair < 3; ++pair) {
        for (int line = 1; line <= 2; ++line) {
            // entry is a copy, so stripping the brackets leaves the stored list as it is. What
            // remains must be longer than three characters; "[C:]" becomes "C:" and is skipped.
            for (QString entry : pairs_.folderList(pair, line)) {
                entry.remove(u'[').remove(u']');
                if (entry.size() > 3)
                    folders.append(entry);
            }
        }
    }

    for (int pair = 0; pair < 3; ++pair) {
        for (int line = 1; line <= 2; ++line) {
            if (pairs_.tcpIpEnabled(pair, line))
                pairs_.SendDataIP(pair, line,
                                  QStringLiteral("L%1_DISABLED: SoundBoard - ").arg(absoluteLine(pair, line))
                                      + pairs_.deviceName(pair));
        }
    }
    // rmdir removes a folder only when it is empty.
    for (const QString &folder : std::as_const(folders))
        QDir().rmdir(folders::mapStoredPath(folder));
    // Empty entries are skipped so that no empty path is mapped and removed.
    for (const QString &folder : LineFolder) {
        if (!folder.isEmpty())
            QDir().rmdir(folders::mapStoredPath(folder));
    }
    // Termination comes last, after the messages are sent and the folders removed.
    if (services_.terminate)
        services_.terminate();
}

QString TFormTivorPlugInFSK::helpFolder(const QString &programFolder)
{
    // The program folder's own pages first; an installed program's are
    // in its share folder.
    const QString own = programFolder + QStringLiteral("Ajuda/html/");
    // The program folder's pages win when present. Otherwise the installed pages are used if they
    // exist; failing both, the missing own path is returned, and ChamaHelp's file check then
    // fails.
    if (QFileInfo(own).isDir())
        return own;
    const QString installed = folders::helpFolder() + QStringLiteral("html/");
    return QFileInfo(installed).isDir() ? installed : own;
}

// The second argument is ignored, and a page that does not exist emits nothing.
void TFormTivorPlugInFSK::ChamaHelp(const QString &page, const QString &)
{
    const QString path = helpFolder(services_.programFolder) + page;
    if (QFileInfo(path).isFile())
        emit helpRequested(path);
}

// The help context is ignored; F1 always asks for the index page.
void TFormTivorPlugInFSK::contextHelp(int)
{
    ChamaHelp(QStringLiteral("index.htm"));
}

} // namespace tivor::shell
