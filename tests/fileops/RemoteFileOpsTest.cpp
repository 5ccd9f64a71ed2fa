// The remote file operations and custom commands without the main window:
// the walks against pyftpdlib (files on disk) and against a scripted server
// with folders (commands on the wire), and the rules of the windows.

#include "ConfirmDeleteForm.h"
#include "DeletingForm.h"
#include "InformationForm.h"
#include "NameCaseText.h"
#include "PermissionsForm.h"
#include "ManyFilePropForm.h"
#include "OneFilePropertiesForm.h"
#include "PyFtpdServer.h"
#include "QuoteForm.h"
#include "RemoteOpsHost.h"
#include "SendCommandForm.h"
#include "TextFile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTemporaryDir>

namespace {

std::string S(const QString& s) { return s.toStdString(); }
// Lists become vectors of std::string because googletest can print those element by element when a
// comparison fails.
std::vector<std::string> S(const QStringList& l)
{
    std::vector<std::string> out;
    for (const QString& s : l)
        out.push_back(s.toStdString());
    return out;
}

// Every entry below root, relative, sorted; folders end with "/".
QStringList DiskTree(const QString& root)
{
    QStringList out;
    const QDir dir(root);
    for (const QString& n : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        // The slash at the end tells a folder from a file of the same name and makes an empty
        // folder visible. Entries from below already carry their own, as in "start/" followed by
        // "start/Docs/".
        if (QFileInfo(dir.filePath(n)).isDir()) {
            out << n + "/";
            for (const QString& sub : DiskTree(dir.filePath(n)))
                out << n + "/" + sub;
        } else {
            out << n;
        }
    }
    return out;
}

QStringList TreePaths(TRemoteSession& session)
{
    QStringList out;
    QStandardItemModel* tree = session.RemoteDirTree();
    // The lambda calls itself, so it needs a named std::function to capture. The walk starts from
    // an invalid index, which stands for the model's top level, and lists a parent before its
    // children.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < tree->rowCount(parent); ++r) {
            const QModelIndex i = tree->index(r, 0, parent);
            out << session.TreePath(i);
            walk(i);
        }
    };
    walk(QModelIndex());
    return out;
}

} // namespace

// ---------------------------------------------------------------- rules

TEST(NameCaseText, LocaleAwareCaseOfWholeNamesAndSentences)
{
    // The default locale belongs to the whole process, so it is set back at the end of the test;
    // later tests would otherwise run in French.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString longName = "a" + QString(299, QChar('B')) + ".TXT";
    // This letter takes two QChars. Sentence case must treat the pair as one letter; changing only
    // the first unit would leave it as it was or break it.
    const QString deseret = QString::fromUcs4(U"\U00010428bC"); // a small letter outside the BMP first
    // The lone surrogate has no case and must come through unchanged, while the letters on both
    // sides are still mapped.
    const QString rawByte = QString("AB") + QChar(0xDCE9) + "CD"; // a byte the server sent outside UTF-8
    // Sentence raises only the first letter and lowers the rest, the extension included. Upper may
    // change the length: "straße" has six letters and "STRASSE" seven, so a result cannot be
    // written back in place.
    struct Case {
        QString In, Upper, Lower, Sentence;
    } cases[] = {
        {"my File.TXT", "MY FILE.TXT", "my file.txt", "My file.txt"},
        {"éCOLE.txt", "ÉCOLE.TXT", "école.txt", "École.txt"},
        {"x", "X", "x", "X"},
        {"", "", "", ""},
        {"straße", "STRASSE", "straße", "Straße"},
        {longName, longName.toUpper(), longName.toLower(), "A" + QString(299, QChar('b')) + ".txt"},
        {deseret, QString::fromUcs4(U"\U00010400BC"), QString::fromUcs4(U"\U00010428bc"),
         QString::fromUcs4(U"\U00010400bc")},
        {rawByte, rawByte, QString("ab") + QChar(0xDCE9) + "cd", QString("Ab") + QChar(0xDCE9) + "cd"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(S(TNameCaseText::Upper(c.In)), S(c.Upper)) << S(c.In);
        EXPECT_EQ(S(TNameCaseText::Lower(c.In)), S(c.Lower)) << S(c.In);
        EXPECT_EQ(S(TNameCaseText::Sentence(c.In)), S(c.Sentence)) << S(c.In);
    }
    EXPECT_EQ(TNameCaseText::Sentence(longName).size(), longName.size());
    // The name case setting for typed names: none, upper, anything else lower.
    EXPECT_EQ(S(TNameCaseText::ForSetting(0, "NEW.txt")), "NEW.txt");
    EXPECT_EQ(S(TNameCaseText::ForSetting(1, "new.txt")), "NEW.TXT");
    EXPECT_EQ(S(TNameCaseText::ForSetting(2, "NEW.TXT")), "new.txt");
    // An unknown setting such as 7 falls into the lower case branch.
    EXPECT_EQ(S(TNameCaseText::ForSetting(7, "NEW.TXT")), "new.txt");
    QLocale::setDefault(QLocale::c());
}

TEST(NameCaseText, TurkishLocaleMapsDottedI)
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    const QString upper = TNameCaseText::Upper("istanbul");
    // The locale is reset before the check, so nothing below can leave Turkish rules behind for
    // other tests.
    QLocale::setDefault(QLocale::c());
    // With a locale library the dotted capital comes out; plain Unicode gives "I".
    EXPECT_TRUE(upper == QString::fromUtf8("İSTANBUL") || upper == "ISTANBUL") << S(upper);
}

