// The main window from start to close: the start-up log, the settings of a
// first run and of later runs, the command line, the site manager, the
// transfer-type menu and what closing writes and cleans.

#include "MainFlowFixture.h"

#include "EasyForm.h"
#include "ServersFile.h"
#include "SiteManager.h"
#include "TextFile.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>

using namespace flow;

namespace {

// The lines one start-up writes to log.txt, in order.
const QStringList StartupLines = {
    "Window Manager Correct", "Action Manager file setted", "Loading quote", "Quote loaded",
    "Load Main Window Settings", "Load binary and asci list", "Load param", "Load prog param", "Set directory",
    "Set directory OK", "Bookmarks", "Bookmarks ok", "Load param ok", "Load projects.dat",
    "Update Projects Icons", "Load Tips of Day", "Splash window hide", "Show tips if neaded",
    "Caption Dlg Show", "Test project view", "Loading OK", "  "};

} // namespace

// ------------------------------------------------------------------ start-up

TEST_F(MainFlowTest, StartupLogGrowsByOneRunPerStartEachEndedByTwoSpaces)
{
    // The log is read while the window is still open and again after the second close. The first
    // read must equal one run's lines and the last exactly two runs' lines, so neither close may
    // add a line of its own, and the second start has to append rather than overwrite.
    OpenWindow();
    EXPECT_QEQ(TextFile::ReadLines(File("log.txt")), StartupLines);
    CloseWindow();
    OpenWindow();
    CloseWindow();
    EXPECT_QEQ(TextFile::ReadLines(File("log.txt")), StartupLines + StartupLines);
    // Reading by lines says nothing about line ends, so the raw bytes are checked too: CR LF after
    // each of the last two lines, the two-space one included.
    EXPECT_TRUE(ReadBytes(File("log.txt")).endsWith("Loading OK\r\n  \r\n"));
}

// First the live window is checked, then the settings its close wrote. Both halves describe the
// same run, so a default changed in the program has to be changed in both tables.
TEST_F(MainFlowTest, FirstRunGivesDefaultGeometryAndToolbars)
{
    TFTPMainForm& w = OpenWindow();
    // 625 x 440 grown with the font; the menu bar fits on one line.
    const QSize size = w.DefaultWindowSize();
    // The height follows the font factor exactly, so a scale of 1.25 gives 550. The width has only
    // lower bounds, 625 and the menu bar's size hint, because a long menu bar may push it further.
    EXPECT_QEQ(w.size(), size);
    EXPECT_GE(size.width(), 625);
    EXPECT_GE(size.height(), 440);
    EXPECT_GE(size.width(), w.menuBar()->sizeHint().width());
    EXPECT_EQ(size.height(), qRound(440 * w.FontScale()));
    EXPECT_QEQ(w.pos(), QPoint(10, 10));
    EXPECT_FALSE(w.isMaximized());
    const struct {
        const char* Bar;
        bool Visible;
    } bars[] = {{"FileToolBar", true},
                {"FTPCommandToolBar", true},
                {"ScheduleToolBar", true},
                {"ProjectToolBar", false},
                {"CustomToolBar", false}};
    // A widget counts as visible in Qt only when its parents are shown as well, so the three
    // "true" rows also depend on the window itself being on screen.
    for (const auto& b : bars) {
        auto* tb = Child<QToolBar>(&w, b.Bar);
        ASSERT_NE(tb, nullptr);
        EXPECT_QEQ(tb->isVisible(), b.Visible) << b.Bar;
    }
    CloseWindow();

    // The keys have to match the stored spelling letter by letter, "Heigth" and "Alwas" included.
    // A corrected spelling in the program alone would fail here, and settings already stored under
    // the old key would no longer be found.
    const struct {
        const char* Name;
        const char* Value;
    } written[] = {{"WinState", "0"},    {"Left", "10"},
                   {"Top", "10"},        {"TB1Visible", "1"},   {"TB2Visible", "1"},   {"TB3Visible", "1"},
                   {"TB4Visible", "0"},  {"TB5Visible", "0"},   {"Autorun", "0"},      {"PreviewFiles", "1"},
                   {"TrayBar", "0"},     {"Minimized", "0"},    {"CloseStatus", "1"},  {"Alwas", "0"},
                   {"AlwasRun", "0"},    {"AlwasUpload", "1"},  {"Proxy", ""},         {"ServerViewStyle", "2"},
                   {"FileViewStyle", "2"}, {"ConnectSound", "Connect.wav"},
                   {"DisconnectSound", "disconnect.wav"},      {"TransferSound", "Transfer.wav"}};
    for (const auto& v : written)
        EXPECT_QEQ(Setting(v.Name), v.Value) << v.Name;
    // size is a copy taken from the live window, so it can still be compared here after
    // CloseWindow().
    EXPECT_QEQ(Setting("Width"), QString::number(size.width()));
    EXPECT_QEQ(Setting("Heigth"), QString::number(size.height()));
    // The default address is not pinned to one value; an '@' in it is enough.
    EXPECT_TRUE(Setting("Mail").contains('@')) << Setting("Mail").toStdString();
}

