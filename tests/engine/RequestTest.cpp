// Single- and multi-step requests: commands on the wire, accepted codes,
// results and the values they leave behind.
#include "EngineFixture.h"

#include "NameCodec.h"

// Runs requests against a scripted server and checks the commands it received, the return value,
// the results left in the client and the completion event. Replies are queued before the call,
// because the call returns only when the request is over. The event may be recorded later, so
// tests call WaitDone before they read Trace.Done. Single-step requests are table rows of this
// type, pairing a call with its expected command and a reply; the multi-step tests check which
// commands follow each other and where a failure stops them.
struct SingleCase {
    const char* name;
    // A pointer to member, so that one loop can run every row through (Ftp.*c.call)().
    bool (TFtpClient::*call)();
    // The identifier that the completion event must carry for this call.
    TFtpRequest rq;
    QByteArray expectCmd;
    QByteArray reply;
    // Checked twice: against the return value, and against whether the completion event carries
    // error 0.
    bool ok;
};

TEST_F(FakeServerTest, SingleStepRequestsSendTheirCommandAndJudgeTheirCodes)
{
    Login();
    // Set once for all rows: CWD uses the folder, RNTO and Quote use LocalFileName, and the other
    // commands with an argument use HostFileName.
    Ftp.SetHostDirName("/pub");
    Ftp.SetHostFileName("f.txt");
    Ftp.SetLocalFileName("g.txt");
    // Success depends on the request, not just on the reply class: 250 is good for Cwd but not for
    // Mkd, and 200 is good for TypeSet but not for CDup. Quote accepts even 499 and fails at 500.
    const SingleCase cases[] = {
        {"cwd 250", &TFtpClient::Cwd, ftpCwdAsync, "CWD /pub", "250 ok\r\n", true},
        {"cwd 257", &TFtpClient::Cwd, ftpCwdAsync, "CWD /pub", "257 \"/pub\"\r\n", true},
        {"cwd 550", &TFtpClient::Cwd, ftpCwdAsync, "CWD /pub", "550 No such folder\r\n", false},
        {"cdup", &TFtpClient::CDup, ftpCDupAsync, "CDUP", "250 ok\r\n", true},
        {"cdup 200", &TFtpClient::CDup, ftpCDupAsync, "CDUP", "200 ok\r\n", false},
        {"pwd", &TFtpClient::Pwd, ftpPwdAsync, "PWD", "257 \"/\"\r\n", true},
        {"type", &TFtpClient::TypeSet, ftpTypeSetAsync, "TYPE I", "200 ok\r\n", true},
        {"syst", &TFtpClient::Syst, ftpSystAsync, "SYST", "215 UNIX Type: L8\r\n", true},
        {"syst 500", &TFtpClient::Syst, ftpSystAsync, "SYST", "500 what\r\n", false},
        {"mkd", &TFtpClient::Mkd, ftpMkdAsync, "MKD f.txt", "257 \"/f.txt\" created\r\n", true},
        {"mkd 250", &TFtpClient::Mkd, ftpMkdAsync, "MKD f.txt", "250 ok\r\n", false},
        {"rmd", &TFtpClient::Rmd, ftpRmdAsync, "RMD f.txt", "250 ok\r\n", true},
        {"dele 257", &TFtpClient::Dele, ftpDeleAsync, "DELE f.txt", "257 ok\r\n", true},
        {"dele 550", &TFtpClient::Dele, ftpDeleAsync, "DELE f.txt", "550 no\r\n", false},
        {"rnfr", &TFtpClient::RenFrom, ftpRenFromAsync, "RNFR f.txt", "350 go on\r\n", true},
        {"rnto", &TFtpClient::RenTo, ftpRenToAsync, "RNTO g.txt", "250 ok\r\n", true},
        {"size", &TFtpClient::Size, ftpSizeAsync, "SIZE f.txt", "213 5000000000\r\n", true},
        {"quote 200", &TFtpClient::Quote, ftpQuoteAsync, "g.txt", "200 fine\r\n", true},
        {"quote 499", &TFtpClient::Quote, ftpQuoteAsync, "g.txt", "499 odd but fine\r\n", true},
        {"quote 500", &TFtpClient::Quote, ftpQuoteAsync, "g.txt", "500 unknown\r\n", false},
    };
    for (const SingleCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Replies are filed under the first word of the command, so "CWD /pub" is answered through
        // "CWD" and the quoted line "g.txt" through itself.
        Server.AddReply(c.expectCmd.split(' ').first(), c.reply);
        // Trace.Done grows over all rows, so the count before the call tells this row's event from
        // earlier ones.
        const size_t before = Trace.Done.size();
        EXPECT_EQ((Ftp.*c.call)(), c.ok);
        EXPECT_EQ(Server.Commands().last(), c.expectCmd);
        ASSERT_TRUE(WaitDone(before + 1));
        EXPECT_EQ(Trace.Done.back().first, c.rq);
        EXPECT_EQ(Trace.Done.back().second == 0, c.ok);
    }
    // The value is too large for 32 bits, and it outlives the Quote requests that ran after Size.
    EXPECT_EQ(Ftp.SizeResult(), 5000000000LL);
    // ErrorMessage keeps the first failure since the last multi-step request.
    EXPECT_EQ(Ftp.ErrorMessage(), "550 No such folder");
}

