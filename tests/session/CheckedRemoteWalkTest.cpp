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
    EXPECT_FALSE(walk.Enter("missing"));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/a/b");
    EXPECT_TRUE(walk.Leave());
    EXPECT_FALSE(walk.Enter("missing"));
    EXPECT_TRUE(Host.LogHas("Folder /a/missing could not be entered; left out"));
    EXPECT_EQ(walk.Refused(), 1);
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/a");
    EXPECT_TRUE(walk.Leave());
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
// CDUP goes somewhere else is sent to the full path, and one that will not
// go back at all leaves the walk lost.
struct PlainConnection : IWalkConnection {
    TFtpClient& Ftp() override { return Client; }
    void Log(const QString& line) override { Lines << line; }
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
    QByteArray cwd = "/";
    QSet<QByteArray> refused;
    server.OnCommand = [&](const QByteArray& line) {
        if (line.startsWith("CWD ")) {
            if (refused.contains(line.mid(4))) {
                server.Send("550 no\r\n");
            } else {
                cwd = line.mid(4);
                server.Send("250 ok\r\n");
            }
            return true;
        }
        if (line == "CDUP") { // through a link: somewhere else than the folder above
            cwd = "/elsewhere";
            server.Send("250 ok\r\n");
            return true;
        }
        if (line == "PWD") {
            server.Send("257 \"" + cwd + "\"\r\n");
            return true;
        }
        return false;
    };
    PlainConnection conn;
    TFtpClient& ftp = conn.Client;
    ftp.SetHostName("127.0.0.1");
    ftp.SetPort(QString::number(server.Port()));
    ftp.SetUserName("u");
    ftp.SetPassWord("p");
    ASSERT_TRUE(ftp.Open() && ftp.User() && ftp.Pass());
    ftp.SetHostDirName("/top");

    TCheckedRemoteWalk walk(conn);
    ASSERT_TRUE(walk.Enter("x"));
    EXPECT_EQ(S(ftp.HostDirName()), "/top/x");
    ASSERT_TRUE(walk.Leave(false));
    EXPECT_EQ(S(QString::fromUtf8(cwd)), "/top");
    EXPECT_EQ(conn.Lists, 1);

    ASSERT_TRUE(walk.Enter("x"));
    refused << "/top";
    EXPECT_FALSE(walk.Leave());
    EXPECT_TRUE(walk.Lost());
    EXPECT_TRUE(conn.Lines.join('\n').contains("Could not return to folder /top; the walk stops"));
    const qsizetype sent = server.Commands().size();
    EXPECT_FALSE(walk.Enter("y"));
    EXPECT_FALSE(walk.Into("y", [](const QList<TWalkEntry>&) {}));
    EXPECT_EQ(server.Commands().size(), sent);
    ftp.Quit();
}

} // namespace
