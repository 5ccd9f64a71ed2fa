// Packing and unpacking without a window: round trips of files, folders,
// empty files, non-UTF-8 names, with and without a password, update mode;
// archives checked by unzip and bsdtar; hostile archives made here with
// libzip refused before anything is written.

#include "TestSupport.h"
#include "ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <map>
#include <string>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Every entry below root, by raw relative path: "<dir>" for folders, the
// bytes for files.
std::map<std::string, std::string> Tree(const QString& root)
{
    // Keys are the raw bytes of the path, so names that are not UTF-8 survive. The map sorts them,
    // which makes two trees comparable whatever order the folders are listed in.
    std::map<std::string, std::string> out;
    const fs::path base(QFile::encodeName(root).toStdString());
    for (const auto& e : fs::recursive_directory_iterator(base)) {
        const std::string rel = fs::relative(e.path(), base).native();
        if (e.is_directory()) {
            out[rel] = "<dir>";
        } else {
            std::string bytes;
            std::FILE* fp = std::fopen(e.path().c_str(), "rb");
            if (fp) {
                char buf[65536];
                size_t n;
                while ((n = std::fread(buf, 1, sizeof buf, fp)) > 0)
                    bytes.append(buf, n);
                std::fclose(fp);
            }
            out[rel] = bytes;
        }
    }
    return out;
}

void PutRaw(const QByteArray& path, const QByteArray& bytes)
{
    // The path is bytes rather than QString so that a test can create any name the file system
    // takes. Missing parent folders are made first. A failed ASSERT leaves only this function, not
    // the calling test.
    fs::create_directories(fs::path(path.toStdString()).parent_path());
    std::FILE* fp = std::fopen(path.constData(), "wb");
    ASSERT_NE(fp, nullptr) << path.constData();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), fp);
    std::fclose(fp);
}

bool RunTool(const QString& program, const QStringList& args, const QString& dir = QString(), QByteArray* out = nullptr)
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.start(program, args);
    // A program that cannot be started, or is still running after 60 seconds, counts as failed,
    // and out then keeps its old content. Otherwise out gets standard output followed by standard
    // error, also when the exit code is not 0.
    if (!p.waitForFinished(60000))
        return false;
    if (out)
        *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An archive made entry by entry with libzip, for the hostile cases.
struct TRawEntry {
    QByteArray Name;
    QByteArray Data;
    // The whole st_mode with the file type bits, not just the permissions: 0120777 is a symbolic
    // link.
    quint32 UnixMode = 0; // 0: none stored
    // Keeps the data uncompressed, so a test can find and change its bytes in the finished
    // archive.
    bool Store = false;
};

void MakeZip(const QString& path, const QList<TRawEntry>& entries)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    for (const TRawEntry& e : entries) {
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so the entries must stay alive until then, which the reference to the
        // caller's list ensures.
        zip_source_t* src = zip_source_buffer(za, e.Data.constData(), zip_uint64_t(e.Data.size()), 0);
        // The raw flag stores the name byte for byte, with no guess at its encoding. Without an
        // overwrite flag, a second entry of the same name makes this fail with -1.
        const zip_int64_t idx = zip_file_add(za, e.Name.constData(), src, ZIP_FL_ENC_RAW);
        ASSERT_GE(idx, 0) << e.Name.constData();
        if (e.Store)
            zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_STORE, 0);
        // Unix readers look for the mode in the upper 16 bits of the attributes: 0120777 is 0xA1FF
        // and becomes 0xA1FF0000.
        if (e.UnixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(idx), 0, ZIP_OPSYS_UNIX, e.UnixMode << 16);
    }
    // The archive is written only here; everything before is kept in memory by libzip.
    ASSERT_EQ(zip_close(za), 0);
}

class ZipArchiveTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so each one starts with an empty folder and
    // archive names may repeat between tests.
    QTemporaryDir Work;
    QString W(const QString& rel) const { return Work.path() + "/" + rel; }
    // The same path as W, but as the bytes that PutRaw and the system calls take.
    QByteArray B(const QString& rel) const { return QFile::encodeName(W(rel)); }
};

} // namespace

TEST_F(ZipArchiveTest, RoundTripsKeepFoldersBytesAndNames)
{
    struct Case {
        const char* Name;
        QString Password;
    };
    for (const Case& c : {Case{"plain", ""}, Case{"password", "s3cr\xc3\xa9t"}}) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir src, out;
        const QByteArray s = QFile::encodeName(src.path());
        // Repeated text squeezes well while the random file further down does not, so both kinds
        // of data make the round trip.
        PutRaw(s + "/docs/readme.txt", QByteArray("hello\nworld\n").repeated(1000));
        PutRaw(s + "/docs/empty.txt", "");
        PutRaw(s + "/docs/deep/er/random.bin", RandomBytes(300000, 5));
        // A lone 0xE9 byte is not valid UTF-8. The name has to come back with exactly this byte,
        // which is why Tree compares raw paths.
        PutRaw(s + "/docs/caf\xe9-latin1.txt", "not UTF-8 in the name");
        PutRaw(s + "/docs/\xd0\xb4\xd0\xb0.txt", "UTF-8 name");
        // An empty folder survives only if the archive has an entry for the folder itself, since
        // no file below it would bring it back.
        QDir().mkpath(src.path() + "/docs/hollow");
        PutRaw(s + "/top.bin", RandomBytes(5000, 6));
        // A second folder with a file of the same name must not collide.
        PutRaw(s + "/other/readme.txt", "other");

        TZipArchive zip;
        int lastTotal = -1;
        QStringList started;
        zip.OnFileStart = [&](const QString& n) { started << n; };
        zip.OnTotalPercent = [&](int p) { lastTotal = p; };
        const QString archive = W(QString(c.Name) + ".zip");
        // A chosen folder keeps its own name as the first part of its entries, and a chosen file
        // goes to the top. The unpacked tree therefore equals the whole source folder and can be
        // compared directly.
        ASSERT_TRUE(zip.Pack({src.path() + "/docs", src.path() + "/top.bin", src.path() + "/other"}, archive,
                             c.Password))
            << zip.ErrorText().toStdString();
        EXPECT_EQ(lastTotal, 100);
        EXPECT_TRUE(started.contains("docs/deep/er/random.bin"));
        EXPECT_TRUE(started.contains("top.bin"));

        TZipArchive unzip;
        ASSERT_TRUE(unzip.Unpack(archive, c.Password, out.path())) << unzip.ErrorText().toStdString();
        EXPECT_EQ(Tree(out.path()), Tree(src.path()));

        // Other readers get the same bytes: bsdtar (AES too), unzip -t without a password.
        QTemporaryDir viaTar;
        QStringList args{"-xf", archive, "-C", viaTar.path()};
        if (!c.Password.isEmpty())
            args.prepend("--passphrase=" + c.Password);
        QByteArray said;
        ASSERT_TRUE(RunTool("bsdtar", args, QString(), &said)) << said.toStdString();
        EXPECT_EQ(Tree(viaTar.path()), Tree(src.path()));
        if (c.Password.isEmpty()) {
            EXPECT_TRUE(RunTool("unzip", {"-tq", archive}, QString(), &said)) << said.toStdString();
        }
        // Qt does not list names that are not UTF-8, so it cannot remove them.
        for (const QTemporaryDir* d : {&src, &out, &viaTar})
            fs::remove_all(QFile::encodeName(d->path()).toStdString());
    }
}