TEST_F(MainFlowTest, EverySettingIsAStringUnderOption)
{
    OpenWindow();
    CloseWindow();
    // The settings file is split as raw text, because reading it through a settings class could
    // convert the values and hide how they were written.
    const QStringList lines = QString::fromUtf8(ReadBytes(TSettings::FilePath())).split('\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty()) << TSettings::FilePath().toStdString();
    // group holds the last section header met. A key that comes before any header leaves it empty
    // and fails the "[Option]" check below.
    QString group;
    QStringList names;
    // The line is taken by value because it is trimmed in place, which also removes a CR left over
    // from splitting at LF alone.
    for (QString line : lines) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            group = line;
            continue;
        }
        EXPECT_QEQ(group, "[Option]") << line.toStdString();
        // Only the first '=' separates name and value, so a value may contain more of them. For a
        // line such as "Left=10" the value is "10" and the name kept further down is "Left".
        const QString value = line.mid(line.indexOf('=') + 1);
        // No typed values (@ByteArray, @Size, ...) and no "true"/"false".
        EXPECT_FALSE(value.startsWith('@')) << line.toStdString();
        EXPECT_FALSE(value == "true" || value == "false") << line.toStdString();
        names << line.left(line.indexOf('='));
    }
    // Everything the close writes (the scheduler and drop window keep their own).
    const QStringList expected = {
        "WinState", "Width", "Heigth", "Left", "Top", "TB1Left", "TB1Top", "TB1Visible", "TB2Left", "TB2Top",
        "TB2Visible", "TB3Left", "TB3Top", "TB3Visible", "TB4Left", "TB4Top", "TB4Visible", "TB5Left", "TB5Top",
        "TB5Visible", "LeftPanelWidth", "TopPanelHeight", "FileViewStyle", "ServerViewStyle", "FilePath", "Mail",
        "Proxy", "Alwas", "AlwasRun", "AlwasUpload", "Autorun", "PreviewFiles", "TrayBar", "Minimized",
        "CloseStatus", "ConnectSound", "DisconnectSound", "TransferSound"};
    // Presence is all that is asked for, so further keys in the file do not fail the test.
    for (const QString& n : expected)
        EXPECT_TRUE(names.contains(n)) << n.toStdString();
    // Integers are decimal, booleans "1"/"0".
    for (const char* n : {"Width", "Heigth", "Left", "Top", "TB1Left", "TB1Top", "LeftPanelWidth", "TopPanelHeight"})
        EXPECT_TRUE(QRegularExpression("^-?[0-9]+$").match(Setting(n)).hasMatch()) << n << " " << Setting(n).toStdString();
    // An absent key fails as well if it reads back as anything but "1" or "0", so this covers both
    // the presence and the form of the booleans.
    for (const char* n : {"TB1Visible", "Autorun", "PreviewFiles", "Alwas", "CloseStatus"})
        EXPECT_TRUE(Setting(n) == "1" || Setting(n) == "0") << n;
}

TEST_F(MainFlowTest, BadNumbersReadAsTheirDefaults)
{
    // Each key is judged by itself: three values are malformed in different ways while "Heigth" is
    // good, so one bad number must not throw away its neighbours.
    WriteSetting("Width", "wide");
    WriteSetting("Heigth", "400");
    WriteSetting("Left", "0x10");
    WriteSetting("Top", " 40");
    TFTPMainForm& w = OpenWindow();
    const int defaultWidth = w.DefaultWindowSize().width();
    EXPECT_QEQ(w.width(), defaultWidth);
    EXPECT_QEQ(w.height(), 400);
    // "0x10" must not be read as 16, nor " 40" as 40. Both fall back to 10, the default position,
    // so the parser accepts neither a hex prefix nor leading blanks.
    EXPECT_QEQ(w.pos(), QPoint(10, 10));
    CloseWindow();
    // The close writes the number in use and not the text it found, so "wide" is replaced in the
    // file by the default width.
    EXPECT_QEQ(Setting("Width"), QString::number(defaultWidth));
    EXPECT_QEQ(Setting("Heigth"), "400");
}

TEST_F(MainFlowTest, ClosingMaximizedKeepsTheNormalBounds)
{
    // None of these bounds equals a default (position 10, 10 and a height grown from 440), so a
    // value that comes back as written was really read and kept.
    WriteSetting("Width", "700");
    WriteSetting("Heigth", "500");
    WriteSetting("Left", "20");
    WriteSetting("Top", "30");
    TFTPMainForm& w = OpenWindow();
    EXPECT_QEQ(w.pos(), QPoint(20, 30));
    EXPECT_QEQ(w.size(), QSize(700, 500));
    w.showMaximized();
    // A window manager may apply the maximized state some time after the call, so events are
    // pumped until the state is seen. Closing earlier could store the normal state.
    PumpUntil([&] { return w.isMaximized(); }, 2000);
    CloseWindow();
    // 2 stands for maximized; 0 is normal and 1 minimized. The four bounds below must still be the
    // normal ones and not those of the screen-filling window.
    EXPECT_QEQ(Setting("WinState"), "2");
    EXPECT_QEQ(Setting("Width"), "700");
    EXPECT_QEQ(Setting("Heigth"), "500");
    EXPECT_QEQ(Setting("Left"), "20");
    EXPECT_QEQ(Setting("Top"), "30");

    // The next start opens maximized; restoring gives the older bounds.
    TFTPMainForm& again = OpenWindow();
    // Opening maximized is not enough. Restoring yields 700 x 500 only if the start also gave the
    // window its stored normal bounds.
    EXPECT_TRUE(again.isMaximized());
    again.showNormal();
    PumpUntil([&] { return !again.isMaximized(); }, 2000);
    EXPECT_QEQ(again.size(), QSize(700, 500));
}

TEST_F(MainFlowTest, FirstArgumentWithAFolderPartFillsEasyConnect)
{
    const struct {
        QStringList Args;
        QString Url;
    } cases[] = {
        {{}, "ftp://"},
        {{"ftp://example.org/pub"}, "ftp://example.org/pub"},
        {{"example.org:21"}, "example.org:21"},
        {{"host/dir", "second"}, "host/dir"},
        {{"plainhost"}, "ftp://"},
        {{"plainhost", "ftp://second/"}, "ftp://"},
    };
    for (const auto& c : cases) {
        // The arguments are taken at start, so each case needs a window of its own.
        TFTPMainForm& w = OpenWindow(c.Args);
        auto* url = Child<QLineEdit>(&w.EasyForm(), "URLEdit");
        ASSERT_NE(url, nullptr);
        EXPECT_QEQ(url->text(), c.Url) << c.Args.join(' ').toStdString();
        CloseWindow();
    }
}

// ------------------------------------------------------------------ close

