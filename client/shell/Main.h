#pragma once

// The main window: menus and toolbars built from one command table
// (MainActions), the page control (servers, projects, messages, local
// folders, remote folders, preview), the local pane (TLocalPane), the remote
// pane (TRemotePane) and the status bar. It owns the engine instance
// RuzIveDarezi and the subsystems, and is the host they reach the window
// through. Its code is in Main*.cpp, one file per concern.

#include "LocalPaneOps.h"
#include "MainActions.h"
#include "Options.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TransferMode.h"
#include "TransferWalk.h"
#include "ViewCommands.h"

#include <QMainWindow>
#include <QMap>
#include <QStringList>

#include <memory>

class QAction;
class QLabel;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QSplitter;
class QTabWidget;
class QToolBar;
class QTreeView;
class QWidget;
class TFtpClient;
class TLocalPane;
class TRemotePane;
struct TServerInfo;
class RemoteListModel;
class ExtIconCache;
class TShellExt;
class TSiteManager;
class TConnectForm;
class TEasyForm;
class TConnWizardForm;
class TOptionForm;
class TTipsOfDayForm;
class TAboutForm;
class TCustomizeToolbarForm;
class TCaptionDlg;
class TCoolTrayIcon;
class TStatusForm;
class TShedulerForm;
class QTimer;
class TTransferWalk;
class TRemoteFileOps;
class TCustomCommands;
class TFindFileForm;
class TDirInfoForm;
class TPreviewPane;
class QAbstractItemView;

class TFTPMainForm : public QMainWindow, public ISessionHost, public ILocalPaneHost {
    Q_OBJECT
public:
    explicit TFTPMainForm(const QStringList& arguments, QWidget* parent = nullptr);
    ~TFTPMainForm() override;

    // ISessionHost
    TFtpClient& RuzIveDarezi() override { return *m_ftp; }
    RemoteListModel& ServerFiles() override { return *m_serverFiles; }
    IPrompt& Prompt() override;
    void Log(const QString& line) override;
    void ShowStateText(const QString& text) override;
    void UpdateCommands() override;
    void ShowPage(const QString& caption) override;
    QString MailAddress() override;
    QString ProxyServer() override;
    void PlaySetting(const QString& settingName) override;
    void RemoteListChanged() override;
    void FileType(const QString& name, QString& typeText, int& image, QIcon& icon) override;
    void SetDropWindowConnected(bool connected) override;

    TRemoteSession& Session() { return *m_session; }
    TSiteManager& SiteManager() { return *m_siteManager; }
    TConnectForm& ConnectForm() { return *m_connectForm; }
    TEasyForm& EasyForm() { return *m_easyForm; }
    // The options of the options dialog, as values.
    TOptions& Options() { return m_options; }
    TCaptionDlg& CaptionDlg() { return *m_captionDlg; }
    TCoolTrayIcon& CoolTrayIcon() { return *m_coolTrayIcon; }
    TShedulerForm& ShedulerForm() { return *m_shedulerForm; }
    QTimer& ScheduleTimer() { return *m_scheduleTimer; }
    void ScheduleTimerTimer();
    // The scheduler's view of the site manager, the options and the two panes, and the Schedule commands.
    void WireScheduler();
    // The commands by their typed handles, and by name for callers that
    // know only the name (custom commands, the project pane).
    const TMainActions& MainActions() const { return m_actions; }
    QAction* Action(const QString& name) const { return m_actions.Find(name); }
    QList<QAction*> Actions() const { return m_actions.All(); }
    QList<QToolBar*> ToolBars() const;
    TTransferMode& TransferMode() { return m_mode; }
    QStringList MessageLines() const;
    QStringList StartupLog() const { return m_startupLog; }
    // Selected rows of the remote list, in view order.
    QList<int> SelectedRemoteRows() const override;
    void SelectRemoteRows(const QList<int>& rows) override;
    QString StatusPanelText(int panel) const;
    QString ServerStatusText(int panel) const;
    QString LocalFolder() const override;
    void SetLocalFolder(const QString& path) override;
    // Local pane host.
    bool Connected() const override;
    void UploadSelected() override;
    void LogLine(const QString& line) override;
    QWidget* MainWindow() const override;
    void ClearLocalSelection() override;
    void UpdateLocalCommands();
    // Drops: local files on the remote list upload them, remote rows on the
    // local list download them. False when the data is not for that list.
    bool DropOnRemoteList(const QMimeData* data);
    bool DropOnLocalList(const QMimeData* data);
    static QStringList DroppedLocalPaths(const QMimeData* data);
    TStatusForm& StatusForm() { return *m_statusForm; }
    int ServerViewStyle() const { return m_serverViewStyle; }
    void SetViewStyle(int style);
    // The size of a first start, scaled to the font in use.
    QSize DefaultWindowSize() const;
    double FontScale() const;

