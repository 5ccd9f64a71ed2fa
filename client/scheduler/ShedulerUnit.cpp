/*
 * Runs the scheduler window: collections in the upper list, the tasks of the selected one below,
 * and the commands that edit, order and run them. m_tables holds the schedule in memory; commands
 * change it, refill the lists from it and save it to the schedule file. Manual runs and those
 * started by m_scan both pass through TrackedRun, which admits one at a time and follows the
 * collection's position if others are deleted meanwhile. The dialogs are made once and reused, so
 * they are filled before being shown. Closing only hides the window, so scans can go on.
 */
#include "ShedulerUnit.h"

#include "Prompt.h"
#include "Settings.h"
#include "TaskExecutionForm.h"
#include "WindowLayout.h"

#include <QAction>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QTimer>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The tool bars' arrangement.
const QString LayoutFile = QStringLiteral("schsettings.dat");

// Builds a list whose context menu consists of the actions later added to the widget. A width of 0
// leaves that column at its default, as for the last column of the task list.
QTreeWidget* List(const char* name, const QStringList& headers, const QList<int>& widths)
{
    auto* l = new QTreeWidget;
    l->setObjectName(name);
    l->setRootIsDecorated(false);
    l->setAllColumnsShowFocus(true);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setHeaderLabels(headers);
    for (int i = 0; i < widths.size(); ++i)
        if (widths[i] > 0)
            l->setColumnWidth(i, widths[i]);
    l->setContextMenuPolicy(Qt::ActionsContextMenu);
    return l;
}
} // namespace

