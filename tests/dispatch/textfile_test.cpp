// The identified number in text files: which files get it, what they
// hold, the window's lists, and that a reader never sees a file half
// written.
#include "dispatch/filereplace.h"
#include "dispatch/textfilelists.h"
#include "dispatch/textfileoutput.h"
#include "dispatch/tformconfigtexto.h"
#include "support/qtprinters.h"

#include <QComboBox>
#include <QLabel>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <sys/stat.h>

using namespace tivor;
using namespace tivor::dispatch;

namespace {

// A file that cannot be opened yields "<missing>", which differs from any number written with CR
// LF.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class TextFiles : public ::testing::Test {
protected:
    QString file(const char *name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    ProfileFile ini { dir.filePath("ConfigGlobal.ini") };
    // Read through the lambda on every write, so flipping it switches the output off at once.
    bool checkTexto = true;
};

TEST_F(TextFiles, EveryFileOfTheLineHoldsTheNumber)
{
    TextFileLists lists(ini);
    lists.add(1, file("a.txt"));
    lists.add(1, file("b.txt"));
    ASSERT_TRUE(lists.save().ok());
    TextFileOutput output(ini, lists, [this] { return checkTexto; });

    // write returns how many files took the number, and each file holds the number followed by CR
    // LF. The saved names are stored under LINHA_1 with keys ArqTexto_L1-1, ArqTexto_L1-2, and so
    // on.
    EXPECT_EQ(output.write(1, "2133334444"), 2);
    EXPECT_EQ(contents(file("a.txt")), "2133334444\r\n");
    EXPECT_EQ(contents(file("b.txt")), "2133334444\r\n");
    EXPECT_EQ(ini.readString(u"LINHA_1", u"ArqTexto_L1-2"), file("b.txt"));

    // The next call overwrites; nothing empties the files in between.
    EXPECT_EQ(output.write(1, "1133335555"), 2);
    EXPECT_EQ(contents(file("a.txt")), "1133335555\r\n");
    // An empty number writes no file and returns 0, so the last number stays in place.
    EXPECT_EQ(output.write(1, ""), 0);
    EXPECT_EQ(contents(file("b.txt")), "1133335555\r\n");

    checkTexto = false;
    EXPECT_EQ(output.write(1, "4733336666"), 0);
    EXPECT_EQ(contents(file("a.txt")), "1133335555\r\n");
}

TEST_F(TextFiles, AnEmptyListWritesNothingThoughItsSectionHoldsKeys)
{
    ini.writeString(u"LINHA_3", u"ArqTexto_L3-1", file("c.txt"));
    TextFileLists lists(ini); // loaded at start: line 3 lists c.txt
    TextFileOutput output(ini, lists, [] { return true; });
    lists.remove(3, 0); // taken out in the window, not saved
    // The list in memory decides, not the keys still in the file, so c.txt is never created.
    EXPECT_EQ(output.write(3, "2133334444"), 0);
    EXPECT_FALSE(QFile::exists(file("c.txt")));
    EXPECT_EQ(output.write(2, "2133334444"), 0); // no list, no section
}

TEST_F(TextFiles, DeletingTheLastOfThreeAndSavingStopsIt)
{
    TextFileLists lists(ini);
    for (const char *name : { "1.txt", "2.txt", "3.txt" })
        lists.add(2, file(name));
    lists.save();
    TextFileOutput output(ini, lists, [] { return true; });
    EXPECT_EQ(output.write(2, "1100001111"), 3);

    // Index 2 is the third file. Saving drops the key ArqTexto_L2-3.
    lists.remove(2, 2);
    lists.save();
    EXPECT_FALSE(ini.keyExists(u"LINHA_2", u"ArqTexto_L2-3"));
    EXPECT_EQ(output.write(2, "1100002222"), 2);
    EXPECT_EQ(contents(file("3.txt")), "1100001111\r\n"); // keeps the last number written
    EXPECT_EQ(contents(file("2.txt")), "1100002222\r\n");
    // At the next start the list has two files.
    EXPECT_EQ(TextFileLists(ini).files(2).size(), 2);
}

TEST_F(TextFiles, StoredNamesOfTheOldFormLandUnderTheDriveRoot)
{
    const QByteArray saved = qgetenv("TIVORLINE_DRIVE_ROOT");
    // With the drive root redirected to the temporary folder, the stored name C:\BinaLinha4.txt is
    // written as BinaLinha4.txt inside it.
    qputenv("TIVORLINE_DRIVE_ROOT", dir.path().toLocal8Bit());
    ini.writeString(u"LINHA_4", u"ArqTexto_L4-1", u"C:\\BinaLinha4.txt");
    ini.writeString(u"LINHA_4", u"ArqTexto_L4-2", u""); // names no file
    ini.writeString(u"LINHA_4", u"ArqTexto_L4-3", u"C:\\no\\such\\folder\\x.txt"); // fails silently
    TextFileLists lists(ini);
    TextFileOutput output(ini, lists, [] { return true; });
    // Only one of the three entries yields a file: the empty name and the missing folder each
    // write nothing.
    EXPECT_EQ(output.write(4, "4133334444"), 1);
    EXPECT_EQ(contents(file("BinaLinha4.txt")), "4133334444\r\n");
    qputenv("TIVORLINE_DRIVE_ROOT", saved);
}

TEST_F(TextFiles, ReplaceFollowsLinksKeepsModeAndFallsBackInPlace)
{
    const QString target = file("real.txt");
    QFile t(target);
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("old\r\n");
    t.close();
    // The target is owner read and write plus group read. The check below expects the group and
    // other bits to stay exactly group read after the replace.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    ASSERT_TRUE(QFile::link(target, file("link.txt")));
    ASSERT_TRUE(replaceFileContents(file("link.txt"), "2133334444\r\n"));
    EXPECT_TRUE(QFileInfo(file("link.txt")).isSymLink());
    EXPECT_EQ(contents(target), "2133334444\r\n");
    EXPECT_EQ(QFile::permissions(target) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
        QFile::Permissions(QFile::ReadGroup));

    // A FIFO is not replaced by a regular file.
    const QByteArray fifo = QFile::encodeName(file("pipe"));
    ASSERT_EQ(::mkfifo(fifo.constData(), 0600), 0);
    // The reader thread opens the FIFO for reading, so that the write into it has a reader.
    std::unique_ptr<QThread> reader(QThread::create([&] {
        QFile f(file("pipe"));
        f.open(QIODevice::ReadOnly);
        f.readAll();
    }));
    reader->start();
    EXPECT_TRUE(replaceFileContents(file("pipe"), "1\r\n"));
    reader->wait();
    struct stat st { };
    ASSERT_EQ(::stat(fifo.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));

    // A folder that cannot be written: the file is overwritten in place.
    QDir().mkdir(file("locked"));
    QFile inside(file("locked/n.txt"));
    ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
    inside.close();
    // With the folder read and execute only, no new file can be made beside n.txt, so
    // replaceFileContents must overwrite n.txt in place.
    QFile::setPermissions(file("locked"), QFile::ReadOwner | QFile::ExeOwner);
    if (::geteuid() != 0) { // root writes anywhere
        EXPECT_TRUE(replaceFileContents(file("locked/n.txt"), "5\r\n"));
        EXPECT_EQ(contents(file("locked/n.txt")), "5\r\n");
    }
    // Write permission is restored so the temporary folder can be removed.
    QFile::setPermissions(file("locked"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // An empty path fails.
    EXPECT_FALSE(replaceFileContents("", "x"));
}

TEST_F(TextFiles, AReaderNeverSeesAnEmptyOrPartialFile)
{
    TextFileLists lists(ini);
    lists.add(5, file("poll.txt"));
    lists.save();
    TextFileOutput output(ini, lists, [] { return true; });
    output.write(5, "1100000000");

    std::atomic<bool> done { false };
    std::atomic<int> reads { 0 }, bad { 0 };
    std::unique_ptr<QThread> reader(QThread::create([&] {
        while (!done) {
            const QByteArray seen = contents(file("poll.txt"));
            ++reads;
            // Every complete read is 12 bytes: ten digits followed by CR LF.
            if (seen.size() != 12 || !seen.endsWith("\r\n"))
                ++bad;
        }
    }));
    reader->start();
    for (int i = 0; i < 1000; ++i)
        output.write(5, QString::number(1100000000LL + i));
    done = true;
    reader->wait();
    // At least 100 reads are needed for the zero-bad check to mean something.
    EXPECT_GT(reads.load(), 100);
    EXPECT_EQ(bad.load(), 0);
    // The last value written is 1100000000 + 999, which gives 1100000999.
    EXPECT_EQ(contents(file("poll.txt")), "1100000999\r\n");
}

TEST_F(TextFiles, WindowShowsTheListsAndLabels)
{
    TextFileLists lists(ini);
    lists.add(1, file("a.txt"));
    TFormConfigTexto window(lists);
    lists.labelLinesOneAndTwo();
    QStringList labels;
    for (const QLabel *l : window.findChildren<QLabel *>())
        labels << l->text();
    EXPECT_TRUE(labels.contains("Nome do arquivo texto a ser gerado para LINHA 1"));
    EXPECT_TRUE(labels.contains("Nome do arquivo texto a ser gerado para LINHA 2"));
    EXPECT_EQ(window.windowTitle(), "Gerar Arquivo Texto");
    auto *box = window.findChild<QComboBox *>("cb1");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->count(), 1);
    EXPECT_EQ(box->currentText(), file("a.txt"));
    lists.add(1, file("b.txt"));
    // The combo box follows the list, so an add after the window exists shows up in cb1.
    EXPECT_EQ(box->count(), 2);
}

} // namespace
