/*
 * Runs the modal window that edits one line's address list, where each row is an address:port key
 * with a tick. load fills the rows from AddressList for an absolute line. Inserir and Remover
 * change AddressList at once, but ticks reach it only through Aplicar or Ok. The IP and port boxes
 * follow the selected row. Hiding the window empties the rows, so load must run before each
 * showing.
 */
#include "tformavancip.h"

#include "addresslist.h"
#include "listwindowparts.h"

#include "platform/dialogs.h"
#include "platform/dialogsetup.h"
#include "platform/profilefile.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tivor::dispatch {

TFormAvancIP::TFormAvancIP(AddressList &addresses, Dialogs &dialogs, std::function<void(const QString &)> help,
                           QWidget *parent)
    : QDialog(parent),
      addresses_(addresses),
      dialogs_(dialogs),
      help_(std::move(help)),
      panel_(new QLabel(this)),
      list_(new QListWidget(this)),
      address_(new QLineEdit(this)),
      port_(new QLineEdit(QStringLiteral("0"), this)),
      status_(new QLabel(this)),
      inserir_(new QPushButton(QStringLiteral("Inserir"), this)),
      remover_(new QPushButton(QStringLiteral("Remover"), this)),
      aplicar_(new QPushButton(QStringLiteral("Aplicar"), this))
{
    setObjectName(QStringLiteral("FormAvancIP"));
    setModal(true);
    address_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), this));
    port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    // Inserir, Remover and Aplicar stay off until there is address text, a selected row or a
    // change to apply.
    inserir_->setEnabled(false);
    remover_->setEnabled(false);
    aplicar_->setEnabled(false);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("IP"), address_);
    form->addRow(QStringLiteral("Porta"), port_);
    auto *edit = new QHBoxLayout;
    edit->addWidget(inserir_);
    edit->addWidget(remover_);
    auto *ajuda = new QPushButton(QStringLiteral("Ajuda"), this);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    QHBoxLayout *bottom = bottomButtons(ajuda, {cancelar, aplicar_, ok});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(panel_);
    layout->addWidget(list_, 1);
    layout->addLayout(form);
    layout->addLayout(edit);
    layout->addWidget(status_);
    layout->addLayout(bottom);

    connect(address_, &QLineEdit::textChanged, this, [this](const QString &text) {
        status_->clear();
        inserir_->setEnabled(!text.trimmed().isEmpty());
    });
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        remover_->setEnabled(row >= 0);
        if (row < 0)
            return;
        const QString key = list_->item(row)->text();
        address_->setText(key.section(u':', 0, 0));
        port_->setText(key.section(u':', 1));
        status_->clear();
    });
    // Any tick change marks the list as unapplied; load blocks this signal so that filling the
    // list does not.
    connect(list_, &QListWidget::itemChanged, this, [this] { aplicar_->setEnabled(true); });
    connect(inserir_, &QPushButton::clicked, this, &TFormAvancIP::InserirClick);
    connect(remover_, &QPushButton::clicked, this, &TFormAvancIP::RemoverClick);
    connect(aplicar_, &QPushButton::clicked, this, &TFormAvancIP::AplicarClick);
    // Ok applies the ticks, resets the boxes to an empty address and port 0, then closes the
    // window.
    connect(ok, &QPushButton::clicked, this, [this] {
        AplicarClick();
        address_->clear();
        port_->setText(QStringLiteral("0"));
        accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ajuda, &QPushButton::clicked, this, [this] {
        if (help_)
            help_(QStringLiteral("Private.htm"));
    });
    setUpDialog(this);
}

void TFormAvancIP::load(int absoluteLine, const QString &peerAddress, const QString &peerPort)
{
    line_ = absoluteLine;
    setWindowTitle(QStringLiteral("Configurações de IP's Linha %1").arg(line_));
    panel_->setText(QStringLiteral("Linha %1").arg(line_));
    // Blocked so that refilling fires neither itemChanged nor currentRowChanged.
    const QSignalBlocker block(list_);
    list_->clear();
    for (const AddressEntry &entry : addresses_.entries(line_))
        addTickable(list_, entry.key, entry.ticked);
    if (list_->count() == 0 && line_ <= 2 && peerPort != u"0" && !peerAddress.isEmpty() && addresses_.exists(line_))
        addTickable(list_, peerAddress + u':' + peerPort, false);
    // The first row is always shown ticked after a load, even when it was stored unticked; that
    // tick is stored only when it is applied.
    if (list_->count() > 0)
        list_->item(0)->setCheckState(Qt::Checked);
    remover_->setEnabled(false);
}

QString TFormAvancIP::status() const
{
    return status_->text();
}

QStringList TFormAvancIP::entries() const
{
    QStringList all;
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem *item = list_->item(row);
        all << (item->checkState() == Qt::Checked ? QStringLiteral("[x] ") : QString()) + item->text();
    }
    return all;
}

void TFormAvancIP::setAddress(const QString &address, const QString &port)
{
    address_->setText(address);
    port_->setText(port);
}

void TFormAvancIP::InserirClick()
{
    const QString address = address_->text().trimmed();
    const QString port = port_->text().trimmed();
    // A port of 0 is refused in the same way as an empty one.
    if (address.isEmpty() || port.isEmpty() || port == u"0") {
        dialogs_.error(QStringLiteral("Erro"), QStringLiteral("Verifique o numero do IP ou da porta !"));
        return;
    }
    const QString key = address + u':' + port;
    if (!list_->findItems(key, Qt::MatchExactly).isEmpty()) {
        status_->setText(QStringLiteral("IP Já existe na listagem"));
        return;
    }
    // The key is stored unticked at once. The rows are then reloaded from the list, and that
    // reload ticks the first row.
    addresses_.set(line_, key, false);
    load(line_);
    status_->setText(QStringLiteral("IP inserido"));
    aplicar_->setEnabled(true);
}

void TFormAvancIP::RemoverClick()
{
    QListWidgetItem *item = list_->currentItem();
    if (!item)
        return;
    // The removal reaches AddressList immediately, even if the window is cancelled afterwards.
    addresses_.remove(line_, item->text());
    delete item;
    remover_->setEnabled(false);
    aplicar_->setEnabled(true);
}

void TFormAvancIP::AplicarClick()
{
    for (int row = 0; row < list_->count(); ++row) {
        const QListWidgetItem *item = list_->item(row);
        // Every row is written with its current tick, including rows whose tick did not change.
        addresses_.set(line_, item->text(), item->checkState() == Qt::Checked);
    }
    aplicar_->setEnabled(false);
}

void TFormAvancIP::hideEvent(QHideEvent *event)
{
    // The rows are emptied with signals blocked, so nothing of this line lingers until the next
    // load.
    const QSignalBlocker block(list_);
    list_->clear();
    QDialog::hideEvent(event);
}

} // namespace tivor::dispatch
