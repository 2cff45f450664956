// An in-process network of datagram endpoints, for tests: ports are
// bound in a table, every datagram sent is recorded, and delivery happens
// only when the test asks, in the order the datagrams were sent.
#pragma once

#include "datagramendpoint.h"

#include <QList>
#include <QMap>
#include <QPointer>

namespace tivor::repeater {

class MemoryNetwork {
public:
    struct Sent {
        int fromPort;
        QString host;
        int port;
        QByteArray datagram;
        QString fromHost = QStringLiteral("127.0.0.1");
    };

    EndpointFactory endpoints();

    // Delivers every pending datagram, including those sent while
    // delivering; returns how many were delivered.
    int deliverPending(int limit = 100'000);
    bool hasPending() const { return !pending_.isEmpty(); }

    // Puts a datagram from outside on the wire to a port.
    void inject(const QByteArray &datagram, int port, const QString &fromHost = QStringLiteral("127.0.0.1"));

    const QList<Sent> &sent() const { return sent_; }
    void clearSent() { sent_.clear(); }
    bool isBound(int port) const { return bound_.contains(port) && bound_.value(port); }

private:
    friend class MemoryEndpoint;
    QMap<int, QPointer<DatagramEndpoint>> bound_;
    QList<Sent> sent_;
    QList<Sent> pending_;
    int nextFreePort_ = 49152;
};

} // namespace tivor::repeater
