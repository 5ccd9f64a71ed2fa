// The scheduler window and its dialogs driven through the scripted prompt,
// and a due collection run by the schedule timer of a running main window.

#include "MainFlowFixture.h"

#include "Clock.h"
#include "MemoryDialup.h"
#include "RunCollection.h"
#include "ServersFile.h"
#include "ShedulerUnit.h"
#include "TaskExecutionForm.h"
#include "TaskRunner.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QTcpServer>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include <memory>

using flow::MainFlowTest;

namespace {

// Servers.dat with the group "Web" holding the server "Main": pyftpdlib on
// its port, with the test user.
bool SaveMainServer(quint16 port)
{
    TServerInfo info;
    info.Caption = "Main";
    info.HostName = "127.0.0.1";
    info.Port = QString::number(port);
    info.UserName = PyFtpdServer::User();
    info.Password = PyFtpdServer::Password();
    TServerNode web = TServerNode::Folder("Web");
    web.Children.push_back(TServerNode::Server(info));
    return ServersFile::Save(Platform::ProgramFile("Servers.dat"), {web});
}

// The command-line run of a collection, with what it printed.
int RunCollectionInto(const QString& name, QByteArray& text)
{
    FILE* out = std::tmpfile();
    if (!out)
        return -1;
    const int code = RunCollectionCommand(name, out);
    std::rewind(out);
    char buf[4096];
    while (size_t n = std::fread(buf, 1, sizeof buf, out))
        text.append(buf, qsizetype(n));
    std::fclose(out);
    return code;
}

QStringList Column(QTreeWidget* list, int column)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(column);
    return out;
}

// Picks `server` of `group` in the server chooser, with a dial-up entry when given.
std::function<int(QDialog&)> ChooseServer(const QString& group, const QString& server, const QString& dial)
{
    return [=](QDialog& d) {
        auto* tree = d.findChild<QTreeWidget*>("ServersTree");
        for (int g = 0; g < tree->topLevelItemCount(); ++g) {
            QTreeWidgetItem* gi = tree->topLevelItem(g);
            for (int s = 0; gi->text(0) == group && s < gi->childCount(); ++s)
                if (gi->child(s)->text(0) == server)
                    tree->setCurrentItem(gi->child(s));
        }
        if (!dial.isEmpty()) {
            d.findChild<QCheckBox*>("cbNeedInternet")->setChecked(true);
            auto* entries = d.findChild<QListWidget*>("lstEntries");
            entries->setCurrentItem(entries->findItems(dial, Qt::MatchExactly).value(0));
        }
        d.accept();
        return int(QDialog::Accepted);
    };
}

} // namespace

class SchedulerWindowTest : public MainFlowTest {
protected:
    void SetUp() override
    {
        MainFlowTest::SetUp();
        dialup.Entries.append(TDialEntry{"MyISP", "pppoe", "", "", false, ""});
        IDialup::SetInstance(&dialup);
    }
    void TearDown() override
    {
        IDialup::SetInstance(nullptr);
        MainFlowTest::TearDown();
    }
    TMemoryDialup dialup;
};

