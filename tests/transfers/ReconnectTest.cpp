// A control connection that drops in the middle of a folder transfer: the
// walk logs in again with what the session already knows, goes back into
// its folder and goes on with the file it was moving (REST where it can),
// asking nothing twice; a server that stays away, or the user's Stop during
// the wait, ends the walk with nothing unfinished counted as done.

#include "CutProxy.h"
#include "FakeFtpServer.h"
#include "MessageBForm.h"
#include "PyFtpdServer.h"
#include "StatusForm.h"
#include "WalkHost.h"

#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

int Asked(const TScriptedPrompt& p, const QString& kind, const QString& name = {})
{
    int n = 0;
    for (const auto& a : p.Asked)
        n += a.Kind == kind && (name.isEmpty() || a.Caption == name);
    return n;
}

int Count(const QList<QByteArray>& commands, const QByteArray& line)
{
    int n = 0;
    for (const QByteArray& c : commands)
        n += c == line;
    return n;
}

// The paths where two trees differ ("" when they are the same).
std::string TreeDiff(const QString& a, const QString& b)
{
    const QMap<QString, QByteArray> x = TreeOf(a), y = TreeOf(b);
    QStringList diff;
    for (auto it = x.begin(); it != x.end(); ++it)
        if (!y.contains(it.key()) || y.value(it.key()) != it.value())
            diff << it.key() + QString(" (%1/%2 bytes)").arg(it.value().size()).arg(y.value(it.key()).size());
    for (auto it = y.begin(); it != y.end(); ++it)
        if (!x.contains(it.key()))
            diff << "only in the second: " + it.key();
    return S(diff.join(", "));
}

// Short waits between tries, so a test spends no seconds on them.
void QuickReconnect(WalkHost& h, int tries = 3, int firstWaitMs = 10)
{
    h.Session->SetReconnectPolicy({tries, firstWaitMs});
}

QByteArray ListingOf(const QList<std::pair<QByteArray, qsizetype>>& files)
{
    QByteArray out;
    for (const auto& [name, size] : files)
        out += "-rw-r--r--   1 u  g " + QByteArray::number(size) + " Jan 01 00:00 " + name + "\r\n";
    return out;
}

// A fake server with three files at the top.
struct TThreeFiles {
    FakeFtpServer Server;
    QByteArray A = RandomBytes(5000, 11), B = RandomBytes(40000, 12), C = RandomBytes(200000, 13);
    TThreeFiles()
    {
        EXPECT_TRUE(Server.Start());
        Server.AddLoginReplies();
        Server.AddReply("REST", "350 Restarting\r\n");
        FakeFtpServer::DownloadPlan listing;
        listing.Payload = ListingOf({{"a.bin", A.size()}, {"b.bin", B.size()}, {"c.bin", C.size()}});
        Server.SetDownloadPlan("LIST", listing);
        SetFile("a.bin", A);
        SetFile("b.bin", B);
        SetFile("c.bin", C);
    }
    void SetFile(const QByteArray& name, const QByteArray& bytes, qint64 stallAfter = -1)
    {
        FakeFtpServer::DownloadPlan p;
        p.Payload = bytes;
        p.StallAfter = stallAfter;
        Server.SetDownloadPlan("RETR " + name, p);
    }
    // For OnCommand: c's first RETR stops after 70000 bytes and the control
    // connection drops; a later one sends c as asked.
    void CutCInItsData(const QByteArray& line)
    {
        if (line != "RETR c.bin")
            return;
        const bool first = ++CSeen == 1;
        SetFile("c.bin", C, first ? 70000 : -1);
        if (first)
            QTimer::singleShot(300, [this] { Server.CloseControl(); });
    }
    // For OnCommand: b's first RETR drops the control connection before any
    // data; true when it did.
    bool DropAtB(const QByteArray& line)
    {
        if (line != "RETR b.bin" || ++BSeen != 1)
            return false;
        Server.CloseControl();
        return true;
    }
    int BSeen = 0;
    int CSeen = 0;
};

} // namespace

