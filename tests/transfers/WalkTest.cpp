// Upload and download walks against pyftpdlib, vsftpd and the scripted fake
// server: trees byte for byte, the overwrite answers, the filter, name case,
// and listings that try to reach outside the target folder.

#include "FakeFtpServer.h"
#include "MessageBForm.h"
#include "PyFtpdServer.h"
#include "StatusForm.h"
#include "UploadConfirmForm.h"
#include "VsftpdServer.h"
#include "WalkHost.h"

#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Both overloads turn Qt strings into std::string so a failed comparison prints readable text. The
// list form joins with " | ", so two lists are equal only if their order matches too.
std::string S(const QString& s) { return s.toStdString(); }
std::string S(const QStringList& l) { return l.join(" | ").toStdString(); }

// Builds the scripted answer that AnswerDialog takes: a map from the button's name to true, which
// stands for that button being pressed in the overwrite dialog.
QMap<QString, QVariant> Press(TOverwriteAnswer a) { return {{TMessageBForm::ButtonName(a), true}}; }

// Matches on both the kind and the caption, so the confirmation at the start of a walk and the
// input that asks for a new name stay out of the count.
int DialogsAsked(const TScriptedPrompt& p, const QString& name)
{
    int n = 0;
    for (const auto& a : p.Asked)
        if (a.Kind == "dialog" && a.Caption == name)
            ++n;
    return n;
}

// What a walk tells the status window, as lines.
struct TProgressRecorder : ITransferProgress {
    QList<qint64> Seen; // progress counts
    // One line per call in the order received, with the verb first and spaces between the fields.
    // FolderDownloadCountsEveryFileForTheBars splits the "begin", "add" and "done" lines at the
    // spaces, so their numbers must stay in this order.
    QStringList Calls;
    void BeginCommand(qint64 bytes, qint64 files) override { Calls << QString("begin %1 %2").arg(bytes).arg(files); }
    void AddToCommand(qint64 bytes, qint64 files) override { Calls << QString("add %1 %2").arg(bytes).arg(files); }
    void BeginFile(const QString& copy, const QString&, qint64 size) override
    {
        Calls << QString("file %1 %2").arg(copy).arg(size);
    }
    // Kept apart from Calls, so a test can tell whether byte counts arrived at all without picking
    // them out of the other lines.
    void Progress(qint64 done) override { Seen << done; }
    void FileDone(qint64 size) override { Calls << QString("done %1").arg(size); }
    void EndCommand() override { Calls << "end"; }
};

// googletest builds a new fixture object for each test, so LocalDir starts out as an empty folder
// each time and is removed with the fixture.
class PyWalkTest : public PyFtpdTest {
protected:
    bool ConnectHost(WalkHost& h) { return h.Connect(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()); }
    QTemporaryDir LocalDir;
};

} // namespace

TEST(UploadConfirmFormTest, CountsLineAndFilter)
{
    // The rows sit on the edges of the unit switch: 1024 bytes still shows as bytes, while 1025
    // becomes 1025 / 1024 = 1.00kb. There is no larger unit, so 3 GiB reads 3 * 1024 * 1024 =
    // 3145728.00kb. The LL suffix keeps that product from overflowing a 32-bit int.
    struct {
        qint64 Files, Bytes;
        const char* Text;
    } counts[] = {{3, 2048, "(3 files 2.00kb)"},
                  {1, 512, "(1 files 512bytes)"},
                  {2, 1024, "(2 files 1024bytes)"},
                  {2, 1025, "(2 files 1.00kb)"},
                  {1, 3LL * 1024 * 1024 * 1024, "(1 files 3145728.00kb)"}};
    for (const auto& c : counts)
        EXPECT_EQ(S(TUploadConfirmForm::CountsText(c.Files, c.Bytes)), c.Text);

    // The extension has to be the end of the name, in either case and with its dot: "a.b.htm"
    // matches ".HTM", but "x.htm.txt" has it in the middle, "index.html" goes on after it, and
    // "htm" lacks the dot.
    struct {
        const char* Name;
        const char* Ext;
        bool Match;
    } filter[] = {{"index.htm", ".htm", true},   {"INDEX.HTM", ".htm", true}, {"index.html", ".htm", false},
                  {"a.b.htm", ".HTM", true},     {"htm", ".htm", false},      {"readme", "", true},
                  {"x.htm.txt", ".htm", false}};
    for (const auto& f : filter)
        EXPECT_EQ(TUploadConfirmForm::ExtensionMatches(f.Name, f.Ext), f.Match) << f.Name << " " << f.Ext;
}

