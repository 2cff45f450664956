/*
 * Listens for phones on two QTcpServer bindings and serves each accepted socket through a
 * PhoneConnection. A PhoneConnection buffers bytes and cuts them at '\n', passing each line to
 * PhoneServer::handleLine, which decodes it and asks the handler whether to keep the connection. A
 * single-shot timer per connection bounds both the wait for a line to start and the wait for it to
 * finish. Closing a connection calls finished, which removes it from connections_ and deletes it
 * later. reject counts refused lines and rate-limits their warnings.
 */
#include "phoneserver.h"

#include "logging.h"
#include "phoneline.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace tivor::bridge {

// One phone's connection: its unfinished line and the timer of its turn.
class PhoneConnection : public QObject {
public:
    // The server is the parent, and limits_ refers to the server's own Limits, which therefore
    // outlive the connection.
    PhoneConnection(PhoneServer &server, QTcpSocket *socket, Clock &clock, const PhoneServer::Limits &limits)
        : QObject(&server)
        , server_(server)
        , socket_(socket)
        , limits_(limits)
        , timer_(clock.createTimer(this))
    {
        // Reparented so the socket is deleted along with its connection.
        socket_->setParent(this);
        // Qt reads no more than one line's worth ahead of us.
        socket_->setReadBufferSize(limits_.maxLineBytes);
        timer_->setSingleShot(true);
        // One timeout closes the connection, whether it was waiting for a line to start or to
        // finish.
        connect(timer_, &Timer::timeout, this, [this] { close(); });
        connect(socket_, &QTcpSocket::readyRead, this, &PhoneConnection::read);
        connect(socket_, &QTcpSocket::disconnected, this, &PhoneConnection::close);
        connect(socket_, &QTcpSocket::errorOccurred, this, &PhoneConnection::close);
    }

    void start()
    {
        timer_->start(limits_.turnWaitMs);
        // Bytes that came with the connection itself.
        if (socket_->bytesAvailable() > 0)
            read();
    }

    void close()
    {
        // close can be reached from the timer, disconnected, errorOccurred and read. The guard
        // makes every call after the first do nothing, so finished runs once.
        if (closed_)
            return;
        closed_ = true;
        timer_->stop();
        pending_.clear();
        socket_->abort();
        server_.finished(this);
    }

private:
    void read()
    {
        while (!closed_ && socket_->bytesAvailable() > 0) {
            // Records whether a partial line was already waiting before this read; the timer
            // choice below depends on it.
            const bool hadPart = !pending_.isEmpty();
            pending_ += socket_->read(limits_.maxLineBytes);
            qsizetype at = 0;
            while (!closed_) {
                const qsizetype end = pending_.indexOf('\n', at);
                if (end < 0)
                    break;
                // The length counts the line feed, and the buffer can reach nearly twice the
                // limit. For example, a limit of 65536 allows 65535 bytes plus '\n'.
                if (end - at + 1 > limits_.maxLineBytes) {
                    server_.reject("a line longer than the limit");
                    close();
                    return;
                }
                // The view points into pending_, so the handler must finish with it before
                // pending_ is changed. Here the handler runs synchronously.
                const bool keep = server_.handleLine(this, QByteArrayView(pending_).sliced(at, end - at));
                at = end + 1;
                // The loop stops at the next check of closed_, and close has already cleared
                // pending_.
                if (!keep)
                    close();
            }
            if (closed_)
                return;
            pending_.remove(0, at);
            // An unfinished remainder already at the limit can only become an over-long line once
            // its '\n' arrives.
            if (pending_.size() >= limits_.maxLineBytes) {
                server_.reject("a line longer than the limit");
                close();
                return;
            }
            // A line that has started is waited for until its end, within
            // a bound; a finished turn waits for the next line to start.
            if (pending_.isEmpty())
                timer_->start(limits_.turnWaitMs);
            else if (!hadPart || at > 0)
                timer_->start(limits_.lineCompletionMs);
        }
    }

    PhoneServer &server_;
    QTcpSocket *socket_;
    const PhoneServer::Limits &limits_;
    Timer *timer_;
    QByteArray pending_;
    bool closed_ = false;
};

PhoneServer::PhoneServer(Clock &clock, QObject *parent)
    : PhoneServer(clock, Limits {}, parent)
{
}

