// Sessions of the main window: connecting (quick, easy, failures), the log
// and state display, the commands that follow the connection, and moving
// about the remote folders: list, sorting, status bar, path box, history,
// folder tree and its file, and listings from a hostile server.

#include "MainFlowFixture.h"

#include "TextFile.h"

#include <QComboBox>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTabWidget>
#include <QTreeView>

using namespace flow;

namespace {

// Commands that are enabled exactly while the control connection is open.
const char* const ConnectionCommands[] = {
    "DirUpAction", "GoBackAction", "GoForwardAction", "UploadAction", "DisconnectAction", "FileFindAction",
    "SelectAllServerAction", "InvertSelectionServerAction", "CompareFoldersAction", "UploadFilesAction",
    "DownloadAction", "acMoveUp", "acLocalDeleteFile", "acMoveDown", "CompressAction", "DecompressAction",
    "RenameAction", "MkDirAction", "DelAction", "GetDirAction", "UpperCaseAction", "LowerCaseAction",
    "AsSentenceAction", "ViewAction", "EditHTMLAction", "ExecuteAction", "AttrAction", "PropertiesAction",
    "ScheduleUploadAction", "ScheduleDownloadAction", "ScheduleDeleteAction", "acScheduleRename",
    "DirectoryInfoAction", "PrintFilesAction", "RemoteSystemAction", "CommandActionAction", "CopyURLAction",
    "AutoTransferAction", "BinaryAction", "AsciiAction", "MultiThreadAction", "PassiveTransferAction",
    "NoCaseAction", "UpperCaseAction1", "LowerCaseAction1"};

// Of those, the ones that also need a local selection (none here).
const QSet<QString> LocalSelectionCommands = {"UploadFilesAction", "acMoveUp", "acLocalDeleteFile",
                                              "CompressAction", "ScheduleUploadAction"};

// Of those, the ones the remote selection switches (all but "Schedule for
// delete files" are off while nothing is selected) and "Directory up",
// which is off at "/".
const QSet<QString> SelectionOrFolderCommands = {
    "DownloadAction", "acMoveDown", "DelAction", "DecompressAction", "RenameAction", "AttrAction",
    "PropertiesAction", "ViewAction", "EditHTMLAction", "ExecuteAction", "UpperCaseAction", "LowerCaseAction",
    "AsSentenceAction", "ScheduleDownloadAction", "acScheduleRename", "DirUpAction"};

// Two folders and four files, one of them empty. The header click and status bar tests both rest
// on these names and sizes, so changing one entry shifts their expected orders and totals. The
// file sizes 0, 20, 3000 and 10001 also tell a numeric sort from a text sort, which would put
// 10001 before 20.
QByteArray SortListing()
{
    // Listing order differs from every sorted order below.
    return UnixLine(false, 20, "e") + UnixLine(true, 512, "b") + UnixLine(false, 3000, "d") +
           UnixLine(true, 8192, "a") + UnixLine(false, 0, "c") + UnixLine(false, 10001, "f");
}

// False when the file cannot be opened or the write falls short. An existing file is replaced, but
// missing parent folders are not created, so the folder has to exist first. The file is closed on
// return, before the caller goes on to connect or open a window.
bool MakeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Commands the fake server recorded from index `from` on. Callers take Commands().size() just
// before an action and pass it here, so the login traffic stays out of the comparison; when
// nothing new was sent the result is empty.
QList<QByteArray> Since(const FakeFtpServer& s, qsizetype from) { return s.Commands().mid(from); }

// The folder-tree file of the test server on 127.0.0.1 at that port.
QString TreeFile(quint16 port) { return TRemoteSession::TreeFileName("127.0.0.1", QString::number(port)); }

} // namespace

// ------------------------------------------------------------------ connect

