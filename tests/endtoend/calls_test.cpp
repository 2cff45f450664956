// Whole calls through the real program: each scenario of scenarios/ is
// rendered by the line simulator, played in real time by a virtual card of
// a tivorline of its own (its own bus, folder and ports), and what the
// repeaters of lines 1 and 2 receive, with the text files written, is
// compared with the reviewed file of golden/. All scenarios run at once.
//
// TIVOR_UPDATE_GOLDEN=1 writes the files of golden/ from this run instead;
// review every change before committing it.
#include "controls/controlregistry.h"
#include "linesim.h"
#include "platform/profilefile.h"
#include "support/privatebus.h"
#include "support/qtprinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkDatagram>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <algorithm>

using namespace tivor;

namespace {

// Root folder of the end-to-end tests, fixed at build time. The scenarios, the golden files and
// the demo scenario at ../../demo are all found from it, and renderScenario also gets it.
const QString kSource = QStringLiteral(TIVOR_ENDTOEND_DIR);

// A UDP port nobody holds right now.
int freePort()
{
    // Binding to port 0 lets the system choose a port. The socket closes when s goes out of scope,
    // which frees the number for tivorline to bind as its local port.
    QUdpSocket s;
    s.bind(QHostAddress::LocalHost, 0);
    return s.localPort();
}

// What changes from run to run: today's date and the clock.
QString normalised(QString text)
{
    // The patterns are static, so each is compiled once for every message. Date and time are
    // replaced anywhere in the text.
    static const QRegularExpression date(QStringLiteral("\\d\\d/\\d\\d/\\d{4}"));
    static const QRegularExpression time(QStringLiteral("\\d\\d:\\d\\d:\\d\\d"));
    // Anchored to the whole message, so only a bare device ID changes: "L2_DEVICE_ID->-5" becomes
    // "L2_DEVICE_ID->n".
    static const QRegularExpression device(QStringLiteral("^(L\\d_DEVICE_ID->)-?\\d+$"));
    return text.replace(date, QStringLiteral("dd/mm/aaaa"))
        .replace(time, QStringLiteral("hh:mm:ss"))
        .replace(device, QStringLiteral("\\1n"));
}

struct ScenarioRun {
    QString name;
    // Length of the rendered audio. The main loop ends the program at this plus five seconds.
    double seconds = 0;
    test::PrivateBus bus;
    QTemporaryDir dir;
    std::array<QUdpSocket, 2> repeaters;
    std::array<QStringList, 2> received;
    QProcess program;

    QString home() const { return dir.path() + "/"; }

    // The scenario's audio on a virtual card, and the settings of the
    // demo: lines 1 and 2 switched on, sending to this machine.
    bool prepare(const QString &scenarioPath, QString *error)
    {
        QFile file(scenarioPath);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = file.errorString();
            return false;
        }
        const auto scenario = linesim::parseScenario(QString::fromUtf8(file.readAll()), error);
        const auto lines = scenario ? linesim::renderScenario(*scenario, kSource, error) : std::nullopt;
        if (!lines)
            return false;
        // Samples in the first line's channel divided by the rate. For example, 32000 samples at a
        // kRate of 16000 give 2.0 s.
        seconds = static_cast<double>(lines->first.size()) / linesim::kRate;
        // The two rendered lines become the two channels of a 16 kHz WAV. The card named Simulador
        // plays it from the file.
        if (!linesim::writeWav(home() + "calls.wav", linesim::stereo16k(lines->first, lines->second), 2, 16000, error))
            return false;
        ProfileFile(home() + "VirtualCards.ini").writeString(u"Simulador", u"Source", "file:" + home() + "calls.wav");