TEST_F(PyWalkTest, DownloadTreeByteForByteAndBackWhereItStarted)
{
    // Made before the host connects, so the list read at connect already shows the tree and
    // AllRows() covers it.
    MakeTree(Server.Root());
    WalkHost h;
    h.Local = LocalDir.path();
    ASSERT_TRUE(ConnectHost(h));
    const QStringList before = h.Captions();
    // Answers are queued before the walk starts, since the walk asks while it runs. One is enough
    // here: it accepts the confirmation, and an empty local folder gives no cause for an overwrite
    // question.
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_EQ(TreeOf(LocalDir.path()), TreeOf(Server.Root()));
    EXPECT_EQ(S(h.Ftp.HostDirName()), "/");
    EXPECT_EQ(h.Captions(), before);
    EXPECT_EQ(h.Local, LocalDir.path());
    // The walk ends with Local back at the start, so only the visits recorded by SetLocalFolder
    // show that the local pane followed it down into the subfolder.
    EXPECT_TRUE(h.LocalVisits.contains(LocalDir.path() + "/Docs/Sub"));
    // The sound belongs to the command, not to the file: four files came down, but it plays once.
    EXPECT_EQ(h.Sounds.count("TransferSound"), 1);
    EXPECT_FALSE(h.LogHas("Command Failure"));
    // ItemsDone holds one flag per selected row, not per file, so a whole folder such as Docs is a
    // single entry.
    EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(h.List.RowCount(), true));
}

TEST_F(PyWalkTest, UploadTreeByteForByteWithCountsLine)
{
    QTemporaryDir src;
    MakeTree(src.path());
    WalkHost h;
    h.Local = src.path();
    ASSERT_TRUE(ConnectHost(h));
    h.Prompter.AnswerDialog(true);
    const QStringList paths = {src.path() + "/Docs", src.path() + "/Empty", src.path() + "/Notes.txt",
                               src.path() + "/top.bin"};
    ASSERT_TRUE(h.Walk->UploadSelected(paths));
    // The count looks inside the folders and leaves the folders themselves out: 4 files with 70000
    // + 20 + 5 + 300001 = 370026 bytes. The 20 is Notes.txt, two lines of eight characters, each
    // with CR and LF.
    EXPECT_EQ(S(h.Walk->UploadConfirmForm().Label2()->text()),
              S(TUploadConfirmForm::CountsText(4, 70000 + 20 + 5 + 300001)));
    EXPECT_EQ(TreeOf(Server.Root()), TreeOf(src.path()));
    EXPECT_EQ(S(h.Ftp.HostDirName()), "/");
    EXPECT_EQ(h.Local, src.path());
    // The caption can only be there if the remote list was read again after the upload, as the
    // server's folder was empty at connect.
    EXPECT_TRUE(h.Captions().contains("Docs"));
    EXPECT_FALSE(h.LogHas("Command Failure"));
    EXPECT_EQ(h.Walk->ItemsDone(), QList<bool>(4, true));
}

TEST_F(PyWalkTest, UploadNameCase)
{
    QTemporaryDir src;
    WriteFile(src.path() + "/Docs/Report.Txt", "r");
    WriteFile(src.path() + "/Mixed.Bin", "m");
    // Names as TreeOf gives them: sorted, with a slash after folders. The case rule has to reach
    // the folder, the file inside it and the file at the top alike.
    struct {
        TNameCase Case;
        QStringList Expected;
    } cases[] = {{ncNoCase, {"Docs/", "Docs/Report.Txt", "Mixed.Bin"}},
                 {ncUpperCase, {"DOCS/", "DOCS/REPORT.TXT", "MIXED.BIN"}},
                 {ncLowerCase, {"docs/", "docs/report.txt", "mixed.bin"}}};
    for (const auto& c : cases) {
        // Without emptying the server between rounds, the names from the previous case would still
        // be in the tree and spoil the comparison. removeRecursively also deletes the root folder
        // itself, so it has to be made again before the next login.
        QDir(Server.Root()).removeRecursively();
        QDir().mkpath(Server.Root());
        WalkHost h;
        h.Local = src.path();
        h.Case = c.Case;
        ASSERT_TRUE(ConnectHost(h));
        h.Prompter.AnswerDialog(true);
        h.Walk->UploadSelected({src.path() + "/Docs", src.path() + "/Mixed.Bin"});
        EXPECT_EQ(S(TreeOf(Server.Root()).keys()), S(c.Expected)) << int(c.Case);
    }
}

