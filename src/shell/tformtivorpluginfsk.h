// TFormTivorPlugInFSK: the master window without its tray icon. The
// program's main form: the watchdog that restarts the program when a
// started monitor's decoders fall silent, the last-resort error handler
// and its error log, help, and the orderly exit ("Sair"). It reaches the
// three line-pair monitors through MasterPairs; pairs are 0 (lines 1-2),
// 1 (lines 3-4) and 2 (lines 5-6), lines 1 and 2 of the pair.
#pragma once

#include "monitor/bridgeintake.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/publishedwindow.h"

#include <QDateTime>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>

namespace tivor::shell {

class TFormMain;

// What the master window uses of each monitor.
class MasterPairs {
public:
    virtual ~MasterPairs() = default;
    virtual QString deviceName(int pair) const = 0; // the sound-device box
    virtual bool captureRunning(int pair) const = 0; // started
    virtual int &watchDogCount(int pair) = 0;
    virtual QString localPortText(int pair, int line) const = 0;
    virtual bool tcpIpEnabled(int pair, int line) const = 0; // "Ativar o envio por TCP/IP "
    virtual void clearTcpIp(int pair, int line) = 0;
    virtual bool calling(int pair, int line) const = 0; // a7Calling
    virtual void stopCalling(int pair, int line) = 0;
    virtual bool linkUp(int pair, int line) const = 0;
    virtual void setLinkUp(int pair, int line, bool up) = 0;
    virtual void releasePort(int pair, int line) = 0; // a5Local_Port := 0
    virtual void SendDataIP(int pair, int line, const QString &text) = 0;
    // The refreshed folder list of a line's recording sub-folders: full
    // paths as the list shows them, sub-folders in brackets.
    virtual QStringList folderList(int pair, int line) = 0;
    // Brings up the monitor's TCP/IP panel with the line's local-port box
    // selected, and shows the monitor.
    virtual void showTcpIpPanel(int pair, int line) = 0;
    // The bridge intake of the monitor of lines 1 and 2; none while that
    // monitor is not made yet.
    virtual monitor::BridgeIntake *bridgeIntake() = 0;
};

class TFormTivorPlugInFSK : public QObject {
    Q_OBJECT
public:
    struct Services {
        Clock *clock = nullptr;
        Dialogs *dialogs = nullptr;
        QString programFolder;
        // The program's own log: the program's name + ".log".
        QString errorLogPath;
        // Ends the program that owns a published window (KillProgram).
        std::function<void(const QString &className, const QString &windowName)> kill;
        // Ends this program: KillProgram of the master window, else the
        // end of the application.
        std::function<void()> terminate;
        // Starts the program again with "-REBOOT" and ends this one.
        std::function<void()> restart;
    };

    static constexpr int kWatchDogLimit = 30;
    static constexpr int kHelpContext = 1000;

    // window: the master window as the window bus publishes it; the
    // bridge's two intake boxes are added to it. main: read from the first
    // tick on (it is created after the master).
    TFormTivorPlugInFSK(PublishedWindow &window, const TFormMain &main, MasterPairs &pairs, Services services,
                        QObject *parent = nullptr);

    WindowChild &edVXC() { return *edVXC_; }
    WindowChild &MaskEdit1() { return *maskEdit1_; }
    // Celvox writes a call's number, then its origin, into the two boxes;
    // both handlers have run when its set-text returns.
    void edVXCChange(const QString &text);
    void MaskEdit1Change(const QString &text);

    QDateTime StartTime;
    QString LastErrorFunction;
    std::array<QString, 6> LineFolder;

    // "Linhas 1 e 2" (0), "Linhas 3 e 4" (1), "Linhas 5 e 6" (2); the tray
    // icon's double click is "Linhas 1 e 2". "Configurações" is off until
    // the window that showed calls setConfigureEnabled(true) as it hides.
    void openMonitor(int pair);
    // A repeater asked for the tray icon ("_ICON_VISIBLE->1").
    void showTrayIcon() { emit trayIconRequested(); }
    bool configureEnabled() const { return configureEnabled_; }
    void setConfigureEnabled(bool enabled);

    void WathDogTimerTimer();
    bool watchdogRunning() const { return watchDog_->isActive(); }

    // Every error that reached the application uncaught.
    void ApplicationEvents1Exception(const QString &message, const QString &className);

    // "Sair": the bridge ended, the lines' goodbye, the empty recording
    // folders removed, then the program ends itself.
    void Sair1Click();

    // A help page of the program folder's "Ajuda/html/": helpRequested
    // with its path, nothing when the page is missing.
    void ChamaHelp(const QString &page, const QString &unused = QStringLiteral("0"));
    // A context help request (F1): the index page.
    void contextHelp(int context = kHelpContext);

    static QString helpFolder(const QString &programFolder);

signals:
    // A monitor window to show (the windows connect to it).
    void monitorRequested(int pair);
    void trayIconRequested();
    void configureEnabledChanged(bool enabled);
    // A help page to open in the desktop's browser.
    void helpRequested(const QString &path);

private:
    void appendErrorLog(const QString &message, const QString &className);

    const TFormMain &main_;
    MasterPairs &pairs_;
    Services services_;
    Timer *watchDog_ = nullptr;
    WindowChild *edVXC_ = nullptr;
    WindowChild *maskEdit1_ = nullptr;
    bool configureEnabled_ = true;
};

} // namespace tivor::shell
