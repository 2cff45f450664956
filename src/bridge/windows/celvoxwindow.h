// The window of TfrmCelvox: the pages "Dados recebidos" and
// "Configurações " over the model. Showing it clears the first page
// ("Limpar"); "Ok" and the close button hide it, the program goes on in
// the tray.
#pragma once

#include "bridge/phoneline.h"

#include <QWidget>

#include <map>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;

namespace tivor::bridge {

class TfrmCelvox;

class CelvoxWindow : public QWidget {
    Q_OBJECT
public:
    explicit CelvoxWindow(TfrmCelvox &form, QWidget *parent = nullptr);

    QTabWidget &PageControl1() { return *pages_; }

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    QWidget *receivedPage();
    QWidget *settingsPage();
    void showDisplay();
    void showSettings();
    void takeDelivery();

    TfrmCelvox &form_;
    QTabWidget *pages_ = nullptr;
    QPlainTextEdit *memoLog_ = nullptr;
    QLabel *labORIGEM_ = nullptr;
    std::map<OriginPicture, QLabel *> pictures_;
    QLineEdit *editDispositivo_ = nullptr, *editDDDLocal_ = nullptr, *editFONE_ = nullptr,
              *editFoneFormat_ = nullptr;
    QLineEdit *editPortLocal_ = nullptr, *edit1_ = nullptr, *editIPLocal_ = nullptr;
    QLineEdit *editClasseJan_ = nullptr, *editTituloJan_ = nullptr, *editClasseEdit_ = nullptr,
              *editExemplo_ = nullptr;
    QCheckBox *chkIncluiOrigem_ = nullptr;
};

} // namespace tivor::bridge
