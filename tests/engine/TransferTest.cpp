// Data connections against the fake server: both modes, both end orders,
// passive replies, restart, progress and abort, hostile peers.
#include "EngineFixture.h"

#include "Clock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

namespace {

struct ModeOrder {
    bool passive;
    bool finalBeforeClose;
};

} // namespace

class DownloadOrderTest : public FakeServerTest, public ::testing::WithParamInterface<ModeOrder> {};

// The final reply and the data close may come in either order, in either
// mode: the request ends once, with the statistics line shown once.
TEST_P(DownloadOrderTest, DownloadsWholeFileAndEndsOnce)
{
    Login();
    const QByteArray payload = RandomBytes(300000, 7);
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = payload;
    plan.FinalBeforeClose = GetParam().finalBeforeClose;
    plan.GapMs = 50;
    plan.ChunkSize = 65536;
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetPassive(GetParam().passive);
    Ftp.SetHostFileName("big.bin");
    Ftp.SetLocalFileName(TempPath("big.bin"));
    ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(TempPath("big.bin")), payload);
    EXPECT_EQ(Ftp.ByteCount(), payload.size());
    ASSERT_TRUE(WaitDone());
    PumpFor(100);
    EXPECT_EQ(Trace.Done.size(), 1u);
    EXPECT_EQ(Trace.Done[0], std::make_pair(ftpGetAsync, quint16(0)));
    EXPECT_EQ(Trace.CountDisplay("! 300000 bytes received/sent in "), 1);
    EXPECT_EQ(Verbs(), (QList<QByteArray>{"USER", "PASS", GetParam().passive ? "EPSV" : "PORT", "RETR", "SIZE"}));
}

INSTANTIATE_TEST_SUITE_P(ModesAndOrders, DownloadOrderTest,
                         ::testing::Values(ModeOrder{true, true}, ModeOrder{true, false}, ModeOrder{false, true},
                                           ModeOrder{false, false}));

class UploadModeTest : public FakeServerTest, public ::testing::WithParamInterface<bool> {};

TEST_P(UploadModeTest, UploadsWholeFile)
{
    Login();
    const QByteArray payload = RandomBytes(500001, 3);
    WriteFile(TempPath("up.bin"), payload);
    Ftp.SetPassive(GetParam());
    Ftp.SetHostFileName("up.bin");
    Ftp.SetLocalFileName(TempPath("up.bin"));
    ASSERT_TRUE(Ftp.Put()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(Server.UploadedData(), payload);
    EXPECT_EQ(Server.Commands().mid(Server.Commands().size() - 2), (QList<QByteArray>{"STOR up.bin", "SIZE up.bin"}));
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done[0], std::make_pair(ftpPutAsync, quint16(0)));
    EXPECT_EQ(Trace.CountDisplay("! 500001 bytes received/sent in "), 1);

    Ftp.SetHostFileName("up.bin");
    ASSERT_TRUE(Ftp.Append());
    EXPECT_EQ(Server.Commands().last(), "APPE up.bin");
}

INSTANTIATE_TEST_SUITE_P(Modes, UploadModeTest, ::testing::Values(true, false));