TEST(PermissionRules, BoxesAndModeNumbers)
{
    // Only a lowercase r, w or x in its own position checks a box. In "-rwsr-xr-x" the "s" does
    // not count as execute, so the owner's digit is 4+2=6 and the mode 655 with six boxes. Leading
    // zeros are dropped, so "-------r--" gives "4", and positions missing from a short text count
    // as unchecked.
    const struct {
        QString Permissions;
        QString Mode;
        int Checked;
    } cases[] = {
        {"drwxr-xr-x", "755", 7}, {"-rw-r--r--", "644", 4}, {"", "0", 0},       {"-rwxr-x---", "750", 5},
        {"-rwsr-xr-x", "655", 6}, {"-rwSr-Tr-t", "644", 4}, {"----------", "0", 0}, {"-------r--", "4", 1},
        {"-RWXRWXRWX", "0", 0},   {"-rwx", "700", 3},
    };
    for (const auto& c : cases) {
        const QList<bool> boxes = TPermissionsForm::BoxesOf(c.Permissions);
        EXPECT_EQ(S(TPermissionsForm::ModeOf(boxes)), S(c.Mode)) << S(c.Permissions);
        EXPECT_EQ(boxes.count(true), c.Checked) << S(c.Permissions);
    }
}

TEST(PermissionRules, WindowFollowsBoxesRowsAndColumns)
{
    TPermissionsForm form;
    auto* manual = form.findChild<QLineEdit*>("ManualEdit");
    // click() is used because it acts like the user and emits clicked(); setting the checked state
    // from code would not.
    auto click = [&](const char* name) { form.findChild<QAbstractButton*>(name)->click(); };
    RemoteRow all;
    all.Caption = "all";
    all.Permissions = "-rwxrwxrwx";
    all.Owner = "ann";
    all.Group = "staff";
    RemoteRow some;
    some.Caption = "some";
    some.Permissions = "-rw-r--r--";
    RemoteRow folder;
    folder.Caption = "dir";
    folder.TypeText = "Folder";

    form.Prepare({all});
    EXPECT_EQ(S(manual->text()), "777");
    EXPECT_EQ(S(form.findChild<QLabel*>("FilenameLabel")->text()), "all");
    EXPECT_EQ(S(form.findChild<QLabel*>("UserLabel")->text()), "ann");
    EXPECT_EQ(S(form.findChild<QLabel*>("GroupLabel")->text()), "staff");
    // The next showing starts from the new item alone.
    form.Prepare({some, folder, all});
    EXPECT_EQ(S(manual->text()), "644");
    // The boxes are counted separately from the mode text, because a box left over from the
    // earlier "rwxrwxrwx" item could hide behind a correct text.
    int checked = 0;
    for (int i = 0; i < 9; ++i)
        checked += form.Box(i)->isChecked() ? 1 : 0;
    EXPECT_EQ(checked, 4);
    // With several items the boxes follow the first row, so the mode is 644 and not a mix with
    // "all". The names give way to a count of files and folders, and the owner stays empty.
    EXPECT_EQ(S(form.findChild<QLabel*>("FilenameLabel")->text()), "2 Files, 1 Folders");
    EXPECT_EQ(S(form.findChild<QLabel*>("UserLabel")->text()), "");

    form.Prepare({RemoteRow()});
    EXPECT_EQ(S(manual->text()), "0");
    click("GroupPermissions");
    EXPECT_EQ(S(manual->text()), "70");
    click("BitBtn3"); // All Read
    // The read button sets r in each row: the owner has 4, the group already had 7, the public has
    // 4.
    EXPECT_EQ(S(manual->text()), "474");
    // A typed value stays until a box is clicked; a row click counts as a click
    // even when its boxes are checked already.
    manual->setText("0755");
    EXPECT_EQ(S(form.ManualText()), "0755");
    click("GroupPermissions");
    // The mode is worked out from the boxes again, which still stand at 474. The typed 0755 was
    // never carried over to them.
    EXPECT_EQ(S(manual->text()), "474");
    click("OwnerExecute");
    // Checking the owner's execute box adds 1 to the owner's 4, so 474 becomes 574.
    EXPECT_EQ(S(manual->text()), "574");
    click("Ownerpermissions");
    click("PublicPermissions");
    click("Button1"); // All Execute
    EXPECT_EQ(S(manual->text()), "777");
    click("BitBtn4"); // All Write
    // The buttons for rows and columns only check boxes. Pressing one when its boxes are already
    // set leaves 777 and does not toggle them off.
    EXPECT_EQ(S(manual->text()), "777");
    EXPECT_EQ(S(form.findChild<QLabel*>("StaticText1")->text()), "NOTE: This command  may not work with some servers");

    int helpPage = 0;
    form.OnHelp = [&](int page) { helpPage = page; };
    click("Button2");
    EXPECT_EQ(helpPage, 82);
}

TEST(PropertiesRules, SizeTexts)
{
    // The KBytes are the size divided by 1024, with halves rounded to the even number: 1536 gives
    // 1.5 and so 2, 2560 gives 2.5 and also 2, and 512 gives 0.5 and so 0. A text that is not a
    // number passes through unchanged.
    const std::pair<QString, QString> cases[] = {
        {"512", "512 Bytes (0 KBytes)"},
        {"1536", "1536 Bytes (2 KBytes)"},
        {"2560", "2560 Bytes (2 KBytes)"},
        {"0", "0 Bytes (0 KBytes)"},
        {"5000000000", "5000000000 Bytes (4882812 KBytes)"},
        {"Error", "Error"},
        {"", ""},
    };
    for (const auto& [size, text] : cases)
        EXPECT_EQ(S(PropertiesSizeText(size)), S(text)) << S(size);

    TManyFilePropForm form;
    RemoteRow a, b, dir;
    // Each size fits into 32 unsigned bits, but their sum of 6000000000 does not, so the total
    // needs a wider type.
    a.Size = "3000000000";
    b.Size = "3000000000";
    dir.TypeText = "Folder";
    // A folder's own size stays out of the total: 6000000000 / 1024 is exactly 5859375, without
    // these 4096 bytes. The folder is still counted in the label.
    dir.Size = "4096";
    form.Prepare({a, b, dir}, "/pub");
    EXPECT_EQ(S(form.findChild<QLabel*>("SizeLabel")->text()), "6000000000 Bytes (5859375 KBytes)");
    EXPECT_EQ(S(form.findChild<QLabel*>("NumberOfFileLabel")->text()), "2 Files, 1 Folders");
    EXPECT_EQ(S(form.findChild<QLabel*>("LocationLabel")->text()), "/pub");
}

