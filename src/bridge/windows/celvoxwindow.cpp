/*
 * Builds the window over a TfrmCelvox model: two tab pages of controls, each named after the model
 * field it mirrors. Model signals flow in: log lines append to the log box, and displayChanged and
 * settingsChanged recopy the model's values through showDisplay and showSettings. User edits flow
 * back through the model's slots and setters. They are wired to textEdited and clicked, so
 * programmatic updates never echo into the model. Showing the window calls the model's
 * LimparClick, and closing it only hides it.
 */
#include "celvoxwindow.h"

#include "originpictures.h"

#include "bridge/tfrmcelvox.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tivor::bridge {
namespace {

// A line edit named after the model field it mirrors; the window fills it and the user cannot type
// into it.
QLineEdit *readOnlyBox(const char *name, QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setReadOnly(true);
    return box;
}

QLineEdit *box(const char *name, QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

// The caption doubles as the object name, so buttons are found by their visible text, such as "Ok"
// or "Mudar porta".
QPushButton *button(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    return b;
}

} // namespace

CelvoxWindow::CelvoxWindow(TfrmCelvox &form, QWidget *parent)
    : QWidget(parent)
    , form_(form)
{
    setObjectName(QStringLiteral("TfrmCelvox"));
    setWindowTitle(QStringLiteral("Celvox"));
    setWindowIcon(QIcon(celvoxIcon()));
    // Both pages are built before the connects below, because receivedPage creates memoLog_ and
    // the log signals need it non-null. addTab reparents each page into the tab widget.
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("PageControl1"));
    pages_->addTab(receivedPage(), QStringLiteral("Dados recebidos"));
    pages_->addTab(settingsPage(), QStringLiteral("Configurações "));

    auto *ok = button(QStringLiteral("Ok"), this);
    // Ok only hides the window, so it stays alive and keeps receiving the model's signals while
    // hidden.
    connect(ok, &QPushButton::clicked, this, &QWidget::hide);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(pages_);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    layout->addLayout(bottom);

    connect(&form_, &TfrmCelvox::logAppended, memoLog_, &QPlainTextEdit::appendPlainText);
    connect(&form_, &TfrmCelvox::logCleared, memoLog_, &QPlainTextEdit::clear);
    connect(&form_, &TfrmCelvox::displayChanged, this, &CelvoxWindow::showDisplay);
    connect(&form_, &TfrmCelvox::settingsChanged, this, &CelvoxWindow::showSettings);
    // Lines the model logged before this window existed are loaded once here, joined by line
    // feeds. Later lines arrive one by one through logAppended.
    memoLog_->setPlainText(form_.MemoLog().join(u'\n'));
    // Fills every control from the model now, since the change signals fire only on later changes.
    showDisplay();
    showSettings();
    resize(680, 440);
}