TEST_F(FakeServerTest, PassiveRepliesOfEveryShape)
{
    LoginForListing("LIST", "line\r\n");
    // EPSV replies first: once EPSV is refused the session keeps to PASV.
    struct Case {
        QByteArray format; // a 229 reply answers EPSV, a 227 reply PASV
        bool ok;
    } cases[] = {
        {"229 Entering Extended Passive Mode (|||{port}|)\r\n", true},
        {"229 Entering Extended Passive Mode (!!!{port}!).\r\n", true}, // any delimiter
        {"229 (|||0|)\r\n", false},
        {"229 (|||65536|)\r\n", false},
        {"229 (|||99999999999|)\r\n", false},
        {"229 (|||-1|)\r\n", false},
        {"229 (|||{port})\r\n", false},
        {"229 (||{port}|)\r\n", false},
        {"229 (|1|127.0.0.1|{port}|)\r\n", false}, // an address has no place here
        {"229 |||{port}|\r\n", false},
        {"229 (111{port}1)\r\n", false}, // a digit cannot delimit
        {"229 (\r\n", false},
        {"227 Entering Passive Mode (127,0,0,1,{p1},{p2})\r\n", true},
        {"227 Entering Passive Mode (10,9,8,7,{p1},{p2}).\r\n", true}, // the address is ignored
        {"227 =(127, 0, 0, 1, {p1}, {p2})\r\n", true},
        {"227 Entering Passive Mode 127,0,0,1,{p1},{p2}\r\n", false},  // no parenthesis
        {"227 Entering Passive Mode (127,0,0,1,{p1})\r\n", false},     // five numbers
        {"227 Entering Passive Mode (127,0,0,1,x,{p2})\r\n", false},   // not a number
        {"227 Entering Passive Mode (127,0,0,1,256,{p2})\r\n", false}, // not a byte
        {"227 Entering Passive Mode (127,0,0,1,0,0)\r\n", false},      // port 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format.constData());
        const bool extended = c.format.startsWith("229");
        Server.SetExtendedPassiveEnabled(extended);
        if (extended)
            Server.SetEpsvReply(c.format);
        else
            Server.SetPasvReply(c.format);
        Trace.Files.clear();
        Trace.Display.clear();
        EXPECT_EQ(Ftp.Dir(), c.ok);
        EXPECT_EQ(Trace.Files.size(), c.ok ? 1 : 0);
        if (!c.ok) {
            EXPECT_TRUE(Ftp.ErrorMessage().startsWith("Unable to establish data connection"))
                << Ftp.ErrorMessage().toStdString();
            EXPECT_EQ(Trace.CountDisplay("! Unusable passive reply: " + c.format.left(3)), 1);
        }
        EXPECT_EQ(Ftp.State(), ftpReady);
        EXPECT_EQ(Ftp.ExtendedPassive(), extended);
    }
}

TEST_F(FakeServerTest, ListingLinesReachOnDisplayFile)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetLocalFileName("");
    struct Case {
        QByteArray payload;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\r\nno end", {"a", "no end"}}, // the unterminated last line is a line
        {"only line", {"only line"}},
        {"a\nb\n", {"a", "b"}},             // LF alone ends lines
        {"a\nb", {"a", "b"}},
        {"a\r\nb\nc\r\nd\r\n", {"a", "b\nc", "d"}}, // in a CR LF listing a bare LF is part of a name
        {"a\r\nb\r", {"a", "b"}},
        {QByteArray("a\r\nb\0c\r\nd\r\n", 11), {"a", "b"}}, // a NUL ends the text of that read
        {"\r\n\r\n", {"", ""}},
        {"", {}},
    };
    for (const Case& c : cases) {
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = c.payload;
        Server.SetDownloadPlan("LIST", plan);
        Trace.Files.clear();
        EXPECT_TRUE(Ftp.Dir());
        EXPECT_EQ(Trace.Files, c.lines) << c.payload.toHex().constData();
    }
    // Lines cut across reads are joined, and the line-end style is taken
    // from the first line end even when its CR and LF come in two reads.
    for (const QByteArray& payload : {QByteArray("first line\r\nsecond\nline\r\nlast"),
                                      QByteArray("first line\nsecond\rline\nlast")}) {
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = payload;
        plan.ChunkSize = 1;
        Server.SetDownloadPlan("LIST", plan);
        Trace.Files.clear();
        EXPECT_TRUE(Ftp.Dir());
        const QString second = payload.contains("\r\n") ? "second\nline" : "second\rline";
        EXPECT_EQ(Trace.Files, (QStringList{"first line", second, "last"}));
    }
}

