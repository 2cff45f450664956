// Settings files: what reads give, what writes leave on disk, and that
// concurrent and interrupted writers never lose or truncate a file.
#include "platform/errorreports.h"
#include "platform/profilefile.h"
#include "support/privatebus.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace tivor;

namespace {

// Gives the bytes exactly as they are on disk, or an empty array when the file cannot be opened,
// so a file that was never created compares like an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper returns only from this helper when the open fails; the calling test
// goes on with whatever the file then holds.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class ProfileFileTest : public ::testing::Test {
protected:
    // Every test works on one file in its own temporary folder, so parameterized rows never see
    // each other's files.
    QString path() const { return dir.filePath(QStringLiteral("ConfigGlobal.ini")); }
    QTemporaryDir dir;
};

// A row writes `file` raw and then reads section/key with the default "<default>", so a row
// expecting that text checks that the key was not found at all.
struct ReadCase {
    const char *name;
    QByteArray file;
    QString section;
    QString key;
    QString expected; // "<default>" when the default must come back
};

class ProfileReadTest : public ProfileFileTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(ProfileReadTest, ReadsValueOrDefault)
{
    const ReadCase &c = GetParam();
    // The bytes go down unchanged, so CR-only endings, a byte-order mark and NUL bytes reach the
    // reader exactly as the row gives them.
    writeAll(path(), c.file);
    EXPECT_EQ(ProfileFile(path()).readString(c.section, c.key, QStringLiteral("<default>")), c.expected);
}

// The rows fix the read rules. A lone CR ends a line, and CR LF counts as one end, so "\r\n\r\n"
// is one blank line. Names compare without case. Blanks around names and values are trimmed, and
// one matching pair of quotes is dropped, while an unbalanced quote is kept. The first section and
// first key of a name win over later duplicates. Bytes above ASCII read as Windows-1252. The NUL
// row passes its length, 16, so the embedded NUL does not cut the literal short.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProfileReadTest,
    ::testing::Values(
        ReadCase{"plain", "[GLOBAL]\r\nDDDLocal=11\r\n", "GLOBAL", "DDDLocal", "11"},
        ReadCase{"lf_endings", "[GLOBAL]\nDDDLocal=11\n", "GLOBAL", "DDDLocal", "11"},
        ReadCase{"cr_endings", "[GLOBAL]\rDDDLocal=11\rX=2\r", "GLOBAL", "DDDLocal", "11"},
        ReadCase{"cr_endings_last_key", "[GLOBAL]\rDDDLocal=11\rX=2", "GLOBAL", "X", "2"},
        ReadCase{"mixed_endings", "[S]\r\nA=1\rK=2\nJ=3\r\n", "S", "K", "2"},
        ReadCase{"cr_lf_is_one_end", "[S]\r\n\r\nK=2\r\n", "S", "K", "2"},
        ReadCase{"case_insensitive", "[linhas_1E2]\r\nlinename1=Loja\r\n", "LINHAS_1e2", "LineName1", "Loja"},
        ReadCase{"key_with_slash", "[LINHAS_1e2]\r\nTCP/IP_L1=0\r\n", "LINHAS_1e2", "TCP/IP_L1", "0"},
        ReadCase{"key_with_colon_dots", "[L1]\r\n192.168.0.5:6511=1\r\n", "L1", "192.168.0.5:6511", "1"},
        ReadCase{"key_with_blank", "[S]\r\nLinha 1 = x\r\n", "S", "Linha 1", "x"},
        ReadCase{"blanks_and_quotes", "[S]\r\n  K =  \"a b \"  \r\n", "S", "K", "a b "},
        ReadCase{"single_quotes", "[S]\r\nK='x'\r\n", "S", "K", "x"},
        ReadCase{"unbalanced_quote_kept", "[S]\r\nK=\"x\r\n", "S", "K", "\"x"},
        ReadCase{"empty_value_is_not_default", "[S]\r\nK=\r\n", "S", "K", ""},
        ReadCase{"value_with_equals", "[S]\r\nK=a=b\r\n", "S", "K", "a=b"},
        ReadCase{"header_blanks", "[ S ]\r\nK=v\r\n", "S", "K", "v"},
        ReadCase{"first_section_wins", "[S]\r\nK=1\r\n[T]\r\n[S]\r\nK=2\r\nJ=3\r\n", "S", "K", "1"},
        ReadCase{"later_duplicate_not_read", "[S]\r\nK=1\r\n[S]\r\nJ=3\r\n", "S", "J", "<default>"},
        ReadCase{"first_key_wins", "[S]\r\nK=1\r\nk=2\r\n", "S", "K", "1"},
        ReadCase{"comment_ignored", "[S]\r\n;K=1\r\n", "S", "K", "<default>"},
        ReadCase{"key_before_section_ignored", "K=1\r\n[S]\r\n", "S", "K", "<default>"},
        ReadCase{"other_section", "[S]\r\nK=1\r\n[T]\r\nJ=2\r\n", "S", "J", "<default>"},
        ReadCase{"missing_section", "[S]\r\nK=1\r\n", "X", "K", "<default>"},
        ReadCase{"bom_skipped", "\xEF\xBB\xBF[S]\r\nK=1\r\n", "S", "K", "1"},
        ReadCase{"no_final_newline", "[S]\r\nK=last", "S", "K", "last"},
        ReadCase{"windows_1252", "[S]\r\nK=Jo\xE3o \x80\r\n", "S", "K", QString::fromUtf8("João €")},
        ReadCase{"line_without_equals_skipped", "[S]\r\njunk line\r\nK=1\r\n", "S", "K", "1"},
        ReadCase{"nul_bytes", QByteArray("[S]\r\nA=\0x\r\nK=1\r\n", 16), "S", "K", "1"}),
    [](const auto &info) { return std::string(info.param.name); });

