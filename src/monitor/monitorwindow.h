// The window of a line-pair monitor (TFormA, TFormB, TFormC): a settings
// and diagnostics screen, thin over its LineMonitor. The side bar selects
// the audio, TCP/IP and recording pages and opens the help; the bottom
// buttons are "Cancelar", "Iniciar", "Parar", "Aplicar" and "Ok". Lines
// are watched whether the window shows or not. What belongs to other
// parts of the program (the sound-card options, the repeater page, the
// links around a save, help) comes in through MonitorWindowActions.
#pragma once

#include <QDialog>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace tivor {
class Dialogs;
}

namespace tivor::monitor {

class LineMonitor;
class TextField;

struct MonitorWindowOptions {
    QString appTitle;
    Dialogs *dialogs = nullptr; // the window's message boxes
    bool testButton = false;  // "/TD": the tests page shows "Versão TD"
    bool diagnostics = false; // "-D": the "Diagnósticos" page and button
};

struct MonitorWindowActions {
    std::function<QStringList()> devices; // the sound-card options' device list
    std::function<QStringList()> inputs;  // and its recording inputs
    // The device change: the options window enumerates the card's mixer,
    // the capture restarts on it.
    std::function<void(const QString &device)> deviceChanged;
    std::function<void(int input)> inputChanged;
    std::function<void(int volume)> volumeChanged;
    // "Aplicar": saves and restarts; false when saving failed.
    std::function<bool()> apply;
    // "Remover linhas", after the user confirmed.
    std::function<void()> removeLines;
    std::function<void(const QString &page)> help;
    // "Não gravar os seguintes telefones...": the private list's window.
    std::function<void()> openPrivateList;
    // The window was hidden: the links re-read their settings.
    std::function<void()> hidden;
};

class MonitorWindow : public QDialog {
    Q_OBJECT
public:
    MonitorWindow(LineMonitor &monitor, MonitorWindowOptions options, MonitorWindowActions actions,
                  QWidget *parent = nullptr);

    // The page "TCP/IP - Serviço Externo", made by the event dispatch.
    void setTcpIpPage(QWidget *page);
    void selectAudioPanel();
    void selectTcpIpPanel();

    QPushButton *applyButton() const { return aplicar_; }
    // Any edit of a setting.
    void settingsEdited();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    enum Page { Audio, Recording, Diagnostics, TcpIp, Tests, PageCount };

    QWidget *makeAudioPage();
    QWidget *makeRecordingPage();
    QWidget *makeDiagnosticsPage();
    QWidget *makeTestsPage();
    // The "Celvox" page, with its button on the side bar.
    void addBridgePage();
    QWidget *makeLineGroup(int line);
    QWidget *titled(const QString &title, QWidget *content);
    void showPage(Page page);
    void bind(QLineEdit *edit, TextField &field);
    void reloadLists();
    void refreshButtons();
    void IniciarClick();
    void adapterChanged(int index);
    void showAdapterChoice();
    void showLineCount(int adapterPosition);
    void PararClick();
    void AplicarClick();
    void OkClick();
    void RemoverClick();

    LineMonitor &monitor_;
    MonitorWindowOptions options_;
    MonitorWindowActions actions_;
    QString suffix_; // " [Linhas 1 e 2]"
    QStackedWidget *pages_ = nullptr;
    std::array<QToolButton *, 4> sideBar_{};
    QComboBox *devices_ = nullptr;
    QComboBox *inputs_ = nullptr;
    QWidget *adapter_ = nullptr; // the adapter type, or the line count (lines 3-6)
    QLabel *oneLineHint_ = nullptr;
    QWidget *flash_ = nullptr;
    QWidget *lineTwoName_ = nullptr;  // the label of line 2's name box
    QWidget *lineTwoGroup_ = nullptr; // line 2's diagnostics
    QLabel *deviceId_ = nullptr;
    QLabel *inUse_ = nullptr;
    QSlider *volume_ = nullptr;
    QLabel *volumeLabel_ = nullptr;
    std::array<QLineEdit *, 2> lineNames_{};
    QLineEdit *folder_ = nullptr;
    QCheckBox *offHookRecording_ = nullptr;
    QPushButton *remover_ = nullptr;
    QPushButton *iniciar_ = nullptr;
    QPushButton *parar_ = nullptr;
    QPushButton *aplicar_ = nullptr;
    QWidget *tcpIpPage_ = nullptr;
    QVBoxLayout *side_ = nullptr;
};

} // namespace tivor::monitor
