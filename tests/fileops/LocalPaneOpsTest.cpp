/*
 * The tests drive TLocalPaneOps through a fake host whose plain fields stand for the pane's
 * folder, selection and connection. A scripted prompt hands out answers queued beforehand and
 * records what was asked. A typical test writes files under a temporary folder, sets the host's
 * fields, queues an answer, calls one command, and then checks the questions, the host's counters
 * and the tree on disk. Answers must be queued before the command runs. The recorded questions
 * pile up until Prompt.Clear(), so a test with several stages clears between them when it counts
 * questions.
 */
#include "DblClickForm.h"
#include "LocalPaneOps.h"

#include "DblClickChoice.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "TestSupport.h"
#include "UrlOpener.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Every entry under `root`, relative, sorted.
QStringList Tree(const QString& root)
{
    QStringList out;
    const QDir dir(root);
    // System is in the filter because Qt leaves out links whose target is missing without it.
    // Hidden brings in dot files, so a stray entry of either kind shows up in a comparison.
    const QStringList names = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                            QDir::Name);
    for (const QString& n : names) {
        out << n;
        // isDir() follows links, so a link to a folder needs its own check. It is listed as one
        // entry but not entered, which keeps outside contents out of the result and stops a link
        // to a parent from recursing.
        if (QFileInfo(dir.filePath(n)).isDir() && !QFileInfo(dir.filePath(n)).isSymLink()) {
            for (const QString& sub : Tree(dir.filePath(n)))
                out << n + "/" + sub;
        }
    }
    return out;
}

class TTestHost : public ILocalPaneHost {
public:
    QString Folder;
    QStringList Selected;
    bool IsConnected = false;
    bool Renaming = false;
    int Uploads = 0;
    int Cleared = 0;
    int FolderSets = 0;
    QStringList Log;
    // When true, StartProgram only notes the call and reports success. When false, the call goes
    // on to the base class, which really starts the program.
    bool RecordStarts = true;
    QList<QStringList> Started; // program, then arguments

    QString LocalFolder() const override { return Folder; }
    void SetLocalFolder(const QString& path) override
    {
        Folder = path;
        // Counting the calls lets a test tell a folder that was set again to the same path from
        // one that was never set.
        ++FolderSets;
    }
    QStringList SelectedLocalPaths() const override { return Selected; }
    void ClearLocalSelection() override { ++Cleared; }
    bool LocalRenaming() const override { return Renaming; }
    bool Connected() const override { return IsConnected; }
    void UploadSelected() override { ++Uploads; }
    void LogLine(const QString& line) override { Log << line; }
    bool StartProgram(const QString& program, const QStringList& arguments) override
    {
        if (!RecordStarts)
            return ILocalPaneHost::StartProgram(program, arguments);
        // The program is put in front of its arguments, so one list comparison covers the whole
        // start, including the number of arguments.
        Started << (QStringList{program} + arguments);
        return true;
    }
};

class LocalPaneOpsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp keeps the test body from running, so no test works on an empty
        // root path.
        ASSERT_TRUE(m_dir.isValid());
        Root = m_dir.path();
        // The pane's folder sits one level below the temporary root. Anything a command creates
        // beside it, as "../x" would, can then be seen by listing Root.
        Work = Root + "/work";
        QDir().mkpath(Work);
        Host.Folder = Work;
        IPrompt::SetInstance(&Prompt);
    }
    void TearDown() override
    {
        // Prompt is a member of the fixture and dies with it, so the shared pointer has to be
        // dropped first. Otherwise it would dangle into the next test.
        IPrompt::SetInstance(nullptr);
    }

    QString W(const QString& rel) const { return Work + "/" + rel; }

    // The one question asked was an error box holding `part`.
    void ExpectOneError(const QString& part)
    {
        // This ASSERT protects the index below, but it returns only from this helper; the calling
        // test goes on. Exactly one question is demanded, so a refusal that came after an input
        // box would fail here too.
        ASSERT_EQ(Prompt.Asked.size(), 1);
        EXPECT_EQ(Prompt.Asked[0].Kind, "message");
        EXPECT_EQ(Prompt.Asked[0].Caption, "Error");
        EXPECT_TRUE(Prompt.Asked[0].Text.contains(part)) << Prompt.Asked[0].Text.toStdString();
    }

    QTemporaryDir m_dir;
    QString Root;
    QString Work;
    TTestHost Host;
    TScriptedPrompt Prompt;
    // Members are built in the order they are declared, so Host has to stand above Ops, which
    // takes it in its constructor.
    TLocalPaneOps Ops{Host};
};

