/*
 * Runs a dbus-daemon of its own for each instance and makes a Qt D-Bus connection to it. The
 * daemon's first printed line is taken as the bus address, and the connection is registered under
 * a name unique within the process. If the daemon does not start, the address stays empty,
 * isRunning() is false and no connection is made. The destructor drops the connection and kills
 * the daemon.
 */
#include "privatebus.h"

#include <QCoreApplication>
#include <QDir>

namespace tivor::test {

PrivateBus::PrivateBus()
{
    daemon_.setProgram(QStringLiteral("dbus-daemon"));
    daemon_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                          QStringLiteral("--print-address=1")});
    daemon_.start();
    if (!daemon_.waitForStarted(5000))
        return;
    // The daemon prints its address as its first line.
    while (!daemon_.canReadLine() && daemon_.waitForReadyRead(5000)) {
    }
    address_ = QString::fromLocal8Bit(daemon_.readLine()).trimmed();
    static int serial = 0;
    connectionName_ = QStringLiteral("test-bus-%1").arg(serial++);
    QDBusConnection::connectToBus(address_, connectionName_);
}

PrivateBus::~PrivateBus()
{
    // The name is empty only when the daemon never started.
    if (!connectionName_.isEmpty())
        QDBusConnection::disconnectFromBus(connectionName_);
    daemon_.kill();
    daemon_.waitForFinished(5000);
}

QDBusConnection PrivateBus::connection() const
{
    return QDBusConnection(connectionName_);
}

QProcessEnvironment PrivateBus::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address_);
    return env;
}

QString binDir()
{
    const QString fromEnv = qEnvironmentVariable("TIVOR_BIN_DIR");
    // TIVOR_BIN_DIR takes precedence when set; otherwise the folder of the running test program is
    // used.
    return fromEnv.isEmpty() ? QCoreApplication::applicationDirPath() : fromEnv;
}

} // namespace tivor::test