TEST_F(MainFlowTest, QuickConnectListsTheRootAndLogsTheLoginMasked)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    // The server lists by name: a.txt, b.txt, ydir, zdir.
    QDir root(server.Root());
    // Folders and files are made out of order, and b.txt is left empty, so the order expected
    // after the login can only come from the list's own sort: plain name order would put a.txt
    // before b.txt.
    root.mkdir("zdir");
    root.mkdir("ydir");
    ASSERT_TRUE(MakeFile(root.filePath("a.txt"), "0123456789"));
    ASSERT_TRUE(MakeFile(root.filePath("b.txt"), {}));

    TFTPMainForm& w = OpenWindow();
    auto* statePanel = Child<QLabel>(&w, "StatusPanel2");
    ASSERT_NE(statePanel, nullptr);
    EXPECT_QEQ(statePanel->text(), "Ready"); // the engine's state shown at the first showing
    // No exceptions here: without a connection each command in the table is off, including those
    // that also depend on a selection.
    for (const char* n : ConnectionCommands)
        EXPECT_FALSE(A(n)->isEnabled()) << n;

    // Every state change shows its text at once.
    QStringList shown;
    // The window's own handler is kept and called first inside the wrapper. It is what updates the
    // label, so reading the label before that call would record the text of the previous state.
    auto previous = w.RuzIveDarezi().OnStateChange;
    w.RuzIveDarezi().OnStateChange = [&, previous](TCustomFtpCli& s) {
        previous(s);
        shown << statePanel->text();
        EXPECT_QEQ(statePanel->text(), TRemoteSession::StateText(s.State()));
    };

    // The trigger returns once the whole connect flow has run, because the engine waits in nested
    // event loops. The assertions below therefore need no pumping of their own.
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    // Folders first, then the empty file, then by name.
    EXPECT_QEQ(Names(), QStringList({"ydir", "zdir", "b.txt", "a.txt"}));
    EXPECT_QEQ(w.ServerFiles().RowAt(0).TypeText, "Folder");
    // Row 3 is a.txt after the sort, and its content "0123456789" is ten bytes.
    EXPECT_QEQ(w.ServerFiles().RowAt(3).Size, "10");

    const QStringList log = Log();
    // A line of 36 dashes comes before each connection's messages; the two lines right after it
    // are compared as a pair, so nothing may be logged between them.
    const qsizetype start = log.indexOf(QString(36, '-'));
    ASSERT_GE(start, 0);
    EXPECT_QEQ(log.mid(start + 1, 2), QStringList({"Connecting to server 127.0.0.1", "Please wait"}));
    for (const char* line : {"Message > USER user", "Message > PASS ****", "Session Connected, error = 0"})
        EXPECT_TRUE(log.contains(line)) << line;
    // The password must stay out of both copies of the log, the one on screen and log.txt in the
    // program folder.
    EXPECT_FALSE(log.join('\n').contains(PyFtpdServer::Password()));
    EXPECT_FALSE(TextFile::ReadLines(File("log.txt")).join('\n').contains(PyFtpdServer::Password()));

    EXPECT_QEQ(statePanel->text(), "Ready");
    // Only the presence of these texts is checked. Neither their order nor the absence of further
    // states is part of the rule, since the wrapper records each change, including repeated ones.
    for (const char* t : {"Dns lookup", "Waiting banner", "Waiting response", "Ready"})
        EXPECT_TRUE(shown.contains(t)) << t;
    auto* pages = Child<QTabWidget>(&w, "PageControl1");
    EXPECT_QEQ(pages->tabText(pages->currentIndex()), "Server Directory");
    // The page at index 4 belongs to the session: it is visible now and hidden again after the
    // disconnect further down.
    EXPECT_TRUE(pages->isTabVisible(4));

    for (const char* n : ConnectionCommands) {
        // Nothing is selected on either side and the folder is "/", so the two sets are left out.
        // What remains depends on the connection alone and must be on. A new command that also
        // needs a selection has to be added to one of the sets, or this loop fails.
        if (!SelectionOrFolderCommands.contains(n) && !LocalSelectionCommands.contains(n)) {
            EXPECT_TRUE(A(n)->isEnabled()) << n;
        }
    }
    EXPECT_FALSE(A("DirUpAction")->isEnabled()); // at "/"
    auto* myCommand = w.findChild<QMenu*>("Command2");
    EXPECT_TRUE(myCommand->menuAction()->isVisible());

    A("DisconnectAction")->trigger();
    EXPECT_FALSE(w.RuzIveDarezi().Connected());
    // The same table without the exclusions: closing the session must switch off everything in it,
    // whatever else a command depends on.
    for (const char* n : ConnectionCommands)
        EXPECT_FALSE(A(n)->isEnabled()) << n;
    EXPECT_QEQ(w.ServerFiles().RowCount(), 0);
    EXPECT_QEQ(w.Session().RemoteDirTree()->rowCount(), 0);
    EXPECT_FALSE(myCommand->menuAction()->isVisible());
    EXPECT_TRUE(LogHas("Session Closed"));
    EXPECT_QEQ(pages->tabText(pages->currentIndex()), "Servers");
    EXPECT_FALSE(pages->isTabVisible(4));
    // The closing connection passes "Not connected"; the ended QUIT leaves the engine ready.
    EXPECT_TRUE(shown.contains("Not connected"));
    EXPECT_QEQ(statePanel->text(), "Ready");
}

// The host is checked before any connection is tried. Exactly two prompts may appear, the connect
// dialog and one error box, and no "Connecting to server" line may reach the log.
TEST_F(MainFlowTest, EmptyHostGivesOnlyTheHostNameBox)
{
    OpenWindow();
    QuickConnect("", 21, "u", "p");
    ASSERT_QEQ(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked[0].Kind, "dialog");
    EXPECT_QEQ(Prompt.Asked[1].Kind, "message");
    EXPECT_QEQ(Prompt.Asked[1].Text, "Can't find host name");
    EXPECT_QEQ(Prompt.Asked[1].Caption, "Error!");
    for (const QString& line : Log())
        EXPECT_FALSE(line.startsWith("Connecting to server")) << line.toStdString();
    EXPECT_FALSE(W().RuzIveDarezi().Connected());
}

// Each refused verb gets its own fake server and window. A 530 to USER and a 530 to PASS must give
// different texts, and both must leave the window fully disconnected: empty list, no LIST sent,
// and the tree file of the host unchanged byte for byte.
TEST_F(MainFlowTest, RefusedLoginShowsItsBoxAndClosesTheSession)
{
    const struct {
        const char* Verb;
        const char* Text;
    } cases[] = {{"USER", "Wrong user name"}, {"PASS", "Wrong password"}};
    // The saved tree of this host stays as it is.
    const QByteArray savedTree = "/\r\n\tkept\r\n";
    for (const auto& c : cases) {
        FakeFtpServer fake;
        StartFake(fake, UnixLine(false, 1, "x"));
        // The file name is built from host and port, so the fake server must already be listening
        // here. The file has to be in place before the connection is tried, or there would be
        // nothing to protect.
        ASSERT_TRUE(MakeFile(TreeFile(fake.Port()), savedTree));
        fake.AddReply(c.Verb, "530 Login incorrect\r\n");
        OpenWindow();
        Prompt.Clear();
        QuickConnect("127.0.0.1", fake.Port(), "u", "wrong");
        EXPECT_TRUE(LogHas(QString(c.Text) + "127.0.0.1")) << c.Verb;
        ASSERT_QEQ(Prompt.Asked.size(), 2);
        EXPECT_QEQ(Prompt.Asked[1].Text, c.Text);
        EXPECT_QEQ(Prompt.Asked[1].Caption, "Error!");
        EXPECT_FALSE(W().RuzIveDarezi().Connected());
        EXPECT_FALSE(W().Session().ConnectInProgress());
        EXPECT_FALSE(A("DisconnectAction")->isEnabled());
        EXPECT_QEQ(W().ServerFiles().RowCount(), 0);
        EXPECT_QEQ(fake.Commands().count("LIST"), 0);
        CloseWindow();
        // Read after the window is closed, so that a save done on closing would be caught as well.
        EXPECT_QEQ(ReadBytes(TreeFile(fake.Port())), savedTree) << c.Verb;
    }
}