TEST_F(LocalPaneOpsTest, DirectoryUpShowsTheParentAndStopsAtTheRoot)
{
    QDir().mkpath(W("a/b"));
    Host.Folder = W("a/b");
    Ops.acLocalOneLavelUpExecute();
    EXPECT_EQ(Host.Folder, W("a"));
    Host.Folder = "/";
    // The first climb went through the setter and was counted, so the counter starts again here.
    // At "/" the command must not call the setter at all, not even with the same path.
    Host.FolderSets = 0;
    Ops.acLocalOneLavelUpExecute();
    EXPECT_EQ(Host.Folder, "/");
    EXPECT_EQ(Host.FolderSets, 0);
}

TEST_F(LocalPaneOpsTest, MakeFolderTypedNames)
{
    // Both slashes separate levels, and each level is created: "a\b\c" gives a, a/b and a/b/c. A
    // typed path is refused as a whole if it is absolute or has an empty, "." or ".." part, so
    // "a/./b" does not even leave "a" behind.
    struct {
        QString Typed;
        QStringList Created; // empty: refused with a message
    } cases[] = {
        {"new", {"new"}},
        {"x/y", {"x", "x/y"}},
        {"a\\b\\c", {"a", "a/b", "a/b/c"}},
        {"with space", {"with space"}},
        {"", {}},
        {".", {}},
        {"..", {}},
        {"../x", {}},
        {"a/../../x", {}},
        {"a/./b", {}},
        {"a//b", {}},
        {"/tmp/abs", {}},
        {"\\abs", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        // Each case starts from an empty folder; otherwise "a" left by one case would show up in
        // the tree of the next.
        QDir(Work).removeRecursively();
        QDir().mkpath(Work);
        Prompt.Clear();
        Prompt.AnswerInput(true, c.Typed);
        Ops.acMakeDirectoryExecute();
        ASSERT_GE(Prompt.Asked.size(), 1);
        EXPECT_EQ(Prompt.Asked[0].Caption, "Make a new folder");
        EXPECT_EQ(Prompt.Asked[0].Text, "Enter new floder name");
        EXPECT_EQ(Tree(Work), c.Created);
        // The same expectation is checked from one level higher to catch folders made outside
        // Work. For "x/y" the list is work, work/x, work/x/y; for a refused name it is just work.
        EXPECT_EQ(Tree(Root), QStringList{"work"} + [&] {
            QStringList l;
            for (const QString& s : c.Created)
                l << "work/" + s;
            return l;
        }());
        if (c.Created.isEmpty()) {
            // A refusal makes two questions, the input box and then the error box. Success asks
            // only the first.
            ASSERT_EQ(Prompt.Asked.size(), 2);
            EXPECT_EQ(Prompt.Asked[1].Caption, "Error");
        } else {
            EXPECT_EQ(Prompt.Asked.size(), 1);
        }
    }
}

TEST_F(LocalPaneOpsTest, MakeFolderNeverFollowsALinkOutOfTheFolder)
{
    QDir().mkpath(Root + "/outside");
    QDir().mkpath(W("inner"));
    ASSERT_TRUE(QFile::link(Root + "/outside", W("out")));
    ASSERT_TRUE(QFile::link(W("inner"), W("in")));
    // The typed text has no ".." and is relative, so it passes as a name. Only resolving the link
    // shows that the new folder would land in Root/outside.
    Prompt.AnswerInput(true, "out/new");
    Ops.acMakeDirectoryExecute();
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_TRUE(Prompt.Asked[1].Text.contains("outside")) << Prompt.Asked[1].Text.toStdString();
    EXPECT_TRUE(Tree(Root + "/outside").isEmpty());

    // a link that stays inside is followed like any folder
    Prompt.Clear();
    Prompt.AnswerInput(true, "in/new");
    Ops.acMakeDirectoryExecute();
    EXPECT_EQ(Prompt.Asked.size(), 1);
    // The folder typed as "in/new" is looked for under inner, the link's target.
    EXPECT_TRUE(QFileInfo(W("inner/new")).isDir());
}

TEST_F(LocalPaneOpsTest, MakeFolderCancelOrExistingFolder)
{
    Prompt.AnswerInput(false);
    Ops.acMakeDirectoryExecute();
    EXPECT_TRUE(Tree(Work).isEmpty());
    // One question means that cancelling the input box ends the command without an error box.
    EXPECT_EQ(Prompt.Asked.size(), 1);

    QDir().mkpath(W("there"));
    Prompt.Clear();
    Prompt.AnswerInput(true, "there");
    Ops.acMakeDirectoryExecute();
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_TRUE(Prompt.Asked[1].Text.contains("already exists"));
}

TEST_F(LocalPaneOpsTest, RenameTypedNames)
{
    // Typing the old name again is neither a rename nor an error. Separators are refused here,
    // unlike for a new folder, so a rename cannot move the item elsewhere.
    struct {
        QString Typed;
        QString NewName; // empty: nothing renamed
        bool Message;
    } cases[] = {
        {"g.txt", "g.txt", false}, {"f.txt", "", false}, {"", "", true},     {".", "", true},
        {"..", "", true},          {"../x", "", true},   {"a/b", "", true},  {"a\\b", "", true},
        {"/tmp/x", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed.toStdString());
        QDir(Work).removeRecursively();
        // Work has just been removed, so this relies on WriteFile creating the missing folder.
        WriteFile(W("f.txt"), "content");
        // With folder "a" in place, "a/b" would be a possible target for a move. The refusal
        // therefore comes from the separator and not from a missing folder.
        QDir().mkpath(W("a"));
        Host.Selected = {W("f.txt")};
        Prompt.Clear();
        Prompt.AnswerInput(true, c.Typed);
        Ops.acLocalRenameExecute();
        ASSERT_GE(Prompt.Asked.size(), 1);
        EXPECT_EQ(Prompt.Asked[0].Caption, "Rename files");
        EXPECT_EQ(Prompt.Asked[0].Text, "Enter new file/floder name");
        const QString name = c.NewName.isEmpty() ? QString("f.txt") : c.NewName;
        // "a" sorts before both f.txt and g.txt, so the same literal order fits renamed and
        // unchanged cases.
        EXPECT_EQ(Tree(Work), (QStringList{"a", name}));
        EXPECT_EQ(ReadFile(W(name)), "content");
        EXPECT_EQ(Tree(Root).size(), 3); // work, work/a, work/<name>
        EXPECT_EQ(Prompt.Asked.size(), c.Message ? 2 : 1);
    }
}

TEST_F(LocalPaneOpsTest, RenameOffersTheNameAndRefusesWithoutOneSelection)
{
    WriteFile(W("f.txt"), "1");
    WriteFile(W("g.txt"), "2");
    // No answer is queued for this call or the one with two files: the selection is checked before
    // the name is asked for, so the error box is the only question.
    Ops.acLocalRenameExecute();
    ExpectOneError("Select file or directory");

    Prompt.Clear();
    Host.Selected = {W("f.txt"), W("g.txt")};
    Ops.acLocalRenameExecute();
    ExpectOneError("only one");

    Prompt.Clear();
    Host.Selected = {W("f.txt")};
    Prompt.AnswerInput(false);
    Ops.acLocalRenameExecute();
    EXPECT_EQ(Tree(Work), (QStringList{"f.txt", "g.txt"}));

    // an existing name is never replaced
    Prompt.Clear();
    Prompt.AnswerInput(true, "g.txt");
    Ops.acLocalRenameExecute();
    // The contents are compared, not just the names, because they prove that each file is still
    // the one written at the start.
    EXPECT_EQ(ReadFile(W("f.txt")), "1");
    EXPECT_EQ(ReadFile(W("g.txt")), "2");
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_TRUE(Prompt.Asked[1].Text.contains("already exists"));
}

TEST_F(LocalPaneOpsTest, DeleteTwoItemsWithOneConfirmation)
{
    Ops.acLocalDeleteFileExecute();
    ExpectOneError("Select file or directory");

    WriteFile(W("f.txt"), "1");
    WriteFile(W("dir/g.txt"), "2");
    WriteFile(W("keep.txt"), "3");
    Host.Selected = {W("f.txt"), W("dir")};
    // While a rename is going on in the pane, delete returns without a question even though two
    // items are selected. The four entries left are dir, dir/g.txt, f.txt and keep.txt.
    Host.Renaming = true;
    Prompt.Clear();
    Ops.acLocalDeleteFileExecute();
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    EXPECT_EQ(Tree(Work).size(), 4);

    Host.Renaming = false;
    // A single Yes is queued for a file and a folder with contents, so a second confirmation would
    // show in the count below.
    Prompt.AnswerMessage(mrYes);
    Ops.acLocalDeleteFileExecute();
    EXPECT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Tree(Work), QStringList{"keep.txt"});
    // The count runs from the start of the test, so it also shows that the two earlier calls,
    // without a selection and during a rename, did not clear the selection.
    EXPECT_EQ(Host.Cleared, 1);
}

