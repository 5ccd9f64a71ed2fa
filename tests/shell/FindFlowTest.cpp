// Find files, directory information, compare folders, print files list,
// copy URL, select all and invert selection, driven through the main
// window's actions against pyftpdlib.

#include "MainFlowFixture.h"
#include "UrlOpener.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileSystemModel>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

using namespace flow;

namespace {

// Two groups of helpers: the member functions drive the panes of the open main window, so Connect
// has to come first, while the static ones work on the find window and are called from inside the
// callbacks that answer it.
class FindFlowTest : public MainFlowTest {
protected:
    void Connect(PyFtpdServer& server)
    {
        OpenWindow();
        QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        // ASSERT_TRUE in a void helper returns from the helper alone: the failure is recorded, but
        // the calling test runs on.
        ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
        A("BinaryAction")->trigger();
    }

    // Opens a folder in the local pane and waits until it lists `count` items.
    void OpenLocal(const QString& folder, int count)
    {
        W().SetLocalFolder(folder);
        auto* list = Child<QListView>(Window.get(), "ListView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        // QFileSystemModel reads a folder in the background, so rowCount stays short until events
        // have been processed. The count covers direct entries, folders included, not what lies
        // deeper.
        ASSERT_TRUE(PumpUntil([&] { return model->rowCount(list->rootIndex()) == count; }, 5000));
    }
    QStringList LocalSelected()
    {
        QStringList out;
        for (const QString& p : W().SelectedLocalPaths())
            out << QFileInfo(p).fileName();
        // Sorting makes the result independent of selection order. The comparison is case
        // sensitive, so "Index.htm" comes before "local.only", and expected lists must be written
        // in that order.
        out.sort();
        return out;
    }
    QStringList RemoteSelected()
    {
        Settle();
        QStringList out;
        for (int r : W().SelectedRemoteRows())
            out << W().ServerFiles().Caption(r);
        out.sort();
        return out;
    }
    // Names are turned into row numbers of the current listing, so the folder holding them must
    // already be shown. The new rows replace the earlier selection.
    void SelectRemote(const QStringList& names)
    {
        QList<int> rows;
        for (const QString& n : names)
            rows << RowOf(n);
        W().SelectRemoteRows(rows);
    }

    // Fills the search fields of the find window and presses "Find".
    static void RunFind(QDialog& d, const QString& mask, const QString& folder, bool subfolders)
    {
        TScriptedPrompt::FillField(d, "FilenameEdit", mask);
        TScriptedPrompt::FillField(d, "FolderCB", folder);
        // Case is ignored in each search made here, which is why "*.htm" also finds Z.HTM.
        TScriptedPrompt::FillField(d, "IgnoreCase", true);
        TScriptedPrompt::FillField(d, "IncludeSubdir", subfolders);
        // Callers read the result list right after this returns, without pumping events, so the
        // whole search has to be done within click().
        d.findChild<QPushButton*>("FindBtn")->click();
    }
    // "folder|name" of every row of the result list, sorted.
    static QStringList ResultRows(QDialog& d)
    {
        auto* list = d.findChild<QTreeWidget*>("ResultListView");
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0) + "|" + list->topLevelItem(i)->text(1);
        out.sort();
        return out;
    }
    // Replaces the selection rather than adding to it. Names are compared with case and without
    // their folder, so "Z.HTM" leaves z.htm alone, but equal names in two folders would both be
    // selected.
    static void SelectResult(QDialog& d, const QStringList& names)
    {
        auto* list = d.findChild<QTreeWidget*>("ResultListView");
        list->clearSelection();
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (names.contains(list->topLevelItem(i)->text(1)))
                list->topLevelItem(i)->setSelected(true);
    }
    static bool Enabled(QDialog& d, const char* name) { return d.findChild<QPushButton*>(name)->isEnabled(); }

    // Three .htm files on three levels, one of them in upper case, plus notes.txt that the mask
    // must leave out. "*.htm" from "/sub" gives x.htm and Z.HTM; from "/" it gives y.htm as well.
    static void MakeTree(const QString& root)
    {
        WriteFile(root + "/y.htm", RandomBytes(100, 1));
        WriteFile(root + "/notes.txt", "notes");
        WriteFile(root + "/sub/x.htm", RandomBytes(2000, 2));
        WriteFile(root + "/sub/deep/Z.HTM", RandomBytes(70000, 3));
    }
};

// Expected bytes of a history file: each entry ends with CR LF, the last one too, so {"*.htm"}
// becomes "*.htm\r\n".
QByteArray Lines(const QStringList& lines) { return (lines.join("\r\n") + "\r\n").toUtf8(); }

} // namespace