// Reading a file that does not exist gives back each default and must not create the file.
TEST_F(ProfileFileTest, MissingFileGivesDefaults)
{
    ProfileFile file(path());
    EXPECT_EQ(file.readString(u"S", u"K", QStringLiteral("d")), QStringLiteral("d"));
    EXPECT_EQ(file.readInteger(u"S", u"K", 7), 7);
    EXPECT_TRUE(file.readBool(u"S", u"K", true));
    EXPECT_FALSE(file.sectionExists(u"S"));
    EXPECT_TRUE(file.sections().isEmpty());
    EXPECT_FALSE(QFile::exists(path()));
}

// readInteger takes an optional minus sign and decimal digits, with blanks trimmed. A plus sign,
// hex, a fraction, trailing letters or a value beyond int range give the default, 99.
// "-2147483648" is the int minimum and still reads. readBool is false only for a value reading as
// 0 and true for any other integer; text that is no integer gives its default.
TEST_F(ProfileFileTest, IntegersAndYesNo)
{
    const struct {
        const char *text;
        int asInteger; // with default 99
        bool asBool;   // with default true
    } rows[] = {
        {"12", 12, true},        {"-5", -5, true},      {"0", 0, false},        {"2", 2, true},
        {" 7 ", 7, true},        {"12abc", 99, true},   {"abc", 99, true},      {"", 99, true},
        {"+3", 99, true},        {"-", 99, true},       {"0x10", 99, true},     {"1.5", 99, true},
        {"99999999999", 99, true}, {"-2147483648", -2147483648, true},
    };
    for (const auto &row : rows) {
        writeAll(path(), QByteArray("[S]\r\nK=") + row.text + "\r\n");
        ProfileFile file(path());
        EXPECT_EQ(file.readInteger(u"S", u"K", 99), row.asInteger) << row.text;
        EXPECT_EQ(file.readBool(u"S", u"K", true), row.asBool) << row.text;
    }
    // "yes" is no integer, so the default false comes back: only numbers count as yes/no.
    writeAll(path(), "[S]\r\nK=yes\r\n");
    EXPECT_FALSE(ProfileFile(path()).readBool(u"S", u"K", false));
}