TEST_F(MainFlowTest, FtpSchemeInAnyCaseIsRemovedFromTheHost)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    OpenWindow();
    // One window serves all three hosts, and each round connects while the previous session is
    // still open. That is why the check below takes the last "Connecting to server" line: the log
    // keeps those of the earlier rounds.
    for (const char* host : {"ftp://127.0.0.1", "FTP://127.0.0.1", "fTp://127.0.0.1"}) {
        QuickConnect(host, fake.Port(), "u", "p");
        EXPECT_TRUE(W().RuzIveDarezi().Connected()) << host;
        EXPECT_QEQ(W().RuzIveDarezi().HostName(), "127.0.0.1");
        EXPECT_QEQ(Log().filter("Connecting to server").last(), "Connecting to server 127.0.0.1") << host;
        EXPECT_QEQ(Names(), QStringList({"x"}));
    }
}

TEST_F(MainFlowTest, EmptyUserAndPasswordLogInAsAnonymousWithTheMailAddress)
{
    // Stored before the window opens, so the setting is there whenever the login looks it up.
    WriteSetting("Mail", "someone@example.org");
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "", "");
    ASSERT_TRUE(W().RuzIveDarezi().Connected());
    const QList<QByteArray> cmds = fake.Commands();
    ASSERT_GE(cmds.size(), 2);
    EXPECT_QEQ(cmds[0], "USER anonymous");
    EXPECT_QEQ(cmds[1], "PASS someone@example.org");
    // The address takes the place of a password here and is masked like one: the server receives
    // it in full, the log shows only asterisks.
    EXPECT_TRUE(LogHas("Message > PASS ****"));
    EXPECT_FALSE(Log().join('\n').contains("someone@example.org"));
}

// The address is cut after the host. "/pub/dir/file.txt" becomes "pub/dir/" with the file name
// dropped, while "/pub/dir" stays "pub/dir"; the leading slash goes in both, so the CWD is
// relative to the login folder. With no folder left, no CWD is sent at all.
TEST_F(MainFlowTest, EasyConnectSplitsTheAddressIntoHostAndFolder)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    TFTPMainForm& w = OpenWindow();
    // The test server cannot listen on port 21: when the flow puts "ftp"
    // into the port field, the connection is sent to the test server.
    auto* port = Child<QLineEdit>(&w.ConnectForm(), "PortEdit");
    ASSERT_NE(port, nullptr);
    int portSetToFtp = 0;
    // The setText inside the handler emits textChanged again, this time with digits, so the
    // handler runs once more and does nothing. The connection has the port field as its context
    // and ends with it.
    QObject::connect(port, &QLineEdit::textChanged, port, [&](const QString& t) {
        if (t == "ftp") {
            ++portSetToFtp;
            port->setText(QString::number(fake.Port()));
        }
    });

    const struct {
        QString Url;
        QString RemoteDir; // "" = no CWD is sent
    } cases[] = {
        {"ftp://127.0.0.1/pub/dir/file.txt", "pub/dir/"},
        {"ftp://127.0.0.1/pub/dir", "pub/dir"},
        {"ftp://127.0.0.1", ""},
        {"FTP://127.0.0.1/", ""},
        {"127.0.0.1/pub", "pub"},
    };
    for (const auto& c : cases) {
        const std::string at = c.Url.toStdString();
        const qsizetype from = fake.Commands().size();
        const int before = portSetToFtp;
        // The previous round left the test server's port in the field. Putting 21 back means the
        // connection succeeds only if the flow itself writes "ftp" again, which the counter must
        // show exactly once per round.
        port->setText("21");
        Prompt.AnswerDialog(true, {{"URLEdit", c.Url}, {"NameEdit", "anon"}, {"PassEdit", "pw"}});
        A("ConnectAction")->trigger();
        ASSERT_TRUE(w.RuzIveDarezi().Connected()) << at;
        EXPECT_QEQ(portSetToFtp, before + 1) << at;
        EXPECT_QEQ(Child<QLineEdit>(&w.ConnectForm(), "HostEdit")->text(), "127.0.0.1") << at;
        EXPECT_QEQ(Child<QLineEdit>(&w.ConnectForm(), "RemoteDirEdit")->text(), c.RemoteDir) << at;
        // The dialog was answered with address, name and password only, so these options are
        // values the easy connect flow sets itself.
        EXPECT_TRUE(Child<QAbstractButton>(&w.ConnectForm(), "AutoButton")->isChecked()) << at;
        EXPECT_TRUE(Child<QAbstractButton>(&w.ConnectForm(), "PassiveCheckBox")->isChecked()) << at;
        EXPECT_TRUE(A("PassiveTransferAction")->isChecked()) << at;
        EXPECT_TRUE(Child<QAbstractButton>(&w.ConnectForm(), "MultiThread")->isChecked()) << at;
        QStringList cmds = ToStrings(Since(fake, from));
        // A reconnect first ends the older session.
        if (!cmds.isEmpty() && cmds.first() == "QUIT")
            cmds.removeFirst();
        // The order of the first four commands is fixed. The size check comes first so that a
        // session that broke off early fails with the address instead of a confusing comparison.
        ASSERT_GE(cmds.size(), 4) << at;
        EXPECT_QEQ(cmds.mid(0, 4), QStringList({"USER anon", "PASS pw", "FEAT", "SYST"})) << at;
        const QStringList cwd = cmds.filter(QRegularExpression("^CWD"));
        // Comparing the whole filtered list covers both directions: no CWD when the address has no
        // folder, otherwise exactly one with the expected text.
        EXPECT_QEQ(cwd, c.RemoteDir.isEmpty() ? QStringList() : QStringList({"CWD " + c.RemoteDir})) << at;
        EXPECT_TRUE(cmds.contains("LIST")) << at;
        // Either passive command will do, depending on what the engine picks. The active ones
        // carry an argument, so the pattern below ends in a space instead of at the end of the
        // line.
        EXPECT_FALSE(cmds.filter(QRegularExpression("^(PASV|EPSV)$")).isEmpty()) << at; // behind NAT too
        EXPECT_TRUE(cmds.filter(QRegularExpression("^(PORT|EPRT) ")).isEmpty()) << at;
    }
}

