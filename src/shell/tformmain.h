// TFormMain: the values start-up fixes for the whole program — the title
// and version, the description of the system, the program folder and the
// three settings files, opened once and kept to the end.
#pragma once

#include "platform/profilefile.h"
#include "platform/windowsversion.h"

#include <QString>

namespace tivor::shell {

class TFormMain {
public:
    TFormMain();

    static constexpr const char *kAppTitle = "PlugIn Tivor Repeaters - FSK / DTMF [Versão 2.0.1.9a]";
    static constexpr const char *kAppVersion = "2.0.1.9a";

    QString AppTitle() const { return QString::fromUtf8(kAppTitle); }
    QString AppVersion() const { return QString::fromLatin1(kAppVersion); }
    const OsVersion &os() const { return os_; } // OSName, OSCode
    const QString &programFolder() const { return programFolder_; }

    ProfileFile config;
    ProfileFile configGlobal;
    ProfileFile configIp;

private:
    OsVersion os_;
    QString programFolder_;
};

} // namespace tivor::shell