QWidget *CelvoxWindow::receivedPage()
{
    // Created without a parent; the caller's addTab takes ownership.
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabDados"));
    memoLog_ = new QPlainTextEdit(page);
    memoLog_->setObjectName(QStringLiteral("MemoLog"));
    memoLog_->setReadOnly(true);
    auto *left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("LOG:"), page));
    left->addWidget(memoLog_);

    auto *panel = new QGroupBox(page);
    panel->setObjectName(QStringLiteral("PanelOrigem"));
    auto *panelLayout = new QHBoxLayout(panel);
    // Creates one label per origin, all hidden at first. showDisplay later shows only the label
    // whose key matches the model's picture, and pictures_ keeps the labels by origin for that
    // lookup.
    for (OriginPicture origin : { OriginPicture::Whats, OriginPicture::Face, OriginPicture::Insta,
             OriginPicture::Messenger, OriginPicture::Telegram, OriginPicture::Celular }) {
        auto *picture = new QLabel(panel);
        picture->setObjectName(originPictureName(origin));
        picture->setPixmap(originPicture(origin));
        picture->hide();
        panelLayout->addWidget(picture);
        pictures_[origin] = picture;
    }
    auto *canal = new QVBoxLayout;
    canal->addWidget(new QLabel(QStringLiteral("CANAL:"), panel));
    labORIGEM_ = new QLabel(panel);
    labORIGEM_->setObjectName(QStringLiteral("labORIGEM"));
    // Its text comes from the phone: shown as it is, never read as markup.
    labORIGEM_->setTextFormat(Qt::PlainText);
    QFont bold = labORIGEM_->font();
    bold.setBold(true);
    labORIGEM_->setFont(bold);
    canal->addWidget(labORIGEM_);
    // The channel column gets stretch 1, so it takes the panel's spare width while the pictures
    // keep their own size.
    panelLayout->addLayout(canal, 1);

    editDispositivo_ = readOnlyBox("EditDispositivo", page);
    editDDDLocal_ = readOnlyBox("EditDDDLocal", page);
    editDDDLocal_->setMaximumWidth(60);
    editFONE_ = readOnlyBox("EditFONE", page);
    editFoneFormat_ = readOnlyBox("EditFoneFormat", page);
    auto *fields = new QFormLayout;
    fields->addRow(QStringLiteral("Canal:"), editDispositivo_);
    fields->addRow(QStringLiteral("DDD"), editDDDLocal_);
    fields->addRow(QStringLiteral("Fone"), editFONE_);
    fields->addRow(QStringLiteral("DDD + Fone formatado"), editFoneFormat_);
    auto *limpar = button(QStringLiteral("Limpar"), page);
    connect(limpar, &QPushButton::clicked, &form_, &TfrmCelvox::LimparClick);

    auto *right = new QVBoxLayout;
    right->addWidget(panel);
    right->addLayout(fields);
    right->addStretch();
    right->addWidget(limpar, 0, Qt::AlignRight);

    auto *layout = new QHBoxLayout(page);
    // The log column and the fields column share the page width in the ratio 3 to 2.
    layout->addLayout(left, 3);
    layout->addLayout(right, 2);
    return page;
}

QWidget *CelvoxWindow::settingsPage()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("TabConfig"));
    editPortLocal_ = box("EditPortLocal", page);
    editPortLocal_->setMaximumWidth(90);
    auto *mudar = button(QStringLiteral("Mudar porta"), page);
    edit1_ = readOnlyBox("Edit1", page);
    edit1_->setMaximumWidth(30);
    editIPLocal_ = readOnlyBox("EditIPLocal", page);
    editIPLocal_->setMaximumWidth(140);
    auto *server = new QHBoxLayout;
    server->addWidget(new QLabel(QStringLiteral("Porta TCP:"), page));
    server->addWidget(editPortLocal_);
    server->addWidget(mudar);
    server->addWidget(edit1_);
    server->addSpacing(16);
    server->addWidget(new QLabel(QStringLiteral("IP deste computador:"), page));
    server->addWidget(editIPLocal_);
    server->addStretch();
    // textEdited fires only when the user types, not on the setText in showSettings, so refreshing
    // from the model does not write the value back.
    connect(editPortLocal_, &QLineEdit::textEdited, &form_, &TfrmCelvox::setEditPortLocal);
    connect(mudar, &QPushButton::clicked, &form_, &TfrmCelvox::MudarPortaClick);

    auto *group = new QGroupBox(QStringLiteral("  Enviar usando SendMessage(WM_SETTEXT) "), page);
    group->setObjectName(QStringLiteral("GroupEnvio"));
    editClasseJan_ = box("EditClasseJan", group);
    editTituloJan_ = box("EditTituloJan", group);
    editClasseEdit_ = box("EditClasseEdit", group);
    // An edit in any of the three target fields pushes all three into the model's delivery
    // settings.
    for (QLineEdit *edit : { editClasseJan_, editTituloJan_, editClasseEdit_ })
        connect(edit, &QLineEdit::textEdited, this, &CelvoxWindow::takeDelivery);
    chkIncluiOrigem_ = new QCheckBox(
        QStringLiteral("Incluir a origem da chamada junto com o número enviado,  exemplo:"), group);
    chkIncluiOrigem_->setObjectName(QStringLiteral("chkIncluiOrigem"));
    // clicked, unlike toggled, is not emitted by setChecked in showSettings, so only a user click
    // reaches the model.
    connect(chkIncluiOrigem_, &QCheckBox::clicked, &form_, &TfrmCelvox::chkIncluiOrigemClick);
    editExemplo_ = readOnlyBox("EditExemplo", group);
    // Sized to the example that exampleText gives for true, plus 16 pixels of margin.
    editExemplo_->setMinimumWidth(editExemplo_->fontMetrics().horizontalAdvance(exampleText(true)) + 16);
    auto *testar = button(QStringLiteral("Testar"), group);
    auto *salvar = button(QStringLiteral("Salvar"), group);
    connect(testar, &QPushButton::clicked, &form_, &TfrmCelvox::TestarClick);
    connect(salvar, &QPushButton::clicked, &form_, &TfrmCelvox::SalvarClick);

    auto *targets = new QFormLayout;
    targets->addRow(QStringLiteral("Classe da janela"), editClasseJan_);
    targets->addRow(QStringLiteral("Título da janela"), editTituloJan_);
    targets->addRow(QStringLiteral("Classe da caixa de texto"), editClasseEdit_);
    auto *origin = new QHBoxLayout;
    origin->addWidget(chkIncluiOrigem_);
    origin->addWidget(editExemplo_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(testar);
    buttons->addWidget(salvar);
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(targets);
    groupLayout->addLayout(origin);
    groupLayout->addLayout(buttons);

    auto *note = new QPlainTextEdit(page);
    note->setObjectName(QStringLiteral("MemoNota"));
    note->setReadOnly(true);
    note->setMaximumHeight(90);
    note->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    note->setPlainText(QStringLiteral(
        "O programa que vai receber o número precisa ter uma janela com uma caixa de texto diretamente "
        "dentro dela. Quando a classe dessa caixa não for \"TEdit\", informe-a acima em \"Classe da caixa "
        "de texto\". A classe e o título da janela padrão são os mostrados acima (TfrmVocel / frmVocel)."));

    auto *layout = new QVBoxLayout(page);
    layout->addLayout(server);
    layout->addWidget(group);
    layout->addWidget(note);
    layout->addStretch();
    return page;
}

