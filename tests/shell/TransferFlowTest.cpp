// The transfer commands of the main window, driven as a user drives them:
// local items selected in the local pane, F5 and Ctrl+F5, a double click on
// a remote file, the name case commands, against pyftpdlib.

#include "CutProxy.h"
#include "MainFlowFixture.h"
#include "MessageBForm.h"
#include "TransferWalk.h"

#include <QFileSystemModel>
#include <QListView>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>

using namespace flow;

namespace {

class TransferFlowTest : public MainFlowTest {
protected:
    // Opens a folder in the local pane and selects all of its items once the
    // pane has read them.
    void SelectAllLocal(const QString& folder, int count)
    {
        W().SetLocalFolder(folder);
        auto* list = Child<QListView>(Window.get(), "ListView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        ASSERT_TRUE(PumpUntil([&] { return model->rowCount(list->rootIndex()) == count; }, 5000));
        A("SelectAllLocalAction")->trigger();
    }
};

} // namespace

TEST_F(TransferFlowTest, UploadWithF5AndDownloadWithCtrlF5)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, dst;
    WriteFile(src.path() + "/one.bin", RandomBytes(5000, 7));
    WriteFile(src.path() + "/Folder/two.txt", "two\r\n");
    WriteFile(src.path() + "/Folder/Deeper/three.bin", RandomBytes(123457, 8));
    OpenWindow();
    EXPECT_EQ(A("UploadFilesAction")->shortcut(), QKeySequence("F5"));
    EXPECT_EQ(A("DownloadAction")->shortcut(), QKeySequence("Ctrl+F5"));
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    A("NoCaseAction")->trigger();
    A("BinaryAction")->trigger();

    SelectAllLocal(src.path(), 2);
    EXPECT_EQ(W().SelectedLocalPaths().size(), 2);
    Prompt.AnswerDialog(true);
    A("UploadFilesAction")->trigger();
    EXPECT_EQ(S(TreeList(server.Root())), S(TreeList(src.path())));
    EXPECT_EQ(S(Names()), S(QStringList{"Folder", "one.bin"}));
    EXPECT_EQ(S(W().LocalFolder()), S(src.path()));

    W().SetLocalFolder(dst.path());
    W().SelectRemoteRows({RowOf("Folder"), RowOf("one.bin")});
    Prompt.AnswerDialog(true);
    A("DownloadAction")->trigger();
    EXPECT_EQ(S(TreeList(dst.path())), S(TreeList(src.path())));
    EXPECT_EQ(S(W().LocalFolder()), S(dst.path()));
    EXPECT_EQ(S(W().RuzIveDarezi().HostDirName()), "/");
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(TransferFlowTest, DoubleClickOnARemoteFileDownloadsItAfterTwoQuestions)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/file.txt", "content");
    QTemporaryDir dst;
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    W().SetLocalFolder(dst.path());
    Prompt.AnswerMessage(mrOk);
    Prompt.AnswerDialog(true);
    ASSERT_TRUE(DoubleClickRow("file.txt"));
    ASSERT_EQ(Prompt.Asked.size(), 3); // connect dialog, question, confirmation
    EXPECT_EQ(S(Prompt.Asked[1].Text), "Download this file - file.txt?");
    EXPECT_EQ(S(Prompt.Asked[2].Caption), "UploadConfirmForm");
    QFile f(dst.path() + "/file.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "content");
}

TEST_F(TransferFlowTest, UpperCaseCommandNamesUploadedFiles)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src;
    WriteFile(src.path() + "/report.txt", "r");
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    A("UpperCaseAction1")->trigger();
    SelectAllLocal(src.path(), 1);
    Prompt.AnswerDialog(true);
    A("UploadFilesAction")->trigger();
    EXPECT_EQ(S(QDir(server.Root()).entryList(QDir::Files)), S(QStringList{"REPORT.TXT"}));
}

