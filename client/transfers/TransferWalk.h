#pragma once

// Uploads and downloads of the main window: the selection confirmed with its
// counts, files one by one, folders depth first with everything below them,
// the overwrite dialog with its eight answers and the apply-to-all flag, the
// one-extension filter, the name case of uploaded names, and the stop flags
// the status window sets.
//
// The walks reach the window only through ISessionHost (engine, remote list,
// log, prompt, sounds), the session (list re-reads, folder up, the checked
// folder entry) and the hooks below, so they run in tests without a window.
//
// The folder steps are the checked remote walk's: a remote folder is entered
// only when the server proves it went there, a remote folder that cannot be
// created or entered is left out with a line in the log and the walk goes
// back where it was, and a walk that cannot tell where it is stops. A
// listed name that is not a safe local name is skipped with a line in the
// log, so a download never writes outside the folder it means.

#include "CheckedRemoteWalk.h"
#include "SessionHost.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TRemoteSession;
class TMessageBForm;
enum TOverwriteAnswer : int;
class TUploadConfirmForm;
class QWidget;

// Name case of uploaded names, as the main window's case commands choose it.
enum TNameCase { ncNoCase, ncUpperCase, ncLowerCase };

// What a walk tells the status window. The status window implements it.
class ITransferProgress {
public:
    virtual ~ITransferProgress() = default;
    // A command starts: show the window and start the animation, with the
    // totals known so far for the "All" and "Files" bars.
    virtual void BeginCommand(qint64 totalBytes, qint64 files) = 0;
    // More of the command became known (a download lists a folder it went
    // into): the "All" and "Files" bars count these too.
    virtual void AddToCommand(qint64 bytes, qint64 files) = 0;
    // A file starts: the copy line, the destination line and the size.
    virtual void BeginFile(const QString& copyLine, const QString& toLine, qint64 size) = 0;
    // Bytes done of the running file (resume offset included).
    virtual void Progress(qint64 done) = 0;
    // The running file's transfer failed (why: the reason in words); shown
    // until the file goes on (Progress) or the next one begins.
    virtual void FileFailed(const QString& why) { (void)why; }
    // A file is done (its size goes to the "All" bar, 1 to "Files").
    virtual void FileDone(qint64 size) = 0;
    // The command ends: stop the animation and close the window.
    virtual void EndCommand() = 0;
};

// Set by the status window's "Stop" and "Stop All" and by "Cancel" in the
// overwrite dialog; cleared when a command starts.
struct TStopFlags {
    bool StopCurrent = false;
    bool StopAll = false;
    // The status window's "Abort" closed the connection on purpose: the
    // command ends, and nothing logs in again.
    bool Aborted = false;
};

class TTransferWalk {
public:
    // Dialogs are created as children of dialogParent (may be null).
    TTransferWalk(ISessionHost& host, TRemoteSession& session, QWidget* dialogParent = nullptr);
    ~TTransferWalk();

    // Hooks the main window gives.
    std::function<void(const QString& fileName)> ChooseTransferType; // per file, before its transfer
    std::function<QString()> LocalFolder;                            // the local pane's folder
    std::function<void(const QString& path)> SetLocalFolder;         // open a folder in the local pane
    std::function<void()> RefreshLocal;                              // re-read the local file list
    std::function<TNameCase()> NameCase;                             // ncLowerCase when unset
    ITransferProgress* Progress = nullptr;                           // may be null

    TStopFlags& Flags() { return m_flags; }
    TMessageBForm& MessageBForm() { return *m_messageB; }
    TUploadConfirmForm& UploadConfirmForm() { return *m_confirm; }

    // The engine's progress event: a set stop-current flag aborts the running
    // transfer and is cleared.
    void EngineProgress(qint64 count, bool& abort);

    // Upload of local items (full paths, in the local list's order).
    // Returns false when the command did not run (not ready, not confirmed).
    bool UploadSelected(const QStringList& paths);
    bool UploadFile(bool flag, const QString& path);
    bool UploadFolder(bool flag, const QString& path);
    void CountFolder(const QString& path);
    static bool IsDirectory(const QString& path);
    // The remote name of a local name under the current name case.
    QString RemoteName(const QString& localName) const;
    qint64 TotalSize() const { return m_totalSize; }
    qint64 FileCount() const { return m_fileCount; }