        ProfileFile config(home() + "Config.ini");
        config.writeString(u"LINHAS_1e2", u"DeviceName", u"Simulador");
        config.writeString(u"LINHAS_1e2", u"SelectIndexSource", u"1");
        config.writeString(u"LINHAS_1e2", u"QTDLinha", u"2");
        ProfileFile global(home() + "ConfigGlobal.ini");
        // All settings go through one update of the document.
        global.update([&](ProfileDocument &d) {
            d.setValue(u"GLOBAL", u"DDDLocal", u"11");
            d.setValue(u"LINHAS_1e2", u"CBTipoAdp", u"1");
            d.setValue(u"LINHAS_1e2", u"CheckTexto", u"1");
            for (int line = 1; line <= 2; ++line) {
                QUdpSocket &r = repeaters[static_cast<std::size_t>(line - 1)];
                // Each repeater gets a system-chosen port, which becomes that line's RemotePort.
                // LocalPort is a separate free port that the program listens on.
                r.bind(QHostAddress::LocalHost, 0);
                const QString n = QString::number(line);
                d.setValue(u"LINHAS_1e2", "LocalPort" + n, QString::number(freePort()));
                d.setValue(u"LINHAS_1e2", "RemotePort" + n, QString::number(r.localPort()));
                d.setValue(u"LINHAS_1e2", "TCP/IP_L" + n, u"1");
                d.setValue(u"LINHAS_1e2", "chkSameIP" + n, u"1");
                d.setValue(u"LINHAS_1e2", "chkTipoL" + n, u"1");
                // Path of the line's text file, which textFile reads back after the run.
                d.setValue("LINHA_" + n, QStringLiteral("ArqTexto_L%1-1").arg(n), home() + "numero-linha" + n + ".txt");
            }
        });
        return true;
    }

    void start(const QProcessEnvironment &common)
    {
        // Variables from common are inserted after the bus's, so on a shared key common's value
        // wins. The per-run home and drive root come last.
        QProcessEnvironment env = bus.environment();
        for (const QString &key : common.keys())
            env.insert(key, common.value(key));
        env.insert("TIVORLINE_HOME", home());
        env.insert("TIVORLINE_DRIVE_ROOT", dir.path());
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::MergedChannels);
        program.setStandardOutputFile(home() + "tivorline.log");
        program.start(test::binDir() + "/tivorline", {});
    }

    // Drains what is already queued, without waiting. Only datagrams starting with "&&" count: the
    // text between "&&" and the first '@' is kept, so "&&L1_X->y@…" is stored as "L1_X->y".
    void receive()
    {
        for (std::size_t i = 0; i < 2; ++i) {
            while (repeaters[i].hasPendingDatagrams()) {
                const QByteArray d = repeaters[i].receiveDatagram().data();
                if (d.startsWith("&&"))
                    received[i] << normalised(QString::fromLatin1(d.mid(2, d.indexOf('@') - 2)));
            }
        }
    }

    QString textFile(int line) const
    {
        QFile f(home() + QStringLiteral("numero-linha%1.txt").arg(line));
        // A missing file is recorded as "(nenhum)". Otherwise CR and LF are escaped, so the file's
        // content stays on one line of the transcript.
        if (!f.open(QIODevice::ReadOnly))
            return QStringLiteral("(nenhum)");
        return QString::fromLatin1(f.readAll()).replace(QStringLiteral("\r"), QStringLiteral("\\r")).replace(
            QStringLiteral("\n"), QStringLiteral("\\n"));
    }

    // The run as the golden file keeps it.
    QString transcript() const
    {
        QString t;
        for (int line = 1; line <= 2; ++line) {
            t += QStringLiteral("== repeater of line %1\n").arg(line);
            for (const QString &m : received[static_cast<std::size_t>(line - 1)])
                t += m + u'\n';
        }
        for (int line = 1; line <= 2; ++line)
            t += QStringLiteral("== text file of line %1: %2\n").arg(line).arg(textFile(line));
        return t;
    }
};

