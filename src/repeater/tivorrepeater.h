// TTivorRepeater: one phone line's link to the repeaters, over 150-byte
// UDP datagrams. In the host role it lives in a line monitor, sends the
// line's events and hands every message it receives to its owner; in the
// client role it lives in an outside program, announces itself to the
// host, answers pings and turns the host's messages into typed events.
//
// Everything runs on the owner's thread. Received datagrams wait in a
// first-in first-out queue; the next one is handled, with all of its
// effects, only after the event of the previous one has been delivered.
// Events leave through a one-slot mailbox emptied by a 5 ms timer, one per
// tick, so a burst of messages reaches the owner in order, none lost.
//
// The link has no widget; RepeaterComboBox shows it in client programs.
#pragma once

#include "datagramendpoint.h"
#include "message.h"

#include "platform/clock.h"

#include <QObject>
#include <QQueue>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace tivor::repeater {

// Raised by SendData ("Erro #3820 ...") and by a port that cannot be bound
// ("#3815 ..."); the program's last-resort handler shows or logs it.
class RepeaterError : public std::runtime_error {
public:
    explicit RepeaterError(const QString &message)
        : std::runtime_error(message.toStdString()), message_(message)
    {
    }
    const QString &message() const { return message_; }

private:
    QString message_;
};

class TTivorRepeater : public QObject {
    Q_OBJECT
    Q_PROPERTY(int a0NumberLine READ a0NumberLine WRITE setA0NumberLine)
    Q_PROPERTY(QString a1DDDLocal READ a1DDDLocal WRITE setA1DDDLocal)
    Q_PROPERTY(QString a2PlugInPath READ a2PlugInPath WRITE setA2PlugInPath)
    Q_PROPERTY(QString a3Remote_IP READ a3Remote_IP WRITE setA3Remote_IP)
    Q_PROPERTY(int a4Remote_Port READ a4Remote_Port WRITE setA4Remote_Port)
    Q_PROPERTY(int a5Local_Port READ a5Local_Port WRITE setA5Local_Port)
    Q_PROPERTY(QString a6Local_IP READ a6Local_IP WRITE setA6Local_IP)
    Q_PROPERTY(bool a7Calling READ a7Calling WRITE setA7Calling)
    Q_PROPERTY(bool a8InternetAcess READ a8InternetAcess WRITE setA8InternetAcess)
    Q_PROPERTY(bool a9HostTivor READ a9HostTivor WRITE setA9HostTivor)

public:
    static constexpr const char *kIdleText = "(00) 0000-0000";

    struct Services {
        Clock *clock = nullptr;           // systemClock() when null
        EndpointFactory endpoints;        // UDP when empty
        std::function<QString()> localAddress; // localIPv4Address() when empty
        QString programFileName;          // this executable's file name when empty
        // Whether a datagram's sender may choose where the link sends (call
        // frames, handshakes). Everyone when empty.
        std::function<bool(const QString &source)> trustedSource;
    };

    explicit TTivorRepeater(QObject *parent = nullptr);
    TTivorRepeater(Services services, QObject *parent = nullptr);
    ~TTivorRepeater() override;

    int a0NumberLine() const { return numberLine_; }
    void setA0NumberLine(int line);
    QString a1DDDLocal() const { return dddLocal_; }
    void setA1DDDLocal(const QString &ddd) { dddLocal_ = ddd; }
    QString a2PlugInPath() const { return plugInPath_; }
    void setA2PlugInPath(const QString &path) { plugInPath_ = path; }
    QString a3Remote_IP() const { return remoteIp_; }
    void setA3Remote_IP(const QString &ip) { remoteIp_ = ip; }
    int a4Remote_Port() const { return remotePort_; }
    void setA4Remote_Port(int port) { remotePort_ = port; }
    int a5Local_Port() const { return localPort_; }
    // Rebinds the endpoint; throws RepeaterError "#3815..." when the port
    // is in use (the endpoint then stays released).
    void setA5Local_Port(int port);
    QString a6Local_IP() const { return localIp_; }
    void setA6Local_IP(const QString &ip) { localIp_ = ip; }
    bool a7Calling() const { return calling_; }
    // True: a call frame when the link is down, then the link is up.
    // False: a finish frame when the link was up, then it is down.
    void setA7Calling(bool calling);
    bool a8InternetAcess() const { return internetAccess_; }
    void setA8InternetAcess(bool access) { internetAccess_ = access; }
    bool a9HostTivor() const { return host_; }
    void setA9HostTivor(bool host) { host_ = host; }

