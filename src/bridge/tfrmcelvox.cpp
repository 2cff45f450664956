/*
 * Wires the main window's model: the constructor clears the boxes, reads the settings and starts
 * the PhoneServer, whose handler is handleLine. handleLine logs each parsed message and updates
 * the boxes. A message that starts a delivery stores its record and starts TimerSendCMD, and the
 * timer's tick delivers that record once through the window targets. It then clears the record and
 * emits the waiting registration confirmation as a balloon.
 */
#include "tfrmcelvox.h"

#include "logging.h"

#include <utility>

namespace tivor::bridge {

TfrmCelvox::TfrmCelvox(Services services, QObject *parent)
    : QObject(parent)
    , services_(std::move(services))
    , settings_(services_.settingsPath)
    , server_(*services_.clock, this)
    , timerSendCMD_(services_.clock->createTimer(this))
{
    timerSendCMD_->setInterval(kDeliveryIntervalMs);
    connect(timerSendCMD_, &Timer::timeout, this, &TfrmCelvox::TimerSendCMDTimer);
    server_.setHandler([this](const QString &line) { return handleLine(line); });

    LimparClick();
    // The local address is read once here; without a provider, the loopback address is used.
    ipLocal_ = services_.localAddress ? services_.localAddress() : QStringLiteral("127.0.0.1");
    editIPLocal_ = ipLocal_;
    editPortLocal_ = settings_.port();
    delivery_ = settings_.delivery();
    editExemplo_ = exampleText(delivery_.incluiOrigem);
    // The server needs ipLocal_ and editPortLocal_ set above, so it starts last.
    serverSetUp();
}

void TfrmCelvox::LimparClick()
{
    memoLog_.clear();
    emit logCleared();
    editDDDLocal_.clear();
    editFONE_.clear();
    editFoneFormat_.clear();
    editDispositivo_.clear();
    picture_ = OriginPicture::None;
    labORIGEM_ = QStringLiteral("...");
    emit displayChanged();
}

void TfrmCelvox::setEditPortLocal(const QString &text)
{
    editPortLocal_ = text;
}

void TfrmCelvox::setDelivery(const DeliverySettings &settings)
{
    delivery_ = settings;
}

void TfrmCelvox::chkIncluiOrigemClick(bool checked)
{
    delivery_.incluiOrigem = checked;
    editExemplo_ = exampleText(checked);
    emit settingsChanged();
}

void TfrmCelvox::TestarClick()
{
    services_.targets->setText(delivery_.classeJan, delivery_.tituloJan, delivery_.classeEdit, editExemplo_);
}

void TfrmCelvox::SalvarClick()
{
    if (const ProfileStatus status = settings_.saveDelivery(delivery_); !status.ok())
        qCWarning(lcBridge) << "the delivery settings were not saved:" << status.message();
}

void TfrmCelvox::serverSetUp()
{
    server_.stop();
    bool isNumber = false;
    const uint port = editPortLocal_.toUInt(&isNumber);
    // Text that is not a number or is above 65535 becomes 0, and the system then picks a port.
    const quint16 number = isNumber && port <= 65535 ? static_cast<quint16>(port) : 0;
    // The typed text is saved and copied to portLocal_ even when it is not a number or the listen
    // below fails.
    if (const ProfileStatus status = settings_.writePort(editPortLocal_); !status.ok())
        qCWarning(lcBridge) << "the port was not saved:" << status.message();
    portLocal_ = editPortLocal_;
    if (!server_.listen(QHostAddress(ipLocal_), number)) {
        DialogRequest box;
        box.caption = QStringLiteral("Mudar porta");
        box.text = QStringLiteral("Porta já está sendo usada por outro aplicativo.");
        box.icon = DialogIcon::Error;
        services_.dialogs->show(box);
        // On failure the server is stopped, and Edit1 and EditIPLocal keep their old values.
        return;
    }
    qCInfo(lcBridge, "listening on port %u (and %u on %s)", server_.port(), server_.localPort(),
        qPrintable(ipLocal_));
    edit1_ = QString::number(server_.bindingCount());
    editIPLocal_ = ipLocal_;
    emit settingsChanged();
}

bool TfrmCelvox::handleLine(const QString &line)
{
    const PhoneMessage message = parsePhoneLine(line, dddLocal_);
    for (const QString &entry : message.log)
        appendLog(entry);
    if (message.display)
        show(*message.display);
    if (message.startsDelivery()) {
        // The confirmation is kept even when a call already waiting prevents this registration
        // from replacing the record.
        if (message.record.CADASTRO)
            confirmation_ = message.record;
        // A call always replaces the record. A registration replaces it only while no call is
        // waiting.
        if (message.kind == PhoneMessage::Kind::Call || !record_.isCall())
            record_ = message.record;
        // Started again while it runs, the timer still fires once, 200 ms
        // after the first start.
        if (!timerSendCMD_->isActive())
            timerSendCMD_->start();
    }
    // Registration and Other keep the connection open; every other kind closes it.
    return !message.closesConnection();
}

void TfrmCelvox::TimerSendCMDTimer()
{
    // Stopped first, so a message handled during the delivery starts a fresh 200 ms wait.
    timerSendCMD_->stop();
    deliverCall(record_, delivery_, *services_.targets);
    // The record is emptied so the next tick cannot deliver the same call twice.
    record_ = CallRecord {};
    // The exchange clears the confirmation, so each one is shown only once.
    if (const std::optional<CallRecord> confirmed = std::exchange(confirmation_, std::nullopt))
        emit balloonRequested(confirmationTitle(), confirmationText(*confirmed), kConfirmationTimeoutMs);
}

void TfrmCelvox::appendLog(const QString &entry)
{
    memoLog_.append(entry);
    // Going past 100 entries clears the whole log, the new entry included. The 101st entry leaves
    // it empty.
    if (memoLog_.size() > kLogLimit) {
        memoLog_.clear();
        emit logCleared();
        return;
    }
    emit logAppended(entry);
}

void TfrmCelvox::show(const CallDisplay &display)
{
    // The text boxes are always overwritten, even with empty text. The picture and label change
    // only when the message sets them.
    editDispositivo_ = display.dispositivo;
    editDDDLocal_ = display.dddLocal;
    editFONE_ = display.fone;
    editFoneFormat_ = display.foneFormat;
    if (display.picture)
        picture_ = *display.picture;
    if (display.labOrigem)
        labORIGEM_ = *display.labOrigem;
    emit displayChanged();
}

} // namespace tivor::bridge
