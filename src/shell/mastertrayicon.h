// The master window's presence on the desktop: the tray icon "Tivor for
// Repeaters" with its menu ("Configurações" > "Linhas 1 e 2", "Linhas 3 e
// 4", "Linhas 5 e 6"; "Iniciar com o sistema", a switch of the desktop
// session's autostart entry; "Sair"); a double click opens lines 1 and 2. F1
// anywhere in the program asks for the help index. Without a tray host
// (headless) there is no icon and the program runs the same.
#pragma once

#include <QObject>

class QMenu;
class QSystemTrayIcon;

namespace tivor::shell {

class TFormTivorPlugInFSK;

class MasterTrayIcon : public QObject {
    Q_OBJECT
public:
    explicit MasterTrayIcon(TFormTivorPlugInFSK &master, QObject *parent = nullptr);
    ~MasterTrayIcon() override;

    bool isVisible() const;
    QMenu *menu() const { return menu_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TFormTivorPlugInFSK &master_;
    QMenu *menu_ = nullptr;
    QSystemTrayIcon *icon_ = nullptr;
};

// Opens a local page in the desktop's browser when there is a display.
void openInBrowser(const QString &path);

} // namespace tivor::shell