// Each answer of the overwrite dialog, downloading and uploading two files
// that exist on both sides and one that exists only at the source.
TEST_F(PyWalkTest, OverwriteAnswers)
{
    // The remote texts are longer than the local ones so that a resumed download has something
    // left to fetch. The texts differ from the first byte, so the result shows which parts came
    // from which side.
    const QByteArray R1 = "remote one, longer than the local copy", R2 = "remote two, also longer than local";
    const QByteArray L1 = "LOCAL1", L2 = "LOCAL2";
    const QByteArray N = "only at the source";
    struct Row {
        TOverwriteAnswer Answer;
        int Queued;  // dialog answers queued (the same answer)
        int Dialogs; // dialogs shown
        QStringList Renames;
    };
    // An "All" answer is queued once for two existing files; the second must then be settled
    // without a dialog. The single answers are queued twice, and "Cancel" once, because the
    // command is over before the second file comes up.
    const Row rows[] = {
        {oaOverwrite, 2, 2, {}}, {oaOverwriteAll, 1, 1, {}}, {oaAppend, 2, 2, {}}, {oaAppendAll, 1, 1, {}},
        {oaSkip, 2, 2, {}},      {oaSkipAll, 1, 1, {}},      {oaRename, 2, 2, {"n1.txt", "n2.txt"}},
        {oaCancel, 1, 1, {}},
    };
    for (const bool upload : {false, true}) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(upload ? "upload " : "download ") + S(TMessageBForm::ButtonName(r.Answer)));
            QTemporaryDir local;
            QDir(Server.Root()).removeRecursively();
            QDir().mkpath(Server.Root());
            // The server's root is an ordinary folder on this machine, so both directions can be
            // set up and checked through plain paths, with only source and target swapped.
            const QString src = upload ? local.path() : Server.Root();
            const QString dst = upload ? Server.Root() : local.path();
            // The source holds R (download) or L (upload); the target the other.
            const QByteArray s1 = upload ? L1 : R1, s2 = upload ? L2 : R2;
            const QByteArray d1 = upload ? R1 : L1, d2 = upload ? R2 : L2;
            WriteFile(src + "/f1.txt", s1);
            WriteFile(src + "/f2.txt", s2);
            WriteFile(src + "/z_new.txt", N);
            WriteFile(dst + "/f1.txt", d1);
            WriteFile(dst + "/f2.txt", d2);

            WalkHost h;
            h.Local = local.path();
            ASSERT_TRUE(ConnectHost(h));
            // Accepts the confirmation. It has to be queued ahead of the overwrite answers,
            // because it is asked first.
            h.Prompter.AnswerDialog(true);
            for (int i = 0; i < r.Queued; ++i) {
                // For "Rename" each button press is followed by the new name it leads to, so
                // f1.txt becomes n1.txt and f2.txt becomes n2.txt. The other answers have no names
                // and queue only the press.
                h.Prompter.AnswerDialog(true, Press(r.Answer));
                if (i < r.Renames.size())
                    h.Prompter.AnswerInput(true, r.Renames[i]);
            }
            if (upload)
                h.Walk->UploadSelected({src + "/f1.txt", src + "/f2.txt", src + "/z_new.txt"});
            else
                h.Walk->DownloadSelected(h.Rows({"f1.txt", "f2.txt", "z_new.txt"}));

            EXPECT_EQ(DialogsAsked(h.Prompter, "MessageBForm"), r.Dialogs);
            // Together with the dialog count this catches both directions of error: a question
            // that was not expected, and a queued answer that no question used up.
            EXPECT_EQ(h.Prompter.Unanswered(), 0);
            // Gives the content the target file should end with, from source s and old target d.
            // Appending on a download keeps the 6 bytes of "LOCAL1" and takes the remote text from
            // offset 6, giving "LOCAL1 one, longer than the local copy". On an upload it gives the
            // whole remote text followed by "LOCAL1".
            auto expect = [&](const QByteArray& s, const QByteArray& d) -> QByteArray {
                switch (r.Answer) {
                case oaOverwrite:
                case oaOverwriteAll:
                    return s;
                case oaAppend:
                case oaAppendAll:
                    // Upload appends the whole file; download resumes at the local size.
                    return upload ? d + s : d + s.mid(d.size());
                // Skip, Skip All, Rename and Cancel all leave the existing target file as it was.
                default:
                    return d;
                }
            };
            EXPECT_EQ(ReadFile(dst + "/f1.txt"), expect(s1, d1));
            EXPECT_EQ(ReadFile(dst + "/f2.txt"), expect(s2, d2));
            if (r.Answer == oaRename) {
                EXPECT_EQ(ReadFile(dst + "/n1.txt"), s1);
                EXPECT_EQ(ReadFile(dst + "/n2.txt"), s2);
            }
            // "Cancel" ends the command: the file that exists only at the source stays there.
            EXPECT_EQ(QFileInfo::exists(dst + "/z_new.txt"), r.Answer != oaCancel);
            if (r.Answer != oaCancel) {
                EXPECT_EQ(ReadFile(dst + "/z_new.txt"), N);
            }
        }
    }
}

