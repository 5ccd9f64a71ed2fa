/*
 * Drives the projects pane through its command methods and checks the tree, the messages, the log
 * and the files that result. The fixture joins a pane to named actions and to a host whose
 * prompter gives prepared answers, so an answer has to be queued before the command that asks for
 * it. Most tests begin by loading projects.dat from the program folder, which the tests share and
 * the fixture clears of that file. The upload tests also start a local FTP server, run the wizard
 * from inside a dialog answer and compare the files that arrive in the server's root.
 */
#include "EditProgFileForm.h"
#include "ProgramFolder.h"
#include "ProjectsFile.h"
#include "ProjectsPane.h"
#include "PyFtpdServer.h"
#include "SessionTestHost.h"
#include "UploadWizardForm.h"
#include "UrlOpener.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Gives the tree as parent[child,child], such as P[sub[deep],inP]. It shows text and nesting only,
// so a node's kind has to be checked separately.
QString Shape(const QStandardItem* parent)
{
    QStringList parts;
    for (int r = 0; r < parent->rowCount(); ++r) {
        const QStandardItem* c = parent->child(r);
        parts << c->text() + (c->rowCount() ? "[" + Shape(c) + "]" : QString());
    }
    return parts.join(',');
}

// Object names by which the pane looks up its actions. The lookup gives null for a name that is
// not in this list.
const char* const ProjectActions[] = {"NewProjectAction",  "CreateProjectFolderAction", "AddProjectFolderAction",
                                      "AddProjFileAction", "EditProjFileAction",        "DelProjFileAction",
                                      "UploadAction"};

// Files go up as binary; a test may act while a file goes up.
struct PaneHost : SessionTestHost {
    void ChooseTransferType(const QString&) override
    {
        // The argument is ignored and every file goes as binary, so random bytes can be compared
        // after an upload without any change of line ends.
        Ftp.SetBinary(true);
        Ftp.TypeSet();
    }
    bool TransferFile(const TFileTransfer& t) override
    {
        // Runs before the real transfer, while the pane's upload call has not yet returned. This
        // lets a test press another command in the middle of an upload.
        if (DuringTransfer)
            DuringTransfer();
        return SessionTestHost::TransferFile(t);
    }
    // Empty unless a test sets it; it is called once for each transfer.
    std::function<void()> DuringTransfer;
};

class ProjectsPaneTest : public ::testing::Test {
protected:
    ProjectsPaneTest()
    {
        for (const char* n : ProjectActions) {
            auto* a = new QAction(n, &Owner);
            a->setObjectName(n);
            Actions[n] = a;
        }
        // The actions are in the map before the pane is built, so the lookup can find them from
        // the first call on. The lambda reads the map anew at each call.
        Pane = std::make_unique<TProjectsPane>(Host, *Host.Session, [this](const QString& n) { return Actions.value(n); });
        // A file left by an earlier test would take the place of the default project in tests that
        // load without writing one.
        QFile::remove(Platform::ProgramFile("projects.dat"));
    }
    void Select(QStandardItem* item)
    {
        // Null means that nothing is selected. The current index and the selection are separate
        // states of a Qt view, so both are cleared.
        Pane->View()->setCurrentIndex(item ? item->index() : QModelIndex());
        if (!item)
            Pane->View()->clearSelection();
    }
    QString Tree() { return Shape(Pane->Model().invisibleRootItem()); }
    // Texts of the prompts of kind "message" in the order they were shown, which includes the
    // question asked before a delete. Clearing the prompter makes the count start again at 0.
    QStringList Messages() const
    {
        QStringList m;
        for (const auto& a : Host.Prompter.Asked)
            if (a.Kind == "message")
                m << a.Text;
        return m;
    }

    QObject Owner;
    QMap<QString, QAction*> Actions;
    PaneHost Host;
    // Declared last and so destroyed first, while the host, the session and the actions it was
    // given still exist.
    std::unique_ptr<TProjectsPane> Pane;
};

} // namespace

