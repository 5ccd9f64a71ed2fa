// The control connection: reading and judging replies, banners, closing,
// refusals, time-outs and aborts.
#include "EngineFixture.h"

#include <QFile>
#include <QElapsedTimer>
#include <QTimer>

TEST_F(FakeServerTest, MultiLineBannerIsShownWholeAndMultiLineReplyOnlyByItsLastLine)
{
    Server.SetBanner("220-Welcome\r\n220-second line\r\n 220 starts with a space\r\n\r\n220 ready\r\n");
    Server.AddLoginReplies();
    Server.AddReply("USER", "331 Username ok, send password.\r\n");
    Server.AddReply("PASS", "230-Hello\r\n230-more text\r\n231-other code, still a continuation\r\n230 Logged in\r\n");
    ASSERT_TRUE(Ftp.Open());
    ASSERT_TRUE(Ftp.User());
    ASSERT_TRUE(Ftp.Pass());
    const QStringList expected = {"< 220-Welcome", "< 220-second line", "<  220 starts with a space", "< ",
                                  "< 220 ready", "> USER user", "< 331 Username ok, send password.",
                                  "> PASS ****", "< 230 Logged in"};
    EXPECT_EQ(Trace.Display.mid(0, expected.size()), expected);
    EXPECT_EQ(Ftp.LastResponse(), "230 Logged in");
    EXPECT_EQ(Trace.SessionConnected, 1);
}

// Every reply of a whole session arrives one byte per read.
TEST_F(FakeServerTest, RepliesSplitAtEveryByteBoundary)
{
    Server.SetBanner("220-split\r\n220 banner\r\n");
    Server.SetSplitReplies(true, 1);
    Server.AddLoginReplies();
    Server.AddReply("PWD", "257 \"/a \"\"q\"\" b\" is current\r\n");
    ASSERT_TRUE(Ftp.Connect());
    ASSERT_TRUE(Ftp.Pwd());
    EXPECT_EQ(Ftp.DirResult(), "/a \"q\" b");
    ASSERT_TRUE(Ftp.Quit());
    EXPECT_TRUE(Ftp.LastResponse().startsWith("221 "));
}

// RNFR's and RNTO's replies come in one read: the first is judged, RNTO goes
// out, and the second is taken as its reply.
TEST_F(FakeServerTest, SeveralRepliesInOneRead)
{
    Login();
    Ftp.SetHostFileName("old");
    Ftp.SetLocalFileName("new");
    Ftp.RenAsync();
    ASSERT_EQ(Server.NextCommand(3000), "RNFR old");
    Server.Send("350 ready\r\n250 renamed\r\n");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpRenAsync, quint16(0)));
    EXPECT_EQ(Server.NextCommand(3000), "RNTO new");
}

TEST_F(FakeServerTest, BareLineFeedEndsALineOnlyWithAcceptLF)
{
    Server.SetBanner("");
    Ftp.SetOptions({});
    Ftp.OpenAsync();
    ASSERT_TRUE(Server.WaitForClient(3000));
    Server.Send("220 lf only\n");
    PumpFor(200);
    EXPECT_EQ(Ftp.State(), ftpWaitingBanner);
    Server.Send("\r\n");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Ftp.State(), ftpReady);
    EXPECT_EQ(Ftp.LastResponse(), "220 lf only");

    // The default options take the bare line feed.
    TFtpClient other;
    other.SetHostName("127.0.0.1");
    other.SetPort(QString::number(Server.Port()));
    other.SetTimeout(5);
    other.OpenAsync();
    ASSERT_TRUE(Server.WaitForClient(3000));
    Server.Send("220 lf only\n");
    EXPECT_TRUE(PumpUntil([&] { return other.State() == ftpReady; }, 3000));
    EXPECT_EQ(other.LastResponse(), "220 lf only");
}

TEST_F(FakeServerTest, BannerOtherThan220EndsOpenWithItsCodeAfterTheClose)
{
    Server.SetBanner("421 Too many users\r\n220 never read\r\n");
    EXPECT_FALSE(Ftp.Open());
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpOpenAsync, quint16(421)));
    EXPECT_EQ(Ftp.ErrorMessage(), "421 Too many users");
    EXPECT_EQ(Trace.SessionClosed, 1);
    EXPECT_FALSE(Trace.Display.contains("< 220 never read"));
    EXPECT_FALSE(Ftp.Connected());
}

