#pragma once

// The commands that change names and folders on the connected server and
// show or change what the listing says about them: delete (files, and
// folders with everything below them, after a confirmation with an
// extension filter), rename, make folder, the three case changes, CHMOD with
// the permissions window, and the properties windows.
//
// Everything acts on the remote list's selection at the moment the command
// starts and ends by reading the remote folder again. A refused request is
// logged by the session and the next step follows. The delete walk enters a
// folder only when the server really went there, skips listed names that
// cannot be names of entries of the folder ("", ".", "..", anything with
// "/"), stops at its next step once its progress window is closed, and
// still climbs back to the folder it started in.

#include "RemoteListModel.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ISessionHost;
class TCheckedRemoteWalk;
struct TWalkEntry;
class TRemoteSession;
class TConfirmDeleteForm;
class TDeletingForm;
class TPermissionsForm;
class TOneFilePropertiesForm;
class TManyFilePropForm;
class QWidget;

class TRemoteFileOps : public QObject {
    Q_OBJECT
public:
    // Windows are created as children of dialogParent (may be null).
    TRemoteFileOps(ISessionHost& host, TRemoteSession& session, QWidget* dialogParent = nullptr);
    ~TRemoteFileOps() override;

    // Hooks the main window gives.
    std::function<int()> NameCase;                  // 0 no case, 1 upper, else lower; lower when unset
    std::function<void()> GetFileButtonClick;        // download the selection
    std::function<void()> ViewButtonClick;           // view the selected file
    std::function<void()> ExecuteButtonClick;        // execute the selected file
    std::function<void(int page)> OnHelp;            // a help page of the web site

    // Delete.
    void DelBtnClick();
    void DeleteSelectedRemoteItems();
    // Rename, make folder, case.
    void RenameBtnClick();
    void MkDirButtonClick();
    void UPPERCASE2Click();
    void lowercase2Click();
    void Assentence1Click();
    // Permissions and properties.
    void AttrButtonClick();
    void PropertiesButtonClick();

    TConfirmDeleteForm& ConfirmDeleteForm();
    TDeletingForm& DeletingForm();
    TPermissionsForm& PermissionsForm();
    TOneFilePropertiesForm& OneFilePropertiesForm();
    TManyFilePropForm& ManyFilePropForm();

private:
    // The selected rows by name, a folder being one whose type is "Folder".
    QList<TWalkEntry> SelectedItems() const;
    QList<RemoteRow> SelectedRows() const;
    bool Cancelled() const;
    void DeleteFile(const QString& name);
    // Deletes folders first, then files, until cancelled or the walk is lost.
    void DeleteEntries(TCheckedRemoteWalk& walk, const QList<TWalkEntry>& entries);
    // Empties the folder `name` through the walk, depth first, and removes it
    // from its parent.
    void DeleteRemoteFolder(TCheckedRemoteWalk& walk, const QString& name);
    void RenameSelection(QString (*newName)(const QString&));
    // Sends RNFR/RNTO; false (with a message) when the new name holds a line break.
    bool RenameItem(const QString& oldName, const QString& newName);
    QString TypedName(const QString& typed) const;
    void ErrorBox(const QString& text);
    void RunPending(int command);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    QPointer<QWidget> m_parent;
    QPointer<TConfirmDeleteForm> m_confirm;
    QPointer<TDeletingForm> m_deleting;
    QPointer<TPermissionsForm> m_permissions;
    QPointer<TOneFilePropertiesForm> m_oneProps;
    QPointer<TManyFilePropForm> m_manyProps;
};
