// Both wizards through the main window against pyftpdlib: local items packed
// and uploaded, the archive on the server read by unzip and bsdtar; a remote
// archive downloaded and unpacked into the chosen folder, kept or deleted.

#include "ArchiveCommands.h"
#include "CompressWizardForm.h"
#include "DecompressWizardForm.h"
#include "MainFlowFixture.h"
#include "MessageBForm.h"
#include "ZipArchive.h"

#include <QCheckBox>
#include <QLocale>
#include <QFileSystemModel>
#include <QListView>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>

using namespace flow;

namespace {

// False when the tool cannot start, runs longer than 60 seconds, crashes or returns non-zero. The
// exit code means something only after a normal exit, so that is checked first.
bool RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The ASSERTs leave only this function: the test is marked as failed, but the caller runs on with
// its next step.
void Click(QWidget& root, const char* name)
{
    auto* b = root.findChild<QAbstractButton*>(QString::fromLatin1(name));
    ASSERT_NE(b, nullptr) << name;
    ASSERT_TRUE(b->isEnabled()) << name;
    b->click();
}

// Adds the steps both wizards need. A test prepares its files, calls Connect, which also opens the
// window, and only then looks up a wizard, since Wizard searches among the children of that
// window.
class WizardFlowTest : public MainFlowTest {
protected:
    void Connect(PyFtpdServer& server)
    {
        OpenWindow();
        QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        // The connection is made while events are being processed, so the test pumps them for up
        // to 10 seconds instead of checking once.
        ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
        A("NoCaseAction")->trigger();
    }
    void SelectAllLocal(const QString& folder, int count)
    {
        W().SetLocalFolder(folder);
        auto* list = Child<QListView>(Window.get(), "ListView");
        auto* model = qobject_cast<QFileSystemModel*>(list->model());
        // QFileSystemModel reads a folder in the background. Selecting before all `count` rows
        // have arrived would pack only a part of them.
        ASSERT_TRUE(PumpUntil([&] { return model->rowCount(list->rootIndex()) == count; }, 5000));
        A("SelectAllLocalAction")->trigger();
    }
    template <class T>
    T& Wizard(const char* name)
    {
        T* w = Window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr);
        return *w;
    }
};

} // namespace

