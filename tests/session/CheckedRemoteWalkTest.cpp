/*
 * Drives a checked folder walk against FTP servers and compares what it reports with where the
 * client stands. The session tests use a live server and check two things that can differ: the
 * client's folder (HostDirName) and the list on show (Captions). The last test scripts a fake
 * server so that the way back fails, then checks the exact commands sent. In each test the client
 * is logged in before a walk is built on it.
 */
#include "CheckedRemoteWalk.h"
#include "FakeFtpServer.h"
#include "PyFtpdServer.h"
#include "SessionTestHost.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

class CheckedWalkTest : public PyFtpdTest {
protected:
    void SetUp() override
    {
        PyFtpdTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test walks on a client
        // that is not logged in.
        ASSERT_TRUE(Host.Connect(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    }
    SessionTestHost Host;
};

TEST_F(CheckedWalkTest, EntersOnlyProvenSafeFoldersAndStopsAtItsDepth)
{
    QDir().mkpath(Server.Root() + "/a/b/c");
    Host.Session->ReadList();
    TCheckedRemoteWalk walk(Host, *Host.Session, 2);
    for (const char* bad : {".", "..", "", "a/b"})
        EXPECT_FALSE(walk.Enter(bad)) << bad;
    EXPECT_TRUE(walk.Enter("a"));
    EXPECT_TRUE(walk.Enter("b"));
    EXPECT_EQ(S(Host.Captions().join(' ')), "c");
    EXPECT_FALSE(walk.Enter("c"));
    EXPECT_TRUE(Host.LogHas("Folder /a/b/c not entered: more than 2 levels deep"));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/a/b");
    // Both levels are in use, so this fails before the name matters; the same name fails again
    // from /a, where there is still a level left.
    EXPECT_FALSE(walk.Enter("missing"));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/a/b");
    EXPECT_TRUE(walk.Leave());
    EXPECT_FALSE(walk.Enter("missing"));
    EXPECT_TRUE(Host.LogHas("Folder /a/missing could not be entered; left out"));
    // Seven Enter calls have failed by now: four bad names, two at the depth limit and one that
    // could not be entered. Only the last one counts as refused.
    EXPECT_EQ(walk.Refused(), 1);
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/a");
    EXPECT_TRUE(walk.Leave());
    // Back at the starting folder there is no level to leave. This false is not a lost walk, as
    // the check of Lost shows.
    EXPECT_FALSE(walk.Leave());
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(Host.Captions().join(' ')), "a");
    EXPECT_FALSE(walk.Lost());
}

TEST_F(CheckedWalkTest, IntoClimbsWithoutAListAndSettleReadsItOnce)
{
    QDir().mkpath(Server.Root() + "/a/b");
    WriteFile(Server.Root() + "/a/f.txt", "f");
    Host.Session->ReadList();
    TCheckedRemoteWalk walk(Host, *Host.Session);
    QStringList seen;
    EXPECT_TRUE(walk.Into("a", [&](const QList<TWalkEntry>& entries) {
        for (const TWalkEntry& e : entries)
            seen << e.Name + (e.IsFolder ? "/" : "");
    }));
    // Sorted because the order of the server's list is not part of the check.
    seen.sort();
    EXPECT_EQ(S(seen.join(' ')), "b/ f.txt");
    // Back in "/", the list still shows "/a" until the walk settles.
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(Host.Captions().join(' ')), "b f.txt");
    walk.Settle();
    EXPECT_EQ(S(Host.Captions().join(' ')), "a");

    // A walk asked to stop enters nothing more.
    walk.StopRequested = [] { return true; };
    bool inside = false;
    EXPECT_FALSE(walk.Into("a", [&](const QList<TWalkEntry>&) { inside = true; }));
    EXPECT_FALSE(inside);
}

// A walk on a connection of its own (as the scheduler's): a server whose
// CDUP goes somewhere else (through a link) is sent to the full path, and
// one that will not go back at all leaves the walk lost.
struct PlainConnection : IWalkConnection {
    TFtpClient& Ftp() override { return Client; }
    void Log(const QString& line) override { Lines << line; }
    // Sends nothing, so the command list checked at the end holds only the walk's own steps.
    QList<TWalkEntry> ReadEntries() override
    {
        ++Lists;
        return {};
    }
    TFtpClient Client;
    QStringList Lines;
    int Lists = 0;
};

TEST(CheckedWalkOwnConnection, ClimbIsProvedAndAWalkThatCannotReturnIsLost)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    server.SetCloseAfterQuit(true);
    // Used up in order: the first proves Enter, the second shows CDUP landing elsewhere, the third
    // proves CWD /top. The last two repeat Enter and the bad CDUP, and then CWD /top gets the 550.
    for (const char* dir : {"/top/x", "/elsewhere", "/top", "/top/x", "/elsewhere"})
        server.AddReply("PWD", QByteArray("257 \"") + dir + "\"\r\n", true);
    server.AddReply("CWD /top", "250 ok\r\n", true);
    server.AddReply("CWD /top", "550 no\r\n");
    PlainConnection conn;
    TFtpClient& ftp = conn.Client;
    ftp.SetHostName("127.0.0.1");
    ftp.SetPort(QString::number(server.Port()));
    ftp.SetUserName("u");
    ftp.SetPassWord("p");
    ASSERT_TRUE(ftp.Open() && ftp.User() && ftp.Pass());
    const qsizetype login = server.Commands().size();
    // Sets the starting folder without a command, so the first one after the login is CWD /top/x.
    ftp.SetHostDirName("/top");

    TCheckedRemoteWalk walk(conn);
    ASSERT_TRUE(walk.Enter("x"));
    EXPECT_EQ(S(ftp.HostDirName()), "/top/x");
    ASSERT_TRUE(walk.Leave(false));
    EXPECT_EQ(S(ftp.HostDirName()), "/top");
    // Enter read one list; Leave(false) climbed without reading another.
    EXPECT_EQ(conn.Lists, 1);

    ASSERT_TRUE(walk.Enter("x"));
    EXPECT_FALSE(walk.Leave());
    EXPECT_TRUE(walk.Lost());
    EXPECT_TRUE(conn.Lines.join('\n').contains("Could not return to folder /top; the walk stops"));
    // A lost walk sends nothing more.
    EXPECT_FALSE(walk.Enter("y"));
    EXPECT_FALSE(walk.Into("y", [](const QList<TWalkEntry>&) {}));
    QStringList wire;
    for (qsizetype i = login; i < server.Commands().size(); ++i)
        wire << QString::fromUtf8(server.Commands()[i]);
    EXPECT_EQ(S(wire.join(", ")), "CWD /top/x, PWD, CDUP, PWD, CWD /top, PWD, CWD /top/x, PWD, CDUP, PWD, CWD /top");
    ftp.Quit();
}

} // namespace