TEST_F(FakeServerTest, DirResultAndSizeResultParsing)
{
    Login();
    // The path runs from the first quote to the next single one, and a doubled quote stands for
    // one character. In the second row the three quotes after hi are therefore one literal quote
    // and the closing one. Without a closing quote the rest of the line is taken.
    struct Case {
        QByteArray reply;
        QString dir;
    } cases[] = {
        {"257 \"/home/a b\" is current\r\n", "/home/a b"},
        {"257 \"/say \"\"hi\"\"\" here\r\n", "/say \"hi\""},
        {"257 no quotes at all\r\n", ""},
        {"257 \"/unterminated\r\n", "/unterminated"},
        {"257 \"\" empty\r\n", ""},
    };
    for (const Case& c : cases) {
        Server.AddReply("PWD", c.reply);
        // Pwd is judged by its code alone, so it succeeds even when the reply holds no path. The
        // empty result then also shows that the path from the row before was dropped.
        EXPECT_TRUE(Ftp.Pwd());
        EXPECT_EQ(Ftp.DirResult(), c.dir) << c.reply.constData();
    }
    Server.AddReply("SIZE", "500 SIZE not understood\r\n");
    Ftp.SetHostFileName("f");
    EXPECT_FALSE(Ftp.Size());
    // Zero is also the size of an empty file, so a caller needs the return value to tell the two
    // apart.
    EXPECT_EQ(Ftp.SizeResult(), 0);
}

TEST_F(FakeServerTest, QuoteWithEmptyLineSendsJustCrLf)
{
    Login();
    // An empty line has no verb to file a reply under, so the default reply has to answer it.
    Server.SetDefaultReply("200 ok\r\n");
    Ftp.SetLocalFileName("");
    EXPECT_TRUE(Ftp.Quote());
    // The first CRLF ends PASS and the second is the whole empty command.
    EXPECT_TRUE(Server.ControlBytes().endsWith("PASS secret\r\n\r\n"));
}

TEST_F(FakeServerTest, UserAnswered230SkipsPassInAMultiStepRequest)
{
    Server.AddLoginReplies();
    // Set after the login replies so that USER gets 230, which means the login is already
    // complete.
    Server.AddReply("USER", "230 No password needed\r\n");
    ASSERT_TRUE(Ftp.Connect());
    EXPECT_EQ(Verbs(), (QList<QByteArray>{"USER"}));
    // The single-step Pass still goes out and may fail.
    Server.AddReply("PASS", "503 Login with USER first\r\n");
    EXPECT_FALSE(Ftp.Pass());
}