TEST_F(FindFlowTest, FindInSubfoldersThenGoToAResultKeepingTheHistories)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    MakeTree(server.Root());
    // Fills the folder history to its limit, /h1 to /h21, before the window is opened, so that the
    // one folder searched below has to push an entry out.
    QStringList old;
    for (int i = 1; i <= 21; ++i)
        old << QString("/h%1").arg(i);
    WriteFile(File("folders.dat"), Lines(old));
    Connect(server);
    Platform::TUrlRecorder urls;

    bool ran = false;
    // The callback is stored here and runs while trigger() below has the dialog up. Everything it
    // captures by reference must live until then.
    Prompt.AnswerDialogWith([&](QDialog& d) {
        ran = true;
        EXPECT_EQ(S(d.windowTitle()), "File find on remote server");
        EXPECT_EQ(d.findChild<QComboBox*>("FolderCB")->count(), 21);
        RunFind(d, "*.htm", "/sub", true);
        EXPECT_EQ(S(d.findChild<QTabWidget*>("PageControl1")->tabText(
                      d.findChild<QTabWidget*>("PageControl1")->currentIndex())),
                  "Result");
        // "/sub/deep|Z.HTM" sorts first because '/' has a lower code than the '|' that follows
        // "/sub" in the other row.
        EXPECT_QEQ(ResultRows(d), (QStringList{"/sub/deep|Z.HTM", "/sub|x.htm"}));
        // The search ends in the search folder.
        EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/sub");
        // Buttons follow the selection: View and Properties want exactly one row.
        EXPECT_FALSE(Enabled(d, "GoToButton"));
        // Two rows are selected first, then one, to show that Download and Delete accept several
        // results while View and Properties are enabled for a single one.
        SelectResult(d, {"Z.HTM", "x.htm"});
        EXPECT_TRUE(Enabled(d, "DownloadBtn"));
        EXPECT_TRUE(Enabled(d, "DeleteBtn"));
        EXPECT_FALSE(Enabled(d, "ViewBtn"));
        EXPECT_FALSE(Enabled(d, "PropBtn"));
        SelectResult(d, {"Z.HTM"});
        EXPECT_TRUE(Enabled(d, "ViewBtn"));
        EXPECT_TRUE(Enabled(d, "PropBtn"));
        d.findChild<QPushButton*>("HelpButton")->click();
        // The button closes the dialog itself; the callback then hands on the result it set
        // instead of choosing one.
        d.findChild<QPushButton*>("GoToButton")->click();
        EXPECT_FALSE(d.isVisible());
        return d.result();
    });
    A("FileFindAction")->trigger();
    // Without this check the test could pass over a dialog that was not shown, as the expectations
    // inside the callback would not have run.
    ASSERT_TRUE(ran);
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/sub/deep");
    EXPECT_QEQ(Names(), QStringList{"Z.HTM"});
    EXPECT_QEQ(Child<QComboBox>(Window.get(), "PathComboBox")->currentText(), "/sub/deep");
    ASSERT_EQ(urls.Opened.size(), 1);
    EXPECT_TRUE(urls.Opened[0].toString().endsWith("products.php?helpid=48&product=8"));

    // Both histories are written when the window closes; the folder list
    // keeps 21 entries, dropping the oldest.
    QStringList folders = old.mid(1);
    // /h1 falls out, leaving the 20 entries /h2 to /h21, and the new folder goes to the end, which
    // makes 21 again.
    folders << "/sub";
    EXPECT_EQ(ReadBytes(File("folders.dat")), Lines(folders));
    EXPECT_EQ(ReadBytes(File("searchfn.dat")), Lines({"*.htm"}));

    // Shown again: the history comes back, a folder that cannot be entered
    // is reported and nothing is searched.
    Prompt.AnswerDialogWith([&](QDialog& d) {
        EXPECT_QEQ(d.findChild<QComboBox*>("FilenameEdit")->itemText(0), "*.htm");
        RunFind(d, "*", "/missing", true);
        EXPECT_QEQ(ResultRows(d), QStringList{});
        return QDialog::Rejected;
    });
    // The message comes up during RunFind, while the dialog callback is still running, so its
    // answer has to be queued before the action is triggered.
    Prompt.AnswerMessage(mrOk);
    A("FileFindAction")->trigger();
    // Guards the call to last(). The dialog is recorded before the message it raises, so the
    // message is the last entry.
    ASSERT_GE(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked.last().Text, "Can't open folder /missing/");
    // A refused folder change leaves the connection in the folder it was in before the search.
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/sub/deep");
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(FindFlowTest, ResultButtonsRunTheMainWindowCommandsOnTheFoundItem)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    MakeTree(server.Root());
    // A namesake in another folder and in another case: never the one acted on.
    WriteFile(server.Root() + "/sub/deep/z.htm", "other");
    QTemporaryDir local;
    Connect(server);
    W().SetLocalFolder(local.path());

    // Download: each selected result from its own folder, after the
    // download command's own confirmation.
    Prompt.AnswerDialogWith([&](QDialog& d) {
        // With case ignored this finds four files: y.htm, x.htm, Z.HTM and z.htm. Two of them are
        // then selected, so the checks for missing files below have something to prove.
        RunFind(d, "*.htm", "/", true);
        SelectResult(d, {"Z.HTM", "y.htm"});
        d.findChild<QPushButton*>("DownloadBtn")->click();
        return d.result();
    });
    // One confirmation for each of the two selected files. The check for zero unanswered prompts
    // shows that both were asked for.
    Prompt.AnswerDialog(true);
    Prompt.AnswerDialog(true);
    A("FileFindAction")->trigger();
    EXPECT_EQ(Prompt.Unanswered(), 0);
    EXPECT_EQ(ReadBytes(local.path() + "/Z.HTM"), ReadBytes(server.Root() + "/sub/deep/Z.HTM"));
    EXPECT_EQ(ReadBytes(local.path() + "/y.htm"), ReadBytes(server.Root() + "/y.htm"));
    // Z.HTM was just downloaded into this folder, so this check needs a file system that tells
    // upper from lower case, as does keeping both names in /sub/deep on the server.
    EXPECT_FALSE(QFile::exists(local.path() + "/z.htm"));
    EXPECT_FALSE(QFile::exists(local.path() + "/x.htm"));

    // Delete, View and Properties go to the main window's commands with the
    // found item selected in its folder.
    struct {
        const char* Button;
        const char* Action;
    } routes[] = {{"DeleteBtn", "DelAction"}, {"ViewBtn", "ViewAction"}, {"PropBtn", "PropertiesAction"}};
    // Z.HTM has to outlast the DeleteBtn round, because the ViewBtn and PropBtn rounds search for
    // it again. The find window is the one prompt given an answer here.
    for (const auto& r : routes) {
        QStringList seen;
        // Records the folder and the selection at the moment the action fires. One entry in the
        // list therefore also means that the command ran once.
        auto c = QObject::connect(A(r.Action), &QAction::triggered, [&] {
            seen << W().RuzIveDarezi().HostDirName() + "|" + RemoteSelected().join(",");
        });
        Prompt.Clear();
        Prompt.AnswerDialogWith([&](QDialog& d) {
            RunFind(d, "Z.HTM", "/", true);
            SelectResult(d, {"Z.HTM"});
            d.findChild<QPushButton*>(r.Button)->click();
            EXPECT_FALSE(d.isVisible());
            return d.result();
        });
        // The round before ended in /sub/deep. Starting from "/" again makes the recorded folder
        // prove that the button moved there.
        W().RuzIveDarezi().SetHostDirName("/");
        A("FileFindAction")->trigger();
        // The slot holds a reference to this round's list, which dies at the end of the loop body,
        // so the connection must not outlive it.
        QObject::disconnect(c);
        EXPECT_QEQ(seen, QStringList{"/sub/deep|Z.HTM"}) << r.Action;
    }
}