TEST_F(SchedulerWindowTest, CollectionsAndTasksAreEditedSavedAndReloaded)
{
    TShedulerForm form(nullptr, File("schedule.dat"));
    form.Host.ServerGroups = [] { return TServerGroups{{"Web", {"Main", "Mirror"}}, {"Backup", {"Main"}}}; };
    form.show();
    EXPECT_FALSE(form.Action("NewTaskAction")->isEnabled());

    // A new collection: the server chooser adds Web\Main reached through MyISP.
    Prompt.AnswerDialogWith([&](QDialog& d) {
        Prompt.AnswerDialogWith(ChooseServer("Web", "Main", "MyISP"));
        Prompt.AnswerDialogWith(ChooseServer("Backup", "", ""));  // a group only: refused
        Prompt.AnswerMessage(mrOk);
        auto* add = d.findChild<QAbstractButton*>("AddServerButton");
        add->click();
        add->click();
        TScriptedPrompt::FillField(d, "NameEdit", "Nightly");
        TScriptedPrompt::FillField(d, "EveryCB", "Weekly");
        TScriptedPrompt::FillField(d, "Day2", true);
        d.accept();
        return int(QDialog::Accepted);
    });
    form.Action("NewTaskCollectionAction")->trigger();
    ASSERT_EQ(form.Tables().Collections.size(), 1u);
    const TCollectionInfo& c = form.Tables().Collections[0];
    EXPECT_EQ(c.Name, "Nightly");
    EXPECT_EQ(c.Servers, "Web\\Main\\\\MyISP;");
    EXPECT_EQ(c.Period, spWeekly);
    EXPECT_EQ(ScheduleDate::DayOfWeek(c.NextRun), 2);
    ASSERT_EQ(Prompt.Asked.size(), 4);
    EXPECT_QEQ(Prompt.Asked[3].Text, QString("Server have no selected!"));
    auto* collList = form.findChild<QTreeWidget*>("CollectListView");
    EXPECT_EQ(Column(collList, 1), QStringList{"Web\\Main\\\\MyISP;"});
    EXPECT_EQ(Column(collList, 2), QStringList{"never"});  // not the day count's first day
    EXPECT_TRUE(form.Action("NewTaskAction")->isEnabled());

    // Three tasks, then the middle one deleted and the last moved up.
    for (const char* remote : {"/a", "/b", "/c"}) {
        Prompt.AnswerDialog(true, {{"RemoteDirEdit", remote}, {"LocalFolderEdit", "/tmp/x"}, {"ActionnCB", "Upload"}});
        form.Action("NewTaskAction")->trigger();
    }
    auto* taskList = form.findChild<QTreeWidget*>("TaskListView");
    EXPECT_EQ(Column(taskList, 0), (QStringList{"1", "2", "3"}));
    EXPECT_EQ(Column(taskList, 1), (QStringList{"Upload", "Upload", "Upload"}));
    form.SelectTask(1);
    Prompt.AnswerMessage(mrYes);
    form.Action("DelTaskAction")->trigger();
    EXPECT_TRUE(Prompt.Asked.back().Text.contains("Do you really want to delete \"2\" task"));
    EXPECT_EQ(Column(taskList, 2), (QStringList{"/a", "/c"}));
    EXPECT_EQ(Column(taskList, 0), (QStringList{"1", "2"}));
    form.SelectTask(1);  // "/c", now task 1 of the table
    form.Action("MoveUpTaskAction")->trigger();
    EXPECT_EQ(Column(taskList, 2), (QStringList{"/c", "/a"}));
    form.SelectTask(1);
    form.Action("MoveUpTaskAction")->trigger();  // already first
    EXPECT_EQ(Column(taskList, 2), (QStringList{"/c", "/a"}));

    // Reloaded from the file as it was saved.
    {
        TShedulerForm again(nullptr, File("schedule.dat"));
        EXPECT_EQ(again.Tables().Tasks, form.Tables().Tasks);
        EXPECT_EQ(again.Tables().Collections[0].Servers, c.Servers);
        EXPECT_TRUE(again.LoadProblems().isEmpty());
    }

    // Deleting the collection asks once, for the collection only.
    const qsizetype asked = Prompt.Asked.size();
    Prompt.AnswerMessage(mrYes);
    form.Action("DelTaskCollectionAction")->trigger();
    EXPECT_EQ(Prompt.Asked.size(), asked + 1);
    EXPECT_TRUE(Prompt.Asked.back().Text.contains("Do you really want to delete \"Nightly\" collection"));
    EXPECT_TRUE(form.Tables().Collections.empty());
    EXPECT_TRUE(form.Tables().Tasks.empty());
    form.hide();
}

