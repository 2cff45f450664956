// The monitors' settings: defaults, the stored rules, the save of
// "Aplicar" with its folders, and the removal of a pair.
#include "monitor/monitorsettings.h"
#include "support/qtprinters.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tivor;
using namespace tivor::monitor;

namespace {

// Fixture giving each test a fresh temporary folder that holds the three profile files and a
// headless dialog sink; program() is that folder with a trailing slash, so default recording
// folders land inside it.
class Settings : public ::testing::Test {
protected:
    QString program() const { return dir.path() + "/"; }
    // dir must stay declared before config, global and configIp, because members initialise in
    // declaration order and their initialisers call dir.filePath.
    QTemporaryDir dir;
    ProfileFile config{dir.filePath("Config.ini")};
    ProfileFile global{dir.filePath("ConfigGlobal.ini")};
    ProfileFile configIp{dir.filePath("ConfigIP.ini")};
    // Records the messages a save shows instead of opening them; tests read them back through
    // shown().
    HeadlessDialogs dialogs;
};

TEST_F(Settings, DefaultsWithoutFilesForLinesFiveAndSix)
{
    const MonitorSettings s = loadMonitorSettings(traitsOfPair(2), config, global, program());
    EXPECT_EQ(s.localPort, (std::array<int, 2>{3825, 3826}));
    EXPECT_EQ(s.remotePort, (std::array<int, 2>{6515, 6516}));
    EXPECT_EQ(s.lineName, (std::array<QString, 2>{"Linha 1", "Linha 2"}));
    EXPECT_EQ(s.volume, 25);
    EXPECT_EQ(s.cbBitRat[0], 1); // "16 Kbps"
    EXPECT_EQ(s.offHook, (std::array<int, 2>{-55, -55}));
    // With nothing stored, the recording folder is the program folder plus "MP3/", trailing slash
    // included.
    EXPECT_EQ(s.editPasta, program() + "MP3/");
    EXPECT_FALSE(s.tcpIp[0]); // the lines start off; the window's hide reads the boxes
    // Loading only reads: with no files written, ConfigGlobal.ini is still absent after the load.
    EXPECT_FALSE(QFile::exists(dir.filePath("ConfigGlobal.ini")));
}

TEST_F(Settings, StoredLineNamesAreFilteredAsTypedOnes)
{
    const struct {
        const char *stored, *loaded;
    } rows[] = {{"Loja", "Loja"},
                {"../../../tmp/x", "tmpx"},
                {"Recepção 2", "Recepo2"},
                {"ABCDEFGHIJKL", "ABCDEFGHI"},
                {"Linha-2a", "Linha-2a"},
                {"///", "Linha 1"}, // nothing left: the default
                {"Linha 1", "Linha 1"}};
    // Each row overwrites the same key and reloads, so every load sees only that row's value. The
    // rows show the typing filter: "Recepção 2" loses ç, ã and the blank to give "Recepo2", twelve
    // letters keep their first nine, and a stored "Linha 1" keeps its blank.
    for (const auto &row : rows) {
        SCOPED_TRACE(row.stored);
        global.writeString(u"LINHAS_1e2", u"LineName1", QString::fromUtf8(row.stored));
        const MonitorSettings s = loadMonitorSettings(traitsOfPair(0), config, global, program());
        EXPECT_EQ(s.lineName[0], QString::fromUtf8(row.loaded));
        // For every row, the line-1 folder begins with program() + "MP3/Linha1(", whatever the
        // stored name held.
        EXPECT_TRUE(lineFolder(s.editPasta, 1, s.lineName[0]).startsWith(program() + "MP3/Linha1("));
    }
}

// The hide sets a line's TCP box from the stored box only when a port is
// stored for the line; the default port of the boxes does not count.
TEST_F(Settings, TheStoredTcpBoxCountsOnlyWithAStoredPort)
{
    // Pair 1 reads section "LINHAS_3e4". With nothing stored there is no stored box, so the caller
    // keeps its own default.
    EXPECT_EQ(storedTcpBox(traitsOfPair(1), global, 1), std::nullopt);
    global.writeString(u"LINHAS_3e4", u"TCP/IP_L1", u"1");
    EXPECT_EQ(storedTcpBox(traitsOfPair(1), global, 1), std::nullopt); // no port stored
    // A stored port of 0 counts as no port at all.
    global.writeString(u"LINHAS_3e4", u"LocalPort1", u"0");
    EXPECT_EQ(storedTcpBox(traitsOfPair(1), global, 1), std::nullopt);
    global.writeString(u"LINHAS_3e4", u"LocalPort1", u"3823");
    EXPECT_EQ(storedTcpBox(traitsOfPair(1), global, 1), true);
    global.writeString(u"LINHAS_3e4", u"TCP/IP_L1", u"0");
    EXPECT_EQ(storedTcpBox(traitsOfPair(1), global, 1), false);
    global.writeString(u"LINHAS_3e4", u"LocalPort2", u"3824");
    EXPECT_EQ(storedTcpBox(traitsOfPair(1), global, 2), true); // ticked by default
}

TEST_F(Settings, StoredValuesAndTheirRules)
{
    // -20 lies above the cutoff and -30 below it, so the two lines fall on either side of it.
    global.writeString(u"LINHAS_3e4", u"OffHook1", u"-20");
    global.writeString(u"LINHAS_3e4", u"OffHook2", u"-30");
    // Stored without a trailing slash; the loaded value gets one added.
    global.writeString(u"LINHAS_3e4", u"EditPasta", u"/srv/gravacoes");
    global.writeString(u"LINHAS_1e2", u"CBTipoAdp", u"2");
    // Both adapter keys are set for pair 0, so the later check shows which of them wins.
    config.writeString(u"LINHAS_1e2", u"QTDLinha", u"1");
    // DDDLocal sits in section GLOBAL, outside any pair's section, so pair 1 reads it too.
    global.writeString(u"GLOBAL", u"DDDLocal", u"47");
    const MonitorSettings b = loadMonitorSettings(traitsOfPair(1), config, global, program());
    EXPECT_EQ(b.offHook, (std::array<int, 2>{-55, -30})); // -29 or more reads as -55
    EXPECT_EQ(b.editPasta, "/srv/gravacoes/");
    EXPECT_EQ(b.dddLocal, "47");
    const MonitorSettings a = loadMonitorSettings(traitsOfPair(0), config, global, program());
    EXPECT_EQ(a.adapterPosition, 2); // "CBTipoAdp" overrides "QTDLinha"
}

TEST_F(Settings, SaveWritesTheKeysCreatesTheFoldersAndRestartsTheLinks)
{
    MonitorSettings s = loadMonitorSettings(traitsOfPair(0), config, global, program());
    // A blank-only name is saved as the default "Linha 1", and the folders take the saved names:
    // Linha1(Linha 1) and Linha2(Loja).
    s.lineName = {"   ", "Loja"};
    s.tcpIp = {true, true}; // as the window's first hide ticks them
    s.dddLocal = "11";
    s.deviceName = "Placa Virtual";
    // Given without a trailing slash; the stored EditPasta ends with one.
    s.editPasta = dir.filePath("gravacoes");
    QStringList links;
    // The first callback takes a line down and the second brings it up. Both log into links, so
    // the order can be checked: both lines go down before either comes back.
    SaveLinks around{[&](int line) { links << QString("down %1").arg(line); },
                     [&](int line) { links << QString("up %1").arg(line); }};
    ASSERT_TRUE(saveMonitorSettings(traitsOfPair(0), s, config, global, around, dialogs));
    EXPECT_EQ(links, (QStringList{"down 1", "down 2", "up 1", "up 2"}));
    EXPECT_EQ(global.readString(u"LINHAS_1e2", u"LineName1"), "Linha 1");
    EXPECT_EQ(global.readString(u"GLOBAL", u"DDDLocal"), "11");
    EXPECT_EQ(global.readString(u"LINHAS_1e2", u"TCP/IP_L1"), "1");
    EXPECT_EQ(global.readString(u"LINHAS_1e2", u"EditPasta"), dir.filePath("gravacoes") + "/");
    EXPECT_EQ(config.readString(u"LINHAS_1e2", u"DeviceName"), "Placa Virtual");
    EXPECT_TRUE(QDir(dir.filePath("gravacoes/Linha1(Linha 1)")).exists());
    EXPECT_TRUE(QDir(dir.filePath("gravacoes/Linha2(Loja)")).exists());
    EXPECT_EQ(s.editIpLocal[0], "127.0.0.1");
    // The area code saved by one monitor is the one the others read.
    EXPECT_EQ(loadMonitorSettings(traitsOfPair(2), config, global, program()).dddLocal, "11");
}

// What "Aplicar" leaves in Config.ini and ConfigGlobal.ini, per monitor,
// against the reviewed files of golden/ (the temporary folder reads
// "<pasta>"). TIVOR_UPDATE_GOLDEN=1 writes them from this run instead.
TEST_F(Settings, SavedFilesOfEachMonitorAsTheGoldenFilesSay)
{
    const bool update = qEnvironmentVariableIntValue("TIVOR_UPDATE_GOLDEN") == 1;
    // Each pair gets its own temporary folder and profile files, so what one pair saves never
    // mixes with another pair's keys.
    for (int pair : {0, 1, 2}) {
        const MonitorTraits &traits = traitsOfPair(pair);
        SCOPED_TRACE(traits.section);
        QTemporaryDir home;
        ProfileFile c(home.filePath("Config.ini")), g(home.filePath("ConfigGlobal.ini"));
        MonitorSettings s = loadMonitorSettings(traits, c, g, home.path() + "/");
        s.deviceName = "Placa Virtual";
        s.selectIndexSource = 1;
        s.adapterPosition = 1;
        s.dddLocal = "11";
        s.lineName = {"Loja", "   "};
        s.tcpIp = {true, false};
        s.offHook = {-50, -55};
        // An empty SaveLinks: the save runs with no link callbacks.
        ASSERT_TRUE(saveMonitorSettings(traits, s, c, g, {}, dialogs));
        for (const QString file : {"Config.ini", "ConfigGlobal.ini"}) {
            QFile saved(home.filePath(file));
            ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
            // Read as Latin-1 here and written back as Latin-1 in update mode, so the text and the
            // golden file compare byte for byte.
            const QString text = QString::fromLatin1(saved.readAll()).replace(home.path(), "<pasta>");
            const QString golden = QString(TIVOR_MONITOR_TEST_DIR "/golden/") + traits.section + "-" + file;
            QFile reference(golden);
            if (update) {
                ASSERT_TRUE(reference.open(QIODevice::WriteOnly | QIODevice::Truncate));
                reference.write(text.toLatin1());
                // In update mode the golden file is rewritten and not compared, so the run passes
                // for that file.
                continue;
            }
            ASSERT_TRUE(reference.open(QIODevice::ReadOnly)) << golden.toStdString();
            EXPECT_EQ(text, QString::fromLatin1(reference.readAll())) << file.toStdString();
        }
        // What was saved is what loads.
        const MonitorSettings back = loadMonitorSettings(traits, c, g, home.path() + "/");
        // s is read after the save, and the save can change s's fields, as the failing-save test
        // shows with tcpIp.
        EXPECT_EQ(back.lineName, s.lineName);
        // Only monitors whose traits have off-hook levels keep -50; the others load the default
        // -55.
        EXPECT_EQ(back.offHook[0], traits.hasOffHookLevels ? -50 : -55);
        EXPECT_EQ(back.adapterPosition, 1);
        EXPECT_EQ(back.editPasta, s.editPasta);
    }
}

TEST_F(Settings, FoldersThatCannotBeMadeFailTheSave)
{
    // A plain file named "file" sits where a folder is needed, so no folder can be made under it.
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    MonitorSettings s = loadMonitorSettings(traitsOfPair(1), config, global, program());
    s.editPasta = dir.filePath("file/under/a/file");
    s.tcpIp = {true, true};
    QStringList links;
    SaveLinks around{[&](int line) { links << QString("down %1").arg(line); },
                     [&](int line) { links << QString("up %1").arg(line); }};
    // On failure one dialog is shown, both links go down and neither comes back up, tcpIp is
    // cleared in s, and EditPasta stays unwritten.
    EXPECT_FALSE(saveMonitorSettings(traitsOfPair(1), s, config, global, around, dialogs));
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].text.startsWith(QString::fromUtf8("Não foi possível criar as pastas de gravações em ")));
    EXPECT_EQ(links, (QStringList{"down 1", "down 2"})); // the boxes stay cleared
    EXPECT_FALSE(s.tcpIp[0]);
    EXPECT_FALSE(global.keyExists(u"LINHAS_3e4", u"EditPasta"));
    // A failed save does not roll back keys written before the folder step.
    EXPECT_TRUE(global.keyExists(u"LINHAS_3e4", u"SpinStop")); // written before the folders
}

