// Starting with the desktop session: the entry in the user's autostart
// folder, switched on and off, and an entry the user hid.
#include "platform/autostart.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

TEST(AutostartTest, TheEntryIsWrittenAndRemovedInTheUsersAutostartFolder)
{
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    Autostart autostart("tivorline", "Tivorline", "Identificação de chamadas", "/opt/Tivor line/bin/tivorline");
    EXPECT_EQ(autostart.entryPath(), config.path() + "/autostart/tivorline.desktop");
    EXPECT_FALSE(autostart.isEnabled());

    ASSERT_TRUE(autostart.setEnabled(true));
    EXPECT_TRUE(autostart.isEnabled());
    QFile entry(autostart.entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(entry.readAll());
    entry.close();
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Tivorline\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/Tivor line/bin/tivorline\"\n")) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("\nComment=Identificação de chamadas\n")));

    // The user hid it in the desktop's settings: off.
    ASSERT_TRUE(entry.open(QIODevice::Append));
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_FALSE(autostart.isEnabled());

    ASSERT_TRUE(autostart.setEnabled(false));
    EXPECT_FALSE(QFile::exists(autostart.entryPath()));
    EXPECT_TRUE(autostart.setEnabled(false)); // already off
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

// The program's path as the desktop reads it back from Exec: quoted,
// with the characters the format gives a meaning escaped.
TEST(AutostartTest, ThePathIsEscapedAsTheDesktopEntryFormatAsks)
{
    QTemporaryDir config;
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    const struct {
        const char *path;
        const char *exec;
    } rows[] = {
        {"/usr/bin/tivorline", R"(Exec="/usr/bin/tivorline")"},
        {"/home/ana/R$ 100%/tivorline", R"(Exec="/home/ana/R\\$ 100%%/tivorline")"},
        {"/opt/\"a\"`b`/tivorline", R"(Exec="/opt/\\"a\\"\\`b\\`/tivorline")"},
        {"/opt/a\\b/tivorline", R"(Exec="/opt/a\\\\b/tivorline")"},
    };
    for (const auto &row : rows) {
        Autostart autostart("tivorline", "Tivorline", "x", QString::fromUtf8(row.path));
        ASSERT_TRUE(autostart.setEnabled(true));
        QFile entry(autostart.entryPath());
        ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
        EXPECT_TRUE(entry.readAll().split('\n').contains(row.exec)) << row.path;
    }
    if (saved.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", saved);
}

} // namespace