TEST_F(MainFlowTest, CloseWritesTheDataFilesAndEmptiesTemp)
{
    // The files are laid out before the window opens, because the start reads them: the commands
    // seeded here must show up in the menu and be written back at close.
    TextFile::WriteLines(File("Quote.dat"), {"SITE HELP", "NOOP"});
    TextFile::WriteLines(File("bookmarks.dat"), {QDir::tempPath()});
    // mkpath makes "Temp" and "Temp/sub" in one call, and both must exist before the files below
    // can be created in them.
    QDir(Home->path()).mkpath("Temp/sub");
    TextFile::WriteLines(File("Temp/copy.txt"), {"x"});
    TextFile::WriteLines(File("Temp/.hidden"), {"x"});
    TextFile::WriteLines(File("Temp/sub/inner.txt"), {"x"});

    TFTPMainForm& w = OpenWindow();
    auto* menu = w.findChild<QMenu*>("Command2");
    ASSERT_NE(menu, nullptr);
    QStringList items;
    // Separators are left out of the comparison. What remains is the two fixed entries, then one
    // entry for each line of Quote.dat in the order of the file.
    for (QAction* a : menu->actions())
        if (!a->isSeparator())
            items << a->text();
    EXPECT_QEQ(items, QStringList({"Add my command", "Remove my command", "SITE HELP", "NOOP"}));
    CloseWindow();

    // The test did not create these two files, so their presence shows that a close writes them
    // even when there was nothing to load.
    for (const char* f : {"Servers.dat", "projects.dat"})
        EXPECT_TRUE(QFile::exists(File(f))) << f;
    EXPECT_QEQ(TextFile::ReadLines(File("Quote.dat")), QStringList({"SITE HELP", "NOOP"}));
    EXPECT_QEQ(TextFile::ReadLines(File("bookmarks.dat")), QStringList({QDir::tempPath()}));
    EXPECT_TRUE(QFile::exists(TSettings::FilePath()));
    // Cleaning takes the files directly inside Temp, hidden ones included, and does not go into
    // folders: "sub" and the file in it stay.
    EXPECT_FALSE(QFile::exists(File("Temp/copy.txt")));
    EXPECT_FALSE(QFile::exists(File("Temp/.hidden")));
    EXPECT_TRUE(QDir(File("Temp/sub")).exists());
    EXPECT_TRUE(QFile::exists(File("Temp/sub/inner.txt")));

    // With nothing to keep, the files are written empty.
    QFile::remove(File("Quote.dat"));
    QFile::remove(File("bookmarks.dat"));
    OpenWindow();
    CloseWindow();
    // The existence check stands by itself, because an empty result from reading would not prove
    // that the file is there. The next two lines then ask for zero bytes, not one blank line.
    EXPECT_TRUE(QFile::exists(File("Quote.dat")));
    EXPECT_QEQ(ReadBytes(File("Quote.dat")), QByteArray());
    EXPECT_QEQ(ReadBytes(File("bookmarks.dat")), QByteArray());
}

// A data file that cannot be written at close is named in one message box
// with the reason, before the window goes, and what was there stays.
TEST_F(MainFlowTest, DataFilesThatCannotBeWrittenAreToldAtClose)
{
    // A folder in the way of each file (a write no user, root included, can make).
    const QStringList blocked = {File("Servers.dat"), File("Quote.dat"), File("bookmarks.dat"),
                                 File("ftpsettings.dat"), File("projects.dat"), TSettings::FilePath()};
    // The window opens before the paths are blocked, so the start reads normally and only the
    // writes at close meet the folders.
    OpenWindow();
    for (const QString& path : blocked) {
        QFile::remove(path);
        // The inner "old" folder keeps the blocking one from being empty, so it cannot simply be
        // replaced by a rename. It is also the content whose survival is checked after the close.
        ASSERT_TRUE(QDir().mkpath(path + "/old"));
    }
    // The number of prompts so far is the index of the next one, so Asked[before] is the first
    // prompt raised by the close.
    const int before = int(Prompt.Asked.size());
    CloseWindow();
    // Each block is checked and then removed, or the undisturbed run further down would meet the
    // same folders and complain again.
    for (const QString& path : blocked) {
        EXPECT_TRUE(QDir(path + "/old").exists()) << path.toStdString();
        QDir(path).removeRecursively();
    }
    // This must stay an ASSERT: with no prompt added, the index used next would be past the end of
    // the list.
    ASSERT_GE(Prompt.Asked.size(), before + 1);
    const auto& asked = Prompt.Asked[before];
    EXPECT_QEQ(asked.Caption, "Error!");
    // All six paths are looked for in the same prompt, which proves that the failures are gathered
    // into one box and not told one by one. The quotes and the colon tie each path to the reason
    // that follows it.
    for (const QString& path : blocked)
        EXPECT_TRUE(asked.Text.contains("\"" + path + "\": ")) << asked.Text.toStdString();
    // The reason must name the actual cause, a directory where a file was expected, and not just
    // say that writing failed.
    EXPECT_TRUE(asked.Text.contains("directory")) << asked.Text.toStdString();
    ClearSettings();

    // Nothing in the way: no message.
    const int questions = int(Prompt.Asked.size());
    // The same steps with nothing blocked leave the count unchanged, so the box above came from
    // the blocked paths and not from closing as such.
    OpenWindow();
    CloseWindow();
    EXPECT_EQ(Prompt.Asked.size(), questions);

    // A program folder that refuses writes keeps the old files whole (made
    // so by permission bits, or for root by the immutable attribute).
    ASSERT_TRUE(TextFile::WriteLines(File("Servers.dat"), {"0", "old"}));
    const QByteArray old = ReadBytes(File("Servers.dat"));
    // The folder is locked only after the start, so the window loads normally and the lock meets
    // the close alone.
    OpenWindow();
    // Without the owner's write bit no file can be created, renamed or removed in the folder,
    // though an existing file could still be opened for writing in place.
    QFile::setPermissions(Home->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // If the folder is still writable after the bits were cleared, they do not bind this user, as
    // with root. Only then is chattr run, since && stops at the first false; an exit code of 0
    // means the attribute was set.
    const bool immutable = Platform::FolderWritable(Home->path()) &&
                           QProcess::execute("chattr", {"+i", Home->path()}) == 0;
    // Whether writes are refused is measured again and not assumed, because chattr can be absent,
    // not permitted or not supported by the file system.
    const bool refused = !Platform::FolderWritable(Home->path());
    CloseWindow();
    // The attribute has to go first, because an immutable folder also refuses a change of its
    // permission bits. Both are undone before the skip below, or the folder would stay locked and
    // could not be cleaned up.
    if (immutable)
        QProcess::execute("chattr", {"-i", Home->path()});
    QFile::setPermissions(Home->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    if (!refused)
        GTEST_SKIP() << "neither permission bits nor chattr stop this user's writes here";
    EXPECT_QEQ(ReadBytes(File("Servers.dat")), old);
    const auto told = std::find_if(Prompt.Asked.begin(), Prompt.Asked.end(), [&](const auto& a) {
        return a.Text.contains("\"" + File("Servers.dat") + "\": ");
    });
    ASSERT_NE(told, Prompt.Asked.end());
    EXPECT_TRUE(told->Text.contains("\"" + File("Quote.dat") + "\": ")) << told->Text.toStdString();
}

TEST_F(MainFlowTest, ClosingWhileConnectedSendsQuit)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 5, "a.txt"));
    OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(W().RuzIveDarezi().Connected());
    CloseWindow();
    // The commands are fetched after the close, so the list covers the whole session. QUIT must be
    // the last one and appear once, so no second part of the shutdown may send it again.
    const QList<QByteArray> cmds = fake.Commands();
    ASSERT_FALSE(cmds.isEmpty());
    EXPECT_QEQ(cmds.last(), "QUIT");
    EXPECT_QEQ(cmds.count("QUIT"), 1);
}

