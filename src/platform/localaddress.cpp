/*
 * Finds the IPv4 address to announce. It first asks the kernel's routing table which interface
 * carries the default route, then tries that interface in Qt's interface list, then any interface
 * that is up and not loopback, and finally falls back to the loopback literal.
 */
#include "localaddress.h"

#include <QFile>
#include <QNetworkInterface>

namespace tivor {
namespace {

// The interface of the IPv4 default route, from the kernel's table.
QString defaultRouteInterface()
{
    QFile routes(QStringLiteral("/proc/net/route"));
    if (!routes.open(QIODevice::ReadOnly))
        return {};
    // At most 256 lines are read. The header line never matches, because its second field is a
    // column title.
    for (int i = 0; i < 256 && !routes.atEnd(); ++i) {
        const QList<QByteArray> fields = routes.readLine().simplified().split(' ');
        // A destination of all zero hex digits marks a default route, and the first field of that
        // line is the interface name.
        if (fields.size() > 2 && fields[1] == "00000000")
            return QString::fromLatin1(fields[0]);
    }
    return {};
}

QString firstAddress(const QNetworkInterface &iface)
{
    const auto flags = iface.flags();
    if (!flags.testFlag(QNetworkInterface::IsUp) || flags.testFlag(QNetworkInterface::IsLoopBack))
        return {};
    for (const QNetworkAddressEntry &entry : iface.addressEntries()) {
        const QHostAddress ip = entry.ip();
        if (ip.protocol() == QAbstractSocket::IPv4Protocol && !ip.isLoopback())
            return ip.toString();
    }
    return {};
}

} // namespace

QString localIPv4Address()
{
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    const QString preferred = defaultRouteInterface();
    for (const QNetworkInterface &iface : all) {
        if (iface.name() == preferred) {
            if (QString ip = firstAddress(iface); !ip.isEmpty())
                return ip;
        }
    }
    for (const QNetworkInterface &iface : all) {
        if (QString ip = firstAddress(iface); !ip.isEmpty())
            return ip;
    }
    return QStringLiteral("127.0.0.1");
}

} // namespace tivor
