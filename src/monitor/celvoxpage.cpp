/*
 * Builds the monitor's Celvox page: an OriginPanel that mirrors BridgeIntake's PanelORIGEM text
 * and picture, the bridge switch, three service switches and Celvox's configuration button. Each
 * switch box writes straight into the MonitorSettings field it is bound to by reference, then
 * calls edited. The page starts the intake's timer when it is shown and stops it when hidden. On
 * each pageRefreshed it enables the button and the service group from the intake's state.
 */
#include "celvoxpage.h"

#include "linemonitor.h"

#include "platform/originbadges.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tivor::monitor {

namespace {

constexpr int kPictureSize = 48;

struct Image {
    OriginImage image;
    OriginBadge badge;
};
// A Facebook origin shows ImageMESSENGER: the Facebook badge, as Celvox
// shows that origin.
constexpr Image kImages[] = {{OriginImage::WhatsApp, OriginBadge::Whats},
                             {OriginImage::Telegram, OriginBadge::Telegram},
                             {OriginImage::Messenger, OriginBadge::Face},
                             {OriginImage::Celular, OriginBadge::Celular}};

// value is captured by reference, so the bool must outlive the box. clicked fires only on user
// clicks, so setChecked here writes nothing back.
QCheckBox *switchBox(const QString &caption, const char *name, bool &value, const std::function<void()> &edited,
                     QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(value);
    QObject::connect(box, &QCheckBox::clicked, parent, [&value, edited](bool on) {
        value = on;
        if (edited)
            edited();
    });
    return box;
}

} // namespace

OriginPanel::OriginPanel(BridgeIntake &intake, QWidget *parent) : QWidget(parent)
{
    auto *heading = new QLabel(QStringLiteral("Celvox"), this);
    heading->setObjectName(QStringLiteral("LabelDC"));
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    // The panel starts with the intake's current origin, so a page made after a call still shows
    // it.
    panel_ = new QLabel(intake.PanelORIGEM.text(), this);
    panel_->setObjectName(QStringLiteral("PanelORIGEM"));
    // The origin comes from the window bus: never read as markup.
    panel_->setTextFormat(Qt::PlainText);
    panel_->setFrameShape(QFrame::Panel);
    panel_->setFrameShadow(QFrame::Sunken);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setMinimumHeight(kPictureSize);
    connect(&intake.PanelORIGEM, &TextField::changed, panel_, &QLabel::setText);

    // The pictures share one place; at most one shows.
    auto *place = new QWidget(this);
    place->setFixedSize(kPictureSize, kPictureSize);
    // Every picture starts hidden and sits in the same square; showPicture makes at most one of
    // them visible.
    for (std::size_t i = 0; i < images_.size(); ++i) {
        auto *image = new QLabel(place);
        image->setObjectName(originImageName(kImages[i].image));
        image->setPixmap(originBadge(kImages[i].badge, kPictureSize));
        image->setGeometry(0, 0, kPictureSize, kPictureSize);
        image->hide();
        images_[i] = image;
    }
    connect(&intake, &BridgeIntake::pictureChanged, this, &OriginPanel::showPicture);
    // The current picture is shown at once, without waiting for the next change.
    showPicture(intake.picture());

    auto *row = new QHBoxLayout;
    row->addWidget(panel_, 1);
    row->addWidget(place);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(heading);
    layout->addLayout(row);
}

void OriginPanel::showPicture(OriginImage picture)
{
    // None matches no entry, so every picture is hidden.
    for (std::size_t i = 0; i < images_.size(); ++i)
        images_[i]->setVisible(kImages[i].image == picture);
}

// The monitor must have a bridge, because its pointer is dereferenced here without a check.
CelvoxPage::CelvoxPage(LineMonitor &monitor, std::function<void()> edited, QWidget *parent)
    : QWidget(parent), intake_(*monitor.bridge())
{
    setObjectName(QStringLiteral("TabSheet2"));
    MonitorSettings &s = monitor.settings();

    // switchBox connects its own handler first, so the setting is stored before the handler below
    // reads it in chkAtivarVocelClick.
    chkAtivarVocel_ = switchBox(QStringLiteral("Sempre ativar Celvox (Bina para celular e redes sociais)"),
                                "chkAtivarVocel", s.chkAtivarVocell, edited, this);
    // Every click: Celvox ends when it runs, else starts when switched on.
    connect(chkAtivarVocel_, &QCheckBox::clicked, this, [this] {
        intake_.chkAtivarVocelClick();
        // The page is refreshed straight after the click instead of waiting for the next tick.
        intake_.Timer1Timer();
    });

    grupoRedes_ = new QGroupBox(QStringLiteral(" Habilitar para as seguintes redes sociais  "), this);
    grupoRedes_->setObjectName(QStringLiteral("grupoRedes"));
    auto *group = new QVBoxLayout(grupoRedes_);
    group->addWidget(switchBox(QStringLiteral("WhatsApp"), "chkWhats", s.chkWhats, edited, grupoRedes_));
    group->addWidget(switchBox(QStringLiteral("Telegram"), "chkTelegram", s.chkTelegram, edited, grupoRedes_));
    group->addWidget(
        switchBox(QStringLiteral("Messenger / FaceBook"), "chkMessenger", s.chkMessenger, edited, grupoRedes_));
    grupoRedes_->setEnabled(s.chkAtivarVocell);

    btConfigVocel_ = new QPushButton(QString::fromUtf8("Configurações do Vocel"), this);
    btConfigVocel_->setObjectName(QStringLiteral("btConfigVocel"));
    btConfigVocel_->setAutoDefault(false);
    // The button stays disabled until a refresh finds the launcher window.
    btConfigVocel_->setEnabled(false);
    connect(btConfigVocel_, &QPushButton::clicked, this, [this] { intake_.btConfigVocelClick(); });
    connect(&intake_, &BridgeIntake::pageRefreshed, this, &CelvoxPage::refresh);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new OriginPanel(intake_, this));
    layout->addSpacing(12);
    layout->addWidget(chkAtivarVocel_);
    layout->addWidget(grupoRedes_);
    layout->addWidget(btConfigVocel_, 0, Qt::AlignLeft);
    layout->addStretch();
}

void CelvoxPage::refresh()
{
    btConfigVocel_->setEnabled(intake_.configEnabled());
    grupoRedes_->setEnabled(intake_.groupEnabled());
}

void CelvoxPage::showEvent(QShowEvent *event)
{
    // The intake refreshes at once and starts its timer, so the page is current as soon as it
    // appears.
    intake_.pageShown(true);
    QWidget::showEvent(event);
}

void CelvoxPage::hideEvent(QHideEvent *event)
{
    // Stopping the timer ends the launcher lookups while the page is hidden.
    intake_.pageShown(false);
    QWidget::hideEvent(event);
}

} // namespace tivor::monitor