TEST_F(PyWalkTest, FilterTakesOneExtensionAndStillMakesFolders)
{
    for (const char* n : {"index.htm", "INDEX2.HTM", "index.html", "a.txt", "sub/x.htm", "sub/y.txt"})
        WriteFile(Server.Root() + "/" + n, n);
    QDir().mkpath(Server.Root() + "/sub/deeper");
    WalkHost h;
    h.Local = LocalDir.path();
    ASSERT_TRUE(ConnectHost(h));
    // The map ticks the form's check box by name before accepting. The test sets no extension, so
    // the filter runs with the one the form already holds; the expected tree shows that to be
    // .htm.
    h.Prompter.AnswerDialog(true, {{"cbUploadOnly", true}});
    h.Walk->DownloadSelected(h.AllRows());
    // Capitals sort before small letters, hence INDEX2.HTM first. The folder "deeper" holds no
    // file at all and is still created.
    EXPECT_EQ(S(TreeOf(LocalDir.path()).keys()), S((QStringList{"INDEX2.HTM", "index.htm", "sub/", "sub/deeper/", "sub/x.htm"})));
    // The tick does not outlast the command, so the upload below has to set it again to be
    // filtered.
    EXPECT_FALSE(h.Walk->UploadConfirmForm().cbUploadOnly()->isChecked());
    EXPECT_EQ(S(h.Walk->UploadConfirmForm().Label1()->text()),
              "Do you really want to uload the selected files/dirictories");

    // The same filter on an upload of that tree.
    QDir(Server.Root()).removeRecursively();
    QDir().mkpath(Server.Root());
    // The server's folder was emptied on disk, behind the session's back. Reading the list again
    // brings the remote list in line with it before the upload starts.
    h.Session->ReadList();
    h.Prompter.AnswerDialog(true, {{"cbUploadOnly", true}});
    h.Walk->UploadSelected({LocalDir.path() + "/INDEX2.HTM", LocalDir.path() + "/sub"});
    EXPECT_EQ(S(TreeOf(Server.Root()).keys()), S((QStringList{"INDEX2.HTM", "sub/", "sub/deeper/", "sub/x.htm"})));
}

TEST_F(PyWalkTest, CancelledConfirmationTransfersNothing)
{
    WriteFile(Server.Root() + "/a.txt", "a");
    WalkHost h;
    h.Local = LocalDir.path();
    ASSERT_TRUE(ConnectHost(h));
    h.Prompter.AnswerDialog(false);
    EXPECT_FALSE(h.Walk->DownloadSelected(h.AllRows()));
    h.Prompter.AnswerDialog(false);
    // Written only after the refused download, so a local tree of just b.txt proves that a.txt did
    // not come down.
    WriteFile(LocalDir.path() + "/b.txt", "b");
    EXPECT_FALSE(h.Walk->UploadSelected({LocalDir.path() + "/b.txt"}));
    EXPECT_EQ(S(TreeOf(LocalDir.path()).keys()), S(QStringList{"b.txt"}));
    EXPECT_EQ(S(TreeOf(Server.Root()).keys()), S(QStringList{"a.txt"}));
    EXPECT_FALSE(h.Sounds.contains("TransferSound"));
    // Each command's confirmation is titled after it.
    ASSERT_EQ(h.Prompter.Asked.size(), 2);
    EXPECT_EQ(S(h.Prompter.Asked[0].Text), "Download confirm");
    EXPECT_EQ(S(h.Prompter.Asked[1].Text), "Upload confirm");
}