TEST_F(SchedulerWindowTest, ToolBarArrangementIsKeptInSchsettingsDat)
{
    {
        TShedulerForm form(nullptr, File("schedule.dat"));
        form.show();
        auto* bar = form.findChild<QToolBar*>("CollectionToolBar");
        form.addToolBar(Qt::LeftToolBarArea, bar);
        form.SaveSettings();
        form.hide();
    }
    ASSERT_TRUE(QFileInfo::exists(File("schsettings.dat")));
    const auto areaAfterLoad = [] {
        TShedulerForm form(nullptr, File("schedule.dat"));
        form.LoadSettings();
        return form.toolBarArea(form.findChild<QToolBar*>("CollectionToolBar"));
    };
    EXPECT_EQ(areaAfterLoad(), Qt::LeftToolBarArea);

    // A damaged file: the window keeps its own arrangement.
    for (const QByteArray& junk : {QByteArray(QByteArray::fromHex("00000010") + "short"), QByteArray(64, '\xff'), QByteArray()}) {
        QFile f(File("schsettings.dat"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(junk);
        f.close();
        EXPECT_EQ(areaAfterLoad(), Qt::TopToolBarArea) << junk.toHex().constData();
    }
}

TEST_F(SchedulerWindowTest, TaskDialogRefusesMoreThan256Entries)
{
    TShedulerForm form(nullptr, File("schedule.dat"));
    form.Tables().Collections.push_back(TCollectionInfo{});
    form.RebuildCollectList();
    form.SelectCollection(0);
    QStringList many;
    for (int i = 0; i < 257; ++i)
        many << QString("f%1").arg(i);
    Prompt.AnswerDialogWith([&](QDialog& d) {
        Prompt.AnswerMessage(mrOk);
        d.accept();  // refused: stays open
        EXPECT_TRUE(d.isVisible());
        d.reject();
        return int(QDialog::Rejected);
    });
    form.TaskForm().Preset(taDownload, 1, "/pub", "/tmp", many);
    EXPECT_EQ(IPrompt::Instance().ExecModal(form.TaskForm()), int(QDialog::Rejected));
    bool warned = false;
    for (const auto& q : Prompt.Asked)
        warned = warned || q.Text.contains("at most 256");
    EXPECT_TRUE(warned);
}

TEST_F(MainFlowTest, ScheduleCommandsFromTheMainWindow)
{
    OpenWindow();
    A("FTPSchedulerAction")->trigger();
    EXPECT_TRUE(W().ShedulerForm().isVisible());
    EXPECT_TRUE(A("FTPSchedulerAction")->isChecked());
    W().ShedulerForm().close();
    EXPECT_FALSE(W().ShedulerForm().isVisible());
    // No collection yet: the collection dialog opens; cancelling it is a refusal.
    Prompt.AnswerDialog(false);
    Prompt.AnswerMessage(mrOk);
    // Enabled by a selection of a connected session; the command itself needs neither.
    A("ScheduleDownloadAction")->setEnabled(true);
    A("ScheduleDownloadAction")->trigger();
    ASSERT_GE(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked.back().Text, QString("FTP collection have not selected"));

    // Two collections, Daily and daily: choosing the second name selects the first.
    TShedulerForm& s = W().ShedulerForm();
    TCollectionInfo a;
    a.Name = "Daily";
    s.Tables().Collections.push_back(a);
    a.Name = "daily";
    s.Tables().Collections.push_back(a);
    s.RebuildCollectList();
    Prompt.AnswerDialogWith([](QDialog& d) {
        auto* list = d.findChild<QListWidget*>("CollectionListBox");
        list->setCurrentRow(1);
        d.accept();
        return int(QDialog::Accepted);
    });
    Prompt.AnswerDialog(true);
    A("ScheduleDeleteAction")->setEnabled(true);
    A("ScheduleDeleteAction")->trigger();
    ASSERT_EQ(s.Tables().Tasks.size(), 1u);
    EXPECT_EQ(s.Tables().Tasks[0].CollectionIndex, 0);
    EXPECT_EQ(s.Tables().Tasks[0].Action, taDelete);
}

TEST_F(MainFlowTest, SchedulerDeletionsAskThroughTheDeleteConfirmationWindow)
{
    OpenWindow();
    TShedulerForm& s = W().ShedulerForm();
    TCollectionInfo c;
    c.Name = "Nightly";
    s.Tables().Collections.push_back(c);
    for (int order : {1, 2}) {
        TTaskInfo t;
        t.CollectionIndex = 0;
        t.Order = order;
        s.Tables().Tasks.push_back(t);
    }
    s.RebuildCollectList();
    s.SelectCollection(0);
    s.FillTaskList();

    // Answers with the named button and records what the window showed.
    QStringList seen;
    const auto press = [&](const char* button, bool filter) {
        Prompt.AnswerDialogWith([&seen, button, filter](QDialog& d) {
            seen << d.objectName() + "|" + d.windowTitle() + "|" + d.findChild<QLabel*>("StaticText")->text();
            if (filter) // the file-type filter means nothing for a schedule entry
                TScriptedPrompt::FillField(d, "cbUploadOnly", true);
            d.findChild<QAbstractButton*>(button)->click();
            return d.result();
        });
    };
    press("Button2", false);
    s.SelectTask(1);
    s.Action("DelTaskAction")->trigger();
    EXPECT_EQ(s.Tables().Tasks.size(), 2u);
    press("Button1", true);
    s.Action("DelTaskAction")->trigger();
    EXPECT_EQ(s.Tables().Tasks.size(), 1u);
    press("Button1", false);
    s.Action("DelTaskCollectionAction")->trigger();
    EXPECT_TRUE(s.Tables().Collections.empty());
    EXPECT_TRUE(s.Tables().Tasks.empty());
    EXPECT_EQ(seen, (QStringList{"ConfirmDeleteForm|Warning|Do you really want to delete \"2\" task",
                                 "ConfirmDeleteForm|Warning|Do you really want to delete \"2\" task",
                                 "ConfirmDeleteForm|Warning|Do you really want to delete \"Nightly\" collection"}));
    EXPECT_EQ(Prompt.Unanswered(), 0);
    // The remote delete finds its own caption again.
    QDialog* form = W().findChild<QDialog*>("ConfirmDeleteForm");
    ASSERT_NE(form, nullptr);
    EXPECT_QEQ(form->windowTitle(), QString("Confirm File/Folder Delete"));
}

TEST_F(MainFlowTest, DueCollectionRunsFromTheMainWindowTimer)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/pub/report.bin", RandomBytes(50000, 7) + "\r\n\n");
    WriteFile(server.Root() + "/pub/deep/more.bin", RandomBytes(3000, 8));

    // The site manager's server on pyftpdlib's port, with its protected password.
    ASSERT_TRUE(SaveMainServer(server.Port()));
    EXPECT_FALSE(ReadFile(File("Servers.dat")).contains("secret"));

    TFakeClock clock;
    clock.SetNow(QDateTime(QDate(2026, 12, 15), QTime(10, 5)));
    TClock::SetInstance(&clock);
    QTemporaryDir local;
    TScheduleTables tables;
    TCollectionInfo c;
    c.Name = "Reports";
    c.Servers = "Web\\Main";
    c.StartDate = ScheduleDate::Encode(2026, 12, 15);
    c.StartTime = 10.0 / 24;
    tables.Collections.push_back(c);
    TTaskInfo t;
    t.RemoteFolder = "/pub";
    t.LocalFolder = local.path() + "/in";
    t.Files = {"report.bin", "deep"};
    tables.AddTask(t);
    ASSERT_TRUE(ScheduleFile::Save(File("schedule.dat"), tables));

    OpenWindow();
    QTimer& timer = W().ScheduleTimer();
    EXPECT_TRUE(timer.isActive());
    EXPECT_EQ(timer.interval(), 5000);
    W().ScheduleTimerTimer();
    TClock::SetInstance(nullptr);

    EXPECT_EQ(timer.interval(), 180000);
    EXPECT_EQ(ReadFile(local.path() + "/in/report.bin"), RandomBytes(50000, 7) + "\r\n\n");
    EXPECT_EQ(ReadFile(local.path() + "/in/deep/more.bin"), RandomBytes(3000, 8));
    EXPECT_FALSE(W().RuzIveDarezi().Connected());  // the main session was never used
    const TCollectionInfo& after = W().ShedulerForm().Tables().Collections[0];
    EXPECT_FALSE(after.Enabled);
    EXPECT_EQ(after.LastRun, ScheduleDate::Encode(2026, 12, 15, 10, 5));
    const QString log = W().ShedulerForm().ExecutionForm().LogText();
    EXPECT_TRUE(log.contains("Message > RETR report.bin")) << log.toStdString();
    EXPECT_FALSE(log.contains(PyFtpdServer::Password()));
    // Saved: the collection is stored disabled with its last run.
    const auto saved = ScheduleFile::Load(File("schedule.dat"));
    ASSERT_EQ(saved.Tables.Collections.size(), 1u);
    EXPECT_FALSE(saved.Tables.Collections[0].Enabled);
    EXPECT_EQ(saved.Tables.Collections[0].LastRun, after.LastRun);
}

TEST_F(MainFlowTest, RunCollectionCommandRunsOneCollectionWithoutWindows)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/f.bin", RandomBytes(20000, 3));
    ASSERT_TRUE(SaveMainServer(server.Port()));

    QTemporaryDir local;
    TScheduleTables tables;
    for (const char* name : {"Other", "Nightly"}) {
        TCollectionInfo c;
        c.Name = name;
        c.Servers = "Web\\Main;";
        tables.Collections.push_back(c);
    }
    TTaskInfo t;
    t.RemoteFolder = "/";
    t.LocalFolder = local.path();
    t.Files = {"f.bin"};
    t.CollectionIndex = 1;
    tables.AddTask(t);
    t.Files = {"missing-folder/x"};
    t.RemoteFolder = "/nope";
    t.CollectionIndex = 0;
    tables.AddTask(t);
    ASSERT_TRUE(ScheduleFile::Save(File("schedule.dat"), tables));
    const QByteArray before = ReadFile(File("schedule.dat"));

    struct Case {
        QString name;
        int code;
    };
    for (const Case& k : {Case{"nightly", 0}, Case{"Other", 1}, Case{"Absent", 2}}) {
        SCOPED_TRACE(k.name.toStdString());
        QByteArray text;
        EXPECT_EQ(RunCollectionInto(k.name, text), k.code);
        EXPECT_FALSE(text.contains("secret"));
        if (k.code == 0)
            EXPECT_TRUE(text.contains("Every task succeeded")) << text.toStdString();
    }
    EXPECT_EQ(ReadFile(local.path() + "/f.bin"), RandomBytes(20000, 3));
    EXPECT_EQ(ReadFile(File("schedule.dat")), before);  // left as it was
}

