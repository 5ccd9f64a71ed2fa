#pragma once

// The commands of the local pane: folder up, new folder, rename, delete,
// copy and move to a folder, the HTML editor, the file manager, the double
// click on a file, which local and transfer commands are enabled, and the
// bookmark menu. The pane itself (list, tree, folder box) stays with the main
// window; the commands reach it through ILocalPaneHost. Every question goes
// through IPrompt::Instance(), as ShellFileOperation's do.

#include "DblClickChoice.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

class QAction;
class QMenu;
class QWidget;
class TDblClickForm;

// What the commands need of the main window.
class ILocalPaneHost {
public:
    virtual ~ILocalPaneHost() = default;
    // The folder the local list shows (full path).
    virtual QString LocalFolder() const = 0;
    virtual void SetLocalFolder(const QString& path) = 0;
    // Full paths of the selected items of the local list, in list order.
    virtual QStringList SelectedLocalPaths() const = 0;
    // Called once a command has taken the selection to work on.
    virtual void ClearLocalSelection() {}
    // True while an item of the local list is being renamed in place.
    virtual bool LocalRenaming() const { return false; }
    // True while the control connection is open (uploads possible).
    virtual bool Connected() const = 0;
    // The upload command on the current local selection.
    virtual void UploadSelected() = 0;
    // A line for the message log.
    virtual void LogLine(const QString& line) { (void)line; }
    // Starts a program without waiting for it; true when it started.
    virtual bool StartProgram(const QString& program, const QStringList& arguments);
    // Opens a file with its associated program, or a folder in the file manager.
    virtual bool OpenUrl(const QUrl& url);
    // The window dialogs are centred over (may be null).
    virtual QWidget* MainWindow() const { return nullptr; }
};

// Enabled state of the local pane's commands for a selection.
struct TLocalEnabling {
    bool acLocalRename = false;
    bool acLocalDeleteFile = false;
    bool acCopyToFolder = false;
    bool acMoveToFolder = false;
    bool acLocalEditFile = false;
    // The transfer commands are set only while connected; without a
    // connection they are left as they are (disconnecting disables them).
    std::optional<bool> UploadFilesAction;
    std::optional<bool> acMoveUp;
    std::optional<bool> ScheduleUploadAction;
    std::optional<bool> CompressAction;
};

class TLocalPaneOps {
public:
    explicit TLocalPaneOps(ILocalPaneHost& host);
    ~TLocalPaneOps();
    TLocalPaneOps(const TLocalPaneOps&) = delete;
    TLocalPaneOps& operator=(const TLocalPaneOps&) = delete;

    // "Directory up": shows the parent of the current folder.
    void acLocalOneLavelUpExecute();
    // "Make a new folder": a typed relative path, missing levels created;
    // never through a link that leads out of the current folder.
    void acMakeDirectoryExecute();
    // "Rename this file/folder": one selected item gets a typed new name.
    void acLocalRenameExecute();
    // "Delete this file/folder": the selection is deleted for good after a question.
    void acLocalDeleteFileExecute();
    // "Copy to folder" / "Move to folder": into a chosen folder.
    void acCopyToFolderExecute();
    void acMoveToFolderExecute();
    // "Edit with Dur EDAD Erudoz": starts the HTML editor on the first selected file.
    void acLocalEditFileExecute();
    // "Windows Explorer": the current folder in the desktop's file manager.
    void WindowsExplorer1Click();
    // Double click in the local list: upload or open the file, asking with
    // TDblClickForm unless "Always do selected" is set.
    void ListViewDblClick();

    // The double-click dialog (created on first use, kept).
    TDblClickForm& DblClickForm();
    // The choice the double click follows and its dialog edits: the ops' own
    // until the window hands its options' choice over.
    TDblClickChoice& DblClickChoice() { return *m_choice; }
    void SetDblClickChoice(TDblClickChoice& choice) { m_choice = &choice; }

    // Bookmarks. The menu holds "Add", "Delete" and a separator first; every
    // entry after them is a bookmark whose full path is kept in the action's
    // data (the caption shows it with "&" doubled, so it is not taken for an
    // accelerator mark). An entry without data is taken by its caption.
    static constexpr int FixedBookmarkItems = 3;
    // Connects the menu: "Add" adds the current folder, "Delete" removes its
    // entries, a bookmark shows its folder. Names the fixed entries "Add1",
    // "Delete1" and "N2" when they have no name yet.
    void ConnectBookmarkMenu(QMenu& menu);
    void Add2Click(QMenu& menu);
    void Delete1Click(QMenu& menu);
    void RunBookmark(const QAction& item);
    static QAction* AppendBookmark(QMenu& menu, const QString& path);
    static QString BookmarkPath(const QAction& item);
    // The bookmarks in menu order, as bookmarks.dat stores them.
    static QStringList Bookmarks(const QMenu& menu);

    // Which commands are enabled for `selected` local items.
    static TLocalEnabling LocalEnabling(int selected, bool connected);
    // Sets the actions named in `enabling` that are children of `root`.
    static void ApplyLocalEnabling(const TLocalEnabling& enabling, QObject& root);

    // Checks of typed names: an empty string when the text may be used, else
    // the reason shown to the user. A name is one entry of the current folder
    // (no "/", "\", NUL, not "." or ".."); a folder path is one or more such
    // names joined by "/" or "\".
    static QString CheckName(const QString& name);
    static QString CheckFolderPath(const QString& text);

    // The HTML editor's executable in the program's folder.
    static QString EditorProgram();

private:
    bool TakeSelection(QStringList& paths);
    void CopyOrMove(bool move);
    void Error(const QString& text);

    ILocalPaneHost& m_host;
    TDblClickChoice m_ownChoice;
    TDblClickChoice* m_choice = &m_ownChoice;
    QPointer<TDblClickForm> m_dblClickForm;
    QObject m_guard; // owns the menu connections
};