TEST_F(MainFlowTest, AutorunKeepsExactlyOneStartupShortcut)
{
    const QString link = Platform::AutostartFolder() + "/Ruz IVE Darezi.desktop";
    // The pattern also matches names with something added after the base, so a numbered copy
    // beside the real shortcut would show up in the list and fail the comparison.
    auto shortcuts = [] {
        return QDir(Platform::AutostartFolder()).entryList({"Ruz IVE Darezi*"}, QDir::Files);
    };
    // Each run starts from the settings the one before it left. Three runs with the option on show
    // that a repeat adds no second shortcut, and the second run with it off shows that having
    // nothing to remove does no harm.
    const struct {
        bool Autorun;
        bool Exists;
    } runs[] = {{true, true}, {true, true}, {true, true}, {false, false}, {false, false}};
    for (const auto& r : runs) {
        TFTPMainForm& w = OpenWindow();
        // The answer is queued before the action is triggered, because trigger() does not come
        // back until the dialog has been dealt with.
        Prompt.AnswerDialog(true, {{"AutoRunCB", r.Autorun}});
        A("OptionsAction")->trigger();
        EXPECT_EQ(w.Options().AutoRun, r.Autorun);
        CloseWindow();
        EXPECT_QEQ(Setting("Autorun"), r.Autorun ? "1" : "0");
        EXPECT_QEQ(QFile::exists(link), r.Exists);
        EXPECT_QEQ(shortcuts(), r.Exists ? QStringList({"Ruz IVE Darezi.desktop"}) : QStringList());
        if (r.Exists) {
            const QString text = QString::fromUtf8(ReadBytes(link));
            EXPECT_TRUE(text.startsWith("[Desktop Entry]\n")) << text.toStdString();
            // The line breaks on both sides make this a match of the whole line. The path goes
            // through DesktopExecValue because a desktop entry has its own quoting rules for Exec,
            // so a raw path could differ.
            EXPECT_TRUE(text.contains("\nExec=" + Platform::DesktopExecValue(QCoreApplication::applicationFilePath()) +
                                      "\n"))
                << text.toStdString();
        }
    }
}

// The size check, temporary upload names and keep-alive go from the options
// dialog to the engine and to the settings, and come back at the next start.
TEST_F(MainFlowTest, TransferOptionsReachTheEngineAndTheSettings)
{
    TFTPMainForm& w = OpenWindow();
    // These are the values with no settings stored. The dialog answer below changes every one of
    // them, so an option that fails to arrive cannot pass by chance.
    EXPECT_TRUE(w.RuzIveDarezi().SizeCheck());
    EXPECT_FALSE(w.RuzIveDarezi().TempUpload());
    EXPECT_EQ(w.RuzIveDarezi().KeepAliveInterval(), 0);
    EXPECT_EQ(w.Session().ReconnectPolicy().Tries, 3);
    Prompt.AnswerDialog(true, {{"SizeCheckCB", false},
                               {"TempUploadCB", true},
                               {"KeepAliveEdit", 45},
                               {"ReconnectTriesEdit", 5}});
    A("OptionsAction")->trigger();
    // The engine and the session have the new values as soon as the dialog is accepted, with no
    // restart or new connection between.
    EXPECT_FALSE(w.RuzIveDarezi().SizeCheck());
    EXPECT_TRUE(w.RuzIveDarezi().TempUpload());
    EXPECT_EQ(w.RuzIveDarezi().KeepAliveInterval(), 45);
    EXPECT_EQ(w.Session().ReconnectPolicy().Tries, 5);
    CloseWindow();
    EXPECT_QEQ(Setting("SizeCheck"), "0");
    EXPECT_QEQ(Setting("TempUpload"), "1");
    EXPECT_QEQ(Setting("KeepAlive"), "45");
    EXPECT_QEQ(Setting("ReconnectTries"), "5");

    // The dialog is not opened in this run, so the values can only come from the settings written
    // by the close above.
    TFTPMainForm& again = OpenWindow();
    EXPECT_FALSE(again.RuzIveDarezi().SizeCheck());
    EXPECT_TRUE(again.RuzIveDarezi().TempUpload());
    EXPECT_EQ(again.RuzIveDarezi().KeepAliveInterval(), 45);
    EXPECT_EQ(again.Session().ReconnectPolicy().Tries, 5);
    CloseWindow();
}

// ------------------------------------------------------------------ site manager

namespace {

// Builds a valid sample record, so a test need name only the fields it is about. The port and
// multi-threading match what a new server gets in the wizard test; Passive is left at the default
// of TServerInfo.
TServerInfo Server(const QString& caption, const QString& host = "h.example", const QString& password = "pw")
{
    TServerInfo i;
    i.Caption = caption;
    i.HostName = host;
    i.UserName = "user";
    i.Password = password;
    i.Port = "21";
    i.MultiThreaded = true;
    return i;
}

} // namespace