    // Command handlers reachable from tests and other windows.
    void ConnectButtonClick();  // Quick connect
    void Easyconnect1Click();   // Easy connect
    void QuitButtonClick();     // Disconnect
    void AbortButtonClick();    // Abort connection
    void ConnectWithDialogFields();
    void Clearmessages1Click();
    void Savemessages1Click();
    void ServersTreeDblClick();
    void ServerFileListDblClick();
    void ServerFileListColumnClick(int column);
    void AddServerWizard();
    void OptionsActionExecute();
    void CustomizeActionExecute();
    void TipsOfDayActionExecute();
    void AboutActionExecute();
    void ChooseTransferType(const QString& fileName);
    QStringList BinaryList() const;
    QStringList AsciiList() const;

    // Transfers: uploads and downloads of the selections (MainTransfers.cpp).
    TTransferWalk& TransferWalk() { return *m_walk; }
    // Full paths of the selected local items, in the list's order.
    QStringList SelectedLocalPaths() const override;
    void UploadFilesActionExecute(); // F5
    void DownloadActionExecute();    // Ctrl+F5
    void acMoveUpExecute();          // Move to server
    void acMoveDownExecute();        // Move from server

    // Start-up log: appends a line and writes the whole log to log.txt.
    void LogStartupStep(const QString& text);
    static void CleanTempFolder();

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBars();
    void CreateCentral();
    void CreateStatusBar();
    void WireActions();
    void WireTransfers();
    void WireRemoteOps();
    void WireViewers();
    // Transfer type "Binary" or "ASCII": Auto off, the type sent at once.
    void ChooseFixedType(bool binary);
    // The name case of uploads, from the "Transfer type" menu.
    TNameCase NameCase() const;
    // The Schedule commands.
    void ShowScheduler();
    void ShowTaskExecution();
    void ScheduleSelection(int action);
    // The program's web site (a setting) and its help pages.
    static void OpenSite(const QString& path);
    static void OpenHelp(int page);
    static void MailSupport();
    static inline const QString ErrorCaption = "Error!";
    void FirstShow();
    void LoadWindowSettings();
    void LoadSettings();
    // Writes the settings, ftpsettings.dat and bookmarks.dat; each file that
    // could not be written is added to `failures` as "\"path\": reason".
    void SaveSettings(QStringList* failures = nullptr);
    QString SaveToolbarLayout(); // empty, or why ftpsettings.dat was not written
    // One message box naming every data file that could not be written.
    void ReportSaveFailures(const QStringList& failures);
    void LoadToolbarLayout();
    void UpdateServerStatusBar();
    void UpdatePathBox();
    // Around a transfer command: the local list reads its folder once at the
    // end instead of after every file (nests).
    void BeginLocalTransfer();
    void EndLocalTransfer();
    struct TLocalTransfer {
        explicit TLocalTransfer(TFTPMainForm& w) : W(w) { W.BeginLocalTransfer(); }
        ~TLocalTransfer() { W.EndLocalTransfer(); }
        TFTPMainForm& W;
    };
    int m_localTransfers = 0;
    QString m_stateText; // the state panel's text, while a transfer holds it back
    bool m_stateTextPending = false;
    void ApplyStateText();
    QTimer* m_paintTimer = nullptr;
    void PaintDuringTransfer();
    QList<QWidget*> PaintedDuringTransfer() const;
    // Frames the pane that has the focus: the local one or the remote one.
    void MarkActivePane(bool local);
    // The remote list got the focus.
    void ServerFileListEnter();
    void RefreshTransferChecks();
    void ApplyDialogTransferMode(const TServerInfo& info);
    void LoadQuotes();
    QStringList QuoteCaptions() const;
    void UpdateStartupShortcut(bool autorun);
    // The engine keeps file times on transfers when the option says so.
    // The options the engine reads: times kept, size check, temporary
    // upload names, keep-alive.
    void ApplyEngineOptions();

