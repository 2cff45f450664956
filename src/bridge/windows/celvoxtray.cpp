/*
 * Puts the program in the notification area. It builds a popup menu whose two actions call the
 * master form's open and quit handlers. A tray icon that shows that menu is created only when a
 * tray host exists. The form's balloonRequested signal reaches showBalloon, which records and logs
 * every balloon and shows it only when the icon exists.
 */
#include "celvoxtray.h"

#include "originpictures.h"

#include "bridge/logging.h"
#include "bridge/tformcelvoxmaster.h"
#include "bridge/tfrmcelvox.h"

#include "platform/logging.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

namespace tivor::bridge {

CelvoxTray::CelvoxTray(TfrmCelvox &form, TFormCelvoxMaster &master, QObject *parent)
    : QObject(parent)
    , menu_(new QMenu)
{
    menu_->setObjectName(QStringLiteral("PopupMenu1"));
    menu_->addAction(QStringLiteral("Abrir aplicativo"), &master, &TFormCelvoxMaster::abrirClick);
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Finalizar"), &master, &TFormCelvoxMaster::sairClick);
    connect(&form, &TfrmCelvox::balloonRequested, this, &CelvoxTray::showBalloon);

    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = new QSystemTrayIcon(QIcon(celvoxIcon()), this);
        icon_->setObjectName(QStringLiteral("CoolTrayIcon1"));
        icon_->setToolTip(QStringLiteral("Celvox"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                menu_->popup(QCursor::pos());
        });
        icon_->show();
    }
}

CelvoxTray::~CelvoxTray()
{
    // menu_ is created without a parent, and the icon only borrows it as its context menu, so it
    // is deleted here by hand.
    delete menu_;
}

bool CelvoxTray::isVisible() const
{
    // False when no tray host existed at construction, because icon_ then stays null.
    return icon_ && icon_->isVisible();
}

void CelvoxTray::showBalloon(const QString &title, const QString &text, int timeoutMs)
{
    balloonTitle_ = title;
    balloonText_ = text;
    // The balloon's fields come from the phone.
    qCInfo(lcBridge).noquote() << logLine(title + text);
    // The title and text are kept even without an icon, so balloonTitle and balloonText still
    // report the last balloon.
    if (!icon_)
        return;
    icon_->show();
    // The desktop's notifications break lines at line feeds.
    icon_->showMessage(title, QString(text).replace(u'\r', u'\n'), QSystemTrayIcon::Information, timeoutMs);
}

} // namespace tivor::bridge
