// Transfer commands: upload, download, move to and from the server, and the
// transfers of other callers through the status window. The walks themselves
// live in client/transfers (TTransferWalk).

#include "Main.h"

#include "Ftpcli.h"
#include "LocalPane.h"
#include "RemoteListModel.h"
#include "RemoteFileOps.h"
#include "ShellFileOperation.h"
#include "StatusForm.h"
#include "TransferWalk.h"

#include <QListView>
#include <QStatusBar>
#include <QTimer>

void TFTPMainForm::WireTransfers()
{
    m_walk = new TTransferWalk(*this, *m_session, this);
    m_walk->ChooseTransferType = [this](const QString& fileName) { ChooseTransferType(fileName); };
    m_walk->LocalFolder = [this] { return LocalFolder(); };
    m_walk->SetLocalFolder = [this](const QString& path) { SetLocalFolder(path); };
    m_walk->NameCase = [this] { return NameCase(); };
    m_statusForm = new TStatusForm(*this, this);
    m_statusForm->SetStopFlags(m_walk->Flags());
    m_statusForm->OnStatusText = [this](const QString& t) { ShowStateText(t); };
    m_walk->Progress = m_statusForm;
    m_ftp->OnProgress = [this](TCustomFtpCli&, qint64 count, bool& abort) {
        m_walk->EngineProgress(count, abort);
    };
    // Local pane commands.
    m_localOps = new TLocalPaneOps(*this);
    m_localOps->SetDblClickChoice(m_options.DblClick);
    m_localOps->ConnectBookmarkMenu(m_localPane->BookmarkMenu());
    m_session->OnDownloadFiles = [this] { DownloadActionExecute(); };
}

void TFTPMainForm::UploadFilesActionExecute()
{
    const TLocalTransfer quiet(*this);
    m_walk->UploadSelected(SelectedLocalPaths());
}

void TFTPMainForm::DownloadActionExecute()
{
    const TLocalTransfer quiet(*this);
    m_walk->DownloadSelected(SelectedRemoteRows());
}

// The local copies are deleted only for items that went up completely; the
// shell operation asks its own confirmation.
void TFTPMainForm::acMoveUpExecute()
{
    const QStringList paths = SelectedLocalPaths();
    {
        const TLocalTransfer quiet(*this);
        if (!m_walk->UploadSelected(paths))
            return;
    }
    QStringList done;
    const QList<bool>& ok = m_walk->ItemsDone();
    // The walk reports folders first, then files, each in selection order.
    QStringList order;
    for (const QString& p : paths)
        if (TTransferWalk::IsDirectory(p))
            order << p;
    for (const QString& p : paths)
        if (!TTransferWalk::IsDirectory(p))
            order << p;
    for (int i = 0; i < order.size() && i < ok.size(); ++i)
        if (ok[i])
            done << order[i];
    m_localPane->List().clearSelection();
    if (!done.isEmpty())
        ShellFileOperation(foDelete, done);
}

// The remote entries that came down completely are selected again and go to
// the delete command, with its question, filter, progress window and Cancel.
void TFTPMainForm::acMoveDownExecute()
{
    {
        const TLocalTransfer quiet(*this);
        if (!m_walk->DownloadSelected(SelectedRemoteRows()))
            return;
    }
    const QList<int> rows = m_walk->RowsCameDown();
    if (rows.isEmpty())
        return;
    SelectRemoteRows(rows);
    m_remoteOps->DelBtnClick();
}

// While a transfer writes into (or reads from) the folder the local list
// shows, the list does not follow the folder file by file: the file system
// model would read the whole folder again after every new file, so each
// file would cost more than the one before. The folder is read once at the
// end instead.
void TFTPMainForm::BeginLocalTransfer()
{
    if (m_localTransfers++ > 0)
        return;
    m_localPane->StopWatching();
    // The status window and the status bar, whose texts change with every
    // file and request, are painted ten times a second while the transfer
    // runs, not after every request and bar step. The rest of the window
    // changes little meanwhile and paints only what changed, as always.
    for (QWidget* w : PaintedDuringTransfer())
        w->setUpdatesEnabled(false);
    m_paintTimer->start();
}

QList<QWidget*> TFTPMainForm::PaintedDuringTransfer() const
{
    return {statusBar(), m_statusForm};
}

void TFTPMainForm::PaintDuringTransfer()
{
    ApplyStateText();
    for (QWidget* w : PaintedDuringTransfer()) {
        w->setUpdatesEnabled(true);
        if (w->isVisible())
            w->repaint();
        w->setUpdatesEnabled(false);
    }
}

void TFTPMainForm::EndLocalTransfer()
{
    if (--m_localTransfers > 0)
        return;
    m_paintTimer->stop();
    ApplyStateText();
    for (QWidget* w : PaintedDuringTransfer())
        w->setUpdatesEnabled(true);
    m_localPane->Reread();
}

void TFTPMainForm::ClearStopFlags() { m_walk->Flags() = {}; }

// The flag stops a transfer at its next block; AbortTransfer also stops one
// whose server has stopped sending.
void TFTPMainForm::AbortCurrentTransfer()
{
    m_walk->Flags().StopCurrent = true;
    m_ftp->AbortTransfer();
}

bool TFTPMainForm::BeginTransfers(qint64 totalBytes, qint64 files) { return m_walk->BeginTransfers(totalBytes, files); }

bool TFTPMainForm::TransferFile(const TFileTransfer& transfer) { return m_walk->TransferFile(transfer); }

bool TFTPMainForm::UploadFile(bool applyToAll, const QString& localPath)
{
    // A folder goes up as a folder tree (the drop window hands folders too).
    if (TTransferWalk::IsDirectory(localPath))
        return m_walk->UploadFolder(applyToAll, localPath);
    return m_walk->UploadFile(applyToAll, localPath);
}

bool TFTPMainForm::TransfersStopped() const { return m_walk->Flags().StopAll; }

void TFTPMainForm::EndTransfers() { m_walk->EndTransfers(); }