TEST_F(MainFlowTest, SiteManagerAddsEditsAndKeepsServersAcrossRuns)
{
    TFTPMainForm& w = OpenWindow();
    TSiteManager& sm = w.SiteManager();
    QStandardItemModel* model = sm.Model();
    // One form serves connecting, adding and editing, and the text of this button is what tells
    // them apart. It must return to "Connect" after each use.
    auto* ok = Child<QPushButton>(&w.ConnectForm(), "OkButton");
    ASSERT_NE(ok, nullptr);

    // New folder: asked with an input box; Cancel adds nothing.
    Prompt.AnswerInput(true, "Work");
    A("NewServerFolderAction")->trigger();
    Prompt.AnswerInput(false, "Never");
    A("NewServerFolderAction")->trigger();
    // Two actions ran but one row exists: the text given together with Cancel, "Never", must be
    // dropped.
    ASSERT_EQ(model->rowCount(), 1);
    EXPECT_QEQ(model->item(0)->text(), "Work");
    EXPECT_QEQ(Prompt.Asked[0].Kind, "input");
    EXPECT_QEQ(Prompt.Asked[0].Caption, "New Folder");
    // The text is compared as the program shows it, "floder" included, so a corrected message
    // needs the same change here.
    EXPECT_QEQ(Prompt.Asked[0].Text, "Enter new floder name");

    // Add server without a selection: refused.
    Prompt.Clear();
    // The current index is cleared by hand, since the folder just added may have become the
    // selection and the refusal would then not be reached.
    w.findChild<QTreeView*>("ServersTree")->setCurrentIndex(QModelIndex());
    A("AddServerAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Have not selected group");
    EXPECT_QEQ(Prompt.Asked[0].Caption, "Error!");

    // Add server into the selected folder; the OK button reads "Add" meanwhile.
    sm.Select(model->item(0));
    // The caption is copied out while the dialog is up, because by the time the action returns the
    // button already reads "Connect" again.
    QString captionDuringAdd;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        captionDuringAdd = ok->text();
        for (const auto& [name, value] : std::initializer_list<std::pair<QString, QVariant>>{
                 {"EditCaption", "Site"}, {"HostEdit", "ftp.example.org"}, {"NameEdit", "alice"},
                 {"PassEdit", "s3cret-pass"}, {"RemoteDirEdit", "/pub"}, {"PortEdit", "2121"},
                 {"UpperCaseButton", true}, {"BinaryButton", true}, {"PassiveCheckBox", true},
                 {"MultiThread", false}})
            EXPECT_TRUE(TScriptedPrompt::FillField(d, name, value)) << name.toStdString();
        d.accept();
        return int(QDialog::Accepted);
    });
    A("AddServerAction")->trigger();
    EXPECT_QEQ(captionDuringAdd, "Add");
    EXPECT_QEQ(ok->text(), "Connect");
    ASSERT_EQ(model->item(0)->rowCount(), 1);
    QStandardItem* site = model->item(0)->child(0);
    EXPECT_QEQ(site->text(), "Site");
    TServerInfo expected;
    expected.Caption = "Site";
    expected.HostName = "ftp.example.org";
    expected.UserName = "alice";
    expected.Password = "s3cret-pass";
    expected.RemoteDir = "/pub";
    expected.Port = "2121";
    // NameCase 1 comes from UpperCaseButton and TransferType 1 from BinaryButton. For both fields
    // 2 is the other choice, lower case and ASCII.
    expected.NameCase = 1;
    expected.TransferType = 1;
    expected.Passive = true;
    expected.MultiThreaded = false;
    EXPECT_TRUE(TSiteManager::Info(site) == expected);

    // A second server added while the first is selected goes into its folder.
    sm.Select(site);
    Prompt.AnswerDialog(true, {{"EditCaption", "Second"}});
    A("AddServerAction")->trigger();
    ASSERT_EQ(model->item(0)->rowCount(), 2);
    EXPECT_QEQ(model->item(0)->child(1)->text(), "Second");

    // Edit: the dialog shows the record, "Save" meanwhile; only the type changes.
    sm.Select(site);
    QString captionDuringEdit;
    QString hostShown;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        captionDuringEdit = ok->text();
        // Seeing the stored host in the field proves that the dialog was filled from the selected
        // record and not left with the values of its last use.
        hostShown = d.findChild<QLineEdit*>("HostEdit")->text();
        TScriptedPrompt::FillField(d, "ASCIIButton", true);
        d.accept();
        return int(QDialog::Accepted);
    });
    A("EditServerAction")->trigger();
    EXPECT_QEQ(captionDuringEdit, "Save");
    EXPECT_QEQ(hostShown, "ftp.example.org");
    EXPECT_QEQ(ok->text(), "Connect");
    // One field of the earlier record is changed and the whole is compared again, so an edit that
    // loses the password or any other untouched field fails.
    expected.TransferType = 2;
    EXPECT_TRUE(TSiteManager::Info(site) == expected);
    // Editing a folder does nothing.
    Prompt.Clear();
    sm.Select(model->item(0));
    A("EditServerAction")->trigger();
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    // The nodes are copied out before the close, since the model belongs to the window; the copy
    // is what the next run is compared with.
    const std::vector<TServerNode> nodes = sm.Nodes();
    CloseWindow();

    // Servers.dat: the type on line 10, no password in clear anywhere.
    const QStringList lines = TextFile::ReadLines(File("Servers.dat"));
    // A folder takes two lines, "0" and its name; a server takes twelve, starting with "1". With
    // one folder in front, the first server starts at index 2, so 2 + 9 is its transfer type and 2
    // + 4 its password.
    ASSERT_GE(lines.size(), 2 + 12);
    EXPECT_QEQ(lines.mid(0, 4), QStringList({"0", "Work", "1", "Site"}));
    EXPECT_QEQ(lines[2 + 9], "2");
    EXPECT_FALSE(ReadBytes(File("Servers.dat")).contains("s3cret-pass"));
    // The prefix "XXXXX" marks a password stored as plain text, as in the hand-written file of a
    // later test. It is still read, but a save must not produce it.
    EXPECT_FALSE(lines[2 + 4].startsWith("XXXXX"));

    // The next run reads the same tree back.
    TFTPMainForm& again = OpenWindow();
    EXPECT_TRUE(again.SiteManager().Nodes() == nodes);
    // The password is also compared with the text first typed, which shows that the stored form is
    // turned back into the original.
    EXPECT_QEQ(TSiteManager::Info(again.SiteManager().Model()->item(0)->child(0)).Password, "s3cret-pass");
}

