// The local pane of the main window as a user meets it: opening folders,
// selecting items and running the local commands on them, the hints in the
// status bar, the pane's toolbar and list.

#include "MainFlowFixture.h"

#include <QFileSystemModel>
#include <QListView>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QToolBar>
#include <QTreeView>

using namespace flow;

namespace {

class LocalPaneFlowTest : public MainFlowTest {
protected:
    QAbstractItemView* LocalView() { return Child<QAbstractItemView>(Window.get(), "ListView"); }
    QFileSystemModel* LocalModel() { return qobject_cast<QFileSystemModel*>(LocalView()->model()); }

    // Opens a folder and waits until the pane has read its `count` items.
    void Open(const QString& folder, int count)
    {
        W().SetLocalFolder(folder);
        ASSERT_TRUE(PumpUntil([&] { return LocalModel()->rowCount(LocalView()->rootIndex()) == count; }, 5000));
    }
    QModelIndex Item(const QString& path) { return LocalModel()->index(path); }
    void CtrlClick(const QModelIndex& i)
    {
        LocalView()->scrollTo(i);
        const QPoint p = LocalView()->visualRect(i).center();
        const QPoint g = LocalView()->viewport()->mapToGlobal(p);
        QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
        QApplication::sendEvent(LocalView()->viewport(), &press);
        QApplication::sendEvent(LocalView()->viewport(), &release);
    }
};

} // namespace

// A folder opened by double click was the selected item of its parent; it
// must not stay selected inside its own contents, where a delete or upload
// would take the whole folder along.
TEST_F(LocalPaneFlowTest, OpeningAFolderLeavesNothingOfThePreviousFolderSelected)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/Sub/a.txt", "a");
    WriteFile(dir.path() + "/Sub/b.txt", "b");
    OpenWindow();
    Open(dir.path(), 1);
    const QModelIndex sub = Item(dir.path() + "/Sub");
    ASSERT_TRUE(DoubleClickItem(LocalView(), sub));
    ASSERT_TRUE(PumpUntil([&] { return LocalModel()->rowCount(LocalView()->rootIndex()) == 2; }, 5000));
    EXPECT_QEQ(W().LocalFolder(), dir.path() + "/Sub");
    EXPECT_QEQ(W().SelectedLocalPaths(), QStringList());
    EXPECT_FALSE(A("acLocalDeleteFile")->isEnabled());

    // With nothing chosen the command refuses; nothing is deleted.
    Prompt.AnswerMessage(mrOk);
    A("acLocalDeleteFile")->trigger();
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Sub/a.txt"));

    // One file chosen with Ctrl+click: only that file goes.
    CtrlClick(Item(dir.path() + "/Sub/a.txt"));
    EXPECT_QEQ(W().SelectedLocalPaths(), QStringList{dir.path() + "/Sub/a.txt"});
    EXPECT_TRUE(A("acLocalDeleteFile")->isEnabled());
    Prompt.Clear();
    Prompt.AnswerMessage(mrYes);
    A("acLocalDeleteFile")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_FALSE(Prompt.Asked[0].Text.contains("2 items")) << Prompt.Asked[0].Text.toStdString();
    EXPECT_TRUE(Prompt.Asked[0].Text.contains("a.txt")) << Prompt.Asked[0].Text.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir.path() + "/Sub/a.txt"));
    EXPECT_TRUE(QFileInfo::exists(dir.path() + "/Sub/b.txt"));
}

// Items selected through the model but outside the folder shown never reach
// a command.
TEST_F(LocalPaneFlowTest, SelectionOutsideTheFolderShownIsIgnored)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/Sub/a.txt", "a");
    WriteFile(dir.path() + "/top.txt", "t");
    OpenWindow();
    Open(dir.path() + "/Sub", 1);
    // The parent folder's items are in the model too; select one behind the view's back.
    ASSERT_TRUE(PumpUntil([&] { return Item(dir.path() + "/top.txt").isValid(); }, 5000));
    LocalView()->selectionModel()->select(Item(dir.path() + "/top.txt"), QItemSelectionModel::Select);
    LocalView()->selectionModel()->select(Item(dir.path() + "/Sub/a.txt"), QItemSelectionModel::Select);
    EXPECT_QEQ(W().SelectedLocalPaths(), QStringList{dir.path() + "/Sub/a.txt"});
}

