#pragma once

// The scheduler's dialogs: the collection dialog with its server chooser, the
// task dialog with its remote file chooser, the overdue question and the
// collection chooser of the main window's Schedule commands.

#include "ScheduleData.h"

#include <QDialog>
#include <QList>
#include <QPair>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QTreeWidget;
class QLabel;
class QWidget;

// A site-manager group and the names of its servers.
using TServerGroups = QList<QPair<QString, QStringList>>;

class TSelectServerForm : public QDialog {
public:
    explicit TSelectServerForm(QWidget* parent = nullptr);
    // Fills the tree and the dial-up entries (FormShow).
    void Prepare(const TServerGroups& groups);
    // After OK: the chosen entry; false (with the message shown) when no server was chosen.
    bool Chosen(TServerListEntry& out) const;

private:
    QTabWidget* m_pages;
    QTreeWidget* m_serversTree;
    QCheckBox* m_needInternet;
    QListWidget* m_entries;
};

class TNewScheduleCollectForm : public QDialog {
public:
    explicit TNewScheduleCollectForm(QWidget* parent = nullptr);

    std::function<TServerGroups()> ServerGroups;
    std::function<void(int page)> OnHelp;

    void FromRecord(TCollectionInfo& c);
    // Stores the dialog into c; lastRun is what the row showed (whole seconds).
    void ToRecord(TCollectionInfo& c, QString* note = nullptr) const;
    // Preset of "New task collection".
    void PresetNew();

    void SelectServerButtonClick();
    void DelServerButtonClick();
    void EveryCBChange();

protected:
    void showEvent(QShowEvent* e) override;

private:
    QTabWidget* m_pages;
    QLineEdit* m_nameEdit;
    QTreeWidget* m_serversList;
    QCheckBox* m_enabledCB;
    QCheckBox* m_deleteCB;
    QComboBox* m_everyCB;
    QDateEdit* m_dateEdit;
    QTimeEdit* m_timeEdit;
    QWidget* m_daysPanel;
    QWidget* m_weeklyPanel;
    QWidget* m_monthlyPanel;
    QSpinBox* m_everyDayEdit;
    QSpinBox* m_dayOfMonthEdit;
    QCheckBox* m_days[8] = {};
};

class TSelectServerFilesForm : public QDialog {
public:
    explicit TSelectServerFilesForm(QWidget* parent = nullptr);
    void Prepare(const QStringList& names);
    QStringList Selected() const;

private:
    QListWidget* m_files;
};

class TNewTaskForm : public QDialog {
public:
    explicit TNewTaskForm(QWidget* parent = nullptr);

    std::function<QStringList()> RemoteNames;
    std::function<void(int page)> OnHelp;

    void FromRecord(const TTaskInfo& t);
    void ToRecord(TTaskInfo& t) const;
    // Preset of "New Task" and of the main window's Schedule commands.
    void Preset(int action, int order, const QString& remote, const QString& local, const QStringList& files);
    int Action() const;

    void AddFileButtonClick();
    void AddEntries(const QStringList& entries);
    void AddFolderButtonClick();
    void SelectLocalDirectoryBtnClick();
    void DelFileButtonClick();

    // "Rename" entries for names: the new name asked for each; a cancelled box adds nothing.
    static QStringList AskRenames(const QStringList& names);

    void accept() override;

private:
    QTabWidget* m_pages;
    QComboBox* m_actionCB;
    QSpinBox* m_orderEdit;
    QLineEdit* m_remoteDirEdit;
    QLineEdit* m_localFolderEdit;
    QRadioButton* m_overwrite;
    QRadioButton* m_skip;
    QListWidget* m_files;
    TSelectServerFilesForm* m_chooser;
};

// The overdue question: "Run" 1, "Cancel" 2, "Unable" 3.
class TScheduleMessageBox : public QDialog {
public:
    explicit TScheduleMessageBox(QWidget* parent = nullptr);
    void SetMessageText(const QString& text);

private:
    QLabel* m_text;
};

class TSelectFTPCollectionForm : public QDialog {
public:
    explicit TSelectFTPCollectionForm(QWidget* parent = nullptr);
    std::function<QStringList()> Names;
    std::function<void()> CreateNew;
    void Fill();
    QString SelectedName() const;

private:
    QListWidget* m_list;
};
