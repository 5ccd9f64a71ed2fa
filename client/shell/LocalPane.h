#pragma once

// The local pane of the main window: the folder path box with "Directory up"
// and the bookmarks, the local commands' toolbar, the file list in its list
// and report views over one file system model, and the folder tree shown on
// the "Local Directory" page. The commands themselves live in TLocalPaneOps
// (client/fileops); the window connects the pane's signals to them.

#include <QStringList>
#include <QWidget>

#include <memory>

class QAbstractItemView;
class QComboBox;
class QFileSystemModel;
class QItemSelectionModel;
class QListView;
class QMenu;
class QStackedWidget;
class QTimer;
class QToolBar;
class QTreeView;
class TLocalIconProvider;
struct TMainActions;

class TLocalPane : public QWidget {
    Q_OBJECT
public:
    TLocalPane(const TMainActions& actions, QWidget* parent);
    ~TLocalPane() override;

    // The folder shown; a folder that cannot be read is not entered.
    QString Folder() const;
    void SetFolder(const QString& path);
    // Full paths of the selected items of the folder shown, in list order.
    QStringList SelectedPaths() const;
    void ClearSelection();
    void SelectAll();
    void InvertSelection();
    // Names of the folder's items in list order, and the selection by rows.
    QStringList Names() const;
    void SelectRows(const QList<int>& rows);
    // The item to preview: the current item when it is selected, else the
    // first selected one; empty when nothing is selected.
    QString PreviewPath() const;

    // 0 icons, 1 small icons, 2 list, 3 report.
    void ApplyViewStyle(int style);

    // While a transfer writes into (or reads from) the folder shown, the
    // list does not follow the folder file by file; Reread reads it once.
    void StopWatching();
    void Reread();

    QList<QAbstractItemView*> Views() const;
    QListView& List() const { return *m_list; }
    QTreeView& FolderTree() const { return *m_tree; }
    QMenu& BookmarkMenu() const { return *m_bookmarkMenu; }

Q_SIGNALS:
    void SelectionChanged();
    // A folder was shown (the commands follow the selection, now empty).
    void FolderShown();
    // A file (not a folder) was double-clicked.
    void FileActivated();
    // A view of the list got the focus.
    void Entered();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    QFileSystemModel* NewFilesModel();
    void WireSelection();
    void UpdateGrid();

    int m_viewStyle = 2;
    std::unique_ptr<TLocalIconProvider> m_icons;
    QFileSystemModel* m_dirs = nullptr;
    QFileSystemModel* m_files = nullptr;
    QTreeView* m_tree = nullptr;
    QComboBox* m_driveBox = nullptr;
    QMenu* m_bookmarkMenu = nullptr;
    QToolBar* m_toolBar = nullptr;
    QStackedWidget* m_fileList = nullptr;
    QListView* m_list = nullptr;
    QTreeView* m_report = nullptr;
    QTimer* m_gridTimer = nullptr;
};