TEST_F(MainFlowTest, AbortConnectionLogsTheRefusedQuit)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    A("AbortConnectionAction")->trigger();
    // This line comes from a command tried when the connection is already gone, the refused QUIT
    // of the test's name. The abort must still clear the list and switch the commands off as a
    // normal disconnect does.
    EXPECT_TRUE(LogHas("FTP component not connected"));
    EXPECT_FALSE(w.RuzIveDarezi().Connected());
    EXPECT_QEQ(w.ServerFiles().RowCount(), 0);
    EXPECT_FALSE(A("GetDirAction")->isEnabled());
    // Checked from the server's side too: the socket itself must be closed, not just the client's
    // own state changed.
    EXPECT_TRUE(fake.WaitForClientClosed(2000));
}

// ------------------------------------------------------------------ remote list

TEST_F(MainFlowTest, MovesAboutTheFoldersAndKeepsTheTreePerHost)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QDir root(server.Root());
    root.mkpath("pub/sub/deep");
    root.mkpath("docs");
    ASSERT_TRUE(MakeFile(root.filePath("file.txt"), "hello"));
    TFTPMainForm& w = OpenWindow();
    TFtpClient& ftp = w.RuzIveDarezi();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(ftp.Connected());
    // The sort puts folders before files, each group by name. This listing also adds docs and pub
    // to the folder tree, though neither has been opened yet.
    EXPECT_QEQ(Names(), QStringList({"docs", "pub", "file.txt"}));
    EXPECT_QEQ(w.Session().PathText(), "/");

    // Double click on a folder.
    ASSERT_TRUE(DoubleClickRow("pub"));
    EXPECT_QEQ(ftp.HostDirName(), "/pub");
    EXPECT_QEQ(Names(), QStringList({"sub"}));
    EXPECT_TRUE(LogHas("Directory is \"/pub\""));
    EXPECT_QEQ(w.Session().PathText(), "/pub");
    EXPECT_TRUE(A("DirUpAction")->isEnabled());

    // Enter on a folder, in the list view and in the report view.
    w.SelectRemoteRows({RowOf("sub")});
    PressKey(RemoteView(), Qt::Key_Return);
    EXPECT_QEQ(ftp.HostDirName(), "/pub/sub");
    EXPECT_QEQ(Names(), QStringList({"deep"}));
    // Changing the style swaps the current widget of the stack, so RemoteView() has to be called
    // again after it; a pointer kept from the list style would send the key to a hidden view.
    A("AsReportAction")->trigger();
    w.SelectRemoteRows({RowOf("deep")});
    PressKey(RemoteView(), Qt::Key_Enter);
    EXPECT_QEQ(ftp.HostDirName(), "/pub/sub/deep");
    EXPECT_QEQ(Names(), QStringList());

    // Up twice, then back and forward.
    A("DirUpAction")->trigger();
    // Going up counts as a new visit and takes nothing off the history. The visits so far are /,
    // /pub, /pub/sub, /pub/sub/deep, /pub/sub, and then /pub after the next step. Back from there
    // therefore gives /pub/sub and then /pub/sub/deep, and forward returns to /pub/sub.
    EXPECT_QEQ(ftp.HostDirName(), "/pub/sub");
    A("DirUpAction")->trigger();
    EXPECT_QEQ(ftp.HostDirName(), "/pub");
    EXPECT_QEQ(Names(), QStringList({"sub"}));
    A("GoBackAction")->trigger();
    EXPECT_QEQ(ftp.HostDirName(), "/pub/sub");
    A("GoBackAction")->trigger();
    EXPECT_QEQ(ftp.HostDirName(), "/pub/sub/deep");
    A("GoForwardAction")->trigger();
    EXPECT_QEQ(ftp.HostDirName(), "/pub/sub");
    EXPECT_QEQ(Names(), QStringList({"deep"}));
    // Unlike the history, the path box holds each folder once, newest first. A folder visited
    // again keeps its place, so going up and back added nothing.
    EXPECT_QEQ(w.Session().PathItems(), QStringList({"/pub/sub/deep", "/pub/sub", "/pub", "/"}));

    // The tree holds every folder met; a double click on a node goes there.
    QStringList paths = TreePaths();
    // Sorted because only the set of folders matters here, not the order in which the listings
    // added them.
    paths.sort();
    EXPECT_QEQ(paths, QStringList({"/", "/docs", "/pub", "/pub/sub", "/pub/sub/deep"}));
    QStandardItemModel* tree = w.Session().RemoteDirTree();
    QModelIndex docs;
    // The root "/" is the single top node, at row 0; docs is looked for by text among its children
    // because its row depends on the order of insertion.
    for (int r = 0; r < tree->rowCount(tree->index(0, 0)); ++r)
        if (tree->index(r, 0, tree->index(0, 0)).data().toString() == "docs")
            docs = tree->index(r, 0, tree->index(0, 0));
    ASSERT_TRUE(docs.isValid());
    ASSERT_TRUE(DoubleClickItem(Child<QTreeView>(&w, "RemoteDirExplorer"), docs));
    EXPECT_QEQ(ftp.HostDirName(), "/docs");
    EXPECT_QEQ(Names(), QStringList());

    // The tree is saved when the session closes, and read at the next login
    // to the same host, with folders this session has not listed.
    A("DisconnectAction")->trigger();
    // The file has one folder per line, with its depth written as leading tabs. A line's parent is
    // the nearest line above with one tab less, so "sub" must directly follow "pub" and "deep"
    // must follow "sub"; the relative positions are checked before the list is sorted.
    QStringList lines = TextFile::ReadLines(TreeFile(server.Port()));
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_QEQ(lines.first(), "/");
    EXPECT_QEQ(lines.indexOf("\t\tsub"), lines.indexOf("\tpub") + 1);
    EXPECT_QEQ(lines.indexOf("\t\t\tdeep"), lines.indexOf("\tpub") + 2);
    lines.sort();
    EXPECT_QEQ(lines, QStringList({"\t\t\tdeep", "\t\tsub", "\tdocs", "\tpub", "/"}));

    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(ftp.Connected());
    paths = TreePaths();
    // This login listed only "/", which yields docs and pub. The deeper folder can have come only
    // from the saved file.
    EXPECT_TRUE(paths.contains("/pub/sub/deep"));
    EXPECT_TRUE(w.Session().BackList() == QStringList({"/"})); // history starts again
    // The back list holds nothing but the current folder. Going back uses up that entry and leaves
    // the session where it is, with an empty list.
    A("GoBackAction")->trigger(); // only the current folder: nothing else happens
    EXPECT_QEQ(ftp.HostDirName(), "/");
    EXPECT_TRUE(w.Session().BackList().isEmpty());
}

