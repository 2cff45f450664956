// The version table, row by row, with its service-pack and build rules.
#include "platform/windowsversion.h"

#include <gtest/gtest.h>

using tivor::OsVersionRecord;
using tivor::WindowsVersion;

namespace {

// One table row: the OS record, then the exact name and code it must give.
struct Row {
    OsVersionRecord record;
    const char *name;
    int code;
};

class WindowsVersionTest : public ::testing::TestWithParam<Row> {};

TEST_P(WindowsVersionTest, NameAndCode)
{
    const Row &row = GetParam();
    const auto v = WindowsVersion(row.record);
    EXPECT_EQ(v.name.toStdString(), row.name);
    EXPECT_EQ(v.code, row.code);
}

// Platform 1 rows give the 95/98/Millenium names and platform 2 rows the NT family; any other
// platform is "Plataforma Desconhecida", and an unlisted version "Versão Desconhecida". The code
// is 5 for XP, 6 for Vista, 7 for 7, 8 for 8, and 10 for every other row. The build keeps its low
// 16 bits: 0x040A07CE becomes 0x07CE, which is 1998, and 0x00010002 becomes 2. In these rows,
// service-pack text " A " on 4.10 gives "98 SE", while " B " or none gives plain 98.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsVersionTest,
    ::testing::Values(
        Row{{0, 3, 11, 0, {}}, "Windows 3.11 Build (xx) 0", 10},
        Row{{1, 4, 0, 950, {}}, "Windows 95 Build (xx) 950", 10},
        Row{{1, 4, 10, 0x040A07CE, " A "}, "Windows 98 SE Build (xx) 1998", 10},
        Row{{1, 4, 10, 1998, " B "}, "Windows 98 Build (xx) 1998", 10},
        Row{{1, 4, 10, 1998, {}}, "Windows 98 Build (xx) 1998", 10},
        Row{{1, 4, 90, 3000, {}}, "Windows Millenium Build (xx) 3000", 10},
        Row{{1, 4, 50, 1, {}}, "Versão Desconhecida Build (xx) 1", 10},
        Row{{2, 3, 51, 1057, {}}, "Windows NT 3.51 Build (xx) 1057", 10},
        Row{{2, 4, 0, 1381, "Service Pack 6"}, "Windows NT 4.0 Service Pack 6 Build (xx) 1381", 10},
        Row{{2, 5, 0, 2195, {}}, "Windows 2000 Build (xx) 2195", 10},
        Row{{2, 5, 1, 2600, "Service Pack 3"}, "Windows XP Service Pack 3 Build (xx) 2600", 5},
        Row{{2, 5, 1, 2600, {}}, "Windows XP Build (xx) 2600", 5},
        Row{{2, 6, 0, 6002, "Service Pack 2"}, "Windows Vista Service Pack 2 Build (xx) 6002", 6},
        Row{{2, 6, 1, 7601, "Service Pack 1"}, "Windows 7 Service Pack 1 Build (xx) 7601", 7},
        Row{{2, 6, 2, 9200, {}}, "Windows 8 Build (xx) 9200", 8},
        Row{{2, 5, 2, 3790, {}}, "Versão Desconhecida Build (xx) 3790", 10},
        Row{{2, 6, 3, 9600, {}}, "Versão Desconhecida Build (xx) 9600", 10},
        Row{{2, 10, 0, 19045, {}}, "Versão Desconhecida Build (xx) 19045", 10},
        // Only NT appends the service pack; the build keeps its low 16 bits.
        Row{{1, 4, 0, 0x00010002, "Service Pack 1"}, "Windows 95 Build (xx) 2", 10},
        Row{{3, 1, 0, 7, "x"}, "Plataforma Desconhecida Build (xx) 7", 10}));

TEST(WindowsVersion, ServicePackTextIsCutAt128Characters)
{
    // 200 characters of service-pack text go in, and only the first 128 appear in the name.
    const auto v = WindowsVersion(OsVersionRecord{2, 5, 1, 2600, QString(200, u'x')});
    EXPECT_EQ(v.name, "Windows XP " + QString(128, u'x') + " Build (xx) 2600");
}

TEST(WindowsVersion, LinuxReportsDistributionAndKernelAsNewest)
{
    // Built from the running system rather than a record, the version counts as newest, code 10,
    // and its name carries the kernel version.
    const auto v = WindowsVersion();
    EXPECT_EQ(v.code, 10);
    EXPECT_TRUE(v.name.contains(QSysInfo::kernelVersion()));
}

} // namespace