TEST_F(LocalPaneOpsTest, CopyAndMoveToAChosenFolder)
{
    WriteFile(W("f.txt"), "file");
    WriteFile(W("dir/g.txt"), "g");
    QDir().mkpath(Root + "/dest");

    // Copy and move share their refusals, so both run through the same checks by member pointer.
    // The destination stays empty in both rounds.
    for (auto run : {&TLocalPaneOps::acCopyToFolderExecute, &TLocalPaneOps::acMoveToFolderExecute}) {
        Prompt.Clear();
        Host.Selected.clear();
        (Ops.*run)();
        ExpectOneError("Select file or directory");

        Prompt.Clear();
        Host.Selected = {W("f.txt"), W("dir")};
        // A null file name stands for closing the folder window without a choice.
        Prompt.AnswerFile(QString()); // cancelled
        (Ops.*run)();
        ASSERT_EQ(Prompt.Asked.size(), 1);
        EXPECT_EQ(Prompt.Asked[0].Kind, "folder");
        EXPECT_EQ(Prompt.Asked[0].Caption, "Select Directory");
        EXPECT_TRUE(Tree(Root + "/dest").isEmpty());
    }

    Prompt.Clear();
    // The selection of f.txt and dir is still the one set in the loop. After the copy, source and
    // destination hold the same tree; after the move, Work is empty.
    Prompt.AnswerFile(Root + "/dest");
    Ops.acCopyToFolderExecute();
    EXPECT_EQ(Tree(Root + "/dest"), (QStringList{"dir", "dir/g.txt", "f.txt"}));
    EXPECT_EQ(Tree(Work), (QStringList{"dir", "dir/g.txt", "f.txt"}));

    // The whole destination goes, not only its contents, so the move below has no name clashes and
    // has to create the folder itself.
    QDir(Root + "/dest").removeRecursively();
    Prompt.AnswerFile(Root + "/dest");
    Ops.acMoveToFolderExecute();
    EXPECT_EQ(ReadFile(Root + "/dest/f.txt"), "file");
    EXPECT_EQ(ReadFile(Root + "/dest/dir/g.txt"), "g");
    EXPECT_TRUE(Tree(Work).isEmpty());
}