TEST_F(ProjectsPaneTest, LoadsTheDefaultProjectOrTheFileAndSavesIt)
{
    QStringList log;
    // No projects.dat exists here, so the load gives the single default project. The list passed
    // in receives the steps of the load.
    Pane->LoadProjects(&log);
    EXPECT_EQ(S(Tree()), "My Home Page");
    EXPECT_EQ(log, QStringList({"Load projects.dat", "Update Projects Icons"}));
    EXPECT_TRUE(Actions["EditProjFileAction"]->isEnabled());

    // An empty file: an empty tree, the editing commands off until New project.
    WriteFile(Platform::ProgramFile("projects.dat"), "");
    Pane->LoadProjects();
    EXPECT_EQ(S(Tree()), "");
    for (const char* n : {"CreateProjectFolderAction", "AddProjectFolderAction", "AddProjFileAction",
                          "EditProjFileAction", "DelProjFileAction"})
        EXPECT_FALSE(Actions[n]->isEnabled()) << n;
    EXPECT_TRUE(Actions["NewProjectAction"]->isEnabled());
    // Queued before the click, because the prompt takes its answer while the command runs.
    Host.Prompter.AnswerInput(true, "Site");
    Pane->ButtonProgFilderClick();
    EXPECT_TRUE(Actions["DelProjFileAction"]->isEnabled());

    // A damaged file: the message, and what came before it stays.
    WriteFile(Platform::ProgramFile("projects.dat"), "a\r\n\tb\r\n\t\t\tc\r\n");
    Pane->LoadProjects();
    EXPECT_EQ(S(Tree()), "a[b]");
    // value(0) gives an empty text when no message came, so the check fails instead of reading
    // past the end.
    EXPECT_EQ(Messages().value(0), "Invalid level (3) for item \"c\"");

    // Two projects of one name and a path with parentheses have to come back byte for byte. Only a
    // "(" in a name needs the marked form, so these lines stay plain.
    const QByteArray bytes = "P\r\n\tx.htm (/w/x (1).htm)\r\n\tsub\r\n\t\ty (/w/sub/y)\r\nP\r\n";
    WriteFile(Platform::ProgramFile("projects.dat"), bytes);
    Pane->LoadProjects();
    EXPECT_TRUE(Pane->SaveProjects());
    EXPECT_EQ(ReadFile(Platform::ProgramFile("projects.dat")), bytes);
}

TEST_F(ProjectsPaneTest, AFileThatDidNotLoadWholeIsNeverLost)
{
    // Damaged: the whole file is kept beside it (numbered when that name is
    // taken) before the part that loaded is written at close.
    const QString path = Platform::ProgramFile("projects.dat");
    const QByteArray damaged = "a\r\n\tb\r\n\t\t\tc\r\nd\r\n";
    // Copies from an earlier run would shift the numbering that the loop expects.
    QFile::remove(path + ".damaged");
    QFile::remove(path + ".damaged.1");
    // The first pass creates ".damaged"; the second finds that name taken and has to use
    // ".damaged.1".
    for (const char* copy : {".damaged", ".damaged.1"}) {
        WriteFile(path, damaged);
        Pane->LoadProjects();
        EXPECT_EQ(ReadFile(path + copy), damaged) << copy;
        EXPECT_TRUE(Host.LogHas("projects.dat did not load whole; the file is kept as " + path + copy)) << copy;
        EXPECT_TRUE(Pane->SaveProjects());
        // Loading stopped at c, so a and b are all that is written. The line d survives only in
        // the kept copy, which is why the copy must exist before the save.
        EXPECT_EQ(ReadFile(path), QByteArray("a\r\n\tb\r\n"));
    }

    // Unreadable (here a folder of that name): the user is told, and it is
    // not written over at close; the reason names the file.
    QFile::remove(path);
    // A folder cannot be read as a file whatever rights the user has. The inner folder shows
    // afterwards that the save did not replace it.
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
    Host.Prompter.Clear();
    Pane->LoadProjects();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith("projects.dat could not be read (")) << S(Messages()[0]);
    QString why;
    EXPECT_FALSE(Pane->SaveProjects(&why));
    EXPECT_TRUE(why.contains("could not be read")) << S(why);
    EXPECT_TRUE(QFileInfo(path + "/inside").isDir());
    // The fixture removes projects.dat as a file, which does not work on a folder, so it would
    // stay in the way of later tests.
    QDir(path).removeRecursively();

    // A write that fails gives the file and the reason; nothing is left behind.
    QTemporaryDir dir;
    WriteFile(dir.path() + "/plain", "x");
    const QByteArray home = qgetenv("ROVEVU_HOME");
    // The program folder now lies below a plain file, so neither it nor a file in it can be
    // created.
    qputenv("ROVEVU_HOME", QFile::encodeName(dir.path() + "/plain/program"));
    Pane->LoadProjects();
    why.clear();
    EXPECT_FALSE(Pane->SaveProjects(&why));
    // The variable belongs to the whole process, and later tests need the usual program folder
    // again.
    qputenv("ROVEVU_HOME", home);
    EXPECT_FALSE(why.trimmed().isEmpty()); // the reason the system gave
}

