// The "Celvox" page of the monitor of lines 1 and 2, and its origin panel:
// thin widgets over the monitor's bridge intake. The panel shows the last
// origin a call brought and its picture; the page holds the bridge switch,
// the service switches (saved with "Aplicar") and the button that opens
// Celvox's window.
#pragma once

#include "bridgeintake.h"

#include <QWidget>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;

namespace tivor::monitor {

class LineMonitor;

// PanelORIGEM with the four origin pictures in one place.
class OriginPanel : public QWidget {
    Q_OBJECT
public:
    explicit OriginPanel(BridgeIntake &intake, QWidget *parent = nullptr);

private:
    void showPicture(OriginImage picture);

    QLabel *panel_ = nullptr;
    // ImageWHATSAPP, ImageTELEGRAM, ImageMESSENGER, ImageCELULAR
    std::array<QLabel *, 4> images_{};
};

class CelvoxPage : public QWidget {
    Q_OBJECT
public:
    // edited: a switch changed, "Aplicar" becomes available.
    CelvoxPage(LineMonitor &monitor, std::function<void()> edited, QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void refresh();

    BridgeIntake &intake_;
    QCheckBox *chkAtivarVocel_ = nullptr;
    QGroupBox *grupoRedes_ = nullptr;
    QPushButton *btConfigVocel_ = nullptr;
};

} // namespace tivor::monitor
