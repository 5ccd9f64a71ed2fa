// Verified transfers: the size check after each file, a server that ignores
// REST, uploads under a temporary name, and the keep-alive NOOP.
#include "EngineFixture.h"

#include "PyFtpdServer.h"
#include "VsftpdServer.h"

#include <QDir>
#include <QFile>

// A server that answers REST with 350 and then sends the whole file: the
// local file ends as the server's file, byte for byte, with the size check
// on or off (a resumed download is always checked).
TEST_F(FakeServerTest, RepairsADownloadWhoseServerIgnoredRest)
{
    Login();
    Ftp.SetPassive(true);
    const QByteArray payload = RandomBytes(300007, 21);
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = payload;
    plan.FirstReply = "150 Opening BINARY mode data connection (300007 bytes)\r\n";
    Server.SetDownloadPlan("RETR", plan);
    Server.OnCommand = [&](const QByteArray& line) {
        if (!line.startsWith("REST "))
            return false;
        Server.Send("350 Restarting at " + line.mid(5) + ". Send STORE or RETRIEVE.\r\n");
        return true; // ... and then it does not restart
    };
    for (const bool check : {true, false}) {
        SCOPED_TRACE(check ? "size check on" : "size check off");
        Ftp.SetSizeCheck(check);
        WriteFile(TempPath("r.bin"), payload.left(120000));
        Trace.Display.clear();
        Ftp.SetHostFileName("r.bin");
        Ftp.SetLocalFileName(TempPath("r.bin"));
        ASSERT_TRUE(Ftp.RestGet()) << Ftp.ErrorMessage().toStdString();
        EXPECT_TRUE(Trace.Display.contains("> REST 120000"));
        EXPECT_EQ(ReadFile(TempPath("r.bin")), payload);
        EXPECT_EQ(Trace.CountDisplay("! The server ignored REST 120000"), 1);
        EXPECT_EQ(Trace.CountDisplay("! Local file repaired: 300007 bytes"), 1);
    }
    // A server that honours REST leaves nothing to repair.
    Server.OnCommand = nullptr;
    Server.AddReply("REST", "350 Restarting\r\n");
    WriteFile(TempPath("r.bin"), payload.left(5000));
    Trace.Display.clear();
    ASSERT_TRUE(Ftp.RestGet()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(TempPath("r.bin")), payload);
    EXPECT_EQ(Trace.CountDisplay("! The server ignored REST"), 0);
}

// When and how SIZE follows a transfer, and what its answer does to it.
TEST_F(FakeServerTest, SizeCheckAfterEachFile)
{
    Login();
    Ftp.SetPassive(true);
    const QByteArray payload = RandomBytes(4099, 22);
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = payload;
    Server.SetDownloadPlan("RETR", plan);
    WriteFile(TempPath("up.bin"), payload);
    struct Case {
        const char* name;
        bool upload;
        bool binary;
        QList<QByteArray> features; // empty: FEAT not asked
        QByteArray sizeReply;       // empty: the fake server's own answer
        bool sizeSent;
        bool ok;
        qint64 listed = -1;     // the size the list showed
        bool announced = false; // the opening reply names the size
    } cases[] = {
        {"download, right size", false, true, {}, "", true, true},
        {"upload, right size", true, true, {}, "", true, true},
        {"download, wrong size", false, true, {}, "213 4100\r\n", true, false},
        {"upload, wrong size", true, true, {}, "213 12\r\n", true, false},
        {"size not parsable", false, true, {}, "213 many\r\n", true, true},
        {"file not found", false, true, {}, "550 No\r\n", true, true},
        {"FEAT offers SIZE", false, true, {"SIZE", "MDTM"}, "", true, true},
        {"FEAT lacks SIZE", false, true, {"MDTM"}, "", false, true},
        {"ASCII", false, false, {"SIZE"}, "213 1\r\n", false, true},
        // What came down is what the list or the server's reply said.
        {"download, listed size received", false, true, {}, "", false, true, 4099},
        {"download, announced size received", false, true, {}, "", false, true, -1, true},
        {"download, listed size stale", false, true, {}, "", true, true, 4000},
        {"download, listed size stale, server disagrees", false, true, {}, "213 4100\r\n", true, false, 4000},
        {"upload, listed size", true, true, {}, "", true, true, 4099},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server.SetFeatures(c.features);
        if (!c.features.isEmpty())
            ASSERT_TRUE(Ftp.Feat());
        Ftp.SetBinary(c.binary);
        if (!c.sizeReply.isEmpty())
            Server.AddReply("SIZE", c.sizeReply, true);
        plan.FirstReply = c.announced ? "150 Opening BINARY mode data connection (4099 bytes)\r\n"
                                   : "150 Opening data connection\r\n";
        Server.SetDownloadPlan("RETR", plan);
        const qsizetype before = Server.Commands().size();
        Ftp.SetHostFileName("up.bin");
        Ftp.SetLocalFileName(TempPath(c.upload ? "up.bin" : "down.bin"));
        Ftp.SetListedSize(c.listed);
        const bool ok = c.upload ? Ftp.Put() : Ftp.Get();
        EXPECT_EQ(ok, c.ok) << Ftp.ErrorMessage().toStdString();
        const QList<QByteArray> after = Server.Commands().mid(before);
        EXPECT_EQ(after.contains("SIZE up.bin"), c.sizeSent);
        if (!c.ok) {
            const QString want = QString("550 Size check failed: the server has %1 bytes, the local file 4099")
                                     .arg(c.upload ? 12 : 4100);
            EXPECT_EQ(Ftp.ErrorMessage(), want);
            EXPECT_EQ(Trace.CountDisplay("! Size check failed: "), 1);
            Trace.Display.clear();
        } else {
            EXPECT_TRUE(Ftp.ErrorMessage().isEmpty()) << Ftp.ErrorMessage().toStdString();
        }
        Server.RemoveReply("SIZE");
    }

    // A server that does not know SIZE is not asked again in this session.
    Server.SetFeatures({});
    Ftp.SetBinary(true);
    EXPECT_FALSE(Ftp.Feat());
    Server.AddReply("SIZE", "500 'SIZE': command not understood\r\n");
    Ftp.SetLocalFileName(TempPath("down.bin"));
    const qsizetype before = Server.Commands().size();
    ASSERT_TRUE(Ftp.Get());
    ASSERT_TRUE(Ftp.Get());
    EXPECT_EQ(Server.Commands().mid(before).count("SIZE up.bin"), 1);
}