TEST(ConfirmDeleteRules, QuestionAndExtensionFilter)
{
    EXPECT_EQ(S(TConfirmDeleteForm::Question({"index.htm"})),
              "Do you really want to delete the selected file or directory index.htm");
    EXPECT_EQ(S(TConfirmDeleteForm::Question({"a", "b", "c"})),
              "Do you really want to delete the selected file or directory (3 files)");
    // The extension runs from the last dot and is compared whole, without regard to case. So
    // ".b.htm" does not match a.b.htm, whose extension is ".htm", and a name that is only ".htm"
    // matches. An empty filter fits a name without a dot, and blanks in the filter are not
    // trimmed.
    const struct {
        QString Name, Ext;
        bool Passes;
    } cases[] = {
        {"a.HTM", ".htm", true},   {"a.html", ".htm", false}, {"readme", ".htm", false},
        {"readme", "", true},      {"x.tar.gz", ".GZ", true}, {"x.htm", " .htm", false},
        {".htm", ".htm", true},    {"a.b.htm", ".b.htm", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TConfirmDeleteForm::ExtensionMatches(c.Name, c.Ext), c.Passes) << S(c.Name) << " " << S(c.Ext);

    TConfirmDeleteForm form;
    form.cbUploadOnly()->setChecked(true);
    form.edFileTypes()->setText(".txt");
    EXPECT_TRUE(form.edFileTypes()->isEnabled());
    // The filter applies only while the box is checked; the same name passes once showing the form
    // has cleared it.
    EXPECT_FALSE(form.Passes("a.htm"));
    // Showing the window clears the box (the extension stays) and lets every file pass.
    form.show();
    EXPECT_FALSE(form.cbUploadOnly()->isChecked());
    EXPECT_FALSE(form.edFileTypes()->isEnabled());
    EXPECT_EQ(S(form.edFileTypes()->text()), ".txt");
    EXPECT_TRUE(form.Passes("a.htm"));
    form.hide();
}

// ---------------------------------------------------------------- delete on the wire

class DeleteWireTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each key is a folder and its value the names the server lists there; a slash at the end
        // marks a subfolder. "f" stands before "b/" so that the order of the walk can be told from
        // the order of the listing.
        Fs.Folders["/"] = {"a/", "x.txt"};
        Fs.Folders["/a"] = {"f", "b/"};
        Fs.Folders["/a/b"] = {"g"};
    }
    void Connect()
    {
        ASSERT_TRUE(Fs.Start());
        ASSERT_TRUE(Host.Connect(Fs.Server.Port()));
        // Login and the first listing have already been sent by now. Their number is kept so that
        // the tests see only what the command under test adds. Tests call Connect themselves,
        // after they have changed the folders.
        Before = int(Fs.Server.Commands().size());
    }
    QStringList WireSince(const QStringList& verbs) const
    {
        QStringList out;
        const QList<QByteArray> all = Fs.Server.Commands();
        for (int i = Before; i < all.size(); ++i) {
            const QString s = QString::fromUtf8(all[i]);
            // Only the first word is compared, in upper case, so callers have to pass verbs in
            // capitals. The order on the wire is kept, which the tests rely on.
            if (verbs.contains(s.section(' ', 0, 0).toUpper()))
                out << s;
        }
        return out;
    }
    FolderServer Fs;
    RemoteOpsHost Host;
    int Before = 0;
};

TEST_F(DeleteWireTest, FolderIsEmptiedDepthFirstThenRemovedFromItsParent)
{
    Connect();
    // Checked beforehand, so that the missing node at the end proves a removal and not a tree that
    // never held it.
    ASSERT_TRUE(TreePaths(*Host.Session).contains("/a"));
    Host.Select({"a"});
    Host.Prompter.AnswerDialog(true);
    Host.Ops->DelBtnClick();
    ASSERT_EQ(Host.Prompter.Asked.size(), 1);
    EXPECT_EQ(S(Host.Prompter.Asked[0].Caption), "ConfirmDeleteForm");
    EXPECT_EQ(S(Host.Ops->ConfirmDeleteForm().StaticText()->text()),
              "Do you really want to delete the selected file or directory a");
    // Names in DELE and RMD are relative, so the working folder must be right at each step: CDUP
    // has to come before the RMD of the folder just left. Subfolders are handled before files, so
    // b goes before f although it was listed after it. The last LIST refreshes the view.
    EXPECT_EQ(S(WireSince({"CWD", "CDUP", "LIST", "DELE", "RMD"})),
              S(QStringList{"CWD /a", "LIST", "CWD /a/b", "LIST", "DELE g", "CDUP", "RMD b", "DELE f", "CDUP", "RMD a",
                            "LIST"}));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(Host.Captions()), S(QStringList{"x.txt"}));
    // The folder tree is kept apart from the file list, so the removed folder and the one below it
    // have to be taken out there as well.
    EXPECT_FALSE(TreePaths(*Host.Session).contains("/a"));
    EXPECT_FALSE(TreePaths(*Host.Session).contains("/a/b"));
    EXPECT_FALSE(Host.Ops->DeletingForm().isVisible());
}

TEST_F(DeleteWireTest, NothingSelectedAsksNothingAndSendsNothing)
{
    Connect();
    Host.Ops->DelBtnClick();
    EXPECT_TRUE(Host.Prompter.Asked.isEmpty());
    // The total number of commands is compared, so not even a refreshing LIST may be sent.
    EXPECT_EQ(int(Fs.Server.Commands().size()), Before);
}