TEST_F(FindFlowTest, DirectoryInfoForTheFolderAndEverythingBelowIt)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/a.txt", RandomBytes(100, 1));
    WriteFile(server.Root() + "/b.txt", RandomBytes(200, 2));
    QDir().mkpath(server.Root() + "/sub");
    Connect(server);
    // The size a server reports for a folder depends on its file system, so it is read from the
    // listing. If it were 4096, the expected current size would be 300 + 4096 = 4396.
    const qint64 folderSize = RemoteListModel::SizeValue(W().ServerFiles().RowAt(RowOf("sub")).Size);
    const qint64 current = 300 + folderSize;
    auto label = [](QDialog& d, const char* name) { return d.findChild<QLabel*>(name)->text(); };

    Prompt.AnswerDialogWith([&](QDialog& d) {
        EXPECT_EQ(S(d.windowTitle()), "Directory information");
        EXPECT_EQ(d.findChild<QTabWidget*>("PageControl1")->currentIndex(), 0);
        EXPECT_QEQ(label(d, "NumberOfFilesLabel"), "2");
        EXPECT_QEQ(label(d, "NumberFoldersLabel"), "1");
        EXPECT_QEQ(label(d, "DirectorySizeLabel"), QString("%1 kb (%2 bytes)")
                                                        .arg(RemoteListModel::KiloBytes(current))
                                                        .arg(current));
        EXPECT_QEQ(label(d, "TotalSizeLabel"), "0");
        EXPECT_FALSE(d.findChild<QPushButton*>("StopBtn")->isEnabled());
        d.findChild<QPushButton*>("CalculateBtn")->click();
        // The total counts the files, 100 + 200 bytes, without the folder's own size that the
        // current directory figure includes. Kilobytes are cut to whole numbers, so 300 bytes show
        // as 0.
        EXPECT_QEQ(label(d, "TotalSizeLabel"), "0 kb (300 bytes)");
        EXPECT_QEQ(label(d, "TotalNumberLabel"), "2");
        EXPECT_QEQ(label(d, "TotalFoldersLabel"), "1");

        // A 3 GiB sparse file two levels down: the total goes past 32 bits.
        QFile big(server.Root() + "/sub/inner/big.bin");
        // The folder must exist before open(); the QFile above has merely stored the path so far.
        QDir().mkpath(server.Root() + "/sub/inner");
        // The LL suffix matters: 3 << 30 does not fit in a 32-bit int. resize() sets the length
        // without writing 3 GiB of data.
        EXPECT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(3LL << 30));
        big.close();
        d.findChild<QPushButton*>("CalculateBtn")->click();
        // 3 * 2^30 = 3221225472, plus the 300 bytes above, gives 3221225772; divided by 1024 and
        // cut, that is 3145728.
        EXPECT_QEQ(label(d, "TotalSizeLabel"), "3145728 kb (3221225772 bytes)");
        // Three files, not five: a second calculation starts from zero instead of adding to the
        // first.
        EXPECT_QEQ(label(d, "TotalNumberLabel"), "3");
        EXPECT_QEQ(label(d, "TotalFoldersLabel"), "2");
        EXPECT_FALSE(d.findChild<QPushButton*>("StopBtn")->isEnabled());
        d.findChild<QPushButton*>("BitBtn1")->click();
        return d.result();
    });
    A("DirectoryInfoAction")->trigger();
    // The walk through the subfolders ends where it began, and the remote list still shows that
    // folder.
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/");
    EXPECT_QEQ(Names(), (QStringList{"sub", "a.txt", "b.txt"}));

    // Shown again: the subfolder figures start from "0".
    Prompt.AnswerDialogWith([&](QDialog& d) {
        EXPECT_QEQ(label(d, "TotalSizeLabel"), "0");
        EXPECT_QEQ(label(d, "TotalNumberLabel"), "0");
        return QDialog::Accepted;
    });
    A("DirectoryInfoAction")->trigger();
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(FindFlowTest, CompareFoldersSelectAllInvertAndCopyUrl)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    // "index.htm" and "Index.htm" differ in case alone, and "sub" exists on both sides with
    // different files inside. Just "same.txt" and "sub" should match, by name and whatever they
    // hold.
    for (const char* n : {"index.htm", "same.txt", "remote.only", "sub/f.txt"})
        WriteFile(server.Root() + "/" + n, "r");
    QTemporaryDir local;
    for (const char* n : {"Index.htm", "same.txt", "local.only", "sub/g.txt"})
        WriteFile(local.path() + "/" + n, "l");
    Connect(server);
    OpenLocal(local.path(), 4);

    // Compare folders adds the items of equal names (case matters) to both
    // selections; nothing is deselected.
    SelectRemote({"remote.only"});
    A("CompareFoldersAction")->trigger();
    // "remote.only" has no local partner; it is here because it was selected beforehand.
    EXPECT_QEQ(RemoteSelected(), (QStringList{"remote.only", "same.txt", "sub"}));
    EXPECT_QEQ(LocalSelected(), (QStringList{"same.txt", "sub"}));

    // Invert and select all on both sides.
    A("InvertSelectionServerAction")->trigger();
    EXPECT_QEQ(RemoteSelected(), QStringList{"index.htm"});
    A("InvertSelectionLocalAction")->trigger();
    EXPECT_QEQ(LocalSelected(), (QStringList{"Index.htm", "local.only"}));
    A("SelectAllServerAction")->trigger();
    A("SelectAllLocalAction")->trigger();
    EXPECT_EQ(RemoteSelected().size(), 4);
    EXPECT_EQ(LocalSelected().size(), 4);
    // Inverting a full selection gives an empty one, and inverting that gives all four again,
    // which covers both extremes.
    A("InvertSelectionServerAction")->trigger();
    A("InvertSelectionLocalAction")->trigger();
    EXPECT_QEQ(RemoteSelected(), QStringList{});
    EXPECT_QEQ(LocalSelected(), QStringList{});
    A("InvertSelectionServerAction")->trigger();
    A("InvertSelectionLocalAction")->trigger();
    EXPECT_EQ(RemoteSelected().size(), 4);
    EXPECT_EQ(LocalSelected().size(), 4);

    // Copy URL: exactly one item, else the message and nothing copied.
    QApplication::clipboard()->setText("before");
    // All four rows are still selected from the last inversion, so this is the "too many" case;
    // clearing the rows then gives the "none" case.
    A("CopyURLAction")->trigger();
    W().SelectRemoteRows({});
    A("CopyURLAction")->trigger();
    // Entry 0 was asked earlier in the test; entries 1 and 2 come from the two refused copies.
    ASSERT_EQ(Prompt.Asked.size(), 3);
    for (int i : {1, 2}) {
        EXPECT_QEQ(Prompt.Asked[i].Text, "Select one file or directory");
        EXPECT_QEQ(Prompt.Asked[i].Caption, "Error!");
    }
    EXPECT_QEQ(QApplication::clipboard()->text(), "before");
    SelectRemote({"index.htm"});
    A("CopyURLAction")->trigger();
    // The copied text is host and path, without the port the connection uses. The second copy
    // below shows that the current folder becomes part of the path.
    EXPECT_QEQ(QApplication::clipboard()->text(), "127.0.0.1/index.htm");
    ASSERT_TRUE(DoubleClickRow("sub"));
    SelectRemote({"f.txt"});
    A("CopyURLAction")->trigger();
    EXPECT_QEQ(QApplication::clipboard()->text(), "127.0.0.1/sub/f.txt");
}