// The transfer choices of the options dialog hold for scheduled tasks too,
// from the main window and from the command line: a file goes up under its
// hidden name, is renamed when whole, and keeps its modification time.
TEST_F(MainFlowTest, ScheduledTransfersFollowTheTransferOptions)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(SaveMainServer(server.Port()));
    {
        TSettings s;
        s.WriteBool("TempUpload", true);
        s.WriteBool("KeepTimes", true);
        s.WriteBool("SizeCheck", false);
        s.Sync();
    }

    QTemporaryDir local;
    const QByteArray data = RandomBytes(30000, 5);
    WriteFile(local.path() + "/up.bin", data);
    const QDateTime when(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC);
    {
        QFile f(local.path() + "/up.bin");
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
    TScheduleTables tables;
    TCollectionInfo c;
    c.Name = "Up";
    c.Servers = "Web\\Main;";
    tables.Collections.push_back(c);
    TTaskInfo t;
    t.Action = taUpload;
    t.RemoteFolder = "/";
    t.LocalFolder = local.path();
    t.Files = {"up.bin"};
    tables.AddTask(t);
    ASSERT_TRUE(ScheduleFile::Save(File("schedule.dat"), tables));

    QByteArray text;
    EXPECT_EQ(RunCollectionInto("Up", text), 0);
    EXPECT_TRUE(text.contains("STOR " + TFtpClient::TempUploadName("up.bin").toUtf8())) << text.toStdString();
    EXPECT_TRUE(text.contains("RNTO up.bin")) << text.toStdString();
    EXPECT_FALSE(text.contains("SIZE up.bin")) << text.toStdString();
    EXPECT_EQ(ReadFile(server.Root() + "/up.bin"), data);
    EXPECT_EQ(QFileInfo(server.Root() + "/up.bin").lastModified().toUTC(), when);
    EXPECT_EQ(QDir(server.Root()).entryList(QDir::Files | QDir::Hidden), QStringList{"up.bin"});

    // The main window's scheduler gets the same choices.
    OpenWindow();
    TTaskRunner runner;
    W().ShedulerForm().Host.PrepareRunner(runner);
    EXPECT_TRUE(runner.RuzIveDarezi().TempUpload());
    EXPECT_FALSE(runner.RuzIveDarezi().SizeCheck());
    EXPECT_TRUE(runner.RuzIveDarezi().Options().Contains(ftpKeepModTime));
}