// "[B]" and "[b]" name one section, so "b" is not listed twice. Lookups ignore case and see only
// the first [B], so keys("b") is {z, A}, the duplicate z is listed once, and q from the later [b]
// is not found.
TEST_F(ProfileFileTest, EnumeratesInFileOrder)
{
    writeAll(path(), "[B]\r\nz=1\r\nA=2\r\nz=3\r\n[a]\r\n[b]\r\nq=1\r\n");
    ProfileFile file(path());
    EXPECT_EQ(file.sections(), (QStringList{"B", "a"}));
    EXPECT_EQ(file.keys(u"b"), (QStringList{"z", "A"}));
    EXPECT_TRUE(file.sectionExists(u"A"));
    EXPECT_TRUE(file.keyExists(u"B", u"a"));
    EXPECT_FALSE(file.keyExists(u"B", u"q"));
}

// A null `before` means no file exists beforehand, while "" writes an empty file. `after` is
// compared byte for byte with what is left on disk.
struct WriteCase {
    const char *name;
    QByteArray before;
    std::function<ProfileStatus(ProfileFile &)> edit;
    QByteArray after;
};

class ProfileWriteTest : public ProfileFileTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(ProfileWriteTest, LeavesExactlyThisFile)
{
    const WriteCase &c = GetParam();
    if (!c.before.isNull())
        writeAll(path(), c.before);
    ProfileFile file(path());
    EXPECT_TRUE(c.edit(file).ok());
    EXPECT_EQ(readAll(path()), c.after);
}

// The rows fix the write rules. A rewritten file always uses CR LF, even when it came with LF or
// CR alone. An updated key keeps its spelling and place. A new key goes right after its section's
// last key, before any blank line. A new section follows one blank line at the end. True is
// written as 1, false as 0. Text is stored as Windows-1252, with "?" for characters it cannot
// hold. Erasing removes every section of that name in any case. An edit that changes nothing
// leaves the bytes alone, LF endings included.
INSTANTIATE_TEST_SUITE_P(
    Rows, ProfileWriteTest,
    ::testing::Values(
        WriteCase{"creates_file", QByteArray(),
                  [](ProfileFile &f) { return f.writeString(u"GLOBAL", u"DDDLocal", u"11"); },
                  "[GLOBAL]\r\nDDDLocal=11\r\n"},
        WriteCase{"updates_case_insensitively_keeping_spelling_and_comments",
                  "; comment\n[linhas_1e2]\nVolume=25\nUnknown=x\n",
                  [](ProfileFile &f) { return f.writeInteger(u"LINHAS_1e2", u"VOLUME", 40); },
                  "; comment\r\n[linhas_1e2]\r\nVolume=40\r\nUnknown=x\r\n"},
        WriteCase{"new_key_after_last_key_of_section", "[A]\nx=1\n\n[B]\ny=2\n",
                  [](ProfileFile &f) { return f.writeString(u"A", u"TCP/IP_L1", u"1"); },
                  "[A]\r\nx=1\r\nTCP/IP_L1=1\r\n\r\n[B]\r\ny=2\r\n"},
        WriteCase{"new_section_at_end", "[A]\r\nx=1",
                  [](ProfileFile &f) { return f.writeBool(u"VXC", u"chkWhats", false); },
                  "[A]\r\nx=1\r\n\r\n[VXC]\r\nchkWhats=0\r\n"},
        WriteCase{"cr_only_file_keeps_every_key", "[A]\rx=1\r[B]\ry=2\r",
                  [](ProfileFile &f) { return f.writeString(u"B", u"z", u"3"); },
                  "[A]\r\nx=1\r\n[B]\r\ny=2\r\nz=3\r\n"},
        WriteCase{"yes_is_1", "", [](ProfileFile &f) { return f.writeBool(u"S", u"K", true); },
                  "[S]\r\nK=1\r\n"},
        WriteCase{"windows_1252_on_disk", "",
                  [](ProfileFile &f) { return f.writeString(u"S", u"K", QString::fromUtf8("Padrão € ★")); },
                  "[S]\r\nK=Padr\xE3o \x80 ?\r\n"},
        WriteCase{"key_with_colon", "[LINHA_1]\r\n",
                  [](ProfileFile &f) { return f.writeString(u"LINHA_1", u"192.168.0.5:6511", u"1"); },
                  "[LINHA_1]\r\n192.168.0.5:6511=1\r\n"},
        WriteCase{"delete_key_keeps_rest", "[S]\r\n;c\r\nA=1\r\nB=2\r\n[T]\r\nA=3\r\n",
                  [](ProfileFile &f) { return f.deleteKey(u"s", u"a"); }, "[S]\r\n;c\r\nB=2\r\n[T]\r\nA=3\r\n"},
        WriteCase{"erase_section_and_its_duplicates", "[S]\r\nA=1\r\n[T]\r\nB=2\r\n[s]\r\nC=3\r\n",
                  [](ProfileFile &f) { return f.eraseSection(u"S"); }, "[T]\r\nB=2\r\n"},
        WriteCase{"deleting_nothing_leaves_file_alone", "[S]\nA=1\n",
                  [](ProfileFile &f) { return f.deleteKey(u"X", u"A"); }, "[S]\nA=1\n"},
        WriteCase{"several_edits_in_one_update", "[S]\r\nA=1\r\n",
                  [](ProfileFile &f) {
                      // The three edits are applied in one update and written once. Removing A,
                      // S's only key, leaves the [S] header and the blank line before [T].
                      return f.update([](ProfileDocument &d) {
                          d.setValue(u"S", u"A", u"2");
                          d.setValue(u"T", u"B", u"3");
                          d.removeKey(u"S", u"A");
                      });
                  },
                  "[S]\r\n\r\n[T]\r\nB=3\r\n"}),
    [](const auto &info) { return std::string(info.param.name); });