// "Move from server" hands to the delete command only the rows of entries
// that came down completely, found again by name in the re-read list.
TEST_F(PyWalkTest, RowsCameDownAreTheCompleteItemsOnly)
{
    MakeTree(Server.Root());
    // An existing local copy makes the walk ask about Notes.txt, and the skip queued below leaves
    // that item incomplete. Its row must then be missing from RowsCameDown, or a move would delete
    // a remote file that was never fetched.
    WriteFile(LocalDir.path() + "/Notes.txt", "keep me");
    WalkHost h;
    h.Local = LocalDir.path();
    ASSERT_TRUE(ConnectHost(h));
    h.Prompter.AnswerDialog(true);
    h.Prompter.AnswerDialog(true, Press(oaSkip)); // Notes.txt exists locally
    ASSERT_TRUE(h.Walk->DownloadSelected(h.Rows({"Docs", "Notes.txt", "top.bin"})));
    QStringList names;
    // The rows are indexes into the list as it stands now, so they are turned back into names
    // here; sorting makes the check independent of row order.
    for (int r : h.Walk->RowsCameDown())
        names << h.List.Caption(r);
    names.sort();
    EXPECT_EQ(S(names), S(QStringList{"Docs", "top.bin"}));
    EXPECT_EQ(ReadFile(LocalDir.path() + "/Notes.txt"), "keep me");
    EXPECT_EQ(ReadFile(LocalDir.path() + "/Docs/Sub/big.bin"), RandomBytes(300001, 2));

    // A list that shows another folder than the download's gives nothing.
    h.Session->GoPath("/Docs");
    EXPECT_TRUE(h.Walk->RowsCameDown().isEmpty());
}

// A server that lists names reaching outside the folder, a folder it will
// not enter and one whose CWD it accepts but then reports another folder.
TEST(FakeWalkTest, HostileListingWritesNothingOutsideTheTarget)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    // Only /locked is turned away by its reply code. For /liar no refusal is scripted, so the walk
    // has to notice from the folder the server reports that it is not where it asked to be.
    server.AddReply("CWD /locked", "550 Permission denied\r\n");
    FakeFtpServer::DownloadPlan listing;
    listing.Payload = "-rw-r--r--   1 u  g   5 Jan 01 00:00 ../x\r\n"
                      "-rw-r--r--   1 u  g   5 Jan 01 00:00 a/b\r\n"
                      "drwxr-xr-x   2 u  g   0 Jan 01 00:00 ../up\r\n"
                      "drwxr-xr-x   2 u  g   0 Jan 01 00:00 locked\r\n"
                      "drwxr-xr-x   2 u  g   0 Jan 01 00:00 liar\r\n"
                      "-rw-r--r--   1 u  g   5 Jan 01 00:00 good.txt\r\n";
    server.SetDownloadPlan("LIST", listing);
    // This plan is keyed by the bare verb and not by a file name, so a wrongly requested ../x
    // would be served as well and show up on disk.
    FakeFtpServer::DownloadPlan file;
    file.Payload = "hello";
    server.SetDownloadPlan("RETR", file);

    QTemporaryDir base;
    // Two levels below the temporary folder, so that anything written through "../" still lands
    // inside base, where TreeOf(base.path()) would find it.
    const QString target = base.path() + "/target/inner";
    QDir().mkpath(target);
    WalkHost h;
    h.Local = target;
    ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
    // The list shows the names just as the server sent them; it is the walk that refuses them.
    // This also makes sure that the bad rows really are part of the selection.
    ASSERT_EQ(h.Captions(), (QStringList{"../up", "../x", "a/b", "good.txt", "liar", "locked"}));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));

    EXPECT_EQ(S(TreeOf(base.path()).keys()), S((QStringList{"target/", "target/inner/", "target/inner/good.txt"})));
    EXPECT_EQ(ReadFile(target + "/good.txt"), "hello");
    EXPECT_TRUE(h.LogHas("Skipped \"../x\""));
    EXPECT_TRUE(h.LogHas("Skipped \"a/b\""));
    EXPECT_TRUE(h.LogHas("Skipped folder \"../up\""));
    EXPECT_TRUE(h.LogHas("Folder /locked could not be entered"));
    EXPECT_TRUE(h.LogHas("Folder /liar could not be entered"));
    // Only good.txt was fetched; the refused folders were never walked.
    int retr = 0, cwdLiar = 0;
    for (const QByteArray& c : server.Commands()) {
        // A comparison yields 0 or 1, so adding it counts the matching commands.
        retr += c.startsWith("RETR");
        cwdLiar += c == "CWD /liar";
    }
    EXPECT_EQ(retr, 1);
    EXPECT_EQ(cwdLiar, 1);
    EXPECT_EQ(S(h.Ftp.HostDirName()), "/");
    EXPECT_EQ(h.Local, target);
}

