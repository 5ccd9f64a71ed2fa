#include "TaskRunner.h"

#include "CutProxy.h"
#include "FakeFtpServer.h"
#include "Ftpcli.h"
#include "MemoryDialup.h"
#include "PyFtpdServer.h"
#include "TestSupport.h"
#include "VsftpdServer.h"

#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A tree of files on disk, path -> bytes.
using Tree = std::map<QString, QByteArray>;

void Plant(const QString& root, const Tree& tree)
{
    for (const auto& [path, bytes] : tree) {
        QDir().mkpath(QFileInfo(root + "/" + path).path());
        WriteFile(root + "/" + path, bytes);
    }
}

Tree Read(const QString& root)
{
    Tree out;
    QDir dir(root);
    std::function<void(const QString&)> walk = [&](const QString& rel) {
        for (const QFileInfo& fi : QDir(dir.filePath(rel)).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
            const QString r = rel.isEmpty() ? fi.fileName() : rel + "/" + fi.fileName();
            if (fi.isDir())
                walk(r);
            else
                out[r] = ReadFile(fi.filePath());
        }
    };
    walk(QString());
    return out;
}

// Bytes that a trip through ASCII type would change.
QByteArray Binary(quint32 seed, qsizetype n = 70000)
{
    QByteArray b = RandomBytes(n, seed);
    b.append("\r\n\n\r");
    return b;
}

struct Rig {
    TScheduleTables tables;
    TTaskRunner runner;
    QStringList log;
    TTaskServer server;

    Rig(quint16 port, const QString& user, const QString& password)
    {
        server.HostName = "ftp://127.0.0.1";  // the prefix goes, in any case
        server.Port = QString::number(port);
        server.UserName = user;
        server.Password = password;
        runner.ResolveServer = [this](const QString& g, const QString& s, TTaskServer& out) {
            if (g != "Web" || s != "Main")
                return false;
            out = server;
            return true;
        };
        runner.Log = [this](const QString& l) { log.append(l); };
        runner.AsciiList = {".txt"};
        runner.MailAddress = "me@example.com";
        runner.HangUpPauseMs = 0;
        TCollectionInfo c;
        c.Name = "Nightly";
        c.Servers = "Web\\Main";
        tables.Collections.push_back(c);
    }
    int Add(int action, const QString& remote, const QString& local, const QStringList& files, bool overwrite = true)
    {
        TTaskInfo t;
        t.Action = action;
        t.RemoteFolder = remote;
        t.LocalFolder = local;
        t.Files = files;
        t.Overwrite = overwrite;
        t.CollectionIndex = 0;
        return tables.AddTask(t);
    }
    QString Log() const { return log.join("\n"); }
};

const Tree kSite = {
    {"www/index.htm", Binary(1, 3000)},
    {"www/notes.txt", "line one\r\nline two\r\n"},
    {"www/img/a.bin", Binary(2)},
    {"www/img/sub/b.bin", Binary(3)},
    {"www/img/sub/deeper/c.bin", Binary(4, 10)},
    {"www/img/empty.bin", ""},
};

} // namespace