// The box holds at most twenty paths, newest first. The login folder and 22 visits make 23
// entries, so the oldest three, "/", "/f01" and "/f02", fall out and "/f03" is last.
TEST_F(MainFlowTest, PathBoxKeepsTwentyFoldersWithoutDuplicates)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QDir root(server.Root());
    for (int i = 1; i <= 22; ++i)
        root.mkdir(QString("f%1").arg(i, 2, 10, QChar('0')));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    auto* box = Child<QComboBox>(&w, "PathComboBox");
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->lineEdit(), nullptr);

    // A path typed into the box and Enter.
    auto go = [&](const QString& path) {
        // Selecting everything first makes the insert replace the old path instead of adding to
        // it.
        box->lineEdit()->selectAll();
        box->lineEdit()->insert(path);
        PressKey(box, Qt::Key_Return); // keys reach the box, as from the keyboard
    };
    for (int i = 1; i <= 22; ++i) {
        const QString path = QString("/f%1").arg(i, 2, 10, QChar('0'));
        go(path);
        ASSERT_QEQ(w.RuzIveDarezi().HostDirName(), path);
    }
    QStringList items = w.Session().PathItems();
    ASSERT_QEQ(items.size(), 20);
    EXPECT_QEQ(items.first(), "/f22");
    EXPECT_QEQ(items.last(), "/f03");
    EXPECT_QEQ(box->count(), 20);
    EXPECT_QEQ(box->itemText(0), "/f22");
    EXPECT_QEQ(box->currentText(), "/f22");

    // A folder already in the box is not added again, and keeps its place.
    go("/f10");
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/f10");
    // /f10 was still among the twenty, so the visit changes the current text but neither the order
    // nor the count.
    EXPECT_QEQ(w.Session().PathItems(), items);
    EXPECT_QEQ(box->currentText(), "/f10");
    // Leaving the box afterwards goes nowhere.
    const qsizetype cwds = Log().count("Message > CWD /f10");
    // A line edit reports the end of editing on Enter and again when it loses the focus. Emitting
    // the signal by hand stands for the second case, and the count of CWD lines must not grow, or
    // leaving the box would repeat the move.
    Q_EMIT box->lineEdit()->editingFinished();
    EXPECT_EQ(Log().count("Message > CWD /f10"), cwds);

    // Choosing an entry of the box goes there.
    box->setFocus();
    const int f05 = box->findText("/f05");
    ASSERT_GE(f05, 0);
    Q_EMIT box->textActivated(box->itemText(f05));
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/f05");
    EXPECT_QEQ(w.Session().PathItems(), items);
}

TEST_F(MainFlowTest, DirectoryUpAtTheRootSendsOnlyCdup)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(true, 1, "x"));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    EXPECT_FALSE(A("DirUpAction")->isEnabled());
    const qsizetype from = fake.Commands().size();
    const QStringList before = Names();
    // The command is disabled at "/", so the session is called directly to reach the code behind
    // it.
    w.Session().FolderUp();
    // Gives a follow-up command time to arrive, so that the exact comparison below would catch it.
    // The folder did not change, so there must be no new listing.
    PumpFor(100);
    EXPECT_QEQ(ToStrings(Since(fake, from)), QStringList({"CDUP"}));
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/");
    EXPECT_QEQ(Names(), before);
}

TEST_F(MainFlowTest, HeaderClicksSortByNameAndSize)
{
    FakeFtpServer fake;
    StartFake(fake, SortListing());
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    // Folders first, then the empty file, then by name.
    EXPECT_QEQ(Names(), QStringList({"a", "b", "c", "d", "e", "f"}));

    A("AsReportAction")->trigger();
    // Only the report style has a header to click; the cast gives null if the style did not
    // change.
    auto* report = qobject_cast<QTreeView*>(RemoteView());
    ASSERT_NE(report, nullptr);
    // Descending reverses the whole order, folders included. By size that gives the files f 10001,
    // d 3000, e 20, c 0 and then the folders a 8192, b 512; the second click is the exact mirror.
    // The list is already sorted by name ascending, which is why the first click on column 0 turns
    // it round.
    const struct {
        int Column;
        QStringList Order;
    } clicks[] = {
        {0, {"f", "e", "d", "c", "b", "a"}}, // same column: descending, folders last
        {1, {"f", "d", "e", "c", "a", "b"}}, // a new column sorts descending first
        {1, {"b", "a", "c", "e", "d", "f"}}, // and ascending on the second click
        {0, {"f", "e", "d", "c", "b", "a"}},
    };
    for (const auto& c : clicks) {
        ClickHeader(report->header(), c.Column);
        EXPECT_QEQ(Names(), c.Order) << "column " << c.Column;
    }
    // A re-read shows the listing order until the listing's request-done
    // notification arrives, then the sort state is applied again.
    A("GetDirAction")->trigger();
    QStringList shown;
    // The rows are read directly because Names() would first deliver the pending notification, and
    // the listing order would never be seen.
    for (int r = 0; r < w.ServerFiles().RowCount(); ++r)
        shown << w.ServerFiles().Caption(r);
    EXPECT_QEQ(shown, QStringList({"e", "b", "d", "a", "c", "f"}));
    EXPECT_QEQ(Names(), QStringList({"f", "e", "d", "c", "b", "a"}));
}