TEST_F(ProjectsPaneTest, EditingCommands)
{
    WriteFile(Platform::ProgramFile("projects.dat"), "P\r\n\tsub\r\n\t\tdeep\r\n");
    Pane->LoadProjects();
    QStandardItem* p = Pane->Model().item(0);
    // These pointers refer to items that the model owns. They stay usable through renames and
    // additions, but not after a delete that takes the item or a node above it.
    QStandardItem* sub = p->child(0);

    // Create folder: nothing selected gives the empty-tree message; a project
    // or its child gets a new top-level node; a deeper node one under the
    // grandparent.
    Select(nullptr);
    Pane->AddFolderButtonClick();
    EXPECT_EQ(Messages().value(0), "You must create new project");
    Select(p);
    Host.Prompter.AnswerInput(true, "top1");
    Pane->AddFolderButtonClick();
    // deep lies under sub, and sub under P, so the new folder becomes the second child of P.
    Select(sub->child(0));
    Host.Prompter.AnswerInput(true, "inP");
    Pane->AddFolderButtonClick();
    EXPECT_EQ(S(Tree()), "P[sub[deep],inP],top1");

    // Names that the file cannot hold, and a folder without a name, are refused.
    Host.Prompter.Clear();
    Host.Prompter.AnswerInput(true, " lead");
    Pane->ButtonProgFilderClick();
    Host.Prompter.AnswerInput(true, "");
    Pane->AddFolderButtonClick();
    EXPECT_EQ(Messages(), QStringList({"A name may not begin with a blank or a TAB",
                                       "A folder or file name may not be empty"}));
    EXPECT_EQ(S(Tree()), "P[sub[deep],inP],top1");

    // Edit: a folder renamed to a text with "(" stays a folder.
    Select(sub);
    Host.Prompter.AnswerDialog(true, {{"FileName", "page (/tmp/page.htm)"}});
    Pane->EditProjButtonClick();
    EXPECT_EQ(S(sub->text()), "page (/tmp/page.htm)");
    // The new text has the form of a file's text, yet the kind set when the node was made must
    // hold.
    EXPECT_FALSE(ProjectNode::IsFile(*sub));
    Host.Prompter.AnswerDialog(true, {{"FileName", "sub"}});
    Pane->EditProjButtonClick();
    EXPECT_EQ(S(sub->text()), "sub");
    // Still the two refusals from before, so neither rename raised a message.
    EXPECT_EQ(Messages().size(), 2);
    Host.Prompter.AnswerFile("/tmp/page.htm");
    Pane->AddFileButtonClick();
    // sub was selected when the file was added, so it comes after deep as the second child.
    QStandardItem* file = sub->child(1);
    ASSERT_NE(file, nullptr);
    Select(file);
    // The form must open with the node's text already split into name and path. Only the name is
    // changed here, so the path has to come through as it was.
    Host.Prompter.AnswerDialogWith([&](QDialog& d) {
        auto& f = static_cast<TEditProgFileForm&>(d);
        EXPECT_EQ(S(f.FileName()->text()), "page.htm");
        EXPECT_EQ(S(f.LocalPathEdit()->text()), "/tmp/page.htm");
        EXPECT_TRUE(f.LocalPathEdit()->isEnabled());
        f.FileName()->setText("index.htm");
        return int(QDialog::Accepted);
    });
    Pane->EditProjButtonClick();
    EXPECT_EQ(S(file->text()), "index.htm (/tmp/page.htm)");

    // An empty name is refused on entry for a file or a folder (the dialog
    // stays open and says why); a project may be nameless.
    struct Empty {
        QStandardItem* node;
        bool refused;
    };
    // The last entry is top1, a top-level node and therefore a project, for which the empty name
    // is accepted.
    for (const Empty& e : {Empty{file, true}, Empty{sub, true}, Empty{Pane->Model().item(1), false}}) {
        const QString before = e.node->text();
        Host.Prompter.Clear();
        Select(e.node);
        Host.Prompter.AnswerDialog(true, {{"FileName", ""}});
        Pane->EditProjButtonClick();
        EXPECT_EQ(Messages(), e.refused ? QStringList({"A folder or file name may not be empty"}) : QStringList())
            << S(before);
        EXPECT_EQ(S(e.node->text()), e.refused ? S(before) : "") << S(before);
    }
    // Gives the project its name back, as the tree checks below expect top1.
    Pane->Model().item(1)->setText("top1");

    // Delete asks with the node's text; Cancel keeps it, OK removes the subtree.
    Select(file);
    // Cleared before the answers are queued, so that message 0 is the first delete question.
    Host.Prompter.Clear();
    Host.Prompter.AnswerMessage(mrCancel);
    Pane->DeleteButtonClick();
    Host.Prompter.AnswerMessage(mrOk);
    Pane->DeleteButtonClick();
    EXPECT_EQ(Messages().value(0), "Do you really want to delete selected item - \"index.htm (/tmp/page.htm)\"");
    EXPECT_EQ(S(Tree()), "P[sub[deep],inP],top1");
    Select(sub);
    Host.Prompter.AnswerMessage(mrOk);
    Pane->DeleteButtonClick();
    EXPECT_EQ(S(Tree()), "P[inP],top1");
    Select(nullptr);
    Pane->DeleteButtonClick();
    Pane->EditProjButtonClick();
    // The three messages skipped are the delete questions: file cancelled, file confirmed, sub
    // confirmed. With nothing selected no question is asked, only the refusal is shown.
    EXPECT_EQ(Messages().mid(3), QStringList({"Have no selected file or folder", "Have not selected files"}));
}

