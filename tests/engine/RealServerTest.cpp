// The engine against a real server (pyftpdlib), files compared byte for byte.
#include "EngineFixture.h"

#include "PyFtpdServer.h"
#include "VsftpdServer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

// Takes one client through folder commands, listings, transfers, resumes and aborts against a
// local server, then checks the outcome on disk as well as in the replies. Server.Root() is the
// server's side of each transfer and the temporary folder Local is the client's, so a test can
// prepare or compare either end without FTP. SetUp leaves a logged-in binary session, and the bool
// parameter runs each of these tests once in passive and once in active mode. The vsftpd test at
// the end uses another fixture and builds its own client, trace and folder.
class RealServerTest : public PyFtpdTest, public ::testing::WithParamInterface<bool> {
protected:
    // A fatal failure here makes googletest skip the test body, so the tests can rely on being
    // logged in and in binary mode.
    void SetUp() override
    {
        PyFtpdTest::SetUp();
        ASSERT_TRUE(Local.isValid());
        Ftp.SetHostName("127.0.0.1");
        Ftp.SetPort(QString::number(Server.Port()));
        Ftp.SetUserName(PyFtpdServer::User());
        Ftp.SetPassWord(PyFtpdServer::Password());
        Ftp.SetTimeout(20);
        Ftp.SetPassive(GetParam());
        // Attached before Open, so the trace also covers the connection and login.
        Trace.Attach(Ftp);
        ASSERT_TRUE(Ftp.Open());
        ASSERT_TRUE(Ftp.User());
        ASSERT_TRUE(Ftp.Pass());
        ASSERT_TRUE(Ftp.TypeBinary());
    }
    // Gives the path on disk, while the client uses names as the server shows them:
    // Remote("newdir") is the folder that FTP calls "/newdir".
    QString Remote(const QString& rel) const { return Server.Root() + "/" + rel; }
    QString LocalPath(const QString& rel) const { return Local.filePath(rel); }

    TFtpClient Ftp;
    EngineTrace Trace;
    QTemporaryDir Local;
};

TEST_P(RealServerTest, FoldersAndFileCommands)
{
    Ftp.SetHostFileName("newdir");
    ASSERT_TRUE(Ftp.Mkd());
    // The name was sent as a relative one; the absolute path comes from the server's reply.
    EXPECT_EQ(Ftp.DirResult(), "/newdir");
    EXPECT_TRUE(QFileInfo(Remote("newdir")).isDir());

    Ftp.SetHostDirName("newdir");
    ASSERT_TRUE(Ftp.Cwd());
    ASSERT_TRUE(Ftp.Pwd());
    EXPECT_EQ(Ftp.DirResult(), "/newdir");
    // Going back to the root matters for the rest of the test: the relative names a.txt, b.txt and
    // newdir are resolved there.
    ASSERT_TRUE(Ftp.CDup());
    ASSERT_TRUE(Ftp.Pwd());
    EXPECT_EQ(Ftp.DirResult(), "/");
    Ftp.SetHostDirName("/missing");
    EXPECT_FALSE(Ftp.Cwd());
    EXPECT_TRUE(Ftp.ErrorMessage().startsWith("550")) << Ftp.ErrorMessage().toStdString();

    WriteFile(Remote("a.txt"), "12345");
    Ftp.SetHostFileName("a.txt");
    ASSERT_TRUE(Ftp.Size());
    EXPECT_EQ(Ftp.SizeResult(), 5);
    // Ren takes its target from LocalFileName, so no local file is involved: a.txt becomes b.txt
    // on the server.
    Ftp.SetLocalFileName("b.txt");
    ASSERT_TRUE(Ftp.Ren());
    EXPECT_TRUE(QFile::exists(Remote("b.txt")));
    EXPECT_FALSE(QFile::exists(Remote("a.txt")));
    Ftp.SetHostFileName("b.txt");
    ASSERT_TRUE(Ftp.Dele());
    EXPECT_FALSE(QFile::exists(Remote("b.txt")));
    Ftp.SetHostFileName("newdir");
    ASSERT_TRUE(Ftp.Rmd());
    EXPECT_FALSE(QFile::exists(Remote("newdir")));
    ASSERT_TRUE(Ftp.Syst());
    EXPECT_TRUE(Ftp.LastResponse().startsWith("215 "));
    // Quote sends LocalFileName as a raw command line, and a refusal by the server makes it return
    // false.
    Ftp.SetLocalFileName("SITE CHMOD 600 nothing");
    EXPECT_FALSE(Ftp.Quote());
    ASSERT_TRUE(Ftp.Quit());
    EXPECT_FALSE(Ftp.Connected());
}

