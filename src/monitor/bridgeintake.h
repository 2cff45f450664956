// The bridge intake of the monitor of lines 1 and 2: the number and the
// origin of a call that Celvox reported, the origin panel with its
// picture, and the "Celvox" page's switches and its control of Celvox's
// process. The number becomes a DTMF caller ID of line 2 ("8" standing in
// for the call-type digit), whatever the service switches say; the
// switches only decide whether the origin is shown.
//
// Every handler runs to its end inside the set-text that started it, so
// a call's number and origin are handled before the next call's arrive.
#pragma once

#include "monitorsettings.h"
#include "textfield.h"

#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/windowbus.h"

#include <QObject>

#include <functional>
#include <optional>

namespace tivor::monitor {

class Identification;

// The four origin pictures; at most one shows.
enum class OriginImage { None, WhatsApp, Telegram, Messenger, Celular };

// The picture of an origin text: the first word that matches, in this
// order: "WHATS", "TELEGRAM", "FACEBO", "CELULAR". A Messenger origin has
// none.
OriginImage originImage(const QString &origin);
// The picture control's name ("ImageWHATSAPP", ...; "none").
QString originImageName(OriginImage image);

// The master's test of an origin text against the service switches, in
// their order: a text whose first service is switched off still reaches
// the later tests; "CELULAR" is always shown.
bool originShown(const QString &origin, const MonitorSettings &switches);

struct CelvoxServices {
    // Where Celvox's launcher window is looked for; none: never found.
    const WindowBus *bus = nullptr;
    // Celvox's executable: "celvox" in the folder of tivorline's.
    QString executable;
    // Starts the executable detached, with no parameters; its main window
    // stays hidden until asked for.
    std::function<bool(const QString &executable)> startDetached;
};

class BridgeIntake : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimer1Ms = 1000;

    // line2: the identification of line 2 of the pair; settings: the
    // monitor's, holding the switches.
    BridgeIntake(Identification &line2, MonitorSettings &settings, Dialogs &dialogs, Clock &clock,
                 CelvoxServices celvox, QObject *parent = nullptr);

    // The number: set it as the text of the box (the master copies its own
    // box here); a blank text is ignored, the box is empty afterwards.
    TextField edVXC;
    // The origin: shown in PanelORIGEM with its picture.
    TextField MaskEditORIGEM;
    TextField PanelORIGEM;
    OriginImage picture() const { return picture_; }

    // The master's origin box changed: the origin goes on to MaskEditORIGEM
    // unless its service is switched off.
    void offerOrigin(const QString &origin);

    // The bridge switch: on every click, and once at start when stored on.
    // Celvox running: its "sair" is pressed, whatever the new state. Not
    // running and the switch on: Celvox is started, or "Falha Vocel".
    void chkAtivarVocelClick();
    // At the monitor's creation: the click, when the stored switch is on.
    void startWithProgram();
    // Celvox's main window ("abrir" of its launcher).
    void btConfigVocelClick();
    // Celvox's launcher window, under either of its names.
    std::optional<RemoteWindow> launcherWindow() const;

    // The page's refresh while it shows: btConfigVocel follows Celvox's
    // presence, grupoRedes the bridge switch.
    void pageShown(bool shown);
    bool pageRefreshing() const;
    void Timer1Timer();
    bool configEnabled() const { return configEnabled_; }
    bool groupEnabled() const { return groupEnabled_; }

signals:
    void pictureChanged(tivor::monitor::OriginImage picture);
    void pageRefreshed();

private:
    void edVXCChange(const QString &text);
    void MaskEditORIGEMChange(const QString &text);
    bool pressLauncherButton(const QString &text) const;

    Identification &line2_;
    MonitorSettings &settings_;
    Dialogs &dialogs_;
    CelvoxServices celvox_;
    Timer *timer1_ = nullptr;
    OriginImage picture_ = OriginImage::None;
    bool configEnabled_ = false;
    bool groupEnabled_ = false;
    bool clearing_ = false;
};

} // namespace tivor::monitor
