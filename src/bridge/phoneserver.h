// The TCP server the phone app talks to: two bindings (this computer's
// address on a port the system chooses, and every address on the
// configured port), connections served by the event loop, one line per
// turn.
//
// A turn waits up to 350 ms for a line to start; a line that has started
// is waited for until its line feed. Each whole line goes to the handler,
// which says whether the connection stays open. What a phone or a network
// scan can do to the server is bounded: at most 64 connections (the rest
// are closed as soon as they are accepted), a line of at most 64 KiB, a
// started line finished within 5 s, and a line that is not UTF-8 text or
// holds a NUL byte closes its connection without reaching the handler.
#pragma once

#include "phoneline.h"

#include "platform/clock.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>
#include <vector>

class QTcpServer;

namespace tivor::bridge {

class PhoneConnection;

class PhoneServer : public QObject {
    Q_OBJECT
public:
    struct Limits {
        int maxConnections = 64;
        int turnWaitMs = 350;
        int lineCompletionMs = 5000;
        qsizetype maxLineBytes = kMaxLineBytes;
    };
    // Gets one decoded, trimmed line; returns true to keep the connection.
    using Handler = std::function<bool(const QString &line)>;

    explicit PhoneServer(Clock &clock, QObject *parent = nullptr);
    PhoneServer(Clock &clock, Limits limits, QObject *parent = nullptr);
    ~PhoneServer() override;

    void setHandler(Handler handler) { handler_ = std::move(handler); }

    // Stops, then listens on local (port chosen by the system) and on
    // every address at port. False when either binding fails; the server
    // is then stopped.
    bool listen(const QHostAddress &local, quint16 port);
    void stop();
    bool isListening() const;
    int bindingCount() const;
    // The port of the every-address binding (0 when stopped).
    quint16 port() const;
    // The port of the binding on this computer's address.
    quint16 localPort() const;

    int connectionCount() const { return static_cast<int>(connections_.size()); }
    qint64 refusedCount() const { return refused_; }
    qint64 rejectedLineCount() const { return rejectedLines_; }

signals:
    void connectionCountChanged(int count);

private:
    friend class PhoneConnection;
    void acceptPending(QTcpServer *server);
    void finished(PhoneConnection *connection);
    bool handleLine(PhoneConnection *connection, QByteArrayView bytes);
    void reject(const char *why);

    Clock &clock_;
    Limits limits_;
    Handler handler_;
    std::vector<QTcpServer *> servers_;
    std::vector<PhoneConnection *> connections_;
    qint64 refused_ = 0;
    qint64 rejectedLines_ = 0;
    qint64 lastRejectLogMs_ = -1'000'000;
    qint64 unloggedRejects_ = 0;
};

} // namespace tivor::bridge
