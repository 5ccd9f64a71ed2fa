// "File find on remote server" and "Directory info": the mask rules, the
// history rule, the figures, and the search and calculation walks against
// pyftpdlib and a scripted server that refuses or fakes folder changes.

#include "FakeFtpServer.h"
#include "FileMask.h"
#include "Ftpcli.h"
#include "ListCommands.h"
#include "Prompt.h"
#include "PyFtpdServer.h"
#include "RemoteFolderWalk.h"
#include "SessionTestHost.h"

#include <QFile>
#include <QSet>
#include <QStandardItemModel>
#include <QItemSelectionModel>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::string S(const QString& s) { return s.toStdString(); }
// Keys writes "folder|name" without spaces around the bar, so in the joined text " | " with spaces
// separates two results, as in "/|a.htm | /|y.htm".
std::string S(const QStringList& l) { return l.join(" | ").toStdString(); }

// A session host without a main window: engine, remote list, log lines.
class FindHost : public SessionTestHost {
public:
    FindHost() { Ftp.SetTimeout(10); }
};

// "folder|name" of every result, sorted, and the results' own order.
QStringList Keys(const QList<TSearchResult>& results, bool sorted = true)
{
    QStringList out;
    for (const TSearchResult& r : results)
        out << r.Folder + "|" + r.FileName;
    // Sorting makes the comparison independent of the order in which the server lists a folder.
    // QString sorts by character code and "/" comes before "|", so "/sub/deep|Z.HTM" stands ahead
    // of "/sub|x.htm", and items of the root come last.
    if (sorted)
        out.sort();
    return out;
}

void MakeSparse(const QString& path, qint64 size)
{
    QFile f(path);
    // ASSERT_TRUE returns from this helper only. The calling test is marked as failed but goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Growing the file with resize writes no data, so a file of several GiB is made at once and,
    // where the file system supports holes, takes hardly any disk space.
    ASSERT_TRUE(f.resize(size));
}

QByteArray UnixLine(bool folder, qint64 size, const QString& name)
{
    // The name is filled in last, so a "%1" or "%2" inside a name would not be taken for a
    // placeholder by a later arg call. The size is right-aligned to ten characters, as in a Unix
    // listing.
    return QString("%1rwxr-xr-x   2 owner    staff  %2 Jan  1 12:00 %3\r\n")
        .arg(folder ? 'd' : '-')
        .arg(size, 10)
        .arg(name)
        .toUtf8();
}

} // namespace

// ---------------------------------------------------------------------------
// Rules without a server