// An empty schedulePath selects the default file. The actions, dialog hooks and scan hooks are set
// up before the schedule is loaded, because loading already uses the collection dialog, the log
// and the commands.
TShedulerForm::TShedulerForm(QWidget* parent, const QString& schedulePath)
    : QMainWindow(parent, Qt::Window)
    , m_schedulePath(schedulePath.isEmpty() ? ScheduleFile::DefaultPath() : schedulePath)
    , m_scan(m_tables)
    , m_splitter(new QSplitter(Qt::Vertical))
    , m_collectListView(List("CollectListView", {"Name", "Server", "Last run time", "Next run time", "Enabled"},
                             {150, 120, 150, 150, 55}))
    , m_taskListView(List("TaskListView", {"Order", "Action", "Remote File/Folder", "Local File/Folder"},
                          {70, 100, 170, 0}))
    , m_execForm(new TTaskExecutionForm(this))
    , m_collectForm(new TNewScheduleCollectForm(this))
    , m_taskForm(new TNewTaskForm(this))
    , m_messageBox(new TScheduleMessageBox(this))
    , m_selectCollection(new TSelectFTPCollectionForm(this))
{
    setObjectName("ShedulerForm");
    setWindowTitle("Vez ERO Zivovizo");
    m_taskListView->setSortingEnabled(true);
    m_taskListView->sortByColumn(0, Qt::AscendingOrder);

    // The object name given here is the key by which Action finds the command again, so renaming
    // one means changing the lists in UpdateCommands too. The window owns the action.
    const auto make = [this](const char* name, const QString& text, const QString& hint, QStyle::StandardPixmap icon,
                             std::function<void()> run) {
        auto* a = new QAction(style()->standardIcon(icon), text, this);
        a->setObjectName(name);
        a->setToolTip(hint);
        a->setStatusTip(hint);
        connect(a, &QAction::triggered, this, [run] { run(); });
        return a;
    };
    QAction* newColl = make("NewTaskCollectionAction", "New task collection", "Create new task collection",
                            QStyle::SP_FileDialogNewFolder, [this] { NewCollectionButtonClick(); });
    QAction* editColl = make("EditTaskCollectionAction", "Edit task collection", "Edit selected task collection",
                             QStyle::SP_FileDialogDetailedView, [this] { EditCollectionButtonClick(); });
    QAction* delColl = make("DelTaskCollectionAction", "Delete task collection", "Delete selected task collection",
                            QStyle::SP_TrashIcon, [this] { DelTaskCollectionActionExecute(); });
    QAction* execColl = make("ExecCollectionAction", "Execute task collection", "Execute selected task collection",
                             QStyle::SP_MediaPlay, [this] { ExecCollectionActionExecute(); });
    QAction* help = make("acHelp", "Help", "How use Ver UDO Zadoderaz", QStyle::SP_DialogHelpButton, [this] {
        if (Host.OpenHelp)
            Host.OpenHelp(51);
    });
    QAction* closeA = make("CloseAction", "Close", "Close Ver UDO Zadoderaz", QStyle::SP_DialogCloseButton,
                           [this] { close(); });
    QAction* newTask = make("NewTaskAction", "New Task", "Create new Task", QStyle::SP_FileIcon,
                            [this] { NewTaskActionExecute(); });
    QAction* editTask = make("EditTaskAction", "Edit Task", "Edit selected task", QStyle::SP_FileDialogInfoView,
                             [this] { EditTaskActionExecute(); });
    QAction* delTask = make("DelTaskAction", "Del Task", "Delete selected task", QStyle::SP_DialogDiscardButton,
                            [this] { DelTaskActionExecute(); });
    QAction* execTask = make("ExecTaskAction", "Execute Task", "Execute selected task", QStyle::SP_MediaSeekForward,
                             [this] { ExecTaskActionExecute(); });
    QAction* up = make("MoveUpTaskAction", "Move up", "Move up selected task", QStyle::SP_ArrowUp,
                       [this] { MoveTaskActionExecute(true); });
    QAction* down = make("MoveDownTaskAction", "Move down", "Move down selected task", QStyle::SP_ArrowDown,
                         [this] { MoveTaskActionExecute(false); });
    newColl->setShortcut(QKeySequence::New);
    delColl->setShortcut(QKeySequence::Delete);
    execColl->setShortcut(Qt::Key_F9);
    help->setShortcut(QKeySequence::HelpContents);

    auto* collBar = new QToolBar("Collections");
    collBar->setObjectName("CollectionToolBar");
    collBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    collBar->addActions({newColl, editColl, delColl});
    collBar->addSeparator();
    collBar->addAction(execColl);
    collBar->addSeparator();
    collBar->addActions({help, closeA});
    auto* taskBar = new QToolBar("Tasks");
    taskBar->setObjectName("TaskToolBar");
    taskBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    taskBar->addActions({newTask, editTask, delTask});
    taskBar->addSeparator();
    taskBar->addAction(execTask);
    taskBar->addSeparator();
    taskBar->addActions({up, down});

    // A separator action can't be shared between the two lists' menus as one toolbar call would
    // do, so a new one is made for each use.
    const auto sep = [this] {
        auto* s = new QAction(this);
        s->setSeparator(true);
        return s;
    };
    m_collectListView->addActions({newColl, editColl, delColl, sep(), execColl});
    m_taskListView->addActions({newTask, editTask, delTask, sep(), execTask});

    QMenu* collMenu = menuBar()->addMenu("&Collection");
    collMenu->addActions({newColl, editColl, delColl});
    collMenu->addSeparator();
    collMenu->addAction(execColl);
    collMenu->addSeparator();
    collMenu->addAction(closeA);
    QMenu* taskMenu = menuBar()->addMenu("&Task");
    taskMenu->addActions({newTask, editTask, delTask});
    taskMenu->addSeparator();
    taskMenu->addAction(execTask);
    taskMenu->addSeparator();
    taskMenu->addActions({up, down});
    menuBar()->addMenu("&Help")->addAction(help);

    addToolBar(Qt::TopToolBarArea, collBar);
    auto* lower = new QWidget;
    auto* ll = new QVBoxLayout(lower);
    ll->setContentsMargins(0, 0, 0, 0);
    ll->setSpacing(0);
    ll->addWidget(taskBar);
    ll->addWidget(m_taskListView);
    m_splitter->addWidget(m_collectListView);
    m_splitter->addWidget(lower);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    resize(534, 306);

    connect(m_collectListView, &QTreeWidget::itemSelectionChanged, this, [this] {
        FillTaskList();
        UpdateCommands();
    });
    connect(m_taskListView, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateCommands(); });
    connect(m_collectListView, &QTreeWidget::itemDoubleClicked, this, [this] { EditCollectionButtonClick(); });
    connect(m_taskListView, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (SelectedTask() >= 0)
            EditTaskActionExecute();
    });

    // Host's hooks are looked up at the moment of the call, so they may be set after construction;
    // one that is unset gives an empty result.
    m_collectForm->ServerGroups = [this] { return Host.ServerGroups ? Host.ServerGroups() : TServerGroups{}; };
    m_collectForm->OnHelp = [this](int page) {
        if (Host.OpenHelp)
            Host.OpenHelp(page);
    };
    m_taskForm->RemoteNames = [this] { return Host.RemoteNames ? Host.RemoteNames() : QStringList(); };
    m_taskForm->OnHelp = m_collectForm->OnHelp;
    m_selectCollection->Names = [this] {
        QStringList names;
        for (const TCollectionInfo& c : m_tables.Collections)
            names.append(c.Name);
        return names;
    };
    m_selectCollection->CreateNew = [this] { NewCollectionButtonClick(); };

    // From here on the scan is tied to this window. The hooks capture this and are called only
    // from Tick, which ScheduleTimerTimer starts.
    m_scan.IsRunning = [this] { return ExecutionRunning(); };
    m_scan.AskOverdue = [this](const QString& text) {
        m_messageBox->SetMessageText(text);
        const int r = IPrompt::Instance().ExecModal(*m_messageBox);
        // A result other than Run or Unable, such as that of a closed box, becomes Cancel, so
        // dismissing the question postpones the run.
        return r == TScheduleScan::oaRun || r == TScheduleScan::oaUnable ? r : int(TScheduleScan::oaCancel);
    };
    // Whether the run succeeded is not passed on. The scan needs just the position afterwards, and
    // it moves the schedule on after a failed run as well.
    m_scan.Execute = [this](int c) {
        int after = -1;
        RunCollection(c, &after);
        return after;
    };
    m_scan.TimesChanged = [this](int c) { SetRowTimes(c); };
    m_scan.DeleteCollection = [this](int c) { return DeleteCollectionAt(c, true); };
    m_scan.Save = [this] { SaveSchedule(); };
    m_scan.Log = [this](const QString& line) { m_execForm->AddLog(line); };

    // Loading comes last: it fills the lists, which calls UpdateCommands, and that looks up the
    // actions by name and uses them without a null check.
    LoadSchedule();
    UpdateCommands();
}

