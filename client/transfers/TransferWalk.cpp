#include "TransferWalk.h"

#include "CheckedRemoteWalk.h"
#include "Ftpcli.h"
#include "Paths.h"
#include "MessageBForm.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "UploadConfirmForm.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>

TTransferWalk::TTransferWalk(ISessionHost& host, TRemoteSession& session, QWidget* dialogParent)
    : m_host(host), m_session(session), m_messageB(std::make_unique<TMessageBForm>(dialogParent)),
      m_confirm(std::make_unique<TUploadConfirmForm>(dialogParent)),
      m_walk(std::make_unique<TCheckedRemoteWalk>(host, session))
{
    m_walk->StopRequested = [this] { return m_flags.StopAll; };
    m_walk->ReconnectStopped = [this] { return m_flags.StopAll || m_flags.StopCurrent; };
}

TTransferWalk::~TTransferWalk() = default;

void TTransferWalk::EngineProgress(qint64 count, bool& abort)
{
    // Only a file of a running walk has progress to show (and to stop);
    // a list being read is not a transfer.
    if (!m_fileRequest && (!m_transferring || m_host.RuzIveDarezi().DisplayFileFlag()))
        return;
    if (Progress)
        Progress->Progress(count);
    if (m_flags.StopCurrent) {
        abort = true;
        m_flags.StopCurrent = false;
    }
}

bool TTransferWalk::IsDirectory(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

QString TTransferWalk::RemoteName(const QString& localName) const
{
    const TNameCase c = NameCase ? NameCase() : ncLowerCase;
    if (c == ncNoCase)
        return localName;
    return c == ncUpperCase ? localName.toUpper() : localName.toLower();
}

bool TTransferWalk::RemoteHasCaption(const QString& caption) const
{
    const RemoteListModel& list = m_host.ServerFiles();
    for (int i = 0; i < list.RowCount(); ++i)
        if (list.Caption(i) == caption)
            return true;
    return false;
}

// Carries out an answer of the overwrite dialog: the transfer as it is,
// resumed, under a typed name, nothing, or the end of the walk.
bool TTransferWalk::DispatchAnswer(TOverwriteAnswer a, const std::function<bool()>& overwrite,
                                   const std::function<bool()>& append,
                                   const std::function<bool(const QString&)>& rename)
{
    switch (a) {
    case oaOverwrite:
    case oaOverwriteAll:
        return m_session.CommandHelper(overwrite());
    case oaAppend:
    case oaAppendAll:
        return m_session.CommandHelper(append());
    case oaSkip:
    case oaSkipAll:
        return false;
    case oaRename: {
        QString newName;
        if (!m_host.Prompt().InputBox("Rename File", "New name", newName))
            return false;
        return rename(newName); // the callback reports its own command
    }
    case oaCancel:
        m_flags.StopAll = true;
        return false;
    }
    return false;
}

void TTransferWalk::CountDownloads(const QList<TWalkEntry>& entries, qint64& bytes, qint64& files) const
{
    for (const TWalkEntry& e : entries)
        if (!e.IsFolder && Paths::IsSafeName(e.Name) && m_confirm->Passes(e.Name)) {
            bytes += qMax<qint64>(0, RemoteListModel::SizeValue(e.Size));
            ++files;
        }
}

// After a step of the checked walk: a walk that cannot tell where it is
// stops the whole command rather than write into a wrong folder.
void TTransferWalk::CheckWalk()
{
    if (m_walk->Lost())
        m_flags.StopAll = true;
}

// ---------------------------------------------------------------------------
// A dropped connection

// A file whose transfer failed because the control connection dropped (not
// a refusal, not the user's Stop or Disconnect): the walk logs in again into
// the folder it is in and the file goes on where it stopped. The answers
// given for it (overwrite, rename, apply to all) stand. A connection that
// cannot come back ends the walk.
bool TTransferWalk::GoOnAfterDrop(bool ok, TGoOn how)
{
    if (ok)
        return true;
    if (how == goNot) {
        Reconnected();
        return false;
    }
    return TReconnect::GoOnWithFile(
        m_host.RuzIveDarezi(), how == goDownload, m_session.ReconnectPolicy().Tries,
        [this] { return !m_flags.StopAll && m_session.ConnectionLost(); }, [this] { return Reconnected(); },
        [this](const QString& line) { m_host.Log(line); });
}

// After a failed step: true when the connection had dropped and is back, in
// the folder the walk is in with its list read again.
bool TTransferWalk::Reconnected()
{
    if (m_flags.StopAll || !m_session.ConnectionLost())
        return false;
    if (m_walk->Reconnect())
        return true;
    CheckWalk();
    return false;
}

QString TTransferWalk::FailureReason() const
{
    const TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString why = ftp.ErrorMessage().trimmed();
    if (!why.isEmpty())
        return why;
    return ftp.Connected() ? QStringLiteral("the server did not take it") : QStringLiteral("the connection was lost");
}

bool TTransferWalk::SettleFile(bool ok, bool attempted, TGoOn how, const TFileAt& file)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ok && attempted && Progress)
        Progress->FileFailed(FailureReason());
    const bool first = ok;
    ok = GoOnAfterDrop(ok, how);
    if (ok) {
        ++m_filesOk;
        // Came over whole after all (a resumed file may have nothing left to send).
        if (!first && Progress)
            Progress->Progress(file.Size);
        return true;
    }
    Failed();
    if (!attempted)
        return false;
    if (Progress && !first)
        Progress->FileFailed(FailureReason());
    if (ftp.Connected() && !m_walk->Lost())
        return false;
    if (file.Upload) {
        // A new upload under a temporary name sent its data to the hidden name.
        const QString sent = how == goUpload && ftp.TempUpload() ? TFtpClient::TempUploadName(file.RemoteName)
                                                                 : file.RemoteName;
        m_unfinished = "Possibly incomplete on the server: " + Paths::Join(ftp.HostDirName(), sent);
    } else if (QFileInfo::exists(file.LocalPath)) {
        const qint64 have = QFileInfo(file.LocalPath).size();
        m_unfinished = file.Size > 0
            ? QString("Incomplete local file: %1 (%2 of %3 bytes)").arg(file.LocalPath).arg(have).arg(file.Size)
            : QString("Incomplete local file: %1 (%2 bytes)").arg(file.LocalPath).arg(have);
    }
    return false;
}