TEST_F(FakeServerTest, ConnectionRefusedAndUnknownHost)
{
    const quint16 deadPort = FreeLoopbackPort();
    Ftp.SetPort(QString::number(deadPort));
    EXPECT_FALSE(Ftp.Open());
    EXPECT_TRUE(Ftp.ErrorMessage().startsWith("500 ")) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Ftp.ErrorMessage().contains("(Winsock error #")) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(Ftp.State(), ftpReady);

    Ftp.SetHostName("no-such-host.invalid");
    EXPECT_FALSE(Ftp.Open());
    EXPECT_TRUE(Ftp.LastResponse().startsWith("500 Host not found")) << Ftp.LastResponse().toStdString();

    Ftp.SetHostName("127.0.0.1");
    Ftp.SetPort("no-such-service");
    EXPECT_FALSE(Ftp.Open());
    EXPECT_TRUE(Ftp.LastResponse().startsWith("500 ESocketException: ")) << Ftp.LastResponse().toStdString();
}

TEST_F(FakeServerTest, RefusalsNameTheirReasonAndSendNothing)
{
    // Before any session.
    Ftp.SetHostDirName("x");
    EXPECT_FALSE(Ftp.Cwd());
    Ftp.SetHostDirName("");
    EXPECT_FALSE(Ftp.Cwd());
    Ftp.SetUserName("");
    EXPECT_FALSE(Ftp.User());
    Ftp.SetUserName("user");
    Ftp.SetPassWord("");
    EXPECT_FALSE(Ftp.Pass());
    Ftp.SetPassWord("secret");
    EXPECT_FALSE(Ftp.Dir());
    EXPECT_EQ(Trace.Errors, (QStringList{"FTP component not connected", "HostDirName emtpy", "UserName emtpy",
                                         "Password emtpy", "FTP component not connected"}));
    Trace.Errors.clear();

    Login();
    const int sent = Server.Commands().size();
    EXPECT_FALSE(Ftp.Open());
    EXPECT_FALSE(Ftp.Connect());
    Ftp.SetConnectionType(ftpSocks5);
    EXPECT_EQ(Ftp.ConnectionType(), ftpDirect);
    Ftp.CwdAsync(); // "x" is not set: refused
    Ftp.SetHostDirName("/x");
    Ftp.CwdAsync();
    Ftp.PwdAsync(); // the CWD is still waiting
    EXPECT_EQ(Trace.Errors, (QStringList{"FTP component already connected", "FTP component already connected",
                                         "FTP component connected", "HostDirName emtpy", "FTP not ready"}));
    EXPECT_EQ(Server.NextCommand(3000), "CWD /x");
    EXPECT_EQ(Server.Commands().size(), sent + 1);
    EXPECT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.size(), 1u); // only the CWD ended
}

TEST_F(FakeServerTest, RefusalWithoutErrorHandlerRaises)
{
    Ftp.OnError = nullptr;
    EXPECT_THROW(Ftp.CwdAsync(), FtpException);
    EXPECT_FALSE(Ftp.Cwd()); // the synchronous form turns it into false
}

// A command or name holding CR or LF could smuggle a second command: it is
// refused and never sent.
TEST_F(FakeServerTest, LineBreaksInCommandsAreRefused)
{
    Login();
    const int before = Server.Commands().size();
    Ftp.SetHostFileName("a.txt\r\nDELE important");
    EXPECT_FALSE(Ftp.Dele());
    Ftp.SetLocalFileName("NOOP\nDELE important");
    EXPECT_FALSE(Ftp.Quote());
    Ftp.SetLocalFileName(TempPath("dl"));
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Ftp.State(), ftpReady);
    for (const QByteArray& c : Server.Commands().mid(before))
        EXPECT_FALSE(c.contains("DELE")) << c.constData();
    EXPECT_GE(Trace.Errors.size(), 3);
    EXPECT_TRUE(Trace.Errors.first().contains("CR or LF"));
    EXPECT_FALSE(QFile::exists(TempPath("dl"))); // no local file was touched

    // A handler that rewrites a command into two lines is stopped as well.
    Ftp.OnCommand = [](TCustomFtpCli&, QString& cmd) { cmd += "\r\nDELE important"; };
    EXPECT_FALSE(Ftp.Pwd());
    EXPECT_TRUE(Ftp.ErrorMessage().startsWith("500 ") || Ftp.ErrorMessage().contains("CR or LF"));
    Ftp.OnCommand = nullptr;
    EXPECT_TRUE(Ftp.Pwd());
}