// Closing the window does not destroy it, so this is the final save. The log form is a child and
// still exists here, so a failed write can be logged.
TShedulerForm::~TShedulerForm() { SaveSchedule(); }

// Gives null for a name that no action carries.
QAction* TShedulerForm::Action(const char* name) const { return findChild<QAction*>(name); }

int TShedulerForm::CollectListHeight() const { return m_splitter->sizes().value(0); }

// The lower part is given at least 50: with a splitter 100 high and h 140, the total becomes 190
// and the sizes 140 and 50. QSplitter then scales them to the height it really has.
void TShedulerForm::SetCollectListHeight(int h)
{
    const int total = qMax(m_splitter->height(), h + 50);
    m_splitter->setSizes({h, total - h});
}

// The keys must stay spelled exactly as in SaveSettings, or stored values are no longer found.
// Size and position are set before the window state, so leaving the maximized state returns to
// them.
void TShedulerForm::LoadSettings()
{
    TSettings s;
    resize(s.ReadInteger("ShedulerWidth", 500), s.ReadInteger("ShedulerHeigth", 400));
    move(s.ReadInteger("ShedulerLeft", 10), s.ReadInteger("ShedulerTop", 10));
    const int state = s.ReadInteger("ShedulerWinState", 0);
    // The stored state is 2 for maximized and 1 for minimized; other values open the window
    // normally.
    setWindowState(state == 2 ? Qt::WindowMaximized : state == 1 ? Qt::WindowMinimized : Qt::WindowNoState);
    SetCollectListHeight(s.ReadInteger("ShedulerCollectHeight", 140));
    Platform::LoadWindowLayout(*this, LayoutFile);
}

