// Where a link's datagrams come and go. UdpEndpoint is the real one;
// MemoryNetwork gives endpoints that talk inside one process, so protocol
// tests run without sockets and see every byte sent.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace tivor::repeater {

class DatagramEndpoint : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Binds to the port on every local address, without sharing it with
    // another socket; 0 lets the system choose. False when in use.
    virtual bool bind(int port) = 0;
    virtual bool isActive() const = 0;
    // The port bound (the one the system chose for 0); 0 when not active.
    virtual int localPort() const = 0;
    // Stops receiving and frees the port at once; the object may still be
    // on the call stack (a datagram being delivered), so it is deleted
    // later by its owner, never inside its own signal.
    virtual void close() = 0;
    // Sends one datagram; false on a failure known at once.
    virtual bool send(const QByteArray &datagram, const QString &host, int port) = 0;

signals:
    // Each datagram whole, whatever its size, with the address it came from.
    void received(const QByteArray &datagram, const QString &source);
};

using EndpointFactory = std::function<std::unique_ptr<DatagramEndpoint>()>;

EndpointFactory udpEndpoints();

} // namespace tivor::repeater