PhoneServer::PhoneServer(Clock &clock, Limits limits, QObject *parent)
    : QObject(parent)
    , clock_(clock)
    , limits_(limits)
{
}

PhoneServer::~PhoneServer()
{
    stop();
}

bool PhoneServer::listen(const QHostAddress &local, quint16 port)
{
    // Stopping first lets listen be called again to move to a new port.
    stop();
    // The local binding comes first, so servers_[0] is local and servers_[1] is every-address;
    // port and localPort rely on this.
    const std::pair<QHostAddress, quint16> bindings[]
        = { { local, 0 }, { QHostAddress(QHostAddress::Any), port } };
    for (const auto &[address, number] : bindings) {
        auto *server = new QTcpServer(this);
        // Every connection of a burst waits in the queue instead of being
        // dropped by the system before it is accepted (and counted).
        server->setListenBacklogSize(1024);
        connect(server, &QTcpServer::newConnection, this, [this, server] { acceptPending(server); });
        // The server is stored before listen, so a failed one is deleted by stop along with any
        // that already succeeded.
        servers_.push_back(server);
        if (!server->listen(address, number)) {
            qCWarning(lcBridge) << "cannot listen on" << address.toString() << number
                                << server->errorString();
            stop();
            return false;
        }
    }
    return true;
}

void PhoneServer::stop()
{
    for (QTcpServer *server : servers_) {
        server->close();
        server->deleteLater();
    }
    servers_.clear();
    // A stopped server serves no one: its open connections end too.
    const std::vector<PhoneConnection *> open = connections_;
    for (PhoneConnection *connection : open)
        connection->close();
}

bool PhoneServer::isListening() const
{
    return !servers_.empty();
}

int PhoneServer::bindingCount() const
{
    return static_cast<int>(servers_.size());
}

quint16 PhoneServer::port() const
{
    // Both bindings exist only after a successful listen; after a failure stop leaves none.
    return servers_.size() == 2 ? servers_[1]->serverPort() : 0;
}

quint16 PhoneServer::localPort() const
{
    return servers_.empty() ? 0 : servers_[0]->serverPort();
}

void PhoneServer::acceptPending(QTcpServer *server)
{
    // Drains every pending socket. Sockets beyond maxConnections are counted, aborted and never
    // wrapped in a connection.
    while (QTcpSocket *socket = server->nextPendingConnection()) {
        if (connectionCount() >= limits_.maxConnections) {
            ++refused_;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto *connection = new PhoneConnection(*this, socket, clock_, limits_);
        connections_.push_back(connection);
        emit connectionCountChanged(connectionCount());
        // start may read and close at once, so a second count signal can follow right away.
        connection->start();
    }
}

void PhoneServer::finished(PhoneConnection *connection)
{
    const auto at = std::find(connections_.begin(), connections_.end(), connection);
    // An unknown or already removed connection is ignored.
    if (at == connections_.end())
        return;
    connections_.erase(at);
    // Deleted later because finished runs inside the connection's own close, often from its read
    // or a signal handler.
    connection->deleteLater();
    emit connectionCountChanged(connectionCount());
}

bool PhoneServer::handleLine(PhoneConnection *, QByteArrayView bytes)
{
    const std::optional<QString> line = decodePhoneLine(bytes);
    if (!line) {
        reject("a line that is not UTF-8 text or holds a NUL byte");
        return false;
    }
    // With no handler set, every decoded line closes its connection.
    return handler_ ? handler_(*line) : false;
}

void PhoneServer::reject(const char *why)
{
    ++rejectedLines_;
    // At most one warning a second, with the count of those left out.
    const qint64 now = clock_.monotonicMs();
    // lastRejectLogMs_ starts far in the past, so the first reject is always logged. For example,
    // rejects at 0, 300, 800 and 1200 ms log at 0 ms ("0 more") and at 1200 ms ("2 more").
    if (now - lastRejectLogMs_ < 1000) {
        ++unloggedRejects_;
        return;
    }
    qCWarning(lcBridge, "phone connection closed: %s (%lld more since the last warning)", why,
        static_cast<long long>(unloggedRejects_));
    lastRejectLogMs_ = now;
    unloggedRejects_ = 0;
}

} // namespace tivor::bridge