    // Sends a text as a data frame while the link is up and the endpoint
    // active; throws RepeaterError "Erro #3820 ..." when sending fails.
    void SendData(const QString &text);
    bool ConnectTo(const QString &address, int line);
    void SetLinkUp(bool up) { linkUp_ = up; }
    void FetchLocalIP();

    bool LinkUp() const { return linkUp_; }
    bool isAnnouncing() const { return announcing_; }
    bool isEndpointActive() const { return endpoint_ && endpoint_->isActive(); }
    // The port the endpoint is bound to (the system's choice for 0).
    int boundPort() const { return isEndpointActive() ? endpoint_->localPort() : 0; }

    // What the control shows, and whether it is enabled.
    const QString &displayText() const { return displayText_; }
    bool isEnabled() const { return enabled_; }

    // A datagram as the endpoint delivers it, with the address it came
    // from (also the fuzzing entry).
    void receiveDatagram(const QByteArray &datagram, const QString &source = {});
    // While an event is delivered: the address of the datagram it came from.
    const QString &eventSource() const { return mailboxSource_; }
    // Datagrams waiting to be handled.
    qsizetype pendingDatagrams() const { return queue_.size(); }

signals:
    void a0OnDataFriends(const QString &vFilter, const QString &vLine, const QString &vDate,
                         const QString &vOpr, const QString &vDDD, const QString &vPhone,
                         const QString &vName, const QString &vCity, const QString &vCountry,
                         const QString &vTimeInit, const QString &vStatus);
    void a1OnHandShake(const QString &RemoteIP, const QString &RemotePort);
    void a2DetectPhone(const QString &Line, const QString &Tipo, const QString &DDD, const QString &Phone);
    void a3OnFormatPhone(const QString &Line, const QString &PhoneFormat, bool DTMF, bool FSK);
    void a4OnKeyEvent(const QString &Line, const QString &Key);
    void a5OnFileRec(const QString &Line, const QString &FileName, const QString &Duraction);
    void a6OnRing(const QString &Line, int RingCount);
    void a7OnAllEvents(const QString &Texto);
    void a8OnSTatusEvent(const QString &Line, const QString &Status);
    void a9OnIndexPhone(const QString &Line, const QString &IndexPhone);
    void a9OnIPMonitor(const QString &IPLocal);

    // The control: its text changed (also when set to the same text after
    // a data block), or it was enabled or disabled.
    void displayTextChanged(const QString &text);
    void enabledChanged(bool enabled);

private:
    void retireEndpoint();
    void handleDatagram(const QByteArray &datagram);
    void handleCallFrame(const QString &text);
    void handleMessage(const QString &message);
    void post(MailboxEvent event);
    void processQueue();
    void deliver();
    void announceTick();
    void watchLocalAddress();
    void setEnabled(bool enabled);
    void sendFrame(const QByteArray &frame);
    bool isAssigned(const QMetaMethod &signal) const;
    QString lineText() const { return QString::number(numberLine_); }

    Services services_;
    Clock &clock_;

    int numberLine_ = 1;
    QString dddLocal_;
    QString plugInPath_;
    QString remoteIp_ = QStringLiteral("127.0.0.1");
    int remotePort_ = 0;
    int localPort_ = 0;
    QString localIp_;
    bool calling_ = false;
    bool internetAccess_ = false;
    bool host_ = false;

    bool linkUp_ = false;
    bool announcing_ = false;
    qint32 announceCount_ = 0;
    bool peerFlag_ = false;
    QString watchedAddress_;

    std::unique_ptr<DatagramEndpoint> endpoint_;
    // Endpoints let go while they may still be delivering, deleted with
    // the link when no event loop can delete them later.
    std::vector<std::unique_ptr<DatagramEndpoint>> retired_;
    Timer *announceTimer_ = nullptr;
    Timer *dispatchTimer_ = nullptr;
    MailboxEvent mailbox_;
    DataSlots slots_;
    struct Incoming {
        QByteArray datagram;
        QString source;
    };
    QQueue<Incoming> queue_;
    QString handlingSource_; // of the datagram being parsed
    QString mailboxSource_;  // of the event in the mailbox
    bool processing_ = false;

    QString displayText_ = QString::fromLatin1(kIdleText);
    bool enabled_ = false;
};

} // namespace tivor::repeater