// A server that names MLSD in FEAT and then refuses it is listed with LIST,
// and asked MLSD once per session only.
TEST(FakeWalkTest, RefusedMlsdFallsBackToList)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    // A server announces MLSD through the MLST line of its FEAT reply (RFC 3659), so this line is
    // what makes the session try it.
    server.SetFeatures({"MLST type*;size*;modify*;", "SIZE"});
    server.AddReply("MLSD", "500 Unknown command\r\n");
    FakeFtpServer::DownloadPlan listing;
    listing.Payload = "drwxr-xr-x   2 u  g   0 Jan 01 00:00 sub\r\n"
                      "-rw-r--r--   1 u  g   5 Jan 01 00:00 a.txt\r\n";
    server.SetDownloadPlan("LIST", listing);
    FakeFtpServer::DownloadPlan file;
    file.Payload = "hello";
    server.SetDownloadPlan("RETR", file);
    // Compares the whole command line, so only a verb sent without an argument is counted.
    auto count = [&](const QByteArray& verb) {
        int n = 0;
        for (const QByteArray& c : server.Commands())
            n += c == verb;
        return n;
    };

    QTemporaryDir local;
    WalkHost h;
    h.Local = local.path();
    ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
    ASSERT_EQ(h.Captions(), (QStringList{"a.txt", "sub"}));
    EXPECT_TRUE(h.LogHas("The server refused MLSD; folders are listed with LIST"));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.Rows({"a.txt"})));
    EXPECT_EQ(ReadFile(local.path() + "/a.txt"), "hello");
    h.Session->ReadList();
    EXPECT_EQ(h.Captions(), (QStringList{"a.txt", "sub"}));
    EXPECT_EQ(count("MLSD"), 1);
    // One LIST at connect and one for the explicit ReadList; the download in between must not add
    // another. The single MLSD belongs to the connect, and its refusal is remembered for the
    // second listing.
    EXPECT_EQ(count("LIST"), 2);

    // A new connection asks again: the next server may well speak it.
    ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
    EXPECT_EQ(count("MLSD"), 2);
}

// An upload whose remote folder cannot be created or entered leaves it out
// and writes none of its files anywhere.
TEST(FakeWalkTest, UploadLeavesOutAFolderItCannotEnter)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    // A refused MKD alone can simply mean that the folder already exists. With CWD refused as
    // well, there is no way into it.
    server.AddReply("MKD", "550 Not allowed\r\n");
    server.AddReply("CWD /docs", "550 No such folder\r\n");
    FakeFtpServer::DownloadPlan listing;
    listing.Payload = "";
    server.SetDownloadPlan("LIST", listing);
    QTemporaryDir src;
    WriteFile(src.path() + "/docs/inside.txt", "x");
    // Passed after the folder, so it shows that the walk carries on past the failure.
    WriteFile(src.path() + "/after.txt", "y");
    WalkHost h;
    h.Local = src.path();
    h.Case = ncLowerCase;
    ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->UploadSelected({src.path() + "/docs", src.path() + "/after.txt"}));
    QList<QByteArray> stors;
    for (const QByteArray& c : server.Commands())
        if (c.startsWith("STOR"))
            stors << c;
    // Had the walk gone on despite the refused CWD, inside.txt would have been stored in the
    // folder the session was still in. The name without a path shows that after.txt went to the
    // starting folder.
    EXPECT_EQ(stors, QList<QByteArray>{"STOR after.txt"});
    EXPECT_TRUE(h.LogHas("Folder /docs could not be entered; left out"));
    EXPECT_EQ(h.Walk->ItemsDone(), (QList<bool>{false, true}));
    EXPECT_EQ(S(h.Ftp.HostDirName()), "/");
}

TEST(VsftpdWalkTest, FolderRoundTrip)
{
    // GTEST_SKIP returns from the test body, so nothing below runs without a usable vsftpd, and
    // the report carries the reason.
    if (!VsftpdServer::Unavailable().isEmpty())
        GTEST_SKIP() << S(VsftpdServer::Unavailable());
    VsftpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir src, back;
    // Put one level below src so that the folder itself is the selected item and has to be created
    // at the other end, not just its contents.
    MakeTree(src.path() + "/tree");
    WalkHost h;
    h.Local = src.path();
    ASSERT_TRUE(h.Connect(server.Port(), VsftpdServer::User(), VsftpdServer::Password(), "/pub"));
    ASSERT_EQ(S(h.Ftp.HostDirName()), "/pub");
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->UploadSelected({src.path() + "/tree"}));
    EXPECT_EQ(TreeOf(server.UploadDir() + "/tree"), TreeOf(src.path() + "/tree"));
    EXPECT_EQ(S(h.Ftp.HostDirName()), "/pub");

    // Points the local side at a second, empty folder, so the download meets no existing files and
    // the one queued answer is enough.
    h.Local = back.path();
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.Rows({"tree"})));
    EXPECT_EQ(TreeOf(back.path() + "/tree"), TreeOf(src.path() + "/tree"));
    EXPECT_FALSE(h.LogHas("Command Failure"));
}