TEST_F(FakeServerTest, MultiStepWithQuitRestoresTheReplyBeforeQuit)
{
    Server.AddLoginReplies();
    Server.AddReply("SIZE", "213 1234\r\n");
    Ftp.SetHostFileName("f.bin");
    ASSERT_TRUE(Ftp.FileSize()); // Cwd is skipped: HostDirName is empty
    EXPECT_EQ(Verbs(), (QList<QByteArray>{"USER", "PASS", "SIZE", "QUIT"}));
    // QUIT was answered after SIZE, so without the restore these two would describe the goodbye
    // reply.
    EXPECT_EQ(Ftp.LastResponse(), "213 1234");
    EXPECT_EQ(Ftp.StatusCode(), 213);
    EXPECT_EQ(Ftp.SizeResult(), 1234);
    ASSERT_TRUE(WaitDone());
    // FileSize reports the same identifier as the single-step Size.
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpSizeAsync, quint16(0)));
    EXPECT_EQ(Trace.SessionClosed, 1);
}

TEST_F(FakeServerTest, FailingStepEndsAMultiStepRequestWithoutQuit)
{
    Server.AddLoginReplies();
    Server.AddReply("CWD", "550 No such folder\r\n");
    Ftp.SetHostDirName("/missing");
    Ftp.SetHostFileName("d");
    EXPECT_FALSE(Ftp.Mkdir());
    // The refused CWD stops the chain, so neither MKD nor QUIT is sent.
    EXPECT_EQ(Verbs(), (QList<QByteArray>{"USER", "PASS", "CWD"}));
    EXPECT_EQ(Ftp.ErrorMessage(), "550 No such folder");
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpMkdirAsync, quint16(550)));
}

TEST_F(FakeServerTest, RenWithRefusedRnfrSendsNoRnto)
{
    Login();
    Server.AddReply("RNFR", "550 No such file\r\n");
    Ftp.SetHostFileName("a");
    Ftp.SetLocalFileName("b");
    EXPECT_FALSE(Ftp.Ren());
    EXPECT_EQ(Server.Commands().last(), "RNFR a");
    ASSERT_TRUE(WaitDone(1));
    // The event names the whole rename, not the RNFR step that failed, and carries that step's
    // reply code.
    EXPECT_EQ(Trace.Done.back(), std::make_pair(ftpRenAsync, quint16(550)));
}

// A step that cannot start in the middle of a request ends the request; the
// caller is not left waiting for ever.
TEST_F(FakeServerTest, RefusedLaterStepEndsTheRequest)
{
    Login();
    Ftp.SetTimeout(0);
    // With no local name and the display flag off, the download has nowhere to put its data, which
    // is what makes the step refuse to start.
    Ftp.SetLocalFileName("");
    Ftp.SetDisplayFileFlag(false);
    Ftp.SetPassive(true);
    EXPECT_FALSE(Ftp.Get());
    EXPECT_EQ(Trace.Errors.last(), "LocalFileName empty");
    EXPECT_EQ(Ftp.State(), ftpReady);
    ASSERT_TRUE(WaitDone());
    EXPECT_EQ(Trace.Done.back().first, ftpGetAsync);
    EXPECT_NE(Trace.Done.back().second, 0);
}

// A name that is not UTF-8 comes back from the listing and goes out again
// byte for byte.
TEST_F(FakeServerTest, NonUtf8NamesRoundTrip)
{
    Login();
    // Neither byte is valid UTF-8 here: 0xE9 would need continuation bytes after it, and 0xFF
    // never occurs.
    const QByteArray rawName("caf\xe9 \xff.txt");
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "-rw-r--r-- 1 u g 5 Jan 1 2026 " + rawName + "\r\n";
    Server.SetDownloadPlan("LIST", plan);
    Ftp.SetPassive(true);
    Ftp.SetDisplayFileFlag(true);
    ASSERT_TRUE(Ftp.Dir());
    ASSERT_EQ(Trace.Files.size(), 1);
    // The year is the last column before the name, so the name starts five characters after the
    // start of "2026 ".
    const QString name = Trace.Files[0].mid(Trace.Files[0].indexOf("2026 ") + 5);
    Server.AddReply("DELE", "250 deleted\r\n");
    // The text from the listing is passed back unchanged. It holds the byte 0xE9 as the lone
    // surrogate 0xDCE9, which encoding turns back into the same byte.
    Ftp.SetHostFileName(name);
    ASSERT_TRUE(Ftp.Dele());
    EXPECT_EQ(Server.Commands().last(), "DELE " + rawName);
    EXPECT_EQ(NameCodec::Encode(name), rawName);
}
