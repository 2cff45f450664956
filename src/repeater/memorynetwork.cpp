/*
 * Simulates datagram endpoints on one MemoryNetwork: binding claims a port in the network's table,
 * sending records the datagram in the sent and pending lists, and deliverPending hands pending
 * datagrams to the endpoint holding the target port.
 */
#include "memorynetwork.h"

namespace tivor::repeater {

class MemoryEndpoint final : public DatagramEndpoint {
public:
    explicit MemoryEndpoint(MemoryNetwork &network) : network_(network) {}
    ~MemoryEndpoint() override { release(); }

    bool bind(int port) override
    {
        // Releasing first lets an endpoint rebind without holding its old port.
        release();
        if (port == 0) {
            // Port 0 takes the lowest free port from nextFreePort_ up: two such binds on a fresh
            // network get 49152 and 49153.
            while (network_.isBound(network_.nextFreePort_))
                ++network_.nextFreePort_;
            port = network_.nextFreePort_++;
        }
        if (port < 0 || port > 65535 || network_.isBound(port))
            return false;
        network_.bound_.insert(port, this);
        port_ = port;
        return true;
    }

    bool isActive() const override { return port_ > 0; }
    int localPort() const override { return port_; }
    void close() override { release(); }

    bool send(const QByteArray &datagram, const QString &host, int port) override
    {
        if (!isActive() || port < 0 || port > 65535)
            return false;
        const MemoryNetwork::Sent sent{port_, host, port, datagram};
        network_.sent_.append(sent);
        network_.pending_.append(sent);
        return true;
    }

    void deliver(const QByteArray &datagram, const QString &from) { emit received(datagram, from); }

private:
    void release()
    {
        // The entry is removed only if the table still points at this endpoint.
        if (port_ > 0 && network_.bound_.value(port_) == this)
            network_.bound_.remove(port_);
        port_ = 0;
    }

    MemoryNetwork &network_;
    int port_ = 0;
};

EndpointFactory MemoryNetwork::endpoints()
{
    return [this] { return std::make_unique<MemoryEndpoint>(*this); };
}

void MemoryNetwork::inject(const QByteArray &datagram, int port, const QString &fromHost)
{
    pending_.append({0, QStringLiteral("127.0.0.1"), port, datagram, fromHost});
}

int MemoryNetwork::deliverPending(int limit)
{
    int delivered = 0;
    while (!pending_.isEmpty() && delivered < limit) {
        const Sent next = pending_.takeFirst();
        // Every host is this one: the port alone picks the endpoint.
        if (auto *target = static_cast<MemoryEndpoint *>(bound_.value(next.port).data()))
            target->deliver(next.datagram, next.fromHost);
        ++delivered;
    }
    return delivered;
}

} // namespace tivor::repeater
