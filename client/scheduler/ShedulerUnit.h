#pragma once

// The scheduler window. It owns the collection and task tables (loaded from
// schedule.dat when it is created, so the schedule timer works while it is
// hidden), the execution window and the scan the main window's timer runs.
// Closing it only hides it.

#include "ScheduleData.h"
#include "ScheduleDialogs.h"
#include "ScheduleTiming.h"

#include <QMainWindow>

#include <functional>

class QAction;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class TTaskExecutionForm;
class TTaskRunner;

// What the scheduler needs of the rest of the program; the main window fills it.
struct TSchedulerHost {
    // Sets the run's options and how servers are found (site manager, options).
    std::function<void(TTaskRunner&)> PrepareRunner;
    std::function<TServerGroups()> ServerGroups;
    // The main window's remote folder (empty when not connected), its local folder,
    // and the names of its remote list.
    std::function<QString()> RemotePath;
    std::function<QString()> LocalFolder;
    std::function<QStringList()> RemoteNames;
    std::function<void(int page)> OpenHelp;
    // Asks the program's delete confirmation window, captioned `caption`, with
    // `text`; true for "Yes". Unset: a plain Yes/No question.
    std::function<bool(const QString& caption, const QString& text)> ConfirmDelete;
    // True while the main window's schedule timer runs (unset: always). A scan
    // that had to wait for a run is made when the run ends, but not once the
    // timer was stopped.
    std::function<bool()> ScansActive;
};

class TShedulerForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TShedulerForm(QWidget* parent = nullptr, const QString& schedulePath = QString());
    ~TShedulerForm() override;

    TSchedulerHost Host;

    TScheduleTables& Tables() { return m_tables; }
    TTaskExecutionForm& ExecutionForm() { return *m_execForm; }
    TNewScheduleCollectForm& CollectForm() { return *m_collectForm; }
    TNewTaskForm& TaskForm() { return *m_taskForm; }
    QAction* Action(const char* name) const;
    // Problems found while loading schedule.dat (empty when it was whole).
    const QStringList& LoadProblems() const { return m_loadProblems; }

    int CollectListHeight() const;
    void SetCollectListHeight(int h);
    // Window settings: "ShedulerWinState", "ShedulerWidth", "ShedulerHeigth",
    // "ShedulerLeft", "ShedulerTop", "ShedulerCollectHeight".
    void LoadSettings();
    void SaveSettings() const;

    void LoadSchedule();
    bool SaveSchedule();

    // One tick of the main window's schedule timer.
    void ScheduleTimerTimer();
    bool ScheduleBusy() const { return m_scan.Busy(); }

    // Runs; true when every task succeeded. One run at a time: false at once
    // while another is under way. `after` gets the collection's position when
    // the run ended (the table may have changed meanwhile), -1 when it was
    // deleted during the run.
    bool RunCollection(int collection, int* after = nullptr);
    bool RunTask(int collection, int task, int* after = nullptr);
    bool ExecutionRunning() const;

    int SelectedCollection() const;
    int SelectedTask() const;  // index into the task table, -1 when none
    void SelectCollection(int index);
    void SelectTask(int index);
    void RebuildCollectList();
    void FillTaskList();

    // Commands.
    void NewCollectionButtonClick();
    void EditCollectionButtonClick();
    void DelTaskCollectionActionExecute();
    void ExecCollectionActionExecute();
    void NewTaskActionExecute();
    void EditTaskActionExecute();
    void DelTaskActionExecute();
    void ExecTaskActionExecute();
    void MoveTaskActionExecute(bool up);
    // Adds the task dialog's contents as a new task of the selected collection.
    void AddTaskFromDialog();

    // The main window's Schedule commands: the selection becomes a task of a
    // chosen collection. `names` are the selected names (remote or local).
    void ScheduleSelection(int action, const QString& remotePath, const QString& localFolder,
                           const QStringList& names);

protected:
    void closeEvent(QCloseEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    bool PrepareScheduledTask(int action, const QString& remotePath, const QString& localFolder,
                              const QStringList& names);
    void UpdateCommands();
    void SetRowTimes(int collection);
    void AskNextTime(int collection);
    bool ConfirmDelete(const QString& text);
    bool DeleteCollectionAt(int index, bool ask);
    // Runs `run` for the collection, following its position while it runs.
    bool TrackedRun(int collection, int* after, const std::function<bool(TTaskRunner&)>& run);
    bool RefusedWhileRunning();

    QString m_schedulePath;
    TScheduleTables m_tables;
    QStringList m_loadProblems;
    TScheduleScan m_scan;
    QSplitter* m_splitter;
    QTreeWidget* m_collectListView;
    QTreeWidget* m_taskListView;
    TTaskExecutionForm* m_execForm;
    TNewScheduleCollectForm* m_collectForm;
    TNewTaskForm* m_taskForm;
    TScheduleMessageBox* m_messageBox;
    TSelectFTPCollectionForm* m_selectCollection;
    int m_runCollection = -1; // position of the collection being run; -1 none or deleted
    bool m_scanWaiting = false; // a tick came during a run
};