TEST_F(MainFlowTest, DeletingAFolderTakesItsServersAfterOneQuestion)
{
    TFTPMainForm& w = OpenWindow();
    TSiteManager& sm = w.SiteManager();
    // The order of the calls sets the rows: "Keep" is row 0 and "Old" is row 1, which is why
    // item(1) is selected for deletion below.
    QStandardItem* keep = sm.AppendFolder("Keep");
    QStandardItem* folder = sm.AppendFolder("Old");
    for (const char* c : {"one", "two", "three"})
        sm.AppendServer(folder, Server(c));
    sm.AppendServer(keep, Server("stays"));

    // Nothing selected.
    w.findChild<QTreeView*>("ServersTree")->setCurrentIndex(QModelIndex());
    A("DelServerAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Have no selected server or folder");

    // Cancel keeps it; OK deletes the folder and its three servers.
    for (TMsgResult answer : {mrCancel, mrOk}) {
        Prompt.Clear();
        sm.Select(sm.Model()->item(1));
        Prompt.AnswerMessage(answer);
        A("DelServerAction")->trigger();
        // The folder holds three servers, yet one prompt is expected, so its children go without
        // being asked about.
        ASSERT_EQ(Prompt.Asked.size(), 1);
        EXPECT_QEQ(Prompt.Asked[0].Text, "Do you really want to delete selected server - \"Old\"");
        EXPECT_QEQ(Prompt.Asked[0].Caption, "Ruz IVE Darezi!");
    }
    // The remaining row is checked by name and by its child, to show that the deletion hit the
    // selected folder and left its neighbour whole.
    ASSERT_EQ(sm.Model()->rowCount(), 1);
    EXPECT_QEQ(sm.Model()->item(0)->text(), "Keep");
    EXPECT_EQ(sm.Model()->item(0)->rowCount(), 1);

    // A server alone.
    Prompt.Clear();
    sm.Select(sm.Model()->item(0)->child(0));
    Prompt.AnswerMessage(mrOk);
    A("DelServerAction")->trigger();
    EXPECT_QEQ(Prompt.Asked[0].Text, "Do you really want to delete selected server - \"stays\"");
    EXPECT_EQ(sm.Model()->item(0)->rowCount(), 0);
}

TEST_F(MainFlowTest, DoubleClickOnAServerConnectsWithoutTheDialog)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QDir(server.Root()).mkdir("incoming");
    TFTPMainForm& w = OpenWindow();
    TSiteManager& sm = w.SiteManager();
    QStandardItem* folder = sm.AppendFolder("Local");
    TServerInfo info = Server("pyftpd", "ftp://127.0.0.1", PyFtpdServer::Password());
    info.UserName = PyFtpdServer::User();
    info.Port = QString::number(server.Port());
    info.RemoteDir = "/incoming";
    info.Passive = true;
    info.TransferType = 2;
    info.NameCase = 2;
    QStandardItem* item = sm.AppendServer(folder, info);
    auto* tree = Child<QTreeView>(&w, "ServersTree");
    // A row inside a collapsed folder has no place on screen, so the tree must be expanded before
    // its item can be clicked.
    tree->expand(folder->index());

    // A double click on a folder connects nothing.
    ASSERT_TRUE(DoubleClickItem(tree, folder->index()));
    EXPECT_FALSE(w.RuzIveDarezi().Connected());
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    // A double click also folds an open folder in a tree view, so the click just made may have
    // hidden the server again.
    tree->expand(folder->index());
    ASSERT_TRUE(DoubleClickItem(tree, item->index()));
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    EXPECT_TRUE(Prompt.Asked.isEmpty()); // the dialog is not shown
    EXPECT_QEQ(w.RuzIveDarezi().HostName(), "127.0.0.1");
    // The directory, passive mode, type and name case all come from the stored record, since no
    // dialog was there to supply them.
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/incoming");
    EXPECT_TRUE(w.RuzIveDarezi().Passive());
    EXPECT_TRUE(A("AsciiAction")->isChecked());
    EXPECT_TRUE(A("LowerCaseAction1")->isChecked());
    EXPECT_TRUE(LogHas("Session Connected, error = 0"));
    EXPECT_QEQ(Child<QLineEdit>(&w.ConnectForm(), "HostEdit")->text(), "ftp://127.0.0.1");
}

TEST_F(MainFlowTest, WizardAddsTheServerToTheChosenGroup)
{
    TFTPMainForm& w = OpenWindow();
    TSiteManager& sm = w.SiteManager();
    sm.AppendFolder("G1");
    sm.AppendFolder("G2");
    sm.AppendServer(sm.Model()->item(0), Server("in G1"));
    sm.Select(sm.Model()->item(0)->child(0)); // a selection elsewhere does not matter

    // Drives the wizard through its pages and returns once it has closed. The group name "new" is
    // set aside here to mean the button that makes a group, so no folder in this test may be
    // called that.
    auto runWizard = [&](const QString& group, bool finish) {
        // The callback runs later, inside the trigger() call below, and holds its own copies of
        // group and finish. Setting "NextBtn" to true presses it; the third press, on the group
        // page, finishes the wizard.
        Prompt.AnswerDialogWith([=](QDialog& d) {
            TScriptedPrompt::FillField(d, "LabelEdit", "Wizard site");
            TScriptedPrompt::FillField(d, "ServerNameEdit", "ftp.wizard.example");
            TScriptedPrompt::FillField(d, "NextBtn", true);
            TScriptedPrompt::FillField(d, "UserNameEdit", "bob");
            TScriptedPrompt::FillField(d, "PassEdit", "wizpass");
            TScriptedPrompt::FillField(d, "NextBtn", true);
            if (group == "new")
                TScriptedPrompt::FillField(d, "NewGroupButton", true);
            else
                EXPECT_TRUE(TScriptedPrompt::FillField(d, "GroupComboBox", group));
            if (finish)
                TScriptedPrompt::FillField(d, "NextBtn", true);
            else
                d.reject();
            // Finishing or rejecting has already set the dialog's result, so it is passed on as it
            // is and not forced to Accepted.
            return d.result();
        });
        if (group == "new")
            Prompt.AnswerInput(true, "G3"); // asked while the wizard is open
        A("AddServerWizAction")->trigger();
    };

    runWizard("G2", true);
    ASSERT_EQ(sm.Model()->item(1)->rowCount(), 1);
    const TServerInfo added = TSiteManager::Info(sm.Model()->item(1)->child(0));
    // The wizard was given a label, host, user and password. The other values expected here are
    // its defaults, so this also fixes what a new server starts with.
    TServerInfo expected;
    expected.Caption = "Wizard site";
    expected.HostName = "ftp.wizard.example";
    expected.UserName = "bob";
    expected.Password = "wizpass";
    expected.Port = "21";
    expected.Passive = true; // new servers default to passive mode
    expected.MultiThreaded = true;
    EXPECT_TRUE(added == expected);
    EXPECT_QEQ(sm.Model()->item(1)->child(0)->text(), "Wizard site");
    // The server in G1 was selected when the wizard ran, so a count still at one shows that the
    // chosen group wins over the selection.
    EXPECT_EQ(sm.Model()->item(0)->rowCount(), 1);

    // "New group" makes the folder at once; it stays when the wizard is cancelled.
    runWizard("new", false);
    ASSERT_EQ(sm.Model()->rowCount(), 3);
    EXPECT_QEQ(sm.Model()->item(2)->text(), "G3");
    EXPECT_EQ(sm.Model()->item(2)->rowCount(), 0);
}