// Runs the wizard three times on one window: with a chosen archive folder, with the Temp location
// and a password, and cancelled. The wizard is the same object each time, so what one run leaves
// in its fields is there in the next.
TEST_F(WizardFlowTest, CompressAndUploadPacksTheSelectionAndUploadsTheArchive)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, kept;
    // Random bytes hardly compress, the repeated text below compresses very well, and the empty
    // file two levels down checks nested folders and zero length.
    WriteFile(src.path() + "/one.bin", RandomBytes(70000, 1));
    WriteFile(src.path() + "/Folder/two.txt", QByteArray("two\n").repeated(5000));
    WriteFile(src.path() + "/Folder/Deeper/empty", "");
    Connect(server);

    // Nothing selected: said, and no wizard.
    W().SetLocalFolder(src.path());
    Prompt.Clear();
    // Triggering a disabled action does nothing, so it is enabled by hand to reach the check for
    // an empty selection.
    A("CompressAction")->setEnabled(true);
    A("CompressAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Have not selected files");
    EXPECT_QEQ(Prompt.Asked[0].Caption, "Error!");
    Prompt.Clear();

    // The count is 2 because only the top level is listed: one.bin and Folder.
    SelectAllLocal(src.path(), 2);
    EXPECT_TRUE(A("CompressAction")->isEnabled());
    auto& wizard = Wizard<TCompressWizardForm>("CompressWizardForm");
    // Starts at -1, a value the bar should not show, so the check for 0 below also proves that the
    // callback got this far.
    int finalBar = -1;
    // Only queued here; the callback runs when the trigger below opens the wizard, and it plays
    // the user from the first page to Finish.
    Prompt.AnswerDialogWith([&](QDialog& d) {
        EXPECT_QEQ(d.windowTitle(), "Compression wizard");
        EXPECT_EQ(wizard.CurrentPage(), 0);
        EXPECT_FALSE(Child<QPushButton>(&d, "BackButton")->isEnabled());
        EXPECT_QEQ(wizard.ArchiveNameEdit()->text(), "archive.zip");
        EXPECT_EQ(wizard.PassEdit()->echoMode(), QLineEdit::Password);
        wizard.ArchiveNameEdit()->setText("packed.zip");
        Click(d, "NextButton");
        EXPECT_EQ(wizard.CurrentPage(), 1);
        // The folder field opens up only after the SaveArchiv click that follows.
        EXPECT_FALSE(wizard.ZIPDirectoryEdit()->isEnabled());
        wizard.SaveArchiv()->click();
        wizard.ZIPDirectoryEdit()->setText(kept.path());
        Click(d, "NextButton"); // packs
        // Packing happens inside the click, which goes from page 1 straight to page 3, counted
        // from 0.
        EXPECT_EQ(wizard.CurrentPage(), 3);
        EXPECT_QEQ(Child<QPushButton>(&d, "NextButton")->text(), "Finish");
        finalBar = wizard.AllFilesBar()->value();
        Click(d, "NextButton");
        return d.result();
    });
    A("CompressAction")->trigger();
    // An answer left over would mean that the wizard never opened and that none of the checks in
    // the callback ran.
    EXPECT_EQ(Prompt.Unanswered(), 0);
    EXPECT_EQ(finalBar, 0); // back to 0 after packing

    const QString archive = kept.path() + "/packed.zip";
    ASSERT_TRUE(QFileInfo::exists(archive)); // kept in the chosen folder
    const QString uploaded = server.Root() + "/packed.zip";
    ASSERT_TRUE(QFileInfo::exists(uploaded));
    // Equal bytes show that the upload changed nothing; the two outside tools then show that the
    // archive can be read by more than the program's own code.
    EXPECT_EQ(ReadBytes(uploaded), ReadBytes(archive));
    EXPECT_TRUE(RunTool("unzip", {"-tq", uploaded}));
    QTemporaryDir viaTar;
    ASSERT_TRUE(RunTool("bsdtar", {"-xf", uploaded, "-C", viaTar.path()}));
    EXPECT_QEQ(TreeList(viaTar.path()), TreeList(src.path()));
    EXPECT_TRUE(Names().contains("packed.zip")); // list read again

    // Again with the Temp location and a password: a new archive in Temp.
    Prompt.AnswerDialogWith([&](QDialog& d) {
        wizard.ArchiveNameEdit()->setText("secret.zip");
        wizard.PassEdit()->setText("pw");
        Click(d, "NextButton");
        // The first run left this switched on, so one click turns it off and the archive goes to
        // Temp.
        wizard.SaveArchiv()->click(); // off
        Click(d, "NextButton");
        Click(d, "NextButton");
        return d.result();
    });
    A("CompressAction")->trigger();
    const QString temp = File("Temp/secret.zip");
    ASSERT_TRUE(QFileInfo::exists(temp));
    EXPECT_EQ(ReadBytes(server.Root() + "/secret.zip"), ReadBytes(temp));
    QTemporaryDir viaTar2;
    ASSERT_TRUE(RunTool("bsdtar", {"--passphrase=pw", "-xf", server.Root() + "/secret.zip", "-C", viaTar2.path()}));
    EXPECT_QEQ(TreeList(viaTar2.path()), TreeList(src.path()));

    // Cancelled wizard: nothing goes up.
    const QStringList before = Names();
    Prompt.AnswerDialog(false);
    A("CompressAction")->trigger();
    EXPECT_QEQ(Names(), before);
}

