// A bridge window model on a temporary settings file, its server on
// loopback at a free port, its deliveries recorded; and phones that
// connect to it over real sockets.
#pragma once

#include "recordingtargets.h"

#include "bridge/tfrmcelvox.h"
#include "platform/dialogs.h"
#include "platform/profilefile.h"
#include "support/fakeclock.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tivor::test {

// Runs the event loop until done() holds, at most timeoutMs of real time.
inline bool waitUntil(const std::function<bool()> &done, int timeoutMs = 5000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(200);
    }
    return true;
}

// Runs the event loop for a while.
inline void pump(int ms)
{
    waitUntil([] { return false; }, ms);
}

// A phone's connection; its state is read after running the event loop.
struct Phone {
    explicit Phone(quint16 port)
    {
        socket = std::make_unique<QTcpSocket>();
        QObject::connect(socket.get(), &QTcpSocket::disconnected, [this] { closed = true; });
        QObject::connect(socket.get(), &QTcpSocket::errorOccurred, [this] { closed = true; });
        socket->connectToHost(QHostAddress::LocalHost, port);
    }
    bool waitConnected()
    {
        return waitUntil([this] { return socket->state() == QAbstractSocket::ConnectedState; });
    }
    void send(const QByteArray &bytes)
    {
        // Before the connection is made the bytes wait in the socket.
        socket->write(bytes);
        if (socket->state() == QAbstractSocket::ConnectedState)
            socket->flush();
    }
    void sendLine(const QString &line) { send(line.toUtf8() + '\n'); }
    bool waitClosed(int timeoutMs = 5000)
    {
        return waitUntil([this] { return closed; }, timeoutMs);
    }

    std::unique_ptr<QTcpSocket> socket;
    bool closed = false;
};

class CelvoxFixture : public ::testing::Test {
protected:
    // clock: the fake clock unless a test needs real time.
    void create(Clock *clock = nullptr)
    {
        ASSERT_TRUE(dir.isValid());
        ProfileFile(settingsPath()).writeString(u"CELVOX", u"PORTA", u"0");
        targets.runAll();
        TfrmCelvox_Services services;
        services.clock = clock ? clock : &fakeClock;
        services.dialogs = &dialogs;
        services.targets = &targets;
        services.settingsPath = settingsPath();
        services.localAddress = [] { return QStringLiteral("127.0.0.1"); };
        form = std::make_unique<bridge::TfrmCelvox>(services);
        ASSERT_TRUE(form->server().isListening());
    }

    QString settingsPath() const { return dir.filePath("ConfigGlobal.ini"); }
    quint16 port() const { return form->server().port(); }

    std::unique_ptr<Phone> connectPhone()
    {
        auto phone = std::make_unique<Phone>(port());
        EXPECT_TRUE(phone->waitConnected());
        // Accepted by the server (the turn timer runs from here).
        return phone;
    }

    // Runs the event loop until the server has handled what was sent.
    bool settle(const std::function<bool()> &done) { return waitUntil(done); }

    using TfrmCelvox_Services = bridge::TfrmCelvox::Services;
    QTemporaryDir dir;
    FakeClock fakeClock;
    HeadlessDialogs dialogs;
    RecordingTargets targets;
    std::unique_ptr<bridge::TfrmCelvox> form;
};

} // namespace tivor::test