TEST_F(DeleteWireTest, CancelStopsTheWalkAndEveryEnteredLevelClimbsBackOnce)
{
    Fs.Folders["/a/b"] = {"c/", "g"};
    Fs.Folders["/a/b/c"] = {"d/", "h"};
    Fs.Folders["/a/b/c/d"] = {"i"};
    Connect();
    // The user presses Cancel while the walk enters /a/b/c.
    TDeletingForm& progress = Host.Ops->DeletingForm();
    // The server's own handler is copied before it is replaced, and the new one holds it by value.
    // Calling Fs.Server.OnCommand from inside would only call the new handler again.
    auto handle = Fs.Server.OnCommand;
    Fs.Server.OnCommand = [&, handle](const QByteArray& line) {
        // The click comes before the server answers, so the cancel is already set when the walk
        // learns that it has entered /a/b/c.
        if (line == "CWD /a/b/c")
            progress.findChild<QAbstractButton*>("Button1")->click();
        return handle(line);
    };
    Host.Select({"a", "x.txt"});
    Host.Prompter.AnswerDialog(true);
    Host.Ops->DelBtnClick();
    // Three folders were entered, so three CDUPs bring the session back, whatever the cancel
    // skipped. No DELE goes out, not even for x.txt, which was also selected. The RMD of each
    // level is still sent, but the folders are not empty and remain.
    EXPECT_EQ(S(WireSince({"CWD", "CDUP", "DELE", "RMD"})),
              S(QStringList{"CWD /a", "CWD /a/b", "CWD /a/b/c", "CDUP", "RMD c", "CDUP", "RMD b", "CDUP", "RMD a"}));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    EXPECT_EQ(S(Host.Captions()), S(QStringList{"a", "x.txt"}));
    EXPECT_FALSE(progress.isVisible());
}

TEST_F(DeleteWireTest, FolderThatCannotBeEnteredIsNeitherWalkedNorRemoved)
{
    // The server refuses to enter this folder, though it still lists it in /a.
    Fs.Refused << "/a/b";
    Connect();
    Host.Select({"a"});
    Host.Prompter.AnswerDialog(true);
    Host.Ops->DelBtnClick();
    // The refused folder is asked for once; its parent's listing is never
    // taken for its contents.
    EXPECT_EQ(S(WireSince({"CWD", "CDUP", "DELE", "RMD", "LIST"})),
              S(QStringList{"CWD /a", "LIST", "CWD /a/b", "CWD /a", "DELE f", "CDUP", "RMD a", "LIST"}));
    // After the refusal the walk sends CWD /a to stand in a known folder again before it deletes f
    // there. The log names the folder, since the user sees no question about it.
    EXPECT_TRUE(Host.LogHas("Folder /a/b could not be entered; left out"));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
    // f has been deleted, but b is still there, so the final RMD a could not take the folder away.
    EXPECT_EQ(S(Fs.Folders.value("/a")), S(QStringList{"b/"}));
}

TEST_F(DeleteWireTest, ServerThatAnswersAnotherFolderIsNotWalked)
{
    Connect();
    // A server that goes somewhere else on CWD (a link) and says so in PWD.
    auto handle = Fs.Server.OnCommand;
    // The CWD is answered with success although the server now stands in /a/b. Returning true
    // marks the command as handled, so the normal handler does not answer a second time.
    Fs.Server.OnCommand = [&, handle](const QByteArray& line) {
        if (line == "CWD /a") {
            Fs.Cwd = "/a/b";
            Fs.Server.Send("250 OK\r\n");
            return true;
        }
        return handle(line);
    };
    Host.Select({"a"});
    Host.Prompter.AnswerDialog(true);
    Host.Ops->DelBtnClick();
    // The reply code alone is not trusted: the folder the server reports is compared with the one
    // asked for. The way back is an absolute CWD, because one step up from /a/b would end in /a
    // and not in the starting folder.
    EXPECT_EQ(S(WireSince({"CWD", "DELE", "RMD"})), S(QStringList{"CWD /a", "CWD /"}));
    EXPECT_EQ(S(Fs.Folders.value("/a/b")), S(QStringList{"g"}));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
}

TEST_F(DeleteWireTest, ListedNamesThatAreNotEntriesOfTheFolderAreSkipped)
{
    // A name with a slash would reach outside /a when used in CWD or DELE. One entry poses as a
    // folder and one as a file, so both branches of the walk are covered.
    Fs.Folders["/a"] = {"f", "../../etc/", "x/../../y"};
    Connect();
    Host.Select({"a"});
    Host.Prompter.AnswerDialog(true);
    Host.Ops->DelBtnClick();
    for (const QString& c : WireSince({"CWD", "DELE", "RMD"}))
        EXPECT_FALSE(c.contains("..")) << S(c);
    // The skipped name is quoted in the log, so the user can see why an entry was left.
    EXPECT_TRUE(Host.LogHas("\"x/../../y\""));
}

// ---------------------------------------------------------------- pyftpdlib

class RemoteOpsServerTest : public PyFtpdTest {
protected:
    // Files are written straight to the server's folder on disk, not over FTP, so they must be in
    // place before Connect reads the first listing.
    void Put(const QString& rel, const QByteArray& bytes = "data") { WriteFile(Server.Root() + "/" + rel, bytes); }
    void Connect()
    {
        ASSERT_TRUE(Host.Connect(Server.Port()));
    }
    void Reread() { Host.Session->ReadList(); }
    RemoteOpsHost Host;
};

TEST_F(RemoteOpsServerTest, DeleteTreesAndFilesAndComeBackToTheStartingFolder)
{
    Put("start/keep.txt");
    Put("start/Docs/a.txt");
    Put("start/Docs/Sub/Deeper/big.bin", RandomBytes(100000, 3));
    // An empty folder has no file that would lead the walk to it, so it is put in separately to
    // check that it goes too.
    QDir().mkpath(Server.Root() + "/start/Docs/Empty");
    Put("start/Other/b.txt");
    Put("start/one.txt");
    Connect();
    // The delete starts below the root. Coming back to "/start" then shows that the walk climbs
    // exactly as far as it went down.
    Host.Session->GoPath("/start");
    Host.Select({"Docs", "one.txt"});
    Host.Prompter.AnswerDialog(true);
    Host.Ops->DelBtnClick();
    EXPECT_EQ(S(DiskTree(Server.Root())), S(QStringList{"start/", "start/Other/", "start/Other/b.txt", "start/keep.txt"}));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/start");
    EXPECT_EQ(S(Host.Captions()), S(QStringList{"Other", "keep.txt"}));
    EXPECT_FALSE(TreePaths(*Host.Session).contains("/start/Docs"));
}