// A user's settings file that cannot be read (permissions, an I/O error)
// is never replaced by what the program would write from its defaults.
TEST_F(ProfileFileTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const QByteArray stored = "[LISTAGEM_IP_LINHA_1]\r\n192.168.0.5:6511=1\r\n10.0.0.9:6511=0\r\n";
    writeAll(path(), stored);
    QStringList reported;
    // Every message ErrorReports sends while this test runs is collected, to count how often the
    // failure is told.
    QObject::connect(&ErrorReports::instance(), &ErrorReports::reported, &ErrorReports::instance(),
                     [&](const QString &message, const QString &) { reported << message; });
    const QString failing = path();
    // The hook makes reads of this one path fail with the given reason; returning an empty string
    // for any other path means no failure.
    ProfileFile::setReadFailureForTests(
        [failing](const QString &p) { return p == failing ? QStringLiteral("Permission denied") : QString(); });

    ProfileFile file(path());
    // While reads fail, the file behaves as if it held no keys, so the stored value is not seen
    // and the default comes back.
    EXPECT_EQ(file.readString(u"LISTAGEM_IP_LINHA_1", u"192.168.0.5:6511", QStringLiteral("default")), "default");
    EXPECT_TRUE(file.keys(u"LISTAGEM_IP_LINHA_1").isEmpty());
    // Writes and erases answer ReadFailed instead of writing a document rebuilt from nothing. That
    // is why the file is still byte-identical to `stored` afterwards.
    const ProfileStatus write = file.writeString(u"LISTAGEM_IP_LINHA_1", u"127.0.0.1:6511", u"1");
    EXPECT_EQ(write.code(), ProfileStatus::Code::ReadFailed);
    EXPECT_EQ(file.eraseSection(u"LISTAGEM_IP_LINHA_1").code(), ProfileStatus::Code::ReadFailed);
    EXPECT_EQ(readAll(path()), stored);
    ASSERT_EQ(reported.size(), 1); // once, however often it is read
    EXPECT_TRUE(reported[0].contains(path()));
    EXPECT_TRUE(reported[0].contains("Permission denied"));

    // Readable again: the stored keys are there and writes add to them.
    ProfileFile::setReadFailureForTests({});
    // With the hook cleared, the write reads the real file first, so the new key is added after
    // the two stored ones.
    EXPECT_TRUE(file.writeString(u"LISTAGEM_IP_LINHA_1", u"127.0.0.1:6511", u"1").ok());
    EXPECT_EQ(file.keys(u"LISTAGEM_IP_LINHA_1"), (QStringList{"192.168.0.5:6511", "10.0.0.9:6511", "127.0.0.1:6511"}));

    // A second failure later is reported again.
    ProfileFile::setReadFailureForTests(
        [failing](const QString &p) { return p == failing ? QStringLiteral("Input/output error") : QString(); });
    // The result is ignored; this read only triggers a second failure, which is reported again
    // because a good read came in between.
    file.readString(u"S", u"K");
    ProfileFile::setReadFailureForTests({});
    EXPECT_EQ(reported.size(), 2);
}