TEST_F(ZipArchiveTest, UpdateModeAddsToAnArchiveAndReplacesSameNames)
{
    PutRaw(B("a/one.txt"), "one");
    PutRaw(B("a/two.txt"), "two");
    const QString archive = W("update.zip");
    TZipArchive zip;
    ASSERT_TRUE(zip.Pack({W("a/one.txt")}, archive, ""));
    // Packing to an archive that exists adds to it. The file is stored under its bare name without
    // "a/", so the third call meets the entry "one.txt" of the first and replaces it instead of
    // adding a second.
    ASSERT_TRUE(zip.Pack({W("a/two.txt")}, archive, ""));
    PutRaw(B("a/one.txt"), "one, second version");
    ASSERT_TRUE(zip.Pack({W("a/one.txt")}, archive, ""));
    ASSERT_TRUE(zip.Unpack(archive, "", W("out")));
    EXPECT_EQ(Tree(W("out")), (std::map<std::string, std::string>{{"one.txt", "one, second version"}, {"two.txt", "two"}}));

    // A file of that name that is no archive is left alone.
    PutRaw(B("notes.zip"), "my notes, not an archive");
    EXPECT_FALSE(zip.Pack({W("a/one.txt")}, W("notes.zip"), ""));
    EXPECT_TRUE(zip.ErrorText().contains("notes.zip"));
    EXPECT_EQ(ReadFile(W("notes.zip")), "my notes, not an archive");
}

TEST_F(ZipArchiveTest, PackingLeavesOutLoopsSpecialFilesAndTheArchiveItself)
{
    PutRaw(B("sel/f.txt"), "f");
    // The link points to its own folder. Following it would go on through sel/loop/loop and so
    // forth.
    fs::create_directory_symlink(".", B("sel/loop").toStdString());
    // Opening a fifo for reading waits until someone writes to it, so a packer that tried would
    // hang here.
    ASSERT_EQ(::mkfifo(B("sel/fifo").constData(), 0600), 0);
    const QString archive = W("sel/self.zip");
    TZipArchive zip;
    // This first call puts the archive inside the folder that the second call packs, so the second
    // one meets its own output on the way.
    ASSERT_TRUE(zip.Pack({W("sel/f.txt")}, archive, ""));
    ASSERT_TRUE(zip.Pack({W("sel")}, archive, "")) << zip.ErrorText().toStdString();
    // The link, the fifo and the archive are all left out, yet only two warnings are expected.
    EXPECT_EQ(zip.Warnings().size(), 2);
    ASSERT_TRUE(zip.Unpack(archive, "", W("out")));
    // "f.txt" comes from the first call and is still there, because the second only adds "sel" and
    // what lies below it.
    EXPECT_EQ(Tree(W("out")), (std::map<std::string, std::string>{{"f.txt", "f"}, {"sel", "<dir>"}, {"sel/f.txt", "f"}}));
}

TEST_F(ZipArchiveTest, PasswordsAesWrittenTraditionalReadWrongOneWritesNothing)
{
    PutRaw(B("p/a.txt"), "alpha");
    PutRaw(B("p/b.txt"), QByteArray(100000, 'b'));
    const QString aes = W("aes.zip");
    TZipArchive zip;
    ASSERT_TRUE(zip.Pack({W("p/a.txt"), W("p/b.txt")}, aes, "right"));
    {
        zip_t* za = zip_open(QFile::encodeName(aes).constData(), ZIP_RDONLY, nullptr);
        ASSERT_NE(za, nullptr);
        zip_stat_t st;
        // The entry's method can be read without the password, as the archive's directory is not
        // encrypted here.
        ASSERT_EQ(zip_stat_index(za, 0, 0, &st), 0);
        EXPECT_EQ(st.encryption_method, ZIP_EM_AES_256);
        zip_discard(za);
    }
    for (const char* pw : {"wrong", ""}) {
        SCOPED_TRACE(pw);
        QTemporaryDir out;
        EXPECT_FALSE(zip.Unpack(aes, pw, out.path()));
        // For "wrong" the first character is not the terminator, so the message must contain
        // "Wrong password". For "" it is the terminator, and any mention of "password" will do.
        EXPECT_TRUE(zip.ErrorText().contains(*pw ? "Wrong password" : "password")) << zip.ErrorText().toStdString();
        // The folder existed before, so it must still be empty. Hidden files count too, otherwise
        // a leftover whose name starts with a dot would go unnoticed.
        EXPECT_TRUE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
    }

    // Traditional encryption, as Info-ZIP writes it.
    QByteArray said;
    // The tool runs inside "p" and is given bare names, so the entries carry no folder and the
    // result can be compared with "p" itself.
    ASSERT_TRUE(RunTool("zip", {"-q", "-P", "old", W("old.zip"), "a.txt", "b.txt"}, W("p"), &said)) << said.toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(zip.Unpack(W("old.zip"), "old", out.path())) << zip.ErrorText().toStdString();
    EXPECT_EQ(Tree(out.path()), Tree(W("p")));
}

