// Extended passive and active modes (EPSV, EPRT, IPv6), FEAT and what it
// offers (MLSD, MFMT/MDTM, UTF8), against the fake server and real ones.
#include "EngineFixture.h"

#include "FtpTime.h"
#include "PyFtpdServer.h"
#include "VsftpdServer.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace {

// It returns void because gtest's ASSERT macros need a function they can leave with a plain
// return. A failure marks the test as failed but ends only this helper, not the test that called
// it.
void SetModified(const QString& path, const QDateTime& t)
{
    // setFileTime works only on an open file. Append opens it for writing without truncating, so
    // the contents the tests compare later stay as they were.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::Append));
    ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
}

// A fresh QFileInfo on each call reads the time from disk, not from an object filled before the
// transfer. UTC makes a failure message comparable with the 14-digit times in the commands.
QDateTime Modified(const QString& path) { return QFileInfo(path).lastModified().toUTC(); }

// Each field has a different value, so swapped fields would show, and the single digits check the
// zero padding: 20210304050607. It is a whole second because that form carries no fraction.
const QDateTime kTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);

} // namespace

TEST_F(FakeServerTest, EpsvFirstThenPasvForTheRestOfTheSession)
{
    // The helper also turns passive mode on and sends listing lines to Trace.Files, so each Dir()
    // that succeeds adds one "line" there.
    LoginForListing("LIST", "line\r\n");
    ASSERT_TRUE(Ftp.Dir()) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Ftp.ExtendedPassive());

    // The client is not told of the change. Its next Dir() still tries EPSV, is refused, and has
    // to recover within the same call.
    Server.SetExtendedPassiveEnabled(false);
    ASSERT_TRUE(Ftp.Dir()) << Ftp.ErrorMessage().toStdString();
    // The refused EPSV must not be left behind as an error once PASV has carried the listing.
    EXPECT_TRUE(Ftp.ErrorMessage().isEmpty()) << Ftp.ErrorMessage().toStdString();
    EXPECT_FALSE(Ftp.ExtendedPassive());
    ASSERT_TRUE(Ftp.Dir());
    EXPECT_EQ(Trace.Files, QStringList({"line", "line", "line"}));
    // mid(2) skips USER and PASS. The rest is three listings: EPSV, LIST while it works; EPSV,
    // PASV, LIST when it is refused; then PASV, LIST with no further EPSV.
    EXPECT_EQ(Verbs().mid(2), (QList<QByteArray>{"EPSV", "LIST", "EPSV", "PASV", "LIST", "PASV", "LIST"}));

    // A new session asks with EPSV again.
    Server.SetExtendedPassiveEnabled(true);
    // The client still remembers the refusal here, so only a new session can bring EPSV back. That
    // is checked once before a transfer, through ExtendedPassive(), and once by the verbs sent.
    ASSERT_TRUE(Ftp.Quit());
    ASSERT_TRUE(Ftp.Open() && Ftp.User() && Ftp.Pass());
    EXPECT_TRUE(Ftp.ExtendedPassive());
    ASSERT_TRUE(Ftp.Dir());
    EXPECT_EQ(Verbs().mid(Verbs().size() - 2), (QList<QByteArray>{"EPSV", "LIST"}));

    // Only a refusal leads to PASV: a passing trouble fails the transfer.
    Server.AddReply("EPSV", "421 Too busy\r\n", true);
    // 421 is a temporary failure and says nothing about whether EPSV is known. The code reaches
    // the caller, and the flag below stays true, so the client has not switched to PASV.
    EXPECT_FALSE(Ftp.Dir());
    EXPECT_EQ(Ftp.ErrorMessage(), "421 Too busy");
    EXPECT_TRUE(Ftp.ExtendedPassive());
}