namespace {

// Sends a drag enter, move and drop with `data` to a view's viewport, as a
// drag from the other pane would; true when the view accepted the drop.
bool DropOn(QAbstractItemView* view, QMimeData* data)
{
    QWidget* vp = view->viewport();
    const QPoint at = vp->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(at), Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(vp, &drop);
    return drop.isAccepted();
}

} // namespace

TEST_F(TransferFlowTest, DragAndDropBetweenThePanes)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, dst;
    WriteFile(src.path() + "/up.bin", RandomBytes(7000, 3));
    WriteFile(src.path() + "/Dir/in.txt", "inside");
    OpenWindow();
    auto* remote = Child<QAbstractItemView>(Window.get(), "ServerFileListReport");
    auto* local = Child<QListView>(Window.get(), "ListView");

    // Not connected: nothing is taken.
    QMimeData early;
    early.setUrls({QUrl::fromLocalFile(src.path() + "/up.bin")});
    EXPECT_FALSE(DropOn(remote, &early));

    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    A("BinaryAction")->trigger();

    // Local files onto the remote list: uploaded after the confirmation.
    QMimeData up;
    up.setUrls({QUrl::fromLocalFile(src.path() + "/up.bin"), QUrl::fromLocalFile(src.path() + "/Dir")});
    Prompt.AnswerDialog(true);
    ASSERT_TRUE(DropOn(remote, &up));
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(server.Root() + "/Dir/in.txt"); }, 10000));
    EXPECT_EQ(ReadBytes(server.Root() + "/up.bin"), ReadBytes(src.path() + "/up.bin"));

    // Remote rows onto the local list: downloaded into the local folder.
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Dir") >= 0 && RowOf("up.bin") >= 0; }, 5000));
    W().SetLocalFolder(dst.path());
    std::unique_ptr<QMimeData> down(W().ServerFiles().mimeData(
        {W().ServerFiles().index(RowOf("Dir"), 0), W().ServerFiles().index(RowOf("up.bin"), 0)}));
    Prompt.AnswerDialog(true);
    ASSERT_TRUE(DropOn(local, down.get()));
    ASSERT_TRUE(PumpUntil([&] { return QFile::exists(dst.path() + "/Dir/in.txt"); }, 10000));
    EXPECT_EQ(ReadBytes(dst.path() + "/up.bin"), ReadBytes(src.path() + "/up.bin"));
    EXPECT_EQ(ReadBytes(dst.path() + "/Dir/in.txt"), QByteArray("inside"));

    // Remote rows are never handed to the file system model, and local files
    // dropped back on the local list are not taken for a download.
    QMimeData junk;
    junk.setData(RemoteListModel::RemoteRowsMime, "999\n-1\nx\n");
    EXPECT_FALSE(W().DropOnLocalList(&junk));
    EXPECT_FALSE(W().DropOnRemoteList(&junk));
}

