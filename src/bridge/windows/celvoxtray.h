// Celvox in the notification area: the icon, its menu ("Abrir
// aplicativo", "Finalizar"; a click opens it at the cursor) and the
// confirmation balloon of a phone's set-up. Without a tray host there is
// no icon; the balloon is then only logged.
#pragma once

#include <QObject>
#include <QString>

class QMenu;
class QSystemTrayIcon;

namespace tivor::bridge {

class TfrmCelvox;
class TFormCelvoxMaster;

class CelvoxTray : public QObject {
    Q_OBJECT
public:
    CelvoxTray(TfrmCelvox &form, TFormCelvoxMaster &master, QObject *parent = nullptr);
    ~CelvoxTray() override;

    QMenu &PopupMenu1() { return *menu_; }
    bool isVisible() const;
    // The last balloon shown: title and text.
    const QString &balloonTitle() const { return balloonTitle_; }
    const QString &balloonText() const { return balloonText_; }

private:
    void showBalloon(const QString &title, const QString &text, int timeoutMs);

    QMenu *menu_;
    QSystemTrayIcon *icon_ = nullptr;
    QString balloonTitle_;
    QString balloonText_;
};

} // namespace tivor::bridge
