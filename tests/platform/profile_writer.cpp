// Test helper: writes one settings file from a second process.
//   profile_writer PATH SECTION N   writes keys K0..K(N-1) = 0..N-1, one write each
//   profile_writer PATH SECTION 0   rewrites 200 keys with a rising generation until killed
#include "platform/profilefile.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
    if (argc != 4)
        return 2;
    tivor::ProfileFile file(QString::fromLocal8Bit(argv[1]));
    const QString section = QString::fromLocal8Bit(argv[2]);
    const int count = std::atoi(argv[3]);
    if (count > 0) {
        for (int i = 0; i < count; ++i) {
            if (!file.writeInteger(section, QStringLiteral("K%1").arg(i), i).ok()) {
                std::fprintf(stderr, "write %d failed\n", i);
                return 1;
            }
        }
        return 0;
    }
    for (int generation = 0; generation < 1'000'000; ++generation) {
        file.update([&](tivor::ProfileDocument &doc) {
            for (int k = 0; k < 200; ++k)
                doc.setValue(section, QStringLiteral("Key%1").arg(k), QString::number(generation));
        });
    }
    return 0;
}