TEST_F(FakeServerTest, ServerClosingWhileIdleLeavesTheComponentUsableButDisconnected)
{
    Login();
    const size_t done = Trace.Done.size();
    ASSERT_TRUE(WaitDone(done));
    Trace.States.clear();
    Server.Send("421 Timeout, closing\r\n");
    Server.CloseControl();
    ASSERT_TRUE(PumpUntil([&] { return Trace.SessionClosed == 1; }, 3000));
    PumpFor(50);
    EXPECT_EQ(Trace.States, (std::vector<TFtpState>{ftpNotConnected, ftpInternalReady}));
    EXPECT_EQ(Trace.Done.size(), done);
    EXPECT_TRUE(Trace.Display.contains("< 421 Timeout, closing"));
    EXPECT_FALSE(Ftp.Pwd());
    EXPECT_EQ(Trace.Errors.last(), "FTP component not connected");
}

TEST_F(FakeServerTest, StateChangesAreReportedOncePerChange)
{
    Login();
    for (size_t i = 1; i < Trace.States.size(); ++i)
        EXPECT_NE(Trace.States[i], Trace.States[i - 1]);
    EXPECT_EQ(Trace.States.front(), ftpDnsLookup);
    EXPECT_EQ(Trace.States.back(), ftpReady);
}

TEST_F(FakeServerTest, TimeoutAbortsTheWait)
{
    Login();
    Server.AddReply("CWD", ""); // never answered
    Ftp.SetTimeout(1);
    Ftp.SetHostDirName("/slow");
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(Ftp.Cwd());
    EXPECT_LT(t.elapsed(), 4000);
    EXPECT_EQ(Ftp.ErrorMessage(), "426 Timeout");
    EXPECT_EQ(Ftp.StatusCode(), 426);
    EXPECT_FALSE(Ftp.Connected());
    ASSERT_TRUE(WaitDone(Trace.Done.size() + 1));
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpCwdAsync, quint16(426)));
}

TEST_F(FakeServerTest, AbortDuringASynchronousWait)
{
    Login();
    Server.AddReply("CWD", "");
    Ftp.SetTimeout(0);
    Ftp.SetHostDirName("/slow");
    QTimer::singleShot(100, [&] { Ftp.AbortAsync(); });
    const size_t before = Trace.Done.size();
    EXPECT_FALSE(Ftp.Cwd());
    EXPECT_EQ(Ftp.ErrorMessage(), "426 Operation aborted.");
    EXPECT_EQ(Ftp.State(), ftpReady);
    ASSERT_TRUE(WaitDone(before + 1));
    EXPECT_EQ(Trace.Done.size(), before + 1);
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpCwdAsync, quint16(426)));
    // Abort with nothing running reports nothing.
    Ftp.AbortAsync();
    PumpFor(50);
    EXPECT_EQ(Trace.Done.size(), before + 1);
}

// A second connect started while the first waits inside Open() aborts it:
// the first call reports its own request, aborted, not the newer one.
TEST_F(FakeServerTest, SynchronousCallReturnsItsOwnRequestsResult)
{
    Server.SetBanner(""); // the first connection gets no banner
    Server.AddLoginReplies();
    bool second = false;
    bool secondOk = false;
    Server.OnCommand = nullptr;
    QTimer::singleShot(200, [&] {
        Ftp.AbortAsync();
        Server.SetBanner("220 second\r\n");
        second = true;
        secondOk = Ftp.Open() && Ftp.User() && Ftp.Pass();
    });
    EXPECT_FALSE(Ftp.Open());
    EXPECT_TRUE(second);
    EXPECT_TRUE(secondOk);
    // The first request ended aborted, once; the error text now belongs to
    // the newer session, which clears it when it starts.
    ASSERT_FALSE(Trace.Done.empty());
    EXPECT_EQ(Trace.Done.front(), std::make_pair(ftpOpenAsync, quint16(426)));
    // The flow of the first call stops here; the session of the second is untouched.
    EXPECT_EQ(Server.Commands(), (QList<QByteArray>{"USER user", "PASS secret"}));
    EXPECT_TRUE(Ftp.Connected());
}