TEST_F(FakeServerTest, FeatListsWhatTheServerOffers)
{
    Login();
    // A refused FEAT makes the call return false, but the session stays ready and Known stays
    // false, which tells "never answered" from "offers nothing".
    EXPECT_FALSE(Ftp.Feat()); // the server knows no FEAT
    EXPECT_FALSE(Ftp.Features().Known);
    EXPECT_EQ(Ftp.State(), ftpReady);

    Server.SetFeatures({"MDTM", "MLST type*;size*;modify*;perm*;unique*;", "UTF8", "EPSV", "REST STREAM", "SIZE"});
    // Feat() sends OPTS by itself when UTF8 is listed, so this reply has to be in place before the
    // call.
    Server.AddReply("OPTS", "200 Always in UTF8 mode.\r\n");
    ASSERT_TRUE(Ftp.Feat()) << Ftp.ErrorMessage().toStdString();
    const TFtpFeatures f = Ftp.Features();
    EXPECT_TRUE(f.Known && f.Mdtm && f.Mlsd && f.Utf8 && f.Epsv && f.RestStream && f.Size);
    EXPECT_FALSE(f.Mfmt || f.Eprt);
    // The facts are kept as the server wrote them, asterisks included. The asterisk marks a fact
    // sent by default, which the choice of an OPTS MLST further down depends on.
    EXPECT_EQ(f.MlstFacts, "type*;size*;modify*;perm*;unique*;");
    EXPECT_EQ(Server.Commands().last(), "OPTS UTF8 ON");
    // The prefix has two spaces: one from the log's "< " and one that begins every feature line in
    // a FEAT reply.
    EXPECT_EQ(Trace.CountDisplay("<  MLST type*"), 1); // the feature lines are in the log

    // A server that will not switch to UTF-8 fails nothing.
    Server.AddReply("OPTS", "501 Unsupported command\r\n");
    ASSERT_TRUE(Ftp.Feat());
    EXPECT_TRUE(Ftp.ErrorMessage().isEmpty()) << Ftp.ErrorMessage().toStdString();
    // The last response is still FEAT's closing 211 line, not the 501 to the OPTS that followed
    // it.
    EXPECT_TRUE(Ftp.LastResponse().startsWith("211")) << Ftp.LastResponse().toStdString();

    // UNIX modes offered but not sent by default are asked for.
    Server.SetFeatures({"MLST type*;perm*;size*;modify*;unique;unix.mode;unix.uid;x.other;"});
    // The request repeats the default facts without their asterisks, in the server's order, and
    // adds unique, unix.mode and unix.uid, which were offered without one. x.other is left out.
    // The first list above had no unix facts, and there the last command was OPTS UTF8 ON.
    ASSERT_TRUE(Ftp.Feat());
    EXPECT_EQ(Server.Commands().last(), "OPTS MLST type;perm;size;modify;unique;unix.mode;unix.uid;");

    // Without UTF8 there is no OPTS; a new session forgets what the last one offered.
    Server.SetFeatures({"MFMT"});
    ASSERT_TRUE(Ftp.Feat());
    EXPECT_EQ(Server.Commands().last(), "FEAT");
    EXPECT_TRUE(Ftp.Features().Mfmt);
    EXPECT_FALSE(Ftp.Features().Mlsd);
    ASSERT_TRUE(Ftp.Quit());
    // Neither a login nor another Feat() follows, so what is read next is the state a new session
    // starts with.
    ASSERT_TRUE(Ftp.Open());
    EXPECT_FALSE(Ftp.Features().Known || Ftp.Features().Mfmt);
}

TEST_F(FakeServerTest, MlsdDeliversItsLines)
{
    // The space after the last semicolon separates the facts from the name, and the first name
    // holds a space itself. Lines must arrive unparsed, without their line ends.
    LoginForListing("MLSD", "type=file;size=3; a b\r\ntype=dir;modify=20210304050607; sub\r\n");
    ASSERT_TRUE(Ftp.Mlsd()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(Trace.Files, QStringList({"type=file;size=3; a b", "type=dir;modify=20210304050607; sub"}));
    EXPECT_EQ(Server.Commands().last(), "MLSD");
    // The synchronous call can return before its notification is delivered, so the events are
    // pumped first. Login() cleared the earlier entries, so one is enough.
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpMlsdAsync, quint16(0)));
}

TEST(FtpTime, ParsesAndFormats)
{
    EXPECT_EQ(ParseFtpTime(u"20210304050607"), kTime);
    // The fraction is read as part of a second: .250 is 250 ms.
    EXPECT_EQ(ParseFtpTime(u"20210304050607.250"), kTime.addMSecs(250));
    EXPECT_EQ(ParseFtpTime(u"20210304050607 rest"), kTime);
    // In order: empty, 13 digits, 15 digits, month 13, a letter straight after the digits, 30
    // February, and no digits at all. Text may follow the time only after a space, as in the case
    // above.
    for (const char16_t* bad : {u"", u"2021030405060", u"202103040506071", u"20211304050607", u"2021030405060x",
                                u"20210230050607", u"yesterday"})
        EXPECT_FALSE(ParseFtpTime(bad).isValid()) << QString::fromUtf16(bad).toStdString();
    EXPECT_EQ(FormatFtpTime(kTime), "20210304050607");
    // The same instant written as 06:06:07 at UTC+1 must be turned back to UTC before it is
    // formatted.
    EXPECT_EQ(FormatFtpTime(kTime.toOffsetFromUtc(3600)), "20210304050607");
}