TEST_F(LocalPaneOpsTest, EditorCommandWithRecordedStart)
{
    const QString editor = Platform::ProgramFile("DurEDADErudoz");
    // The editor's path does not come from the temporary folder, so a leftover must be removed for
    // the "not found" branch, and the test removes its own copy at the end.
    QFile::remove(editor);
    WriteFile(W("page.html"), "<p>");
    Host.Selected = {W("page.html")};
    Ops.acLocalEditFileExecute();
    ExpectOneError("\"DurEDADErudoz\" was not found");
    EXPECT_TRUE(Host.Started.isEmpty());

    WriteFile(editor, "#!/bin/sh\n");
    QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
    Prompt.Clear();
    // With two items selected, only the first is started. The second path does not exist on disk,
    // and this brings no error.
    Host.Selected = {W("page.html"), W("other.html")};
    Ops.acLocalEditFileExecute();
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    ASSERT_EQ(Host.Started.size(), 1);
    EXPECT_EQ(Host.Started[0], (QStringList{editor, W("page.html")}));

    // a folder is not handed to the editor
    QDir().mkpath(W("folder"));
    Host.Selected = {W("folder")};
    Ops.acLocalEditFileExecute();
    ExpectOneError("Select a file to edit");
    EXPECT_EQ(Host.Started.size(), 1);
    QFile::remove(editor);
}

