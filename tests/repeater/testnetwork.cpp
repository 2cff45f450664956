/*
 * Builds the two kinds of TestNetwork that makeNetwork hands out. The memory kind forwards every
 * call to a MemoryNetwork. The loopback kind gives out endpoints that each own a real UDP socket
 * on a port the system chooses, while registering under the port the test named in the shared
 * bound_ map. inject and send look that named port up and write to the real one. Each endpoint
 * counts the datagrams expected and received, and deliverPending pumps Qt events until the counts
 * meet or three seconds pass.
 */
#include "testnetwork.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>

namespace tivor::test {

std::string networkName(NetworkKind kind)
{
    return kind == NetworkKind::Memory ? "memory" : "loopback";
}

namespace {

class MemoryTestNetwork final : public TestNetwork {
public:
    repeater::EndpointFactory endpoints() override { return network_.endpoints(); }
    int deliverPending() override { return network_.deliverPending(); }
    bool hasPending() const override { return network_.hasPending(); }
    void inject(const QByteArray &datagram, int port) override { network_.inject(datagram, port); }
    const QList<Sent> &sent() const override { return network_.sent(); }
    void clearSent() override { network_.clearSent(); }
    bool isBound(int port) const override { return network_.isBound(port); }

private:
    repeater::MemoryNetwork network_;
};

// Declared ahead because LoopbackEndpoint holds a reference to the network, whose private members
// it reaches as a friend.
class LoopbackNetwork;

// A real UDP endpoint, known to the tests by the port they named.
class LoopbackEndpoint final : public repeater::DatagramEndpoint {
public:
    explicit LoopbackEndpoint(LoopbackNetwork &network);
    ~LoopbackEndpoint() override;

    bool bind(int port) override;
    // Needs both a registered named port and an active real socket. After release, port_ is 0, so
    // the endpoint reports inactive even if its socket is still open.
    bool isActive() const override { return port_ > 0 && socket_->isActive(); }
    // Reports the named port, never the one the real socket holds.
    int localPort() const override { return port_; }
    void close() override;
    bool send(const QByteArray &datagram, const QString &host, int port) override;

    int realPort() const { return socket_->localPort(); }
    // Raised by inject and by a sender before the datagram is written. hasPending compares it with
    // receivedCount.
    int expectedCount = 0;
    int receivedCount = 0;

private:
    void release();

    LoopbackNetwork &network_;
    // The real endpoint, with its own receive loop: a link that rebinds
    // while it handles a datagram does so inside that loop.
    std::unique_ptr<repeater::DatagramEndpoint> socket_;
    int port_ = 0;
};

class LoopbackNetwork final : public TestNetwork {
public:
    LoopbackNetwork() { injector_.bind(QHostAddress::LocalHost, 0); }

    repeater::EndpointFactory endpoints() override
    {
        // Each endpoint keeps a reference back to this network, so the network must outlive every
        // endpoint made here.
        return [this] { return std::make_unique<LoopbackEndpoint>(*this); };
    }

    int deliverPending() override
    {
        const int before = delivered_;
        QElapsedTimer waited;
        waited.start();
        // Loopback delivers within microseconds; the bound is for a
        // datagram that never comes (which fails the test that waits).
        while (hasPending() && waited.elapsed() < 3000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        // One more pass handles whatever the last deliveries posted.
        QCoreApplication::processEvents();
        // processEvents leaves deleteLater deletions alone, so they are run here, before the
        // caller looks at the link.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // delivered_ only grows, so the difference is this call's deliveries, including datagrams
        // sent while waiting.
        return delivered_ - before;
    }

    bool hasPending() const override
    {
        // Datagrams sent to a port no endpoint holds are never counted, so they never hold up the
        // wait.
        for (const auto &endpoint : bound_) {
            if (endpoint && endpoint->receivedCount < endpoint->expectedCount)
                return true;
        }
        return false;
    }

    void inject(const QByteArray &datagram, int port) override
    {
        // A named port that no endpoint holds drops the datagram without counting it.
        if (LoopbackEndpoint *target = bound_.value(port)) {
            ++target->expectedCount;
            injector_.writeDatagram(datagram, QHostAddress::LocalHost, static_cast<quint16>(target->realPort()));
        }
    }

    const QList<Sent> &sent() const override { return sent_; }
    void clearSent() override { sent_.clear(); }
    bool isBound(int port) const override { return bound_.contains(port); }

private:
    friend class LoopbackEndpoint;
    QMap<int, LoopbackEndpoint *> bound_;
    QList<Sent> sent_;
    // Total receipts across all endpoints, raised in each endpoint's receive handler.
    int delivered_ = 0;
    // Ports handed out for bind(0) start here and only grow. They skip ports already registered,
    // so with 49152 taken the endpoint gets 49153 and the counter moves to 49154.
    int nextFreePort_ = 49152;
    QUdpSocket injector_;
};

LoopbackEndpoint::LoopbackEndpoint(LoopbackNetwork &network)
    : network_(network), socket_(repeater::udpEndpoints()())
{
    connect(socket_.get(), &DatagramEndpoint::received, this, [this](const QByteArray &datagram, const QString &) {
        ++receivedCount;
        ++network_.delivered_;
        emit received(datagram, QStringLiteral("127.0.0.1"));
    });
}

LoopbackEndpoint::~LoopbackEndpoint()
{
    // Unregisters the endpoint so the map keeps no pointer to a destroyed endpoint.
    release();
}

bool LoopbackEndpoint::bind(int port)
{
    // Releasing first means a rebind gives up the old named port. On any failure below, port_ is
    // therefore left at 0.
    release();
    if (port == 0) {
        while (network_.isBound(network_.nextFreePort_))
            ++network_.nextFreePort_;
        port = network_.nextFreePort_++;
    }
    // Fails on a port out of range, on a named port already registered, or when the real socket
    // cannot bind to a system-chosen port.
    if (port < 0 || port > 65535 || network_.isBound(port) || !socket_->bind(0))
        return false;
    network_.bound_.insert(port, this);
    port_ = port;
    return true;
}

void LoopbackEndpoint::close()
{
    release();
    socket_->close();
}

bool LoopbackEndpoint::send(const QByteArray &datagram, const QString &host, int port)
{
    if (!isActive() || port < 0 || port > 65535)
        return false;
    // Every send is recorded, even to a port no endpoint holds, and that case still returns true.
    network_.sent_.append({port_, host, port, datagram});
    // Every host is this one: the port alone picks the endpoint.
    if (LoopbackEndpoint *target = network_.bound_.value(port)) {
        ++target->expectedCount;
        return socket_->send(datagram, QStringLiteral("127.0.0.1"), target->realPort());
    }
    return true;
}

void LoopbackEndpoint::release()
{
    // Removes the entry only while it still points at this endpoint, so one endpoint never
    // unregisters another.
    if (port_ > 0 && network_.bound_.value(port_) == this)
        network_.bound_.remove(port_);
    port_ = 0;
}

} // namespace

std::unique_ptr<TestNetwork> makeNetwork(NetworkKind kind)
{
    // Any kind other than Memory yields the loopback network.
    if (kind == NetworkKind::Memory)
        return std::make_unique<MemoryTestNetwork>();
    return std::make_unique<LoopbackNetwork>();
}

} // namespace tivor::test