TEST_F(FakeServerTest, AbortWhileConnectingEndsTheMultiStepRequestOnce)
{
    Server.SetBanner(""); // the banner never comes
    Ftp.ConnectAsync();
    ASSERT_TRUE(Server.WaitForClient(3000));
    PumpFor(50);
    EXPECT_EQ(Ftp.State(), ftpWaitingBanner);
    Ftp.AbortAsync();
    ASSERT_TRUE(WaitDone());
    PumpFor(50);
    ASSERT_EQ(Trace.Done.size(), 1u);
    EXPECT_EQ(Trace.Done[0], std::make_pair(ftpConnectAsync, quint16(426)));
    EXPECT_EQ(Ftp.ErrorMessage(), "426 Operation aborted.");
}

// A reply line longer than the receive buffer is judged once, by its head;
// the rest is dropped and no piece of it is ever taken for a reply.
TEST_F(FakeServerTest, OverlongLineIsJudgedOnceByItsHead)
{
    Login();
    // "550 x" repeated from offset 5 on: every 4,095-byte piece of the line
    // would start with "550 " or "200 ".
    auto repeat = [](const QByteArray& unit, int bytes) { return unit.repeated(bytes / unit.size()); };
    struct Case {
        QByteArray reply;
        bool ok;
        QByteArray lastResponseStart;
    } cases[] = {
        {"200-" + QByteArray(10000, 'x') + "\r\n200 done\r\n", true, "200 done"},
        // A success code at a buffer boundary inside a refusal's long text.
        {"550-x" + repeat("200 x", 20000) + "\r\n550 refused\r\n", false, "550 refused"},
        // A 100 KiB final line: the request fails on it, once.
        {"550 x" + repeat("550 x", 100 * 1024) + "\r\n", false, "550 x550 x"},
        // The same, the long line ended by LF alone.
        {"550-x" + repeat("200 x", 20000) + "\n550 lf only\r\n", false, "550 lf only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastResponseStart.constData());
        Server.AddReply("NOOP", c.reply);
        Trace.Display.clear();
        Ftp.SetLocalFileName("NOOP");
        EXPECT_EQ(Ftp.Quote(), c.ok);
        EXPECT_TRUE(Ftp.LastResponse().startsWith(QString::fromLatin1(c.lastResponseStart)))
            << Ftp.LastResponse().left(40).toStdString();
        EXPECT_LE(Ftp.LastResponse().size(), 4095);
        // The next request is judged by its own reply, not by a piece.
        Server.AddReply("PWD", "257 \"/here\"\r\n");
        EXPECT_TRUE(Ftp.Pwd()) << Ftp.LastResponse().left(40).toStdString();
        EXPECT_EQ(Ftp.DirResult(), "/here");
        EXPECT_LE(Trace.CountDisplay("< 550 x"), 1);
        EXPECT_EQ(Trace.CountDisplay("< 200 x"), 0);
    }
    EXPECT_EQ(Trace.CountDisplay("! Reply line longer than 4095 bytes"), 1); // of the last case
}

TEST_F(FakeServerTest, ConnectionTypeForcesPassive)
{
    Ftp.SetConnectionType(ftpSocks5);
    EXPECT_TRUE(Ftp.Passive());
    Ftp.SetPassive(false);
    EXPECT_TRUE(Ftp.Passive());
    Ftp.SetConnectionType(ftpDirect);
    Ftp.SetPassive(false);
    EXPECT_FALSE(Ftp.Passive());
    Ftp.SetConnectionType(ftpProxy);
    EXPECT_TRUE(Ftp.Passive());
}

TEST_F(FakeServerTest, ProxyLoginNamesTheTargetHost)
{
    Server.AddLoginReplies();
    Ftp.SetConnectionType(ftpProxy);
    Ftp.SetProxyServer("127.0.0.1");
    Ftp.SetHostName("ftp.example.org");
    ASSERT_TRUE(Ftp.Connect());
    EXPECT_EQ(Server.Commands().first(), "USER user@ftp.example.org");
}