void TTransferWalk::TellBrokenEnd(bool upload)
{
    const TFtpClient& ftp = m_host.RuzIveDarezi();
    const bool lost = m_session.ConnectionLost();
    // A connection the user closed (Abort, Disconnect) needs no word.
    if (!m_startedConnected || m_flags.Aborted || (!lost && (!m_walk->Lost() || !ftp.Connected())))
        return;
    QString what;
    if (lost) {
        QString why = m_session.ReconnectFailure();
        if (why.isEmpty())
            why = ftp.ErrorMessage();
        // "500 Connection refused (Winsock error #111)": the words that matter.
        if (const QString words = TRemoteSession::ConnectFailureText(why); !words.isEmpty())
            why = words;
        what = QString("the connection to %1 was lost and could not be restored").arg(ftp.HostName());
        if (!why.isEmpty())
            what += " (" + why + ")";
    } else {
        what = "the server folder it was in could not be entered or proved again";
    }
    const qsizetype done = m_itemsDone.count(true);
    QStringList lines;
    lines << QString("The %1 stopped: %2.").arg(upload ? "upload" : "download", what) << QString();
    lines << QString("Done completely: %1 of %2 selected items (%3 files).")
                 .arg(done)
                 .arg(m_itemsDone.size())
                 .arg(m_filesOk);
    lines << (m_unfinished.isEmpty() ? QStringLiteral("No file was left incomplete.") : m_unfinished);
    m_host.Prompt().MessageBox(lines.join('\n'), "Error!", mbOk, miError);
}

// ---------------------------------------------------------------------------
// Upload

void TTransferWalk::CountFolder(const QString& path)
{
    const QFileInfoList entries = QDir(path).entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) {
            if (!fi.isSymLink())
                CountFolder(fi.absoluteFilePath());
        } else {
            m_totalSize += fi.size();
            ++m_fileCount;
        }
    }
}

