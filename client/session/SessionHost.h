#pragma once

// The one interface through which the client's subsystems reach the main
// window: its engine, the remote list, the message log, the prompt seam and
// the commands other subsystems call. The main window implements it; a test
// implements it with a few lines.

#include <QIcon>
#include <QList>
#include <QString>

class TFtpClient;
class RemoteListModel;
class IPrompt;

// One file moved between the local disk and the current remote folder by a
// caller outside the upload and download walks (ISessionHost::TransferFile).
struct TFileTransfer {
    enum TDirection { tdDownload, tdUpload };
    TDirection Direction = tdDownload;
    QString LocalPath;  // full path of the local file
    QString RemoteName; // name in the engine's current remote folder (HostDirName)
    // Bytes of the file, for the size line and the current-file bar; below 0:
    // the local file's size for an upload, unknown (0) for a download.
    qint64 Size = -1;
    // Download: resume from the local file's size (REST). Upload: append the
    // whole local file to the remote one (APPE).
    bool Resume = false;
};

class ISessionHost {
public:
    virtual ~ISessionHost() = default;

    virtual TFtpClient& RuzIveDarezi() = 0;
    virtual RemoteListModel& ServerFiles() = 0;
    virtual IPrompt& Prompt() = 0;

    // The message log (DisplayMemo).
    virtual void Log(const QString& line) = 0;
    // Second panel of the main status bar.
    virtual void ShowStateText(const QString& text) = 0;
    // Enables the connection-dependent commands after the connection state.
    virtual void UpdateCommands() = 0;
    // Makes a page of the main page control active ("Server Directory", ...).
    virtual void ShowPage(const QString& caption) = 0;
    // Values of the options dialog.
    virtual QString MailAddress() = 0;
    virtual QString ProxyServer() = 0;
    // Plays the sound named by a setting ("ConnectSound", "DisconnectSound", "TransferSound").
    virtual void PlaySetting(const QString& settingName) = 0;
    // The remote list's selection, path box or status bar must be refreshed.
    virtual void RemoteListChanged() = 0;
    // Type text, image index and icon of a remote file row, from its name
    // (the extension's registered type).
    virtual void FileType(const QString& name, QString& typeText, int& image, QIcon& icon) = 0;
    // The drop window shows whether a session is open.
    virtual void SetDropWindowConnected(bool connected) = 0;

    // Remote file operations: the remote list's selection (rows of
    // ServerFiles(), in list order) and selecting rows. A host without a
    // list view has no selection.
    virtual QList<int> SelectedRemoteRows() const { return {}; }
    virtual void SelectRemoteRows(const QList<int>& rows) { (void)rows; }

    // Runs a command of the main window by its action's name ("DownloadAction").
    virtual void RunCommand(const QString& actionName) { (void)actionName; }

    // Sets the engine's transfer type for one file (Auto/Binary/ASCII and the extension lists).
    virtual void ChooseTransferType(const QString& fileName) { (void)fileName; }
    // Clears the abort-current and stop-all flags of the transfers.
    virtual void ClearStopFlags() {}
    // Sets the abort-current flag: the running transfer stops at its next block.
    virtual void AbortCurrentTransfer() {}

    // --- Transfers for callers outside the upload and download walks -------
    // Projects, the archive wizards, the drop window, view and edit move
    // files through these, so that their progress shows in the status window
    // and its buttons act on them as on the walks' own files:
    //
    //   if (!host.BeginTransfers(totalBytes, files))  // not ready, or another
    //       return;                                    // transfer command runs
    //   bool all = false;
    //   for (const QString& path : paths) {
    //       if (host.TransfersStopped())               // "Stop All"
    //           break;
    //       all = host.UploadFile(all, path);          // or TransferFile(...)
    //   }
    //   host.EndTransfers();
    //   // then re-read the remote list when something changed on the server
    //
    // BeginTransfers clears both stop flags, shows the status window with its
    // animation, and sets the "All" and "Files" bars to count totalBytes and
    // files (0, 0 leaves them empty). EndTransfers stops the animation and
    // closes the window. The engine's transfer type is the caller's: set it
    // first (ChooseTransferType) when it matters. TransferFile outside a
    // Begin/End pair makes a command of its own, with the window shown for
    // that file only.
    //
    // A host without a status window (the defaults) moves the files without
    // showing progress.
    virtual bool BeginTransfers(qint64 totalBytes = 0, qint64 files = 0);
    // One file, its progress shown; "Stop" aborts it (false), "Stop All" too
    // and makes every later call do nothing (false). True when the file went
    // across whole.
    virtual bool TransferFile(const TFileTransfer& transfer);
    // The upload command's own step for one local file, between
    // BeginTransfers and EndTransfers: name case, the overwrite dialog for a
    // name the remote list already shows, the apply-to-all flag handed from
    // call to call (start with false). Returns the new flag. The main window
    // takes a local folder too and uploads it as a folder tree.
    virtual bool UploadFile(bool applyToAll, const QString& localPath);
    // True once "Stop All" (or "Cancel" in the overwrite dialog) ended the
    // transfers begun last.
    virtual bool TransfersStopped() const { return false; }
    virtual void EndTransfers() {}
};
