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
};