TEST_F(RemoteOpsServerTest, ExtensionFilterDeletesOnlyMatchingFilesAtEveryDepth)
{
    Put("a.HTM");
    Put("a.html");
    Put("readme");
    Put("Site/index.htm");
    Put("Site/style.css");
    Put("Site/Sub/page.Htm");
    Put("Only/x.htm");
    Connect();
    // a.HTM and Sub/page.Htm go because case is ignored, and a.html stays because ".html" is not
    // ".htm". Sub and Only are left empty and can be removed, while Site still holds style.css.
    Host.Select({"Only", "Site", "a.HTM", "a.html", "readme"});
    Host.Prompter.AnswerDialog(true, {{"cbUploadOnly", true}, {"edFileTypes", ".htm"}});
    Host.Ops->DelBtnClick();
    // Folders still holding other files stay (their removal is refused);
    // one left empty goes.
    EXPECT_EQ(S(DiskTree(Server.Root())),
              S(QStringList{"Site/", "Site/style.css", "a.html", "readme"}));
}

TEST_F(RemoteOpsServerTest, RenameAndMakeFolderFollowTheNameCaseSetting)
{
    Put("old.txt");
    Connect();
    const struct {
        int Case;
        // The setting 2 lowers the typed name, 0 sends it as typed and 1 raises it.
        QString Typed, OnDisk;
    } cases[] = {{2, "NEW.TXT", "new.txt"}, {0, "NEW.TXT", "NEW.TXT"}, {1, "Mixed.Txt", "MIXED.TXT"}};
    // Each rename starts from the name the last one left: old.txt, new.txt, NEW.TXT, MIXED.TXT.
    QString current = "old.txt";
    for (const auto& c : cases) {
        Host.Case = c.Case;
        Host.Select({current});
        Host.Prompter.AnswerInput(true, c.Typed);
        Host.Ops->RenameBtnClick();
        EXPECT_TRUE(QFile::exists(Server.Root() + "/" + c.OnDisk)) << S(c.Typed);
        EXPECT_EQ(S(Host.Captions()), S(QStringList{c.OnDisk}));
        current = c.OnDisk;
    }
    ASSERT_GE(Host.Prompter.Asked.size(), 1);
    EXPECT_EQ(S(Host.Prompter.Asked[0].Caption), "Rename file");
    EXPECT_EQ(S(Host.Prompter.Asked[0].Text), "Enter new file name");

    Host.Case = 2;
    Host.Prompter.AnswerInput(true, "New Folder");
    Host.Ops->MkDirButtonClick();
    EXPECT_TRUE(QFileInfo(Server.Root() + "/new folder").isDir());
    EXPECT_EQ(S(Host.Prompter.Asked.last().Caption), "Make a new folder");
    EXPECT_EQ(S(Host.Prompter.Asked.last().Text), "Enter new folder name");
    // Cancel sends nothing.
    Host.Prompter.AnswerInput(false);
    Host.Ops->MkDirButtonClick();
    // Only the folder made before is listed, so the cancelled input box created nothing.
    EXPECT_EQ(S(DiskTree(Server.Root())), S(QStringList{"MIXED.TXT", "new folder/"}));
}

TEST_F(RemoteOpsServerTest, RenameNeedsExactlyOneItemAndRefusesLineBreaks)
{
    Put("a.txt");
    Put("b.txt");
    Connect();
    // The log already holds lines from connecting, so the checks below look only at what comes
    // after this point.
    const int before = int(Host.LogLines.size());
    Host.Select({"a.txt", "b.txt"});
    Host.Ops->RenameBtnClick();
    Host.Selected.clear();
    Host.Ops->RenameBtnClick();
    ASSERT_EQ(Host.Prompter.Asked.size(), 2);
    for (const auto& a : Host.Prompter.Asked) {
        EXPECT_EQ(S(a.Text), "Select one file or directory");
        EXPECT_EQ(S(a.Caption), "Error!");
    }
    // Commands sent to the server are logged with the prefix "Message >", so its absence shows
    // that a refused rename sends nothing at all.
    for (int i = before; i < Host.LogLines.size(); ++i)
        EXPECT_FALSE(Host.LogLines[i].startsWith("Message >")) << S(Host.LogLines[i]);

    // A typed name with a line break would smuggle a second command.
    Host.Case = 0;
    // CRLF, a lone LF and a lone CR are tried one by one, since a server may take any of them as
    // the end of a command.
    for (const QString& typed : {QString("c.txt\r\nDELE b.txt"), QString("c\n"), QString("c\rd")}) {
        Host.Prompter.Clear();
        Host.Select({"a.txt"});
        Host.Prompter.AnswerInput(true, typed);
        Host.Ops->RenameBtnClick();
        ASSERT_EQ(Host.Prompter.Asked.size(), 2);
        EXPECT_EQ(S(Host.Prompter.Asked[1].Text), "The name holds a line break (CR or LF); nothing was sent");
        // The make folder command runs on the same texts; the checks on disk and in the log after
        // the loop cover it together with the rename.
        Host.Prompter.AnswerInput(true, typed);
        Host.Ops->MkDirButtonClick();
    }
    EXPECT_EQ(S(DiskTree(Server.Root())), S(QStringList{"a.txt", "b.txt"}));
    for (int i = before; i < Host.LogLines.size(); ++i) {
        // "RN" covers both halves of a rename, RNFR and RNTO, so not even the first half may go
        // out.
        EXPECT_FALSE(Host.LogLines[i].startsWith("Message > RN")) << S(Host.LogLines[i]);
        EXPECT_FALSE(Host.LogLines[i].startsWith("Message > MKD")) << S(Host.LogLines[i]);
    }
}