bool TTransferWalk::UploadSelected(const QStringList& paths)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ftp.CheckReady())
        return false;
    m_flags = {};
    m_walk->Reset();
    m_totalSize = 0;
    m_fileCount = 0;
    QStringList folders, files;
    for (const QString& p : paths) {
        if (IsDirectory(p)) {
            folders << p;
            CountFolder(p);
        } else {
            files << p;
            m_totalSize += QFileInfo(p).size();
            ++m_fileCount;
        }
    }
    m_confirm->setWindowTitle("Upload confirm");
    m_confirm->Label2()->setText(TUploadConfirmForm::CountsText(m_fileCount, m_totalSize));
    if (m_host.Prompt().ExecModal(*m_confirm) != QDialog::Accepted)
        return false;
    if (Progress)
        Progress->BeginCommand(m_totalSize, m_fileCount);
    m_startedConnected = ftp.Connected();
    m_filesOk = 0;
    m_unfinished.clear();
    m_transferring = true;
    m_itemsDone.clear();
    m_itemNames.clear();
    bool flag = false;
    for (const QString& p : folders) {
        m_itemOk = true;
        flag = UploadFolder(flag, p);
        m_itemsDone << (m_itemOk && !m_flags.StopAll);
    }
    for (const QString& p : files) {
        m_itemOk = true;
        flag = UploadFile(flag, p);
        m_itemsDone << (m_itemOk && !m_flags.StopAll);
    }
    m_transferring = false;
    if (Progress)
        Progress->EndCommand();
    m_session.ReadList();
    TellBrokenEnd(true);
    if (ftp.Connected())
        m_host.PlaySetting("TransferSound");
    m_confirm->cbUploadOnly()->setChecked(false);
    return true;
}

bool TTransferWalk::UploadFile(bool flag, const QString& path)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (m_flags.StopAll) {
        Failed();
        return flag;
    }
    const QFileInfo fi(path);
    const QString localName = fi.fileName();
    if (!m_confirm->Passes(localName)) {
        Failed();
        return flag;
    }
    const qint64 size = fi.exists() ? fi.size() : 0;
    const QString remoteName = RemoteName(localName);
    if (Progress)
        Progress->BeginFile("Copy: " + localName, "To: " + Paths::Join(ftp.HostDirName(), localName), size);
    if (ChooseTransferType)
        ChooseTransferType(path);
    ftp.SetLocalFileName(path);
    ftp.SetHostFileName(remoteName);
    bool ok = false;
    bool attempted = false; // a transfer went out
    // Only a file that went to the server goes on after a drop; an append
    // does not (what the server held before it is not known then).
    TGoOn goOn = goNot;
    if (RemoteHasCaption(remoteName)) {
        m_messageB->SetMessageText(localName + " File already exists!!!");
        if (!flag)
            m_host.Prompt().ExecModal(*m_messageB);
        const TOverwriteAnswer a = m_messageB->Answer();
        ok = DispatchAnswer(
            a,
            [&] {
                goOn = goUpload;
                attempted = true;
                return ftp.Put();
            },
            [&] {
                attempted = true;
                return ftp.Append();
            },
            [&](const QString& newName) {
                // A typed name never takes the file into another remote folder.
                if (!Paths::IsSafeName(newName)) {
                    m_host.Log("Not a file name: " + newName + "; " + localName + " not uploaded");
                    return false;
                }
                ftp.SetHostFileName(newName);
                goOn = goUpload;
                attempted = true;
                return m_session.CommandHelper(ftp.Put());
            });
        if (a == oaCancel) {
            Failed();
            return flag;
        }
        if (TMessageBForm::SetsApplyToAll(a))
            flag = true;
    } else {
        goOn = goUpload;
        attempted = true;
        ok = m_session.CommandHelper(ftp.Put());
    }
    SettleFile(ok, attempted, goOn, {true, path, ftp.HostFileName(), size});
    if (Progress)
        Progress->FileDone(size);
    return flag;
}