// "Stop" and "Stop All" abort the running file, which is then reported as
// failed, never as done; after "Stop All" nothing more is asked of the server.
TEST(FakeWalkTest, StoppedFileIsAFailure)
{
    for (const bool all : {false, true}) {
        SCOPED_TRACE(all ? "Stop All" : "Stop");
        FakeFtpServer server;
        ASSERT_TRUE(server.Start());
        server.AddLoginReplies();
        FakeFtpServer::DownloadPlan listing;
        listing.Payload = "-rw-r--r--   1 u  g   400000 Jan 01 00:00 big.bin\r\n"
                          "-rw-r--r--   1 u  g   5 Jan 01 00:00 small.txt\r\n";
        server.SetDownloadPlan("LIST", listing);
        FakeFtpServer::DownloadPlan big;
        big.Payload = RandomBytes(400000, 3);
        // 400000 bytes in chunks of 4096 make 98 chunks, and the delay spreads them out, so
        // progress is reported while most of the file is still to come and the stop lands in the
        // middle.
        big.ChunkSize = 4096;
        big.ChunkDelayMs = 5;
        big.CutShortReply = "426 Connection closed; transfer aborted\r\n";
        server.SetDownloadPlan("RETR big.bin", big);
        FakeFtpServer::DownloadPlan small;
        small.Payload = "small";
        server.SetDownloadPlan("RETR small.txt", small);

        QTemporaryDir local;
        WalkHost h;
        h.Local = local.path();
        h.Ftp.SetTimeout(3);
        ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
        // Plays the part of the user pressing the button at the first bytes of big.bin. The flags
        // have to be set before EngineProgress is called, since that call turns them into the
        // abort. The check of the file name keeps the list transfer at connect from triggering it.
        h.Ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool& abort) {
            if (count > 0 && !h.Walk->Flags().StopCurrent && h.Ftp.HostFileName() == "big.bin") {
                h.Walk->Flags().StopCurrent = true;
                h.Walk->Flags().StopAll = all;
            }
            h.Walk->EngineProgress(count, abort);
        };
        h.Prompter.AnswerDialog(true);
        // True even though a file fails: the result says that the command was confirmed and
        // carried out, while ItemsDone tells what became of each item.
        ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
        EXPECT_TRUE(h.LogHas("Command Failure"));
        EXPECT_LT(QFileInfo(local.path() + "/big.bin").size(), 400000);
        ASSERT_EQ(h.Walk->ItemsDone().size(), 2);
        EXPECT_FALSE(h.Walk->ItemsDone()[0]);
        // The flag is cleared again, so one press of "Stop" does not carry over to a later file.
        EXPECT_FALSE(h.Walk->Flags().StopCurrent);
        if (all) {
            EXPECT_FALSE(QFileInfo::exists(local.path() + "/small.txt"));
            EXPECT_FALSE(server.Commands().contains("RETR small.txt"));
        }
    }
}

// An upload the server breaks off after taking every byte: the status window
// says the file failed, and why, where it would say "Copying complete".
TEST(FakeWalkTest, BrokenUploadShowsAsFailedInTheStatusWindow)
{
    struct TWatchedStatus : TStatusForm {
        using TStatusForm::TStatusForm;
        QStringList TimeLines; // the time line as each file ends
        void FileDone(qint64 size) override
        {
            // The base class has to handle the end of the file first, and Flush brings the label
            // up to date. The text is copied at once because the next file will overwrite it.
            TStatusForm::FileDone(size);
            Flush();
            TimeLines << findChild<QLabel*>("TimeLabel")->text();
        }
    };
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    server.SetDownloadPlan("LIST", FakeFtpServer::DownloadPlan{});
    FakeFtpServer::UploadPlan broken;
    // Sent in place of the success reply once the data is in, so the byte count alone would look
    // like a complete upload. Only a.bin gets this plan; b.bin goes through normally.
    broken.FinalReply = "451 Local error in processing\r\n";
    server.SetUploadPlan("STOR a.bin", broken);
    QTemporaryDir local;
    WriteFile(local.path() + "/a.bin", RandomBytes(50000, 4));
    WriteFile(local.path() + "/b.bin", RandomBytes(50000, 5));
    WalkHost h;
    h.Local = local.path();
    TWatchedStatus status(h);
    h.Walk->Progress = &status;
    h.Ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool& abort) { h.Walk->EngineProgress(count, abort); };
    ASSERT_TRUE(h.Connect(server.Port(), "u", "p"));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->UploadSelected({local.path() + "/a.bin", local.path() + "/b.bin"}));
    EXPECT_EQ(h.Walk->ItemsDone(), (QList<bool>{false, true}));
    ASSERT_EQ(status.TimeLines.size(), 2);
    EXPECT_EQ(S(status.TimeLines[0]), "Copying failed: 451 Local error in processing");
    // The failure text must not stay in the window when the following file succeeds.
    EXPECT_FALSE(status.TimeLines[1].startsWith("Copying failed")) << S(status.TimeLines[1]);
    // Still connected: nothing more to tell than the log says.
    EXPECT_EQ(h.Prompter.Asked.size(), 1);
}

