/*
 * Implements the link's whole cycle. The constructor fills in default services, starts a 1 s
 * announce timer and prepares a 5 ms dispatch timer that only post starts. Endpoint datagrams
 * enter receiveDatagram and wait in queue_; processQueue hands them one at a time to
 * handleDatagram, which routes call frames to handleCallFrame and every other text to
 * handleMessage. handleMessage applies the markers, then the tag matches in a fixed order, and
 * posts events into the one-slot mailbox. deliver turns that event into signals, empties the
 * mailbox and resumes the queue, while announceTick repeats a client's announcements and watches
 * the local address.
 */
#include "tivorrepeater.h"

#include "frames.h"
#include "logging.h"

#include "platform/localaddress.h"
#include "platform/windows1252.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QMetaMethod>

namespace tivor::repeater {
namespace {

constexpr int kAnnounceMs = 1000;
constexpr int kDispatchMs = 5;
constexpr int kAnnounceLimit = 9; // the tenth tick gives up
// Used by ConnectTo when the text after ":" yields no port from parsePort.
constexpr int kConnectDefaultPort = 800;
// Datagrams waiting beyond this are dropped, as a full socket buffer would.
constexpr qsizetype kMaxQueued = 4096;

// The text thrown by setA5Local_Port; %1 becomes the port that could not be bound.
QString portInUseMessage(int port)
{
    return QStringLiteral("#3815\r\nErro ao se conectar á porta:%1\r\nEla pode estar sendo usado por outro aplicativo!")
        .arg(port);
}

} // namespace

// Delegates with empty Services so the other constructor fills in every default.
TTivorRepeater::TTivorRepeater(QObject *parent) : TTivorRepeater(Services{}, parent) {}

// clock_ is a reference bound from services_ after the move, which depends on services_ being
// declared before clock_; a null clock binds to systemClock().
TTivorRepeater::TTivorRepeater(Services services, QObject *parent)
    : QObject(parent),
      services_(std::move(services)),
      clock_(services_.clock ? *services_.clock : systemClock())
{
    if (!services_.endpoints)
        services_.endpoints = udpEndpoints();
    if (!services_.localAddress)
        services_.localAddress = localIPv4Address;
    if (services_.programFileName.isEmpty())
        services_.programFileName = QFileInfo(QCoreApplication::applicationFilePath()).fileName();

    // The announce timer runs from construction in both roles; announceTick itself decides whether
    // anything is sent.
    announceTimer_ = clock_.createTimer(this);
    connect(announceTimer_, &Timer::timeout, this, &TTivorRepeater::announceTick);
    announceTimer_->start(kAnnounceMs);
    // Only the interval is set here: post starts this timer and deliver stops it, so it ticks only
    // while an event waits.
    dispatchTimer_ = clock_.createTimer(this);
    dispatchTimer_->setInterval(kDispatchMs);
    connect(dispatchTimer_, &Timer::timeout, this, &TTivorRepeater::deliver);
}

// A calling link sends its finish frame before the endpoint is retired; any RepeaterError is
// swallowed because an exception escaping a destructor would end the program.
TTivorRepeater::~TTivorRepeater()
{
    try {
        if (calling_)
            setA7Calling(false);
    } catch (const RepeaterError &) {
    }
    linkUp_ = false;
    retireEndpoint();
}

void TTivorRepeater::setA0NumberLine(int line)
{
    // Keeps the line within 1..6: 0 becomes 1, 9 becomes 6.
    numberLine_ = std::clamp(line, 1, 6);
}

// The old endpoint is retired first so its port is free for the new bind; port 0 lets the system
// choose (see boundPort).
void TTivorRepeater::setA5Local_Port(int port)
{
    localPort_ = port;
    retireEndpoint();
    auto endpoint = services_.endpoints();
    // On failure the new endpoint is destroyed here and endpoint_ stays empty, so later sends are
    // skipped without error.
    if (!endpoint->bind(port))
        throw RepeaterError(portInUseMessage(port));
    connect(endpoint.get(), &DatagramEndpoint::received, this, &TTivorRepeater::receiveDatagram);
    endpoint_ = std::move(endpoint);
}

// The endpoint may be the one delivering the datagram being handled (an
// "_IP_REMOVED->" rebinds the link): it stops at once and frees its port,
// but it is deleted only once back in the event loop.
void TTivorRepeater::retireEndpoint()
{
    if (!endpoint_)
        return;
    endpoint_->disconnect(this);
    endpoint_->close();
    // Without an application object nothing would run deleteLater, so the endpoint is parked in
    // retired_ until the link is destroyed.
    if (QCoreApplication::instance())
        endpoint_.release()->deleteLater();
    else
        retired_.push_back(std::move(endpoint_));
}

void TTivorRepeater::setA7Calling(bool calling)
{
    if (calling) {
        // An up link makes this a no-op, leaving calling_ as it was.
        if (linkUp_)
            return;
        // A blank local address is fetched first so the call frame carries one.
        if (localIp_.trimmed().isEmpty())
            FetchLocalIP();
        // The link counts as up even when the frame cannot be sent, since sendFrame only logs.
        sendFrame(callFrame(localIp_, localPort_, peerFlag_));
        calling_ = true;
        linkUp_ = true;
        return;
    }
    // calling_ is always cleared; the finish frame goes out only when the link was up.
    calling_ = false;
    if (linkUp_) {
        linkUp_ = false;
        sendFrame(finishFrame());
    }
}

void TTivorRepeater::sendFrame(const QByteArray &frame)
{
    // Skipped when no endpoint is active; a failed send is only logged, unlike SendData, which
    // throws.
    if (isEndpointActive() && !endpoint_->send(frame, remoteIp_, remotePort_))
        qCDebug(lcRepeater) << "line" << numberLine_ << "cannot send a frame to" << remoteIp_ << remotePort_;
}

void TTivorRepeater::SendData(const QString &text)
{
    // Returns without a word while the link is down or no endpoint is active.
    if (!linkUp_ || !isEndpointActive())
        return;
    const QString host = remoteIp_;
    const int port = remotePort_;
    if (!endpoint_->send(dataFrame(text), host, port))
        throw RepeaterError(QStringLiteral("Erro #3820 : TTivorRepeater.SendData()"));
}

void TTivorRepeater::FetchLocalIP()
{
    const QString address = services_.localAddress();
    // An empty answer from the address service falls back to the loopback address.
    localIp_ = address.isEmpty() ? QStringLiteral("127.0.0.1") : address;
}

bool TTivorRepeater::ConnectTo(const QString &address, int line)
{
    try {
        const QStringList parts = address.split(u':');
        remoteIp_ = parts.value(0);
        if (parts.size() > 1 && !parts[1].trimmed().isEmpty())
            remotePort_ = parsePort(parts[1].trimmed()).value_or(kConnectDefaultPort);
        if (!host_) {
            const QString l = u'L' + QString::number(line);
            SendData(l + QStringLiteral("_HANDSHAKE_I") + localIp_ + u'P' + QString::number(localPort_));
            emit a7OnAllEvents(l + QStringLiteral("_AWAITING_FOR_TIVOR"));
            announcing_ = true;
            announceCount_ = 0;
        }
        setA7Calling(true);
        // Reports calling_ after the call, which is unchanged when the link was already up.
        return calling_;
    } catch (const RepeaterError &error) {
        qCWarning(lcRepeater) << "ConnectTo" << address << error.message();
        calling_ = false;
        return false;
    }
}

void TTivorRepeater::receiveDatagram(const QByteArray &datagram, const QString &source)
{
    // Only datagrams of exactly kPacketSize bytes are kept, and none beyond kMaxQueued waiting;
    // the rest vanish unreported.
    if (datagram.size() != kPacketSize || queue_.size() >= kMaxQueued)
        return;
    queue_.enqueue({datagram, source});
    processQueue();
}

void TTivorRepeater::processQueue()
{
    // One datagram at a time, and only while the mailbox is free: the
    // next one waits until the previous event's handler has returned.
    if (processing_)
        return;
    // Guards against re-entry: a signal handler that feeds another datagram in only enqueues it,
    // and the outer loop picks it up.
    processing_ = true;
    // The loop stops as soon as a handled datagram fills the mailbox; deliver calls processQueue
    // again once that event is out.
    while (mailbox_.kind == 0 && !queue_.isEmpty()) {
        Incoming next = queue_.dequeue();
        // Set before handling so the trust checks and post see this datagram's sender.
        handlingSource_ = std::move(next.source);
        handleDatagram(next.datagram);
    }
    processing_ = false;
}

void TTivorRepeater::handleDatagram(const QByteArray &datagram)
{
    try {
        QString text = trimControl(fromWindows1252(datagram));
        if (text.isEmpty())
            return;
        // After decoding and trimming, a leading "I" marks a call frame; nothing else is parsed
        // from it.
        if (text.front() == u'I') {
            handleCallFrame(text);
            return;
        }
        // "&&" is stripped only when text follows it: a bare "&&" is handled as it is.
        if (text.size() > 2 && text.startsWith(QStringLiteral("&&")))
            text.remove(0, 2);
        handleMessage(text);
    } catch (const RepeaterError &error) {
        qCDebug(lcRepeater) << "line" << numberLine_ << "datagram dropped:" << error.message();
    }
}

void TTivorRepeater::handleCallFrame(const QString &text)
{
    // A call frame chooses where a link that is down will send: only a
    // trusted sender may, and only to a port that exists.
    if (services_.trustedSource && !services_.trustedSource(handlingSource_))
        return;
    // The current peer values are passed as defaults for whatever parseCallFrame cannot read.
    const CallFrameValues values = parseCallFrame(text, {remoteIp_, remotePort_, peerFlag_});
    // The port check applies only to a down link, since an up link ignores the frame's peer
    // anyway.
    if (!linkUp_ && !isUsablePort(values.remotePort))
        return;
    // A link that is already up keeps its peer.
    if (!linkUp_) {
        remoteIp_ = values.remoteIp;
        remotePort_ = values.remotePort;
        peerFlag_ = values.peerFlag;
        if (localIp_.isEmpty())
            FetchLocalIP();
    }
    // Either way the link is up afterwards, and a client restarts its announcements from zero.
    linkUp_ = true;
    if (!host_) {
        announcing_ = true;
        announceCount_ = 0;
    }
}

void TTivorRepeater::handleMessage(const QString &message)
{
    const WalkedMessage walked = walkMessage(message);
    // Markers act first and in their order, so "^" after "~" leaves the link calling and up.
    for (Marker marker : walked.markers) {
        switch (marker) {
        case Marker::Finish:
        case Marker::HangUp:
            setA7Calling(false);
            linkUp_ = false;
            break;
        case Marker::Call:
            setA7Calling(true);
            break;
        }
    }

    const QString &text = walked.text;
    const QString line = lineText();
    const QString l = u'L' + line;
    const TagMatches tags = matchTags(text, numberLine_, host_);
    // A handshake redirects the link: only a trusted sender's, and only
    // to a port that exists; any other is dropped whole.
    if (tags.handshake
        && (!isUsablePort(tags.handshake->second)
            || (services_.trustedSource && !services_.trustedSource(handlingSource_)))) {
        qCDebug(lcRepeater) << "line" << numberLine_ << "handshake refused from" << handlingSource_;
        return;
    }
    // Without a connected a7OnAllEvents nothing is posted here; with one, every message before a
    // "~" is posted whole (except this line's "_IP_REMOVED->") and the control is disabled.
    if (!walked.finishSeen && isAssigned(QMetaMethod::fromSignal(&TTivorRepeater::a7OnAllEvents))) {
        if (!text.contains(l + QStringLiteral("_IP_REMOVED->")))
            post({1, text, {}, line});
        setEnabled(false);
    }

    if (tags.handshake) {
        // The peer changes now; the kind 2 event reads remoteIp_ and remotePort_ only when
        // delivered.
        remoteIp_ = tags.handshake->first;
        remotePort_ = tags.handshake->second;
        post({2, {}, {}, line});
    }
    if (tags.ping) {
        SendData(l + QStringLiteral("_IP_") + localIp_ + QStringLiteral("_PR_") + QString::number(localPort_));
        return;
    }
    if (tags.ipRemoved) {
        post({3, {}, {}, line});
        linkUp_ = false;
        setEnabled(false);
        try {
            // Rebinds to a system-chosen port; a bind failure is logged so the rest of the message
            // is still applied.
            setA5Local_Port(0);
        } catch (const RepeaterError &error) {
            qCWarning(lcRepeater) << error.message();
        }
    }
    if (tags.ipInserted) {
        announcing_ = false;
        announceCount_ = 0;
    }
    if (tags.connectedWithSuccess) {
        // The host answers a successful connection with its program's file name; a client instead
        // stops announcing and enables its control.
        if (host_) {
            SendData(l + QStringLiteral("_APP_PLUGED->") + services_.programFileName);
        } else {
            announcing_ = false;
            announceCount_ = 0;
            setEnabled(true);
        }
    }
    // Each "DATA_" message fills one slot; only the end tag posts the data-block event.
    if (tags.dataTag && applyDataTag(slots_, *tags.dataTag, text))
        post({4, {}, {}, line});
    if (tags.lineEvent)
        post(*tags.lineEvent);
}

void TTivorRepeater::post(MailboxEvent event)
{
    // The single slot keeps the sender beside the event for eventSource; a timer already running
    // is not restarted, so delivery is not pushed back.
    mailbox_ = std::move(event);
    mailboxSource_ = handlingSource_;
    if (!dispatchTimer_->isActive())
        dispatchTimer_->start();
}

void TTivorRepeater::deliver()
{
    // Stopping first means one event per tick; post starts the timer again.
    dispatchTimer_->stop();
    // The mailbox stays full while the handler runs, so nothing is parsed
    // behind its back.
    const MailboxEvent event = mailbox_;
    const QString &line = event.line;
    static const QString statusNames[] = {QStringLiteral("DIALTONE"), QStringLiteral("DIALLING"),
                                          QStringLiteral("OFF_HOOK"), QStringLiteral("CALLER_ID_FSK"),
                                          QStringLiteral("BINA_DTMF")};
    switch (event.kind) {
    case 1:
        emit a7OnAllEvents(event.text);
        break;
    case 2:
        emit a1OnHandShake(remoteIp_, QString::number(remotePort_));
        break;
    case 3:
        emit a7OnAllEvents(u'L' + line + QStringLiteral("_IP_REMOVED->") + localIp_ + u':'
                           + QString::number(localPort_));
        emit a7OnAllEvents(u'L' + line + QStringLiteral("_REPEATER_DISCONNECTED !"));
        break;
    case 4: {
        const DataSlots &s = slots_;
        emit a0OnDataFriends(s[0], s[1], s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[kStatusSlot]);
        // Slots 4 and 5 "11" and "5555-1234" show "(11) 5555-1234"; a slot 4 that trims to nothing
        // shows kIdleText.
        displayText_ = trimControl(s[4]).isEmpty() ? QString::fromLatin1(kIdleText)
                                                   : u'(' + s[4] + QStringLiteral(") ") + s[5];
        emit displayTextChanged(displayText_);
        // The slots are cleared only after the signal so the next block starts empty.
        slots_ = {};
        break;
    }
    case 5:
    case 6:
        emit a4OnKeyEvent(line, event.text);
        break;
    case 7:
        emit a3OnFormatPhone(line, event.text, true, false);
        break;
    case 8:
        emit a3OnFormatPhone(line, event.text, false, true);
        break;
    case 9:
        emit a9OnIndexPhone(line, event.text);
        break;
    case 10:
        // Text "D11987654321" gives type "D", area "11" and number "987654321".
        emit a2DetectPhone(line, event.text.mid(0, 1), event.text.mid(1, 2), event.text.mid(3, 9));
        break;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        // Kinds 11..15 index statusNames from 0, so kind 13 gives "OFF_HOOK".
        emit a8OnSTatusEvent(line, statusNames[event.kind - 11]);
        break;
    case 16: {
        bool ok = false;
        // A count that is not a number is reported as 0.
        const int count = event.text.toInt(&ok);
        emit a6OnRing(line, ok ? count : 0);
        emit a8OnSTatusEvent(line, QStringLiteral("RING_COUNT"));
        break;
    }
    case 17:
    case 18:
        emit a5OnFileRec(line, event.text, event.extra);
        emit a8OnSTatusEvent(line, event.kind == 17 ? QStringLiteral("RECORD_START") : QStringLiteral("RECORD_STOP"));
        break;
    default:
        break;
    }
    // Emptied only after every handler has returned, then the waiting datagrams resume.
    mailbox_ = {};
    processQueue();
}

void TTivorRepeater::announceTick()
{
    if (!host_ && announcing_) {
        const QString l = u'L' + lineText();
        // The count rises before the test: ticks 1 to 9 only send, and tick 10 reaches 10, reports
        // the error and stops, yet still sends its two messages below.
        if (++announceCount_ > kAnnounceLimit) {
            emit a7OnAllEvents(QStringLiteral("ERROR_TIVOR_NOT_SENDING_FOR_L") + lineText());
            announceCount_ = 0;
            announcing_ = false;
        }
        try {
            SendData(l + QStringLiteral("_APP_PLUGED->") + services_.programFileName);
            SendData(l + QStringLiteral("_INSERT_IP->") + localIp_ + u':' + QString::number(localPort_));
        } catch (const RepeaterError &error) {
            qCWarning(lcRepeater) << error.message();
        }
    }
    watchLocalAddress();
}

void TTivorRepeater::watchLocalAddress()
{
    // A host link keeps its own address: the owner decides what a change
    // means for its lines.
    if (host_)
        return;
    const QString current = services_.localAddress();
    if (watchedAddress_.isEmpty() || current.isEmpty()) {
        watchedAddress_ = current;
        return;
    }
    if (current == watchedAddress_)
        return;
    // The peer stays: only the link's own address changes. A client
    // tells its host the new address.
    watchedAddress_ = current;
    localIp_ = current;
    emit a9OnIPMonitor(current);
    try {
        SendData(QStringLiteral("DRV") + lineText() + QStringLiteral("_HANDSHAKE_I") + current + u'P'
                 + QString::number(localPort_));
    } catch (const RepeaterError &error) {
        qCWarning(lcRepeater) << error.message();
    }
}

void TTivorRepeater::setEnabled(bool enabled)
{
    // Emits only on a real change.
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    emit enabledChanged(enabled);
}

bool TTivorRepeater::isAssigned(const QMetaMethod &signal) const
{
    // True when at least one receiver is connected to the signal.
    return isSignalConnected(signal);
}

} // namespace tivor::repeater