TEST_F(ProjectsPaneTest, AddFolderTakesTheWholeSubtreeInThePaneOrder)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/b.txt", "b");
    WriteFile(dir.path() + "/A.txt", "a");
    WriteFile(dir.path() + "/.hidden", "h");
    WriteFile(dir.path() + "/zdir/in.txt", "i");
    QDir(dir.path()).mkpath("adir");
    Pane->LoadProjects();
    Select(Pane->Model().item(0));
    Host.Prompter.AnswerFile(dir.path());
    Pane->AddFolderClick();
    const QString d = dir.path();
    // The contents go straight under the project, without a node for the chosen folder itself.
    // Folders come before files, the empty adir is kept and .hidden is left out.
    EXPECT_EQ(S(Tree()), S("My Home Page[adir,zdir[in.txt (" + d + "/zdir/in.txt)],A.txt (" + d + "/A.txt),b.txt (" +
                           d + "/b.txt)]"));
    // An empty path stands for a choice that was cancelled.
    Host.Prompter.AnswerFile(QString());
    Pane->AddFolderClick();
    Select(nullptr);
    Host.Prompter.AnswerFile(d + "/b.txt");
    Pane->AddFileButtonClick();
    // With nothing selected the file becomes a top-level node, here the second after the default
    // project.
    EXPECT_EQ(S(Pane->Model().item(1)->text()), S("b.txt (" + d + "/b.txt)"));
}