// A listing line without an end in sight is cut at 64 KiB: its head is the
// line, the rest up to its line end is dropped, and the lines after it are
// read as usual, whether the line comes in one read or in many.
TEST_F(FakeServerTest, OverlongListingLineIsCutNotHeld)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetLocalFileName("");
    const int max = 64 * 1024;
    const QByteArray huge(3 * max + 17, 'x');
    struct Case {
        QByteArray payload;
        int chunk;
        QStringList lines;
    } cases[] = {
        {"a\r\n" + huge + "\r\nb\r\n", 0, {"a", QString(max, 'x'), "b"}},
        {"a\n" + huge + "\nb\nc\n", 4096, {"a", QString(max, 'x'), "b", "c"}},
        {huge + "\r\nb\r\n", 1000, {QString(max, 'x'), "b"}},  // before any line end
        {huge, 0, {QString(max, 'x')}},                            // never ended
    };
    for (const Case& c : cases) {
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = c.payload;
        if (c.chunk)
            plan.ChunkSize = c.chunk;
        Server.SetDownloadPlan("LIST", plan);
        Trace.Files.clear();
        EXPECT_TRUE(Ftp.Dir());
        EXPECT_EQ(Trace.Files, c.lines) << c.chunk;
    }
}

// A file shown as text keeps a last line that has no line end; a listing
// (above) does not.
TEST_F(FakeServerTest, FileShownAsTextKeepsItsLastLine)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetHostFileName("notes.txt");
    Ftp.SetLocalFileName(TempPath("notes.txt"));
    struct Case {
        QByteArray payload;
        QStringList lines;
    } cases[] = {
        {"a\r\nno end", {"a", "no end"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"x\ny", {"x\ny"}}, // bare line feeds arrive at the end, not lost
        {"", {}},
    };
    for (const Case& c : cases) {
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = c.payload;
        plan.ChunkSize = 3;
        Server.SetDownloadPlan("RETR", plan);
        Trace.Files.clear();
        EXPECT_TRUE(Ftp.Get());
        EXPECT_EQ(Trace.Files, c.lines) << c.payload.toHex().constData();
    }
    EXPECT_FALSE(QFile::exists(TempPath("notes.txt"))); // lines go to the display, not to a file
}

// AbortTransfer stops a download whose server has stopped sending; the
// session stays open for the next request.
TEST_F(FakeServerTest, AbortTransferStopsAStalledDownload)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetHostFileName("slow.txt");
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "one\r\ntwo\r\nthree\r\n";
    plan.StallAfter = 10; // "one", "two", then nothing more
    Server.SetDownloadPlan("RETR", plan);
    const int before = Server.TransfersDone();
    Ftp.OnDisplayFile = [this](TCustomFtpCli& ftp, QString& line) {
        Trace.Files << line;
        if (line == "two")
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [&ftp] { ftp.AbortTransfer(); }, Qt::QueuedConnection);
    };
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (Server.TransfersDone() > before) {
            answer.stop();
            Server.Send("426 Connection closed; transfer aborted.\r\n");
        }
    });
    answer.start();
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Trace.Files, (QStringList{"one", "two"}));
    EXPECT_TRUE(Ftp.Connected());
    EXPECT_EQ(Ftp.State(), ftpReady);
    Ftp.AbortTransfer(); // nothing runs: nothing happens
    EXPECT_TRUE(Ftp.Pwd());
}

struct RestCase {
    const char* name;
    QByteArray restReply;
    qint64 localSize;
    bool expectRest;
    bool expectRetr;
    bool ok;
    QByteArray expectFile;
};

