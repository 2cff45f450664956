// "Listagem de IP's para envio": the address list of one line at a time
// ("Configurações de IP's Linha " + n), where the line's repeaters are
// inserted, removed and ticked. Inserts and removals are saved at once;
// ticks with "Aplicar" or "Ok". A thin window over AddressList.
#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tivor {
class Dialogs;
}

namespace tivor::dispatch {

class AddressList;

class TFormAvancIP : public QDialog {
    Q_OBJECT
public:
    // help: opens a help page ("Private.htm").
    TFormAvancIP(AddressList &addresses, Dialogs &dialogs, std::function<void(const QString &)> help,
                 QWidget *parent = nullptr);

    // Loads the list of line n (absolute); peer: the monitor's peer address
    // and port boxes of lines 1 and 2, offered when the list is empty.
    void load(int absoluteLine, const QString &peerAddress = {}, const QString &peerPort = {});
    int line() const { return line_; }
    QString status() const;
    QStringList entries() const; // "key" or "[x] key" when ticked
    void setAddress(const QString &address, const QString &port);

    void InserirClick();
    void RemoverClick();
    void AplicarClick();

protected:
    void hideEvent(QHideEvent *event) override;

private:
    AddressList &addresses_;
    Dialogs &dialogs_;
    std::function<void(const QString &)> help_;
    int line_ = 1;
    QLabel *panel_;
    QListWidget *list_;
    QLineEdit *address_;
    QLineEdit *port_;
    QLabel *status_;
    QPushButton *inserir_;
    QPushButton *remover_;
    QPushButton *aplicar_;
};

} // namespace tivor::dispatch