TEST_F(ProjectsPaneTest, DroppedLocalItemsGoUnderTheSelectedNode)
{
    QTemporaryDir dir;
    WriteFile(dir.path() + "/site/index.htm", "i");
    WriteFile(dir.path() + "/site/img/a.gif", "a");
    WriteFile(dir.path() + "/one.txt", "1");
    Pane->LoadProjects();
    // The pane asks this callback for the paths when the drop happens; the drop itself carries
    // only an index.
    Pane->SelectedLocalPaths = [&] { return QStringList({dir.path() + "/site", dir.path() + "/one.txt"}); };
    Select(Pane->Model().item(0));
    // The invalid index names no target row, so the selected project receives the items. Unlike
    // Add folder, a dropped folder becomes a node of its own, here site.
    Pane->DropLocalItems(QModelIndex());
    const QString d = dir.path();
    EXPECT_EQ(S(Tree()), S("My Home Page[site[img[a.gif (" + d + "/site/img/a.gif)],index.htm (" + d +
                           "/site/index.htm)],one.txt (" + d + "/one.txt)]"));
}

TEST_F(ProjectsPaneTest, WizardPages)
{
    TUploadWizardForm& w = Pane->Wizard();
    w.Prepare({"One", "Two"}, Platform::ProgramFile("l.dat"));
    // This holds only while l.dat is absent, which is why the test removes its picture at the end.
    EXPECT_FALSE(w.PictureShown());
    auto* next = w.findChild<QPushButton*>("NextButton");
    auto* back = w.findChild<QPushButton*>("BackButton");
    EXPECT_EQ(S(next->text()), "Next >>");
    EXPECT_FALSE(back->isEnabled());
    w.NextButtonClick();
    EXPECT_EQ(S(next->text()), "Upload");
    EXPECT_TRUE(back->isEnabled());
    // No row is chosen, so the wizard shows the message and stays on the second page; Back then
    // leads to the first.
    w.NextButtonClick();
    EXPECT_EQ(Messages(), QStringList({"Not have selected progect"}));
    w.BackButtonClick();
    EXPECT_EQ(S(next->text()), "Next >>");

    QImage img(20, 40, QImage::Format_RGB32);
    img.fill(Qt::blue);
    // The format is named because Qt cannot tell it from the ending .dat.
    ASSERT_TRUE(img.save(Platform::ProgramFile("l.dat"), "BMP"));
    w.Prepare({"One"}, Platform::ProgramFile("l.dat"));
    EXPECT_TRUE(w.PictureShown());
    QFile::remove(Platform::ProgramFile("l.dat"));
}

