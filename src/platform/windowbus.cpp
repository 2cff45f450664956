/*
 * Covers the client side of the window bus and the naming rule both sides share. windowServiceName
 * turns a case-folded class and window name into a bus name under kWindowServicePrefix.
 * RemoteWindow sends blocking method calls to the window object at kWindowPath and maps failed
 * replies to empty or false results. WindowBus finds windows by exact name or by listing every
 * registered name with the prefix. Both constructors call registerTypes, so WindowChildInfo can be
 * marshalled before any reply arrives.
 */
#include "windowbus.h"

#include "logging.h"

#include <QCryptographicHash>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>

namespace tivor {
namespace {

// Bus names are at most 255 characters; longer identities are hashed.
constexpr qsizetype kMaxElements = 200;

// Letters and digits stay; every other character becomes "_" and its four
// hex digits. The result is valid in bus names and object paths alike.
QString encode(const QString &text)
{
    QString out;
    // Case folding makes "Edit" and "EDIT" encode the same. For example, "Tv-1" becomes
    // "tv_002d1": '-' is U+002D.
    for (QChar c : text.toCaseFolded()) {
        const char16_t u = c.unicode();
        if ((u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9'))
            out += c;
        else
            out += QStringLiteral("_%1").arg(static_cast<uint>(u), 4, 16, QLatin1Char('0'));
    }
    return out;
}

} // namespace

QString windowServiceName(const QString &className, const QString &windowName)
{
    const QString c = encode(className);
    const QString n = encode(windowName);
    // When the two encoded parts together exceed 200 characters, the raw case-folded names are
    // hashed instead. They are joined by a newline and hashed with SHA-1, giving "h" and 40 hex
    // digits.
    if (c.size() + n.size() > kMaxElements) {
        const QByteArray digest = QCryptographicHash::hash(
            (className.toCaseFolded() + u'\n' + windowName.toCaseFolded()).toUtf8(),
            QCryptographicHash::Sha1);
        return QLatin1String(kWindowServicePrefix) + u'h' + QString::fromLatin1(digest.toHex());
    }
    // The letters 'c' and 'n' start each name element with a letter, as bus names require. Class
    // "Edit" and window "A" give "org.tivorline.Window.cedit.na".
    return QLatin1String(kWindowServicePrefix) + u'c' + c + QStringLiteral(".n") + n;
}

namespace {

void registerTypes()
{
    // A function-local static runs the registration once, even when several threads construct
    // objects at the same time.
    static const bool once = [] {
        qDBusRegisterMetaType<WindowChildInfo>();
        qDBusRegisterMetaType<QList<WindowChildInfo>>();
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace

QDBusArgument &operator<<(QDBusArgument &arg, const WindowChildInfo &child)
{
    arg.beginStructure();
    arg << child.className << child.text;
    arg.endStructure();
    return arg;
}

const QDBusArgument &operator>>(const QDBusArgument &arg, WindowChildInfo &child)
{
    arg.beginStructure();
    arg >> child.className >> child.text;
    arg.endStructure();
    return arg;
}

RemoteWindow::RemoteWindow(QDBusConnection connection, QString service)
    : connection_(std::move(connection)), service_(std::move(service))
{
    registerTypes();
}

QStringList RemoteWindow::identity() const
{
    const QDBusReply<QStringList> reply = connection_.call(
        QDBusMessage::createMethodCall(service_, QLatin1String(kWindowPath), QLatin1String(kWindowInterface),
                                       QStringLiteral("Identity")));
    // An invalid reply, or one without exactly two strings, becomes two empty strings. className
    // and windowName can therefore always index 0 and 1.
    return reply.isValid() && reply.value().size() == 2 ? reply.value() : QStringList{{}, {}};
}

QString RemoteWindow::className() const
{
    return identity().at(0);
}

QString RemoteWindow::windowName() const
{
    return identity().at(1);
}

qint64 RemoteWindow::ownerPid() const
{
    const QDBusReply<uint> pid = connection_.interface()->servicePid(service_);
    // An invalid reply, such as for a name no longer owned, gives 0.
    return pid.isValid() ? pid.value() : 0;
}

QList<WindowChildInfo> RemoteWindow::children() const
{
    const QDBusReply<QList<WindowChildInfo>> reply = connection_.call(
        QDBusMessage::createMethodCall(service_, QLatin1String(kWindowPath), QLatin1String(kWindowInterface),
                                       QStringLiteral("Children")));
    return reply.isValid() ? reply.value() : QList<WindowChildInfo>{};
}

int RemoteWindow::findChild(const QString &className, const std::optional<QString> &text) const
{
    // The child list is fetched once and searched locally. The returned index is the position the
    // owner's SetText and Click expect.
    const QList<WindowChildInfo> all = children();
    for (int i = 0; i < all.size(); ++i) {
        if (all[i].className.compare(className, Qt::CaseInsensitive) != 0)
            continue;
        // Without a text, any child of the class matches. With one, the text is compared
        // case-insensitively, like the class.
        if (!text || all[i].text.compare(*text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool RemoteWindow::setText(int child, const QString &text) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, QLatin1String(kWindowPath), QLatin1String(kWindowInterface), QStringLiteral("SetText"));
    call << child << text;
    const QDBusReply<bool> reply = connection_.call(call);
    // False covers a bus error as well as the owner's own false for an index out of range.
    return reply.isValid() && reply.value();
}

bool RemoteWindow::click(int child) const
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        service_, QLatin1String(kWindowPath), QLatin1String(kWindowInterface), QStringLiteral("Click"));
    call << child;
    const QDBusReply<bool> reply = connection_.call(call);
    return reply.isValid() && reply.value();
}

WindowBus::WindowBus(QDBusConnection connection, QString address)
    : connection_(std::move(connection)), address_(std::move(address))
{
    registerTypes();
}

WindowBus &WindowBus::session()
{
    // Initialised on the first call only, so the warning is logged at most once per process. The
    // object is kept even when it is not connected.
    static WindowBus bus = [] {
        QDBusConnection connection = QDBusConnection::sessionBus();
        if (!connection.isConnected()) {
            qCWarning(lcPlatform).noquote()
                << "No D-Bus session bus:" << connection.lastError().message()
                << "- window features are off: other programs cannot find this program's "
                   "windows, and it cannot reach theirs.";
        }
        // The address passes the same session bus on to the windows' own connections. When the
        // variable is empty, publish falls back to the default session bus.
        return WindowBus(connection, qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    }();
    return bus;
}

std::optional<RemoteWindow> WindowBus::FindWindow(const QString &className, const QString &windowName) const
{
    if (!isAvailable())
        return std::nullopt;
    const QString service = windowServiceName(className, windowName);
    // The name is checked once. The window can still go away afterwards, and later calls on the
    // RemoteWindow then fail.
    const QDBusReply<bool> registered = connection_.interface()->isServiceRegistered(service);
    if (!registered.isValid() || !registered.value())
        return std::nullopt;
    return RemoteWindow(connection_, service);
}

QList<RemoteWindow> WindowBus::windows() const
{
    QList<RemoteWindow> result;
    if (!isAvailable())
        return result;
    const QDBusReply<QStringList> names = connection_.interface()->registeredServiceNames();
    if (!names.isValid())
        return result;
    for (const QString &service : names.value()) {
        // Every registered name under the prefix counts as a window, in the order the bus lists
        // them.
        if (service.startsWith(QLatin1String(kWindowServicePrefix)))
            result.append(RemoteWindow(connection_, service));
    }
    return result;
}

} // namespace tivor
