/*
 * Edits a copy of PrivateList's entries in a list of tickable rows, plus a checkbox for manual
 * mode. Nothing reaches PrivateList until AplicarClick hands it the whole edited list and the
 * checkbox state through apply. Aplicar stays disabled until a row is inserted, removed or ticked,
 * or the checkbox is clicked, and load turns all three edit buttons off. Ok saves only when
 * Aplicar is enabled, and closes the window only when that save succeeds; Cancelar closes it
 * without saving.
 */
#include "tformprivate.h"

#include "listwindowparts.h"
#include "privatelist.h"

#include "platform/dialogs.h"
#include "platform/dialogsetup.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace tivor::dispatch {

TFormPrivate::TFormPrivate(PrivateList &list, Dialogs &dialogs, std::function<void(const QString &)> help,
                           QWidget *parent)
    : QDialog(parent),
      list_(list),
      dialogs_(dialogs),
      help_(std::move(help)),
      numbers_(new QListWidget(this)),
      number_(new QLineEdit(this)),
      manual_(new QCheckBox(QStringLiteral("Permitir gravar no modo manual (botão na tela principal)"), this)),
      inserir_(new QPushButton(QStringLiteral("Inserir"), this)),
      remover_(new QPushButton(QStringLiteral("Remover"), this)),
      aplicar_(new QPushButton(QStringLiteral("Aplicar"), this))
{
    setObjectName(QStringLiteral("FormPrivate"));
    setWindowTitle(QStringLiteral("Lista de privacidade de gravações"));
    setModal(true);
    // Only digits can be typed, so the text is all digits or empty; the number is kept as text,
    // and leading zeros survive.
    number_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Fone com DDD (quando aplicável)"), number_);
    auto *edit = new QHBoxLayout;
    edit->addWidget(inserir_);
    edit->addWidget(remover_);
    auto *ajuda = new QPushButton(QStringLiteral("Ajuda"), this);
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    auto *ok = new QPushButton(QStringLiteral("Ok"), this);
    QHBoxLayout *bottom = bottomButtons(ajuda, {cancelar, aplicar_, ok});
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(numbers_, 1);
    layout->addLayout(form);
    layout->addLayout(edit);
    layout->addWidget(manual_);
    layout->addLayout(bottom);

    // Inserir follows the box: empty text disables it, so the button never inserts a blank number.
    connect(number_, &QLineEdit::textChanged, this,
            [this](const QString &text) { inserir_->setEnabled(!text.trimmed().isEmpty()); });
    // Return goes through the same enabled test, so pressing it on an empty box does nothing.
    connect(number_, &QLineEdit::returnPressed, this, [this] {
        if (inserir_->isEnabled())
            InserirClick();
    });
    // The row is -1 when nothing is current, for example after the list is cleared, and that
    // disables Remover.
    connect(numbers_, &QListWidget::currentRowChanged, this, [this](int row) { remover_->setEnabled(row >= 0); });
    // Ticking or unticking a row emits itemChanged; load blocks these signals so that filling the
    // list does not enable Aplicar.
    connect(numbers_, &QListWidget::itemChanged, this, [this] { aplicar_->setEnabled(true); });
    connect(manual_, &QCheckBox::clicked, this, [this] { aplicar_->setEnabled(true); });
    connect(inserir_, &QPushButton::clicked, this, &TFormPrivate::InserirClick);
    connect(remover_, &QPushButton::clicked, this, &TFormPrivate::RemoverClick);
    connect(aplicar_, &QPushButton::clicked, this, &TFormPrivate::AplicarClick);
    // Only a change is saved: the list's folder is made by a save alone.
    connect(ok, &QPushButton::clicked, this, [this] {
        // With Aplicar disabled there is nothing to save, so the window just closes; otherwise a
        // failed save keeps it open.
        if (!aplicar_->isEnabled() || AplicarClick())
            accept();
    });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(ajuda, &QPushButton::clicked, this, [this] {
        if (help_)
            help_(QStringLiteral("Private.htm"));
    });
    load();
    setUpDialog(this);
}

void TFormPrivate::load()
{
    // Adding rows with a check state would emit itemChanged and enable Aplicar; the blocker
    // prevents that while the list is filled.
    const QSignalBlocker block(numbers_);
    numbers_->clear();
    for (const PrivateEntry &entry : list_.entries())
        addTickable(numbers_, entry.number, entry.ticked);
    manual_->setChecked(list_.permitManual());
    inserir_->setEnabled(false);
    remover_->setEnabled(false);
    aplicar_->setEnabled(false);
}

void TFormPrivate::InserirClick()
{
    // A new number always starts unticked.
    addTickable(numbers_, number_->text().trimmed(), false);
    number_->clear();
    aplicar_->setEnabled(true);
}

void TFormPrivate::RemoverClick()
{
    // delete on a null item does nothing. Removing the current item can move the current row to a
    // neighbour, and that re-enables Remover through currentRowChanged, so the next line disables
    // it again.
    delete numbers_->currentItem();
    remover_->setEnabled(false);
    aplicar_->setEnabled(true);
}

bool TFormPrivate::AplicarClick()
{
    // The entries are rebuilt in the widget's row order, and only a fully checked row counts as
    // ticked.
    QList<PrivateEntry> entries;
    for (int row = 0; row < numbers_->count(); ++row)
        entries.append({numbers_->item(row)->text(), numbers_->item(row)->checkState() == Qt::Checked});
    // A file that cannot be written is said, not passed over: the numbers
    // would be lost at the next start.
    if (!list_.apply(entries, manual_->isChecked())) {
        dialogs_.error(QStringLiteral("Lista de privacidade de gravações"),
                       QStringLiteral("Não foi possível salvar a lista em ") + PrivateList::defaultPath());
        // Aplicar stays enabled, so the edits can be applied again, and Ok does not close the
        // window.
        return false;
    }
    aplicar_->setEnabled(false);
    return true;
}

} // namespace tivor::dispatch