// The local commands follow the local selection from the start, whatever
// the connection; the transfer commands need both.
TEST_F(LocalPaneFlowTest, LocalCommandsFollowTheSelectionAtEveryMoment)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir dir;
    WriteFile(dir.path() + "/a.txt", "a");
    OpenWindow();
    Open(dir.path(), 1);
    const char* local[] = {"acLocalRename", "acLocalDeleteFile", "acCopyToFolder", "acMoveToFolder",
                           "acLocalEditFile"};
    auto expectLocal = [&](bool on, const char* when) {
        for (const char* n : local)
            EXPECT_EQ(A(n)->isEnabled(), on) << n << " " << when;
    };
    expectLocal(false, "at start");
    EXPECT_FALSE(A("UploadFilesAction")->isEnabled());

    LocalView()->selectionModel()->select(Item(dir.path() + "/a.txt"), QItemSelectionModel::Select);
    expectLocal(true, "selected, not connected");
    EXPECT_FALSE(A("UploadFilesAction")->isEnabled());

    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(W().RuzIveDarezi().Connected());
    expectLocal(true, "selected, connected");
    EXPECT_TRUE(A("UploadFilesAction")->isEnabled());
    EXPECT_TRUE(A("acMoveUp")->isEnabled());

    LocalView()->selectionModel()->clear();
    expectLocal(false, "nothing selected, connected");
    EXPECT_FALSE(A("UploadFilesAction")->isEnabled());
    LocalView()->selectionModel()->select(Item(dir.path() + "/a.txt"), QItemSelectionModel::Select);

    A("DisconnectAction")->trigger();
    expectLocal(true, "selected, after disconnect");
    EXPECT_FALSE(A("UploadFilesAction")->isEnabled());
}

// The pane: its vertical toolbar of local commands, icons in the list,
// size, type and date columns in the report style, the blue marker on the
// pane with the focus, and the remote list's page rule.
TEST_F(LocalPaneFlowTest, ToolbarColumnsAndActivePane)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/Sub/x", "");
    WriteFile(dir.path() + "/page.html", "<p>hi</p>");
    TFTPMainForm& w = OpenWindow();
    Open(dir.path(), 2);

    auto* bar = Child<QToolBar>(&w, "atbLocalDirectory");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->orientation(), Qt::Vertical);
    QStringList names;
    for (QAction* a : bar->actions())
        names << a->objectName();
    EXPECT_QEQ(names, QStringList({"acLocalOneLavelUp", "acMakeDirectory", "acLocalRename", "acLocalDeleteFile",
                                   "acCopyToFolder", "acMoveToFolder", "acLocalEditFile", "WinExplorerAction"}));
    for (QAction* a : bar->actions())
        EXPECT_FALSE(a->icon().isNull()) << a->objectName().toStdString();

    // Icons for folders and files.
    const QModelIndex sub = Item(dir.path() + "/Sub");
    const QModelIndex page = Item(dir.path() + "/page.html");
    ASSERT_TRUE(PumpUntil([&] { return !sub.data(Qt::DecorationRole).value<QIcon>().isNull(); }, 5000));
    EXPECT_FALSE(page.data(Qt::DecorationRole).value<QIcon>().isNull());

    // Report style: name, size, type and date.
    A("AsReportAction")->trigger();
    auto* report = Child<QTreeView>(&w, "ListViewReport");
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->isVisible());
    EXPECT_EQ(report->rootIndex(), LocalView()->rootIndex());
    EXPECT_GE(report->model()->columnCount(report->rootIndex()), 4);
    ASSERT_TRUE(PumpUntil([&] { return !page.siblingAtColumn(3).data().toString().isEmpty(); }, 5000));
    EXPECT_FALSE(page.siblingAtColumn(1).data().toString().isEmpty());
    EXPECT_QEQ(sub.siblingAtColumn(2).data().toString(), "Folder");
    EXPECT_FALSE(page.siblingAtColumn(2).data().toString().isEmpty());
    // One selection for both styles.
    EXPECT_EQ(report->selectionModel(), LocalView()->selectionModel());

    // The pane with the focus is marked; the remote list shows "Servers"
    // on top while not connected.
    auto* left = Child<QWidget>(&w, "LeftPanel");
    auto* right = Child<QWidget>(&w, "RightPanel");
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(report, &in);
    EXPECT_TRUE(left->property("activePane").toBool());
    EXPECT_FALSE(right->property("activePane").toBool());
    EXPECT_TRUE(left->styleSheet().contains("#0000ff"));
    auto* pages = Child<QTabWidget>(&w, "PageControl1");
    pages->setCurrentIndex(2);
    QApplication::sendEvent(RemoteView(), &in);
    EXPECT_TRUE(right->property("activePane").toBool());
    EXPECT_FALSE(left->property("activePane").toBool());
    EXPECT_TRUE(left->styleSheet().isEmpty());
    EXPECT_QEQ(pages->tabText(pages->currentIndex()), "Servers");
}

// The hint of the control under the mouse stays in the first panel.
TEST_F(LocalPaneFlowTest, HintsShowInTheFirstStatusPanel)
{
    TFTPMainForm& w = OpenWindow();
    QStatusTipEvent tip("Upload selected files on server");
    QApplication::sendEvent(&w, &tip);
    QCoreApplication::processEvents();
    EXPECT_QEQ(w.StatusPanelText(0), "Upload selected files on server");
    QStatusTipEvent none("");
    QApplication::sendEvent(&w, &none);
    EXPECT_QEQ(w.StatusPanelText(0), "");
}
