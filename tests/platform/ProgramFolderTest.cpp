/*
 * Checks how the data folder is chosen: a writable program folder is used itself, while a
 * read-only one leads to a folder of the user's that is filled from the names in install.dat. The
 * tests build both situations in temporary folders. TReadOnlyFolder makes the second one and has
 * to be undone before the temporary folder can be deleted.
 */
#include "ProgramFolder.h"
#include "TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The marker text keeps a missing file from passing for an empty one.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

bool WriteFile(const QString& path, const QByteArray& bytes, bool program = false)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    // Closing flushes the bytes before the execute bits are set.
    f.close();
    return !program || f.setPermissions(f.permissions() | QFileDevice::ExeOwner | QFileDevice::ExeOther);
}

// Makes `dir` refuse new files for this user: permission bits, and where
// they do not stop the user (root), the immutable attribute. Undone by the
// destructor.
struct TReadOnlyFolder {
    QString Dir;
    bool Immutable = false;
    explicit TReadOnlyFolder(const QString& dir) : Dir(dir)
    {
        QFile::setPermissions(Dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                       QFileDevice::ExeOther);
        // Root is not stopped by permission bits, so the folder is tried once more. chattr can
        // fail as well; Immutable then stays false and the test has to check writability itself.
        if (Platform::FolderWritable(Dir))
            Immutable = QProcess::execute("chattr", {"+i", Dir}) == 0;
    }
    ~TReadOnlyFolder()
    {
        // The attribute has to go first, because permissions of an immutable folder cannot be
        // changed.
        if (Immutable)
            QProcess::execute("chattr", {"-i", Dir});
        QFile::setPermissions(Dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
};

} // namespace

TEST(ProgramFolder, WritabilityIsTriedForReal)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(WriteFile(tmp.filePath("file"), "x"));
    EXPECT_TRUE(Platform::FolderWritable(tmp.path()));
    EXPECT_FALSE(Platform::FolderWritable(tmp.filePath("missing")));
    EXPECT_FALSE(Platform::FolderWritable(tmp.filePath("file")));
    // Hidden files are listed too, so a probe with a leading dot would be noticed.
    EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"}) << "the probe is removed";

    // A writable program folder keeps the data; no folder of the user's is made.
    EXPECT_EQ(Platform::DataFolderFor(tmp.path(), tmp.filePath("user/Zaz/RovEVU")), tmp.path());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("user")));
}

TEST(ProgramFolder, AReadOnlyProgramFolderGivesTheUserAFolderOfTheirOwn)
{
    QTemporaryDir tmp;
    const QString program = tmp.filePath("opt");
    const QString user = tmp.filePath("data/Zaz/RovEVU");
    ASSERT_TRUE(QDir().mkpath(program));
    // The literal is split because E is a hex digit: written as one, \x7fE would be read as a
    // single escape.
    ASSERT_TRUE(WriteFile(program + "/RovEVU", "\x7f" "ELF client", true));
    ASSERT_TRUE(WriteFile(program + "/DurEDADErudoz", "\x7f" "ELF editor", true));
    ASSERT_TRUE(WriteFile(program + "/ftptips.dat", "tip one\r\n"));
    ASSERT_TRUE(WriteFile(program + "/l.dat", "picture"));
    ASSERT_TRUE(WriteFile(program + "/Servers.dat", "root's servers\r\n")); // not installed: stays
    // Two entries test the edges: "../escape.dat" would land in data/Zaz, one level above the
    // user's folder, and "Install" is listed but does not exist.
    ASSERT_TRUE(TextFile::WriteLines(program + "/install.dat",
                                     {"RovEVU", "DurEDADErudoz", "ftptips.dat", "l.dat", "../escape.dat", "Install"}));
    {
        // Created only after the files are written, since the folder takes no new ones from here
        // on. The block ends before tmp is destroyed, so the cleanup can delete everything.
        TReadOnlyFolder readOnly(program);
        if (Platform::FolderWritable(program))
            GTEST_SKIP() << "neither permission bits nor chattr stop this user's writes here";

        EXPECT_EQ(Platform::DataFolderFor(program, user), user);
        EXPECT_EQ(ReadBytes(user + "/ftptips.dat"), "tip one\r\n");
        EXPECT_EQ(ReadBytes(user + "/l.dat"), "picture");
        // The editor is linked, not copied, so the user's folder follows the installed program.
        EXPECT_EQ(QFileInfo(user + "/DurEDADErudoz").symLinkTarget(), program + "/DurEDADErudoz");
        EXPECT_TRUE(QFileInfo(user + "/ftptips.dat").isWritable());
        for (const char* absent : {"Servers.dat", "install.dat", "Install"})
            EXPECT_FALSE(QFileInfo::exists(user + '/' + absent)) << absent;
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("data/Zaz/escape.dat")));

        // The user's own changes survive the next start.
        ASSERT_TRUE(WriteFile(user + "/ftptips.dat", "my tips\r\n"));
        // A second call finds the folder filled and must not copy over what is there.
        EXPECT_EQ(Platform::DataFolderFor(program, user), user);
        EXPECT_EQ(ReadBytes(user + "/ftptips.dat"), "my tips\r\n");
    }
}