TEST_F(ZipArchiveTest, UnpackReplacesExistingFilesWithoutAsking)
{
    PutRaw(B("src/x.txt"), "new");
    TZipArchive zip;
    ASSERT_TRUE(zip.Pack({W("src/x.txt")}, W("x.zip"), ""));
    // The old content is longer on purpose. Writing over it without cutting the file would leave
    // "new and longer".
    PutRaw(B("out/x.txt"), "old and longer");
    ASSERT_TRUE(zip.Unpack(W("x.zip"), "", W("out")));
    EXPECT_EQ(ReadFile(W("out/x.txt")), "new");
}

TEST_F(ZipArchiveTest, HostileArchivesAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* Name;
        QList<TRawEntry> Entries;
        const char* Said; // part of the message
    };
    const QByteArray fine = "fine";
    // Each list starts with a harmless file that must not appear either. That shows the names and
    // types of all entries are checked before the first one is written.
    const QList<Case> cases{
        {"dot-dot", {{"a.txt", fine}, {"../x", "escaped"}}, "../x"},
        {"deep dot-dot", {{"a.txt", fine}, {"d/../../x", "escaped"}}, "d/../../x"},
        {"backslash dot-dot", {{"a.txt", fine}, {"..\\x", "escaped"}}, "..\\x"},
        {"absolute", {{"a.txt", fine}, {"/etc/x", "escaped"}}, "/etc/x"},
        {"link", {{"a.txt", fine}, {"lnk", "/etc/passwd", 0120777}}, "lnk"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir box;
        const QString archive = box.path() + "/h.zip";
        MakeZip(archive, c.Entries);
        // The target lies two levels down and does not exist yet. "../x" and "d/../../x" would
        // both end up as in/x, still inside the temporary box, where the checks below would see
        // it.
        const QString target = box.path() + "/in/target";
        TZipArchive zip;
        EXPECT_FALSE(zip.Unpack(archive, "", target));
        EXPECT_TRUE(zip.ErrorText().contains(QString::fromLatin1(c.Said))) << zip.ErrorText().toStdString();
        EXPECT_FALSE(QFileInfo::exists(target + "/a.txt"));
        EXPECT_FALSE(QFileInfo::exists(box.path() + "/in/x"));
        EXPECT_FALSE(QFileInfo::exists(box.path() + "/x"));
    }
}

TEST_F(ZipArchiveTest, LinksInTheTargetAreNotFollowed)
{
    // target/sub is a link out of the target; an entry below it must not land there.
    QDir().mkpath(W("outside"));
    QDir().mkpath(W("target"));
    fs::create_directory_symlink(B("outside").toStdString(), B("target/sub").toStdString());
    // The name itself is harmless, so checking names is not enough to catch this. Only a look at
    // what is on the disk shows that "sub" leads elsewhere.
    MakeZip(W("l.zip"), {{"sub/x.txt", "through the link"}});
    TZipArchive zip;
    EXPECT_FALSE(zip.Unpack(W("l.zip"), "", W("target")));
    EXPECT_FALSE(QFileInfo::exists(W("outside/x.txt")));
}

