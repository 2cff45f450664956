// The form of the sound-card options. No path of the program shows it;
// it stays available for support. A thin window over TFormOpc.
#pragma once

#include <QDialog>

class QComboBox;
class QListWidget;
class QSlider;

namespace tivor::recording {

class TFormOpc;

class TFormOpcWindow : public QDialog {
    Q_OBJECT
public:
    explicit TFormOpcWindow(TFormOpc &options, QWidget *parent = nullptr);

    // The desktop's sound settings, when one is installed: what the two
    // links open. Empty when there is none.
    static QStringList soundSettingsCommand();

private:
    void refresh();

    TFormOpc &options_;
    QComboBox *devices_;
    QListWidget *inputs_;
    QListWidget *boosts_;
    QSlider *volume_;
};

} // namespace tivor::recording