bool TTransferWalk::UploadFolder(bool flag, const QString& path)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (m_flags.StopAll) {
        Failed();
        return false;
    }
    const QFileInfo fi(path);
    const QString canonical = fi.canonicalFilePath();
    if (canonical.isEmpty() || m_localChain.contains(canonical)) {
        m_host.Log("Folder " + path + " left out (it leads back into a folder being uploaded)");
        Failed();
        return flag;
    }
    const QString remoteName = RemoteName(QDir(path).dirName());
    ftp.SetHostFileName(remoteName);
    if (!RemoteHasCaption(remoteName) && !m_session.CommandHelper(ftp.Mkd()) && Reconnected()) {
        // The list read after the reconnect tells whether the folder was made.
        ftp.SetHostFileName(remoteName);
        if (!RemoteHasCaption(remoteName))
            m_session.CommandHelper(ftp.Mkd());
    }

    const QString localParent = LocalFolder ? LocalFolder() : QString();
    bool localFollowed = true;
    // The parent's list is read again on the way back: the next items look
    // in it for names that are already there.
    const bool entered = m_walk->Into(
        remoteName,
        [&](const QList<TWalkEntry>&) {
            if (SetLocalFolder)
                SetLocalFolder(path);
            if (LocalFolder && QFileInfo(LocalFolder()).absoluteFilePath() != fi.absoluteFilePath()) {
                m_host.Prompt().MessageBox("Directoty has not changed. Try restart Ruz IVE Darezi and try again",
                                           "Error!", mbOk, miInformation);
                localFollowed = false;
                return;
            }
            // The content is taken before the first step, so what the steps
            // change does not change the walk.
            const QFileInfoList entries = QDir(path).entryInfoList(
                QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::DirsFirst | QDir::Name);
            m_localChain << canonical;
            for (const QFileInfo& e : entries) {
                if (m_flags.StopAll) {
                    Failed();
                    break;
                }
                if (IsDirectory(e.absoluteFilePath()))
                    flag = UploadFolder(flag, e.absoluteFilePath());
                else
                    flag = UploadFile(flag, e.absoluteFilePath());
            }
            m_localChain.removeLast();
            if (SetLocalFolder && !localParent.isEmpty())
                SetLocalFolder(localParent);
        },
        true);
    CheckWalk();
    if (!entered || !localFollowed) {
        Failed();
        return entered ? false : flag;
    }
    return flag;
}

// ---------------------------------------------------------------------------
// Download

bool TTransferWalk::DownloadSelected(const QList<int>& rows)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ftp.CheckReady())
        return false;
    m_confirm->setWindowTitle("Download confirm");
    m_confirm->Label2()->clear();
    m_confirm->Label1()->setText("Do you really want to download the selected files");
    m_confirm->cbUploadOnly()->setText("Download only next file types (for example: .htm)");
    if (m_host.Prompt().ExecModal(*m_confirm) != QDialog::Accepted)
        return false;
    m_flags = {};
    ftp.SetDisplayFileFlag(false);
    m_startedConnected = ftp.Connected();
    DownloadItems(LocalFolder ? LocalFolder() : QDir::currentPath(), rows);
    TellBrokenEnd(false);
    if (RefreshLocal)
        RefreshLocal();
    if (ftp.Connected())
        m_host.PlaySetting("TransferSound");
    m_confirm->cbUploadOnly()->setChecked(false);
    return true;
}