// With the option on, an upload sets the remote file's time to the local
// one and a download the local file's time to the remote one, where the
// server offers the command; the transfer's own result stands either way.
TEST_F(FakeServerTest, KeepsModificationTimes)
{
    Login();
    Ftp.SetSizeCheck(false); // the commands counted here are the transfer's and the time's
    Ftp.SetPassive(true);
    WriteFile(TempPath("up"), "data");
    SetModified(TempPath("up"), kTime);
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "remote";
    Server.SetDownloadPlan("RETR", plan);
    const QDateTime t2020(QDate(2020, 1, 2), QTime(3, 4, 5), Qt::UTC);
    // Each row is one transfer. The commands sent, the local time and the log are all checked
    // against it.
    struct Case {
        const char* name;
        QList<QByteArray> features;
        bool option;
        bool upload;
        QByteArray reply;    // to MFMT/MDTM
        QByteArray command;  // the command after STOR/RETR; empty: none
        QDateTime localTime; // download: the local file's time after it (invalid: now)
    } cases[] = {
        {"upload, MFMT", {"MFMT", "MDTM"}, true, true, "213 Modify=...; up\r\n", "MFMT 20210304050607 up", {}},
        {"upload, MDTM only", {"MDTM"}, true, true, "213 Modified\r\n", "MDTM 20210304050607 up", {}},
        {"upload, refused", {"MFMT"}, true, true, "550 Not allowed\r\n", "MFMT 20210304050607 up", {}},
        {"upload, no command", {"SIZE"}, true, true, "", "", {}},
        {"upload, option off", {"MFMT"}, false, true, "", "", {}},
        {"download", {"MDTM"}, true, false, "213 20200102030405\r\n", "MDTM f", t2020},
        {"download, fraction", {"MDTM"}, true, false, "213 20200102030405.5\r\n", "MDTM f", t2020.addMSecs(500)},
        {"download, garbage", {"MDTM"}, true, false, "213 yesterday\r\n", "MDTM f", {}},
        {"download, refused", {"MDTM"}, true, false, "550 No\r\n", "MDTM f", {}},
        {"download, option off", {"MDTM"}, false, false, "", "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Server.SetFeatures(c.features);
        // The client goes by what its last FEAT reported, so changing the server's list has no
        // effect until it asks again.
        ASSERT_TRUE(Ftp.Feat());
        // Built afresh for each row, so that the keep-time option of one row does not carry over
        // to the next.
        TFtpOptions options{ftpAcceptLF};
        if (c.option)
            options.Include(ftpKeepModTime);
        Ftp.SetOptions(options);
        // Both commands get the same reply, so the server's answer does not give away a wrong
        // choice; the comparison of the last command does. With both offered, as in the first row,
        // MFMT is expected.
        if (!c.reply.isEmpty()) {
            Server.AddReply("MFMT", c.reply, true);
            Server.AddReply("MDTM", c.reply, true);
        }
        // Counted after Feat(), so that only the commands of the transfer itself fall in the range
        // checked below.
        const qsizetype before = Server.Commands().size();
        Trace.Display.clear();
        if (c.upload) {
            Ftp.SetLocalFileName(TempPath("up"));
            Ftp.SetHostFileName("up");
            ASSERT_TRUE(Ftp.Put()) << Ftp.ErrorMessage().toStdString();
            EXPECT_EQ(Server.UploadedData(), "data");
        } else {
            // A file left by an earlier row could still carry that row's time and hide a time that
            // was not set.
            QFile::remove(TempPath("f"));
            Ftp.SetLocalFileName(TempPath("f"));
            Ftp.SetHostFileName("f");
            ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
            EXPECT_EQ(ReadFile(TempPath("f")), "remote");
            // Without a usable remote time the file keeps the time it was written. A minute's
            // margin is ample, as the times the server could name lie years back.
            if (c.localTime.isValid())
                EXPECT_EQ(Modified(TempPath("f")), c.localTime);
            else
                EXPECT_GT(Modified(TempPath("f")), QDateTime::currentDateTimeUtc().addSecs(-60));
        }
        const QList<QByteArray> after = Server.Commands().mid(before);
        ASSERT_GE(after.size(), 2);
        // Two commands are the passive one and STOR or RETR; the third sets or asks for the time.
        EXPECT_EQ(after.size(), c.command.isEmpty() ? 2 : 3);
        if (!c.command.isEmpty()) {
            EXPECT_EQ(after.last(), c.command);
        }
        // The transfer's reply stays the last one; a time not kept is said in the log.
        EXPECT_TRUE(Ftp.LastResponse().startsWith("226")) << Ftp.LastResponse().toStdString();
        EXPECT_TRUE(Ftp.ErrorMessage().isEmpty()) << Ftp.ErrorMessage().toStdString();
        // "213 2" matches the download rows with a real timestamp and "213 M" the accepted
        // uploads. "213 yesterday" and the 550 replies must each log one notice. Rows that send no
        // command log none, even when the option is on and the server offers nothing suitable.
        const bool kept = c.command.isEmpty() || c.reply.startsWith("213 2") || c.reply.startsWith("213 M");
        EXPECT_EQ(Trace.CountDisplay("! Modification time not kept"), kept ? 0 : 1);
        Server.RemoveReply("MFMT");
        Server.RemoveReply("MDTM");
    }
}

// A server that hangs up right after a download leaves nobody to ask for
// the time: the download stands.
TEST_F(FakeServerTest, KeepingTimesNeedsTheConnection)
{
    Login();
    Server.SetFeatures({"MDTM"});
    ASSERT_TRUE(Ftp.Feat());
    Ftp.SetOptions(TFtpOptions{ftpAcceptLF, ftpKeepModTime});
    Ftp.SetPassive(true);
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "remote";
    plan.FinalBeforeClose = true;
    plan.CloseControlAfterFinal = true;
    Server.SetDownloadPlan("RETR", plan);
    Ftp.SetLocalFileName(TempPath("f"));
    Ftp.SetHostFileName("f");
    EXPECT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(TempPath("f")), "remote");
    // Commands() covers the whole test, so this has to be checked before the second session, which
    // does send MDTM.
    EXPECT_FALSE(Verbs().contains("MDTM"));

    // Nor does one that hangs up when asked for the time.
    ASSERT_TRUE(Ftp.Open() && Ftp.User() && Ftp.Pass() && Ftp.Feat());
    // The new session above called Feat() again because a new session forgets the offers; without
    // it MDTM would not be sent. Now the control connection must survive the transfer, so that the
    // hang-up falls on MDTM.
    plan.CloseControlAfterFinal = false;
    Server.SetDownloadPlan("RETR", plan);
    // Returning true means the command has been dealt with here; false leaves the others to the
    // server's usual replies.
    Server.OnCommand = [this](const QByteArray& line) {
        if (!line.startsWith("MDTM"))
            return false;
        Server.CloseControl();
        return true;
    };
    QFile::remove(TempPath("f"));
    EXPECT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(TempPath("f")), "remote");
    EXPECT_TRUE(Verbs().contains("MDTM"));
    EXPECT_FALSE(Ftp.Connected());
}

