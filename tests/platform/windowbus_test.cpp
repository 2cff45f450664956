// The window bus between real processes on a private bus: find, set text,
// click, owner pid, kill, and what happens without a bus.
#include "platform/processcontrol.h"
#include "platform/windowbus.h"
#include "support/privatebus.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

QString winmsg()
{
    // The tivor-winmsg tool both serves test windows and acts on them from the command line.
    return test::binDir() + QStringLiteral("/tivor-winmsg");
}

class WindowBusTest : public ::testing::Test {
protected:
    // Every test needs the private bus; without it the test stops here.
    void SetUp() override { ASSERT_TRUE(bus.isRunning()); }

    void TearDown() override
    {
        // Every served window's process is killed and waited for, so none outlives its test or
        // holds a name into the next one.
        for (auto &p : servers) {
            p->kill();
            p->waitForFinished();
        }
    }

    // Starts a target window in another process; its output goes to a
    // file, so what it printed can be read the instant a call returns.
    QProcess *serve(const QString &cls, const QString &name, const QStringList &extra, const QString &out)
    {
        // servers owns each process; the returned raw pointer stays valid as the vector grows,
        // because only the owning pointers move, never the QProcess objects.
        auto p = std::make_unique<QProcess>();
        // The child gets the private bus's environment, so it publishes on the same bus that
        // windowBus talks to.
        p->setProcessEnvironment(bus.environment());
        p->setStandardOutputFile(out);
        p->start(winmsg(), QStringList{"serve", "--class", cls, "--name", name} + extra);
        EXPECT_TRUE(p->waitForStarted());
        servers.push_back(std::move(p));
        // Published once its name is on the bus.
        for (int i = 0; i < 500 && !windowBus.FindWindow(cls, name); ++i)
            QThread::msleep(10);
        return servers.back().get();
    }