void TShedulerForm::SaveSettings() const
{
    TSettings s;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    s.WriteInteger("ShedulerWinState", state);
    // Size and position are written only in the normal state. Otherwise the measures of a
    // maximized window would replace the ones to return to; the earlier stored values stay
    // instead.
    if (state == 0) {
        s.WriteInteger("ShedulerWidth", width());
        s.WriteInteger("ShedulerHeigth", height());
        s.WriteInteger("ShedulerLeft", x());
        s.WriteInteger("ShedulerTop", y());
    }
    s.WriteInteger("ShedulerCollectHeight", CollectListHeight());
    Platform::SaveWindowLayout(*this, LayoutFile);
}

// Problems found while reading go to the log and do not stop the load; whatever tables came back
// are used. The first collection, if there is one, ends up selected.
void TShedulerForm::LoadSchedule()
{
    ScheduleFile::ReadResult r = ScheduleFile::Load(m_schedulePath);
    m_tables = std::move(r.Tables);
    m_loadProblems = r.Problems;
    for (const QString& p : m_loadProblems)
        m_execForm->AddLog("schedule.dat: " + p);
    // Each record passes through the collection dialog, as when it is stored.
    for (TCollectionInfo& c : m_tables.Collections) {
        m_collectForm->FromRecord(c);
        // The note is fresh for each record, so a message from one collection is not logged again
        // for the next.
        QString note;
        m_collectForm->ToRecord(c, &note);
        if (!note.isEmpty())
            m_execForm->AddLog(note);
    }
    RebuildCollectList();
    if (!m_tables.Collections.empty())
        SelectCollection(0);
}

// A failed write is logged and reported as false; the tables in memory stay as they are, so a
// later save tries again with the same data.
bool TShedulerForm::SaveSchedule()
{
    const bool ok = ScheduleFile::Save(m_schedulePath, m_tables);
    if (!ok)
        m_execForm->AddLog("schedule.dat could not be written to " + m_schedulePath);
    return ok;
}

// Ignoring the event after hiding keeps the window object alive, and with it the tables, the scan
// and a run under way.
void TShedulerForm::closeEvent(QCloseEvent* e)
{
    SaveSchedule();
    hide();
    e->ignore();
}

// The scan refreshes only the two time columns, so the Enabled column may be out of date by the
// time the window is shown. Rebuilding drops the selection, which is why it is read first and
// restored afterwards.
void TShedulerForm::showEvent(QShowEvent* e)
{
    const int keep = SelectedCollection();
    RebuildCollectList();
    SelectCollection(keep);
    UpdateCommands();
    QMainWindow::showEvent(e);
}

// ---------------------------------------------------------------- lists

void TShedulerForm::RebuildCollectList()
{
    // Clearing the list would otherwise signal a selection change for a half-built list. The task
    // list is refilled once at the end instead.
    const QSignalBlocker block(m_collectListView);
    m_collectListView->clear();
    // Rows follow table order and this list is not sorted, so a row number is the collection's
    // index. SelectedCollection, SelectCollection and SetRowTimes depend on that.
    for (const TCollectionInfo& c : m_tables.Collections) {
        auto* row = new QTreeWidgetItem(m_collectListView, {c.Name, c.Servers, ScheduleDate::LastRunText(c.LastRun),
                                                            ScheduleDate::Text(c.NextRun), c.Enabled ? "Yes" : "No"});
        row->setIcon(0, style()->standardIcon(QStyle::SP_DirIcon));
    }
    FillTaskList();
}

// Rewrites two cells instead of rebuilding, so the selection and the task list stay untouched. A
// position without a row is ignored.
void TShedulerForm::SetRowTimes(int collection)
{
    if (QTreeWidgetItem* row = m_collectListView->topLevelItem(collection)) {
        row->setText(2, ScheduleDate::LastRunText(m_tables.Collections[size_t(collection)].LastRun));
        row->setText(3, ScheduleDate::Text(m_tables.Collections[size_t(collection)].NextRun));
    }
}