TEST(Calls, EveryKindOfCallReachesTheRepeatersAsTheGoldenFilesSay)
{
    QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString registry = shared.filePath("registry.ini");
    // Set in this process so that registerPlugin writes the same registry file that every child
    // gets through common.
    qputenv("TIVORLINE_REGISTRY", QFile::encodeName(registry));
    QString error;
    for (const char *plugin : {"td.tvx", "sp.tvx", "we.tvx"})
        ASSERT_TRUE(controls::ControlRegistry::registerPlugin(test::binDir() + "/" + plugin, &error))
            << error.toStdString();
    QProcessEnvironment common;
    common.insert("TIVORLINE_SYSTEM_DIR", test::binDir());
    common.insert("TIVORLINE_REGISTRY", registry);
    common.insert("QT_QPA_PLATFORM", "offscreen");

    QStringList scenarios;
    // The demo scenario comes first and is named "demo". The others follow sorted by name and are
    // named after their file.
    scenarios << QDir(kSource + "/../../demo").absoluteFilePath("calls.scn");
    for (const QString &name : QDir(kSource + "/scenarios").entryList({"*.scn"}, QDir::Files, QDir::Name))
        scenarios << kSource + "/scenarios/" + name;

    std::vector<std::unique_ptr<ScenarioRun>> runs;
    for (const QString &path : scenarios) {
        auto run = std::make_unique<ScenarioRun>();
        const QString base = QFileInfo(path).completeBaseName();
        run->name = path.contains("/demo/") ? QStringLiteral("demo") : base;
        // An ASSERT here ends the whole test, not just this scenario.
        ASSERT_TRUE(run->bus.isRunning() && run->dir.isValid());
        ASSERT_TRUE(run->prepare(path, &error)) << path.toStdString() << ": " << error.toStdString();
        runs.push_back(std::move(run));
    }
    // Every run is prepared before any starts, so all programs play at the same time.
    for (auto &run : runs)
        run->start(common);

    // The lines start two seconds after the program and the card's audio
    // ends on its own, with the lines' goodbye; each program is ended soon
    // after, long before its watchdog would see a silent card.
    QElapsedTimer clock;
    clock.start();
    const auto running = [&] {
        return std::any_of(runs.cbegin(), runs.cend(),
                           [](const auto &run) { return run->program.state() != QProcess::NotRunning; });
    };
    // The whole batch gets 120 s at most, measured on one clock shared by all runs.
    while (running() && clock.elapsed() < 120'000) {
        // Lets Qt handle socket and process events for up to 20 ms on each pass.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        for (auto &run : runs) {
            run->receive();
            // Deadline in ms from the common start. For example, 12.5 s of audio gives (12.5 + 5)
            // × 1000 = 17500 ms.
            const qint64 due = static_cast<qint64>((run->seconds + 5.0) * 1000);
            if (run->program.state() != QProcess::NotRunning && clock.elapsed() > due) {
                run->program.terminate();
                run->program.waitForFinished(10'000);
                // A last read picks up datagrams sent while the program was ending.
                run->receive();
            }
        }
    }
    // Only the exact value 1 switches the test to writing golden files.
    const bool update = qEnvironmentVariableIntValue("TIVOR_UPDATE_GOLDEN") == 1;
    for (auto &run : runs) {
        SCOPED_TRACE(run->name.toStdString());
        const QString goldenPath = kSource + "/golden/" + run->name + ".txt";
        const QString actual = run->transcript();
        // When updating, the transcript overwrites the golden file and nothing is compared.
        if (update) {
            QFile golden(goldenPath);
            ASSERT_TRUE(golden.open(QIODevice::WriteOnly | QIODevice::Truncate));
            golden.write(actual.toUtf8());
            continue;
        }
        QFile golden(goldenPath);
        ASSERT_TRUE(golden.open(QIODevice::ReadOnly)) << goldenPath.toStdString();
        // The whole transcript must match byte for byte after normalisation.
        EXPECT_EQ(actual, QString::fromUtf8(golden.readAll()));
    }
}

} // namespace