TEST(FileMaskTest, MaskTable)
{
    // Each row gives mask, name, the ignore-case flag and the expected answer. The mask has to
    // cover the whole name, which is why "*.htm" rejects "index.html" and "*.tar" rejects
    // "x.tar.gz". A dot in the mask does not demand one in the name: "*.*" and "readme." both
    // accept "README".
    struct {
        const char* Mask;
        const char* Name;
        bool IgnoreCase;
        bool Match;
    } cases[] = {
        // The results the name test must give, "Ignore case" checked.
        {"*", "index.htm", true, true},
        {"*", "README", true, true},
        {"*.*", "index.htm", true, true},
        {"*.*", "README", true, true},
        {"*.htm", "index.htm", true, true},
        {"*.htm", "x.HTM", true, true},
        {"*.htm", "index.html", true, false},
        {"index.*", "index.htm", true, true},
        {"index.*", "main.htm", true, false},
        {"a*", "abc.txt", true, true},
        {"a*", "xabc", true, false},
        {"ind*.htm", "index.htm", true, true},
        // Empty mask and equal names.
        {"", "anything.at.all", false, true},
        {"", "", false, true},
        {"Exact.Name", "Exact.Name", false, true},
        // Case matters unless ignored; only ASCII letters are folded.
        {"*.htm", "x.HTM", false, false},
        {"INDEX.HTM", "index.htm", false, false},
        {"INDEX.HTM", "index.htm", true, true},
        {"\u00e9t\u00e9.txt", "\u00c9T\u00c9.TXT", true, false},
        // Asterisks inside the parts.
        {"*dex.htm", "index.htm", true, true},
        {"*dex.htm", "index.html", true, false},
        {"a*b.txt", "a123b.txt", true, true},
        {"a*b.txt", "ab.txt", true, true},
        {"a*b.txt", "a123c.txt", true, false},
        {"*.h*", "main.hpp", true, true},
        {"*.h*", "main.cpp", true, false},
        // A name with several dots: the extension part may be the last part.
        {"*.gz", "x.tar.gz", true, true},
        {"*.tar.gz", "x.tar.gz", true, true},
        {"x.*", "x.tar.gz", true, true},
        {"*.tar", "x.tar.gz", true, false},
        // No single-character wildcard: "?" and "[" are plain characters.
        {"?.txt", "a.txt", true, false},
        {"?.txt", "?.txt", true, true},
        {"[ab].txt", "a.txt", true, false},
        // A mask without a dot against names with and without one.
        {"abc", "abc.txt", true, false},
        {"*c", "abc", true, true},
        {"readme.", "README", true, true},
        {".*", ".bashrc", true, true},
        {"*.txt", ".txt", true, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TFileMask::Matches(QString::fromUtf8(c.Mask), QString::fromUtf8(c.Name), c.IgnoreCase), c.Match)
            << "mask \"" << c.Mask << "\" name \"" << c.Name << "\" ignore case " << c.IgnoreCase;
}

TEST(FileMaskTest, LongNamesDoNotBlowUp)
{
    // The name ends in "b", so the first mask, ending in "c", can never match. A matcher that
    // tries every way to share 5000 letters among the asterisks would practically never return
    // here. The second mask does match and shows that the quick answer is not simply a refusal.
    const QString name = QString(5000, 'a') + "b";
    EXPECT_FALSE(TFileMask::Matches("*a*a*a*a*a*a*c", name, false));
    EXPECT_TRUE(TFileMask::Matches("*a*a*a*a*a*a*b", name, false));
}

TEST(FindHistoryTest, TwentyOneEntriesOldestDropped)
{
    QStringList list;
    for (int i = 1; i <= 21; ++i)
        list << QString("/f%1").arg(i);
    // The list is already full with "/f1" to "/f21". The new entry goes to the end and "/f1" falls
    // out at the front, so the size stays 21.
    TRemoteFolderWalk::AddToHistory(list, "/new");
    ASSERT_EQ(list.size(), 21);
    EXPECT_EQ(S(list.first()), "/f2");
    EXPECT_EQ(S(list.last()), "/new");

    // Already present, compared without regard to case: nothing changes.
    TRemoteFolderWalk::AddToHistory(list, "/NEW");
    // "/F5" equals "/f5" in the middle of the list. The entry found is not moved to the end
    // either, so "/new" remains the last one.
    TRemoteFolderWalk::AddToHistory(list, "/F5");
    EXPECT_EQ(list.size(), 21);
    EXPECT_EQ(S(list.last()), "/new");

    QStringList small{"*.htm"};
    TRemoteFolderWalk::AddToHistory(small, "*.txt");
    // An empty text is not stored, although an empty mask is valid for a search.
    TRemoteFolderWalk::AddToHistory(small, "");
    EXPECT_EQ(S(small), "*.htm | *.txt");
}

TEST(DirTotalsTest, CurrentFolderFiguresAndSizeText)
{
    RemoteListModel list;
    auto add = [&](const QString& name, bool folder, const QString& size) {
        RemoteEntry e;
        e.Name = name;
        e.IsFolder = folder;
        e.Size = size;
        list.AddEntry(e, folder ? "Folder" : "File", folder ? 0 : 1, QIcon());
    };
    add("a.txt", false, "100");
    add("b.txt", false, "200");
    add("sub", true, "4096");
    // The size listed for the folder itself counts here: 100 + 200 + 4096 = 4396 bytes, and 4396 /
    // 1024 = 4.29 gives 4 kb. Calculate differs, as it adds up the sizes of files only.
    TDirTotals t = TRemoteFolderWalk::CurrentFolderTotals(list);
    EXPECT_EQ(t.Files, 2);
    EXPECT_EQ(t.Folders, 1);
    EXPECT_EQ(S(TRemoteFolderWalk::SizeText(t.Bytes)), "4 kb (4396 bytes)");

    // Sizes that are not numbers (or are negative) count 0; past 2 GiB and
    // past 4 GiB the figures stay whole.
    add("odd", false, "n/a");
    add("neg", false, "-500");
    add("big", false, "3221225472");
    add("huge", false, "5000000000");
    t = TRemoteFolderWalk::CurrentFolderTotals(list);
    // The entries with unusable sizes still count as files, so two earlier and four new ones make
    // 6.
    EXPECT_EQ(t.Files, 6);
    EXPECT_EQ(t.Bytes, 4396 + 3221225472LL + 5000000000LL);
    // 8221229868 / 1024 is about 8028544.79, which rounds up to 8028545.
    EXPECT_EQ(S(TRemoteFolderWalk::SizeText(t.Bytes)), "8028545 kb (8221229868 bytes)");

    // 1536 bytes are 1.5 kb and 2560 bytes are 2.5 kb, and both become 2 kb. Plain rounding up of
    // halves would give 3 kb for the second and 1 kb for 512 bytes.
    struct {
        qint64 Bytes;
        const char* Text;
    } texts[] = {{0, "0 kb (0 bytes)"},
                 {512, "0 kb (512 bytes)"},       // a half goes to the even neighbour
                 {1536, "2 kb (1536 bytes)"},
                 {1535, "1 kb (1535 bytes)"},
                 {2560, "2 kb (2560 bytes)"},
                 {2147483648LL, "2097152 kb (2147483648 bytes)"}};
    for (const auto& c : texts)
        EXPECT_EQ(S(TRemoteFolderWalk::SizeText(c.Bytes)), c.Text) << c.Bytes;
    // The sum would exceed the range of qint64, and signed overflow is undefined in C++. AddBytes
    // stops at the largest value instead.
    EXPECT_EQ(TRemoteFolderWalk::AddBytes(std::numeric_limits<qint64>::max() - 1, 10),
              std::numeric_limits<qint64>::max());
}

TEST(ListCommandsTest, CompareNamesAndUrlText)
{
    QList<int> local, remote;
    // The results are row numbers of names found on both sides, with case respected, so
    // "Index.htm" and "index.htm" do not pair up. Each list is in ascending row order and the two
    // are not parallel: local row 1 is "same.txt", while remote row 1 is "b".
    TListCommands::CompareNames({"Index.htm", "same.txt", "only.local", "b"}, {"index.htm", "b", "x", "same.txt"},
                                local, remote);
    EXPECT_EQ(local, (QList<int>{1, 3}));
    EXPECT_EQ(remote, (QList<int>{1, 3}));

    struct {
        const char* Host;
        const char* Path;
        const char* Name;
        const char* Url;
    } urls[] = {{"ftp.example.org", "/pub/docs", "a.txt", "ftp.example.org/pub/docs/a.txt"},
                {"ftp.example.org", "/pub/docs/", "a.txt", "ftp.example.org/pub/docs/a.txt"},
                {"ftp.example.org", "/", "a.txt", "ftp.example.org/a.txt"},
                {"ftp://ftp.example.org", "/x", "sub", "ftp.example.org/x/sub"},
                {"host/", "/x", "y", "host/x/y"}};
    for (const auto& u : urls)
        EXPECT_EQ(S(TListCommands::UrlText(u.Host, u.Path, u.Name)), u.Url);
}

TEST(ListCommandsTest, InvertAndSelectRowsTakeWholeRows)
{
    QStandardItemModel model(4, 3);
    QItemSelectionModel sel(&model);
    auto rows = [&] {
        QList<int> out;
        // isRowSelected is true only if the whole row is selected, so a row with a single selected
        // cell is missing from this list.
        for (int r = 0; r < 4; ++r)
            if (sel.isRowSelected(r, QModelIndex()))
                out << r;
        return out;
    };
    TListCommands::InvertRows(sel, model, QModelIndex());
    EXPECT_EQ(rows(), (QList<int>{0, 1, 2, 3})); // nothing selected: everything
    // A row selected by its first cell alone (as the list views do) counts as selected.
    sel.clearSelection();
    sel.select(model.index(1, 0), QItemSelectionModel::Select);
    TListCommands::InvertRows(sel, model, QModelIndex());
    EXPECT_EQ(rows(), (QList<int>{0, 2, 3}));
    // Inverting cell by cell would have switched off cell 0 of row 1 and switched on the other
    // two. The row list above would not show that, so a second cell is checked directly.
    EXPECT_FALSE(sel.isSelected(model.index(1, 1)));
    // The rows are added to the existing selection, and the numbers 9 and -1, which the model does
    // not have, are passed over.
    TListCommands::SelectRows(sel, model, QModelIndex(), {1, 9, -1});
    EXPECT_EQ(rows(), (QList<int>{0, 1, 2, 3}));
}

// ---------------------------------------------------------------------------
// Walks against pyftpdlib

class FindWalkTest : public PyFtpdTest {
protected:
    // Builds a tree of six files and four folders, 1012 bytes in all. The folder "a.htm" has a
    // name that fits a file mask, so it must be both reported and walked, and "empty" gives a
    // folder without items. The files are written before Connect, so the first list already shows
    // them.
    void SetUp() override
    {
        PyFtpdTest::SetUp();
        const QString root = Server.Root();
        WriteFile(root + "/y.htm", RandomBytes(100, 1));
        WriteFile(root + "/notes.txt", "notes");
        WriteFile(root + "/index.html", "<html/>");
        WriteFile(root + "/sub/x.htm", RandomBytes(200, 2));
        WriteFile(root + "/sub/deep/Z.HTM", RandomBytes(300, 3));
        WriteFile(root + "/a.htm/w.htm", RandomBytes(400, 4));
        QDir().mkpath(root + "/empty");
        ASSERT_TRUE(Host.Connect(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    }
    FindHost Host;
    // The walk is given this variable and has to notice a change made while it runs. Cancel is
    // simulated by setting it from a callback.
    bool Stop = false;
};

TEST_F(FindWalkTest, SearchThroughSubfoldersListsContentsBeforeTheFolder)
{
    const QStringList rootNames = Host.Captions();
    TRemoteFolderWalk walk(Host, *Host.Session, Stop);
    QList<TSearchResult> results;
    // The first flag ignores case, which brings in "Z.HTM", and the second includes subfolders.
    walk.Search("*.htm", true, true, results);
    EXPECT_EQ(S(Keys(results)), "/a.htm|w.htm | /sub/deep|Z.HTM | /sub|x.htm | /|a.htm | /|y.htm");
    const QStringList order = Keys(results, false);
    EXPECT_LT(order.indexOf("/a.htm|w.htm"), order.indexOf("/|a.htm"));
    for (const TSearchResult& r : results)
        if (r.FileName == "x.htm") {
            EXPECT_EQ(S(r.Size), "200");
            EXPECT_EQ(S(r.TypeText), "File");
            EXPECT_FALSE(r.Modified.isEmpty());
        } else if (r.FileName == "a.htm") {
            EXPECT_EQ(S(r.TypeText), "Folder");
        }
    // Back where it started, with that folder's list.
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(Host.Captions()), S(rootNames));
    EXPECT_FALSE(walk.Lost());

    // Without subfolders, case sensitive: only the top folder, exact case.
    results.clear();
    walk.Search("*.HTM", false, false, results);
    EXPECT_EQ(S(Keys(results)), "");
    walk.Search("*.htm", false, false, results);
    EXPECT_EQ(S(Keys(results)), "/|a.htm | /|y.htm");

    // An empty mask lists every item of every folder.
    results.clear();
    walk.Search("", false, true, results);
    // Six items in the root, two in "/sub" and one each in "/sub/deep" and "/a.htm". "/empty" adds
    // none of its own.
    EXPECT_EQ(results.size(), 10);
}

TEST_F(FindWalkTest, CalculationTotalsPastTwoGigabytes)
{
    TRemoteFolderWalk walk(Host, *Host.Session, Stop);
    TDirTotals t = walk.Calculate();
    EXPECT_EQ(t.Files, 6);
    EXPECT_EQ(t.Folders, 4);
    EXPECT_EQ(t.Bytes, 100 + 5 + 7 + 200 + 300 + 400);

    // Sparse files: 3 GiB at the top and 2 GiB two levels down.
    MakeSparse(Server.Root() + "/big.bin", 3LL << 30);
    MakeSparse(Server.Root() + "/sub/deep/big2.bin", 2LL << 30);
    // The host's list was read before the two big files existed, so it is fetched again before the
    // next calculation.
    Host.Session->ReadList();
    t = walk.Calculate();
    EXPECT_EQ(t.Files, 8);
    EXPECT_EQ(t.Bytes, (5LL << 30) + 1012);
    // 5 GiB are 5242880 kb, and the remaining 1012 bytes are 0.99 kb, which rounds up to one more.
    EXPECT_EQ(S(TRemoteFolderWalk::SizeText(t.Bytes)), "5242881 kb (5368710132 bytes)");
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
}

TEST_F(FindWalkTest, CancelStopsAtOnceAndClimbsBack)
{
    // Cancel pressed while the first subfolder is being read.
    QString stoppedIn;
    Host.OnListChanged = [&] {
        const QString dir = Host.Ftp.HostDirName();
        // Only the first folder below the root counts. Without the test of Stop, a list read later
        // on the way back could overwrite the name.
        if (!Stop && dir != "/") {
            Stop = true;
            stoppedIn = dir;
        }
    };
    TRemoteFolderWalk walk(Host, *Host.Session, Stop);
    QList<TSearchResult> results;
    walk.Search("", false, true, results);
    // Makes sure that Cancel really happened inside a subfolder. Otherwise the loop below could
    // pass without having tested anything.
    ASSERT_FALSE(stoppedIn.isEmpty());
    for (const TSearchResult& r : results)
        EXPECT_EQ(S(r.Folder), "/") << "examined after Cancel: " << S(r.Folder + "/" + r.FileName);
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    EXPECT_EQ(Host.List.RowCount(), 6);

    // The same walk object is used again, so the flag must be cleared or the calculation would
    // begin already cancelled.
    Stop = false;
    stoppedIn.clear();
    const TDirTotals t = walk.Calculate();
    ASSERT_FALSE(stoppedIn.isEmpty());
    // Only the three files of the root can have been counted. How many of them were reached before
    // the first subfolder depends on the list order, hence an upper limit and not an exact figure.
    EXPECT_LE(t.Files, 3);
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
}

// ---------------------------------------------------------------------------
// A server that refuses folders, or says yes and stays where it is

namespace {

// A small remote tree on the fake server: CWD, CDUP and PWD follow a current
// folder; LIST sends that folder's listing.
struct FakeTree {
    // Keyed by absolute path without a trailing slash. A path that is not in the map is refused
    // with 550 unless Endless is set.
    QMap<QString, QByteArray> Listings;
    QSet<QString> Refused; // CWD answered 550
    QSet<QString> Liars;   // CWD answered 250, but the folder stays
    bool Endless = false;  // every folder holds a folder "x", without end
    QString Cwd = "/";
    int Commands = 0;

    // Installs the hook that answers CWD, CDUP and PWD. It returns true for a command it has dealt
    // with and false to leave the command, LIST among them, to the server. The hook keeps the
    // address of this tree and of the server, so neither may be moved or destroyed while commands
    // can still arrive.
    void Attach(FakeFtpServer& s)
    {
        // The root's listing must be in place before the first CWD, because a client may send LIST
        // right after login.
        Plan(s);
        s.OnCommand = [this, &s](const QByteArray& raw) {
            // A walk that loops is cut off instead of hanging the test.
            if (++Commands > 1000) {
                s.CloseControl();
                return true;
            }
            const QString line = QString::fromUtf8(raw);
            if (line.startsWith("CWD ")) {
                QString path = line.mid(4);
                // "/ok/" and "/ok" have to find the same entry, while a lone "/" must survive.
                // Relative names are not resolved, so "CWD ok" is refused.
                while (path.size() > 1 && path.endsWith('/'))
                    path.chop(1);
                // Neither Cwd nor the listing changes here, so PWD and LIST go on describing the
                // old folder. A walk that trusted the 250 alone would read the parent's items
                // again as if they were in the new folder.
                if (Liars.contains(path)) {
                    s.Send("250 OK\r\n");
                } else if (Refused.contains(path) || (!Listings.contains(path) && !Endless)) {
                    s.Send("550 Can't change directory\r\n");
                } else {
                    // Cwd has to be set before Plan, which picks the listing by it.
                    Cwd = path;
                    Plan(s);
                    s.Send("250 OK\r\n");
                }
                return true;
            }
            if (line == "CDUP") {
                const qsizetype slash = Cwd.lastIndexOf('/');
                // "/a/b" becomes "/a". For "/a" and for "/" itself the slash is at position 0, and
                // the result is "/".
                Cwd = slash <= 0 ? QString("/") : Cwd.left(slash);
                Plan(s);
                s.Send("250 OK\r\n");
                return true;
            }
            if (line == "PWD") {
                s.Send("257 \"" + Cwd.toUtf8() + "\" is the current directory\r\n");
                return true;
            }
            return false;
        };
    }
    // Sets what the next LIST sends. It must run after every change of Cwd, or the client would
    // get the listing of the folder it has just left.
    void Plan(FakeFtpServer& s)
    {
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = Endless ? UnixLine(true, 4096, "x") : Listings.value(Cwd);
        s.SetDownloadPlan("LIST", plan);
    }
};

} // namespace

TEST(FindHostileTest, RefusedAndFakedFoldersAreNeverWalked)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    server.SetCloseAfterQuit(true);
    FakeTree tree;
    // The name "a/b" holds a slash, so appending it to the root would give a path two levels down.
    // That path exists on this server and CWD would succeed, so it is up to the walk to keep out.
    tree.Listings["/"] = UnixLine(true, 4096, "bad") + UnixLine(true, 4096, "liar") + UnixLine(true, 4096, "ok") +
                         UnixLine(true, 4096, "a/b") + UnixLine(false, 100, "top.htm");
    tree.Listings["/ok"] = UnixLine(false, 50, "in.htm");
    // This listing and that of "/a/b" are bait. Entering either folder would show "never.htm"
    // among the results and add 1000 bytes to the total.
    tree.Listings["/bad"] = UnixLine(false, 1000, "never.htm");
    tree.Listings["/a/b"] = UnixLine(false, 1000, "never.htm");
    tree.Refused << "/bad";
    tree.Liars << "/liar";
    tree.Attach(server);

    FindHost host;
    ASSERT_TRUE(host.Connect(server.Port(), "user", "pass"));
    bool stop = false;
    TRemoteFolderWalk walk(host, *host.Session, stop);
    QList<TSearchResult> results;
    walk.Search("*", false, true, results);
    // Folders that could not be entered are still results themselves, because the mask is applied
    // to their entries in the parent's list.
    EXPECT_EQ(S(Keys(results)), "/ok|in.htm | /|a/b | /|bad | /|liar | /|ok | /|top.htm");
    EXPECT_TRUE(host.LogHas("Folder /bad could not be entered"));
    EXPECT_TRUE(host.LogHas("Folder /liar could not be entered"));
    EXPECT_TRUE(host.LogHas("Folder \"a/b\" not entered"));
    EXPECT_EQ(S(host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(tree.Cwd), "/");

    const TDirTotals t = walk.Calculate();
    EXPECT_EQ(t.Files, 2);
    EXPECT_EQ(t.Folders, 4);
    // 100 bytes for "top.htm" and 50 for "in.htm". The 4096 bytes listed for each of the four
    // folders are left out.
    EXPECT_EQ(t.Bytes, 150);
    EXPECT_FALSE(walk.Lost());
    // Shows that the walk ended by itself and was not cut off by the tree's command limit.
    EXPECT_LT(tree.Commands, 1000);
    for (const QByteArray& c : server.Commands())
        EXPECT_FALSE(c.startsWith("CWD /a")) << c.toStdString();
    EXPECT_EQ(S(host.Captions()), "a/b | bad | liar | ok | top.htm");
}

TEST(FindHostileTest, EndlessFoldersStopAtTheDepthLimit)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    server.SetCloseAfterQuit(true);
    FakeTree tree;
    tree.Endless = true;
    tree.Attach(server);

    FindHost host;
    ASSERT_TRUE(host.Connect(server.Port(), "user", "pass"));
    bool stop = false;
    TRemoteFolderWalk walk(host, *host.Session, stop);
    walk.SetMaxDepth(4);
    QList<TSearchResult> results;
    walk.Search("*", false, true, results);
    // Unsorted on purpose: the deepest folder's item comes first, as contents precede their
    // folder. A limit of 4 allows the start folder and four levels below it, so five lists are
    // read and the fifth "x" is reported but not entered.
    EXPECT_EQ(S(Keys(results, false)), "/x/x/x/x|x | /x/x/x|x | /x/x|x | /x|x | /|x");
    EXPECT_TRUE(host.LogHas("Folder /x/x/x/x/x not entered: more than 4 levels deep"));
    const TDirTotals t = walk.Calculate();
    EXPECT_EQ(t.Folders, 5);
    EXPECT_EQ(S(host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(tree.Cwd), "/");
    EXPECT_EQ(TRemoteFolderWalk::DefaultMaxDepth, 256);
}
