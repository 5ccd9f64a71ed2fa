/*
 * Pins the file format of TextFile and the way it replaces files. Lines are written as UTF-8 with
 * CR LF, while reading also accepts a bare LF. Two local helpers handle raw bytes, so writing and
 * reading can each be checked without trusting the other. Later tests use a hard link and stat to
 * see which file a name refers to and what mode it has.
 */
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// The marker returned on failure keeps an unreadable file from passing as an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// A failed ASSERT leaves only this helper, so the calling test goes on with the failure recorded.
// The file is closed on return, which makes the bytes visible to the next read.
void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}
} // namespace

TEST(TextFile, WritesEveryLineWithCrLfInUtf8AndReadsItBack)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Quote.dat");
    const QStringList lines = {"SITE CHMOD 644 x", "", "ünï €", "😀", "last"};
    ASSERT_TRUE(TextFile::WriteLines(path, lines));
    // The last line gets a line end too, and the empty second line shows as two CR LF pairs in a
    // row. The characters take two, three and four bytes in UTF-8.
    EXPECT_EQ(ReadBytes(path), QByteArray("SITE CHMOD 644 x\r\n\r\n\xc3\xbcn\xc3\xaf \xe2\x82\xac\r\n"
                                          "\xf0\x9f\x98\x80\r\nlast\r\n"));
    EXPECT_EQ(TextFile::ReadLines(path), lines);
}

TEST(TextFile, EmptyListWritesAnEmptyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("bookmarks.dat");
    ASSERT_TRUE(TextFile::WriteLines(path, {}));
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(ReadBytes(path), QByteArray());
    EXPECT_TRUE(TextFile::ReadLines(path).isEmpty());
}

TEST(TextFile, ReadingAcceptsCrLfAndLfAndNoFinalLineEnd)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // A line end closes a line and does not open another: "a\r\n" gives one line, "a\r\nb" gives
    // two, and "\n\n" gives two empty ones. A CR is dropped only directly before an LF.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\n", {"a"}},
        {"a\r\nb", {"a", "b"}},
        {"a\nb\r\nc\n", {"a", "b", "c"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\rb\r\n", {"a\rb"}},  // a lone CR is no line end
        {"a\r", {"a\r"}},
        {"\xef\xbb\xbfz\r\n", {"z"}}, // byte-order mark skipped
        {"\xc3\xbc\r\n", {QString::fromUtf8("\xc3\xbc")}},
    };
    QTemporaryDir dir;
    const QString path = dir.filePath("x.dat");
    for (const Case& c : cases) {
        WriteBytes(path, c.bytes);
        EXPECT_EQ(TextFile::ReadLines(path), c.lines) << "bytes \"" << c.bytes.toStdString() << "\"";
    }
}

TEST(TextFile, MissingFileReadsAsEmpty)
{
    QTemporaryDir dir;
    // A missing file gives the same result as an empty one, so callers cannot tell them apart from
    // the list alone.
    EXPECT_TRUE(TextFile::ReadLines(dir.filePath("nothing.dat")).isEmpty());
    EXPECT_TRUE(TextFile::ReadLines(dir.path()).isEmpty()); // a folder
}

TEST(TextFile, ReplaceIsAtomicRenameNotRewriteInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Servers.dat");
    ASSERT_TRUE(TextFile::WriteLines(path, {"old", "content"}));
    // A hard link keeps the old file: a rewrite in place would change it too.
    const QString keep = dir.filePath("old-copy");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(keep).constData()), 0);
    ASSERT_TRUE(TextFile::WriteLines(path, {"new"}));
    EXPECT_EQ(ReadBytes(path), QByteArray("new\r\n"));
    EXPECT_EQ(ReadBytes(keep), QByteArray("old\r\ncontent\r\n"));
    // No temp file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
              (QStringList{"Servers.dat", "old-copy"}));
}

TEST(TextFile, ReplaceKeepsTheFilesPermissions)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Servers.dat");
    ASSERT_TRUE(TextFile::WriteLines(path, {"a"}));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    // Since replacing puts a new file under the name, the old mode has to be carried over to it.
    ASSERT_TRUE(TextFile::WriteLines(path, {"b"}));
    struct stat st;
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // The mask drops the file type bits, leaving the permission and set-id bits to compare with
    // 0600.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

TEST(TextFile, MissingFolderFailsAndCreatesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("no/such/folder/x.dat");
    EXPECT_FALSE(TextFile::WriteLines(path, {"a"}));
    // Looks at the topmost missing folder, which would exist if any part of the path had been
    // created.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no")));
}