TEST_F(ProjectsPaneTest, UploadThroughTheWizardUploadsEveryProjectOfThatName)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(Host.Connect(server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    QTemporaryDir dir;
    WriteFile(dir.path() + "/one.txt", "1");
    WriteFile(dir.path() + "/two.txt", "2");
    // The rows are Twin, Other, Twin. The first Twin holds a file directly and the second holds
    // one in a folder, so the two uploads can be told apart on the server.
    const QByteArray data = "Twin\r\n\tone.txt (" + dir.path().toUtf8() + "/one.txt)\r\nOther\r\nTwin\r\n\tsub\r\n\t\ttwo.txt (" +
                            dir.path().toUtf8() + "/two.txt)\r\n";
    WriteFile(Platform::ProgramFile("projects.dat"), data);
    QFile::remove(Platform::ProgramFile("Twin.htm"));
    Pane->LoadProjects();
    Pane->NameCase = [] { return 0; };
    // Runs in place of the user while the dialog is open. The first Next leads to the project list
    // and the second starts the upload.
    Host.Prompter.AnswerDialogWith([](QDialog& d) {
        auto& w = static_cast<TUploadWizardForm&>(d);
        w.findChild<QRadioButton*>("RadioButton4")->setChecked(true);
        w.NextButtonClick();
        auto* list = w.findChild<QListWidget*>("ProjectView");
        // Row 2 is the second Twin. The upload goes by name, so the first Twin must go up as well.
        list->setCurrentRow(2);
        w.NextButtonClick();
        // Returning the form's own result, not a fixed Accepted, means that a wizard that refused
        // to finish starts no upload.
        return w.result();
    });
    // Records the addresses that the upload opens, so it has to exist before the command is
    // called.
    Platform::TUrlRecorder urls;
    Pane->UploadProjectButtonClick();
    EXPECT_EQ(ReadFile(server.Root() + "/one.txt"), QByteArray("1"));
    EXPECT_EQ(ReadFile(server.Root() + "/sub/two.txt"), QByteArray("2"));
    EXPECT_EQ(Host.LogLines.count("Upload complate"), 2);
    ASSERT_EQ(urls.Opened.size(), 2);
    EXPECT_EQ(S(urls.Opened[0].toLocalFile()), S(Platform::ProgramFile("Twin.htm")));
    // On an empty list the index is -1 and value gives an empty text, so the check fails without a
    // fault.
    EXPECT_EQ(S(Host.Sounds.value(Host.Sounds.size() - 1)), "TransferSound");
}

TEST_F(ProjectsPaneTest, NamesWithParenthesesGoUpAndTheListIsReadAfterwards)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(Host.Connect(server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    QTemporaryDir dir;
    const QString d = dir.path();
    WriteFile(d + "/Program Files (x86)/photo (1).jpg", RandomBytes(5000, 4));
    WriteFile(d + "/top (2).txt", RandomBytes(300, 5));
    Pane->LoadProjects();
    Select(Pane->Model().item(0));
    Host.Prompter.AnswerFile(d);
    Pane->AddFolderClick();
    const QString shape = "My Home Page[Program Files (x86)[photo (1).jpg (" + d +
                          "/Program Files (x86)/photo (1).jpg)],top (2).txt (" + d + "/top (2).txt)]";
    // Stops here if the tree is wrong, because the code below takes the project's children by
    // number.
    ASSERT_EQ(S(Tree()), S(shape));

    // Through the file and back, each keeps its kind and parts.
    ASSERT_TRUE(Pane->SaveProjects());
    Pane->LoadProjects();
    EXPECT_EQ(S(Tree()), S(shape));
    // Fetched after the reload, since loading builds new items and an earlier pointer would not
    // belong to this tree.
    QStandardItem* project = Pane->Model().item(0);
    EXPECT_FALSE(ProjectNode::IsFile(*project->child(0)));
    EXPECT_TRUE(ProjectNode::IsFile(*project->child(1)));
    EXPECT_EQ(S(ProjectNode::Name(*project->child(1))), "top (2).txt");

    // Deleting, or a second upload, while the upload runs is refused;
    // afterwards deleting works.
    QFile::remove(Platform::ProgramFile("My Home Page.htm"));
    // The hook runs for both files. Each time it selects the project, tries a delete and tries a
    // second upload, which gives four messages in all.
    Host.DuringTransfer = [&] {
        Select(project);
        Pane->DeleteButtonClick();
        Pane->UploadProjectButtonClick();
    };
    Host.Prompter.Clear();
    Host.Prompter.AnswerDialogWith([](QDialog& dlg) {
        auto& w = static_cast<TUploadWizardForm&>(dlg);
        w.findChild<QRadioButton*>("RadioButton2")->setChecked(true);
        w.NextButtonClick();
        w.findChild<QListWidget*>("ProjectView")->setCurrentRow(0);
        w.NextButtonClick();
        return w.result();
    });
    Platform::TUrlRecorder urls;
    Pane->UploadProjectButtonClick();
    // The hook refers to local variables of this test and would also act on any later transfer.
    Host.DuringTransfer = nullptr;
    EXPECT_EQ(ReadFile(server.Root() + "/Program Files (x86)/photo (1).jpg"),
              ReadFile(d + "/Program Files (x86)/photo (1).jpg"));
    EXPECT_EQ(ReadFile(server.Root() + "/top (2).txt"), ReadFile(d + "/top (2).txt"));
    const QStringList refusals = {"A project is being uploaded. Items can be deleted when the upload has ended.",
                                  "A project is being uploaded. Another upload can start when it has ended."};
    // One pair of refusals for each of the two files. No delete question is among them, so the
    // refusal comes before the pane asks.
    EXPECT_EQ(Messages(), refusals + refusals);
    EXPECT_EQ(Pane->Model().rowCount(), 1);
    // The list shows the folder as the upload left it.
    EXPECT_EQ(Host.Captions(), QStringList({"Program Files (x86)", "top (2).txt"}));

    // The hook left the project selected, so the delete needs only its confirmation.
    Host.Prompter.AnswerMessage(mrOk);
    Pane->DeleteButtonClick();
    EXPECT_EQ(Pane->Model().rowCount(), 0);
}