// Reading a list is not a transfer: its bytes never reach the status window
// (or the main status bar behind a hidden one), and a stop meant for a file
// cannot cut a list short.
TEST_F(PyWalkTest, ListingProgressStaysOutOfTheStatusWindow)
{
    MakeTree(Server.Root());
    TProgressRecorder recorder;
    WalkHost h;
    h.Local = LocalDir.path();
    h.Walk->Progress = &recorder;
    h.Ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool& abort) { h.Walk->EngineProgress(count, abort); };
    ASSERT_TRUE(ConnectHost(h));
    const QStringList before = h.Captions();
    // Set while no file is running. If listings obeyed it, the re-read below would be cut short
    // and the captions would differ.
    h.Walk->Flags().StopCurrent = true;
    h.Session->ReadList();
    EXPECT_EQ(h.Captions(), before);
    EXPECT_TRUE(recorder.Seen.isEmpty());

    // Reading the list does not use up the flag, so it is cleared by hand before the download,
    // which would otherwise start with a stop pending.
    h.Walk->Flags().StopCurrent = false;
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_EQ(TreeOf(LocalDir.path()), TreeOf(Server.Root()));
    // Drops the counts of the download just made. The second reading checks that a finished walk
    // leaves nothing behind that would let list bytes through.
    recorder.Seen.clear();
    h.Session->ReadList();
    EXPECT_TRUE(recorder.Seen.isEmpty());
}

// The "All" and "Files" bars of a folder download: the selected files count
// from the start, each folder's files once the walk has listed them, and
// every file that came down counts as done, so the bars end full.
TEST_F(PyWalkTest, FolderDownloadCountsEveryFileForTheBars)
{
    MakeTree(Server.Root());
    TProgressRecorder recorder;
    WalkHost h;
    h.Local = LocalDir.path();
    h.Walk->Progress = &recorder;
    ASSERT_TRUE(ConnectHost(h));
    h.Prompter.AnswerDialog(true);
    ASSERT_TRUE(h.Walk->DownloadSelected(h.AllRows()));
    EXPECT_EQ(TreeOf(LocalDir.path()), TreeOf(Server.Root()));

    ASSERT_FALSE(recorder.Calls.isEmpty());
    // 70000 + 20 bytes in two files. Docs and Empty add nothing yet, because their contents are
    // unknown until the walk lists them.
    EXPECT_EQ(S(recorder.Calls.first()), "begin 70020 2"); // Notes.txt and top.bin
    qint64 known = 0, knownFiles = 0, done = 0, doneFiles = 0;
    // Replays the calls in order with running totals. For this tree, 70020 bytes in 2 files are
    // known at first, then Docs adds 5 in 1 and Docs/Sub adds 300001 in 1. Checking at each step,
    // and not just at the end, catches a file reported done before its folder was counted, which
    // would push the bar past full.
    for (const QString& c : recorder.Calls) {
        const QStringList w = c.split(' ');
        if (w[0] == "begin" || w[0] == "add") {
            EXPECT_EQ(doneFiles <= knownFiles, true) << S(c);
            known += w[1].toLongLong();
            knownFiles += w[2].toLongLong();
        } else if (w[0] == "done") {
            done += w[1].toLongLong();
            ++doneFiles;
            EXPECT_LE(doneFiles, knownFiles) << "a file done before it was counted";
        }
    }
    EXPECT_EQ(known, 70020 + 5 + 300001);
    EXPECT_EQ(knownFiles, 4);
    EXPECT_EQ(done, known);
    EXPECT_EQ(doneFiles, 4);
    EXPECT_EQ(S(recorder.Calls.last()), "end");
}