// "Add file" takes several files at once, from the disk for an upload and
// from the server's list otherwise, and adds none that the list holds.
TEST_F(SchedulerWindowTest, AddFileTakesSeveralFilesAndNoDuplicates)
{
    TShedulerForm form(nullptr, File("schedule.dat"));
    form.Host.RemoteNames = [] { return QStringList{"a.txt", "x.bin", "y.bin"}; };
    TNewTaskForm& task = form.TaskForm();
    task.Preset(taUpload, 1, "/pub", "/tmp/up", {"a.txt"});
    auto* files = task.findChild<QListWidget*>("FilesListBox");
    const auto entries = [files] {
        QStringList out;
        for (int i = 0; i < files->count(); ++i)
            out << files->item(i)->text();
        return out;
    };
    Prompt.AnswerFiles({"/tmp/up/a.txt", "/tmp/up/b.txt", "/tmp/up/c.txt", "/tmp/up/b.txt"});
    task.AddFileButtonClick();
    EXPECT_EQ(entries(), (QStringList{"a.txt", "b.txt", "c.txt"}));
    EXPECT_QEQ(Prompt.Asked.back().Caption, QString("Add file"));

    TScriptedPrompt::FillField(task, "ActionnCB", "Download");
    Prompt.AnswerDialogWith([](QDialog& d) {
        d.findChild<QListWidget*>("FilesListView")->selectAll();
        d.accept();
        return int(QDialog::Accepted);
    });
    task.AddFileButtonClick();
    EXPECT_EQ(entries(), (QStringList{"a.txt", "b.txt", "c.txt", "x.bin", "y.bin"}));
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

// A scheduled run that cannot reach its server names host, port and cause,
// in the execution window (which turns to its log) and on standard output
// of the command-line run.
TEST_F(SchedulerWindowTest, UnreachableServerIsNamedWithItsCause)
{
    quint16 port = 0;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ASSERT_TRUE(SaveMainServer(port));
    TScheduleTables tables;
    TCollectionInfo c;
    c.Name = "Nightly";
    c.Servers = "Web\\Main;";
    c.Enabled = false; // run by hand only
    tables.Collections.push_back(c);
    TTaskInfo t;
    t.RemoteFolder = "/";
    t.LocalFolder = QDir::tempPath();
    t.Files = {"x"};
    tables.AddTask(t);
    ASSERT_TRUE(ScheduleFile::Save(File("schedule.dat"), tables));
    const QString want = QString("Cannot connect to 127.0.0.1 (port %1): ").arg(port);

    QByteArray text;
    EXPECT_EQ(RunCollectionInto("Nightly", text), 1);
    OpenWindow();
    TShedulerForm& s = W().ShedulerForm();
    EXPECT_FALSE(s.RunCollection(0));
    const QString log = s.ExecutionForm().LogText();
    for (const QString& out : {QString::fromLocal8Bit(text), log}) {
        EXPECT_TRUE(out.contains(want)) << out.toStdString();
        EXPECT_FALSE(out.contains("FTP component not connected")) << out.toStdString();
        EXPECT_FALSE(out.contains("Connection to server")) << out.toStdString();
    }
    EXPECT_EQ(s.ExecutionForm().findChild<QTabWidget*>()->currentWidget()->objectName(), "LogPage");
    s.ExecutionForm().hide();
}

// One run at a time: while a run waits (here for its dial-up connection), a
// manual run is refused with a message, a due collection waits and starts
// when the run ends, and a collection deleted meanwhile leaves the run's
// bookkeeping on the collection that ran.
TEST_F(SchedulerWindowTest, RunsNeverOverlapAndFollowTheirCollection)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/f.bin", RandomBytes(40000, 1));
    WriteFile(server.Root() + "/g.bin", RandomBytes(30000, 2));
    ASSERT_TRUE(SaveMainServer(server.Port()));
    QTemporaryDir local;

    TFakeClock clock;
    clock.SetNow(QDateTime(QDate(2026, 12, 15), QTime(10, 5)));
    TClock::SetInstance(&clock);
    struct Restore {
        ~Restore() { TClock::SetInstance(nullptr); }
    } restore;
    TScheduleTables tables;
    const auto add = [&](const char* name, bool enabled, const QString& servers, TDateTime start, const char* file) {
        TCollectionInfo c;
        c.Name = name;
        c.Enabled = enabled;
        c.Servers = servers;
        c.StartDate = ScheduleDate::DatePart(start);
        c.StartTime = ScheduleDate::TimePart(start);
        tables.Collections.push_back(c);
        if (file) {
            TTaskInfo t;
            t.RemoteFolder = "/";
            t.LocalFolder = local.path() + "/" + name;
            t.Files = {file};
            t.CollectionIndex = int(tables.Collections.size()) - 1;
            tables.AddTask(t);
        }
    };
    add("Old", false, "Web\\Main;", ScheduleDate::Encode(2026, 1, 1), nullptr);
    add("Now", true, "Web\\Main\\\\MyISP;", ScheduleDate::Encode(2026, 12, 15, 10), "f.bin");
    add("Later", true, "Web\\Main;", ScheduleDate::Encode(2026, 12, 16, 10), "g.bin");
    ASSERT_TRUE(ScheduleFile::Save(File("schedule.dat"), tables));
    OpenWindow();
    TShedulerForm& s = W().ShedulerForm();
    const QString working = "Schedule can not be started because is working";

    // A timed run of "Now": while it dials, "Later" is started by hand (refused)
    // and "Old", listed before it, is deleted.
    bool during = false;
    QTimer::singleShot(0, &s, [&] {
        during = true;
        EXPECT_TRUE(s.ExecutionRunning());
        s.SelectCollection(2);
        Prompt.AnswerMessage(mrOk);
        s.Action("ExecCollectionAction")->trigger();
        EXPECT_QEQ(Prompt.Asked.back().Text, working);
        s.SelectCollection(0);
        Prompt.AnswerDialog(true);
        s.Action("DelTaskCollectionAction")->trigger();
    });
    W().ScheduleTimerTimer();
    ASSERT_TRUE(during);
    EXPECT_EQ(ReadFile(local.path() + "/Now/f.bin"), RandomBytes(40000, 1));
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/Later/g.bin"));
    ASSERT_EQ(s.Tables().Collections.size(), 2u);
    EXPECT_EQ(s.Tables().Collections[0].Name, "Now");
    EXPECT_FALSE(s.Tables().Collections[0].Enabled);  // "Once": disabled after its run
    EXPECT_TRUE(s.Tables().Collections[1].Enabled);   // "Later" untouched
    EXPECT_EQ(s.Tables().Collections[1].LastRun, 0);
    EXPECT_EQ(s.Tables().Collections[1].NextRun, ScheduleDate::Encode(2026, 12, 16, 10));

    // "Later" falls due while "Now" runs by hand: "Execute Task" is refused,
    // the timer's scan waits and runs "Later" once the manual run has ended.
    clock.SetNow(QDateTime(QDate(2026, 12, 16), QTime(10, 2)));
    during = false;
    QTimer::singleShot(0, &s, [&] {
        during = true;
        W().ScheduleTimerTimer();
        EXPECT_FALSE(QFileInfo::exists(local.path() + "/Later/g.bin"));  // not inside this run
        s.SelectCollection(1);
        s.SelectTask(s.Tables().TasksOf(1).front());
        Prompt.AnswerMessage(mrOk);
        s.Action("ExecTaskAction")->trigger();
        EXPECT_QEQ(Prompt.Asked.back().Text, working);
    });
    s.SelectCollection(0);
    Prompt.AnswerMessage(mrCancel);  // "Calculate next time for run schedule?"
    s.Action("ExecCollectionAction")->trigger();
    ASSERT_TRUE(during);
    EXPECT_FALSE(QFileInfo::exists(local.path() + "/Later/g.bin"));
    PumpUntil([&] { return QFileInfo::exists(local.path() + "/Later/g.bin") && !s.ExecutionRunning(); }, 20000);
    EXPECT_EQ(ReadFile(local.path() + "/Later/g.bin"), RandomBytes(30000, 2));
    EXPECT_FALSE(s.Tables().Collections[1].Enabled);
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

// More bytes than the listed size (a file that grew meanwhile) leave no time,
// never a negative one.
TEST(TaskExecutionFormTest, TimeLeftNeverGoesBelowZero)
{
    TFakeClock clock;
    clock.SetTickMs(1000);
    TClock::SetInstance(&clock);
    const std::unique_ptr<void, void (*)(void*)> restore(&clock, [](void*) { TClock::SetInstance(nullptr); });
    TTaskExecutionForm form;
    auto* time = form.findChild<QLabel*>("TimeLabel");
    ASSERT_NE(time, nullptr);
    form.Runner().OnFileStart("/pub/f.bin", "/tmp/f.bin", 1000);
    clock.SetTickMs(11000);
    form.Runner().OnProgress(500); // 50 bytes a second, 10 s left
    EXPECT_EQ(time->text().toStdString(), "Time: 0:10");
    clock.SetTickMs(21000);
    form.Runner().OnProgress(2000); // 100 bytes a second, 1000 bytes over
    EXPECT_EQ(time->text().toStdString(), "Time: 0:00");
}
