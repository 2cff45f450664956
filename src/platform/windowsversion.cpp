/*
 * Turns a platform version record into a display name and a generation code. The platform id
 * selects the branch: a fixed name, a minor-version table for the 9x line, or ntVersion for NT,
 * which alone appends the service pack. Every name ends with the low 16 bits of the build. The
 * overload without a record instead reports Qt's product and kernel strings with code 10.
 */
#include "windowsversion.h"

#include <QSysInfo>

namespace tivor {
namespace {

const QString kUnknown = QStringLiteral("Versão Desconhecida");

OsVersion ntVersion(int major, int minor)
{
    // Any NT 3.x or 4.x is named from its own numbers, e.g. "Windows NT 4.0", with code 10.
    if (major == 3 || major == 4)
        return {QStringLiteral("Windows NT %1.%2").arg(major).arg(minor), 10};
    if (major == 5 && minor == 0)
        return {QStringLiteral("Windows 2000"), 10};
    if (major == 5 && minor == 1)
        return {QStringLiteral("Windows XP"), 5};
    if (major == 6 && minor == 0)
        return {QStringLiteral("Windows Vista"), 6};
    if (major == 6 && minor == 1)
        return {QStringLiteral("Windows 7"), 7};
    if (major == 6 && minor == 2)
        return {QStringLiteral("Windows 8"), 8};
    // NT versions missing from the table get the unknown name and code 10.
    return {kUnknown, 10};
}

} // namespace

OsVersion WindowsVersion(const OsVersionRecord &record)
{
    // The service pack text is capped at 128 characters before any use.
    const QString servicePack = record.servicePack.left(128);
    OsVersion v;
    switch (record.platformId) {
    case 0:
        v.name = QStringLiteral("Windows 3.11");
        break;
    // For 9x, a service pack whose second character is 'A' (such as " A") marks 98 SE. The 9x and
    // 3.11 names keep the default code 10.
    case 1:
        if (record.minor == 0)
            v.name = QStringLiteral("Windows 95");
        else if (record.minor == 10)
            v.name = servicePack.size() >= 2 && servicePack[1] == u'A' ? QStringLiteral("Windows 98 SE")
                                                                       : QStringLiteral("Windows 98");
        else if (record.minor == 90)
            v.name = QStringLiteral("Windows Millenium");
        else
            v.name = kUnknown;
        break;
    case 2:
        v = ntVersion(record.major, record.minor);
        if (!servicePack.isEmpty())
            v.name += u' ' + servicePack;
        break;
    default:
        v.name = QStringLiteral("Plataforma Desconhecida");
        break;
    }
    // Only the low 16 bits of the build are shown. NT 5.1 with build 0x04000A28 and no service
    // pack gives "Windows XP Build (xx) 2600", code 5.
    v.name += QStringLiteral(" Build (xx) ") + QString::number(record.build & 0xFFFFu);
    return v;
}

OsVersion WindowsVersion()
{
    return {QSysInfo::prettyProductName() + QStringLiteral(" - ") + QSysInfo::kernelType()
                + u' ' + QSysInfo::kernelVersion(),
            10};
}

} // namespace tivor