TEST_F(RemoteOpsServerTest, CaseCommandsRenameEverySelectedItem)
{
    Put(QString::fromUtf8("éCOLE.txt"));
    Put("my File.TXT");
    Put("Dir One/in.txt");
    Put("x");
    Put("untouched.TXT");
    Connect();
    // The command is locale-aware, so the accented first letter is tested under French. The
    // default is put back before the last comparisons.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    Host.Select({QString::fromUtf8("éCOLE.txt"), "my File.TXT", "Dir One", "x"});
    Host.Ops->Assentence1Click();
    // The names are compared in plain character order: capitals first, then small letters, then
    // "É". The case change takes in the extension, but for the folder only its own name and not
    // the file inside. The unselected file keeps its capitals.
    EXPECT_EQ(S(DiskTree(Server.Root())),
              S(QStringList{"Dir one/", "Dir one/in.txt", "My file.txt", "X", "untouched.TXT",
                            QString::fromUtf8("École.txt")}));
    // The items are picked by their new names, which works only because the list was read again
    // after the renames.
    Host.Select({"Dir one", "My file.txt"});
    Host.Ops->UPPERCASE2Click();
    Host.Select({"X", "DIR ONE"});
    Host.Ops->lowercase2Click();
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(S(DiskTree(Server.Root())),
              S(QStringList{"MY FILE.TXT", "dir one/", "dir one/in.txt", "untouched.TXT", "x",
                            QString::fromUtf8("École.txt")}));
    // A name already in that case is still sent.
    EXPECT_TRUE(Host.LogHas("Message > RNTO x"));
}

