// "Lista de privacidade de gravações": the private numbers, whose calls
// are not recorded automatically. Entries are inserted, removed and
// ticked here; "Aplicar" writes them and rebuilds the program's list. A
// thin window over PrivateList.
#pragma once

#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace tivor {
class Dialogs;
}

namespace tivor::dispatch {

class PrivateList;

class TFormPrivate : public QDialog {
    Q_OBJECT
public:
    TFormPrivate(PrivateList &list, Dialogs &dialogs, std::function<void(const QString &)> help,
                 QWidget *parent = nullptr);

    void InserirClick();
    void RemoverClick();
    bool AplicarClick();

private:
    void load();

    PrivateList &list_;
    Dialogs &dialogs_;
    std::function<void(const QString &)> help_;
    QListWidget *numbers_;
    QLineEdit *number_;
    QCheckBox *manual_;
    QPushButton *inserir_;
    QPushButton *remover_;
    QPushButton *aplicar_;
};

} // namespace tivor::dispatch