    // Gives the tool's exit code, or -1 when it did not exit normally. Standard error is read only
    // when err is passed.
    int run(const QStringList &args, QByteArray *err = nullptr)
    {
        QProcess p;
        p.setProcessEnvironment(bus.environment());
        p.start(winmsg(), args);
        p.waitForFinished(30'000);
        if (err)
            *err = p.readAllStandardError();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    QByteArray printed() const
    {
        QFile f(outFile);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    test::PrivateBus bus;
    // bus is declared first, so it is built before its connection and address are taken here.
    // Members are destroyed in reverse order, so windowBus goes before the bus.
    WindowBus windowBus{bus.connection(), bus.address()};
    QTemporaryDir dir;
    // dir is declared before outFile, so the folder exists when the path is built.
    QString outFile = dir.filePath("out.txt");
    std::vector<std::unique_ptr<QProcess>> servers;
};

TEST_F(WindowBusTest, SetTextIsDeliveredBeforeTheCallReturns)
{
    serve("TfrmVocel", "frmVocel", {"--edit", "TEdit"}, outFile);
    const auto window = windowBus.FindWindow("TfrmVocel", "frmVocel");
    ASSERT_TRUE(window);
    const int edit = window->findChild("TEdit");
    // The first and only child has index 0. The same number is then sent twice, and both sends
    // must be printed.
    ASSERT_EQ(edit, 0);
    for (const QString number : {"1133334444", "1133334444", "21999998888:WhatsApp"})
        ASSERT_TRUE(window->setText(edit, number));
    EXPECT_EQ(printed(), "1133334444\n1133334444\n21999998888:WhatsApp\n");

    // The command-line client, as a script would use it.
    EXPECT_EQ(run({"settext", "TfrmVocel", "frmVocel", "TEdit", "4733334444"}), 0);
    EXPECT_TRUE(printed().endsWith("4733334444\n"));
}

TEST_F(WindowBusTest, FindsChildrenClicksAndKnowsTheOwner)
{
    // The children are numbered in the order given, edits first and then buttons: TEdit 0,
    // TMaskEdit 1, Ok 2, Sair 3. The buttons are found as TButton by their caption.
    QProcess *server = serve("TFormTivorPlugInFSK", "FormTivorPlugInFSK",
                             {"--edit", "TEdit", "--edit", "TMaskEdit", "--button", "Ok", "--button", "Sair"},
                             outFile);
    // Class and window names match case-insensitively, like the original's.
    const auto window = windowBus.FindWindow("tformtivorpluginfsk", "FORMTIVORPLUGINFSK");
    ASSERT_TRUE(window);
    EXPECT_EQ(window->className(), "TFormTivorPlugInFSK");
    EXPECT_EQ(window->ownerPid(), server->processId());
    ASSERT_EQ(window->children().size(), 4);
    EXPECT_EQ(window->findChild("TMaskEdit"), 1);
    EXPECT_EQ(window->findChild("TButton", QString("Sair")), 3);
    // findChild gives -1 when no child has that class, or no button has that caption.
    EXPECT_EQ(window->findChild("TButton", QString("Cancelar")), -1);
    EXPECT_EQ(window->findChild("TListBox"), -1);
    // Index 9 is past the four children, so setText fails.
    EXPECT_FALSE(window->setText(9, "x"));

    ASSERT_TRUE(window->click(window->findChild("TButton", QString("Sair"))));
    EXPECT_EQ(printed(), "click Sair\n");
    // The command-line client finds the button by its caption, Ok, and the server prints it after
    // the earlier click.
    EXPECT_EQ(run({"click", "TFormTivorPlugInFSK", "FormTivorPlugInFSK", "Ok"}), 0);
    EXPECT_EQ(printed(), "click Sair\nclick Ok\n");

    EXPECT_FALSE(windowBus.FindWindow("TFormTivorPlugInFSK", "Other"));
    // The client exits 1 when the window or the named child is not found.
    EXPECT_EQ(run({"find", "TFormTivorPlugInFSK", "Other"}), 1);
    EXPECT_EQ(run({"settext", "TFormTivorPlugInFSK", "FormTivorPlugInFSK", "TMemo", "x"}), 1);
}

TEST_F(WindowBusTest, SecondWindowWithTheSameNameIsRefused)
{
    serve("TFormCelvoxMaster", "CelvoxMaster", {}, outFile);
    QProcess second;
    second.setProcessEnvironment(bus.environment());
    second.start(winmsg(), {"serve", "--class", "TFormCelvoxMaster", "--name", "CelvoxMaster"});
    ASSERT_TRUE(second.waitForFinished(10'000));
    // A second window with the same class and name makes the tool exit 3.
    EXPECT_EQ(second.exitCode(), 3);
}

TEST_F(WindowBusTest, ListShowsEveryWindow)
{
    serve("TFormCelvoxMaster", "CelvoxMaster", {}, outFile);
    serve("TfrmVocel", "frmVocel", {"--edit", "TEdit"}, dir.filePath("b.txt"));
    QStringList found;
    for (const RemoteWindow &w : windowBus.windows())
        found.append(w.className() + "/" + w.windowName());
    // Sorted so the check does not depend on the order in which the bus lists windows.
    found.sort();
    EXPECT_EQ(found, (QStringList{"TFormCelvoxMaster/CelvoxMaster", "TfrmVocel/frmVocel"}));
}

TEST_F(WindowBusTest, KillProgramEndsTheOwnerAndIgnoresMissingWindows)
{
    QProcess *server = serve("TFormCelvoxMaster", "VocelMaster", {}, outFile);
    // The class matches but the name does not, so KillProgram finds no window and the server keeps
    // running.
    KillProgram(windowBus, "TFormCelvoxMaster", "CelvoxMaster"); // no such window: nothing happens
    EXPECT_EQ(server->state(), QProcess::Running);

    KillProgram(windowBus, "TFormCelvoxMaster", "VocelMaster");
    ASSERT_TRUE(server->waitForFinished(5000));
    // CrashExit means the server was ended by a signal rather than exiting by itself.
    EXPECT_EQ(server->exitStatus(), QProcess::CrashExit);
    // The bus may take a moment to drop the dead owner's name, so the lookup is retried for up to
    // about 2 s.
    for (int i = 0; i < 200 && windowBus.FindWindow("TFormCelvoxMaster", "VocelMaster"); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(windowBus.FindWindow("TFormCelvoxMaster", "VocelMaster"));

    QProcess *other = serve("TFormVocelMaster", "VocelMaster", {}, dir.filePath("b.txt"));
    EXPECT_EQ(run({"kill", "TFormVocelMaster", "VocelMaster"}), 0);
    EXPECT_TRUE(other->waitForFinished(5000));
    // The window is gone by now, so a second kill exits 1.
    EXPECT_EQ(run({"kill", "TFormVocelMaster", "VocelMaster"}), 1);
}

TEST(WindowBusWithoutBus, ToolsReportItOnceAndFindNothing)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The address names a socket that cannot exist. Both find and serve must exit 3, and find must
    // print the "No D-Bus session bus" line just once.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tivor-test-bus");
    for (const QStringList &args : {QStringList{"find", "A", "B"}, QStringList{"serve", "--class", "A", "--name", "B"}}) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(winmsg(), args);
        ASSERT_TRUE(p.waitForFinished(30'000));
        EXPECT_EQ(p.exitCode(), 3) << qPrintable(args.join(' '));
        if (args.first() == "find") {
            const QByteArray err = p.readAllStandardError();
            EXPECT_EQ(err.count("No D-Bus session bus"), 1) << err.constData();
        }
    }
}

} // namespace