void CelvoxWindow::showDisplay()
{
    // Copies the model's received-call fields verbatim; runs at construction and on each
    // displayChanged.
    editDispositivo_->setText(form_.EditDispositivo());
    editDDDLocal_->setText(form_.EditDDDLocal());
    editFONE_->setText(form_.EditFONE());
    editFoneFormat_->setText(form_.EditFoneFormat());
    labORIGEM_->setText(form_.labORIGEM());
    // Map keys are distinct, so at most one picture ends up visible. If the model's picture
    // matches no key, all stay hidden.
    for (const auto &[origin, picture] : pictures_)
        picture->setVisible(origin == form_.picture());
}

void CelvoxWindow::showSettings()
{
    editPortLocal_->setText(form_.EditPortLocal());
    edit1_->setText(form_.Edit1());
    editIPLocal_->setText(form_.EditIPLocal());
    const DeliverySettings &d = form_.delivery();
    editClasseJan_->setText(d.classeJan);
    editTituloJan_->setText(d.tituloJan);
    editClasseEdit_->setText(d.classeEdit);
    chkIncluiOrigem_->setChecked(d.incluiOrigem);
    // The example text is read from the model rather than built here.
    editExemplo_->setText(form_.EditExemplo());
}

void CelvoxWindow::takeDelivery()
{
    // Starts from the model's current settings, so fields that are not in these three boxes, such
    // as incluiOrigem, are kept when the whole struct is written back.
    DeliverySettings d = form_.delivery();
    d.classeJan = editClasseJan_->text();
    d.tituloJan = editTituloJan_->text();
    d.classeEdit = editClasseEdit_->text();
    form_.setDelivery(d);
}

void CelvoxWindow::showEvent(QShowEvent *event)
{
    // Each show asks the model to clear first, before the widget's own show handling runs.
    form_.LimparClick();
    QWidget::showEvent(event);
}

void CelvoxWindow::closeEvent(QCloseEvent *event)
{
    // Refusing the close keeps the widget alive; hiding it gives the usual visible effect, and the
    // window can be shown again later.
    event->ignore();
    hide();
}

} // namespace tivor::bridge