TEST_F(MainFlowTest, ServerStatusBarFollowsTheSelection)
{
    FakeFtpServer fake;
    StartFake(fake, SortListing());
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    // 20 + 512 + 3000 + 8192 + 0 + 10001 = 21725 bytes.
    const struct {
        QStringList Rows;
        // Kilobytes are rounded to the nearest: 21725 / 1024 = 21.2 shows 21, 10001 / 1024 = 9.8
        // shows 10, d and e give 3020 / 1024 = 2.9 and show 3, and a, b and f give 18705 / 1024 =
        // 18.3 and show 18. A single file of 3000 bytes is still shown in bytes, and folders count
        // as files in the "Selected" text.
        QStringList Panels;
        // Renaming needs exactly one row, downloading at least one, and scheduling a delete needs
        // none.
        bool Rename, Download, ScheduleDelete;
    } cases[] = {
        {{}, {"Directory size 21 kb", "", ""}, false, false, true},
        {{"d"}, {"d", "3000 bytes", "Jan 1 12:00"}, true, true, true},
        {{"f"}, {"f", "10 kb", "Jan 1 12:00"}, true, true, true},
        {{"c"}, {"c", "0 bytes", "Jan 1 12:00"}, true, true, true},
        {{"d", "e"}, {"Selected 2 files", "Size 3 kb", ""}, false, true, true},
        {{"a", "b", "f"}, {"Selected 3 files", "Size 18 kb", ""}, false, true, true},
    };
    for (const auto& c : cases) {
        // Row numbers are looked up by name because they follow the sort, not the listing. The
        // first case passes an empty list, which clears the selection.
        QList<int> rows;
        for (const QString& n : c.Rows)
            rows << RowOf(n);
        w.SelectRemoteRows(rows);
        const std::string at = c.Rows.join(',').toStdString();
        EXPECT_QEQ(QStringList({w.ServerStatusText(0), w.ServerStatusText(1), w.ServerStatusText(2)}), c.Panels)
            << at;
        EXPECT_QEQ(A("RenameAction")->isEnabled(), c.Rename) << at;
        EXPECT_QEQ(A("DownloadAction")->isEnabled(), c.Download) << at;
        EXPECT_QEQ(A("ScheduleDeleteAction")->isEnabled(), c.ScheduleDelete) << at;
    }
    // A re-read shows the panels of an empty selection.
    w.SelectRemoteRows({RowOf("d")});
    A("GetDirAction")->trigger();
    EXPECT_QEQ(w.ServerStatusText(0), "Directory size 21 kb");

    // Enter with two rows asks for one; on a file it offers the download.
    Prompt.Clear();
    // Prompt.Clear() dropped the record of the connect dialog, so Asked counts from this point:
    // the two-row Enter is entry 0 and the double click entry 1.
    w.SelectRemoteRows({RowOf("d"), RowOf("e")});
    PressKey(RemoteView(), Qt::Key_Return);
    ASSERT_TRUE(DoubleClickRow("d"));
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Select one file or directory");
    EXPECT_QEQ(Prompt.Asked[0].Caption, "Error!");
    EXPECT_QEQ(Prompt.Asked[1].Text, "Download this file - d?");
    EXPECT_QEQ(Prompt.Asked[1].Caption, "Ruz IVE Darezi!");
}

// Names sent by the server are not trusted as path parts. "." and ".." are dropped from the list;
// names with a slash are shown, but they get no tree node, cannot be entered and never reach the
// saved tree file.
TEST_F(MainFlowTest, HostileListingNamesBuildNoPathAndCannotBeEntered)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(true, 1, ".") + UnixLine(true, 1, "..") + UnixLine(true, 1, "a/b") +
                        UnixLine(true, 1, "../x") + UnixLine(true, 1, "ok") + UnixLine(false, 1, "../f.txt") +
                        UnixLine(false, 1, ".."));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    QStringList names = Names();
    names.sort();
    EXPECT_QEQ(names, QStringList({"../f.txt", "../x", "a/b", "ok"}));
    EXPECT_QEQ(TreeTexts(), QStringList({"/", "ok"}));
    EXPECT_TRUE(LogHas("Folder name \"a/b\" left out of the folder tree"));
    EXPECT_TRUE(LogHas("Folder name \"../x\" left out of the folder tree"));

    for (const char* name : {"a/b", "../x"}) {
        const qsizetype from = fake.Commands().size();
        // The double click itself succeeds, since the row exists and is visible. The refusal comes
        // from the session, as a log line and with no command sent.
        ASSERT_TRUE(DoubleClickRow(name)) << name;
        EXPECT_TRUE(LogHas(QString("Folder name \"%1\" cannot be opened").arg(name))) << name;
        PumpFor(50);
        EXPECT_TRUE(Since(fake, from).isEmpty()) << name;
        EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/");
        EXPECT_QEQ(TreeTexts(), QStringList({"/", "ok"}));
    }
    A("DisconnectAction")->trigger();
    EXPECT_QEQ(TextFile::ReadLines(TreeFile(fake.Port())), QStringList({"/", "\tok"}));
}

TEST_F(MainFlowTest, FolderTreeFileStaysInTheProgramFolder)
{
    OpenWindow();
    // Both sides are compared as canonical paths, because the temporary folder may be reached
    // through a symbolic link.
    const QString folder = QDir(Home->path()).canonicalPath();
    for (const char* host : {"a/b", "../../evil", "..", ".", "/etc/passwd", "host/../../x", "ok.example"}) {
        const QString file = TRemoteSession::TreeFileName(host);
        const QFileInfo fi(file);
        EXPECT_QEQ(QDir(fi.absolutePath()).canonicalPath(), folder) << host;
        // A host made only of dots must still leave something in front of the extension, hence the
        // check against a bare ".dls" below.
        EXPECT_TRUE(fi.fileName().endsWith(".dls")) << host;
        EXPECT_NE(fi.fileName(), ".dls") << host;
    }
    // A save under such a name lands in the program folder too.
    W().Session().RemoteDirTree()->appendRow(new QStandardItem("/"));
    ASSERT_TRUE(W().Session().SaveTree("../evil"));
    // Looks one level above the program folder, where the name taken literally would have put the
    // file.
    EXPECT_FALSE(QFile::exists(QDir(Home->path()).filePath("../evil.dls")));
    EXPECT_TRUE(QFile::exists(TRemoteSession::TreeFileName("../evil")));
}