TEST_P(RealServerTest, ListingArrivesLineByLine)
{
    QDir(Server.Root()).mkdir("sub");
    // File sizes run from 0 to 49 bytes, so an empty file is listed too. With the folder "sub"
    // there are 51 entries.
    for (int i = 0; i < 50; ++i)
        WriteFile(Remote(QString("file%1.txt").arg(i)), QByteArray(i, 'x'));
    // SetBinary only stores the choice; TypeSet sends it to the server.
    Ftp.SetBinary(false);
    ASSERT_TRUE(Ftp.TypeSet());
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetHostFileName("");
    Ftp.SetLocalFileName(LocalPath("unused"));
    ASSERT_TRUE(Ftp.Dir());
    EXPECT_EQ(Trace.Files.size(), 51);
    EXPECT_EQ(Trace.Files.filter(" file49.txt").size(), 1);
    // value(0) gives an empty string when nothing matches, so a missing entry fails the check
    // instead of indexing out of range.
    EXPECT_TRUE(Trace.Files.filter(" sub").value(0).startsWith("d"));
    EXPECT_FALSE(QFile::exists(LocalPath("unused"))); // listing to the event only
    // Without this the names from Ls would be added to the 51 lines already there.
    Trace.Files.clear();
    ASSERT_TRUE(Ftp.Ls());
    EXPECT_EQ(Trace.Files.size(), 51);
}

TEST_P(RealServerTest, DownloadUploadAppendAndResumeByteForByte)
{
    // The extra 17 bytes make the size 3145745, so the last block is a partial one for any even
    // buffer size.
    const QByteArray data = RandomBytes(3 * 1024 * 1024 + 17, 11);
    WriteFile(Remote("data.bin"), data);

    Ftp.SetHostFileName("data.bin");
    Ftp.SetLocalFileName(LocalPath("data.bin"));
    ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(LocalPath("data.bin")), data);

    // LocalFileName still names the file just downloaded, so that copy is what Put, and then
    // Append, sends back.
    Ftp.SetHostFileName("copy.bin");
    ASSERT_TRUE(Ftp.Put()) << Ftp.ErrorMessage().toStdString() << Trace.Display.join("\n").toStdString();
    EXPECT_EQ(ReadFile(Remote("copy.bin")), data);

    ASSERT_TRUE(Ftp.Append());
    EXPECT_EQ(ReadFile(Remote("copy.bin")), data + data);

    // Resume a download cut after 1 MB.
    WriteFile(LocalPath("resume.bin"), data.left(1000000));
    Ftp.SetHostFileName("data.bin");
    Ftp.SetLocalFileName(LocalPath("resume.bin"));
    // RestGet takes its offset from the size of the local file: 1000000 bytes are there, so REST
    // 1000000 goes out and 2145745 bytes follow.
    ASSERT_TRUE(Ftp.RestGet()) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Server.Root().size() > 0);
    EXPECT_EQ(ReadFile(LocalPath("resume.bin")), data);
    EXPECT_TRUE(Trace.Display.contains("> REST 1000000"));

    // Resume an upload cut after 2 MB.
    WriteFile(Remote("half.bin"), data.left(2000000));
    Ftp.SetHostFileName("half.bin");
    Ftp.SetLocalFileName(LocalPath("data.bin"));
    // For an upload the caller gives the offset. The local file is complete, so RestPut has to
    // skip 2000000 bytes and send the remaining 1145745.
    Ftp.SetResumeAt(2000000);
    ASSERT_TRUE(Ftp.RestPut()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(Remote("half.bin")), data);
}

