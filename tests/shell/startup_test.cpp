// Starting the program as a user does: two real processes on a bus of the
// test's own, the "-REBOOT" start, missing and unregistered control files.
#include "support/privatebus.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

class Startup : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(bus.isRunning());
        ASSERT_TRUE(dir.isValid());
        env = bus.environment();
        env.insert("TIVORLINE_HOME", dir.path() + "/");
        env.insert("TIVORLINE_DRIVE_ROOT", dir.path());
        env.insert("TIVORLINE_SYSTEM_DIR", test::binDir());
        env.insert("TIVORLINE_REGISTRY", dir.filePath("registry.ini"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }
    void TearDown() override
    {
        for (auto &p : running) {
            p->kill();
            p->waitForFinished(5000);
        }
    }

    QProcess &start(const QStringList &args = {})
    {
        running.push_back(std::make_unique<QProcess>());
        QProcess &p = *running.back();
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(test::binDir() + "/tivorline", args);
        return p;
    }
    // Runs one start to its end; its output is kept.
    int run(const QStringList &args = {})
    {
        QProcess &p = start(args);
        EXPECT_TRUE(p.waitForFinished(30'000));
        output = QString::fromUtf8(p.readAll());
        return p.exitCode();
    }
    void registerControls()
    {
        for (const char *plugin : {"td.tvx", "sp.tvx", "we.tvx"}) {
            QProcess r;
            r.setProcessEnvironment(env);
            r.start(test::binDir() + "/tivor-regsvr", {test::binDir() + "/" + plugin, "/s"});
            ASSERT_TRUE(r.waitForFinished(10'000));
            ASSERT_EQ(r.exitCode(), 0);
        }
    }
    // Whether the process is still running after a while.
    static bool stillRuns(QProcess &p, int ms) { return !p.waitForFinished(ms); }

    test::PrivateBus bus;
    QTemporaryDir dir;
    QProcessEnvironment env;
    std::vector<std::unique_ptr<QProcess>> running;
    QString output;
};

TEST_F(Startup, ASecondStartEndsSilentlyAndRebootReplacesTheRunningOne)
{
    registerControls();
    QProcess &first = start();
    ASSERT_TRUE(stillRuns(first, 1500)) << first.readAll().toStdString();
    EXPECT_EQ(run(), 0);
    EXPECT_FALSE(output.contains("message box"));
    EXPECT_TRUE(stillRuns(first, 100));

    QProcess &second = start({"-REBOOT"});
    EXPECT_TRUE(first.waitForFinished(10'000)); // ended by the new start
    EXPECT_TRUE(stillRuns(second, 1500));
    second.terminate(); // the end of the session
    ASSERT_TRUE(second.waitForFinished(10'000));
    EXPECT_EQ(second.exitCode(), 4);
}

TEST_F(Startup, WithoutASessionBusALockFileKeepsOneInstance)
{
    registerControls();
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + dir.filePath("no-bus"));
    QProcess &first = start();
    ASSERT_TRUE(stillRuns(first, 1500)) << first.readAll().toStdString();
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(stillRuns(first, 100));
}

TEST_F(Startup, MissingControlFilesAreNamedAllThree)
{
    env.insert("TIVORLINE_SYSTEM_DIR", dir.path() + "/");
    EXPECT_EQ(run(), 1);
    EXPECT_TRUE(output.contains("Falta bibliotecas...")) << output.toStdString();
    for (const char *file : {"td.tvx", "we.tvx", "sp.tvx"})
        EXPECT_TRUE(output.contains(dir.path() + "/" + file)) << file;
}

TEST_F(Startup, AnUnregisteredControlIsRegisteredAndTheNextStartRuns)
{
    EXPECT_EQ(run(), 0);
    EXPECT_TRUE(output.contains("foram registradas com sucesso")) << output.toStdString();
    QProcess &next = start();
    EXPECT_TRUE(stillRuns(next, 1500)) << next.readAll().toStdString();
}

} // namespace