// The two Move commands delete the source only after the item went across,
// each after its own question.
TEST_F(TransferFlowTest, MoveToServerAndMoveFromServer)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, dst;
    WriteFile(src.path() + "/a.bin", RandomBytes(3000, 5));
    WriteFile(src.path() + "/Sub/b.txt", "bee");
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    A("BinaryAction")->trigger();

    SelectAllLocal(src.path(), 2);
    Prompt.AnswerDialog(true);     // the confirmation
    Prompt.AnswerMessage(mrYes);   // delete the local copies
    A("acMoveUp")->trigger();
    EXPECT_EQ(ReadBytes(server.Root() + "/Sub/b.txt"), QByteArray("bee"));
    EXPECT_TRUE(QFile::exists(server.Root() + "/a.bin"));
    EXPECT_FALSE(QFile::exists(src.path() + "/a.bin"));
    EXPECT_FALSE(QFile::exists(src.path() + "/Sub"));

    // Move from server: c.txt is skipped in the overwrite dialog, so it is
    // not complete and stays out of the delete, which is the delete command
    // with its question and its extension filter.
    WriteFile(server.Root() + "/c.txt", "server c");
    WriteFile(dst.path() + "/c.txt", "local c");
    W().SetLocalFolder(dst.path());
    A("GetDirAction")->trigger();
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Sub") >= 0 && RowOf("a.bin") >= 0 && RowOf("c.txt") >= 0; }, 5000));
    const QByteArray aBytes = ReadBytes(server.Root() + "/a.bin");
    ASSERT_EQ(aBytes.size(), 3000);
    W().SelectRemoteRows({RowOf("Sub"), RowOf("a.bin"), RowOf("c.txt")});
    Prompt.AnswerDialog(true); // the download's confirmation
    Prompt.AnswerDialog(true, {{TMessageBForm::ButtonName(oaSkip), true}});
    Prompt.AnswerDialog(true, {{"cbUploadOnly", true}, {"edFileTypes", ".bin"}});
    A("acMoveDown")->trigger();
    EXPECT_EQ(ReadBytes(dst.path() + "/Sub/b.txt"), QByteArray("bee"));
    EXPECT_EQ(ReadBytes(dst.path() + "/a.bin"), aBytes);
    EXPECT_EQ(ReadBytes(dst.path() + "/c.txt"), QByteArray("local c"));
    ASSERT_EQ(Prompt.Asked.size(), 6); // after connect and Move to server: 3 for this command
    EXPECT_QEQ(Prompt.Asked.last().Caption, "ConfirmDeleteForm");
    auto* question = Child<QLabel>(Window.get(), "StaticText");
    ASSERT_NE(question, nullptr);
    EXPECT_QEQ(question->text(), "Do you really want to delete the selected file or directory (2 files)");
    EXPECT_FALSE(QFile::exists(server.Root() + "/a.bin"));
    EXPECT_EQ(ReadBytes(server.Root() + "/Sub/b.txt"), QByteArray("bee")); // not a .bin
    EXPECT_EQ(ReadBytes(server.Root() + "/c.txt"), QByteArray("server c"));
    EXPECT_EQ(Prompt.Unanswered(), 0);

    // Without the filter the folder goes with everything in it; answering
    // "No" to the question would have kept it.
    ASSERT_TRUE(PumpUntil([&] { return RowOf("Sub") >= 0; }, 5000));
    W().SelectRemoteRows({RowOf("Sub")});
    Prompt.AnswerDialog(true);
    Prompt.AnswerDialog(true, {{TMessageBForm::ButtonName(oaOverwrite), true}});
    Prompt.AnswerDialog(false);
    A("acMoveDown")->trigger();
    EXPECT_TRUE(QFile::exists(server.Root() + "/Sub/b.txt"));
    W().SelectRemoteRows({RowOf("Sub")});
    Prompt.AnswerDialog(true);
    Prompt.AnswerDialog(true, {{TMessageBForm::ButtonName(oaOverwrite), true}});
    Prompt.AnswerDialog(true);
    A("acMoveDown")->trigger();
    EXPECT_FALSE(QFile::exists(server.Root() + "/Sub"));
    EXPECT_QEQ(Names(), QStringList{"c.txt"});
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

// A folder of many files goes up and down without laying the window out
// again for every file: the commands keep their state between requests and
// the changing texts sit in panels of fixed size.
TEST_F(TransferFlowTest, ManyFilesDoNotLayOutTheWindowPerFile)
{
    struct LayoutCounter : QObject {
        int Count = 0;
        QStringList Who;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::LayoutRequest) {
                ++Count;
                Who << QString(o->metaObject()->className()) + "/" + o->objectName();
            }
            return false;
        }
    };
    constexpr int files = 100;
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, dst;
    for (int i = 0; i < files; ++i)
        WriteFile(src.path() + QString("/f%1.bin").arg(i, 3, 10, QChar('0')), RandomBytes(1000 + i, i));
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    A("BinaryAction")->trigger();
    SelectAllLocal(src.path(), files);
    PumpUntil([] { return false; }, 200);

    LayoutCounter counter;
    qApp->installEventFilter(&counter);
    Prompt.AnswerDialog(true);
    A("UploadFilesAction")->trigger();
    const int upload = std::exchange(counter.Count, 0);
    counter.Who.clear();
    W().SetLocalFolder(dst.path());
    A("SelectAllServerAction")->trigger();
    Prompt.AnswerDialog(true);
    A("DownloadAction")->trigger();
    const int download = counter.Count;
    qApp->removeEventFilter(&counter);

    EXPECT_EQ(S(TreeList(dst.path())), S(TreeList(src.path())));
    // A command lays out what it opens and closes a few dozen times in all.
    EXPECT_LT(upload, files / 2);
    EXPECT_LT(download, files / 2) << S(counter.Who.join(' '));
}