TEST_F(LocalPaneOpsTest, EditorCommandStartsTheStandInProgram)
{
    const QString editor = Platform::ProgramFile("DurEDADErudoz");
    const QString out = Root + "/edited.txt";
    // The script writes its first argument to a ".part" file and then renames it. The test waits
    // for the final name, so it cannot read a half-written file. printf adds no line end, so the
    // contents can be compared with the path directly.
    WriteFile(editor, QString("#!/bin/sh\nprintf '%s' \"$1\" > '%1.part' && mv '%1.part' '%1'\n").arg(out).toUtf8());
    QFile::setPermissions(editor, QFile::permissions(editor) | QFileDevice::ExeOwner);
    // The spaces and the "&" would split or cut the path if it went through a shell command line.
    // The full path in the output proves that it arrived as one argument.
    const QString file = W("my page & more.html");
    WriteFile(file, "<p>");
    Host.Selected = {file};
    Host.RecordStarts = false;
    Ops.acLocalEditFileExecute();
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    // The program runs in its own process, so its result appears some time after the command
    // returns. Events are pumped until then, up to a limit.
    EXPECT_TRUE(PumpUntil([&] { return QFileInfo::exists(out); }, 10000));
    EXPECT_EQ(QString::fromUtf8(ReadFile(out)), file);
    QFile::remove(editor);
}

TEST_F(LocalPaneOpsTest, FileManagerOpensTheCurrentFolder)
{
    {
        // The recorder lives in its own block so that it is gone before the failing one below is
        // created.
        Platform::TUrlRecorder recorder;
        Ops.WindowsExplorer1Click();
        EXPECT_EQ(recorder.Opened, QList<QUrl>{QUrl::fromLocalFile(Work)});
        EXPECT_TRUE(Prompt.Asked.isEmpty());
    }
    // A recorder built with false makes the opening fail, which the command must report in an
    // error box.
    Platform::TUrlRecorder failing(false);
    Ops.WindowsExplorer1Click();
    ExpectOneError("file manager");
}

