/*
 * Checks which entry names TZipper accepts, then unpacks archives made by MakeZip and looks at the
 * folder, the progress calls and the error text. Each archive lives in a temporary folder with the
 * destination beside it, so a file written outside the destination can be seen. One TZipper is
 * used for several archives in a row, which also shows that a failed UnZip leaves it usable.
 */
#include "InstallTestSupport.h"
#include "Zipper.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


TEST(Zipper, EntryNamesThatLeaveTheFolderAreRefused)
{
    // Dots are refused only as a whole path component, so "a..b" passes while "a/../../x" ends one
    // level above the folder. Backslashes and drive letters are judged as path syntax on this
    // platform too.
    const struct {
        const char* Name;
        bool Safe;
    } cases[] = {
        {"RovEVU", true},         {"pictures/l.dat", true}, {"pictures/", true},  {"a..b", true},
        {"../x", false},          {"a/../../x", false},     {"/etc/passwd", false}, {"\\x", false},
        {"C:/x", false},          {"a\\..\\..\\x", false},  {"", false},         {"..", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TZipper::IsSafeEntryName(c.Name), c.Safe) << c.Name;
}

TEST(Zipper, UnpacksFoldersAndReplacesFilesWithProgress)
{
    QTemporaryDir tmp;
    const QString zip = tmp.filePath("a.zip");
    const QByteArray big(300000, 'b');
    // No entry names "pics/deep/", so unpacking has to create that parent folder by itself.
    ASSERT_TRUE(MakeZip(zip, {{"one.txt", "first"}, {"pics/", {}}, {"pics/deep/big.bin", big}}));
    const QString dest = tmp.filePath("dest dir");
    // The old text has 22 bytes against 5 in "first"; writing over it without truncating would
    // leave a tail.
    ASSERT_TRUE(WriteAll(dest + "/one.txt", "old and longer content"));

    TZipper z;
    z.SetZipName(zip);
    z.SetDestDir(dest);
    QList<int> file, total;
    z.OnFilePercentDone = [&](TZipper&, int p) { file << p; };
    z.OnTotalPercentDone = [&](TZipper&, int p) { total << p; };
    ASSERT_TRUE(z.UnZip()) << z.ErrorText().toStdString();
    EXPECT_EQ(z.Entries(), QStringList({"one.txt", "pics/", "pics/deep/big.bin"}));
    EXPECT_EQ(ReadAll(dest + "/one.txt"), "first");
    EXPECT_EQ(ReadAll(dest + "/pics/deep/big.bin"), big);
    ASSERT_FALSE(total.isEmpty());
    EXPECT_EQ(total.last(), 100);
    // The total must not run backwards, even where the percentage of a single file starts again at
    // 0 for the next entry.
    EXPECT_TRUE(std::is_sorted(total.begin(), total.end()));
    EXPECT_TRUE(file.contains(0) && file.contains(100));
    EXPECT_GT(file.size(), 4) << "a large file reports progress while it is written";
}

TEST(Zipper, HostileOrDamagedArchivesWriteNothingOutside)
{
    QTemporaryDir tmp;
    const QString dest = tmp.filePath("dest");
    QDir().mkpath(dest);
    QDir().mkpath(tmp.filePath("outside"));

    // A name that climbs out: refused before anything is written.
    const QString climbing = tmp.filePath("climb.zip");
    // The harmless entry comes first on purpose: the folder stays empty only if the names are
    // checked before the first file is written.
    ASSERT_TRUE(MakeZip(climbing, {{"ok.txt", "ok"}, {"../x", "evil"}, {"sub/../../y", "evil"}}));
    TZipper z;
    z.SetZipName(climbing);
    z.SetDestDir(dest);
    EXPECT_FALSE(z.UnZip());
    EXPECT_TRUE(z.ErrorText().contains("\"../x\"")) << z.ErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x")));
    EXPECT_TRUE(FilesUnder(dest).isEmpty());

    // A link in the folder that points out of it is not written through.
    ASSERT_TRUE(QFile::link(tmp.filePath("outside"), dest + "/sub"));
    const QString viaLink = tmp.filePath("link.zip");
    // As text this name stays inside the folder; only the link on disk leads out, so a check of
    // names alone would miss it.
    ASSERT_TRUE(MakeZip(viaLink, {{"sub/f.txt", "evil"}}));
    z.SetZipName(viaLink);
    EXPECT_FALSE(z.UnZip());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("outside/f.txt")));

    // A link at a file's own place is replaced, its target untouched.
    ASSERT_TRUE(WriteAll(tmp.filePath("outside/target.txt"), "keep"));
    ASSERT_TRUE(QFile::link(tmp.filePath("outside/target.txt"), dest + "/t.txt"));
    const QString replacing = tmp.filePath("replace.zip");
    ASSERT_TRUE(MakeZip(replacing, {{"t.txt", "new"}}));
    z.SetZipName(replacing);
    ASSERT_TRUE(z.UnZip()) << z.ErrorText().toStdString();
    EXPECT_EQ(ReadAll(tmp.filePath("outside/target.txt")), "keep");
    EXPECT_FALSE(QFileInfo(dest + "/t.txt").isSymLink());
    EXPECT_EQ(ReadAll(dest + "/t.txt"), "new");

    // Truncated: a clear message, nothing new in the folder.
    const QString good = tmp.filePath("good.zip");
    // Cuts to nothing, to half and by ten bytes. A zip ends with its directory record of at least
    // 22 bytes, so even the last cut damages it.
    ASSERT_TRUE(MakeZip(good, {{"a.txt", QByteArray(5000, 'a')}, {"b.txt", "b"}}));
    const QByteArray bytes = ReadAll(good);
    for (qsizetype cut : {qsizetype(0), bytes.size() / 2, bytes.size() - 10}) {
        const QString truncated = tmp.filePath("cut.zip");
        ASSERT_TRUE(WriteAll(truncated, bytes.left(cut)));
        // A folder of its own for each cut keeps the leftovers of one round from affecting the
        // next.
        const QString fresh = tmp.filePath(QStringLiteral("fresh%1").arg(cut));
        z.SetZipName(truncated);
        z.SetDestDir(fresh);
        EXPECT_FALSE(z.UnZip()) << cut;
        EXPECT_TRUE(z.ErrorText().contains("cut.zip")) << z.ErrorText().toStdString();
        EXPECT_TRUE(FilesUnder(fresh).isEmpty()) << cut;
    }

    z.SetZipName(tmp.filePath("missing.zip"));
    EXPECT_FALSE(z.UnZip());
    EXPECT_TRUE(z.ErrorText().contains("missing.zip"));
}