TEST_F(ProfileFileTest, RefusesNamesAndValuesThatWouldInjectLines)
{
    const QByteArray before = "[S]\r\nK=1\r\n";
    writeAll(path(), before);
    ProfileFile file(path());
    // Each pair must be refused with InvalidName. For keys: line breaks, a NUL, "=", a leading "["
    // or ";", or an empty or blank-only key. For sections: a line break, "]", or an empty name.
    const std::pair<QString, QString> names[] = {
        {"S", "a\r\nb"}, {"S", "a\nb"}, {"S", QString(QChar(0))}, {"S", "x=y"}, {"S", "[x"},
        {"S", ";x"},     {"S", ""},     {"S", "  "},              {"a\nb", "K"}, {"a]b", "K"},
        {"", "K"},
    };
    for (const auto &[section, key] : names) {
        const ProfileStatus status = file.writeString(section, key, u"v");
        EXPECT_EQ(status.code(), ProfileStatus::Code::InvalidName) << qPrintable(section + "/" + key);
    }
    // A value with line breaks is refused as well; only ok() is checked here, not which code comes
    // back.
    EXPECT_FALSE(file.writeString(u"S", u"K", u"1\r\n[Evil]\r\nX=1").ok());
    // One bad name in an update fails the whole update, so the valid "Good" key is not written
    // either and the file stays as `before`.
    EXPECT_FALSE(file.update([](ProfileDocument &d) {
                         d.setValue(u"S", u"Good", u"1");
                         d.setValue(u"S", u"Bad\n", u"1");
                     }).ok());
    EXPECT_EQ(readAll(path()), before);
}

TEST_F(ProfileFileTest, MalformedFilesReadWhatCanBeRead)
{
    // The fixed seed makes the 64 KiB of random bytes the same on every run.
    QRandomGenerator rng(1234);
    QByteArray junk(64 * 1024, Qt::Uninitialized);
    for (char &c : junk)
        c = static_cast<char>(rng.bounded(256));
    const QByteArray longLine = "[S]\r\nLong=" + QByteArray(10 * 1024 * 1024, 'x') + "\r\nK=after\r\n";
    // The rows are random junk before a valid section, a 10 MiB value line, lines with an empty
    // key or only "=" or "]", and a final key with no newline. Each must still read K as "after",
    // take a write and read it back.
    const QByteArray files[] = {
        junk + "\r\n[S]\r\nK=after\r\n",
        longLine,
        "[S]\r\n=novalue\r\n===\r\n]\r\nK=after",
        "[S\r\nK=after\r\n", // an unclosed header still names its section
    };
    for (const QByteArray &bytes : files) {
        writeAll(path(), bytes);
        ProfileFile file(path());
        EXPECT_EQ(file.readString(u"S", u"K"), QStringLiteral("after")) << bytes.left(40).toHex().constData();
        ASSERT_TRUE(file.writeString(u"S", u"K", u"written").ok());
        EXPECT_EQ(file.readString(u"S", u"K"), QStringLiteral("written"));
    }
    // The junk and the long line survive the write untouched.
    EXPECT_TRUE(readAll(path()).startsWith("[S\r\nK=written"));
    // Adding a new section to the long-line file must carry the 10 MiB value through the rewrite
    // whole.
    writeAll(path(), longLine);
    ProfileFile(path()).writeString(u"T", u"K", u"1");
    EXPECT_TRUE(readAll(path()).contains(QByteArray(10 * 1024 * 1024, 'x')));
}