void TTransferWalk::DownloadItems(const QString& localFolder, const QList<int>& rows)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    QList<int> sorted = rows;
    std::sort(sorted.begin(), sorted.end());
    // The rows are read before the first transfer: a folder step re-reads the list.
    const QList<TWalkEntry> listed = TSessionWalkConnection::ListedEntries(m_host);
    QList<TWalkEntry> files, folders;
    for (int r : sorted)
        if (r >= 0 && r < listed.size())
            (listed[r].IsFolder ? folders : files) << listed[r];
    // The bars count the selected files now and each folder's files once
    // the walk has listed it.
    qint64 bytes = 0, count = 0;
    CountDownloads(files, bytes, count);
    if (Progress)
        Progress->BeginCommand(bytes, count);
    m_transferring = true;
    m_itemsDone.clear();
    m_itemNames.clear();
    m_startFolder = ftp.HostDirName().isEmpty() ? QString("/") : ftp.HostDirName();
    m_walk->Reset();
    m_filesOk = 0;
    m_unfinished.clear();
    bool flag = false;
    for (const TWalkEntry& e : files) {
        m_itemOk = true;
        flag = DownloadFile(localFolder, flag, RemoteListModel::SizeValue(e.Size), e.Name);
        m_itemsDone << (m_itemOk && !m_flags.StopAll);
        m_itemNames.append({e.Name, false});
    }
    for (const TWalkEntry& e : folders) {
        m_itemOk = true;
        flag = DownloadFolder(localFolder, flag, e.Name);
        m_itemsDone << (m_itemOk && !m_flags.StopAll);
        m_itemNames.append({e.Name, true});
    }
    // The list shows a subfolder's rows since the walk went down; the folder
    // the walk started in is read once now.
    m_walk->Settle();
    m_transferring = false;
    if (Progress)
        Progress->EndCommand();
    if (RefreshLocal)
        RefreshLocal();
}

bool TTransferWalk::DownloadFile(const QString& localFolder, bool flag, qint64 size, const QString& name)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!Paths::IsSafeName(name)) {
        m_host.Log("Skipped \"" + name + "\": not a safe local file name");
        Failed();
        return flag;
    }
    const QString localPath = Paths::Join(localFolder, name);
    if (ChooseTransferType)
        ChooseTransferType(localPath);
    if (m_flags.StopAll) {
        Failed();
        return flag;
    }
    if (!m_confirm->Passes(name)) {
        Failed();
        return flag;
    }
    if (Progress)
        Progress->BeginFile("Copy:" + name, "To:" + localPath, size);
    ftp.SetHostFileName(name);
    ftp.SetLocalFileName(localPath);
    const QFileInfo fi(localPath);
    if (fi.isSymLink()) {
        // Writing through a link would write somewhere else than this folder.
        m_host.Log("Skipped " + localPath + ": a link is in its place");
        Failed();
        return flag;
    }
    // The listed size spares the server a SIZE after the file came down.
    ftp.SetListedSize(size > 0 ? size : -1);
    bool ok = false;
    TGoOn goOn = goNot; // a file that went to the server goes on after a drop
    if (!fi.exists()) {
        goOn = goDownload;
        ok = m_session.CommandHelper(ftp.Get());
    } else {
        m_messageB->SetMessageText(
            name + " file already exists. Press \"Append\" for restarting from current local file size?");
        if (!flag)
            m_host.Prompt().ExecModal(*m_messageB);
        const TOverwriteAnswer a = m_messageB->Answer();
        ok = DispatchAnswer(
            a,
            [&] {
                goOn = goDownload;
                return ftp.Get();
            },
            [&] {
                goOn = goDownload;
                return ftp.RestGet();
            },
            [&](const QString& newName) {
                const QString newPath = Paths::Join(localFolder, newName);
                if (!Paths::IsSafeName(newName) || QFileInfo(newPath).isSymLink()) {
                    m_host.Log("Not a file name: " + newName + "; " + name + " not downloaded");
                    return false;
                }
                ftp.SetLocalFileName(newPath);
                goOn = goDownload;
                return m_session.CommandHelper(ftp.Get());
            });
        if (TMessageBForm::SetsApplyToAll(a))
            flag = true;
    }
    // Every download that went out goes on after a drop.
    SettleFile(ok, goOn == goDownload, goOn, {false, ftp.LocalFileName(), QString(), size});
    if (Progress)
        Progress->FileDone(size);
    return flag;
}