// Drops at b's RETR (before any data) and in the middle of c's data; the
// local b and c are old copies, answered "Overwrite all" once.
TEST(ReconnectTest, DownloadGoesOnAfterDrops)
{
    TThreeFiles f;
    f.Server.OnCommand = [&](const QByteArray& line) {
        if (f.DropAtB(line))
            return true;
        f.CutCInItsData(line);
        return false;
    };
    QTemporaryDir local;
    WriteFile(local.path() + "/b.bin", "old b");
    WriteFile(local.path() + "/c.bin", "old c");
    WalkHost h;
    h.Local = local.path();
    QuickReconnect(h);
    ASSERT_TRUE(h.Connect(f.Server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    h.Prompter.AnswerDialog(true, {{TMessageBForm::ButtonName(oaOverwriteAll), true}});
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));

    EXPECT_EQ(ReadFile(local.path() + "/a.bin"), f.A);
    EXPECT_EQ(ReadFile(local.path() + "/b.bin"), f.B);
    EXPECT_EQ(ReadFile(local.path() + "/c.bin"), f.C);
    EXPECT_EQ(f.Server.ConnectionCount(), 3);
    // c went on from what had come down, b from the start (nothing had).
    const QList<QByteArray> cmds = f.Server.Commands();
    EXPECT_EQ(Count(cmds, "REST 70000"), 1) << S(QString(cmds.join(" | ")));
    EXPECT_EQ(Count(cmds, "RETR c.bin"), 2);
    EXPECT_EQ(Count(cmds, "RETR b.bin"), 2);
    EXPECT_EQ(Count(cmds, "USER u"), 3);
    EXPECT_EQ(Count(cmds, "PASS p"), 3);
    // One confirmation, one overwrite dialog, nothing else.
    EXPECT_EQ(Asked(h.Prompter, "dialog"), 2);
    EXPECT_EQ(h.Prompter.Asked.size(), 2);
    EXPECT_TRUE(h.LogHas("Connection lost: "));
    EXPECT_TRUE(h.LogHas("Reconnecting (try 1 of 3)..."));
    EXPECT_TRUE(h.LogHas("Reconnected"));
    EXPECT_FALSE(h.LogHas("Could not reconnect"));
    EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(3, true));
    // Connected again, the list showing where the walk ended.
    EXPECT_TRUE(h.Ftp.Connected());
    EXPECT_TRUE(h.Session->CurrentServerName() == "127.0.0.1");
    EXPECT_EQ(h.Captions(), (QStringList{"a.bin", "b.bin", "c.bin"}));
}

// A server without REST: the cut file comes again whole, never left short.
TEST(ReconnectTest, DownloadWithoutRestStartsTheFileAgain)
{
    TThreeFiles f;
    f.Server.AddReply("REST", "502 Command not implemented\r\n");
    f.Server.OnCommand = [&](const QByteArray& line) {
        f.CutCInItsData(line);
        return false;
    };
    QTemporaryDir local;
    WalkHost h;
    h.Local = local.path();
    QuickReconnect(h);
    ASSERT_TRUE(h.Connect(f.Server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_EQ(ReadFile(local.path() + "/c.bin"), f.C);
    EXPECT_EQ(Count(f.Server.Commands(), "REST 70000"), 1);
    EXPECT_EQ(Count(f.Server.Commands(), "RETR c.bin"), 2); // cut, then whole after the refused REST
    EXPECT_TRUE(h.LogHas("comes again from the start"));
    EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(3, true));
}

// The control connection drops while b is on its way up: b goes on from the
// server's size of it (SIZE, REST, STOR).
TEST(ReconnectTest, UploadGoesOnFromTheServersSize)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    server.AddReply("REST", "350 Restarting\r\n");
    FakeFtpServer::DownloadPlan listing; // an empty folder
    server.SetDownloadPlan("LIST", listing);
    QTemporaryDir src;
    const QByteArray a = RandomBytes(3000, 21), b = RandomBytes(8 * 1024 * 1024, 22), c = RandomBytes(7000, 23);
    WriteFile(src.path() + "/a.bin", a);
    WriteFile(src.path() + "/b.bin", b);
    WriteFile(src.path() + "/c.bin", c);
    int bSeen = 0;
    QByteArray firstPart, secondPart;
    QTimer cutter;
    cutter.setInterval(0);
    QObject::connect(&cutter, &QTimer::timeout, [&] {
        if (server.UploadedData().size() >= 100000) {
            cutter.stop();
            server.CloseControl();
        }
    });
    server.OnCommand = [&](const QByteArray& line) {
        if (line == "STOR b.bin" && ++bSeen == 1)
            cutter.start();
        else if (line == "STOR b.bin")
            firstPart = server.UploadedData();
        else if (line == "STOR c.bin")
            secondPart = server.UploadedData();
        return false;
    };
    WalkHost h;
    h.Local = src.path();
    QuickReconnect(h);
    ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->UploadSelected({src.path() + "/a.bin", src.path() + "/b.bin", src.path() + "/c.bin"}));
    EXPECT_EQ(server.UploadedData(), c);
    ASSERT_GT(firstPart.size(), 0);
    ASSERT_LT(firstPart.size(), b.size());
    const QList<QByteArray> cmds = server.Commands();
    EXPECT_EQ(Count(cmds, "REST " + QByteArray::number(firstPart.size())), 1) << firstPart.size();
    EXPECT_TRUE(firstPart + secondPart == b);
    EXPECT_EQ(Count(cmds, "SIZE b.bin"), 2); // where to go on from, and the check after
    EXPECT_EQ(Count(cmds, "STOR b.bin"), 2);
    EXPECT_EQ(Asked(h.Prompter, "dialog"), 1);
    EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(3, true));
    EXPECT_TRUE(h.LogHas("Reconnected"));
}

