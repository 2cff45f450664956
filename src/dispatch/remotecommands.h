// What repeaters ask of a monitor. The messages its links pass on are
// read for requests (a start or stop of recording, an insert into or a
// removal from the address list, open settings, start, stop, exit, the
// tray icon); each becomes a pending command, and TimerCMD carries out the
// first pending one in a fixed order on its next tick, on the main thread,
// after the link's event handler has returned.
//
// Decided: the monitor of lines 1-2 inserts and removes addresses as the
// other two do (as specified it parsed and then dropped the requests, so
// a repeater announcing itself to line 1 or 2 was never answered).
#pragma once

#include "addresslist.h"
#include "monitorlinks.h"

#include "monitor/textfield.h"
#include "platform/clock.h"
#include "platform/profilefile.h"

#include <QObject>
#include <QSet>

#include <array>
#include <functional>

namespace tivor::dispatch {

// Whether requests from this address are obeyed: the link's own events,
// loopback, the machine's own IPv4 subnets, or anyone when "GLOBAL"/
// "AcceptCommandsFrom" in ConfigGlobal.ini says "any".
bool isTrustedCommandSource(const QString &source, const ProfileFile &global);
// The same rule for the links: which senders' call frames and handshakes
// may choose where a line sends.
std::function<bool(const QString &source)> trustedSources(const ProfileFile &global);

struct CommandActions {
    std::function<bool()> windowVisible;
    std::function<void()> openSettings;
    std::function<void()> start;
    std::function<void()> stop;
    std::function<void()> exit;
    std::function<void(int line, const QString &fileName)> startRecording;
    std::function<void(int line)> stopRecording;
    std::function<void()> showIcon;
    std::function<void(int line)> sendSetupBlock; // SendLineDadosRep for one line
};

class RemoteCommands : public QObject {
    Q_OBJECT
public:
    // A line's address list takes at most this many repeaters; further
    // insert requests are refused (and logged).
    static constexpr int kMaxAddressesPerLine = 256;

    RemoteCommands(const monitor::MonitorTraits &traits, monitor::MonitorSettings &settings, MonitorLinks &links,
                   AddressList &addresses, ProfileFile &global, Clock &clock, CommandActions actions,
                   QObject *parent = nullptr);

    // The text of an a7OnAllEvents of line k's link.
    void onMessage(int line, const QString &text);

    monitor::TextField &statusPanel(int line) { return lines_[static_cast<std::size_t>(line - 1)].status; }
    monitor::TextField &recordingName(int line) { return lines_[static_cast<std::size_t>(line - 1)].fileName; }

private:
    struct LinePending {
        bool startRec = false, stopRec = false, insert = false, remove = false;
        QString address; // ends with ":"
        int port = 0;
        QString source; // who asked for the insert or removal
        monitor::TextField status;   // PanelGerenciador
        monitor::TextField fileName; // the manual-recording file name box
    };

    void TimerCMDTimer();
    void insertAddress(int line, const QString &address);
    QString prefix(int line) const;

    const monitor::MonitorTraits &traits_;
    monitor::MonitorSettings &settings_;
    MonitorLinks &links_;
    AddressList &addresses_;
    ProfileFile &global_;
    CommandActions actions_;
    Timer *timer_;
    QSet<QString> refusedSources_; // logged once each
    QString messageSource_;        // of the message being read
    qint64 refusedInserts_ = 0;
    std::array<LinePending, 2> lines_;
    bool openSettings_ = false, start_ = false, stop_ = false, exit_ = false, iconOn_ = false, iconOff_ = false;
};

} // namespace tivor::dispatch