TEST_F(FakeServerTest, RestartedDownload)
{
    Login();
    const QByteArray remote = "0123456789ABCDEF";
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = remote;
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    const RestCase cases[] = {
        {"350 resumes", "350 Restarting\r\n", 10, true, true, true, "0123456789ABCDEF"},
        {"200 starts over", "200 ok\r\n", 10, true, true, true, "0123456789ABCDEF"},
        {"502 fails", "502 REST not implemented\r\n", 10, true, false, false, "0123456789"},
        {"empty local file", "350 Restarting\r\n", 0, false, true, true, "0123456789ABCDEF"},
    };
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString local = TempPath(QString("rest_%1").arg(c.name));
        WriteFile(local, remote.left(c.localSize));
        Server.AddReply("REST", c.restReply);
        Ftp.SetLocalFileName(local);
        const int before = Server.Commands().size();
        EXPECT_EQ(Ftp.RestGet(), c.ok);
        const QList<QByteArray> sent = Server.Commands().mid(before);
        EXPECT_EQ(sent.contains("REST " + QByteArray::number(c.localSize)), c.expectRest);
        EXPECT_EQ(sent.contains("RETR f"), c.expectRetr);
        EXPECT_EQ(ReadFile(local), c.expectFile);
        if (c.ok) {
            EXPECT_EQ(Ftp.ResumeAt(), 0);
        }
    }
    // The offset a failed restart left behind does not cut a later upload.
    Server.AddReply("REST", "502 REST not implemented\r\n");
    Ftp.SetLocalFileName(TempPath("rest_502 fails"));
    EXPECT_FALSE(Ftp.RestGet());
    EXPECT_TRUE(Ftp.Put());
    EXPECT_EQ(Server.UploadedData(), QByteArray("0123456789"));
}

// Offsets are 64-bit: the upload resumes past 4 GiB at the right place.
TEST_F(FakeServerTest, RestPutSendsTheRestOfAFilePastFourGiB)
{
    Login();
    const qint64 offset = 4LL * 1024 * 1024 * 1024 + 10;
    const QString local = TempPath("huge.up");
    {
        QFile f(local);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(offset));
        ASSERT_TRUE(f.seek(offset));
        f.write("END");
    }
    Server.AddReply("REST", "350 Restarting\r\n");
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("huge.up");
    Ftp.SetLocalFileName(local);
    Ftp.SetResumeAt(offset);
    ASSERT_TRUE(Ftp.RestPut()) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Server.Commands().contains("REST " + QByteArray::number(offset)));
    EXPECT_EQ(Server.UploadedData(), QByteArray("END"));
}

TEST_F(FakeServerTest, ProgressAbortEndsTheDownloadAsAFailure)
{
    Login();
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = RandomBytes(1 << 20, 5);
    plan.ChunkSize = 16384;
    plan.ChunkDelayMs = 5;
    plan.CutShortReply = "426 Connection closed; transfer aborted.\r\n"; // as a real server answers
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("partial"));
    Ftp.OnProgress = [](TCustomFtpCli&, qint64 count, bool& abort) { abort = count > 100000; };
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Trace.CountDisplay("! Abort requested"), 1);
    // The file holds every byte counted before the abort and nothing else.
    const QByteArray got = ReadFile(TempPath("partial"));
    EXPECT_GT(got.size(), 100000);
    EXPECT_LT(got.size(), 1 << 20);
    EXPECT_EQ(got.size(), Ftp.ByteCount());
    EXPECT_EQ(got, plan.Payload.left(got.size()));
    EXPECT_EQ(Ftp.State(), ftpReady);
    ASSERT_TRUE(WaitDone());
    EXPECT_NE(Trace.Done.back().second, 0);
}

TEST_F(FakeServerTest, ReadyToTransmitCanCancel)
{
    Login();
    WriteFile(TempPath("up"), "data");
    Ftp.SetPassive(true);
    Ftp.SetLocalFileName(TempPath("up"));
    Ftp.SetHostFileName("up");
    Ftp.OnReadyToTransmit = [](TCustomFtpCli&, bool& cancel) { cancel = true; };
    EXPECT_FALSE(Ftp.Put());
    EXPECT_FALSE(Verbs().contains("STOR"));
    EXPECT_EQ(Ftp.ErrorMessage(), "426 Transmit cancelled by application");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpPutAsync, quint16(426)));
}

TEST_F(FakeServerTest, LocalFilesThatCannotBeOpened)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("no/such/folder/f"));
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Ftp.ErrorMessage(), "Unable to open local file " + TempPath("no/such/folder/f"));
    EXPECT_FALSE(Verbs().contains("RETR"));
    EXPECT_FALSE(Ftp.Put());
    EXPECT_EQ(Ftp.LastResponse(), "426 Unable to open local file " + TempPath("no/such/folder/f"));
    EXPECT_FALSE(Verbs().contains("STOR"));
}