// ------------------------------------------------------------------ transfer type

TEST_F(MainFlowTest, TransferTypeMenuSendsTypeAndFollowsTheEngine)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    TFtpClient& ftp = w.RuzIveDarezi();

    // "Binary" sends TYPE I each time, even when the engine is binary already.
    const struct {
        const char* Action;
        const char* Sent;
        bool Binary;
    } steps[] = {{"BinaryAction", "TYPE I", true},
                 {"BinaryAction", "TYPE I", true},
                 {"AsciiAction", "TYPE A", false},
                 {"AsciiAction", "TYPE A", false}};
    for (const auto& s : steps) {
        // The counts are taken before the action, so mid(from) holds only what this step sent. The
        // second row of each pair finds the engine already in that type and must still send one
        // TYPE.
        const qsizetype from = fake.Commands().size();
        const qsizetype logged = Log().count("Command Success");
        A(s.Action)->trigger();
        EXPECT_QEQ(fake.Commands().mid(from), QList<QByteArray>({s.Sent})) << s.Action;
        EXPECT_EQ(Log().count("Command Success"), logged + 1) << s.Action;
        EXPECT_EQ(ftp.Binary(), s.Binary);
        EXPECT_TRUE(A(s.Action)->isChecked());
        EXPECT_FALSE(w.TransferMode().Auto);
    }
    // "Auto" sends nothing.
    const qsizetype from = fake.Commands().size();
    A("AutoTransferAction")->trigger();
    // That a command is not sent cannot be waited for with a condition, so a short fixed time is
    // given in which a stray one would arrive.
    PumpFor(50);
    EXPECT_EQ(fake.Commands().size(), from);
    EXPECT_TRUE(w.TransferMode().Auto);
    EXPECT_FALSE(A("BinaryAction")->isChecked());

    // The check marks of "Passive" and "Multi threaded" show the engine.
    const struct {
        // Each row pairs an action with a getter and setter on the engine, so the loop can change
        // the setting behind the menu's back as well as through it.
        const char* Action;
        std::function<bool()> Get;
        std::function<void(bool)> Set;
    } toggles[] = {{"PassiveTransferAction", [&] { return ftp.Passive(); }, [&](bool v) { ftp.SetPassive(v); }},
                   {"MultiThreadAction", [&] { return ftp.MultiThreaded(); },
                    [&](bool v) { ftp.SetMultiThreaded(v); }}};
    QMenu* menu = nullptr;
    // The menu is found by its title, with the '&' of its shortcut key in place, so changing the
    // title or the key breaks this search.
    for (QMenu* m : w.menuBar()->findChildren<QMenu*>())
        if (m->title() == "Tr&ansfer type")
            menu = m;
    ASSERT_NE(menu, nullptr);
    for (const auto& t : toggles) {
        EXPECT_EQ(A(t.Action)->isChecked(), t.Get()) << t.Action;
        const bool before = t.Get();
        A(t.Action)->trigger();
        EXPECT_EQ(t.Get(), !before) << t.Action;
        EXPECT_EQ(A(t.Action)->isChecked(), !before) << t.Action;
        // The engine changed elsewhere: the menu shows it when it opens.
        t.Set(before);
        // Emitting the signal runs what is connected to it without popping the menu up. The mark
        // is read from the engine at this point, so it may be out of date while the menu is
        // closed.
        Q_EMIT menu->aboutToShow();
        EXPECT_EQ(A(t.Action)->isChecked(), before) << t.Action;
        // And a click then turns the engine's setting round.
        A(t.Action)->trigger();
        // With a setting that starts as true, the first click makes it false, the setter makes it
        // true again, the menu takes that over, and this click makes it false. A click acting on a
        // stale mark would end differently.
        EXPECT_EQ(t.Get(), !before) << t.Action;
    }
}