TEST_F(RemoteOpsServerTest, ChmodSendsTheModeForEverySelectedItem)
{
    Put("first.sh");
    Put("second.txt");
    QFile::setPermissions(Server.Root() + "/first.sh",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    Connect();
    Host.Select({"first.sh", "second.txt"});
    QString shown;
    // The callback runs while the window is open, so it sees the mode the window offers before
    // anything is typed.
    Host.Prompter.AnswerDialogWith([&](QDialog& dlg) {
        shown = dlg.findChild<QLineEdit*>("ManualEdit")->text();
        dlg.accept();
        return int(QDialog::Accepted);
    });
    Host.Ops->AttrButtonClick();
    // The offered mode comes from the first selected item alone. Accepting it then gives
    // second.txt the same 750, whatever it had before.
    EXPECT_EQ(S(shown), "750");
    EXPECT_TRUE(Host.LogHas("Message > SITE CHMOD 750 first.sh"));
    EXPECT_TRUE(Host.LogHas("Message > SITE CHMOD 750 second.txt"));
    const auto mode = [&](const QString& name) {
        // Qt also reports flags for the current user in permissions(). Masking to owner, group and
        // others leaves the nine bits that chmod sets.
        return QFileInfo(Server.Root() + "/" + name).permissions()
            & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
               | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    };
    const auto m750 = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup;
    EXPECT_EQ(mode("second.txt"), m750);

    // A typed mode goes out as typed; the list shows the new permissions.
    Host.Select({"second.txt"});
    Host.Prompter.AnswerDialog(true, {{"ManualEdit", "0604"}});
    Host.Ops->AttrButtonClick();
    // 0604 is read and write for the owner, nothing for the group and read for others. The leading
    // zero is sent along and does not change the result.
    EXPECT_EQ(mode("second.txt"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    Host.Select({"second.txt"});
    EXPECT_EQ(S(Host.List.RowAt(Host.Selected.first()).Permissions), "-rw----r--");

    // Cancel, no selection, a line break: nothing is sent.
    Host.Prompter.Clear();
    // The five questions checked below come from four calls: the cancelled window, the accepted
    // window and its refusal, and one error box for each of the two commands run without a
    // selection.
    Host.Prompter.AnswerDialog(false, {{"ManualEdit", "777"}});
    Host.Ops->AttrButtonClick();
    Host.Prompter.AnswerDialog(true, {{"ManualEdit", "777\r\nDELE first.sh"}});
    Host.Ops->AttrButtonClick();
    Host.Selected.clear();
    Host.Ops->AttrButtonClick();
    Host.Ops->PropertiesButtonClick();
    ASSERT_EQ(Host.Prompter.Asked.size(), 5);
    EXPECT_EQ(S(Host.Prompter.Asked[2].Text), "The command holds a line break (CR or LF); nothing was sent");
    EXPECT_EQ(S(Host.Prompter.Asked[3].Text), "Select any file or directory");
    EXPECT_EQ(S(Host.Prompter.Asked[4].Text), "Select any file or directory");
    EXPECT_FALSE(Host.LogHas("SITE CHMOD 777"));
    EXPECT_TRUE(QFile::exists(Server.Root() + "/first.sh"));
}

TEST_F(RemoteOpsServerTest, OneItemPropertiesShowTheRowAndRenameInPlace)
{
    Put("page.htm", QByteArray(1536, 'x'));
    Connect();
    Host.Session->RecordFolder();
    Host.Select({"page.htm"});
    QMap<QString, QString> labels;
    // Everything is read and pressed inside the callback because the labels have to be taken
    // before the rename changes them.
    Host.Prompter.AnswerDialogWith([&](QDialog& dlg) {
        for (const char* n : {"LocationLabel", "TypeLabel", "SizeLabel", "PermissionsLabel", "UserLabel"})
            labels[n] = dlg.findChild<QLabel*>(n)->text();
        labels["NameEdit"] = dlg.findChild<QLineEdit*>("NameEdit")->text();
        auto* popup = dlg.findChild<QMenu*>("PopupMenu1");
        // The menu changes only the text in the edit field. The file keeps its name until
        // ChangeNameButton is clicked, so the upper case form never reaches the server.
        popup->actions().at(0)->trigger(); // UPPER CASE
        labels["Upper"] = dlg.findChild<QLineEdit*>("NameEdit")->text();
        popup->actions().at(2)->trigger(); // As sentence
        dlg.findChild<QAbstractButton*>("ChangeNameButton")->click();
        dlg.findChild<QAbstractButton*>("Button1")->click();
        return dlg.result();
    });
    Host.Ops->PropertiesButtonClick();
    EXPECT_EQ(S(labels["LocationLabel"]), "/");
    EXPECT_EQ(S(labels["TypeLabel"]), "File");
    EXPECT_EQ(S(labels["SizeLabel"]), "1536 Bytes (2 KBytes)");
    EXPECT_EQ(S(labels["PermissionsLabel"]), "-rw-r--r--");
    EXPECT_EQ(S(labels["NameEdit"]), "page.htm");
    EXPECT_EQ(S(labels["Upper"]), "PAGE.HTM");
    EXPECT_TRUE(QFile::exists(Server.Root() + "/Page.htm"));
    // The rename happens while the window is open, and the row must stay selected under its new
    // name, since later commands from the window work on the selection.
    ASSERT_EQ(Host.Selected.size(), 1);
    EXPECT_EQ(S(Host.List.Caption(Host.Selected.first())), "Page.htm");
    EXPECT_EQ(S(Host.Ops->OneFilePropertiesForm().CurrentName()), "Page.htm");
}

TEST_F(RemoteOpsServerTest, PropertiesCommandsRunAfterTheWindowHasClosed)
{
    Put("a.txt");
    Put("b.txt");
    Put("c.txt");
    Connect();
    int downloads = 0, views = 0, executes = 0;
    // This starts as true, so the check for false below can pass only if the callback really ran
    // and found the window closed.
    bool propsOpenDuringCommand = true;
    Host.Ops->GetFileButtonClick = [&] {
        ++downloads;
        propsOpenDuringCommand = Host.Ops->OneFilePropertiesForm().isVisible();
    };
    Host.Ops->ViewButtonClick = [&] { ++views; };
    Host.Ops->ExecuteButtonClick = [&] { ++executes; };
    auto press = [&](const char* button) {
        // The button name is captured by value because the callback is only stored here and runs
        // later, when the properties window is shown. So press() has to come before
        // PropertiesButtonClick().
        Host.Prompter.AnswerDialogWith([button](QDialog& dlg) {
            dlg.findChild<QAbstractButton*>(button)->click();
            return dlg.result();
        });
    };
    Host.Select({"a.txt"});
    for (const char* b : {"DownloadButton", "ViewButton", "ExecButton"}) {
        press(b);
        Host.Ops->PropertiesButtonClick();
    }
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(views, 1);
    EXPECT_EQ(executes, 1);
    EXPECT_FALSE(propsOpenDuringCommand);

    // Delete from the one-item window: the same confirmation as the command.
    press("DeleteButton");
    // Two answers are queued now, and they are used in order: the first closes the properties
    // window through its delete button, the second accepts the confirmation.
    Host.Prompter.AnswerDialog(true);
    Host.Ops->PropertiesButtonClick();
    EXPECT_FALSE(QFile::exists(Server.Root() + "/a.txt"));

    // Several items: the window's case and delete commands act on all of them.
    Host.Select({"b.txt", "c.txt"});
    press("SpeedButton1");
    Host.Ops->PropertiesButtonClick();
    // The button acted on both rows, although it was pressed just once in the window for several
    // items.
    EXPECT_EQ(S(DiskTree(Server.Root())), S(QStringList{"B.TXT", "C.TXT"}));
    Host.Select({"B.TXT", "C.TXT"});
    press("DeleteButton");
    Host.Prompter.AnswerDialog(true);
    Host.Ops->PropertiesButtonClick();
    EXPECT_EQ(S(DiskTree(Server.Root())), S(QStringList{}));
    EXPECT_EQ(S(Host.Prompter.Asked.last().Caption), "ConfirmDeleteForm");
    EXPECT_EQ(S(Host.Ops->ConfirmDeleteForm().StaticText()->text()),
              "Do you really want to delete the selected file or directory (2 files)");
}

// ---------------------------------------------------------------- custom commands

class CustomCommandsTest : public ::testing::Test {
protected:
    void Connect()
    {
        ASSERT_TRUE(Fs.Start());
        ASSERT_TRUE(Host.Connect(Fs.Server.Port()));
        // The mark is taken here and not in SetUp, because one test first works without a
        // connection and must not count the login later.
        Before = int(Fs.Server.Commands().size());
    }
    QStringList Sent() const
    {
        QStringList out;
        const QList<QByteArray> all = Fs.Server.Commands();
        // The lines are returned just as the server got them, so a blank at the end or an empty
        // command can be told apart.
        for (int i = Before; i < all.size(); ++i)
            out << QString::fromUtf8(all[i]);
        return out;
    }
    // A "My command" menu with its three fixed entries.
    void MakeMenu()
    {
        Menu.addAction("Add my command");
        Menu.addAction("Remove my command");
        Menu.addSeparator();
        // The menu is handed over after its fixed entries, which fill the indexes 0 to 2. The
        // first command is therefore at index 3.
        Host.Commands->SetMenu(&Menu);
    }
    FolderServer Fs;
    RemoteOpsHost Host;
    QMenu Menu;
    int Before = 0;
};

TEST_F(CustomCommandsTest, SendCommandThenSystAndRemoteSystemWindow)
{
    Fs.Folders["/"] = {};
    Connect();
    Host.Prompter.AnswerDialog(true, {{"CommandEdit", "NOOP"}, {"ParamEdit", ""}});
    Host.Commands->Sendcommand1Click();
    Host.Prompter.AnswerDialog(true, {{"CommandEdit", "SITE"}, {"ParamEdit", "HELP me"}});
    Host.Commands->Sendcommand1Click();
    // The fields keep their texts; Cancel sends nothing.
    Host.Prompter.AnswerDialogWith([](QDialog& dlg) {
        EXPECT_EQ(dlg.findChild<QLineEdit*>("CommandEdit")->text().toStdString(), "SITE");
        return int(QDialog::Rejected);
    });
    Host.Commands->Sendcommand1Click();
    // Command and parameter are joined with one blank even when the parameter is empty, which
    // gives "NOOP " with a blank at the end. A SYST follows each command from this window.
    EXPECT_EQ(S(Sent()), S(QStringList{"NOOP ", "SYST", "SITE HELP me", "SYST"}));

    QString memo;
    Host.Prompter.AnswerDialogWith([&](QDialog& dlg) {
        // The text is copied while the window is shown, so the answer must already be in the memo
        // at that moment.
        memo = dlg.findChild<QPlainTextEdit*>("InfoMemo")->toPlainText();
        return int(QDialog::Accepted);
    });
    Host.Commands->Remotesystem1Click();
    EXPECT_EQ(S(memo), " UNIX Type: L8");
    EXPECT_EQ(S(Host.Prompter.Asked.last().Caption), "InformationForm");
    // The session must let go of the window's sink once the window has closed; otherwise later
    // replies would still be written into it.
    EXPECT_FALSE(Host.Session->InfoSink);
    // A second look starts from an empty window.
    Host.Prompter.AnswerDialog(true);
    Host.Commands->Remotesystem1Click();
    // The same single line as before: without clearing, the second answer would stand below the
    // first.
    EXPECT_EQ(S(Host.Commands->InformationForm().InfoMemo()->toPlainText()), " UNIX Type: L8");

    // A typed line break is refused and nothing goes out.
    const int sent = int(Sent().size());
    // The two fields are checked separately, first with a break in the command and then with one
    // in the parameter.
    Host.Prompter.AnswerDialog(true, {{"CommandEdit", "NOOP\r\nDELE x"}, {"ParamEdit", ""}});
    Host.Commands->Sendcommand1Click();
    Host.Prompter.AnswerDialog(true, {{"CommandEdit", "NOOP"}, {"ParamEdit", "a\nb"}});
    Host.Commands->Sendcommand1Click();
    EXPECT_EQ(int(Sent().size()), sent);
    EXPECT_EQ(S(Host.Prompter.Asked.last().Text), "The command holds a line break (CR or LF); nothing was sent");
}

TEST_F(CustomCommandsTest, MyCommandsAddWithDuplicateCheckRemoveRunAndKeep)
{
    Fs.Folders["/"] = {};
    QTemporaryDir dir;
    const QString file = dir.filePath("Quote.dat");
    // The empty line in the middle counts as a command and has to survive loading, which the later
    // indexes depend on.
    TextFile::WriteLines(file, {"SITE HELP", "", "NOOP"});
    // The menu comes first because the commands live in it: loading adds an entry for each line.
    MakeMenu();
    Host.Commands->LoadMyCommands(file);
    EXPECT_EQ(S(Host.Commands->Commands()), S(QStringList{"SITE HELP", "", "NOOP"}));

    // Running without a connection only says so.
    Host.Commands->RunMyCommand(*Menu.actions().at(3));
    EXPECT_EQ(S(Host.Prompter.Asked.last().Text), "Client has not connected to server");

    // The comparison heeds case, so "noop" is new beside "NOOP". The empty text is refused as
    // existing because the file brought in an empty line, and "-" gets the same message although
    // it is not in the list.
    const struct {
        QString Typed;
        bool Added;
    } adds[] = {{"NOOP", false}, {"noop", true}, {"-", false}, {"SITE A&B", true}, {"X\r\nY", false}, {"", false}};
    for (const auto& a : adds) {
        Host.Prompter.Clear();
        Host.Prompter.AnswerInput(true, a.Typed);
        // The count is taken anew for each case, since accepted commands stay in the menu for the
        // rest of the test.
        const int before = int(Host.Commands->Commands().size());
        Host.Commands->Add1Click();
        EXPECT_EQ(int(Host.Commands->Commands().size()), before + (a.Added ? 1 : 0)) << S(a.Typed);
        EXPECT_EQ(S(Host.Prompter.Asked[0].Caption), "New command");
        if (!a.Added && a.Typed.contains('\n')) {
            EXPECT_EQ(S(Host.Prompter.Asked.last().Text), "The command holds a line break (CR or LF); nothing was sent");
        } else if (!a.Added) {
            EXPECT_EQ(S(Host.Prompter.Asked.last().Text), "This command already exists") << S(a.Typed);
        }
    }
    // The menu shows "&" as itself, and the entry keeps the typed text.
    QAction* amp = Menu.actions().last();
    EXPECT_EQ(S(amp->text()), "SITE A&&B");
    EXPECT_EQ(S(TCustomCommands::CommandOf(*amp)), "SITE A&B");

    // Remove the second of the commands; Cancel and no selection remove nothing.
    Host.Prompter.AnswerDialog(false);
    Host.Commands->Remove1Click();
    Host.Prompter.AnswerDialog(true);
    // The window is accepted with no row picked, which must not fall back to the first command.
    Host.Commands->Remove1Click();
    Host.Prompter.AnswerDialogWith([](QDialog& dlg) {
        // Rows count commands and not menu entries, so row 1 is the empty line between SITE HELP
        // and NOOP.
        dlg.findChild<QListWidget*>("CommandList")->setCurrentRow(1);
        return int(QDialog::Accepted);
    });
    Host.Commands->Remove1Click();
    EXPECT_EQ(S(Host.Commands->Commands()), S(QStringList{"SITE HELP", "NOOP", "noop", "SITE A&B"}));
    ASSERT_TRUE(Host.Commands->SaveMyCommands(file));
    // The file is read back to show that saving replaces the old contents, with the removed empty
    // line gone.
    EXPECT_EQ(S(TextFile::ReadLines(file)), S(QStringList{"SITE HELP", "NOOP", "noop", "SITE A&B"}));

    // Clicking entries sends their lines as typed; an empty line is sent empty.
    Connect();
    Host.Commands->AppendCommand("");
    // Index 4 is the second command after the three fixed entries, now NOOP. The last entry is the
    // empty one just added.
    Menu.actions().at(4)->trigger();
    Menu.actions().last()->trigger();
    amp->trigger();
    // Unlike the send window, a menu entry adds neither a blank at the end nor a SYST after it.
    EXPECT_EQ(S(Sent()), S(QStringList{"NOOP", "", "SITE A&B"}));
    // The fixed entries are not commands.
    Menu.actions().at(0)->trigger();
    // The count stays at three, so clicking a fixed entry did not send its caption as a command.
    EXPECT_EQ(int(Sent().size()), 3);
}