    // Download of the given rows of the remote list into the local pane's
    // folder. Returns false when the command did not run.
    bool DownloadSelected(const QList<int>& rows);
    // Into the local folder `localFolder`.
    void DownloadItems(const QString& localFolder, const QList<int>& rows);
    bool DownloadFile(const QString& localFolder, bool flag, qint64 size, const QString& name);
    bool DownloadFolder(const QString& localFolder, bool flag, const QString& name);

    // After a command: for each top item handed to it, whether everything of
    // it was transferred (nothing failed, skipped, filtered out or stopped).
    // "Move to/from server" deletes only those.
    const QList<bool>& ItemsDone() const { return m_itemsDone; }
    // After a download: the rows of the remote list that are the entries
    // which came down completely, for "Move from server" to delete. Empty
    // when the list no longer shows the folder the download started in.
    QList<int> RowsCameDown() const;

    // Transfers for callers outside the walks (the contract of
    // ISessionHost::BeginTransfers, which the main window hands on here).
    // BeginTransfers refuses while the engine is not ready or another
    // transfer command runs. Between Begin and End, UploadFile and
    // DownloadFile may be called as well.
    bool BeginTransfers(qint64 totalBytes, qint64 files);
    bool TransferFile(const TFileTransfer& transfer);
    void EndTransfers();
    bool TransfersRunning() const { return m_transferring; }

private:
    // The files among `entries` a download will fetch (safe names that pass
    // the filter), added to bytes and files.
    void CountDownloads(const QList<TWalkEntry>& entries, qint64& bytes, qint64& files) const;
    bool RemoteHasCaption(const QString& caption) const;
    void CheckWalk();
    bool DispatchAnswer(TOverwriteAnswer a, const std::function<bool()>& overwrite, const std::function<bool()>& append,
                        const std::function<bool(const QString&)>& rename);
    void Failed() { m_itemOk = false; }
    // How a file cut off by a dropped connection goes on after the reconnect.
    enum TGoOn { goDownload, goUpload, goNot };
    bool GoOnAfterDrop(bool ok, TGoOn how);
    bool Reconnected();
    // The end of one file: `ok` is its first outcome, `attempted` whether a
    // transfer went out at all. A failure shows in the status window at
    // once (while a dropped connection is brought back, too); a file cut
    // off for good is remembered for the closing message. The final outcome.
    struct TFileAt {
        bool Upload = false;
        QString LocalPath;
        QString RemoteName; // the file's name in the server folder
        qint64 Size = 0;    // listed or local size; 0 when not known
    };
    bool SettleFile(bool ok, bool attempted, TGoOn how, const TFileAt& file);
    QString FailureReason() const;
    // After UploadSelected and DownloadSelected: a command that a lost
    // connection (or a folder the walk could no longer prove) ended tells
    // the user what failed, what was done and which file is incomplete.
    void TellBrokenEnd(bool upload);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    std::unique_ptr<TMessageBForm> m_messageB;
    std::unique_ptr<TUploadConfirmForm> m_confirm;
    std::unique_ptr<TCheckedRemoteWalk> m_walk; // the folder steps of every command
    TStopFlags m_flags;
    bool m_transferring = false; // between the start and the end of a walk
    qint64 m_totalSize = 0;
    qint64 m_fileCount = 0;
    bool m_itemOk = true;
    QList<bool> m_itemsDone;
    QList<std::pair<QString, bool>> m_itemNames; // caption, folder: what m_itemsDone speaks of
    QString m_startFolder;                       // remote folder a download started in
    bool m_fileRequest = false; // a TransferFile request runs: its progress is shown whatever the engine's mode
    QStringList m_localChain; // canonical local folders being uploaded, to stop link loops
    bool m_startedConnected = false; // the engine was connected when the command began
    qint64 m_filesOk = 0;            // files of the command that came over whole
    QString m_unfinished;            // the file a lost connection cut off, as the user is told
};