TEST_F(MainFlowTest, HostileServersLeaveAConsistentWindow)
{
    QByteArray junk = RandomBytes(3000, 7);
    // The length is given for the last piece because a QByteArray built from a plain C string
    // would stop at the first zero byte.
    junk += "\r\n" + QByteArray(20000, 'x') + "\r\n" + QByteArray("d\0\0\0", 4) + "\r\n";
    const struct {
        const char* Name;
        // Runs after StartFake, so a case changes only what it needs and keeps the plain login for
        // the rest.
        std::function<void(FakeFtpServer&)> Setup;
        bool StaysConnected;
    } cases[] = {
        {"hangs up after the login",
         [](FakeFtpServer& s) {
             // Returning true means the handler has dealt with the line itself; false leaves it to
             // the server's scripted replies. The handler is stored in the same server it refers
             // to, so the reference stays valid.
             s.OnCommand = [&s](const QByteArray& line) {
                 if (!line.startsWith("PASS"))
                     return false;
                 s.Send("230 Logged in\r\n");
                 s.CloseControl();
                 return true;
             };
         },
         false},
        {"hangs up during the listing",
         [](FakeFtpServer& s) {
             FakeFtpServer::DownloadPlan plan;
             plan.Payload = UnixLine(false, 1, "partial");
             // The listing data arrives in full, but the closing reply never does: the control
             // connection ends instead. The "partial" entry must not stay in the window.
             plan.FinalReply.clear();
             plan.CloseControlAfterFinal = true;
             s.SetDownloadPlan("LIST", plan);
         },
         false},
        {"answers PWD without a path",
         [](FakeFtpServer& s) { s.AddReply("PWD", "257 no quotes here\r\n"); }, true},
        {"lists junk", [junk](FakeFtpServer& s) {
             FakeFtpServer::DownloadPlan plan;
             plan.Payload = junk;
             s.SetDownloadPlan("LIST", plan);
         },
         true},
    };
    for (const auto& c : cases) {
        FakeFtpServer fake;
        StartFake(fake, UnixLine(false, 1, "x"));
        c.Setup(fake);
        TFTPMainForm& w = OpenWindow();
        QuickConnect("127.0.0.1", fake.Port(), "u", "p");
        // The loss of the connection can reach the window after the trigger has returned, so
        // events are pumped and posted notifications delivered before its state is read.
        PumpFor(100);
        Settle();
        const bool connected = w.RuzIveDarezi().Connected();
        EXPECT_EQ(connected, c.StaysConnected) << c.Name;
        EXPECT_EQ(A("DisconnectAction")->isEnabled(), connected) << c.Name;
        EXPECT_EQ(A("GetDirAction")->isEnabled(), connected) << c.Name;
        if (!connected) {
            EXPECT_EQ(w.ServerFiles().RowCount(), 0) << c.Name;
            EXPECT_EQ(w.Session().RemoteDirTree()->rowCount(), 0) << c.Name;
        } else {
            // A PWD reply without a quoted path gives no folder name, and the session must fall
            // back to "/".
            EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/") << c.Name;
            A("GetDirAction")->trigger(); // still usable
            EXPECT_TRUE(w.RuzIveDarezi().Connected()) << c.Name;
        }
        CloseWindow();
    }
}

// A tree file may be replaced only by a session that really got going. The first attempt is lost
// right after the 230, the second is refused with 530, and the file must keep its bytes after each
// of them and after the window closes.
TEST_F(MainFlowTest, SessionLostAtLoginLeavesTheSavedTreeAlone)
{
    const QByteArray savedTree = "/\r\n\tpub\r\n\t\tsub\r\n";
    FakeFtpServer fake;
    StartFake(fake, UnixLine(true, 1, "pub"));
    ASSERT_TRUE(MakeFile(TreeFile(fake.Port()), savedTree));
    // Captured by reference, so changing it between the attempts switches the same server from
    // hanging up to refusing the login.
    bool hangUp = true;
    fake.OnCommand = [&](const QByteArray& line) {
        if (!line.startsWith("PASS"))
            return false;
        if (hangUp) {
            fake.Send("230 Logged in\r\n");
            fake.CloseControl();
        } else {
            fake.Send("530 Login incorrect\r\n");
        }
        return true;
    };
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    PumpFor(100);
    EXPECT_FALSE(w.RuzIveDarezi().Connected());
    EXPECT_QEQ(ReadBytes(TreeFile(fake.Port())), savedTree);

    // The next attempt is refused: still nothing is written over the tree.
    hangUp = false;
    Prompt.Clear();
    QuickConnect("127.0.0.1", fake.Port(), "u", "wrong");
    EXPECT_TRUE(LogHas("Wrong password127.0.0.1"));
    PumpFor(50);
    EXPECT_QEQ(ReadBytes(TreeFile(fake.Port())), savedTree);
    CloseWindow();
    EXPECT_QEQ(ReadBytes(TreeFile(fake.Port())), savedTree);
}

TEST_F(MainFlowTest, MessagesCanBeClearedAndSaved)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    // Taken before the save and compared with the file afterwards, so the file must hold exactly
    // the lines shown at this moment.
    const QStringList lines = Log();
    ASSERT_GT(lines.size(), 5);
    const QString target = QDir(Home->path()).filePath("saved.txt");
    Prompt.AnswerFile(target);
    A("SaveMessagesAction")->trigger();
    EXPECT_QEQ(TextFile::ReadLines(target), lines);
    EXPECT_FALSE(ReadBytes(target).contains("PASS p"));
    Prompt.AnswerFile(QString()); // cancelled: nothing written
    // The earlier save left this file behind. It is removed so that its absence shows the
    // cancelled dialog wrote nothing.
    QFile::remove(target);
    A("SaveMessagesAction")->trigger();
    EXPECT_FALSE(QFile::exists(target));

    A("ClearMessagesAction")->trigger();
    // Clearing leaves one line of its own, so the log is not empty afterwards.
    EXPECT_QEQ(w.MessageLines(), QStringList({"All messages cleared"}));
}