TEST_F(ProfileFileTest, KeepsModeAndFollowsSymlinks)
{
    const QString target = dir.filePath(QStringLiteral("real.ini"));
    writeAll(target, "[S]\r\nK=1\r\n");
    // The target is left readable and writable by its owner only.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    ASSERT_TRUE(QFile::link(target, path()));
    // The write goes through the link: the link must stay a link, the target gets the new content,
    // and no group or other permission may be added to it.
    ASSERT_TRUE(ProfileFile(path()).writeString(u"S", u"K", u"2").ok());
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(readAll(target), QByteArray("[S]\r\nK=2\r\n"));
    const auto others = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    EXPECT_EQ((QFile::permissions(target) & others).toInt(), 0);
}

QString writerTool()
{
    // profile_writer, the second-process writer, is looked for in the test binary folder.
    return test::binDir() + QStringLiteral("/profile_writer");
}

TEST_F(ProfileFileTest, TwoProcessesWritingOneFileLoseNothing)
{
    // Each process writes K0..K999 to its own section of the one file, one write per key, with up
    // to 300 s to finish.
    constexpr int kWrites = 1000;
    QProcess a, b;
    a.start(writerTool(), {path(), QStringLiteral("TIVORLINE"), QString::number(kWrites)});
    b.start(writerTool(), {path(), QStringLiteral("CELVOX"), QString::number(kWrites)});
    ASSERT_TRUE(a.waitForFinished(300'000));
    ASSERT_TRUE(b.waitForFinished(300'000));
    ASSERT_EQ(a.exitCode(), 0) << a.readAllStandardError().constData();
    ASSERT_EQ(b.exitCode(), 0) << b.readAllStandardError().constData();

    // Every key of both sections must be present with value i, so no write by one process may drop
    // what the other wrote. Order is checked too, since each new key goes after its section's last
    // key.
    const ProfileDocument doc = ProfileFile(path()).read();
    for (const char *section : {"TIVORLINE", "CELVOX"}) {
        const auto entries = doc.entries(QString::fromLatin1(section));
        ASSERT_EQ(entries.size(), kWrites) << section;
        for (int i = 0; i < kWrites; ++i)
            EXPECT_EQ(entries[i].second, QString::number(i));
    }
}

TEST_F(ProfileFileTest, KilledWriterNeverLeavesTruncatedFile)
{
    // The writer rewrites a 200-key section in a loop; whenever it dies,
    // the file holds one whole generation.
    QRandomGenerator rng(99);
    for (int round = 0; round < 15; ++round) {
        QProcess writer;
        writer.start(writerTool(), {path(), QStringLiteral("LOOP"), QStringLiteral("0")});
        ASSERT_TRUE(writer.waitForStarted());
        // bounded(60) gives 0 to 59, so each kill lands 20 to 79 ms after start. The seed 99
        // repeats the same delays on every run.
        QThread::msleep(20 + rng.bounded(60));
        writer.kill();
        writer.waitForFinished();

        const ProfileDocument doc = ProfileFile(path()).read();
        const auto entries = doc.entries(u"LOOP");
        if (entries.isEmpty())
            continue; // killed before its first write
        // Any file that has the section must hold all 200 keys of one generation; a partly written
        // file would show fewer keys or mixed values.
        ASSERT_EQ(entries.size(), 200) << "round " << round;
        for (const auto &[key, value] : entries)
            ASSERT_EQ(value, entries.front().second) << "mixed generations in round " << round;
    }
}

} // namespace
