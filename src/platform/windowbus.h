// The window bus: how the programs find each other's windows, fill their
// text boxes and press their buttons, on the D-Bus session bus.
//
// A program publishes a window (PublishedWindow) on a connection of its
// own, under a bus name derived from its class and window name,
// case-folded, so FindWindow matches names case-insensitively. The window
// object, at "/org/tivorline/Window", offers the interface
// "org.tivorline.Window":
//   Identity() -> as        [class name, window name]
//   Children() -> a(ss)     (class, text) of each child, in order
//   SetText(i child, s text) -> b
//   Click(i child) -> b
// SetText and Click are synchronous: the receiver's handler has run when
// the call returns. The owner's process id comes from the bus itself.
//
// Without a session bus the programs still run; one warning is logged and
// every window feature does nothing.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

class QDBusArgument;

namespace tivor {

struct WindowChildInfo {
    QString className;
    QString text;
};

QDBusArgument &operator<<(QDBusArgument &arg, const WindowChildInfo &child);
const QDBusArgument &operator>>(const QDBusArgument &arg, WindowChildInfo &child);

inline constexpr char kWindowInterface[] = "org.tivorline.Window";
inline constexpr char kWindowServicePrefix[] = "org.tivorline.Window.";
inline constexpr char kWindowPath[] = "/org/tivorline/Window";

// The bus name of a window with this class and name.
QString windowServiceName(const QString &className, const QString &windowName);

class RemoteWindow {
public:
    RemoteWindow(QDBusConnection connection, QString service);

    const QString &service() const { return service_; }
    QString className() const;
    QString windowName() const;
    // 0 when the owner is gone.
    qint64 ownerPid() const;

    QList<WindowChildInfo> children() const;
    // The first child of this class (and, when given, with exactly this
    // text); -1 when there is none.
    int findChild(const QString &className, const std::optional<QString> &text = {}) const;

    bool setText(int child, const QString &text) const;
    bool click(int child) const;

private:
    QStringList identity() const;

    QDBusConnection connection_;
    QString service_;
};

class WindowBus {
public:
    // address: the bus address, for the connections of published windows.
    WindowBus(QDBusConnection connection, QString address);

    // The session bus of this process; warns once when there is none.
    static WindowBus &session();

    bool isAvailable() const { return connection_.isConnected(); }
    // Where published windows connect: the same bus as this one.
    QString address() const { return address_; }
    QDBusConnection connection() const { return connection_; }

    std::optional<RemoteWindow> FindWindow(const QString &className, const QString &windowName) const;
    // Every published window.
    QList<RemoteWindow> windows() const;

private:
    QDBusConnection connection_;
    QString address_;
};

} // namespace tivor

Q_DECLARE_METATYPE(tivor::WindowChildInfo)
