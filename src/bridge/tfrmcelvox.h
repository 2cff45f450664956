// TfrmCelvox without widgets: the bridge's main window as a model. It
// owns the phone server, the current call record and the delivery timer
// TimerSendCMD; its boxes, log and origin picture are fields with change
// signals, which the window shows and the tests read.
//
// Connections are served on the event loop of this object's thread, so
// the record, the log and the boxes are only ever written from there.
// A message that starts a delivery puts its own fields in the record,
// whole: a second call within the timer's 200 ms replaces the first, and
// what is delivered is always one message's number with its own origin.
// A registration does not replace a call waiting for its delivery, and
// its confirmation is kept apart, so a call and a registration that come
// within the same 200 ms give both the call and the confirmation.
#pragma once

#include "bridgesettings.h"
#include "callrecord.h"
#include "delivery.h"
#include "phoneline.h"
#include "phoneserver.h"

#include "platform/clock.h"
#include "platform/dialogs.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <optional>

namespace tivor::bridge {

class TfrmCelvox : public QObject {
    Q_OBJECT
public:
    struct Services {
        Clock *clock = nullptr;
        Dialogs *dialogs = nullptr;
        WindowTargets *targets = nullptr;
        // Celvox's ConfigGlobal.ini.
        QString settingsPath;
        // This computer's address (found once, at creation).
        std::function<QString()> localAddress;
    };

    static constexpr int kLogLimit = 100;
    static constexpr int kDeliveryIntervalMs = 200;

    // Creation: the first page's boxes cleared, the settings read, the
    // server set up on the stored port.
    TfrmCelvox(Services services, QObject *parent = nullptr);

    // "Dados recebidos"
    const QStringList &MemoLog() const { return memoLog_; }
    const QString &EditDispositivo() const { return editDispositivo_; }
    const QString &EditDDDLocal() const { return editDDDLocal_; }
    const QString &EditFONE() const { return editFONE_; }
    const QString &EditFoneFormat() const { return editFoneFormat_; }
    const QString &labORIGEM() const { return labORIGEM_; }
    OriginPicture picture() const { return picture_; }
    void LimparClick();

    // "Configurações "
    const QString &EditPortLocal() const { return editPortLocal_; }
    void setEditPortLocal(const QString &text);
    const QString &Edit1() const { return edit1_; }
    const QString &EditIPLocal() const { return editIPLocal_; }
    const DeliverySettings &delivery() const { return delivery_; }
    void setDelivery(const DeliverySettings &settings); // the boxes as typed
    const QString &EditExemplo() const { return editExemplo_; }
    void chkIncluiOrigemClick(bool checked);
    void MudarPortaClick() { serverSetUp(); }
    void TestarClick();
    void SalvarClick();

    const CallRecord &record() const { return record_; }
    const QString &IP_LOCAL() const { return ipLocal_; }
    const QString &PORT_LOCAL() const { return portLocal_; }
    const QString &DDDLocal() const { return dddLocal_; }

    Timer &TimerSendCMD() { return *timerSendCMD_; }
    void TimerSendCMDTimer();

    PhoneServer &server() { return server_; }
    void serverSetUp();

    // One turn of a connection: the decoded, trimmed line. Returns
    // whether the connection stays open.
    bool handleLine(const QString &line);

signals:
    void logAppended(const QString &entry);
    void logCleared();
    void displayChanged(); // the first page's boxes, picture and label
    void settingsChanged(); // the second page's boxes
    // The confirmation of a phone's set-up (tray balloon, information icon).
    void balloonRequested(const QString &title, const QString &text, int timeoutMs);

private:
    void appendLog(const QString &entry);
    void show(const CallDisplay &display);

    Services services_;
    BridgeSettings settings_;
    PhoneServer server_;
    Timer *timerSendCMD_;

    QStringList memoLog_;
    QString editDispositivo_, editDDDLocal_, editFONE_, editFoneFormat_;
    QString labORIGEM_ = QStringLiteral("...");
    OriginPicture picture_ = OriginPicture::None;

    QString editPortLocal_, edit1_, editIPLocal_ = QStringLiteral("0.0.0.0");
    DeliverySettings delivery_;
    QString editExemplo_;

    CallRecord record_;
    // The registration whose confirmation the next tick shows.
    std::optional<CallRecord> confirmation_;
    QString ipLocal_, portLocal_, dddLocal_;
};

} // namespace tivor::bridge
