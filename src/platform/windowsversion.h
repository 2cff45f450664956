// The description of the running system that start-up records in OSName
// and OSCode. The version table of the original platform is kept as a pure
// function of its version record, so every row stays testable; on Linux
// the query reports the distribution and kernel with the generation code
// 10, which takes the behaviour of the newest platforms wherever the
// programs test OSCode < 6.
#pragma once

#include <QString>

namespace tivor {

struct OsVersionRecord {
    int platformId = 0; // 0 Win32s, 1 Windows 9x, 2 NT
    int major = 0;
    int minor = 0;
    quint32 build = 0;
    QString servicePack;
};

struct OsVersion {
    QString name;
    int code = 10; // 5 XP, 6 Vista, 7, 8, 10 anything else
};

OsVersion WindowsVersion(const OsVersionRecord &record);

// The running system.
OsVersion WindowsVersion();

} // namespace tivor
