#pragma once

// The remote pane of the main window: the folder bar (up, back, forward and
// the path box), the remote list in its report and icon views over one
// model, the status bar of the selection, and the folder tree shown on the
// "Server Directory" page. It keeps the selection commands' enabling; the
// commands themselves go through the session and the window.

#include <QList>
#include <QWidget>

class QAbstractItemView;
class QComboBox;
class QLabel;
class QListView;
class QMenu;
class QStackedWidget;
class QTreeView;
class RemoteListModel;
class TFtpClient;
class TRemoteSession;
struct TMainActions;

class TRemotePane : public QWidget {
    Q_OBJECT
public:
    TRemotePane(const TMainActions& actions, RemoteListModel& files, TRemoteSession& session, TFtpClient& ftp,
                QWidget* parent);

    // Selected rows, in view order (a row counts when any of its cells is).
    QList<int> SelectedRows() const;
    void SelectRows(const QList<int>& rows);
    void SelectAll();
    void InvertSelection();

    // The status panels and the commands that follow the selection.
    void UpdateStatusBar();
    // The path box after a request; "Directory up" follows the folder.
    void UpdatePathBox();
    // 0 icons, 1 small icons, 2 list, 3 report.
    void ApplyViewStyle(int style);
    QString StatusText(int panel) const;
    // The folder the path box shows.
    QString PathBoxText() const;
    // The pop-up menu of the list's views.
    void SetPopupMenu(QMenu* menu);

    QList<QAbstractItemView*> Views() const;
    QTreeView& Report() const { return *m_report; }
    QTreeView& FolderTree() const { return *m_tree; }

Q_SIGNALS:
    // A double click or Enter in the list.
    void OpenRequested();
    // The Delete key in the list.
    void DeleteRequested();
    // A view of the list got the focus.
    void Entered();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void UpdateListGrid();

    const TMainActions& m_actions;
    RemoteListModel& m_files;
    TRemoteSession& m_session;
    TFtpClient& m_ftp;
    int m_viewStyle = 2;
    bool m_updatingPathBox = false;
    QString m_wentTo; // the folder the path box went to in the key press being handled
    bool m_statusStale = true;
    qsizetype m_selectedCount = 0;
    QTreeView* m_tree = nullptr;
    QComboBox* m_pathComboBox = nullptr;
    QStackedWidget* m_fileList = nullptr;
    QTreeView* m_report = nullptr;
    QListView* m_icons = nullptr;
    QLabel* m_status[3] = {};
    QMenu* m_popup = nullptr;
};