TEST_F(FakeServerTest, ServerErrorsOnTransfers)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("f"));
    // No plan: the server answers 550 to RETR.
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Ftp.ErrorMessage(), "550 No such file");
    // A failing final reply.
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "abc";
    plan.FinalReply = "451 Local error in processing\r\n";
    Server.SetDownloadPlan("RETR", plan);
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Trace.CountDisplay("! RETR/LIST/NLST Failed"), 1);
    // Upload refused, and the server running out of room midway.
    WriteFile(TempPath("up"), RandomBytes(400000, 1));
    Ftp.SetLocalFileName(TempPath("up"));
    FakeFtpServer::UploadPlan up;
    up.ErrorReply = "553 Not allowed\r\n";
    Server.SetUploadPlan(up);
    EXPECT_FALSE(Ftp.Put());
    FakeFtpServer::UploadPlan full;
    full.CloseAfterBytes = 100000;
    full.FinalReply = "452 Disk full\r\n";
    Server.SetUploadPlan(full);
    EXPECT_FALSE(Ftp.Put());
    EXPECT_EQ(Ftp.State(), ftpReady);
}

// The server hanging up on the control connection mid-transfer must not look
// like success.
TEST_F(FakeServerTest, ControlClosedMidTransferIsAFailure)
{
    Login();
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = RandomBytes(200000, 9);
    plan.StallAfter = 50000;
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("cut"));
    Ftp.GetAsync();
    ASSERT_TRUE(PumpUntil([&] { return Ftp.ByteCount() >= 50000; }, 3000));
    Server.CloseControl();
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back().first, ftpGetAsync);
    EXPECT_NE(Trace.Done.back().second, 0);
    EXPECT_EQ(Ftp.State(), ftpReady);
}

// A server that confirms a download and hangs up before its data has
// arrived: the data connection is read to its end before the download ends.
TEST_F(FakeServerTest, DataStillComingAfterFinalReplyAndHangUpIsRead)
{
    Login();
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = RandomBytes(400000, 5);
    plan.FinalOnDataUp = true;
    plan.CloseControlAfterFinal = true;
    plan.DelayMs = 200;
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("late"));
    EXPECT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(TempPath("late")), plan.Payload);
    EXPECT_EQ(Ftp.State(), ftpReady);
    EXPECT_FALSE(Ftp.Connected());
    EXPECT_EQ(Trace.SessionClosed, 1);
}

// The opening reply names the size; a data connection that ends at another
// count is a failure, however normally it closed.
TEST_F(FakeServerTest, DownloadShorterThanAnnouncedFails)
{
    Login();
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("sized"));
    const QByteArray payload = RandomBytes(100000, 6);
    struct Case {
        QByteArray firstReply;
        int bytes;     // of the payload sent
        bool binary;
        bool ok;
    } cases[] = {
        {"150 Opening BINARY mode data connection for f (100000 bytes).\r\n", 100000, true, true},
        {"150 Opening BINARY mode data connection for f (100000 bytes).\r\n", 60000, true, false},
        {"150 Opening BINARY mode data connection for f (50000 bytes).\r\n", 100000, true, false},
        {"150 Opening data connection\r\n", 60000, true, true}, // nothing to compare with
        {"150 Opening ASCII mode data connection for f (60000 bytes).\r\n", 100000, false, true}, // CRs added
        {"150 Opening ASCII mode data connection for f (100000 bytes).\r\n", 60000, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firstReply.constData());
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = payload.left(c.bytes);
        plan.FirstReply = c.firstReply;
        Server.SetDownloadPlan("RETR", plan);
        Ftp.SetBinary(c.binary);
        EXPECT_EQ(Ftp.Get(), c.ok);
        if (!c.ok) {
            EXPECT_TRUE(Ftp.ErrorMessage().startsWith("426 Transfer incomplete: ")) << Ftp.ErrorMessage().toStdString();
            EXPECT_EQ(Ftp.StatusCode() == 0, false);
        }
        EXPECT_EQ(Ftp.State(), ftpReady);
    }

    // After REST the size named may be the whole file's or the rest's.
    WriteFile(TempPath("sized"), payload.left(40000));
    for (const QByteArray& named : {QByteArray("100000"), QByteArray("60000")}) {
        WriteFile(TempPath("sized"), payload.left(40000));
        Server.AddReply("REST", "350 Restarting at 40000\r\n");
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = payload;
        plan.FirstReply = "150 Opening BINARY mode data connection for f (" + named + " bytes).\r\n";
        Server.SetDownloadPlan("RETR", plan);
        Ftp.SetBinary(true);
        EXPECT_TRUE(Ftp.RestGet()) << named.constData() << " " << Ftp.ErrorMessage().toStdString();
        EXPECT_EQ(ReadFile(TempPath("sized")), payload);
    }
}

