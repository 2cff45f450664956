// The UDP endpoint of a link. Host names are resolved without blocking:
// datagrams for a name wait until its lookup ends, then leave in order.
#include "datagramendpoint.h"
#include "logging.h"

#include <QHash>
#include <QHostInfo>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QUdpSocket>
#include <QVariant>

namespace tivor::repeater {
namespace {

// Datagrams queued per host name while it is looked up.
constexpr qsizetype kMaxWaiting = 256;
constexpr int kReceiveBuffer = 1 << 20;
// Lookups running at once; a peer's address normally is a dotted IPv4.
constexpr qsizetype kMaxLookups = 8;

// Only a well-formed host name is worth a lookup: a call frame can carry
// anything, and a name service must not be flooded with junk.
bool isHostName(const QString &host)
{
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9.-]{0,252})$"));
    return name.match(host).hasMatch();
}

class UdpEndpoint final : public DatagramEndpoint {
public:
    UdpEndpoint()
    {
        connect(&socket_, &QUdpSocket::readyRead, this, &UdpEndpoint::readAll);
    }

    bool bind(int port) override
    {
        socket_.close();
        if (port < 0 || port > 65535)
            return false;
        if (!socket_.bind(QHostAddress::AnyIPv4, static_cast<quint16>(port), QAbstractSocket::DontShareAddress))
            return false;
        // Room for bursts: a repeater may send a whole call block at once.
        socket_.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, QVariant(kReceiveBuffer));
        return true;
    }

    bool isActive() const override { return socket_.state() == QAbstractSocket::BoundState; }
    int localPort() const override { return isActive() ? socket_.localPort() : 0; }
    void close() override
    {
        socket_.close();
        waiting_.clear();
    }

    bool send(const QByteArray &datagram, const QString &host, int port) override
    {
        if (!isActive() || port < 0 || port > 65535)
            return false;
        const QHostAddress address(host);
        if (!address.isNull())
            return socket_.writeDatagram(datagram, address, static_cast<quint16>(port)) == datagram.size();
        if (const auto known = resolved_.constFind(host); known != resolved_.cend())
            return socket_.writeDatagram(datagram, *known, static_cast<quint16>(port)) == datagram.size();

        if (!isHostName(host) || (!waiting_.contains(host) && waiting_.size() >= kMaxLookups))
            return false;
        auto &queue = waiting_[host];
        if (queue.size() >= kMaxWaiting)
            return false;
        const bool first = queue.isEmpty();
        queue.append({datagram, port});
        if (first) {
            QHostInfo::lookupHost(host, this, [this, host](const QHostInfo &info) {
                const auto queued = waiting_.take(host);
                QHostAddress found;
                for (const QHostAddress &a : info.addresses()) {
                    if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                        found = a;
                        break;
                    }
                }
                if (found.isNull()) {
                    qCDebug(lcRepeater) << "cannot resolve" << host << info.errorString();
                    return;
                }
                resolved_.insert(host, found);
                for (const auto &[bytes, toPort] : queued)
                    socket_.writeDatagram(bytes, found, static_cast<quint16>(toPort));
            });
        }
        return true;
    }

private:
    void readAll()
    {
        // A datagram is read whole, at its own size: one larger than a
        // frame must not be taken as a frame. A receiver may close this
        // endpoint while it handles a datagram: the loop then ends.
        while (socket_.state() == QAbstractSocket::BoundState && socket_.hasPendingDatagrams()) {
            const QNetworkDatagram datagram = socket_.receiveDatagram(socket_.pendingDatagramSize());
            emit received(datagram.data(), datagram.senderAddress().toString());
        }
    }

    QUdpSocket socket_;
    QHash<QString, QHostAddress> resolved_;
    QHash<QString, QList<std::pair<QByteArray, int>>> waiting_;
};

} // namespace

EndpointFactory udpEndpoints()
{
    return [] { return std::make_unique<UdpEndpoint>(); };
}

} // namespace tivor::repeater