TEST_F(MainFlowTest, ChooseTransferTypeUsesTheOptionsLists)
{
    // ".PNG" is put in both lists to show which one wins. The files must exist before the start,
    // which loads them.
    TextFile::WriteLines(File("Binare.lst"), {".PNG"});
    TextFile::WriteLines(File("ascii.lst"), {".HTM", ".PNG"});
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    TFTPMainForm& w = OpenWindow();
    EXPECT_QEQ(w.BinaryList(), QStringList({".PNG"}));
    EXPECT_QEQ(w.AsciiList(), QStringList({".HTM", ".PNG"}));
    QuickConnect("127.0.0.1", fake.Port(), "u", "p");
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    ASSERT_TRUE(w.TransferMode().Auto); // the dialog's "Auto"
    ASSERT_FALSE(w.RuzIveDarezi().Binary()); // reading the list left ASCII

    // The rows build on each other, because a TYPE is sent only when the engine has to change.
    // Starting in ASCII, "index.htm" sends nothing, "pic.png" switches to binary, "README" is
    // binary already, "dir/INDEX.HTM" switches back, and ".gz", in neither list, means binary
    // again. Reordering the rows changes what is sent. Letter case does not matter for a match.
    const struct {
        const char* File;
        QList<QByteArray> Sent;
    } files[] = {
        {"index.htm", {}},               // ASCII already
        {"pic.png", {"TYPE I"}},         // in both lists: binary wins
        {"README", {}},                  // no extension: binary
        {"dir/INDEX.HTM", {"TYPE A"}},
        {"archive.tar.gz", {"TYPE I"}},
    };
    for (const auto& f : files) {
        const qsizetype from = fake.Commands().size();
        w.ChooseTransferType(f.File);
        PumpFor(20);
        EXPECT_QEQ(fake.Commands().mid(from), f.Sent) << f.File;
    }

    // With "ASCII" chosen, TYPE goes before every file.
    A("AsciiAction")->trigger();
    // ".PNG" is in the binary list, but a type chosen by hand overrides the lists. The count is
    // taken after the action's own TYPE A, so each file has to account for one more.
    for (const char* file : {"a.png", "b.png"}) {
        const qsizetype from = fake.Commands().size();
        w.ChooseTransferType(file);
        EXPECT_QEQ(fake.Commands().mid(from), QList<QByteArray>({"TYPE A"})) << file;
    }
}

TEST_F(MainFlowTest, ServersBeforeTheFirstFolderGetNewServersBesideThem)
{
    // A file that lists a server before any folder.
    TextFile::WriteLines(File("Servers.dat"),
                         {"1", "Lone", "lone.example", "user", "XXXXXpw", "", "21", "0", "0", "0", "0", "1"});
    TFTPMainForm& w = OpenWindow();
    TSiteManager& sm = w.SiteManager();
    ASSERT_EQ(sm.Model()->rowCount(), 1);
    // A server at the top level is legal in the model, so code that walks the top rows must ask
    // IsServer and not take each one for a folder.
    ASSERT_TRUE(TSiteManager::IsServer(sm.Model()->item(0)));
    // The line in the file is "XXXXXpw": the five marker letters are cut off and the rest is the
    // password as it stands.
    EXPECT_QEQ(TSiteManager::Info(sm.Model()->item(0)).Password, "pw");

    // Add server with the lone server selected: beside it, never inside it.
    sm.Select(sm.Model()->item(0));
    Prompt.AnswerDialog(true, {{"EditCaption", "Beside"}});
    A("AddServerAction")->trigger();
    // The wizard with no group to choose does the same.
    sm.Select(sm.Model()->item(0));
    Prompt.AnswerDialogWith([](QDialog& d) {
        TScriptedPrompt::FillField(d, "LabelEdit", "Wizard");
        // Three presses go through the two input pages and finish on the group page, where there
        // is no folder to pick.
        for (int i = 0; i < 3; ++i)
            TScriptedPrompt::FillField(d, "NextBtn", true);
        return d.result();
    });
    A("AddServerWizAction")->trigger();
    ASSERT_EQ(sm.Model()->rowCount(), 3);
    // The lone server must have no children, and the new ones follow it as rows 1 and 2 in the
    // order they were added.
    EXPECT_EQ(sm.Model()->item(0)->rowCount(), 0);
    EXPECT_QEQ(sm.Model()->item(1)->text(), "Beside");
    EXPECT_QEQ(sm.Model()->item(2)->text(), "Wizard");
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(TSiteManager::IsServer(sm.Model()->item(r))) << r;

    // Nothing selected and no group: the wizard adds nothing.
    Prompt.Clear();
    // With the selection gone there is neither a group nor a neighbour to place the server beside,
    // so the wizard has no target left.
    w.findChild<QTreeView*>("ServersTree")->setCurrentIndex(QModelIndex());
    Prompt.AnswerDialogWith([](QDialog& d) {
        for (int i = 0; i < 3; ++i)
            TScriptedPrompt::FillField(d, "NextBtn", true);
        return d.result();
    });
    A("AddServerWizAction")->trigger();
    // The wizard itself counts as the first prompt, so the error message is the second, at index
    // 1.
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked[1].Text, "Have not selected group");
    EXPECT_EQ(sm.Model()->rowCount(), 3);

    // Saved as servers and read back the same.
    const std::vector<TServerNode> nodes = sm.Nodes();
    CloseWindow();
    EXPECT_TRUE(OpenWindow().SiteManager().Nodes() == nodes);
}

TEST_F(MainFlowTest, StoredWindowStateAppliesAtStart)
{
    // The stored state alone does not bring back a minimized window: WinState 1 starts normal, and
    // only the "Minimized" option makes the start minimized. The unreadable "x" falls back to
    // normal.
    const struct {
        const char* WinState;
        const char* Minimized;
        bool Maximized, IsMinimized;
    } cases[] = {
        {"0", "0", false, false},
        {"1", "0", false, false}, // closed minimized: starts normal
        {"2", "0", true, false},
        {"1", "1", false, true},  // "Run minimized"
        {"x", "0", false, false},
    };
    for (const auto& c : cases) {
        // The close of the case before has written a full set of settings, which would otherwise
        // leak into this one.
        ClearSettings();
        WriteSetting("WinState", c.WinState);
        WriteSetting("Minimized", c.Minimized);
        TFTPMainForm& w = OpenWindow();
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMaximized), c.Maximized) << c.WinState << c.Minimized;
        EXPECT_EQ(bool(w.windowState() & Qt::WindowMinimized), c.IsMinimized) << c.WinState << c.Minimized;
        EXPECT_TRUE(w.Options().Minimized == (c.Minimized[0] == '1'));
        CloseWindow();
    }
    // Closing minimized stores 1 and keeps the normal bounds.
    ClearSettings();
    WriteSetting("Width", "650");
    TFTPMainForm& w = OpenWindow();
    w.showMinimized();
    // As with maximizing, the state may arrive late, and closing before it does could store 0
    // instead of 1.
    PumpUntil([&] { return w.isMinimized(); }, 2000);
    CloseWindow();
    EXPECT_QEQ(Setting("WinState"), "1");
    // The width is still the 650 set above, so the bounds saved are the normal ones and not those
    // of the minimized window.
    EXPECT_QEQ(Setting("Width"), "650");
}