TEST_F(FindFlowTest, PrintFilesListShowsTheRawListing)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/alpha.txt", "a");
    WriteFile(server.Root() + "/beta.bin", RandomBytes(1234, 1));
    QDir().mkpath(server.Root() + "/sub");
    Connect(server);
    // Taken before the command runs, to compare with the list afterwards.
    const QStringList before = Names();

    A("PrintFilesAction")->trigger();
    auto* viewer = Window->findChild<QPlainTextEdit*>("FileText");
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    // The listing ends with a line break, so a plain split would add an empty fourth line.
    const QStringList lines = viewer->toPlainText().split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    QStringList names;
    // The name is the last field of a raw line. Cutting at spaces works because none of these
    // names contains one, and trimming keeps a trailing blank from yielding an empty field.
    for (const QString& l : lines)
        names << l.trimmed().section(' ', -1);
    names.sort();
    EXPECT_QEQ(names, (QStringList{"alpha.txt", "beta.bin", "sub"}));
    // The spaces on both sides make sure that 1234 is a whole field, the exact size of beta.bin,
    // and not part of a longer number.
    EXPECT_TRUE(viewer->toPlainText().contains(" 1234 "));
    // The file keeps CR LF line ends, one for each of the three entries, while the viewer's text
    // is split at '\n'.
    EXPECT_EQ(ReadBytes(File("Rovevu.dat")).count("\r\n"), 3);
    // The remote list is not touched.
    EXPECT_QEQ(Names(), before);
    EXPECT_TRUE(LogHas("Command Success"));
}
