// The networks a link's tests run on: the in-memory one, and real UDP
// sockets on loopback behind the same test-facing surface. Tests name
// ports freely (3821, 6511...); on loopback each is bound to a port the
// system chooses, and datagrams to a named port go to that socket, so
// the tests never collide with a program running on this machine.
#pragma once

#include "repeater/datagramendpoint.h"
#include "repeater/memorynetwork.h"

#include <QList>
#include <QMap>
#include <QUdpSocket>

#include <memory>
#include <string>

namespace tivor::test {

enum class NetworkKind { Memory, Loopback };

std::string networkName(NetworkKind kind);

class TestNetwork {
public:
    using Sent = repeater::MemoryNetwork::Sent;
    virtual ~TestNetwork() = default;

    virtual repeater::EndpointFactory endpoints() = 0;
    // Delivers what is on its way, including what is sent meanwhile;
    // returns how many datagrams were delivered.
    virtual int deliverPending() = 0;
    virtual bool hasPending() const = 0;
    // A datagram from outside (from 127.0.0.1) to a port.
    virtual void inject(const QByteArray &datagram, int port) = 0;
    virtual const QList<Sent> &sent() const = 0;
    virtual void clearSent() = 0;
    virtual bool isBound(int port) const = 0;
};

std::unique_ptr<TestNetwork> makeNetwork(NetworkKind kind);

} // namespace tivor::test
