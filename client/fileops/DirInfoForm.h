#pragma once

// "Directory information": the file count, folder count and size of the
// current remote folder, and on request ("Calculate subdirs") the totals of
// that folder and every folder below it.

#include "RemoteFolderWalk.h"

#include <QDialog>

#include <functional>

class ISessionHost;
class TRemoteSession;
class QLabel;
class QPushButton;
class QTabWidget;

class TDirInfoForm : public QDialog {
    Q_OBJECT
public:
    TDirInfoForm(ISessionHost& host, TRemoteSession& session, QWidget* parent = nullptr);

    // Help page of the window (49).
    std::function<void(int page)> OnHelp;

    // The figures of the first page.
    void SetCurrentFolder(const TDirTotals& totals);
    void CalculateBtnClick();
    void StopBtnClick();

    const TDirTotals& Totals() const { return m_totals; }
    bool Calculating() const { return m_calculating; }

protected:
    void showEvent(QShowEvent* e) override;
    void done(int r) override;

private:
    void ShowTotals();

    ISessionHost& m_host;
    TRemoteSession& m_session;
    bool m_stop = false;
    bool m_calculating = false;
    TDirTotals m_totals;

    QTabWidget* m_pages = nullptr;
    QLabel* m_numberOfFiles = nullptr;
    QLabel* m_numberFolders = nullptr;
    QLabel* m_directorySize = nullptr;
    QLabel* m_totalNumber = nullptr;
    QLabel* m_totalFolders = nullptr;
    QLabel* m_totalSize = nullptr;
    QPushButton* m_calculateBtn = nullptr;
    QPushButton* m_stopBtn = nullptr;
    QPushButton* m_okButton = nullptr;
};