TEST_F(LocalPaneOpsTest, DblClickFormShowsTheSharedChoice)
{
    TDblClickForm& form = Ops.DblClickForm();
    EXPECT_EQ(form.windowTitle(), "Run parameters");
    auto* pages = form.findChild<QTabWidget*>();
    ASSERT_NE(pages, nullptr);
    EXPECT_EQ(pages->count(), 1);
    EXPECT_EQ(pages->tabText(0), "Double click");
    EXPECT_NE(form.findChild<QLabel*>("WhatLabel"), nullptr);
    EXPECT_EQ(form.findChild<QLabel*>("WhatLabel")->text(), "What you want?");
    EXPECT_EQ(form.findChild<QRadioButton*>("UploadRadioButton")->text(), "Upload selected");
    EXPECT_EQ(form.findChild<QRadioButton*>("ExecuteRadioButton")->text(), "Run selected program");
    EXPECT_EQ(form.findChild<QCheckBox*>("AlwaysDo")->text(), "Always do selected");

    // The values are AlwaysDo, Upload, Run in that order. They change after the form has been
    // created, so the buttons match only if the form takes over the current choice by the time it
    // is shown.
    Ops.DblClickChoice() = {false, false, true};
    Prompt.AnswerDialogWith([](QDialog& d) {
        EXPECT_TRUE(d.findChild<QRadioButton*>("ExecuteRadioButton")->isChecked());
        EXPECT_FALSE(d.findChild<QCheckBox*>("AlwaysDo")->isChecked());
        d.reject();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(IPrompt::Instance().ExecModal(form), QDialog::Rejected);
}

TEST_F(LocalPaneOpsTest, DoubleClickFlow)
{
    WriteFile(W("f.txt"), "x");
    QDir().mkpath(W("dir"));
    struct TCase {
        const char* Name;
        QStringList Selected;
        bool Connected;
        TDblClickChoice Before;
        int Dialog; // -1: none expected, 0: cancelled, 1: OK
        QMap<QString, QVariant> Fields;
        int Uploads;
        int Opened;
        TDblClickChoice After;
    };
    const TDblClickChoice uploadAsk{false, true, false};
    const TDblClickChoice runAlways{true, false, true};
    const TDblClickChoice uploadAlways{true, true, false};
    // The connection is checked before the stored choice: without one, the file is opened even
    // when the choice is to always upload. An empty selection or a folder does nothing. A
    // confirmed choice is remembered even without AlwaysDo, while a cancelled one is dropped
    // although the other button was picked.
    const TCase cases[] = {
        {"nothing selected", {}, true, uploadAsk, -1, {}, 0, 0, uploadAsk},
        {"a folder", {W("dir")}, true, uploadAsk, -1, {}, 0, 0, uploadAsk},
        {"not connected opens", {W("f.txt")}, false, uploadAlways, -1, {}, 0, 1, uploadAlways},
        {"always upload", {W("f.txt")}, true, uploadAlways, -1, {}, 1, 0, uploadAlways},
        {"always run", {W("f.txt")}, true, runAlways, -1, {}, 0, 1, runAlways},
        {"asked, cancelled", {W("f.txt")}, true, uploadAsk, 0, {{"ExecuteRadioButton", true}}, 0, 0, uploadAsk},
        {"asked, upload", {W("f.txt")}, true, uploadAsk, 1, {}, 1, 0, uploadAsk},
        {"asked, run", {W("f.txt")}, true, uploadAsk, 1, {{"ExecuteRadioButton", true}}, 0, 1, {false, false, true}},
        {"asked, always upload",
         {W("f.txt")},
         true,
         {false, false, true},
         1,
         {{"UploadRadioButton", true}, {"AlwaysDo", true}},
         1,
         0,
         uploadAlways},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new recorder for each case starts its list empty, so the number of opened files
        // belongs to that case alone.
        Platform::TUrlRecorder recorder;
        Prompt.Clear();
        Host.Uploads = 0;
        Host.Selected = c.Selected;
        Host.IsConnected = c.Connected;
        Ops.DblClickChoice() = c.Before;
        if (c.Dialog >= 0)
            Prompt.AnswerDialog(c.Dialog == 1, c.Fields);
        Ops.ListViewDblClick();
        EXPECT_EQ(Prompt.Asked.size(), c.Dialog >= 0 ? 1 : 0);
        if (c.Dialog >= 0) {
            EXPECT_EQ(Prompt.Asked[0].Caption, "DblClickForm");
            EXPECT_EQ(Prompt.Asked[0].Text, "Run parameters");
            // This guards the table itself: a misspelt field name in a case would otherwise go
            // unnoticed.
            EXPECT_TRUE(Prompt.Asked[0].MissingFields.isEmpty());
        }
        EXPECT_EQ(Host.Uploads, c.Uploads);
        EXPECT_EQ(recorder.Opened.size(), c.Opened);
        if (c.Opened) {
            EXPECT_EQ(recorder.Opened[0], QUrl::fromLocalFile(W("f.txt")));
        }
        const TDblClickChoice& now = Ops.DblClickChoice();
        EXPECT_EQ(now.AlwaysDo, c.After.AlwaysDo);
        EXPECT_EQ(now.Upload, c.After.Upload);
        EXPECT_EQ(now.Run, c.After.Run);
    }
}

TEST(LocalEnablingTest, Table)
{
    struct {
        int Selected;
        bool Connected;
        bool Local;
        // An empty value means that the transfer actions are left as they are, which is the result
        // without a connection. With a connection they are switched on or off by the selection.
        std::optional<bool> Transfer;
    } cases[] = {
        {0, false, false, std::nullopt},
        {1, false, true, std::nullopt},
        {3, false, true, std::nullopt},
        {0, true, false, false},
        {1, true, true, true},
        {2, true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Selected << " " << c.Connected);
        const TLocalEnabling e = TLocalPaneOps::LocalEnabling(c.Selected, c.Connected);
        for (bool b : {e.acLocalRename, e.acLocalDeleteFile, e.acCopyToFolder, e.acMoveToFolder, e.acLocalEditFile})
            EXPECT_EQ(b, c.Local);
        for (const auto& t : {e.UploadFilesAction, e.acMoveUp, e.ScheduleUploadAction, e.CompressAction})
            EXPECT_EQ(t, c.Transfer);
    }
}

TEST(LocalEnablingTest, AppliedToNamedActions)
{
    QObject root;
    QStringList names = {"acLocalRename",  "acLocalDeleteFile", "acCopyToFolder",       "acMoveToFolder",
                         "acLocalEditFile", "UploadFilesAction", "acMoveUp", "ScheduleUploadAction",
                         "CompressAction"};
    QMap<QString, QAction*> actions;
    for (const QString& n : names) {
        // The actions are children of root and carry object names, since root and the names are
        // what ApplyLocalEnabling has to find them by. Root also deletes them.
        auto* a = new QAction(n, &root);
        a->setObjectName(n);
        actions[n] = a;
    }
    TLocalPaneOps::ApplyLocalEnabling(TLocalPaneOps::LocalEnabling(0, false), root);
    EXPECT_FALSE(actions["acLocalRename"]->isEnabled());
    EXPECT_FALSE(actions["acLocalEditFile"]->isEnabled());
    EXPECT_TRUE(actions["UploadFilesAction"]->isEnabled()); // left as it was
    TLocalPaneOps::ApplyLocalEnabling(TLocalPaneOps::LocalEnabling(0, true), root);
    EXPECT_FALSE(actions["UploadFilesAction"]->isEnabled());
    EXPECT_FALSE(actions["CompressAction"]->isEnabled());
    TLocalPaneOps::ApplyLocalEnabling(TLocalPaneOps::LocalEnabling(2, true), root);
    for (QAction* a : actions)
        EXPECT_TRUE(a->isEnabled()) << a->objectName().toStdString();
}

class BookmarkTest : public LocalPaneOpsTest {
protected:
    void SetUp() override
    {
        LocalPaneOpsTest::SetUp();
        Menu.addAction("Add");
        Menu.addAction("Delete");
        Menu.addSeparator();
        // The menu is handed over only after its three fixed entries exist, because they are named
        // by this call. Bookmarks therefore start at index 3.
        Ops.ConnectBookmarkMenu(Menu);
    }
    QAction* Item(int i) { return Menu.actions().at(i); }
    QMenu Menu;
};

TEST_F(BookmarkTest, AddTwiceThenDeleteRemovesBoth)
{
    EXPECT_EQ(Item(0)->objectName(), "Add1");
    EXPECT_EQ(Item(1)->objectName(), "Delete1");
    EXPECT_EQ(Item(2)->objectName(), "N2");
    QDir().mkpath(W("other"));
    // Adding the same folder twice keeps two entries; there is no check for duplicates.
    Item(0)->trigger();
    Item(0)->trigger();
    Host.Folder = W("other");
    Item(0)->trigger();
    EXPECT_EQ(TLocalPaneOps::Bookmarks(Menu), (QStringList{Work, Work, W("other")}));

    Host.Folder = Work;
    // Delete works on the folder shown in the pane, not on a picked entry, and removes each
    // bookmark equal to it. Three fixed entries and one bookmark remain.
    Item(1)->trigger();
    EXPECT_EQ(TLocalPaneOps::Bookmarks(Menu), QStringList{W("other")});
    EXPECT_EQ(Menu.actions().size(), 4);
    EXPECT_EQ(Item(0)->text(), "Add");

    // a folder that is not bookmarked: nothing removed
    Host.Folder = Root;
    Item(1)->trigger();
    EXPECT_EQ(TLocalPaneOps::Bookmarks(Menu), QStringList{W("other")});
    EXPECT_TRUE(Prompt.Asked.isEmpty());
}

TEST_F(BookmarkTest, ClickingABookmarkShowsItsFolder)
{
    const QString amp = W("Tom & Jerry");
    QDir().mkpath(amp);
    QDir().mkpath(W("plain"));
    TLocalPaneOps::AppendBookmark(Menu, amp);
    Menu.addAction(W("plain")); // as read from the file before this class knew the menu
    // A single "&" would be taken as a shortcut mark in a menu, so it is doubled in the text. The
    // click and the list must still give the path with one "&".
    EXPECT_EQ(Item(3)->text(), W("Tom && Jerry"));

    Item(3)->trigger();
    EXPECT_EQ(Host.Folder, amp);
    // This entry was added directly to the menu after it was connected, so clicks have to be
    // handled for the menu and not only for entries made by AppendBookmark.
    Item(4)->trigger();
    EXPECT_EQ(Host.Folder, W("plain"));
    EXPECT_EQ(TLocalPaneOps::Bookmarks(Menu), (QStringList{amp, W("plain")}));
    EXPECT_TRUE(Prompt.Asked.isEmpty());
}

TEST_F(BookmarkTest, ABookmarkOfAMissingFolderLeavesTheFolderAsItWas)
{
    TLocalPaneOps::AppendBookmark(Menu, W("gone"));
    Item(3)->trigger();
    EXPECT_EQ(Host.Folder, Work);
    // A zero count shows that the missing folder is found out before the host is touched, not set
    // first and then taken back.
    EXPECT_EQ(Host.FolderSets, 0);
    ExpectOneError(QString("Error setting path: \"%1\"").arg(W("gone")));
}

} // namespace