// ---------------------------------------------------------------------------
// Real servers

// pyftpdlib on the IPv6 loopback: EPSV in passive mode, EPRT in active mode,
// files byte for byte. The address may be written in brackets.
class Ipv6Test : public ::testing::TestWithParam<bool> {};

TEST_P(Ipv6Test, TransfersOverIpv6Loopback)
{
    if (!PyFtpdServer::HasIPv6Loopback())
        GTEST_SKIP() << "this machine has no IPv6 loopback (::1)";
    PyFtpdServer server;
    server.SetHost("::1");
    ASSERT_TRUE(server.Start());
    QTemporaryDir local;
    TFtpClient ftp;
    EngineTrace trace;
    trace.Attach(ftp);
    ftp.SetPassive(GetParam());
    // The passive run uses the bare address and the active run the bracketed one, so both
    // spellings are covered without extra cases.
    ASSERT_TRUE(
        OpenSession(ftp, GetParam() ? "::1" : "[::1]", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password())
        && ftp.TypeBinary())
        << ftp.ErrorMessage().toStdString();

    // The odd size, 2 MiB and 3 bytes, makes the last block a partial one.
    const QByteArray data = RandomBytes(2 * 1024 * 1024 + 3, 21);
    WriteFile(server.Root() + "/six.bin", data);
    ftp.SetHostFileName("six.bin");
    ftp.SetLocalFileName(local.filePath("six.bin"));
    ASSERT_TRUE(ftp.Get()) << ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(local.filePath("six.bin")), data);
    // The local name is unchanged, so the file just downloaded is what goes back up.
    ftp.SetHostFileName("back.bin");
    ASSERT_TRUE(ftp.Put()) << ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(server.Root() + "/back.bin"), data);
    // One data connection each for the download and the upload makes two. In EPRT the 2 between
    // the bars is the address family number for IPv6.
    EXPECT_EQ(trace.CountDisplay(GetParam() ? "> EPSV" : "> EPRT |2|::1|"), 2);
    EXPECT_EQ(trace.CountDisplay("> PASV"), 0);
    EXPECT_EQ(trace.CountDisplay("> PORT"), 0);
}