TEST_F(ZipArchiveTest, DamagedDataAndBombsAreReportedNotKept)
{
    // A stored entry with one byte changed after its CRC was taken.
    const QByteArray data = QByteArray("0123456789abcdef").repeated(64);
    MakeZip(W("crc.zip"), {{"good.txt", "good"}, {"bad.bin", data, 0, true}});
    QFile f(W("crc.zip"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray all = f.readAll();
    // The 1024 bytes stand in the archive as they are because the entry is stored. A compressed
    // entry would not be found by this search.
    const qsizetype at = all.indexOf(data);
    ASSERT_GE(at, 0);
    // 100 is 6 times 16 plus 4, so the character '4' of the seventh repeat becomes 'X'. The length
    // stays the same and all offsets in the archive remain right; only the CRC no longer fits.
    all[at + 100] = 'X';
    // Reading left the position at the end. Without going back, the changed bytes would be added
    // after the old ones.
    f.seek(0);
    f.write(all);
    f.close();
    TZipArchive zip;
    EXPECT_FALSE(zip.Unpack(W("crc.zip"), "", W("out")));
    EXPECT_TRUE(zip.ErrorText().contains("bad.bin")) << zip.ErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(W("out/bad.bin")));
    // No half-written file may stay behind under a temporary name either. The pattern starts with
    // a dot, so the Hidden filter is needed to see such files.
    EXPECT_TRUE(QDir(W("out")).entryList({".rovevu*"}, QDir::Files | QDir::Hidden).isEmpty());

    // 64 MiB of zeros in a small archive, against a limit of 1 MiB.
    MakeZip(W("bomb.zip"), {{"zeros", QByteArray(64 << 20, '\0')}});
    // Makes sure the archive itself is below the limit, so that the refusal can only come from the
    // unpacked size.
    EXPECT_LT(QFileInfo(W("bomb.zip")).size(), 1 << 20);
    zip.MaxUnpackedSize = 1 << 20;
    EXPECT_FALSE(zip.Unpack(W("bomb.zip"), "", W("bomb")));
    EXPECT_TRUE(zip.ErrorText().contains("limit")) << zip.ErrorText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(W("bomb/zeros")));

    // A declared size beyond any free space.
    MakeZip(W("huge.zip"), {{"big", QByteArray(1000, 'z'), 0, true}});
    QFile h(W("huge.zip"));
    ASSERT_TRUE(h.open(QIODevice::ReadWrite));
    QByteArray hz = h.readAll();
    // Central directory entry: uncompressed size at offset 24, made 0xFFFFFFF0.
    const qsizetype cd = hz.indexOf(QByteArray("PK\x01\x02", 4));
    ASSERT_GE(cd, 0);
    // Numbers in a zip file start with the lowest byte, so F0 FF FF FF reads as 4294967280. The
    // value 0xFFFFFFFF is avoided because it marks a size kept in a ZIP64 field.
    for (int i = 0; i < 4; ++i)
        hz[cd + 24 + i] = char(i == 0 ? 0xF0 : 0xFF);
    h.seek(0);
    h.write(hz);
    h.close();
    // The same object is used again, so the limit of 1 MiB from above would otherwise still apply
    // here.
    zip.MaxUnpackedSize = -1;
    QTemporaryDir small;
    const bool ok = zip.Unpack(W("huge.zip"), "", small.path());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(QFileInfo::exists(small.path() + "/big"));
}