// The control connection drops under a folder download: after the reconnect
// the "Server Directory" tree still shows the server's folders. Later the
// server goes away for good: the status window closes and a message tells
// what failed, what was done and which file is left incomplete.
TEST_F(TransferFlowTest, ReconnectKeepsTheFolderTreeAndAServerGoneIsTold)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    CutProxy proxy;
    ASSERT_TRUE(proxy.Start(server.Port()));
    WriteFile(server.Root() + "/top.bin", RandomBytes(4000, 31));
    WriteFile(server.Root() + "/a/one.bin", RandomBytes(300000, 32));
    WriteFile(server.Root() + "/b/two.bin", RandomBytes(5000, 33));
    QTemporaryDir dst;
    OpenWindow();
    W().Session().SetReconnectPolicy({2, 10});
    QuickConnect("127.0.0.1", proxy.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    A("BinaryAction")->trigger();
    const auto sortedTree = [this] {
        QStringList t = TreePaths();
        t.sort();
        return t;
    };
    EXPECT_QEQ(sortedTree(), (QStringList{"/", "/a", "/b"}));

    W().SetLocalFolder(dst.path());
    proxy.CutAt("RETR", 2, "1");
    W().SelectRemoteRows({RowOf("a"), RowOf("b"), RowOf("top.bin")});
    Prompt.AnswerDialog(true);
    A("DownloadAction")->trigger();
    EXPECT_EQ(proxy.Cuts(), 1);
    EXPECT_TRUE(LogHas("Reconnected"));
    EXPECT_EQ(S(TreeList(dst.path())), S(TreeList(server.Root())));
    EXPECT_QEQ(sortedTree(), (QStringList{"/", "/a", "/b"}));
    EXPECT_EQ(Prompt.Asked.size(), 2); // connect and the confirmation

    // Every new connection is refused from the next cut on.
    QDir(dst.path()).removeRecursively();
    QDir().mkpath(dst.path());
    proxy.CutAt("RETR", 2, "1"); // one.bin, after top.bin
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (proxy.Cuts() > 1)
            proxy.SetRefuse(true);
    });
    watch.start();
    W().SelectRemoteRows({RowOf("a"), RowOf("b"), RowOf("top.bin")});
    Prompt.AnswerDialog(true);
    A("DownloadAction")->trigger();
    EXPECT_FALSE(W().RuzIveDarezi().Connected());
    EXPECT_FALSE(Child<QWidget>(Window.get(), "StatusForm")->isVisible());
    ASSERT_EQ(Prompt.Asked.size(), 4);
    EXPECT_QEQ(Prompt.Asked.last().Kind, "message");
    EXPECT_QEQ(Prompt.Asked.last().Caption, "Error!");
    const QString text = Prompt.Asked.last().Text;
    EXPECT_TRUE(text.startsWith("The download stopped: the connection to 127.0.0.1 was lost and could not be restored"))
        << S(text);
    EXPECT_TRUE(text.contains("\nDone completely: 1 of 3 selected items (")) << S(text);
    // Over loopback the cut file may still have come down whole before the cut.
    const QString last = text.section('\n', -1);
    EXPECT_TRUE(last == "No file was left incomplete." || last.startsWith("Incomplete local file: " + dst.path() + "/"))
        << S(text);
}
