/*
 * Provides the launcher form's behaviour. The constructor adds the "abrir" and "sair" buttons to
 * the published window and wires them to the show and quit signals. FormShow asks for the main
 * window and starts TimerFecha, whose first tick hides it again and stops the timer.
 * openRunningInstance finds another instance's launcher on the window bus and clicks its "abrir".
 */
#include "tformcelvoxmaster.h"

#include "platform/windowbus.h"

namespace tivor::bridge {

TFormCelvoxMaster::TFormCelvoxMaster(PublishedWindow &window, Clock &clock, QObject *parent)
    : QObject(parent)
    , timerFecha_(clock.createTimer(this))
{
    timerFecha_->setInterval(kFechaMs);
    connect(timerFecha_, &Timer::timeout, this, &TFormCelvoxMaster::TimerFechaTimer);
    const QString button = QStringLiteral("TButton");
    connect(window.addChild(button, QStringLiteral("abrir")), &WindowChild::clicked, this,
        &TFormCelvoxMaster::abrirClick);
    connect(window.addChild(button, QStringLiteral("sair")), &WindowChild::clicked, this,
        &TFormCelvoxMaster::sairClick);
}

void TFormCelvoxMaster::FormShow()
{
    emit showMainRequested();
    timerFecha_->start();
}

void TFormCelvoxMaster::TimerFechaTimer()
{
    emit hideMainRequested();
    // Stopping here makes the repeating timer act as a single delay after FormShow.
    timerFecha_->stop();
}

bool openRunningInstance(const WindowBus &bus)
{
    if (!bus.isAvailable())
        return false;
    const std::optional<RemoteWindow> launcher
        = bus.FindWindow(QString::fromLatin1(kLauncherClass), QString::fromLatin1(kLauncherName));
    if (!launcher)
        return false;
    const int abrir = launcher->findChild(QStringLiteral("TButton"), QStringLiteral("abrir"));
    // findChild gives a negative index when the button is missing.
    return abrir >= 0 && launcher->click(abrir);
}

} // namespace tivor::bridge