// While the Messages page is hidden, lines wait instead of being laid out,
// and come in order, none lost, when the page is shown or the log is read.
TEST_F(MainFlowTest, LogLinesWaitWhileTheMessagesPageIsHidden)
{
    TFTPMainForm& w = OpenWindow();
    // The page control whose "Messages" page shows the log.
    QTabWidget* pages = nullptr;
    int messages = -1;
    // The window may hold several tab widgets, so the page is found by its title. Once `pages` is
    // set, the inner condition ends the search for the remaining widgets too.
    for (QTabWidget* t : w.findChildren<QTabWidget*>())
        for (int i = 0; i < t->count() && !pages; ++i)
            if (t->tabText(i) == "Messages")
                pages = t, messages = i;
    ASSERT_TRUE(pages);
    auto* memo = qobject_cast<QPlainTextEdit*>(pages->widget(messages));
    ASSERT_TRUE(memo);
    pages->setCurrentIndex(messages == 0 ? 1 : 0);
    // The test means nothing if the log is still on screen, so the hidden state is a precondition
    // and not a result.
    ASSERT_FALSE(memo->isVisible());
    w.Log("start");
    const QStringList before = w.MessageLines();
    const int blocks = memo->blockCount();
    QStringList lines;
    for (int i = 0; i < 300; ++i)
        w.Log(lines.emplace_back(QString("line %1").arg(i)));
    // The condition never holds, so this runs events for the full 150 ms and gives a timed flush
    // every chance to add the lines too early.
    PumpUntil([] { return false; }, 150); // past the log's flush interval
    EXPECT_EQ(memo->blockCount(), blocks);
    pages->setCurrentIndex(messages);
    // Showing the page adds all waiting lines at once, with no further pumping, and each line is
    // one text block.
    EXPECT_EQ(memo->blockCount(), blocks + 300);
    EXPECT_QEQ(w.MessageLines(), before + lines);
    // Read while hidden: the waiting lines first.
    pages->setCurrentIndex(messages == 0 ? 1 : 0);
    w.Log("hidden");
    EXPECT_EQ(w.MessageLines().last(), QString("hidden"));
}

TEST_F(MainFlowTest, DamagedFolderTreeFileStillGivesATree)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(true, 1, "pub"));
    // The cases are an empty file, a first line indented with no parent above it, a jump from
    // depth 0 to depth 5 with blank lines after it, and binary bytes followed by a line with
    // 100000 tabs. None of them may stop the login or the listing.
    const QByteArray damaged[] = {
        "",
        "\t\t\tdeep\r\n/\r\n",
        "/\r\n\t\t\t\t\tfar\r\n\r\n\t\r\n",
        QByteArray("\0\xff\xfe\t\x01garbage", 13) + QByteArray(100000, '\t') + "x\r\n",
    };
    for (const QByteArray& content : damaged) {
        ASSERT_TRUE(MakeFile(TreeFile(fake.Port()), content));
        TFTPMainForm& w = OpenWindow();
        QuickConnect("127.0.0.1", fake.Port(), "u", "p");
        ASSERT_TRUE(w.RuzIveDarezi().Connected());
        // Whatever could be read from the file, the tree has at least its root after the login.
        EXPECT_GE(w.Session().RemoteDirTree()->rowCount(), 1);
        EXPECT_QEQ(Names(), QStringList({"pub"}));
        A("DisconnectAction")->trigger();
        // What is written back reads back as a tree again.
        const QStringList lines = TextFile::ReadLines(TreeFile(fake.Port()));
        ASSERT_FALSE(lines.isEmpty());
        // A first line without a tab is a node at depth 0, which every deeper line needs above it.
        EXPECT_FALSE(lines.first().startsWith('\t'));
        CloseWindow();
    }
}

// After each move the session asks for the folder with PWD and believes that answer, not the path
// it requested. The handler replies from `pwd`, so the test can set the server's folder apart from
// the command sent.
TEST_F(MainFlowTest, TheFolderTheServerReportsWins)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    QByteArray pwd = "/home/u";
    fake.OnCommand = [&](const QByteArray& line) {
        if (line != "PWD")
            return false;
        fake.Send("257 \"" + pwd + "\" is the current directory\r\n");
        return true;
    };
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    // A login folder below "/": nothing is removed, the tree gains its path.
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/home/u");
    EXPECT_QEQ(w.Session().PathText(), "/home/u");
    // The login folder is two levels deep, so the node "/home" in between is created as well,
    // though it was never listed.
    EXPECT_QEQ(TreePaths(), QStringList({"/", "/home", "/home/u"}));
    EXPECT_TRUE(A("DirUpAction")->isEnabled());

    // A folder the server does not go to: its node goes, the server's folder stays.
    auto* box = Child<QComboBox>(&w, "PathComboBox");
    box->lineEdit()->setText("/pub");
    PressKey(box, Qt::Key_Return);
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/home/u");
    EXPECT_QEQ(TreePaths(), QStringList({"/", "/home", "/home/u"}));
    EXPECT_QEQ(w.Session().PathItems(), QStringList({"/home/u"}));
    // Shows that the move was really attempted: the folder stayed the same because of the PWD
    // answer, not because the command was held back.
    EXPECT_TRUE(fake.Commands().contains("CWD /pub"));

    // Up from the login folder goes where the server then is.
    pwd = "/home";
    A("DirUpAction")->trigger();
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/home");
    // The folder reached by going up is new to the box and goes on top; the refused "/pub" is not
    // among the entries.
    EXPECT_QEQ(w.Session().PathItems(), QStringList({"/home", "/home/u"}));
}

// In the list view every cell is as wide as the widest name, measured in the
// font: sixteen W's are wider than eighteen i's.
TEST_F(MainFlowTest, ListViewCellsFitTheWidestName)
{
    FakeFtpServer fake;
    // The name with the most characters is the .txt file with 18, yet the 16 W's are wider in a
    // proportional font. A width taken from the character count would cut the W's off.
    StartFake(fake, "-rw-r--r--   1 u  g   5 Jan 01 00:00 sun.png\r\n"
                    "-rw-r--r--   1 u  g   5 Jan 01 00:00 iiiiiiiiiiiiii.txt\r\n"
                    "-rw-r--r--   1 u  g   5 Jan 01 00:00 WWWWWWWWWWWWWWWW\r\n");
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    A("AsListAction")->trigger();
    auto* list = qobject_cast<QListView*>(RemoteView());
    ASSERT_NE(list, nullptr);
    const QFontMetrics fm(list->font());
    // Measured with the view's own font, since another font would give other widths. This is a
    // lower limit, so a wider cell passes too.
    EXPECT_GE(list->gridSize().width(), fm.horizontalAdvance("WWWWWWWWWWWWWWWW") + 32);
}
