#pragma once

// The "Projects" tab: the project tree with its commands (new project,
// create and add folders, add, edit and delete items, upload a project).

#include <QStandardItemModel>
#include <QTreeView>
#include <QWidget>

#include <functional>

class ISessionHost;
class QAction;
class QLabel;
class TEditProgFileForm;
class TRemoteSession;
class TUploadWizardForm;

// The tree view: takes drops of local items from the main window's local
// file list only.
class TProjectView : public QTreeView {
    Q_OBJECT
public:
    using QTreeView::QTreeView;
    std::function<void(const QModelIndex& target)> OnLocalDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
};

class TProjectsPane : public QWidget {
    Q_OBJECT
public:
    // `action` finds the main window's actions by name; the pane connects
    // the project actions to its handlers and puts them on its buttons.
    TProjectsPane(ISessionHost& host, TRemoteSession& session, std::function<QAction*(const QString&)> action,
                  QWidget* parent = nullptr);

    std::function<int()> NameCase;                 // 0 no case, 1 upper, else lower
    std::function<QStringList()> SelectedLocalPaths; // the local list's selection, in list order
    std::function<void(int page)> OnHelp;

    QStandardItemModel& Model() { return m_model; }
    TProjectView* View() const { return m_view; }
    TUploadWizardForm& Wizard() { return *m_wizard; }
    TEditProgFileForm& EditForm() { return *m_editForm; }

    // projects.dat in the program's folder: read at start-up (the default
    // project when the file is missing), written at close, safely (beside,
    // then renamed over it). A file that did not load whole is copied to
    // "projects.dat.damaged" first; one that could not be read, or not be
    // copied, is never written over. False when it was not written: `why`
    // then holds the reason, for the user.
    void LoadProjects(QStringList* startupLog = nullptr);
    bool SaveProjects(QString* why = nullptr) const;
    // True while a project upload runs.
    bool Uploading() const { return m_uploading; }

    void ButtonProgFilderClick();
    void AddFolderButtonClick();
    void AddFolderClick();
    void AddFileButtonClick();
    void EditProjButtonClick();
    void DeleteButtonClick();
    void UploadProjectButtonClick();
    void AddLocalFolderContents(const QString& folder, QStandardItem* target);
    void DropLocalItems(const QModelIndex& target);
    void UpdateIcons();

private:
    QStandardItem* Selected() const;
    void Append(QStandardItem* parent, QStandardItem* item);
    void EnableCommands(bool on);
    bool Refused(const QString& name, bool mayBeEmpty);
    void KeepDamagedCopy(const QString& path);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    std::function<QAction*(const QString&)> m_action;
    QStandardItemModel m_model;
    TProjectView* m_view;
    QLabel* m_uploadLabel;
    TUploadWizardForm* m_wizard;
    TEditProgFileForm* m_editForm;
    QString m_keepFile; // why projects.dat must stay as it is at close
    bool m_uploading = false;
};