bool TTransferWalk::DownloadFolder(const QString& localFolder, bool flag, const QString& name)
{
    if (m_flags.StopAll) {
        Failed();
        return false;
    }
    if (!Paths::IsSafeName(name)) {
        m_host.Log("Skipped folder \"" + name + "\": not a safe local file name");
        Failed();
        return flag;
    }
    const QString local = Paths::Join(localFolder, name);
    const QFileInfo li(local);
    if (li.isSymLink() || (li.exists() && !li.isDir())) {
        m_host.Log("Folder " + name + " left out: " + local + " is not a folder of its own");
        Failed();
        return flag;
    }
    const QString localBefore = LocalFolder ? LocalFolder() : QString();
    // The way back up reads no list: the walk holds the rows it needs.
    const bool entered = m_walk->Into(name, [&](const QList<TWalkEntry>& entries) {
        // The local folder is made once the remote one is known to be
        // entered, so a folder left out leaves nothing behind.
        QDir().mkdir(local);
        if (SetLocalFolder)
            SetLocalFolder(local);
        if (Progress) {
            qint64 bytes = 0, count = 0;
            CountDownloads(entries, bytes, count);
            Progress->AddToCommand(bytes, count);
        }
        for (const TWalkEntry& e : entries) {
            if (e.IsFolder)
                flag = DownloadFolder(local, flag, e.Name);
            else
                flag = DownloadFile(local, flag, RemoteListModel::SizeValue(e.Size), e.Name);
        }
    });
    CheckWalk();
    if (!entered) {
        Failed();
        return flag;
    }
    if (SetLocalFolder && !localBefore.isEmpty())
        SetLocalFolder(localBefore);
    return flag;
}

// ---------------------------------------------------------------------------
// After "Move from server" came down

QList<int> TTransferWalk::RowsCameDown() const
{
    QList<int> rows;
    const TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!Paths::SameFolder(ftp.HostDirName(), m_startFolder)) {
        if (!m_itemNames.isEmpty())
            m_host.Log("The list no longer shows " + m_startFolder + "; nothing is deleted on the server");
        return rows;
    }
    const RemoteListModel& list = m_host.ServerFiles();
    for (int r = 0; r < list.RowCount(); ++r)
        for (int i = 0; i < m_itemNames.size() && i < m_itemsDone.size(); ++i)
            if (m_itemsDone[i] && m_itemNames[i].first == list.Caption(r)
                && m_itemNames[i].second == list.IsFolder(r)) {
                rows << r;
                break;
            }
    return rows;
}

// ---------------------------------------------------------------------------
// Transfers for callers outside the walks

bool TTransferWalk::BeginTransfers(qint64 totalBytes, qint64 files)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (m_transferring || !ftp.Connected() || !ftp.CheckReady())
        return false;
    m_flags = {};
    m_walk->Reset();
    if (Progress)
        Progress->BeginCommand(totalBytes, files);
    m_transferring = true;
    return true;
}

void TTransferWalk::EndTransfers()
{
    if (!m_transferring)
        return;
    m_transferring = false;
    if (Progress)
        Progress->EndCommand();
}

bool TTransferWalk::TransferFile(const TFileTransfer& t)
{
    // Alone, one file is a command of its own.
    if (!m_transferring) {
        if (!BeginTransfers(0, 0))
            return false;
        const bool ok = TransferFile(t);
        EndTransfers();
        return ok;
    }
    if (m_flags.StopAll)
        return false;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const bool up = t.Direction == TFileTransfer::tdUpload;
    qint64 size = t.Size;
    if (size < 0)
        size = up && QFileInfo(t.LocalPath).isFile() ? QFileInfo(t.LocalPath).size() : 0;
    if (Progress) {
        if (up)
            Progress->BeginFile("Copy: " + QFileInfo(t.LocalPath).fileName(),
                                "To: " + Paths::Join(ftp.HostDirName(), t.RemoteName), size);
        else
            Progress->BeginFile("Copy:" + t.RemoteName, "To:" + t.LocalPath, size);
    }
    ftp.SetLocalFileName(t.LocalPath);
    ftp.SetHostFileName(t.RemoteName);
    m_fileRequest = true;
    bool ok = false;
    if (up)
        ok = t.Resume ? ftp.Append() : ftp.Put();
    else
        ok = t.Resume ? ftp.RestGet() : ftp.Get();
    const TGoOn how = up ? (t.Resume ? goNot : goUpload) : goDownload;
    ok = SettleFile(ok, true, how, {up, t.LocalPath, t.RemoteName, size});
    m_fileRequest = false;
    m_session.CommandHelper(ok);
    if (Progress)
        Progress->FileDone(size);
    return ok;
}