// Leaves the list empty when no collection is selected. The old task selection is lost, so callers
// that want to keep one call SelectTask afterwards.
void TShedulerForm::FillTaskList()
{
    const QSignalBlocker block(m_taskListView);
    m_taskListView->clear();
    const int c = SelectedCollection();
    if (c >= 0) {
        const QStyle::StandardPixmap icons[] = {QStyle::SP_ArrowDown, QStyle::SP_ArrowUp, QStyle::SP_TrashIcon,
                                                QStyle::SP_FileDialogContentsView};
        for (int i : m_tables.TasksOf(c)) {
            const TTaskInfo& t = m_tables.Tasks[size_t(i)];
            auto* row = new QTreeWidgetItem(m_taskListView, {QString::number(t.Order), TaskActionText(t.Action),
                                                             t.RemoteFolder, t.LocalFolder});
            // The list is sorted, so a row number says nothing about the task's place in the
            // table. The table index travels with the row for SelectedTask and SelectTask.
            row->setData(0, Qt::UserRole, i);
            // An action outside 0 to 3 takes the nearest icon, so 7 shows the last one and the
            // array is not overrun.
            row->setIcon(0, style()->standardIcon(icons[qBound(0, t.Action, 3)]));
        }
    }
    // With the list's signals blocked, the selection handler did not run, so the commands are
    // brought up to date here.
    UpdateCommands();
}

int TShedulerForm::SelectedCollection() const
{
    const QList<QTreeWidgetItem*> sel = m_collectListView->selectedItems();
    return sel.isEmpty() ? -1 : m_collectListView->indexOfTopLevelItem(sel.first());
}

// Returns an index into m_tables.Tasks, not a row number, or -1 without a selection. It holds only
// until tasks are added or removed; the list must then be refilled.
int TShedulerForm::SelectedTask() const
{
    const QList<QTreeWidgetItem*> sel = m_taskListView->selectedItems();
    return sel.isEmpty() ? -1 : sel.first()->data(0, Qt::UserRole).toInt();
}

// An index without a row, such as -1, just clears the selection. The task list is filled
// explicitly because after a rebuild with blocked signals there may be no selection change to
// trigger it.
void TShedulerForm::SelectCollection(int index)
{
    QTreeWidgetItem* row = m_collectListView->topLevelItem(index);
    m_collectListView->clearSelection();
    if (row) {
        m_collectListView->setCurrentItem(row);
        row->setSelected(true);
    }
    FillTaskList();
}

