// The program, system and drive-root folders and the mapping of stored
// paths of the original platform.
#include "platform/folders.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

// Each test starts with TIVORLINE_HOME and TIVORLINE_DRIVE_ROOT pointing at two fresh temporary
// folders, and TearDown puts all three variables back as they were, so a test neither sees nor
// leaks the machine's own overrides.
class FoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old values are saved before anything changes them, TIVORLINE_SYSTEM_DIR included,
        // although SetUp never sets it, because a test may set it later.
        for (const char *name : {"TIVORLINE_HOME", "TIVORLINE_SYSTEM_DIR", "TIVORLINE_DRIVE_ROOT"})
            saved_.append({name, qgetenv(name)});
        qputenv("TIVORLINE_HOME", home.path().toLocal8Bit());
        qputenv("TIVORLINE_DRIVE_ROOT", root.path().toLocal8Bit());
    }
    void TearDown() override
    {
        for (const auto &[name, value] : saved_) {
            // qgetenv gives a null array for an unset variable, so a null saved value means it was
            // unset and must be removed again rather than set to empty.
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }
    QTemporaryDir home, root;
    QList<std::pair<const char *, QByteArray>> saved_;
};

TEST_F(FoldersTest, OverridesEndWithSlash)
{
    EXPECT_EQ(folders::programFolder(), home.path() + "/");
    EXPECT_EQ(folders::driveRoot(), root.path() + "/");
    // The system folder is given with its trailing slash already, and the result must not gain a
    // second one.
    qputenv("TIVORLINE_SYSTEM_DIR", (home.path() + "/sys/").toLocal8Bit());
    EXPECT_EQ(folders::systemFolder(), home.path() + "/sys/");
}

TEST_F(FoldersTest, DefaultsWithoutOverrides)
{
    // All three overrides are removed, so each folder falls back to its default; TearDown still
    // restores them afterwards.
    qunsetenv("TIVORLINE_HOME");
    qunsetenv("TIVORLINE_SYSTEM_DIR");
    qunsetenv("TIVORLINE_DRIVE_ROOT");
    // The build folder is writable, so the executable's folder it is.
    EXPECT_EQ(folders::programFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(folders::systemFolder(), QCoreApplication::applicationDirPath() + "/");
    EXPECT_EQ(folders::driveRoot(), QDir::homePath() + "/");
}

TEST_F(FoldersTest, MapsStoredPaths)
{
    const QString r = root.path() + "/";
    const QString h = home.path() + "/";
    // Drive-letter paths in either case, such as C: or d:, map under the drive root. A relative
    // stored path lands under the program folder, and an absolute Unix path comes back unchanged.
    const std::pair<QString, QString> rows[] = {
        {"C:\\BinaLinha1.txt", r + "BinaLinha1.txt"},
        {"c:\\Sistema\\Bina\\numero.txt", r + "Sistema/Bina/numero.txt"},
        {"D:/MP3/", r + "MP3/"},
        {"MP3\\Linha1(Loja)\\", h + "MP3\\Linha1(Loja)\\"},
        {"/var/tmp/x.txt", "/var/tmp/x.txt"},
    };
    for (const auto &[stored, expected] : rows) {
        QString want = expected;
        // Expectations may be written with backslashes; they become slashes before comparing, so
        // "MP3\Linha1(Loja)\" is expected as h + "MP3/Linha1(Loja)/".
        want.replace(u'\\', u'/');
        EXPECT_EQ(folders::mapStoredPath(stored), want) << qPrintable(stored);
    }
}

} // namespace