// Counts and offsets are 64-bit: resuming a file of more than 4 GiB appends
// at the right offset (sparse files on both sides).
TEST_P(RealServerTest, ResumePastFourGiB)
{
    // This is 4294967301, which cut to 32 bits would be 5, so a truncated offset shows up at once
    // in the REST command.
    const qint64 offset = 4LL * 1024 * 1024 * 1024 + 5;
    {
        QFile remote(Remote("huge.bin"));
        ASSERT_TRUE(remote.open(QIODevice::WriteOnly));
        ASSERT_TRUE(remote.resize(offset));
        // resize does not move the write position, so without the seek "tail" would land at the
        // start of the file.
        ASSERT_TRUE(remote.seek(offset));
        remote.write("tail");
        QFile local(LocalPath("huge.bin"));
        ASSERT_TRUE(local.open(QIODevice::WriteOnly));
        // The local file ends exactly where "tail" begins on the server, which leaves four bytes
        // to transfer. Leaving this block closes both files, so buffered data is on disk before
        // the client starts.
        ASSERT_TRUE(local.resize(offset));
    }
    qint64 lastCount = 0;
    Ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool&) { lastCount = count; };
    Ftp.SetHostFileName("huge.bin");
    Ftp.SetLocalFileName(LocalPath("huge.bin"));
    ASSERT_TRUE(Ftp.RestGet()) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Trace.Display.contains(QString("> REST %1").arg(offset)));
    EXPECT_EQ(QFileInfo(LocalPath("huge.bin")).size(), offset + 4);
    QFile f(LocalPath("huge.bin"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    ASSERT_TRUE(f.seek(offset - 1));
    // Reading from one byte before the offset shows the seam: the last zero of the old part, then
    // "tail", with no gap or overlap. The explicit length is needed because the literal starts
    // with a NUL.
    EXPECT_EQ(f.read(5), QByteArray("\0tail", 5));
    EXPECT_GE(lastCount, offset); // counted from the resume offset, past 32 bits
    Ftp.SetHostFileName("huge.bin");
    ASSERT_TRUE(Ftp.Size());
    EXPECT_EQ(Ftp.SizeResult(), offset + 4);
}

TEST_P(RealServerTest, AbortMidTransferThenCarryOn)
{
    WriteFile(Remote("big.bin"), RandomBytes(32 * 1024 * 1024, 5));
    Ftp.SetHostFileName("big.bin");
    Ftp.SetLocalFileName(LocalPath("big.bin"));
    // The handler asks for the abort once the count passes 4194304 bytes, an eighth of the file,
    // so the transfer is still far from its end.
    Ftp.OnProgress = [](TCustomFtpCli&, qint64 count, bool& abort) { abort = count > 4 * 1024 * 1024; };
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Trace.CountDisplay("! Abort requested"), 1);
    EXPECT_LT(QFileInfo(LocalPath("big.bin")).size(), 32 * 1024 * 1024);
    Ftp.OnProgress = nullptr;

    // The session is still usable; a full abort ends it.
    WriteFile(Remote("small.txt"), "small");
    Ftp.SetHostFileName("small.txt");
    Ftp.SetLocalFileName(LocalPath("small.txt"));
    ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(LocalPath("small.txt")), "small");
    Ftp.AbortAsync();
    EXPECT_FALSE(Ftp.Connected());
    EXPECT_FALSE(Ftp.Pwd());
}

TEST_P(RealServerTest, WrongPasswordFails)
{
    // A second client is used because the fixture's own is already logged in.
    TFtpClient other;
    other.SetHostName("127.0.0.1");
    other.SetPort(QString::number(Server.Port()));
    other.SetUserName(PyFtpdServer::User());
    other.SetPassWord("wrong");
    other.SetTimeout(20);
    // Connect opens the connection and logs in as one request, so the refused password fails the
    // whole call and its 530 reply becomes the error message.
    EXPECT_FALSE(other.Connect());
    EXPECT_TRUE(other.ErrorMessage().startsWith("530")) << other.ErrorMessage().toStdString();
}

INSTANTIATE_TEST_SUITE_P(PassiveAndActive, RealServerTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Passive" : "Active"; });

// vsftpd names the size in its 150 reply ("(N bytes)"): whole files, resumed
// files and ASCII transfers that it converts all end as successes.
TEST_F(VsftpdTest, DownloadsMatchTheSizeVsftpdAnnounces)
{
    const QByteArray payload = RandomBytes(3 * 1024 * 1024 + 17, 11);
    WriteFile(Server.UploadDir() + "/big.bin", payload);
    WriteFile(Server.UploadDir() + "/lines.txt", "one\ntwo\nthree\n");
    QTemporaryDir local;
    TFtpClient ftp;
    EngineTrace trace;
    trace.Attach(ftp);
    ASSERT_TRUE(OpenVsftpdSession(ftp, Server));

    ftp.SetHostFileName("big.bin");
    ftp.SetLocalFileName(local.filePath("big.bin"));
    ASSERT_TRUE(ftp.Get()) << ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(local.filePath("big.bin")), payload);
    EXPECT_GE(trace.CountDisplay("< 150 "), 1);
    // Guards the premise of the test: if the reply stopped naming a size, the other checks could
    // pass without covering it.
    EXPECT_TRUE(trace.Display.filter(" bytes).").size() >= 1) << "vsftpd no longer names the size";

    WriteFile(local.filePath("big.bin"), payload.left(1000000));
    ASSERT_TRUE(ftp.RestGet()) << ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(local.filePath("big.bin")), payload);

    ftp.SetHostFileName("lines.txt");
    ftp.SetLocalFileName(local.filePath("lines.txt"));
    // The file has 14 bytes and three line ends; sent with CRLF it has 17, so the received count
    // can differ from the announced one without being an error.
    ASSERT_TRUE(ftp.TypeAscii());
    ASSERT_TRUE(ftp.Get()) << ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(ReadFile(local.filePath("lines.txt")).startsWith("one"));

    ftp.SetHostFileName("");
    ftp.SetDisplayFileFlag(true);
    trace.Files.clear();
    ASSERT_TRUE(ftp.Dir());
    EXPECT_EQ(trace.Files.filter("big.bin").size(), 1);
    EXPECT_EQ(trace.Files.filter("lines.txt").size(), 1);
}
