/*
 * Builds the tray menu over the master form and sends each menu action to a method of that form.
 * It shows an icon only where a tray host exists, and it watches key presses across the whole
 * application to give help. The menu has no Qt parent and belongs to this object, while the icon
 * is a child of it. The form's configureEnabledChanged and trayIconRequested signals drive the
 * menu and the icon after construction.
 */
#include "mastertrayicon.h"

#include "tformtivorpluginfsk.h"

#include "platform/autostart.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QSignalBlocker>
#include <QUrl>

#include <memory>

namespace tivor::shell {

MasterTrayIcon::MasterTrayIcon(TFormTivorPlugInFSK &master, QObject *parent)
    : QObject(parent), master_(master), menu_(new QMenu)
{
    QMenu *configure = menu_->addMenu(QStringLiteral("Configurações"));
    configure->setObjectName(QStringLiteral("Configure1"));
    const char *const items[] = {"Linhas 1 e 2", "Linhas 3 e 4", "Linhas 5 e 6"};
    // The pair index 0 to 2 follows the item order, so "Linhas 3 e 4" opens pair 1.
    for (int pair = 0; pair < 3; ++pair) {
        configure->addAction(QString::fromUtf8(items[pair]), this, [this, pair] { master_.openMonitor(pair); });
    }
    // Starting with the desktop session, switched by the user.
    auto autostart = std::make_shared<Autostart>(QStringLiteral("tivorline"), QStringLiteral("Tivorline"),
                                                 QStringLiteral("Identificação de chamadas das linhas telefônicas"),
                                                 QCoreApplication::applicationFilePath());
    QAction *startWithSession = menu_->addAction(QStringLiteral("Iniciar com o sistema"));
    startWithSession->setObjectName(QStringLiteral("IniciarComOSistema"));
    startWithSession->setCheckable(true);
    // The check mark is read from the autostart entry once, here, and is later changed only by the
    // user or by the repair below.
    startWithSession->setChecked(autostart->isEnabled());
    // The lambda holds the shared Autostart, which keeps it alive as long as this connection
    // lasts.
    connect(startWithSession, &QAction::toggled, this, [autostart, startWithSession](bool on) {
        if (!autostart->setEnabled(on)) {
            // When the switch fails, the mark is put back to the entry's real state; the blocker
            // keeps that setChecked from firing toggled again and retrying.
            const QSignalBlocker block(startWithSession);
            startWithSession->setChecked(autostart->isEnabled());
        }
    });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Sair"), this, [this] { master_.Sair1Click(); });
    // The form emits only when its state changes, so the submenu follows it without repeats.
    connect(&master_, &TFormTivorPlugInFSK::configureEnabledChanged, configure, &QMenu::setEnabled);

    // Without a tray the menu is still built and icon_ stays null, so isVisible reports false.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        icon_ = new QSystemTrayIcon(QIcon(QStringLiteral(":/tivorline/tray.xpm")), this);
        icon_->setToolTip(QStringLiteral("Tivor for Repeaters"));
        icon_->setContextMenu(menu_);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::DoubleClick)
                master_.openMonitor(0);
        });
        icon_->show();
        // The form can ask for the icon again after it has been hidden.
        connect(&master_, &TFormTivorPlugInFSK::trayIconRequested, icon_, &QSystemTrayIcon::show);
    }
    // A filter on the application sees the events of every object, which is how F1 works in any
    // window.
    qApp->installEventFilter(this);
}

MasterTrayIcon::~MasterTrayIcon()
{
    // The menu has no parent to delete it.
    delete menu_;
}

bool MasterTrayIcon::isVisible() const
{
    return icon_ && icon_->isVisible();
}

bool MasterTrayIcon::eventFilter(QObject *watched, QEvent *event)
{
    // One help request per key press: only the press that reaches a window.
    if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
        // HelpContents is the platform's help key; returning true consumes the press so no other
        // handler answers it.
        if (static_cast<QKeyEvent *>(event)->matches(QKeySequence::HelpContents)) {
            master_.contextHelp();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void openInBrowser(const QString &path)
{
    const QString platform = QGuiApplication::platformName();
    // The offscreen and minimal platforms have no desktop to open a page in, so the request is
    // dropped.
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

} // namespace tivor::shell
