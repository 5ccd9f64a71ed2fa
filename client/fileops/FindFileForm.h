#pragma once

// "File find on remote server": searches the server for names that pass a
// mask, in one folder or through all folders below it, and lists what it
// found; the results can be gone to, downloaded, deleted, viewed or looked at
// with the main window's commands. The masks and folders typed are kept in
// "searchfn.dat" and "folders.dat" (21 entries each).

#include "RemoteFolderWalk.h"

#include <QDialog>
#include <QList>

#include <functional>

class ISessionHost;
class TRemoteSession;
class QCheckBox;
class QComboBox;
class QPushButton;
class QTabWidget;
class QTreeWidget;

class TFindFileForm : public QDialog {
    Q_OBJECT
public:
    // Tags of the result buttons, as BtnActionClick tells them apart.
    enum TResultAction { raDownload = 1, raDelete = 2, raView = 3, raProperties = 4 };

    TFindFileForm(ISessionHost& host, TRemoteSession& session, QWidget* parent = nullptr);

    // Help page of the window (48).
    std::function<void(int page)> OnHelp;

    void FindBtnClick();
    void StopBtnClick();
    void GoToButtonClick();
    void BtnActionClick(int tag);

    const QList<TSearchResult>& Results() const { return m_results; }
    bool StopFlag() const { return m_stop; }
    bool Searching() const { return m_searching; }
    // The main-window command a result button runs.
    static QString ActionName(int tag);

    QStringList MaskHistory() const;
    QStringList FolderHistory() const;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void done(int r) override;

private:
    void LoadHistory();
    void SaveHistory() const;
    void UpdateResultButtons();
    QList<int> SelectedResultRows() const;
    void ShowResults();
    // Goes to a result's folder; false when the server did not go there.
    bool GoToFolder(const QString& folder);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    bool m_stop = false;
    bool m_searching = false;
    QList<TSearchResult> m_results;

    QTabWidget* m_pages = nullptr;
    QComboBox* m_filenameEdit = nullptr;
    QComboBox* m_folderCB = nullptr;
    QCheckBox* m_ignoreCase = nullptr;
    QCheckBox* m_includeSubdir = nullptr;
    QTreeWidget* m_resultList = nullptr;
    QPushButton* m_downloadBtn = nullptr;
    QPushButton* m_deleteBtn = nullptr;
    QPushButton* m_goToButton = nullptr;
    QPushButton* m_viewBtn = nullptr;
    QPushButton* m_propBtn = nullptr;
    QPushButton* m_findBtn = nullptr;
    QPushButton* m_stopBtn = nullptr;
    QPushButton* m_helpButton = nullptr;
    QPushButton* m_exitBtn = nullptr;
};