// The server refuses to rename over an existing file: the old file goes
// first, then the rename is made again.
TEST_F(FakeServerTest, TemporaryNameRenamedAfterDeletingTheOldFile)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetTempUpload(true);
    WriteFile(TempPath("up.bin"), "new contents");
    Server.AddReply("RNFR", "350 Ready for RNTO\r\n");
    Server.AddReply("RNTO", "553 File exists\r\n", true);
    Server.AddReply("RNTO", "250 Renamed\r\n");
    Server.AddReply("DELE", "250 Deleted\r\n");
    Ftp.SetHostFileName("dir/up.bin");
    Ftp.SetLocalFileName(TempPath("up.bin"));
    ASSERT_TRUE(Ftp.Put()) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Ftp.ErrorMessage().isEmpty()) << Ftp.ErrorMessage().toStdString();
    const QList<QByteArray> cmds = Server.Commands();
    EXPECT_EQ(cmds.mid(cmds.indexOf("STOR dir/.up.bin.rovevu-part")),
              (QList<QByteArray>{"STOR dir/.up.bin.rovevu-part", "SIZE dir/.up.bin.rovevu-part",
                                 "RNFR dir/.up.bin.rovevu-part", "RNTO dir/up.bin", "DELE dir/up.bin",
                                 "RNFR dir/.up.bin.rovevu-part", "RNTO dir/up.bin"}));

    // Nothing to rename into: the upload fails and says where it stays.
    Server.AddReply("RNTO", "550 Permission denied\r\n");
    Server.AddReply("DELE", "550 Permission denied\r\n");
    EXPECT_FALSE(Ftp.Put());
    EXPECT_TRUE(Ftp.ErrorMessage().startsWith("550 Permission denied")) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(Trace.CountDisplay("! The upload stays under its temporary name dir/.up.bin.rovevu-part"), 1);

    // Appends go to the real name.
    const qsizetype before = Server.Commands().size();
    ASSERT_TRUE(Ftp.Append());
    EXPECT_EQ(Server.Commands().mid(before), (QList<QByteArray>{"EPSV", "APPE dir/up.bin"}));
}