TEST_F(PyFtpdTest, CollectionRunsEveryTaskKindOverFilesAndTrees)
{
    Plant(Server.Root(), kSite);
    Plant(Server.Root(), {{"trash/x/y/z.bin", "z"}, {"trash/top.bin", "t"}, {"keep/old.htm", "o"}});
    QTemporaryDir local;
    Plant(local.path() + "/up", {{"site/a.bin", Binary(5)}, {"site/sub/b.bin", Binary(6)}, {"one.bin", Binary(7)}});

    Rig rig(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    rig.Add(taDownload, "/www", local.path() + "/dl/new/deep", {"index.htm", "img", "notes.txt", "missing"});
    rig.Add(taUpload, "/", local.path() + "/up", {"site", "one.bin", "absent"});
    rig.Add(taDelete, "/", "", {"trash"});
    rig.Add(taRename, "/keep", "", {"old.htm=>new.htm", "nothing", "gone=>x"});

    EXPECT_TRUE(rig.runner.RunCollection(rig.tables, 0)) << rig.Log().toStdString();
    EXPECT_FALSE(rig.runner.Running());

    // The download recreated the tree below a local folder that did not exist, byte for byte.
    Tree want;
    for (const auto& [p, b] : kSite)
        want[p.mid(4)] = b;
    EXPECT_EQ(Read(local.path() + "/dl/new/deep"), want);
    // The upload, byte for byte.
    EXPECT_EQ(ReadFile(Server.Root() + "/site/a.bin"), Binary(5));
    EXPECT_EQ(ReadFile(Server.Root() + "/site/sub/b.bin"), Binary(6));
    EXPECT_EQ(ReadFile(Server.Root() + "/one.bin"), Binary(7));
    // The delete emptied and removed the whole tree.
    EXPECT_FALSE(QFileInfo::exists(Server.Root() + "/trash"));
    // The rename.
    EXPECT_TRUE(QFileInfo::exists(Server.Root() + "/keep/new.htm"));
    EXPECT_FALSE(QFileInfo::exists(Server.Root() + "/keep/old.htm"));

    const QString log = rig.Log();
    EXPECT_TRUE(log.contains("Connecting to server127.0.0.1")) << log.toStdString();
    EXPECT_TRUE(log.contains("> TYPE I"));
    EXPECT_TRUE(log.contains("> TYPE A"));  // notes.txt is in the ASCII list
    EXPECT_TRUE(log.contains("> PORT "));
    EXPECT_FALSE(log.contains("PASV"));
    EXPECT_FALSE(log.contains(PyFtpdServer::Password()));
}

// The control connection is cut during a download task (in a file's data,
// at folder steps) and an upload task (entering its folder, in a file's
// data): each time the run
// logs in again, goes back into its folder and goes on, and the trees arrive
// whole.
TEST_F(PyFtpdTest, TasksGoOnAfterTheConnectionDrops)
{
    Plant(Server.Root(), kSite);
    QTemporaryDir local;
    Plant(local.path() + "/up", {{"site/a.bin", Binary(5, 3000000)}, {"site/sub/b.bin", Binary(6)}});
    CutProxy proxy;
    ASSERT_TRUE(proxy.Start(Server.Port()));
    // (Active mode: the opening reply is 125 or 150.)
    proxy.CutAt("RETR", 2, "1");
    proxy.CutAt("CWD", 3); // may be a reconnect's own CWD: the next try gets in
    proxy.CutAt("CWD", 6);
    proxy.CutAt("STOR", 1, "1");

    Rig rig(proxy.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    rig.runner.Reconnect.FirstWaitMs = 10;
    rig.Add(taDownload, "/www", local.path() + "/dl", {"index.htm", "img", "notes.txt"});
    rig.Add(taUpload, "/", local.path() + "/up", {"site"});
    EXPECT_TRUE(rig.runner.RunCollection(rig.tables, 0)) << rig.Log().toStdString();

    Tree want;
    for (const auto& [p, b] : kSite)
        want[p.mid(4)] = b;
    EXPECT_EQ(Read(local.path() + "/dl"), want);
    EXPECT_EQ(Read(Server.Root() + "/site"), Read(local.path() + "/up/site"));
    EXPECT_EQ(proxy.Cuts(), 4);
    EXPECT_GE(rig.log.filter("Reconnected").size(), 3) << rig.Log().toStdString();
}

TEST_F(PyFtpdTest, OverwriteClearSkipsExistingFilesBothWays)
{
    Plant(Server.Root(), {{"d/a.bin", "remote a"}, {"d/b.bin", "remote b"}});
    QTemporaryDir local;
    Plant(local.path(), {{"a.bin", "local a"}, {"c.bin", "local c"}});

    Rig rig(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    rig.Add(taDownload, "/d", local.path(), {"a.bin", "b.bin"}, false);
    rig.Add(taUpload, "/d", local.path(), {"a.bin", "c.bin"}, false);
    ASSERT_TRUE(rig.runner.RunCollection(rig.tables, 0)) << rig.Log().toStdString();
    EXPECT_EQ(ReadFile(local.path() + "/a.bin"), "local a");  // not fetched
    EXPECT_EQ(ReadFile(local.path() + "/b.bin"), "remote b");
    EXPECT_EQ(ReadFile(Server.Root() + "/d/a.bin"), "remote a");  // not sent
    EXPECT_EQ(ReadFile(Server.Root() + "/d/c.bin"), "local c");
    EXPECT_FALSE(rig.Log().contains("RETR a.bin"));
    EXPECT_FALSE(rig.Log().contains("STOR a.bin"));
}

TEST_F(PyFtpdTest, FailuresAreLoggedAndReported)
{
    QTemporaryDir local;
    {
        // A wrong password: the connection line, and the run fails.
        Rig rig(Server.Port(), PyFtpdServer::User(), "wrong");
        rig.Add(taDownload, "/", local.path(), {"x"});
        EXPECT_FALSE(rig.runner.RunCollection(rig.tables, 0));
        EXPECT_TRUE(rig.Log().contains("Connection to server \"Web\\Main;\" false")) << rig.Log().toStdString();
        EXPECT_FALSE(rig.Log().contains("wrong"));
        EXPECT_EQ(rig.tables.Collections[0].Servers, "Web\\Main;");  // completed and stored
    }
    {
        // A server the site manager does not know.
        Rig rig(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        rig.tables.Collections[0].Servers = "Web\\Other;";
        EXPECT_FALSE(rig.runner.RunCollection(rig.tables, 0));
        EXPECT_EQ(rig.log, QStringList{"Information about FTP Server \"Web\\Other;\" not found"});
    }
    {
        // An upload from a local folder that does not exist is reported, never replaced.
        Rig rig(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        rig.Add(taUpload, "/", local.path() + "/nope", {"a"});
        EXPECT_FALSE(rig.runner.RunCollection(rig.tables, 0));
        EXPECT_TRUE(rig.Log().contains("not found; the task is skipped"));
        EXPECT_FALSE(rig.Log().contains("STOR"));
    }
}

TEST_F(PyFtpdTest, DiallingComesFirstAndAFailedDialMovesToTheNextServer)
{
    Plant(Server.Root(), {{"f.bin", Binary(8)}});
    QTemporaryDir local;
    TMemoryDialup dialup;
    dialup.Entries.append(TDialEntry{"MyISP", "pppoe", "isp-user", "isp-pass", true, ""});
    dialup.Entries.append(TDialEntry{"Broken", "pppoe", "", "", false, ""});

    Rig rig(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    rig.runner.Dialup = &dialup;
    rig.tables.Collections[0].Servers = "Web\\Main\\\\MyISP;";
    rig.Add(taDownload, "/", local.path(), {"f.bin"});
    ASSERT_TRUE(rig.runner.RunCollection(rig.tables, 0)) << rig.Log().toStdString();
    EXPECT_EQ(ReadFile(local.path() + "/f.bin"), Binary(8));
    EXPECT_TRUE(dialup.Calls.join(" ").contains("Dial(MyISP"));
    EXPECT_TRUE(dialup.Calls.join(" ").contains("HangUp"));
    EXPECT_TRUE(dialup.Connections.isEmpty());

    // The first entry fails to dial: logged, and the second server is still visited.
    QFile::remove(local.path() + "/f.bin");
    dialup.Fail["Dial"] = deNoEntry;
    rig.log.clear();
    rig.tables.Collections[0].Servers = "Web\\Main\\\\Broken;Web\\Main;";
    EXPECT_FALSE(rig.runner.RunCollection(rig.tables, 0));
    EXPECT_TRUE(rig.log.contains("Connect to Broken filed"));
    EXPECT_TRUE(rig.log.contains(QString(33, '-')));
    EXPECT_EQ(ReadFile(local.path() + "/f.bin"), Binary(8));
}

TEST(TaskRunnerVsftpd, DownloadAndUploadTreesAsAnonymous)
{
    VsftpdServer server;
    if (!server.Start())
        GTEST_SKIP() << "vsftpd could not start";
    Plant(server.Root(), {{"pub/t/a.bin", Binary(9)}, {"pub/t/s/b.bin", Binary(10)}});
    QTemporaryDir local;
    Plant(local.path() + "/src", {{"u/c.bin", Binary(11)}});

    Rig rig(server.Port(), QString(), QString());  // anonymous, the e-mail address as password
    rig.Add(taDownload, "/pub", local.path() + "/dl", {"t"});
    rig.Add(taUpload, "/pub", local.path() + "/src", {"u"});
    EXPECT_TRUE(rig.runner.RunCollection(rig.tables, 0)) << rig.Log().toStdString();
    EXPECT_EQ(Read(local.path() + "/dl"), (Tree{{"t/a.bin", Binary(9)}, {"t/s/b.bin", Binary(10)}}));
    EXPECT_EQ(ReadFile(server.UploadDir() + "/u/c.bin"), Binary(11));
    EXPECT_TRUE(rig.Log().contains("> USER Anonymous"));
}

TEST(TaskRunnerHostile, ListingNamesNeverBecomeLocalPathsAndRefusedFoldersAreSkipped)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.SetBanner("220 hi\r\n");
    server.AddLoginReplies();
    server.SetCloseAfterQuit(true);
    server.AddReply("TYPE", "200 ok\r\n");
    server.AddReply("SYST", "215 UNIX Type: L8\r\n");
    server.AddReply("QUIT", "221 bye\r\n");
    // The server claims to be wherever it was last sent, except in "locked".
    QByteArray cwd = "/";
    server.OnCommand = [&](const QByteArray& line) {
        if (line.startsWith("CWD ")) {
            const QByteArray to = line.mid(4);
            if (to.endsWith("/locked")) {
                server.Send("550 no\r\n");
            } else {
                cwd = to;
                server.Send("250 ok\r\n");
            }
            return true;
        }
        if (line == "PWD") {
            server.Send("257 \"" + cwd + "\"\r\n");
            return true;
        }
        return false;
    };
    const QByteArray top =
        "drwxr-xr-x 2 u g 0 Jan 1 2026 .\r\n"
        "drwxr-xr-x 2 u g 0 Jan 1 2026 ..\r\n"
        "drwxr-xr-x 2 u g 0 Jan 1 2026 d\r\n";
    const QByteArray inside =
        "drwxr-xr-x 2 u g 0 Jan 1 2026 ..\r\n"
        "drwxr-xr-x 2 u g 0 Jan 1 2026 locked\r\n"
        "-rw-r--r-- 1 u g 3 Jan 1 2026 ../../evil.txt\r\n"
        "-rw-r--r-- 1 u g 2 Jan 1 2026 ok.txt\r\n";
    server.OnCommand = [&, base = server.OnCommand](const QByteArray& line) {
        if (line.startsWith("LIST")) {
            FakeFtpServer::DownloadPlan plan;
            plan.Payload = cwd == "/" ? top : inside;
            server.SetDownloadPlan("LIST", plan);
        }
        return base(line);
    };
    FakeFtpServer::DownloadPlan ok;
    ok.Payload = "ok";
    server.SetDownloadPlan("RETR ok.txt", ok);

    QTemporaryDir local;
    Rig rig(server.Port(), "u", "p");
    rig.Add(taDownload, "/", local.path() + "/dl", {"d"});
    EXPECT_FALSE(rig.runner.RunCollection(rig.tables, 0));  // the refused folder counts as a failure
    EXPECT_EQ(Read(local.path()), (Tree{{"dl/d/ok.txt", "ok"}}));
    const QString log = rig.Log();
    EXPECT_TRUE(log.contains("Folder /d/locked could not be entered; left out")) << log.toStdString();
    EXPECT_FALSE(log.contains("RETR ../../evil.txt"));
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/evil.txt"));
}

namespace {

// A long listing line: a folder, a file or a link to `target`.
QByteArray ListLine(char type, const QByteArray& name, const QByteArray& target = {})
{
    const QByteArray mode = type == 'd' ? "drwxr-xr-x" : type == 'l' ? "lrwxrwxrwx" : "-rw-r--r--";
    return mode + "    1 owner    group        1234 Jan 01  2026 " + name +
           (target.isEmpty() ? QByteArray() : " -> " + target) + "\r\n";
}

// A fake server whose folders hold links that lead out of the tree: the
// server follows them on CWD, as a real one does, and lists what is there.
struct LinkServer {
    FakeFtpServer server;
    QByteArray cwd = "/";

    bool Start()
    {
        if (!server.Start())
            return false;
        server.SetBanner("220 hi\r\n");
        server.AddLoginReplies();
        server.SetCloseAfterQuit(true);
        for (const char* verb : {"DELE", "RMD", "MKD"})
            server.AddReply(verb, "250 ok\r\n");
        server.AddReply("RETR out", "550 Not a plain file\r\n");
        FakeFtpServer::DownloadPlan a;
        a.Payload = "aa";
        server.SetDownloadPlan("RETR a.txt", a);
        server.OnCommand = [this](const QByteArray& line) {
            if (line.startsWith("CWD ")) {
                const QByteArray to = line.mid(4);
                cwd = to.startsWith('/') ? to : (cwd == "/" ? "/" : cwd + "/") + to;
                server.Send("250 ok\r\n");
                return true;
            }
            if (line == "CDUP") {
                cwd = cwd.left(qMax<qsizetype>(1, cwd.lastIndexOf('/')));
                server.Send("250 ok\r\n");
                return true;
            }
            if (line == "PWD") {
                server.Send("257 \"" + cwd + "\"\r\n");
                return true;
            }
            if (line.startsWith("LIST")) {
                FakeFtpServer::DownloadPlan plan;
                if (cwd == "/")
                    plan.Payload = ListLine('d', "site") + ListLine('l', "top", "/outside");
                else if (cwd == "/site")
                    plan.Payload = ListLine('-', "a.txt") + ListLine('l', "out", "/outside");
                else // through a link: what lies outside the task's tree
                    plan.Payload = ListLine('-', "precious.txt");
                server.SetDownloadPlan("LIST", plan);
            }
            return false;
        };
        return true;
    }
    QStringList Sent() const
    {
        QStringList out;
        for (const QByteArray& c : server.Commands())
            out << QString::fromUtf8(c);
        return out;
    }
};

} // namespace

// Links of a listing are never entered by the scheduler's walks, on the
// server or on the local disk; a delete removes a link as itself.
TEST(TaskRunnerHostile, LinksAreNeverEnteredOnEitherSide)
{
    struct Case {
        const char* what;
        int action;
        QStringList items;
        // Makes links in the local folder that lead to `outside`.
        std::function<void(const QString& local, const QString& outside)> prepare;
        QStringList sent;      // commands that must be sent
        QStringList neverSent; // commands that must not
        QString logged;        // a line of the log
    };
    const QStringList intoLinks = {"CWD /site/out", "CWD /top", "CWD out", "CWD top", "DELE precious.txt",
                                   "RETR precious.txt"};
    const std::vector<Case> cases = {
        {"delete", taDelete, {"site", "top"}, {}, {"DELE a.txt", "DELE out", "RMD site", "DELE top"}, intoLinks, {}},
        {"download", taDownload, {"site"}, {}, {"RETR a.txt", "RETR out"}, intoLinks, {}},
        {"download into a local folder that is a link",
         taDownload,
         {"site"},
         [](const QString& local, const QString& outside) { QFile::link(outside, local + "/site"); },
         {},
         intoLinks + QStringList{"CWD /site", "RETR a.txt"},
         "is not a folder of its own"},
        {"download onto a local file that is a link",
         taDownload,
         {"site"},
         [](const QString& local, const QString& outside) {
             QDir().mkpath(local + "/site");
             QFile::link(outside + "/keep.txt", local + "/site/a.txt");
         },
         {},
         intoLinks + QStringList{"RETR a.txt"},
         "a link is in its place"},
        {"upload into a remote link", taUpload, {"top"},
         [](const QString& local, const QString&) { Plant(local, {{"top/f.txt", "f"}}); }, {},
         intoLinks + QStringList{"STOR f.txt", "MKD top"}, "Folder top left out: the server has a link"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        LinkServer ls;
        ASSERT_TRUE(ls.Start());
        QTemporaryDir local, outside;
        Plant(outside.path(), {{"keep.txt", "k"}});
        if (k.prepare)
            k.prepare(local.path(), outside.path());
        Rig rig(ls.server.Port(), "u", "p");
        rig.Add(k.action, "/", local.path(), k.items);
        rig.runner.RunCollection(rig.tables, 0);
        const QStringList sent = ls.Sent();
        for (const QString& c : k.sent)
            EXPECT_TRUE(sent.contains(c)) << c.toStdString() << "\n" << sent.join("\n").toStdString();
        for (const QString& c : k.neverSent)
            EXPECT_FALSE(sent.contains(c)) << c.toStdString() << "\n" << sent.join("\n").toStdString();
        EXPECT_TRUE(rig.Log().contains(k.logged)) << rig.Log().toStdString();
        EXPECT_EQ(Read(outside.path()), (Tree{{"keep.txt", "k"}}));
    }
}

// One run at a time on the execution client: a second run started while the
// first waits (for the dial-up connection, after hanging up, before a
// reconnect) is refused, and tables changed meanwhile do not touch the run,
// which goes on with its own copy of the collection and its tasks.
TEST_F(PyFtpdTest, ASecondRunDuringAWaitIsRefusedAndTheFirstKeepsItsCopy)
{
    const QByteArray data = Binary(12, 400000);
    Plant(Server.Root(), {{"f.bin", data}});
    struct Case {
        const char* what;
        bool dial;
        bool cut;
    };
    for (const Case& k : {Case{"dial-up wait", true, false}, Case{"pause after hanging up", true, false},
                          Case{"reconnect wait", false, true}}) {
        SCOPED_TRACE(k.what);
        const bool afterHangUp = QByteArray(k.what).startsWith("pause");
        CutProxy proxy;
        ASSERT_TRUE(proxy.Start(Server.Port()));
        if (k.cut) // before the RETR goes through: on loopback a cut after its opening reply may come too late
            proxy.CutAt("RETR", 1);
        QTemporaryDir local;
        TMemoryDialup dialup;
        dialup.Entries.append(TDialEntry{"MyISP", "pppoe", "", "", false, ""});
        Rig rig(proxy.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        rig.runner.Dialup = &dialup;
        rig.runner.HangUpPauseMs = afterHangUp ? 500 : 0;
        rig.runner.Reconnect.FirstWaitMs = 300;
        if (k.dial)
            rig.tables.Collections[0].Servers = "Web\\Main\\\\MyISP;";
        rig.Add(taDownload, "/", local.path(), {"f.bin"});

        const auto waiting = [&] {
            if (afterHangUp)
                return QFileInfo::exists(local.path() + "/f.bin") && dialup.Connections.isEmpty();
            if (k.cut)
                return rig.Log().contains("Connection lost");
            return true; // the first event-loop turn of the run is in the dial-up wait
        };
        bool intruded = false, second = true;
        QTimer poll;
        // Every event-loop turn in the dial-up case: the dial takes only a few.
        poll.setInterval(k.dial && !afterHangUp ? 0 : 5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (intruded || !waiting())
                return;
            intruded = true;
            EXPECT_TRUE(rig.runner.Running());
            second = rig.runner.RunCollection(rig.tables, 0);
            rig.tables.DeleteTask(0);
            rig.tables.DeleteCollection(0);
        });
        poll.start();
        EXPECT_TRUE(rig.runner.RunCollection(rig.tables, 0)) << rig.Log().toStdString();
        poll.stop();
        EXPECT_TRUE(intruded);
        EXPECT_FALSE(second);
        EXPECT_FALSE(rig.runner.Running());
        EXPECT_EQ(ReadFile(local.path() + "/f.bin"), data);
        EXPECT_EQ(rig.log.filter("Connecting to server").size(), 1) << rig.Log().toStdString();
        EXPECT_TRUE(rig.tables.Collections.empty());
    }
}

// A server that cannot be reached is named with its port and the cause,
// once; no login is tried on a connection that is not there.
TEST(TaskRunnerUnreachable, CannotConnectNamesHostPortAndCause)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    } // closed: nothing listens there now
    Rig rig(port, "u", "p");
    rig.Add(taDownload, "/", QDir::tempPath(), {"x"});
    EXPECT_FALSE(rig.runner.RunCollection(rig.tables, 0));
    const QString want = QString("Cannot connect to 127.0.0.1 (port %1): ").arg(port);
    ASSERT_EQ(rig.log.filter(want).size(), 1) << rig.Log().toStdString();
    EXPECT_GT(rig.log.filter(want).first().size(), want.size());
    EXPECT_FALSE(rig.Log().contains("FTP component not connected")) << rig.Log().toStdString();
    EXPECT_FALSE(rig.Log().contains("Connection to server")) << rig.Log().toStdString();
}