TEST_F(ZipArchiveTest, FarLargerUnpackedThanPackedAsksBeforeWritingAnything)
{
    // Zeros squeeze a hundred-fold and more; random bytes do not.
    MakeZip(W("bomb.zip"), {{"d/zeros", QByteArray(101 << 20, '\0')}});
    // Deflate gets at most about 1000 to 1, so these 2 MiB shrink to a few KB, far beyond a
    // hundred-fold.
    MakeZip(W("zeros2.zip"), {{"zeros", QByteArray(2 << 20, '\0')}});
    MakeZip(W("random2.zip"), {{"random", RandomBytes(2 << 20, 7)}});
    struct TCase {
        const char* Archive;
        qint64 LargeSize; // the size from which the ratio counts
        int Answer;       // -1: no question hook
        bool Asked;
        bool Written;
    };
    // Size and ratio must both be exceeded before anything is asked. 2 MiB of zeros pass unasked
    // under a threshold of 100 MiB but not under 1 MiB, and 2 MiB of random bytes pass even then,
    // as their ratio is about 1.
    const TCase cases[] = {
        {"bomb.zip", qint64(100) << 20, 0, true, false},   // the default limits, refused
        {"zeros2.zip", qint64(100) << 20, 0, false, true}, // small enough never to ask
        {"zeros2.zip", 1 << 20, 1, true, true},            // agreed
        {"random2.zip", 1 << 20, 0, false, true},          // not squeezed
        {"zeros2.zip", 1 << 20, -1, false, false},         // nobody to ask: refused
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Archive) + " " + std::to_string(c.LargeSize) + " " + std::to_string(c.Answer));
        const QString archive = W(c.Archive);
        QTemporaryDir out;
        // Neither "new" nor "target" exists, so a look at "new" alone tells whether anything at
        // all was made.
        const QString target = out.path() + "/new/target";
        TZipArchive zip;
        zip.LargeSize = c.LargeSize;
        QList<std::pair<qint64, qint64>> asked;
        if (c.Answer >= 0)
            zip.OnLargeUnpack = [&](qint64 unpacked, qint64 packed) {
                // Noted while Unpack is waiting for the answer, so the check below sees the disk
                // at the moment of the question, not after the refusal has been dealt with.
                asked.append({unpacked, packed});
                // Nothing was made yet, not even the target folder.
                EXPECT_FALSE(QFileInfo::exists(out.path() + "/new"));
                return c.Answer == 1;
            };
        const bool ok = zip.Unpack(archive, "", target);
        EXPECT_EQ(ok, c.Written) << zip.ErrorText().toStdString();
        EXPECT_EQ(asked.size(), c.Asked ? 1 : 0);
        if (!asked.isEmpty()) {
            // The hook gets the unpacked size first, then the size of the whole archive file,
            // headers included. Archive is a char pointer, so one side is made a std::string to
            // compare the text and not the addresses.
            EXPECT_EQ(asked[0].first, c.Archive == std::string("bomb.zip") ? qint64(101 << 20) : qint64(2 << 20));
            EXPECT_EQ(asked[0].second, QFileInfo(archive).size());
        }
        if (c.Written) {
            EXPECT_EQ(zip.Written().size(), 1);
        } else {
            EXPECT_FALSE(QFileInfo::exists(out.path() + "/new"));
            // Refused by the user: nothing to report; without anyone to ask: said why.
            EXPECT_EQ(zip.Cancelled(), c.Answer == 0);
            if (c.Answer < 0)
                EXPECT_TRUE(zip.ErrorText().contains(QString::number(2 << 20))) << zip.ErrorText().toStdString();
        }
    }
}

TEST_F(ZipArchiveTest, MissingOrBrokenArchivesFailClearly)
{
    TZipArchive zip;
    EXPECT_FALSE(zip.Unpack(W("none.zip"), "", W("out")));
    EXPECT_TRUE(zip.ErrorText().contains("none.zip"));
    // The two failures differ, a file that is not there and one that is no archive, but both
    // messages must name the file.
    PutRaw(B("junk.zip"), RandomBytes(4000, 9));
    EXPECT_FALSE(zip.Unpack(W("junk.zip"), "", W("out")));
    EXPECT_TRUE(zip.ErrorText().contains("junk.zip"));
}