// A new upload that fails under its temporary name: the hidden part is
// deleted where the server lets it, and the upload still fails with its own
// reason. A STOR refused at once left nothing to delete.
TEST_F(FakeServerTest, FailedTemporaryUploadDeletesItsPart)
{
    Login();
    Ftp.SetPassive(true);
    ASSERT_TRUE(Ftp.TypeBinary());
    Ftp.SetTempUpload(true);
    WriteFile(TempPath("up.bin"), RandomBytes(50000, 25));
    const struct {
        const char* Name;
        std::function<void()> Setup;
        QString Error;     // how the upload's error message begins
        QByteArray Dele;   // the reply to DELE; empty: no DELE is sent
        QString Note;      // the line that says what became of the part
    } cases[] = {
        {"cut short by the server",
         [&] {
             FakeFtpServer::UploadPlan p;
             p.CloseAfterBytes = 1000;
             p.FinalReply = "452 Disk full\r\n";
             Server.SetUploadPlan(p);
         },
         "452 Disk full", "250 Deleted\r\n", "! The unfinished upload dir/.up.bin.rovevu-part was deleted"},
        {"the part may not be deleted",
         [&] {
             FakeFtpServer::UploadPlan p;
             p.CloseAfterBytes = 1000;
             p.FinalReply = "452 Disk full\r\n";
             Server.SetUploadPlan(p);
         },
         "452 Disk full", "550 Permission denied\r\n",
         "! The unfinished upload dir/.up.bin.rovevu-part stays on the server: 550 Permission denied"},
        {"of the wrong size",
         [&] {
             Server.SetUploadPlan(FakeFtpServer::UploadPlan{});
             Server.AddReply("SIZE", "213 49999\r\n", true);
         },
         "550 Size check failed", "250 Deleted\r\n", "! The unfinished upload dir/.up.bin.rovevu-part was deleted"},
        {"refused at once",
         [&] {
             FakeFtpServer::UploadPlan p;
             p.ErrorReply = "553 Not allowed\r\n";
             Server.SetUploadPlan(p);
         },
         "553 Not allowed", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Setup();
        if (!c.Dele.isEmpty())
            Server.AddReply("DELE", c.Dele, true);
        Trace.Display.clear();
        const qsizetype before = Server.Commands().size();
        Ftp.SetHostFileName("dir/up.bin");
        Ftp.SetLocalFileName(TempPath("up.bin"));
        EXPECT_FALSE(Ftp.Put());
        EXPECT_TRUE(Ftp.ErrorMessage().startsWith(c.Error)) << Ftp.ErrorMessage().toStdString();
        const QList<QByteArray> cmds = Server.Commands().mid(before);
        EXPECT_EQ(cmds.count("DELE dir/.up.bin.rovevu-part"), c.Dele.isEmpty() ? 0 : 1);
        EXPECT_EQ(cmds.count("DELE dir/up.bin") + cmds.count("RNFR dir/.up.bin.rovevu-part"), 0);
        if (!c.Note.isEmpty())
            EXPECT_EQ(Trace.CountDisplay(c.Note), 1) << Trace.Display.join("\n").toStdString();
        EXPECT_EQ(Trace.CountDisplay("! The unfinished upload"), c.Note.isEmpty() ? 0 : 1);
        // The engine is ready for the next request.
        EXPECT_TRUE(Ftp.Pwd());
    }
}

TEST(TempUploadName, HiddenBesideTheTarget)
{
    EXPECT_EQ(TCustomFtpCli::TempUploadName("a.bin"), ".a.bin.rovevu-part");
    EXPECT_EQ(TCustomFtpCli::TempUploadName("/pub/x/a b"), "/pub/x/.a b.rovevu-part");
    EXPECT_EQ(TCustomFtpCli::TempUploadName("dir/"), "");
    EXPECT_EQ(TCustomFtpCli::TempUploadName(""), "");
    const QString longName = QString(300, QChar(0x00E9)); // two bytes each
    const QString t = TCustomFtpCli::TempUploadName("d/" + longName);
    EXPECT_TRUE(t.startsWith("d/.")) << t.toStdString();
    EXPECT_LE(t.mid(2).toUtf8().size(), 255);
    EXPECT_TRUE(t.endsWith(".rovevu-part"));
}

// Uploads under a temporary name on real servers: the file appears only
// under its real name, and a broken upload leaves the real name untouched.
static void TempUploadRoundTrip(TFtpClient& ftp, EngineTrace& trace, const QString& remoteDir,
                                const QString& localDir)
{
    const QByteArray old = "the old contents";
    const QByteArray data = RandomBytes(2 * 1024 * 1024 + 5, 23);
    WriteFile(remoteDir + "/t.bin", old);
    WriteFile(localDir + "/t.bin", data);
    ftp.SetTempUpload(true);
    ftp.SetHostFileName("t.bin");
    ftp.SetLocalFileName(localDir + "/t.bin");
    ASSERT_TRUE(ftp.Put()) << ftp.ErrorMessage().toStdString() << trace.Display.join("\n").toStdString();
    EXPECT_EQ(ReadFile(remoteDir + "/t.bin"), data);
    EXPECT_TRUE(trace.Display.contains("> STOR .t.bin.rovevu-part"));
    EXPECT_TRUE(trace.Display.contains("> RNTO t.bin"));
    EXPECT_EQ(QDir(remoteDir).entryList(QDir::Files | QDir::Hidden), QStringList{"t.bin"});

    // Broken off after a few blocks: the real name keeps the whole file.
    WriteFile(remoteDir + "/t.bin", old);
    ftp.OnProgress = [](TCustomFtpCli&, qint64 count, bool& abort) { abort = count > 100000; };
    EXPECT_FALSE(ftp.Put());
    ftp.OnProgress = nullptr;
    EXPECT_EQ(ReadFile(remoteDir + "/t.bin"), old);
    EXPECT_EQ(trace.Display.filter("> RNTO").size(), 1);
    // ... and the hidden part is gone.
    EXPECT_TRUE(trace.Display.contains("> DELE .t.bin.rovevu-part"));
    EXPECT_EQ(QDir(remoteDir).entryList(QDir::Files | QDir::Hidden), QStringList{"t.bin"});
}

TEST_F(PyFtpdTest, TemporaryNameUploads)
{
    QTemporaryDir local;
    TFtpClient ftp;
    EngineTrace trace;
    trace.Attach(ftp);
    ftp.SetPassive(true);
    ASSERT_TRUE(OpenSession(ftp, "127.0.0.1", Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    ASSERT_TRUE(ftp.TypeBinary());
    TempUploadRoundTrip(ftp, trace, Server.Root(), local.path());
}

TEST_F(VsftpdTest, TemporaryNameUploads)
{
    QTemporaryDir local;
    TFtpClient ftp;
    EngineTrace trace;
    trace.Attach(ftp);
    ASSERT_TRUE(OpenVsftpdSession(ftp, Server));
    TempUploadRoundTrip(ftp, trace, Server.UploadDir(), local.path());
}

// NOOP goes out on an idle session only; its reply is never taken for the
// reply to a request; a server that hangs up on it ends the session.
TEST_F(FakeServerTest, KeepAliveNoopWhenIdle)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetKeepAliveInterval(1);
    const auto noops = [&] { return Server.Commands().count("NOOP"); };
    ASSERT_TRUE(PumpUntil([&] { return noops() == 1; }, 3000));

    // A download that takes longer than the interval: no NOOP during it.
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = RandomBytes(60000, 24);
    plan.ChunkSize = 10000;
    plan.ChunkDelayMs = 300;
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetHostFileName("slow.bin");
    Ftp.SetLocalFileName(TempPath("slow.bin"));
    ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    const QList<QByteArray> cmds = Server.Commands();
    EXPECT_EQ(cmds.mid(cmds.indexOf("RETR slow.bin")), (QList<QByteArray>{"RETR slow.bin", "SIZE slow.bin"}));
    EXPECT_EQ(noops(), 1);

    // A request made while the NOOP's reply is on its way gets its own reply.
    bool held = false;
    Server.OnCommand = [&](const QByteArray& line) {
        if (line == "NOOP") {
            held = true;
            return true;
        }
        if (line == "PWD" && held) {
            Server.Send("200 NOOP ok\r\n257 \"/deep\" is current\r\n");
            return true;
        }
        return false;
    };
    ASSERT_TRUE(PumpUntil([&] { return held; }, 3000));
    ASSERT_TRUE(Ftp.Pwd());
    EXPECT_EQ(Ftp.DirResult(), "/deep");

    // A server that answers NOOP by hanging up: the session ends as any lost one.
    Server.OnCommand = [&](const QByteArray& line) {
        if (line != "NOOP")
            return false;
        Server.Send("421 Timeout.\r\n");
        Server.CloseControl();
        return true;
    };
    ASSERT_TRUE(PumpUntil([&] { return Trace.SessionClosed == 1; }, 3000));
    EXPECT_FALSE(Ftp.Connected());

    // Off: no NOOP at all.
    Server.OnCommand = nullptr;
    ASSERT_TRUE(Ftp.Open());
    ASSERT_TRUE(Ftp.User());
    ASSERT_TRUE(Ftp.Pass());
    Ftp.SetKeepAliveInterval(0);
    const int before = noops();
    PumpFor(1500);
    EXPECT_EQ(noops(), before);
}