// "Stop All" during the wait before a try ends it at once: nothing more is
// tried, and what did not come down is not counted as done.
TEST(ReconnectTest, StopDuringTheWaitEndsIt)
{
    TThreeFiles f;
    WalkHost h;
    f.Server.OnCommand = [&](const QByteArray& line) {
        if (!f.DropAtB(line))
            return false;
        QTimer::singleShot(300, [&] { h.Walk->Flags().StopAll = true; });
        return true;
    };
    QTemporaryDir local;
    h.Local = local.path();
    QuickReconnect(h, 3, 5000);
    ASSERT_TRUE(h.Connect(f.Server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_LT(t.elapsed(), 3000);
    EXPECT_EQ(f.Server.ConnectionCount(), 1);
    EXPECT_TRUE(h.LogHas("Could not reconnect: stopped"));
    EXPECT_FALSE(h.LogHas("Reconnecting (try"));
    EXPECT_EQ(h.Walk->ItemsDone(), (QList<bool>{true, false, false}));
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/c.bin"));
}

// Reconnecting off (0 tries): the walk stops as before, nothing more sent.
TEST(ReconnectTest, NoTriesNoReconnect)
{
    TThreeFiles f;
    f.Server.OnCommand = [&](const QByteArray& line) { return f.DropAtB(line); };
    QTemporaryDir local;
    WalkHost h;
    h.Local = local.path();
    QuickReconnect(h, 0);
    ASSERT_TRUE(h.Connect(f.Server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_EQ(f.Server.ConnectionCount(), 1);
    EXPECT_TRUE(h.LogHas("Could not reconnect: reconnecting is off"));
    EXPECT_EQ(h.Walk->ItemsDone(), (QList<bool>{true, false, false}));
}

// The connection drops in the middle of a file and every later login is
// refused: the walk ends once its tries are spent, and a message says what
// failed, what was done and which file is left incomplete, and where.
TEST(ReconnectTest, ConnectionGoneForGoodEndsWithAMessage)
{
    const struct {
        const char* Name;
        bool Upload;
        int Tries;
        const char* Reason;
        const char* Done;
        QString Unfinished; // {L}: the local folder
    } cases[] = {
        {"download, tries spent", false, 2, "Login incorrect", "2 of 3 selected items (2 files)",
         "Incomplete local file: {L}/c.bin (70000 of 200000 bytes)"},
        {"download, reconnecting off", false, 0, "reconnecting is off", "2 of 3 selected items (2 files)",
         "Incomplete local file: {L}/c.bin (70000 of 200000 bytes)"},
        {"upload under a temporary name", true, 2, "Login incorrect", "1 of 3 selected items (1 files)",
         "Possibly incomplete on the server: /.b.bin.rovevu-part"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TThreeFiles f;
        QTemporaryDir local;
        WalkHost h;
        h.Local = local.path();
        QuickReconnect(h, c.Tries);
        QTimer cutter;
        cutter.setInterval(0);
        QObject::connect(&cutter, &QTimer::timeout, [&] {
            if (f.Server.UploadedData().size() >= 100000) {
                cutter.stop();
                f.Server.CloseControl();
            }
        });
        f.Server.OnCommand = [&](const QByteArray& line) {
            if (line.startsWith("PASS") && f.Server.ConnectionCount() > 1) {
                f.Server.Send("530 Login incorrect\r\n");
                return true;
            }
            if (line == "STOR .b.bin.rovevu-part")
                cutter.start();
            f.CutCInItsData(line);
            return false;
        };
        if (c.Upload) {
            f.Server.SetDownloadPlan("LIST", FakeFtpServer::DownloadPlan{}); // an empty folder
            f.Server.AddReply("RNFR", "350 Ready\r\n");
            f.Server.AddReply("RNTO", "250 Renamed\r\n");
        }
        ASSERT_TRUE(h.Connect(f.Server.Port(), "u", "p"));
        h.Prompter.AnswerDialog(true);
        if (c.Upload) {
            h.Ftp.SetTempUpload(true);
            QStringList paths;
            const QList<std::pair<QString, QByteArray>> files{
                {"a.bin", f.A}, {"b.bin", RandomBytes(8 * 1024 * 1024, 14)}, {"c.bin", f.C}};
            for (const auto& [name, bytes] : files) {
                WriteFile(local.path() + "/" + name, bytes);
                paths << local.path() + "/" + name;
            }
            ASSERT_TRUE(h.Walk->UploadSelected(paths));
        } else {
            ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
        }
        EXPECT_FALSE(h.Ftp.Connected());
        ASSERT_EQ(Asked(h.Prompter, "message"), 1) << S(h.LogLines.join("\n"));
        const auto& box = h.Prompter.Asked.last();
        EXPECT_EQ(S(box.Caption), "Error!");
        const QString expected = QString("The %1 stopped: the connection to 127.0.0.1 was lost and could not be "
                                         "restored (%2).\n\nDone completely: %3.\n%4")
                                     .arg(c.Upload ? "upload" : "download", c.Reason, c.Done,
                                          QString(c.Unfinished).replace("{L}", local.path()));
        EXPECT_EQ(S(box.Text), S(expected));
    }
}

// The user's "Abort" (the status window's, or the main window's) ends the
// session on purpose: nothing is tried again and no message follows.
TEST(ReconnectTest, AbortByTheUserIsNotTold)
{
    for (const bool session : {false, true}) {
        SCOPED_TRACE(session ? "Abort connection" : "the status window's Abort");
        TThreeFiles f;
        WalkHost h;
        TStatusForm status(h);
        status.SetStopFlags(h.Walk->Flags());
        h.Walk->Progress = &status;
        f.Server.OnCommand = [&](const QByteArray& line) {
            if (line == "RETR b.bin")
                QTimer::singleShot(0, [&] {
                    if (session)
                        h.Session->AbortConnection();
                    else
                        status.findChild<QPushButton*>("AbortButton")->click();
                });
            return false;
        };
        QTemporaryDir local;
        h.Local = local.path();
        QuickReconnect(h);
        ASSERT_TRUE(h.Connect(f.Server.Port(), "u", "p"));
        h.Prompter.AnswerDialog(true);
        ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
        EXPECT_FALSE(h.Ftp.Connected());
        EXPECT_EQ(f.Server.ConnectionCount(), 1) << S(h.LogLines.join("\n"));
        EXPECT_EQ(Asked(h.Prompter, "message"), 0) << S(h.Prompter.Asked.last().Text);
    }
}

// ---------------------------------------------------------------------------
// pyftpdlib behind a proxy that cuts the control connection

namespace {

// A tree of a few dozen files in nested folders.
void MakeBigTree(const QString& root)
{
    for (int d = 0; d < 4; ++d)
        for (int i = 0; i < 8; ++i)
            WriteFile(QString("%1/d%2/%3/f%4.bin").arg(root).arg(d).arg(d % 2 ? "deep/er" : "x").arg(i),
                      RandomBytes(1000 + 37000 * ((d * 8 + i) % 5), quint32(100 + d * 8 + i)));
    WriteFile(root + "/big.bin", RandomBytes(6 * 1024 * 1024, 99));
    WriteFile(root + "/top.txt", "top\r\n");
}

class ProxyWalkTest : public PyFtpdTest {
protected:
    void SetUp() override
    {
        PyFtpdTest::SetUp();
        ASSERT_TRUE(Proxy.Start(Server.Port()));
    }
    bool ConnectHost(WalkHost& h)
    {
        return h.Connect(Proxy.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    }
    CutProxy Proxy;
};

} // namespace

// Cuts at a RETR's opening reply (data under way), at a CWD into a folder,
// and at a PWD: the tree comes down whole, then goes up whole with cuts at
// a STOR's opening reply and a MKD.
TEST_F(ProxyWalkTest, TreeDownAndUpThroughCuts)
{
    MakeBigTree(Server.Root());
    QTemporaryDir local;
    {
        Proxy.CutAt("RETR", 1, "1");
        Proxy.CutAt("CWD", 4);
        Proxy.CutAt("RETR", 20, "1");
        Proxy.CutAt("PWD", 12);
        WalkHost h;
        h.Local = local.path();
        QuickReconnect(h);
        ASSERT_TRUE(ConnectHost(h));
        h.Prompter.AnswerDialog(true);
        ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
        EXPECT_EQ(TreeDiff(local.path(), Server.Root()), "") << S(h.LogLines.join("\n"));
        EXPECT_EQ(Proxy.Cuts(), 4);
        EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(h.List.RowCount(), true));
        EXPECT_EQ(S(h.Ftp.HostDirName()), "/");
        EXPECT_EQ(h.Prompter.Asked.size(), 1);
        EXPECT_TRUE(h.Ftp.Connected());
    }
    QDir(Server.Root()).removeRecursively();
    QDir().mkpath(Server.Root());
    {
        const int before = Proxy.Cuts();
        Proxy.CutAt("STOR", 1, "1");
        Proxy.CutAt("MKD", 3);
        Proxy.CutAt("STOR", 15, "1");
        WalkHost h;
        h.Local = local.path();
        QuickReconnect(h);
        ASSERT_TRUE(ConnectHost(h));
        h.Prompter.AnswerDialog(true);
        QStringList paths;
        for (const QFileInfo& fi : QDir(local.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot))
            paths << fi.absoluteFilePath();
        ASSERT_TRUE(h.Walk->UploadSelected(paths));
        EXPECT_EQ(TreeDiff(local.path(), Server.Root()), "") << S(h.LogLines.join("\n"));
        EXPECT_EQ(Proxy.Cuts() - before, 3);
        EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(paths.size(), true));
        EXPECT_EQ(h.Prompter.Asked.size(), 1);
    }
}

// The server goes away for good after a cut: the walk ends after its tries,
// in bounded time, with the unfinished items not done and nothing left
// under a done name that did not come down whole.
TEST_F(ProxyWalkTest, ServerGoneStopsTheWalk)
{
    MakeBigTree(Server.Root());
    Proxy.CutAt("RETR", 3, "1");
    QTemporaryDir local;
    WalkHost h;
    h.Local = local.path();
    QuickReconnect(h, 3, 50);
    ASSERT_TRUE(ConnectHost(h));
    h.Prompter.AnswerDialog(true);
    // Every new connection is refused from the cut on.
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (Proxy.Cuts() > 0)
            Proxy.SetRefuse(true);
    });
    watch.start();
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(h.LogHas("Reconnecting (try 3 of 3)..."));
    EXPECT_TRUE(h.LogHas("Could not reconnect: "));
    EXPECT_FALSE(h.Ftp.Connected());
    // big.bin and top.txt came down; the first folder listed was cut, the others never began.
    EXPECT_EQ(h.Walk->ItemsDone(), (QList<bool>{true, true, false, false, false, false}));
    EXPECT_EQ(ReadFile(local.path() + "/big.bin"), ReadFile(Server.Root() + "/big.bin"));
    // (Folders come in the server's listing order: only the cut one exists.)
    EXPECT_EQ(QDir(local.path()).entryList({"d*"}, QDir::Dirs).size(), 1);
    // The end is told, naming the one file of the folder that was cut.
    const QMap<QString, QByteArray> got = TreeOf(local.path());
    QStringList cut;
    for (auto it = got.begin(); it != got.end(); ++it)
        if (it.key().startsWith('d') && !it.key().endsWith('/'))
            cut << it.key();
    ASSERT_EQ(cut.size(), 1) << S(cut.join(", "));
    ASSERT_EQ(Asked(h.Prompter, "message", "Error!"), 1);
    const QString text = h.Prompter.Asked.last().Text;
    EXPECT_TRUE(text.startsWith("The download stopped: the connection to 127.0.0.1 was lost and could not be restored ("))
        << S(text);
    // On loopback the cut file may have come down whole with its final reply
    // before the cut: then it counts, and no file is named incomplete.
    if (ReadFile(local.path() + "/" + cut[0]) == ReadFile(Server.Root() + "/" + cut[0]) &&
        text.contains("(3 files)")) {
        EXPECT_TRUE(text.contains("\nDone completely: 2 of 6 selected items (3 files).\n")) << S(text);
        EXPECT_TRUE(text.contains("\nNo file was left incomplete.")) << S(text);
    } else {
        EXPECT_TRUE(text.contains("\nDone completely: 2 of 6 selected items (2 files).\n")) << S(text);
        EXPECT_TRUE(text.contains("\nIncomplete local file: " + local.path() + "/" + cut[0] + " (")) << S(text);
    }
}
