// The remote file operations and custom commands of the main window, driven
// through its actions, keys and menus against pyftpdlib and the scripted
// fake server.

#include "MainFlowFixture.h"
#include "TextFile.h"
#include "UrlOpener.h"

#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

using namespace flow;

namespace {

// The helpers work on the window that OpenWindow() has already made, so a test must open it before
// calling ConnectTo or Select. Their ASSERT checks end only the helper, not the test that called
// it.
class RemoteOpsFlowTest : public MainFlowTest {
protected:
    void ConnectTo(PyFtpdServer& server)
    {
        QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    }
    void Select(const QStringList& names)
    {
        // Rows are collected first and selected in one call, so a name that is not listed stops
        // the helper before the selection changes.
        QList<int> rows;
        for (const QString& n : names) {
            const int r = RowOf(n);
            ASSERT_GE(r, 0) << n.toStdString();
            rows << r;
        }
        W().SelectRemoteRows(rows);
    }
    // Separators come back as "-", so comparing the list also checks where they stand, or that
    // there are none.
    QStringList MenuTexts(QMenu* m)
    {
        QStringList out;
        for (QAction* a : m->actions())
            out << (a->isSeparator() ? QString("-") : a->text());
        return out;
    }
};

} // namespace

TEST_F(RemoteOpsFlowTest, ActionsKeysAndMenusReachTheCommands)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    // Tree holds a nested folder with a file in it, so deleting it later only succeeds if the
    // contents are removed as well.
    WriteFile(server.Root() + "/a.txt", "a");
    WriteFile(server.Root() + "/Tree/b/c.txt", "c");
    WriteFile(server.Root() + "/OLD.TXT", "o");
    OpenWindow();
    const std::pair<const char*, const char*> shortcuts[] = {
        {"DelAction", "F8"}, {"RenameAction", "F6"}, {"MkDirAction", "F7"}, {"PropertiesAction", "Alt+Return"}};
    for (const auto& [name, key] : shortcuts)
        EXPECT_EQ(A(name)->shortcut(), QKeySequence(key)) << name;
    // The remote list's pop-up menu holds the user's commands; the Tools menu
    // only the two commands.
    auto* popup = Child<QMenu>(Window.get(), "abServer");
    auto* command2 = Child<QMenu>(Window.get(), "Command2");
    ASSERT_TRUE(popup && command2);
    // A submenu appears among its parent's actions as its menuAction(), not as the menu itself.
    EXPECT_TRUE(popup->actions().contains(command2->menuAction()));
    EXPECT_QEQ(MenuTexts(Child<QMenu>(Window.get(), "Mycommand1")),
               QStringList({"Add my command", "Remove my command"}));
    for (const char* n : {"DelAction", "RenameAction", "AttrAction", "CommandActionAction", "RemoteSystemAction"})
        EXPECT_FALSE(A(n)->isEnabled()) << n;

    ConnectTo(server);
    EXPECT_TRUE(A("CommandActionAction")->isEnabled());
    // Nothing selected: delete asks nothing.
    W().SelectRemoteRows({});
    A("DelAction")->trigger();
    EXPECT_EQ(Prompt.Asked.size(), 1); // the connect dialog

    // The Delete key in the list deletes the selection after the question.
    Select({"Tree", "a.txt"});
    // The answer is set up before the key press, because the question comes up while the key is
    // being handled.
    Prompt.AnswerDialog(true);
    PressKey(RemoteView(), Qt::Key_Delete);
    // This has to be an ASSERT, since the next line reads entry 1; entry 0 is the connect dialog.
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked[1].Text, QString("Confirm File/Folder Delete"));
    EXPECT_FALSE(QFile::exists(server.Root() + "/a.txt"));
    EXPECT_FALSE(QFileInfo::exists(server.Root() + "/Tree"));
    EXPECT_QEQ(Names(), QStringList({"OLD.TXT"}));
    EXPECT_FALSE(TreePaths().contains("/Tree"));

    // Rename and make folder apply the name case setting to typed names.
    A("LowerCaseAction1")->trigger();
    // The typed "NEW.TXT" must arrive as new.txt and "Pics" as pics, while the file being renamed
    // is still picked by its upper-case name.
    Select({"OLD.TXT"});
    Prompt.AnswerInput(true, "NEW.TXT");
    A("RenameAction")->trigger();
    Prompt.AnswerInput(true, "Pics");
    A("MkDirAction")->trigger();
    EXPECT_TRUE(QFile::exists(server.Root() + "/new.txt"));
    EXPECT_TRUE(QFileInfo(server.Root() + "/pics").isDir());

    // The properties window's View and Execute run the main window's commands.
    Platform::TUrlRecorder urls; // Execute opens the downloaded copy
    int views = 0, executes = 0;
    // Counting the main window's own actions shows that the dialog's buttons go through them
    // rather than doing the work separately.
    QObject::connect(A("ViewAction"), &QAction::triggered, [&] { ++views; });
    QObject::connect(A("ExecuteAction"), &QAction::triggered, [&] { ++executes; });
    for (const char* button : {"ViewButton", "ExecButton"}) {
        Select({"new.txt"});
        Prompt.AnswerDialogWith([button](QDialog& dlg) {
            dlg.findChild<QAbstractButton*>(button)->click();
            // Returns the result the click left in the dialog, not a fixed one.
            return dlg.result();
        });
        A("PropertiesAction")->trigger();
    }
    EXPECT_EQ(views, 1);
    EXPECT_EQ(executes, 1);
    // Two buttons were clicked but just one URL is opened: View does not go through the recorder.
    ASSERT_EQ(urls.Opened.size(), 1);
    EXPECT_TRUE(urls.Opened.first().toLocalFile().endsWith("/Temp/new.txt"));
    EXPECT_QEQ(Prompt.Asked.last().Caption, QString("OneFilePropertiesForm"));
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(RemoteOpsFlowTest, CustomCommandRemoteSystemAndMyCommandsOnTheWire)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 10, "f.txt"));
    fake.SetDefaultReply("200 OK\r\n");
    // Written before the window opens, so that its menu starts with these three commands.
    TextFile::WriteLines(File("Quote.dat"), {"SITE ONE", "SITE TWO", "SITE THREE"});
    OpenWindow();
    // Without a connection a saved command only says so.
    auto* command2 = Child<QMenu>(Window.get(), "Command2");
    // The saved commands start at index 3 of the menu: 3 is SITE ONE, 4 is SITE TWO.
    command2->actions().at(3)->trigger();
    EXPECT_QEQ(Prompt.Asked.last().Text, QString("Client has not connected to server"));

    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    // Marks where the login traffic ends, so that the comparison below covers only what the
    // actions send.
    const int before = int(fake.Commands().size());

    Prompt.AnswerDialog(true, {{"CommandEdit", "NOOP"}, {"ParamEdit", ""}});
    A("CommandActionAction")->trigger();
    QString memo;
    Prompt.AnswerDialogWith([&](QDialog& dlg) {
        // The text is copied out while the dialog still exists; the check follows once the action
        // has returned.
        memo = dlg.findChild<QPlainTextEdit*>("InfoMemo")->toPlainText();
        return int(QDialog::Accepted);
    });
    A("RemoteSystemAction")->trigger();
    EXPECT_QEQ(memo, QString(" UNIX Type: L8"));
    command2->actions().at(4)->trigger(); // SITE TWO

    // Remove the second command, add one with an "&", keep them at close.
    Prompt.AnswerDialogWith([](QDialog& dlg) {
        // Rows count from 0, so row 1 is SITE TWO, and SITE ONE and SITE THREE stay.
        dlg.findChild<QListWidget*>("CommandList")->setCurrentRow(1);
        return int(QDialog::Accepted);
    });
    A("RemoveMyCommandAction")->trigger();
    Prompt.AnswerInput(true, "SITE A&B");
    A("AddMyCommandAction")->trigger();
    // The new command is the last entry. Qt menus read "&" as a shortcut mark, so sending it shows
    // that the character survives.
    command2->actions().last()->trigger();

    QStringList sent;
    const QList<QByteArray> all = fake.Commands();
    for (int i = before; i < all.size(); ++i)
        sent << QString::fromUtf8(all[i]);
    // The empty parameter leaves a space after NOOP, and the remote system action accounts for
    // both SYST lines. SITE ONE is absent because it was chosen before the connection.
    EXPECT_QEQ(sent, QStringList({"NOOP ", "SYST", "SYST", "SITE TWO", "SITE A&B"}));
    CloseWindow();
    // Read only after the window has closed. NOOP, typed for one use, is not among the saved
    // commands.
    EXPECT_QEQ(TextFile::ReadLines(File("Quote.dat")), QStringList({"SITE ONE", "SITE THREE", "SITE A&B"}));
}
