/*
 * Shows a dialog that mirrors a TFormOpc: a device combo box, a checkable input list, a volume
 * slider and a boost list, with each user change sent straight to a TFormOpc handler. When
 * TFormOpc emits listsChanged, refresh rebuilds every widget from its lists. The window holds only
 * a reference to the TFormOpc, so that object must outlive it.
 */
#include "tformopcwindow.h"

#include "tformopc.h"

#include "platform/dialogsetup.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace tivor::recording {

QStringList TFormOpcWindow::soundSettingsCommand()
{
    // Tried in this order; the first whose program is found on the search path wins, returned as
    // the program name followed by its arguments.
    const QList<QStringList> candidates = {
        {"pavucontrol", "--tab=2"}, {"gnome-control-center", "sound"}, {"systemsettings", "kcm_pulseaudio"}};
    for (const QStringList &command : candidates) {
        if (!QStandardPaths::findExecutable(command.first()).isEmpty())
            return command;
    }
    return {};
}

TFormOpcWindow::TFormOpcWindow(TFormOpc &options, QWidget *parent) : QDialog(parent), options_(options)
{
    setObjectName(options.objectName());
    setWindowTitle(QStringLiteral("Opções de som"));
    setUpDialog(this);
    auto *layout = new QVBoxLayout(this);
    devices_ = new QComboBox(this);
    inputs_ = new QListWidget(this);
    boosts_ = new QListWidget(this);
    volume_ = new QSlider(Qt::Horizontal, this);
    volume_->setRange(0, 100);
    layout->addWidget(devices_);
    layout->addWidget(inputs_);
    layout->addWidget(volume_);
    layout->addWidget(boosts_);
    for (const QString &text : {QStringLiteral("Propriedades de sons e dispositivos de áudio"),
                                QStringLiteral("Controle de gravação")}) {
        auto *link = new QPushButton(text, this);
        link->setFlat(true);
        // Decided once at construction; the click handler looks the command up again, so a program
        // removed later makes the click do nothing.
        link->setEnabled(!soundSettingsCommand().isEmpty());
        connect(link, &QPushButton::clicked, this, [] {
            const QStringList command = soundSettingsCommand();
            if (!command.isEmpty())
                QProcess::startDetached(command.first(), command.mid(1));
        });
        layout->addWidget(link);
    }
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("Ok"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // activated fires only on a user choice, not on the clear and addItems that refresh does.
    connect(devices_, &QComboBox::activated, this, [this](int index) { options_.cbALLDriverChange(index); });
    connect(inputs_, &QListWidget::currentRowChanged, this, [this](int row) {
        // The row is -1 when the list is emptied or has no current item; that is not passed on.
        if (row >= 0)
            options_.ComboListChange(row);
    });
    connect(volume_, &QSlider::valueChanged, this, [this](int position) { options_.TrackLBChange(position); });
    connect(&options_, &TFormOpc::listsChanged, this, &TFormOpcWindow::refresh);
    refresh();
}

void TFormOpcWindow::refresh()
{
    // Blocks signals while the widgets are rebuilt, so clear() and setValue() do not call back
    // into options_; setValue(40) would otherwise reach TrackLBChange(40).
    const QSignalBlocker a(devices_), b(inputs_), c(volume_);
    devices_->clear();
    devices_->addItems(options_.deviceList());
    inputs_->clear();
    for (int i = 0; i < options_.inputList().size(); ++i) {
        auto *item = new QListWidgetItem(options_.inputList()[i], inputs_);
        // A check list shorter than the input list leaves the extra inputs unchecked, since
        // value() then gives false.
        item->setCheckState(options_.inputChecks().value(i) ? Qt::Checked : Qt::Unchecked);
    }
    inputs_->setVisible(options_.inputListVisible());
    boosts_->clear();
    boosts_->addItems(options_.boostRowTexts());
    volume_->setValue(options_.volumePosition());
}

} // namespace tivor::recording