TEST_F(FakeServerTest, StalledTransferTimesOutButAMovingOneDoesNot)
{
    Login();
    Ftp.SetTimeout(1);
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("slow"));
    FakeFtpServer::DownloadPlan slow;
    slow.Payload = RandomBytes(12 * 1024, 2);
    slow.ChunkSize = 1024;
    slow.ChunkDelayMs = 200; // 2.4 s in all, more than the time-out
    Server.SetDownloadPlan("RETR", slow);
    EXPECT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(TempPath("slow")), slow.Payload);

    FakeFtpServer::DownloadPlan stall;
    stall.Payload = RandomBytes(4096, 2);
    stall.StallAfter = 1000;
    Server.SetDownloadPlan("RETR", stall);
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Ftp.ErrorMessage(), "426 Timeout");
}

// In active mode only the server may connect to our listener.
TEST_F(FakeServerTest, ActiveListenerRefusesAThirdParty)
{
    Login();
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "real data";
    plan.DelayMs = 0;
    Server.SetDownloadPlan("RETR", plan);
    Server.AddReply("RETR", ""); // hold RETR: no data connection from the server yet
    Ftp.SetPassive(false);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("active"));
    Ftp.GetAsync();
    ASSERT_EQ(Server.NextCommand(3000).left(4), "PORT");
    ASSERT_EQ(Server.NextCommand(3000), "RETR f");
    EXPECT_FALSE(Server.ConnectThirdParty("injected bytes", 300));
    EXPECT_TRUE(Trace.CountDisplay("! Data connection from 127.0.0.2 refused") >= 1);
    EXPECT_EQ(ReadFile(TempPath("active")), QByteArray());
    Ftp.AbortAsync();
    ASSERT_TRUE(WaitDone());
}

TEST_F(FakeServerTest, StatisticsLineAndSpeedWithAFakeClock)
{
    TFakeClock clock;
    TClock::SetInstance(&clock);
    Login();
    Ftp.SetPassive(true);
    Ftp.SetHostFileName("f");
    Ftp.SetLocalFileName(TempPath("zero"));
    FakeFtpServer::DownloadPlan empty;
    Server.SetDownloadPlan("RETR", empty);
    EXPECT_TRUE(Ftp.Get());
    EXPECT_TRUE(Trace.Display.contains("! 0 bytes received/sent in 0 seconds"));
    EXPECT_EQ(Ftp.TransferSpeed(), QString());

    FakeFtpServer::DownloadPlan some;
    some.Payload = RandomBytes(40000, 4);
    Server.SetDownloadPlan("RETR", some);
    Ftp.OnProgress = [&](TCustomFtpCli&, qint64, bool&) { clock.Advance(1); };
    EXPECT_TRUE(Ftp.Get());
    TClock::SetInstance(nullptr);
    // 40000 bytes over as many milliseconds as progress checks ran.
    const QString line = Trace.Display.filter("! 40000 bytes received/sent in 0 seconds (").value(0);
    ASSERT_FALSE(line.isEmpty()) << Trace.Display.join("\n").toStdString();
    EXPECT_TRUE(line.endsWith(" Bytes/sec)"));
}