// The lambda gives the cases readable names in place of the indexes 0 and 1.
INSTANTIATE_TEST_SUITE_P(PassiveAndActive, Ipv6Test, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Passive" : "Active"; });

class PyFtpdFeatureTest : public PyFtpdTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the login below needs the running server's port.
        PyFtpdTest::SetUp();
        Trace.Attach(Ftp);
        Ftp.SetPassive(true);
        ASSERT_TRUE(OpenSession(Ftp, "127.0.0.1", Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password())
                    && Ftp.TypeBinary());
        ASSERT_TRUE(Ftp.Feat()) << Ftp.ErrorMessage().toStdString();
    }
    TFtpClient Ftp;
    EngineTrace Trace;
    QTemporaryDir Local;
};

TEST_F(PyFtpdFeatureTest, MlsdAndModificationTimes)
{
    const TFtpFeatures f = Ftp.Features();
    EXPECT_TRUE(f.Known && f.Mlsd && f.Mfmt && f.Mdtm && f.Utf8);

    WriteFile(Server.Root() + "/a.txt", "12345");
    SetModified(Server.Root() + "/a.txt", kTime);
    Ftp.SetDisplayFileFlag(true);
    // With no name set, MLSD lists the current folder, here the server's root.
    Ftp.SetHostFileName("");
    ASSERT_TRUE(Ftp.Mlsd()) << Ftp.ErrorMessage().toStdString();
    Ftp.SetDisplayFileFlag(false);
    // Matching from the last semicolon on ties the name to the end of the facts.
    const QStringList lines = Trace.Files.filter("; a.txt");
    ASSERT_EQ(lines.size(), 1) << Trace.Files.join("\n").toStdString();
    EXPECT_TRUE(lines[0].contains("size=5;"));
    EXPECT_TRUE(lines[0].contains("modify=20210304050607;"));

    Ftp.SetOptions(TFtpOptions{ftpAcceptLF, ftpKeepModTime});
    Ftp.SetHostFileName("a.txt");
    Ftp.SetLocalFileName(Local.filePath("a.txt"));
    ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(Local.filePath("a.txt")), "12345");
    EXPECT_EQ(Modified(Local.filePath("a.txt")), kTime);

    // A time different from kTime shows that the upload read the local file again and did not
    // reuse the time of the download before it.
    const QDateTime other(QDate(2019, 7, 8), QTime(9, 10, 11), Qt::UTC);
    SetModified(Local.filePath("a.txt"), other);
    Ftp.SetHostFileName("b.txt");
    ASSERT_TRUE(Ftp.Put()) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(Server.Root() + "/b.txt"), "12345");
    EXPECT_EQ(Modified(Server.Root() + "/b.txt"), other);
    EXPECT_EQ(Trace.CountDisplay("> MFMT 20190708091011 b.txt"), 1);
}

// vsftpd offers MDTM but not MFMT: the time goes out with MDTM.
TEST_F(VsftpdTest, KeepsTimesWithMdtm)
{
    QTemporaryDir local;
    TFtpClient ftp;
    EngineTrace trace;
    trace.Attach(ftp);
    ASSERT_TRUE(OpenVsftpdSession(ftp, Server));
    ASSERT_TRUE(ftp.Feat()) << ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(ftp.Features().Mdtm);
    EXPECT_FALSE(ftp.Features().Mfmt);
    ftp.SetOptions(TFtpOptions{ftpAcceptLF, ftpKeepModTime});

    const QByteArray data = RandomBytes(100000, 4);
    WriteFile(local.filePath("up.bin"), data);
    SetModified(local.filePath("up.bin"), kTime);
    ftp.SetHostFileName("up.bin");
    ftp.SetLocalFileName(local.filePath("up.bin"));
    ASSERT_TRUE(ftp.Put()) << ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(Server.UploadDir() + "/up.bin"), data);
    // Read from the server's own disk, so it shows that vsftpd took MDTM with a time and a name as
    // an order to set the time, not as a query.
    EXPECT_EQ(Modified(Server.UploadDir() + "/up.bin"), kTime) << trace.Display.join("\n").toStdString();

    // The host name is still up.bin, so this fetches the file whose time was just set. The new
    // local name means that kTime can only have come from the server.
    ftp.SetLocalFileName(local.filePath("down.bin"));
    ASSERT_TRUE(ftp.Get()) << ftp.ErrorMessage().toStdString();
    EXPECT_EQ(ReadFile(local.filePath("down.bin")), data);
    EXPECT_EQ(Modified(local.filePath("down.bin")), kTime);
}