// Rows are matched by their stored table index because sorting moves them. If no row carries the
// index, nothing is selected.
void TShedulerForm::SelectTask(int index)
{
    for (int i = 0; i < m_taskListView->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_taskListView->topLevelItem(i);
        if (row->data(0, Qt::UserRole).toInt() == index) {
            m_taskListView->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    UpdateCommands();
}

// "New Task" depends on a collection rather than a task, since it adds to the selected collection.
// The move commands stay enabled at either end of the order; MoveTask decides there whether
// anything moves.
void TShedulerForm::UpdateCommands()
{
    const bool coll = SelectedCollection() >= 0;
    const bool task = SelectedTask() >= 0;
    for (const char* n : {"EditTaskCollectionAction", "DelTaskCollectionAction", "ExecCollectionAction", "NewTaskAction"})
        Action(n)->setEnabled(coll);
    for (const char* n : {"EditTaskAction", "DelTaskAction", "ExecTaskAction", "MoveUpTaskAction", "MoveDownTaskAction"})
        Action(n)->setEnabled(task);
}

// ---------------------------------------------------------------- collection commands

void TShedulerForm::NewCollectionButtonClick()
{
    // The dialog still holds what its last use left in it, so it is reset first.
    m_collectForm->PresetNew();
    if (IPrompt::Instance().ExecModal(*m_collectForm) != QDialog::Accepted)
        return;
    TCollectionInfo c;
    QString note;
    m_collectForm->ToRecord(c, &note);
    if (!note.isEmpty())
        m_execForm->AddLog(note);
    m_tables.Collections.push_back(c);
    RebuildCollectList();
    // push_back put the new collection last, so its index is the size less one.
    // PrepareScheduledTask relies on it being selected here.
    SelectCollection(int(m_tables.Collections.size()) - 1);
    SaveSchedule();
}

void TShedulerForm::EditCollectionButtonClick()
{
    const int i = SelectedCollection();
    if (i < 0)
        return;
    TCollectionInfo& c = m_tables.Collections[size_t(i)];
    m_collectForm->FromRecord(c);
    if (IPrompt::Instance().ExecModal(*m_collectForm) != QDialog::Accepted)
        return;
    QString note;
    m_collectForm->ToRecord(c, &note);
    if (!note.isEmpty())
        m_execForm->AddLog(note);
    // Rebuilding drops the selection; editing does not move the collection, so the same index is
    // selected again.
    RebuildCollectList();
    SelectCollection(i);
    SaveSchedule();
}

// The host's own question takes precedence when it is set; otherwise a Yes/No box is shown, where
// only Yes confirms.
bool TShedulerForm::ConfirmDelete(const QString& text)
{
    if (Host.ConfirmDelete)
        return Host.ConfirmDelete("Warning", text);
    return IPrompt::Instance().MessageBox(text, "Warning", mbYesNo, miQuestion) == mrYes;
}

// Returns true only when the collection is gone. Saving is left to the caller: the delete command
// and the scan both do it after a true result.
bool TShedulerForm::DeleteCollectionAt(int index, bool ask)
{
    if (index < 0 || index >= int(m_tables.Collections.size()))
        return false;
    if (ask && !ConfirmDelete("Do you really want to delete \"" + m_tables.Collections[size_t(index)].Name +
                              "\" collection"))
        return false;
    // The confirmation ran the event loop: the position is checked again.
    if (index >= int(m_tables.Collections.size()))
        return false;
    m_tables.DeleteCollection(index);
    // Keeps the running collection's position right while others are deleted. With a run at 3,
    // deleting 1 makes it 2, deleting 3 makes it -1, and deleting 4 changes nothing.
    if (m_runCollection == index)
        m_runCollection = -1;
    else if (m_runCollection > index)
        --m_runCollection;
    RebuildCollectList();
    // The collection that followed takes the selection. Deleting the last of three selects index
    // 1, and an emptied table gives -1, which selects nothing.
    SelectCollection(qMin(index, int(m_tables.Collections.size()) - 1));
    return true;
}

void TShedulerForm::DelTaskCollectionActionExecute()
{
    // Without a selection the index is -1, which DeleteCollectionAt refuses before asking.
    if (DeleteCollectionAt(SelectedCollection(), true))
        SaveSchedule();
}

bool TShedulerForm::ExecutionRunning() const { return m_execForm->Runner().Running(); }

// Common frame of both kinds of run. A run that is refused, for a bad index or because another is
// under way, returns false with after at the position passed in; otherwise after receives the
// position at the end, or -1 if the collection was deleted.
bool TShedulerForm::TrackedRun(int collection, int* after, const std::function<bool(TTaskRunner&)>& run)
{
    if (after)
        *after = collection;
    if (collection < 0 || collection >= int(m_tables.Collections.size()) || ExecutionRunning())
        return false;
    m_execForm->StartRun(m_tables.Collections[size_t(collection)].Name);
    TTaskRunner& runner = m_execForm->Runner();
    if (Host.PrepareRunner)
        Host.PrepareRunner(runner);
    // DeleteCollectionAt adjusts this member while the run is in progress, so it must be set
    // before run is called and read before it is reset.
    m_runCollection = collection;
    const bool ok = run(runner);
    if (after)
        *after = m_runCollection;
    m_runCollection = -1;
    if (!ok)
        m_execForm->ShowLog();
    // A scan that came during the run is made now.
    if (m_scanWaiting) {
        m_scanWaiting = false;
        // The zero timer leaves the scan to the event loop. If this run was started by Tick, a
        // direct call would be turned away, because the scan is still busy. An unset ScansActive
        // counts as active.
        QTimer::singleShot(0, this, [this] {
            if (!Host.ScansActive || Host.ScansActive())
                ScheduleTimerTimer();
        });
    }
    return ok;
}

bool TShedulerForm::RunCollection(int collection, int* after)
{
    // Capturing by reference is sound because TrackedRun calls the function before it returns and
    // does not keep it.
    return TrackedRun(collection, after,
                      [&](TTaskRunner& runner) { return runner.RunCollection(m_tables, collection); });
}

bool TShedulerForm::RunTask(int collection, int task, int* after)
{
    return TrackedRun(collection, after,
                      [&](TTaskRunner& runner) { return runner.RunTask(m_tables, collection, task); });
}

// True means that the caller must stop and the user has already been told why.
bool TShedulerForm::RefusedWhileRunning()
{
    if (!ExecutionRunning())
        return false;
    IPrompt::Instance().MessageBox("Schedule can not be started because is working", "Information!");
    return true;
}

// On OK the present counts as the last run. An overdue daily collection with EveryDays 2 then goes
// from now 200.5 to 202.5; one whose next run is still ahead keeps it, and a "Once" collection is
// disabled. Declining changes nothing. Callers save.
void TShedulerForm::AskNextTime(int collection)
{
    if (IPrompt::Instance().MessageBox("Calculate next time for run schedule?", "Information!", mbOkCancel) != mrOk)
        return;
    // The message box ran the event loop, so the position is checked only after it.
    if (collection < 0 || collection >= int(m_tables.Collections.size()))
        return;
    TCollectionInfo& c = m_tables.Collections[size_t(collection)];
    c.LastRun = ScheduleDate::Now();
    QString note;
    ScheduleTiming::AdvanceSchedule(c, c.LastRun, &note);
    if (!note.isEmpty())
        m_execForm->AddLog(note);
}

void TShedulerForm::ExecCollectionActionExecute()
{
    const int c = SelectedCollection();
    if (c < 0) {
        IPrompt::Instance().MessageBox("You don't have selected schedule", "Information!");
        return;
    }
    if (RefusedWhileRunning())
        return;
    // The question comes before the run here, so an overdue collection can already be moved on
    // when its tasks start.
    AskNextTime(c);
    int after = c;
    RunCollection(c, &after);
    // Rebuilding shows new times and a changed Enabled state. If the collection was deleted during
    // the run, after is -1 and nothing is selected.
    RebuildCollectList();
    if (after >= 0)
        SelectCollection(after);
    SaveSchedule();
}

void TShedulerForm::ExecTaskActionExecute()
{
    const int c = SelectedCollection();
    const int t = SelectedTask();
    if (c < 0 || t < 0 || RefusedWhileRunning())
        return;
    // Both values are copied before the run, since the task table may change while it lasts.
    const bool download = m_tables.Tasks[size_t(t)].Action == taDownload;
    const QString local = m_tables.Tasks[size_t(t)].LocalFolder;
    int after = c;
    const bool ok = RunTask(c, t, &after);
    // The folder is offered only after a download that succeeded; a failed run has already brought
    // up the log.
    if (ok && download &&
        IPrompt::Instance().MessageBox("Open downloaded folder?", "Ruz IVE Darezi!", mbOkCancel) == mrOk)
        QDesktopServices::openUrl(QUrl::fromLocalFile(local));
    // The position after the run is used, as c may by now belong to another collection.
    if (after >= 0)
        AskNextTime(after);
    RebuildCollectList();
    if (after >= 0)
        SelectCollection(after);
    SaveSchedule();
}

// ---------------------------------------------------------------- task commands

void TShedulerForm::AddTaskFromDialog()
{
    const int c = SelectedCollection();
    if (c < 0)
        return;
    TTaskInfo t;
    m_taskForm->ToRecord(t);
    // Set after ToRecord, so the task belongs to the collection selected now, whatever the dialog
    // left in the field.
    t.CollectionIndex = c;
    const int index = m_tables.AddTask(t);
    FillTaskList();
    SelectTask(index);
    SaveSchedule();
}

void TShedulerForm::NewTaskActionExecute()
{
    const int c = SelectedCollection();
    if (c < 0)
        return;
    // The new task is proposed for the end of the order: with three tasks in the collection it
    // gets 4.
    m_taskForm->Preset(taDownload, int(m_tables.TasksOf(c).size()) + 1, Host.RemotePath ? Host.RemotePath() : QString(),
                       Host.LocalFolder ? Host.LocalFolder() : QString(), {});
    if (IPrompt::Instance().ExecModal(*m_taskForm) == QDialog::Accepted)
        AddTaskFromDialog();
}

void TShedulerForm::EditTaskActionExecute()
{
    const int t = SelectedTask();
    if (t < 0)
        return;
    TTaskInfo& task = m_tables.Tasks[size_t(t)];
    m_taskForm->FromRecord(task);
    if (IPrompt::Instance().ExecModal(*m_taskForm) != QDialog::Accepted)
        return;
    // The order from before is put back after ToRecord, so editing cannot change a task's place;
    // that is left to the move commands.
    const int order = task.Order;
    m_taskForm->ToRecord(task);
    task.Order = order;
    FillTaskList();
    SelectTask(t);
    SaveSchedule();
}

void TShedulerForm::DelTaskActionExecute()
{
    const int t = SelectedTask();
    if (t < 0)
        return;
    // The question names the task by its order number, which the user sees in the list, not by its
    // table index.
    if (!ConfirmDelete("Do you really want to delete \"" + QString::number(m_tables.Tasks[size_t(t)].Order) +
                       "\" task"))
        return;
    m_tables.DeleteTask(t);
    FillTaskList();
    SaveSchedule();
}

void TShedulerForm::MoveTaskActionExecute(bool up)
{
    const int t = SelectedTask();
    // When MoveTask reports false, nothing is refilled or saved.
    if (t < 0 || !m_tables.MoveTask(t, up))
        return;
    FillTaskList();
    // Selecting t again relies on MoveTask leaving the task at the same table index.
    SelectTask(t);
    SaveSchedule();
}

// ---------------------------------------------------------------- from the main window

bool TShedulerForm::PrepareScheduledTask(int action, const QString& remotePath, const QString& localFolder,
                                         const QStringList& names)
{
    // Settles the collection first, then fills the task dialog without showing it;
    // ScheduleSelection does that. False means that no collection was settled on, and the dialog
    // is then not filled.
    if (!m_tables.Collections.empty()) {
        m_selectCollection->Fill();
        if (IPrompt::Instance().ExecModal(*m_selectCollection) != QDialog::Accepted)
            return false;
        const QString name = m_selectCollection->SelectedName();
        if (name.isEmpty())
            return false;
        for (int i = 0; i < int(m_tables.Collections.size()); ++i) {
            // The chooser returns a name, not a position, so the table is searched regardless of
            // case; of two collections with the same name, the first is taken.
            if (m_tables.Collections[size_t(i)].Name.compare(name, Qt::CaseInsensitive) == 0) {
                SelectCollection(i);
                break;
            }
        }
    } else {
        // With no collection to choose from, one is created. If that is cancelled, nothing is
        // selected and the check below returns false.
        NewCollectionButtonClick();
    }
    const int c = SelectedCollection();
    if (c < 0)
        return false;
    const QStringList files = action == taRename ? TNewTaskForm::AskRenames(names) : names;
    m_taskForm->Preset(action, int(m_tables.TasksOf(c).size()) + 1, remotePath, localFolder, files);
    return true;
}

void TShedulerForm::ScheduleSelection(int action, const QString& remotePath, const QString& localFolder,
                                      const QStringList& names)
{
    if (!PrepareScheduledTask(action, remotePath, localFolder, names)) {
        IPrompt::Instance().MessageBox("FTP collection have not selected", "Information!");
        return;
    }
    // AddTaskFromDialog stores into the selected collection, which PrepareScheduledTask has just
    // settled.
    if (IPrompt::Instance().ExecModal(*m_taskForm) == QDialog::Accepted)
        AddTaskFromDialog();
}

// A tick refused during a run is remembered for TrackedRun to make up, and several such ticks lead
// to one scan. A tick refused while the overdue question is open is dropped, since that scan
// continues by itself.
void TShedulerForm::ScheduleTimerTimer()
{
    // A due collection waits for the run under way and is started after it.
    if (!m_scan.Tick() && ExecutionRunning())
        m_scanWaiting = true;
}