TEST_F(Settings, EuropeanFskOfLinesThreeAndFourIsKept)
{
    MonitorSettings s = loadMonitorSettings(traitsOfPair(1), config, global, program());
    // Points the recording folder into the temporary folder so the folder step of the save can
    // succeed.
    s.editPasta = dir.filePath("g");
    s.pEuropeu = {true, false};
    ASSERT_TRUE(saveMonitorSettings(traitsOfPair(1), s, config, global, {}, dialogs));
    EXPECT_TRUE(loadMonitorSettings(traitsOfPair(1), config, global, program()).pEuropeu[0]);
}

TEST_F(Settings, RemoveTakesThePairsSections)
{
    config.writeString(u"LINHAS_3e4", u"DeviceName", u"x");
    config.writeString(u"LINHAS_1e2", u"DeviceName", u"y");
    global.writeString(u"LINHAS_3e4", u"Volume", u"30");
    configIp.writeString(u"L3", u"127.0.0.1:6513", u"1");
    configIp.writeString(u"L1", u"127.0.0.1:6511", u"1");
    // Drops pair 1's section from Config.ini and ConfigGlobal.ini and the listed ConfigIP.ini
    // sections; pair 0's section and L1 are left in place.
    removeMonitorSettings(traitsOfPair(1), config, global, configIp, {"L3", "L4"});
    EXPECT_FALSE(config.sectionExists(u"LINHAS_3e4"));
    EXPECT_TRUE(config.sectionExists(u"LINHAS_1e2"));
    EXPECT_FALSE(global.sectionExists(u"LINHAS_3e4"));
    EXPECT_FALSE(configIp.sectionExists(u"L3"));
    EXPECT_TRUE(configIp.sectionExists(u"L1"));
}

} // namespace