// Goes through the cases in order on one connection and one wizard: not kept, kept, wrong
// password, Skip, Rename and nothing selected. The order matters, as each run starts from the
// fields and the local folder the one before it left behind.
TEST_F(WizardFlowTest, DownloadAndDecompressUnpacksIntoTheChosenFolder)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, local, target, kept;
    WriteFile(src.path() + "/data/a.txt", "alpha\n");
    WriteFile(src.path() + "/data/sub/b.bin", RandomBytes(200000, 3));
    {
        // Packed straight into the server's folder before Connect, so the first listing already
        // contains remote.zip.
        TZipArchive zip;
        ASSERT_TRUE(zip.Pack({src.path() + "/data"}, server.Root() + "/remote.zip", "pw"));
    }
    Connect(server);
    W().SetLocalFolder(local.path());
    auto& wizard = Wizard<TDecompressWizardForm>("DecompressWizardForm");

    // Not kept: unpacked with its folders, the downloaded archive deleted.
    W().SelectRemoteRows({RowOf("remote.zip")});
    Prompt.AnswerDialogWith([&](QDialog& d) {
        EXPECT_QEQ(d.windowTitle(), "Decompression wizard");
        wizard.DirectoryEdit1()->setText(target.path());
        Click(d, "NextButton");
        wizard.PassEdit()->setText("pw");
        Click(d, "NextButton");
        // Download and unpacking both take place inside the click above, so the answer to the
        // confirmation has to be queued before the action is triggered.
        EXPECT_EQ(wizard.CurrentPage(), 3);
        Click(d, "NextButton");
        return d.result();
    });
    Prompt.AnswerMessage(mrOk); // download confirmation
    A("DecompressAction")->trigger();
    EXPECT_EQ(Prompt.Unanswered(), 0);
    // The source folder holds just "data", which is what was packed, so the two trees must match
    // as a whole.
    EXPECT_QEQ(TreeList(target.path()), TreeList(src.path()));
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/remote.zip"));

    // Kept in a folder of its own, which the local pane then shows; an empty
    // target means that folder.
    W().SelectRemoteRows({RowOf("remote.zip")});
    Prompt.AnswerDialogWith([&](QDialog& d) {
        // The field still holds the target of the first run and must be emptied. The password is
        // not typed again: this run relies on the wizard still holding "pw".
        wizard.DirectoryEdit1()->clear();
        Click(d, "NextButton");
        wizard.SaveArchiv()->click();
        wizard.ZIPDirectoryEdit()->setText(kept.path());
        Click(d, "NextButton");
        Click(d, "NextButton");
        return d.result();
    });
    Prompt.AnswerMessage(mrOk);
    A("DecompressAction")->trigger();
    EXPECT_EQ(ReadBytes(kept.path() + "/remote.zip"), ReadBytes(server.Root() + "/remote.zip"));
    EXPECT_QEQ(W().LocalFolder(), kept.path());
    EXPECT_EQ(ReadBytes(kept.path() + "/data/sub/b.bin"), RandomBytes(200000, 3));

    // A wrong password: said, nothing unpacked, the wizard stays on page 2.
    QTemporaryDir other;
    // The run before moved the local pane to `kept`, where a remote.zip now lies; staying there
    // would bring up the overwrite dialog.
    W().SetLocalFolder(local.path());
    W().SelectRemoteRows({RowOf("remote.zip")});
    QString said;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        wizard.DirectoryEdit1()->setText(other.path());
        Click(d, "NextButton");
        wizard.SaveArchiv()->click(); // off
        wizard.PassEdit()->setText("wrong");
        Click(d, "NextButton");
        EXPECT_EQ(wizard.CurrentPage(), 1);
        // The wizard stays open after the error, so the callback has to close it itself.
        d.reject();
        return d.result();
    });
    // Message answers are used in the order they are queued: the confirmation comes before the
    // download, the error after it.
    Prompt.AnswerMessage(mrOk);  // download confirmation
    Prompt.AnswerMessage(mrOk);  // the error
    A("DecompressAction")->trigger();
    ASSERT_FALSE(Prompt.Asked.isEmpty());
    EXPECT_TRUE(Prompt.Asked.last().Text.contains("Wrong password")) << Prompt.Asked.last().Text.toStdString();
    EXPECT_TRUE(QDir(other.path()).isEmpty());

    // A local file of that name gets the overwrite dialog of every download.
    // Skip unpacks the file that is there and never deletes it; Rename brings
    // the archive down under the new name and unpacks that.
    QTemporaryDir mine, mineOut, renamedOut;
    // The local archive has other content and no password, so the file that comes out tells which
    // of the two archives was unpacked: m.txt for the local one, data/sub/b.bin for the server's.
    WriteFile(mine.path() + "/m.txt", "mine");
    {
        TZipArchive zip;
        ASSERT_TRUE(zip.Pack({mine.path() + "/m.txt"}, local.path() + "/remote.zip", ""));
    }
    const QByteArray own = ReadBytes(local.path() + "/remote.zip");
    W().SetLocalFolder(local.path());
    auto unpackInto = [&](const QString& folder) {
        // `folder` is captured by value because the callback runs only after unpackInto has
        // returned. "pw" is typed again since the run before left "wrong" in the field.
        Prompt.AnswerDialogWith([&, folder](QDialog& d) {
            wizard.DirectoryEdit1()->setText(folder);
            Click(d, "NextButton");
            wizard.PassEdit()->setText("pw");
            Click(d, "NextButton");
            Click(d, "NextButton");
            return d.result();
        });
        Prompt.AnswerMessage(mrOk); // download confirmation
    };
    W().SelectRemoteRows({RowOf("remote.zip")});
    Prompt.Clear();
    unpackInto(mineOut.path());
    Prompt.AnswerDialog(true, {{TMessageBForm::ButtonName(oaSkip), true}});
    A("DecompressAction")->trigger();
    EXPECT_EQ(Prompt.Unanswered(), 0);
    // The wizard and the download confirmation are the other two questions, which makes the
    // overwrite dialog the third, at index 2.
    ASSERT_EQ(Prompt.Asked.size(), 3);
    EXPECT_QEQ(Prompt.Asked[2].Caption, "MessageBForm");
    EXPECT_TRUE(Prompt.Asked[2].Answered);
    // Neither the download nor the clean-up afterwards may touch the user's own file.
    EXPECT_EQ(ReadBytes(local.path() + "/remote.zip"), own);
    EXPECT_EQ(ReadBytes(mineOut.path() + "/m.txt"), "mine");

    W().SetLocalFolder(local.path());
    W().SelectRemoteRows({RowOf("remote.zip")});
    Prompt.Clear();
    unpackInto(renamedOut.path());
    Prompt.AnswerDialog(true, {{TMessageBForm::ButtonName(oaRename), true}});
    // Choosing Rename leads to an input box for the new name, which needs an answer of its own.
    Prompt.AnswerInput(true, "fetched.zip");
    A("DecompressAction")->trigger();
    EXPECT_EQ(Prompt.Unanswered(), 0);
    EXPECT_EQ(ReadBytes(local.path() + "/remote.zip"), own);
    EXPECT_EQ(ReadBytes(renamedOut.path() + "/data/sub/b.bin"), RandomBytes(200000, 3));
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/fetched.zip")); // not kept: deleted after unpacking

    // No remote item selected: said, no wizard.
    Prompt.Clear();
    W().SelectRemoteRows({});
    // Calls the handler directly, so the check does not depend on whether the action is enabled
    // with nothing selected.
    Window->findChild<TArchiveCommands*>("ArchiveCommands")->DecompressButtonClick();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Have not selected files");
}

