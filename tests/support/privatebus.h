// A D-Bus session bus of the test's own: a dbus-daemon started for the
// fixture and ended with it, so window-bus tests never touch a real
// desktop and run the same everywhere.
#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace tivor::test {

class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus &) = delete;
    PrivateBus &operator=(const PrivateBus &) = delete;

    bool isRunning() const { return !address_.isEmpty(); }
    const QString &address() const { return address_; }
    // A connection of the test process to this bus.
    QDBusConnection connection() const;
    // The environment for child processes: this bus as their session bus.
    QProcessEnvironment environment() const;

private:
    QProcess daemon_;
    QString address_;
    QString connectionName_;
};

// The folder of the built programs and tools.
QString binDir();

} // namespace tivor::test
