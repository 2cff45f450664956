#include "bridgeintake.h"

#include "identification.h"
#include "logging.h"

#include "platform/logging.h"

#include <QFileInfo>

namespace tivor::monitor {

namespace {

// Celvox's launcher window, as its versions name it.
const char *const kLaunchers[][2] = {{"TFormCelvoxMaster", "CelvoxMaster"}, {"TFormVocelMaster", "VocelMaster"}};

} // namespace

OriginImage originImage(const QString &origin)
{
    // The words are tried in this order and the first match wins. For example, "WHATSAPP TELEGRAM"
    // gives WhatsApp, and "FACEBO" also matches "FACEBOOK".
    static const std::pair<const char *, OriginImage> words[] = {{"WHATS", OriginImage::WhatsApp},
                                                                 {"TELEGRAM", OriginImage::Telegram},
                                                                 {"FACEBO", OriginImage::Messenger},
                                                                 {"CELULAR", OriginImage::Celular}};
    for (const auto &[word, image] : words) {
        if (origin.contains(QLatin1String(word)))
            return image;
    }
    return OriginImage::None;
}

QString originImageName(OriginImage image)
{
    switch (image) {
    case OriginImage::WhatsApp:
        return QStringLiteral("ImageWHATSAPP");
    case OriginImage::Telegram:
        return QStringLiteral("ImageTELEGRAM");
    case OriginImage::Messenger:
        return QStringLiteral("ImageMESSENGER");
    case OriginImage::Celular:
        return QStringLiteral("ImageCELULAR");
    case OriginImage::None:
        break;
    }
    // None, and any value not listed, gives "none".
    return QStringLiteral("none");
}

bool originShown(const QString &origin, const MonitorSettings &switches)
{
    // Each test stands alone. For example, "WHATSAPP CELULAR" with chkWhats off fails the first
    // test but is shown through "CELULAR".
    auto has = [&origin](const char *word) { return origin.contains(QLatin1String(word)); };
    if (has("WHATSAPP") && switches.chkWhats)
        return true;
    if (has("TELEGRAM") && switches.chkTelegram)
        return true;
    if (has("FACEBOOK") && switches.chkMessenger)
        return true;
    if (has("CELULAR"))
        return true;
    return has("MESSENGER") && switches.chkMessenger;
}

BridgeIntake::BridgeIntake(Identification &line2, MonitorSettings &settings, Dialogs &dialogs, Clock &clock,
                           CelvoxServices celvox, QObject *parent)
    : QObject(parent),
      line2_(line2),
      settings_(settings),
      dialogs_(dialogs),
      celvox_(std::move(celvox)),
      timer1_(clock.createTimer(this))
{
    MaskEditORIGEM.setText(QStringLiteral("MaskEditORIGEM"));
    PanelORIGEM.setText(QStringLiteral("..."));
    // The group starts from the stored switch, so it is right before the first refresh.
    groupEnabled_ = settings_.chkAtivarVocell;
    connect(&edVXC, &TextField::changed, this, &BridgeIntake::edVXCChange);
    connect(&MaskEditORIGEM, &TextField::changed, this, &BridgeIntake::MaskEditORIGEMChange);
    // The timer is not started here; pageShown starts and stops it.
    timer1_->setInterval(kTimer1Ms);
    connect(timer1_, &Timer::timeout, this, &BridgeIntake::Timer1Timer);
}

void BridgeIntake::edVXCChange(const QString &text)
{
    // clearing_ stops the handler from acting on the change that its own clear causes at the end.
    if (clearing_ || text.trimmed().isEmpty())
        return;
    line2_.FormatBina(QStringLiteral("8") + text, CallerIdKind::Dtmf);
    clearing_ = true;
    edVXC.clear();
    clearing_ = false;
}

void BridgeIntake::offerOrigin(const QString &origin)
{
    if (originShown(origin, settings_))
        MaskEditORIGEM.setText(origin);
}

void BridgeIntake::MaskEditORIGEMChange(const QString &text)
{
    // A blank origin is ignored, so PanelORIGEM keeps the previous origin.
    if (text.trimmed().isEmpty())
        return;
    PanelORIGEM.setText(text);
    const OriginImage image = originImage(text);
    qCInfo(lcMonitor).noquote() << "bridge call from" << logLine(text) << "picture" << originImageName(image);
    // Two WhatsApp calls in a row emit pictureChanged once; the panel keeps showing the same
    // picture.
    if (image != picture_) {
        picture_ = image;
        emit pictureChanged(image);
    }
}

std::optional<RemoteWindow> BridgeIntake::launcherWindow() const
{
    // With no bus, or an unavailable one, no window is found. The configuration button then stays
    // disabled, and a click of the switch takes the start path.
    if (!celvox_.bus || !celvox_.bus->isAvailable())
        return std::nullopt;
    // The name pairs are tried in table order, and the first window found is returned.
    for (const auto &names : kLaunchers) {
        if (auto window = celvox_.bus->FindWindow(QLatin1String(names[0]), QLatin1String(names[1])))
            return window;
    }
    return std::nullopt;
}

bool BridgeIntake::pressLauncherButton(const QString &text) const
{
    const std::optional<RemoteWindow> launcher = launcherWindow();
    if (!launcher)
        return false;
    // The button is found by its class and caption; a missing button, or a click that fails, gives
    // false.
    const int button = launcher->findChild(QStringLiteral("TButton"), text);
    return button >= 0 && launcher->click(button);
}

void BridgeIntake::chkAtivarVocelClick()
{
    // The result of the press is not checked, and the method returns without starting anything.
    if (launcherWindow()) {
        pressLauncherButton(QStringLiteral("sair"));
        return;
    }
    if (!settings_.chkAtivarVocell)
        return;
    // A start needs a non-empty path that names an executable file, and a start function that
    // reports success; any failure at any step shows the error.
    const QFileInfo executable(celvox_.executable);
    if (!celvox_.executable.isEmpty() && executable.isFile() && executable.isExecutable() && celvox_.startDetached
        && celvox_.startDetached(celvox_.executable))
        return;
    dialogs_.error(QStringLiteral("Falha Vocel"),
                   QStringLiteral("Vocel não encontrado. Para maiores informações, consulte seu fornecedor"));
}

void BridgeIntake::startWithProgram()
{
    if (settings_.chkAtivarVocell)
        chkAtivarVocelClick();
}

void BridgeIntake::btConfigVocelClick()
{
    pressLauncherButton(QStringLiteral("abrir"));
}

void BridgeIntake::pageShown(bool shown)
{
    // The page is refreshed at once rather than after the first second, then the timer keeps it
    // refreshed.
    if (shown) {
        Timer1Timer();
        timer1_->start();
    } else {
        timer1_->stop();
    }
}

bool BridgeIntake::pageRefreshing() const
{
    return timer1_->isActive();
}

void BridgeIntake::Timer1Timer()
{
    // The configuration button is usable only while the launcher window can be found.
    configEnabled_ = launcherWindow().has_value();
    groupEnabled_ = settings_.chkAtivarVocell;
    emit pageRefreshed();
}

} // namespace tivor::monitor