// Packs a file of zeros that shrinks to a tiny archive, answers No to the size question and checks
// that neither the target folder nor the downloaded archive remains.
TEST_F(WizardFlowTest, AnArchiveFarLargerUnpackedAsksWithBothSizesFirst)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, local, target;
    QFile zeros(src.path() + "/zeros");
    // 101 << 20 is 101 * 1048576 = 105906176 bytes, the unpacked size the question must name.
    ASSERT_TRUE(zeros.open(QIODevice::WriteOnly) && zeros.resize(101 << 20)); // sparse: nothing on disk
    zeros.close();
    {
        TZipArchive zip;
        ASSERT_TRUE(zip.Pack({src.path() + "/zeros"}, server.Root() + "/bomb.zip", ""));
    }
    const qint64 packed = QFileInfo(server.Root() + "/bomb.zip").size();
    Connect(server);
    // Clears what connecting may have recorded, so that the indexes into Asked below start with
    // this run.
    Prompt.Clear();
    W().SetLocalFolder(local.path());
    auto& wizard = Wizard<TDecompressWizardForm>("DecompressWizardForm");
    W().SelectRemoteRows({RowOf("bomb.zip")});
    int page = -1;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        // "out" does not exist yet, so its absence at the end shows that the question comes before
        // anything is created.
        wizard.DirectoryEdit1()->setText(target.path() + "/out");
        Click(d, "NextButton");
        Click(d, "NextButton");
        page = wizard.CurrentPage();
        d.reject();
        return d.result();
    });
    Prompt.AnswerMessage(mrOk); // download confirmation
    Prompt.AnswerMessage(mrNo); // do not unpack
    A("DecompressAction")->trigger();
    EXPECT_EQ(Prompt.Unanswered(), 0);
    ASSERT_EQ(Prompt.Asked.size(), 3);
    const QString question = Prompt.Asked[2].Text;
    // The sizes are compared as text in the user's locale, digit grouping included, so both sides
    // have to be formatted by QLocale.
    EXPECT_TRUE(question.contains(QLocale().toString(packed)) && question.contains(QLocale().toString(101 << 20)))
        << question.toStdString();
    EXPECT_EQ(Prompt.Asked[2].Default, mrNo); // Enter does not unpack
    EXPECT_EQ(page, 1); // back on page 2, no error box after the user's own no
    EXPECT_FALSE(QFileInfo::exists(target.path() + "/out"));
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/bomb.zip"));
}