    QStringList m_arguments;
    TFtpClient* m_ftp = nullptr;
    RemoteListModel* m_serverFiles = nullptr;
    ExtIconCache* m_iconCache = nullptr;
    TShellExt* m_fileExt = nullptr;
    TRemoteSession* m_session = nullptr;
    TSiteManager* m_siteManager = nullptr;
    TTransferMode m_mode;
    TOptions m_options;
    TTransferWalk* m_walk = nullptr;

    TMainActions m_actions;
    QMap<QString, QToolBar*> m_toolBars;
    QMenu* m_commandMenu = nullptr;   // "My command"

    QWidget* m_topPanel = nullptr;
    QTabWidget* m_pageControl = nullptr;
    class TProjectsPane* m_projects = nullptr;
    QSplitter* m_mainSplitter = nullptr;
    QSplitter* m_paneSplitter = nullptr;
    QPlainTextEdit* m_displayMemo = nullptr;
    QStringList m_pendingLog;
    QTimer* m_logTimer = nullptr;
    void FlushLog();
    QTreeView* m_serversTree = nullptr;
    TLocalPane* m_localPane = nullptr;
    TRemotePane* m_remotePane = nullptr;
    QLabel* m_statusPanels[3] = {};
    int m_serverViewStyle = 2;
    int m_fileViewStyle = 2;

    TConnectForm* m_connectForm = nullptr;
    TEasyForm* m_easyForm = nullptr;
    TConnWizardForm* m_connWizardForm = nullptr;
    TOptionForm* m_optionForm = nullptr;
    TTipsOfDayForm* m_tipsForm = nullptr;
    TAboutForm* m_aboutForm = nullptr;
    TCustomizeToolbarForm* m_customizeForm = nullptr;
    TCaptionDlg* m_captionDlg = nullptr;
    TCoolTrayIcon* m_coolTrayIcon = nullptr;
    TStatusForm* m_statusForm = nullptr;
    TLocalPaneOps* m_localOps = nullptr;
    TShedulerForm* m_shedulerForm = nullptr;
    QTimer* m_scheduleTimer = nullptr;

    QStringList m_startupLog;
    bool m_firstShown = false;
    bool m_closing = false;
    bool m_closedOnce = false;
    bool m_clearingHint = false;

    // remote file operations, permissions, custom commands
    TRemoteFileOps* m_remoteOps = nullptr;
    TCustomCommands* m_customCommands = nullptr;
    QMenu* m_remotePopup = nullptr; // abServer
    // find files, directory information
    void WireFind();
    void FindFilesButtonClick();
    void DirInfoButtonClick();
    void Comparefolders1Click();
    void Printfileslist1Click();
    void CopyURL1Click();
    void SelectAll1Click();
    void Invertselection1Click();
    void Selectalllocalitems1Click();
    void Invertselectiononlocalcomputer1Click();
    void RunCommand(const QString& actionName) override;
    TFindFileForm* m_findFileForm = nullptr;
    TDirInfoForm* m_dirInfoForm = nullptr;
    // view, execute, edit, preview
    void ClearStopFlags() override;
    void AbortCurrentTransfer() override;
    // Transfers for callers outside the walks, through the status window.
    bool BeginTransfers(qint64 totalBytes, qint64 files) override;
    bool TransferFile(const TFileTransfer& transfer) override;
    bool UploadFile(bool applyToAll, const QString& localPath) override;
    bool TransfersStopped() const override;
    void EndTransfers() override;
    void PreviewSelectedLocal();
    std::unique_ptr<TViewCommands> m_viewCommands;
    TPreviewPane* m_previewPane = nullptr;
    QWidget* m_previewPage = nullptr;
};
