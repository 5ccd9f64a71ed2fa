#include "Main.h"

#include "AboutForm.h"
#include "ArchiveCommands.h"
#include "CaptionDlg.h"
#include "CoolTrayIcon.h"
#include "ShedulerUnit.h"
#include "ProjectsPane.h"
#include "Autostart.h"
#include "ConnWizardForm.h"
#include "ConnectForm.h"
#include "CustomCommands.h"
#include "CustomizeToolbarForm.h"
#include "DirInfoForm.h"
#include "FindFileForm.h"
#include "ListCommands.h"
#include "EasyForm.h"
#include "InternetForm.h"
#include "StatusForm.h"
#include "Ftpcli.h"
#include "ListingParser.h"
#include "LocalPane.h"
#include "OptionForm.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RemoteFileOps.h"
#include "RemotePane.h"
#include "RemoteListModel.h"
#include "Settings.h"
#include "ShellExt.h"
#include "SiteManager.h"
#include "Sound.h"
#include "TextFile.h"
#include "TipsOfDayForm.h"
#include "TransferWalk.h"
#include "ShellFileOperation.h"
#include "PreviewPane.h"
#include "ViewFileForm.h"
#include "UrlOpener.h"

#include <QAbstractButton>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDataStream>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMutex>
#include <QAbstractFileIconProvider>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QScreen>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>
#include <functional>

namespace {

const QString ErrorCaption = "Error!";

// Help and contact addresses are settings; these are their defaults.
const QString DefaultSite = "https://www.rovevu.example/";
const QString DefaultSupportMail = "support@rovevu.example";

} // namespace

void TFTPMainForm::OpenSite(const QString& path)
{
    TSettings s;
    Platform::OpenUrl(QUrl(s.ReadString("SiteAddress", DefaultSite) + path));
}

void TFTPMainForm::OpenHelp(int page) { OpenSite(QString("products.php?helpid=%1&product=8").arg(page)); }

void TFTPMainForm::MailSupport()
{
    TSettings s;
    Platform::OpenUrl(QUrl("mailto:" + s.ReadString("SupportMail", DefaultSupportMail)));
}

// Icons and type texts of the local list. The file system model asks for
// them from its reading thread for every file it (re)reads, so they are
// cheap: built once, shared, and the type text is looked up once per
// extension, by name only (the file is never opened for it).
class TLocalIconProvider : public QAbstractFileIconProvider {
public:
    TLocalIconProvider()
        : m_folder(QApplication::style()->standardIcon(QStyle::SP_DirIcon))
        , m_file(QApplication::style()->standardIcon(QStyle::SP_FileIcon))
        , m_drive(QApplication::style()->standardIcon(QStyle::SP_DriveHDIcon))
        , m_computer(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon))
    {
    }
    QIcon icon(IconType type) const override
    {
        switch (type) {
        case Computer: return m_computer;
        case Drive: return m_drive;
        case Folder: return m_folder;
        default: return m_file;
        }
    }
    QIcon icon(const QFileInfo& info) const override
    {
        if (info.isRoot())
            return m_drive;
        return info.isDir() ? m_folder : m_file;
    }
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return "Folder";
        const QString suffix = info.suffix().toLower();
        QMutexLocker lock(&m_mutex);
        auto it = m_types.constFind(suffix);
        if (it != m_types.constEnd())
            return *it;
        QString text;
        if (!suffix.isEmpty()) {
            const QMimeType mime = QMimeDatabase().mimeTypeForFile("x." + suffix, QMimeDatabase::MatchExtension);
            text = mime.isDefault() ? suffix.toUpper() + " File" : mime.comment();
        } else {
            text = "File";
        }
        m_types.insert(suffix, text);
        return text;
    }

private:
    QIcon m_folder, m_file, m_drive, m_computer;
    mutable QMutex m_mutex;
    mutable QHash<QString, QString> m_types;
};

// ---------------------------------------------------------------------------
// Creation

TFTPMainForm::TFTPMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , m_arguments(arguments)
{
    setObjectName("FTPMainForm");
    setWindowTitle("Zar AVA Ruvude ZO");

    // 1. The start-up log grows from run to run.
    m_startupLog = TextFile::ReadLines(Platform::ProgramFile("log.txt"));

    m_ftp = new TFtpClient(this);
    m_ftp->setObjectName("RuzIveDarezi");
    m_ftp->SetTimeout(0);
    m_ftp->SetMultiThreaded(true);
    m_ftp->SetDisplayFileFlag(true);
    m_serverFiles = new RemoteListModel(this);
    m_fileExt = new TShellExt(this);
    m_fileExt->setObjectName("FileExt");
    m_fileExt->SetIconIndex(0);
    m_fileExt->SetOpenWithMe(false);
    m_fileExt->SetOpenWith("[Self]");
    m_iconCache = new ExtIconCache([this](const QString& ext, QString& description, QIcon& icon) {
        m_fileExt->SetExtension(ext);
        m_fileExt->ReadAssociation();
        description = m_fileExt->FileDescription();
        icon = m_fileExt->Icon();
        return !description.isEmpty();
    }, QApplication::style()->standardIcon(QStyle::SP_DirIcon), QApplication::style()->standardIcon(QStyle::SP_FileIcon),
       QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));

    m_session = new TRemoteSession(*this, this);
    m_session->AttachEngine();

    // The other windows live as long as the main window.
    m_captionDlg = new TCaptionDlg(this);
    m_captionDlg->SetHost(this);
    m_coolTrayIcon = new TCoolTrayIcon(*this);
    m_connectForm = new TConnectForm(this);
    m_easyForm = new TEasyForm(this);
    m_connWizardForm = new TConnWizardForm(this);
    m_optionForm = new TOptionForm(m_options, this);
    m_tipsForm = new TTipsOfDayForm(this);
    m_aboutForm = new TAboutForm(this);
    m_shedulerForm = new TShedulerForm(this);
    m_scheduleTimer = new QTimer(this);
    m_scheduleTimer->setObjectName("ScheduleTimer");
    m_scheduleTimer->setInterval(5000);
    connect(m_scheduleTimer, &QTimer::timeout, this, [this] { ScheduleTimerTimer(); });

    m_tipsForm->OnSaveShowTips = [](bool show) {
        TSettings s;
        s.WriteBool("ShowTipsOfDay", show);
    };
    m_aboutForm->OnHomePage = [] { OpenSite(QString()); };
    m_aboutForm->OnMail = [] { MailSupport(); };
    m_connectForm->OnHelp = [](int page) { OpenHelp(page); };
    m_easyForm->OnHelp = m_connectForm->OnHelp;

    CreateActions();
    CreateMenus();
    CreateToolBars();
    CreateCentral();
    CreateStatusBar();
    WireActions();
    WireTransfers();
    WireRemoteOps();
    WireFind();
    WireViewers();
    // Compress and upload, download and decompress: the wizards belong to the window.
    auto* archive = new TArchiveCommands(*this, *m_session, *this, this);
    connect(m_actions.CompressAction, &QAction::triggered, archive, [archive] { archive->CompressButtonClick(); });
    connect(m_actions.DecompressAction, &QAction::triggered, archive, [archive] { archive->DecompressButtonClick(); });

    m_siteManager = new TSiteManager(*m_serversTree, *m_connectForm, this);
    m_siteManager->OnConnect = [this] { ConnectWithDialogFields(); };
    m_siteManager->MailAddress = [this] { return MailAddress(); };

    // 2.
    (QApplication::style()->objectName().contains("fusion", Qt::CaseInsensitive) ? m_actions.XPStyleAction
                                                                                 : m_actions.StandartStyleAction)
        ->setChecked(true);
    LogStartupStep("Window Manager Correct");
    // 3.
    LogStartupStep("Action Manager file setted");
    // 5.
    LogStartupStep("Loading quote");
    LoadQuotes();
    LogStartupStep("Quote loaded");
    // 6.
    m_pageControl->setCurrentIndex(0);
    // 7.
    LogStartupStep("Load Main Window Settings");
    LoadWindowSettings();
}

TFTPMainForm::~TFTPMainForm()
{
    m_ftp->OnStateChange = nullptr;
    m_ftp->OnDisplay = nullptr;
    m_ftp->OnError = nullptr;
    m_ftp->OnSessionClosed = nullptr;
    m_ftp->OnRequestDone = nullptr;
    m_ftp->OnDisplayFile = nullptr;
    m_ftp->OnProgress = nullptr;
    delete m_walk;
    delete m_iconCache;
}

IPrompt& TFTPMainForm::Prompt() { return IPrompt::Instance(); }

QList<QToolBar*> TFTPMainForm::ToolBars() const
{
    return {m_toolBars.value("FileToolBar"), m_toolBars.value("ScheduleToolBar"),
            m_toolBars.value("FTPCommandToolBar"), m_toolBars.value("ProjectToolBar"),
            m_toolBars.value("CustomToolBar")};
}

void TFTPMainForm::CreateCentral()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(2, 2, 2, 2);
    m_mainSplitter = new QSplitter(Qt::Vertical, central);
    layout->addWidget(m_mainSplitter);

    // Top: the page control.
    m_topPanel = new QWidget(m_mainSplitter);
    m_topPanel->setObjectName("TopPanel");
    m_topPanel->setMinimumHeight(50);
    auto* topLayout = new QVBoxLayout(m_topPanel);
    topLayout->setContentsMargins(0, 0, 0, 0);
    m_pageControl = new QTabWidget(m_topPanel);
    m_pageControl->setObjectName("PageControl1");
    topLayout->addWidget(m_pageControl);

    // "Servers": the site manager's command panel and tree.
    auto* serversPage = new QWidget;
    auto* sl = new QHBoxLayout(serversPage);
    sl->setContentsMargins(2, 2, 2, 2);
    auto* panel = new QVBoxLayout;
    auto addButton = [&](const char* name, QAction* action) {
        auto* b = new QToolButton;
        b->setObjectName(name);
        b->setDefaultAction(action);
        b->setToolButtonStyle(Qt::ToolButtonTextOnly);
        b->setAutoRaise(true);
        panel->addWidget(b);
    };
    addButton("SpeedButton1", m_actions.NewServerFolderAction);
    addButton("SpeedButton4", m_actions.AddServerWizAction);
    addButton("SpeedButton3", m_actions.AddServerAction);
    addButton("SpeedButton2", m_actions.EditServerAction);
    addButton("SpeedButton5", m_actions.DelServerAction);
    auto* howTo = new QToolButton;
    howTo->setObjectName("sbHowToUseSiteManager");
    howTo->setText("How to use");
    howTo->setAutoRaise(true);
    connect(howTo, &QToolButton::clicked, this, [this] {
        OpenHelp(45);
    });
    panel->addWidget(howTo);
    panel->addStretch();
    sl->addLayout(panel);
    m_serversTree = new QTreeView;
    m_serversTree->setObjectName("ServersTree");
    m_serversTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_serversTree->addAction(m_actions.NewServerFolderAction);
    m_serversTree->addAction(m_actions.AddServerWizAction);
    m_serversTree->addAction(m_actions.EditServerAction);
    m_serversTree->addAction(m_actions.DelServerAction);
    sl->addWidget(m_serversTree, 1);
    m_pageControl->addTab(serversPage, "Servers");

    m_projects = new TProjectsPane(*this, *m_session, [this](const QString& n) { return Action(n); });
    m_projects->NameCase = [this] { return int(NameCase()); };
    m_projects->SelectedLocalPaths = [this] { return SelectedLocalPaths(); };
    m_projects->OnHelp = [](int page) { OpenHelp(page); };
    m_pageControl->addTab(m_projects, "Projects");

    m_displayMemo = new QPlainTextEdit;
    m_displayMemo->setObjectName("DisplayMemo");
    m_displayMemo->setReadOnly(true);
    m_displayMemo->setMaximumBlockCount(100000);
    m_displayMemo->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_displayMemo->addAction(m_actions.ClearMessagesAction);
    m_displayMemo->addAction(m_actions.SaveMessagesAction);
    m_pageControl->addTab(m_displayMemo, "Messages");
    m_logTimer = new QTimer(this);
    m_logTimer->setSingleShot(true);
    m_logTimer->setInterval(40);
    connect(m_logTimer, &QTimer::timeout, this, [this] { FlushLog(); });

    // Bottom: local pane | remote pane. Each brings the folder tree of its page.
    m_paneSplitter = new QSplitter(Qt::Horizontal, m_mainSplitter);
    m_localPane = new TLocalPane(m_actions, m_paneSplitter);
    m_remotePane = new TRemotePane(m_actions, *m_serverFiles, *m_session, *m_ftp, m_paneSplitter);
    m_pageControl->addTab(&m_localPane->FolderTree(), "Local Directory");
    m_pageControl->addTab(&m_remotePane->FolderTree(), "Server Directory");

    auto* preview = new QWidget;
    preview->setObjectName("PreviewPage");
    m_pageControl->addTab(preview, "Preview");

    m_paintTimer = new QTimer(this);
    m_paintTimer->setInterval(100);
    connect(m_paintTimer, &QTimer::timeout, this, [this] { PaintDuringTransfer(); });

    m_mainSplitter->setStretchFactor(1, 1);
    m_paneSplitter->setStretchFactor(1, 1);
    setCentralWidget(central);
}

void TFTPMainForm::CreateStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName("StatusBar1");
    const int widths[] = {300, 120, 50};
    for (int i = 0; i < 3; ++i) {
        m_statusPanels[i] = new QLabel;
        m_statusPanels[i]->setObjectName(QString("StatusPanel%1").arg(i + 1));
        m_statusPanels[i]->setMinimumWidth(widths[i]);
        sb->addPermanentWidget(m_statusPanels[i], i == 0 ? 1 : 0);
    }
    m_statusPanels[2]->setText("Ruz IVE Darezi");
    // The hint of the control under the mouse goes to the first panel (see
    // event()); a message shown on the bar itself goes there too. The bar's
    // own message area stays empty: clearing it announces an empty message,
    // which must not blank the text just shown.
    connect(sb, &QStatusBar::messageChanged, this, [this](const QString& m) {
        if (m_clearingHint)
            return;
        m_statusPanels[0]->setText(m);
        m_clearingHint = true;
        statusBar()->clearMessage();
        m_clearingHint = false;
    });
}

bool TFTPMainForm::event(QEvent* e)
{
    // Hints arrive here from every control under the mouse, and an empty one
    // when it leaves them.
    if (e->type() == QEvent::StatusTip) {
        m_statusPanels[0]->setText(static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QMainWindow::event(e);
}

void TFTPMainForm::WireActions()
{
    TInternetForm::Attach(*this, *m_actions.InternetConnectAction, *m_actions.InternetDisconnectAction);
    WireScheduler();
    m_captionDlg->OnShowMain = [this] {
        showNormal();
        raise();
        activateWindow();
    };
    m_captionDlg->OnShowScheduler = [this] { m_actions.FTPSchedulerAction->trigger(); };
    m_captionDlg->OnHideScheduler = [this] { m_shedulerForm->hide(); };
    m_captionDlg->OnOptions = [this] { OptionsActionExecute(); };
    m_captionDlg->OnHelp = [this] { m_actions.HelpAction->trigger(); };
    m_captionDlg->OnAbout = [this] { AboutActionExecute(); };
    m_optionForm->OnClosed = [this] { m_coolTrayIcon->SetMinimizeToTray(m_options.TrayBar); };

    // The remote list.
    connect(m_remotePane, &TRemotePane::OpenRequested, this, [this] { ServerFileListDblClick(); });
    connect(m_remotePane, &TRemotePane::Entered, this, [this] { ServerFileListEnter(); });
    connect(m_remotePane, &TRemotePane::DeleteRequested, this, [this] {
        if (m_ftp->Connected())
            m_remoteOps->DelBtnClick();
    });
    // The local list: the commands follow its selection and folder; the
    // Preview page, while it shows and "Auto preview local files" is on, the
    // selection.
    connect(m_localPane, &TLocalPane::Entered, this, [this] { MarkActivePane(true); });
    connect(m_localPane, &TLocalPane::FolderShown, this, [this] { UpdateLocalCommands(); });
    connect(m_localPane, &TLocalPane::FileActivated, this, [this] { m_localOps->ListViewDblClick(); });
    connect(m_localPane, &TLocalPane::SelectionChanged, this, [this] {
        UpdateLocalCommands();
        if (m_previewPage && m_pageControl->currentWidget() == m_previewPage && m_options.PreviewFiles)
            PreviewSelectedLocal();
    });
    // Drag and drop between the panes: local items dropped on the remote list
    // go up, remote rows dropped on the local list come down.
    for (QAbstractItemView* v : m_remotePane->Views() + m_localPane->Views()) {
        v->viewport()->setAcceptDrops(true);
        v->viewport()->installEventFilter(this);
    }

    // Site manager.
    connect(m_serversTree, &QTreeView::doubleClicked, this, [this] { ServersTreeDblClick(); });
}

// ---------------------------------------------------------------------------
// Host interface

// Lines reach the log in bursts (a dozen per file of a transfer): they are
// gathered and added together a few dozen times a second, in order. Anyone
// who reads the log gets the pending lines first.
void TFTPMainForm::Log(const QString& line)
{
    m_pendingLog << line;
    if (!m_logTimer->isActive())
        m_logTimer->start();
}

void TFTPMainForm::FlushLog()
{
    if (m_pendingLog.isEmpty())
        return;
    const QStringList lines = std::exchange(m_pendingLog, {});
    m_displayMemo->appendPlainText(lines.join('\n'));
}

QStringList TFTPMainForm::MessageLines() const
{
    const_cast<TFTPMainForm*>(this)->FlushLog();
    return m_displayMemo->toPlainText().split('\n', Qt::KeepEmptyParts);
}

void TFTPMainForm::ShowStateText(const QString& text)
{
    // Painted with the next frame, not at once: a transfer changes the state
    // several times per file.
    m_statusPanels[1]->setText(text);
}

QString TFTPMainForm::StatusPanelText(int panel) const { return m_statusPanels[panel]->text(); }
QString TFTPMainForm::ServerStatusText(int panel) const { return m_remotePane->StatusText(panel); }

void TFTPMainForm::UpdateCommands()
{
    const bool open = m_ftp->Connected();
    for (TMainActions::THandle h : TMainActions::ConnectionCommands)
        m_actions[h]->setEnabled(open);
    if (!open)
        m_session->RemoteDirTree()->clear();
    // "Directory up" also follows the folder: off at "/".
    m_actions.DirUpAction->setEnabled(open && m_session->DirUpEnabled());
    for (QMenu* m : {m_commandMenu})
        m->menuAction()->setVisible(open);
    m_pageControl->setTabVisible(4, open);
    RefreshTransferChecks();
    if (open)
        UpdateServerStatusBar();
    // The local commands follow the local selection, connected or not.
    UpdateLocalCommands();
}

void TFTPMainForm::RefreshTransferChecks()
{
    m_actions.MultiThreadAction->setChecked(m_ftp->MultiThreaded());
    m_actions.PassiveTransferAction->setChecked(m_ftp->Passive());
}

void TFTPMainForm::ShowPage(const QString& caption)
{
    for (int i = 0; i < m_pageControl->count(); ++i)
        if (m_pageControl->tabText(i) == caption) {
            m_pageControl->setTabVisible(i, true);
            m_pageControl->setCurrentIndex(i);
            return;
        }
}

QString TFTPMainForm::MailAddress() { return m_options.Mail; }
QString TFTPMainForm::ProxyServer() { return m_options.Proxy; }

void TFTPMainForm::PlaySetting(const QString& settingName) { Platform::PlaySound(m_options.SoundFile(settingName)); }

void TFTPMainForm::FileType(const QString& name, QString& typeText, int& image, QIcon& icon)
{
    const ExtIconCache::FileLook look = m_iconCache->LookFor(name);
    typeText = look.TypeText;
    image = look.Image;
    icon = look.Icon;
}

void TFTPMainForm::SetDropWindowConnected(bool connected) { m_captionDlg->SetConnected(connected); }

void TFTPMainForm::RemoteListChanged()
{
    UpdateServerStatusBar();
    UpdatePathBox();
}

void TFTPMainForm::UpdatePathBox() { m_remotePane->UpdatePathBox(); }

QList<int> TFTPMainForm::SelectedRemoteRows() const { return m_remotePane->SelectedRows(); }

void TFTPMainForm::SelectRemoteRows(const QList<int>& rows) { m_remotePane->SelectRows(rows); }

void TFTPMainForm::UpdateServerStatusBar() { m_remotePane->UpdateStatusBar(); }

// ---------------------------------------------------------------------------
// Session commands

void TFTPMainForm::ApplyDialogTransferMode(const TServerInfo& info)
{
    if (info.NameCase == 0)
        m_actions.NoCaseAction->setChecked(true);
    else if (info.NameCase == 1)
        m_actions.UpperCaseAction1->setChecked(true);
    else
        m_actions.LowerCaseAction1->setChecked(true);
    m_mode.Auto = info.TransferType == 0;
    if (info.TransferType == 1)
        m_mode.BinaryChecked = true;
    else if (info.TransferType == 2)
        m_mode.BinaryChecked = false;
}

void TFTPMainForm::ConnectWithDialogFields()
{
    const TServerInfo info = m_siteManager->ReadServerFromDialog();
    TConnectParams p;
    p.HostName = info.HostName;
    p.UserName = info.UserName;
    p.PassWord = info.Password;
    p.RemoteDir = info.RemoteDir;
    p.Port = info.Port;
    p.TransferType = info.TransferType;
    p.Passive = info.Passive;
    p.MultiThreaded = info.MultiThreaded;
    ApplyDialogTransferMode(info);
    (m_mode.Auto ? m_actions.AutoTransferAction
                 : p.TransferType == 2 ? m_actions.AsciiAction : m_actions.BinaryAction)
        ->setChecked(true);
    m_session->ConnectFlow(p);
    RefreshTransferChecks();
    UpdateCommands();
}

void TFTPMainForm::ConnectButtonClick()
{
    if (IPrompt::Instance().ExecModal(*m_connectForm) == QDialog::Accepted)
        ConnectWithDialogFields();
}

void TFTPMainForm::Easyconnect1Click()
{
    if (IPrompt::Instance().ExecModal(*m_easyForm) != QDialog::Accepted)
        return;
    try {
        // A user and password written in the address win over the fields.
        const TEasyForm::TAddress a = TEasyForm::ParseUrl(m_easyForm->Url());
        TConnectForm& f = *m_connectForm;
        f.SetHostName(a.Host);
        f.SetUserName(a.HasUser ? a.User : m_easyForm->UserName());
        f.SetPassword(a.HasPassword ? a.Password : m_easyForm->Password());
        f.SetRemoteDir(a.RemoteDir);
        f.SetPort(a.Port.isEmpty() ? QString("ftp") : a.Port);
        f.SetTransferType(0);
        f.SetPassive(false);
        f.SetMultiThreaded(true);
        ConnectWithDialogFields();
    } catch (const std::exception&) {
        IPrompt::Instance().MessageBox("Connection error. Try again. ", ErrorCaption);
    }
}

void TFTPMainForm::QuitButtonClick()
{
    m_session->Disconnect();
    UpdateCommands();
}

void TFTPMainForm::AbortButtonClick()
{
    m_session->AbortConnection();
    UpdateCommands();
}

void TFTPMainForm::ServersTreeDblClick() { m_siteManager->ConnectSelected(); }

void TFTPMainForm::ServerFileListDblClick() { m_session->OpenRows(SelectedRemoteRows()); }

void TFTPMainForm::ServerFileListColumnClick(int column)
{
    m_serverFiles->ColumnClick(column);
    UpdateServerStatusBar();
}

void TFTPMainForm::Clearmessages1Click()
{
    m_pendingLog.clear();
    m_displayMemo->clear();
    Log("All messages cleared");
}

void TFTPMainForm::Savemessages1Click()
{
    const QString file =
        IPrompt::Instance().SaveFileName("Save messages to file", QString(), "Text files (*.txt);;All files (*)");
    if (file.isEmpty())
        return;
    TextFile::WriteLines(file, MessageLines());
}

void TFTPMainForm::ChooseFixedType(bool binary)
{
    m_mode.Auto = false;
    m_mode.BinaryChecked = binary;
    m_ftp->SetBinary(binary);
    m_session->CommandHelper(m_ftp->TypeSet());
}

TNameCase TFTPMainForm::NameCase() const
{
    if (m_actions.NoCaseAction->isChecked())
        return ncNoCase;
    return m_actions.UpperCaseAction1->isChecked() ? ncUpperCase : ncLowerCase;
}

void TFTPMainForm::ChooseTransferType(const QString& fileName)
{
    ::ChooseTransferType(*m_ftp, m_mode, fileName, BinaryList(), AsciiList(),
                         [this](bool ok) { return m_session->CommandHelper(ok); });
}

QStringList TFTPMainForm::BinaryList() const { return m_options.BinaryList; }
QStringList TFTPMainForm::AsciiList() const { return m_options.AsciiList; }

void TFTPMainForm::SetViewStyle(int style)
{
    m_serverViewStyle = m_fileViewStyle = qBound(0, style, 3);
    m_actions[TMainActions::ViewStyles[m_serverViewStyle]]->setChecked(true);
    m_remotePane->ApplyViewStyle(m_serverViewStyle);
    m_localPane->ApplyViewStyle(m_fileViewStyle);
}

// The pane with the focus gets a blue background, which shows as a frame
// round its controls; the controls themselves keep their own colours.
void TFTPMainForm::MarkActivePane(bool local)
{
    for (QWidget* w : {static_cast<QWidget*>(m_localPane), static_cast<QWidget*>(m_remotePane)}) {
        const bool active = (w == m_localPane) == local;
        if (w->property("activePane").toBool() == active && !w->property("activePane").isNull())
            continue;
        w->setAttribute(Qt::WA_StyledBackground, true);
        // Labels standing on the blue (the folder size line) turn white to stay readable.
        w->setStyleSheet(active ? QString("QWidget#%1 { background-color: #0000ff; } QWidget#%1 QLabel { color: white; }")
                                      .arg(w->objectName())
                                : QString());
        w->setProperty("activePane", active);
    }
}

void TFTPMainForm::ServerFileListEnter()
{
    ShowPage(m_ftp->Connected() ? "Server Directory" : "Servers");
    MarkActivePane(false);
}

QString TFTPMainForm::LocalFolder() const { return m_localPane->Folder(); }

void TFTPMainForm::SetLocalFolder(const QString& path) { m_localPane->SetFolder(path); }

// ---------------------------------------------------------------------------
// Dialogs of the shell

void TFTPMainForm::AddServerWizard()
{
    m_connWizardForm->Clear();
    m_connWizardForm->SetGroups(m_siteManager->FolderCaptions());
    m_connWizardForm->MailAddress = [this] { return MailAddress(); };
    m_connWizardForm->OnNewGroup = [this](const QString& caption) {
        m_siteManager->AppendFolder(caption);
        m_connWizardForm->SetGroups(m_siteManager->FolderCaptions());
    };
    m_connWizardForm->OnFinish = [this](const TConnWizardValues& v) {
        QStandardItemModel* model = m_siteManager->Model();
        QStandardItem* group = nullptr;
        for (int r = 0; r < model->rowCount() && !group && !v.Group.isEmpty(); ++r)
            if (!TSiteManager::IsServer(model->item(r)) && model->item(r)->text() == v.Group)
                group = model->item(r);
        // Without a group the server goes beside the one selected in the
        // tree (a file may list servers before any folder).
        if (group)
            m_siteManager->Select(group);
        QStandardItem* at = m_siteManager->Selected();
        if (!at) {
            IPrompt::Instance().MessageBox("Have not selected group", ErrorCaption);
            return false;
        }
        TServerInfo info;
        info.Kind = 1;
        info.Caption = v.Caption;
        info.HostName = v.HostName;
        info.UserName = v.UserName;
        info.Password = v.Password;
        info.Port = "21";
        info.Passive = true; // what servers behind today's routers and firewalls need
        info.MultiThreaded = true;
        m_siteManager->AppendServerAt(at, info);
        return true;
    };
    IPrompt::Instance().ExecModal(*m_connWizardForm);
}

void TFTPMainForm::OptionsActionExecute() { IPrompt::Instance().ExecModal(*m_optionForm); }

void TFTPMainForm::CustomizeActionExecute()
{
    if (!m_customizeForm)
        m_customizeForm = new TCustomizeToolbarForm(ToolBars(), Actions(), this);
    m_customizeForm->show();
    m_customizeForm->raise();
}

void TFTPMainForm::TipsOfDayActionExecute() { IPrompt::Instance().ExecModal(*m_tipsForm); }

void TFTPMainForm::AboutActionExecute() { IPrompt::Instance().ExecModal(*m_aboutForm); }

// ---------------------------------------------------------------------------
// Start-up

void TFTPMainForm::LogStartupStep(const QString& text)
{
    m_startupLog << text;
    TextFile::WriteLines(Platform::ProgramFile("log.txt"), m_startupLog);
}

void TFTPMainForm::LoadQuotes() { m_customCommands->LoadMyCommands(Platform::ProgramFile("Quote.dat")); }

QStringList TFTPMainForm::QuoteCaptions() const { return m_customCommands->Commands(); }

void TFTPMainForm::LoadWindowSettings()
{
    TSettings s;
    resize(1500, height());
    const int defLeft[] = {11, 319, 11, 11, 239};
    const int defTop[] = {2, 2, 34, 64, 64};
    const bool defVisible[] = {true, true, true, false, false};
    const QList<QToolBar*> bars = ToolBars();
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        bars[i]->setVisible(s.ReadBool("TB" + n + "Visible", defVisible[i]));
        bars[i]->setProperty("tbLeft", s.ReadInteger("TB" + n + "Left", defLeft[i]));
        bars[i]->setProperty("tbTop", s.ReadInteger("TB" + n + "Top", defTop[i]));
    }
    LoadToolbarLayout();
    const QSize defaults = DefaultWindowSize();
    resize(s.ReadInteger("Width", defaults.width()), s.ReadInteger("Heigth", defaults.height()));
    move(s.ReadInteger("Left", 10), s.ReadInteger("Top", 10));
    setWindowState(Qt::WindowNoState);
    if (s.ReadInteger("WinState", 0) == 2)
        setWindowState(Qt::WindowMaximized);
    if (s.ReadBool("Minimized", false))
        setWindowState(windowState() | Qt::WindowMinimized);
}

double TFTPMainForm::FontScale() const { return qMax(1.0, fontMetrics().height() / 13.0); }

// The first-start size, 625 x 440, was made for a 13-pixel font: it grows
// with the font in use, and is never narrower than the menu bar or a row of
// toolbars, nor wider than the screen.
QSize TFTPMainForm::DefaultWindowSize() const
{
    int width = qRound(625 * FontScale());
    width = qMax(width, menuBar()->sizeHint().width() + 16);
    const int firstRow =
        m_toolBars.value("FileToolBar")->sizeHint().width() + m_toolBars.value("ScheduleToolBar")->sizeHint().width();
    width = qMax(width, qMax(firstRow, m_toolBars.value("FTPCommandToolBar")->sizeHint().width()) + 16);
    if (const QScreen* screen = QApplication::primaryScreen())
        width = qMin(width, screen->availableGeometry().width() - 48); // room for the frame and its place
    return QSize(width, qRound(440 * FontScale()));
}

void TFTPMainForm::LoadToolbarLayout()
{
    QFile f(Platform::ProgramFile("ftpsettings.dat"));
    if (!f.open(QIODevice::ReadOnly))
        return;
    QDataStream in(&f);
    QByteArray state;
    QByteArray layout;
    in >> state >> layout;
    if (in.status() != QDataStream::Ok)
        return;
    TCustomizeToolbarForm::RestoreLayout(ToolBars(), Actions(), layout);
    restoreState(state);
}

void TFTPMainForm::SaveToolbarLayout()
{
    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        out << saveState() << TCustomizeToolbarForm::SaveLayout(ToolBars());
    }
    QSaveFile f(Platform::ProgramFile("ftpsettings.dat"));
    if (f.open(QIODevice::WriteOnly)) {
        f.write(blob);
        f.commit();
    }
}

QStringList TFTPMainForm::DroppedLocalPaths(const QMimeData* data)
{
    QStringList paths;
    if (data && data->hasUrls())
        for (const QUrl& u : data->urls())
            if (u.isLocalFile())
                paths << u.toLocalFile();
    return paths;
}

bool TFTPMainForm::DropOnRemoteList(const QMimeData* data)
{
    const QStringList paths = DroppedLocalPaths(data);
    if (paths.isEmpty() || !m_ftp->Connected())
        return false;
    const TLocalTransfer quiet(*this);
    m_walk->UploadSelected(paths);
    return true;
}

bool TFTPMainForm::DropOnLocalList(const QMimeData* data)
{
    const QList<int> rows = RemoteListModel::RowsFromMime(data, m_serverFiles->RowCount());
    if (rows.isEmpty() || !m_ftp->Connected())
        return false;
    SelectRemoteRows(rows);
    const TLocalTransfer quiet(*this);
    m_walk->DownloadSelected(rows);
    return true;
}

bool TFTPMainForm::eventFilter(QObject* watched, QEvent* e)
{
    const auto isViewport = [watched](const QList<QAbstractItemView*>& views) {
        return std::any_of(views.begin(), views.end(), [watched](QAbstractItemView* v) { return watched == v->viewport(); });
    };
    const bool remoteViewport = isViewport(m_remotePane->Views());
    const bool localViewport = !remoteViewport && isViewport(m_localPane->Views());
    if ((remoteViewport || localViewport)
        && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop)) {
        auto* de = static_cast<QDropEvent*>(e);
        const QMimeData* data = de->mimeData();
        const bool wanted = m_ftp->Connected()
            && (remoteViewport ? !DroppedLocalPaths(data).isEmpty()
                                : data && data->hasFormat(QString::fromLatin1(RemoteListModel::RemoteRowsMime)));
        if (!wanted) {
            // Remote rows never land in the file system model; other drops
            // on the local list are left to it.
            if (remoteViewport || (data && data->hasFormat(QString::fromLatin1(RemoteListModel::RemoteRowsMime)))) {
                e->ignore();
                return true;
            }
            return QMainWindow::eventFilter(watched, e);
        }
        de->setDropAction(Qt::CopyAction);
        de->accept();
        if (e->type() == QEvent::Drop) {
            // Run the transfer after the drag has ended.
            auto* copy = new QMimeData;
            for (const QString& f : data->formats())
                copy->setData(f, data->data(f));
            copy->setUrls(data->urls());
            QMetaObject::invokeMethod(this, [this, copy, remoteViewport] {
                if (remoteViewport)
                    DropOnRemoteList(copy);
                else
                    DropOnLocalList(copy);
                delete copy;
            }, Qt::QueuedConnection);
        }
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

void TFTPMainForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (!m_firstShown) {
        m_firstShown = true;
        FirstShow();
    }
}

void TFTPMainForm::FirstShow()
{
    LogStartupStep("Load binary and asci list");
    m_options.LoadLists();
    ShowStateText(TRemoteSession::StateText(m_ftp->State()));
    LogStartupStep("Load param");
    m_siteManager->LoadServers(Platform::ProgramFile("Servers.dat"));
    LogStartupStep("Load prog param");
    LoadSettings();
    LogStartupStep("Load param ok");
    UpdateCommands();
    bool easyConnect = false;
    if (!m_arguments.isEmpty()) {
        const QString first = m_arguments.first();
        if (first.contains('/') || first.contains('\\') || first.contains(':')) {
            m_easyForm->SetUrl(first);
            easyConnect = true;
        }
    }
    LogStartupStep("Load projects.dat");
    m_projects->LoadProjects();
    LogStartupStep("Update Projects Icons");
    m_tipsForm->SetTipIndex(QRandomGenerator::global()->bounded(15));
    LogStartupStep("Load Tips of Day");
    TSettings s;
    m_tipsForm->SetShowNextTime(s.ReadBool("ShowTipsOfDay", true));
    LogStartupStep("Splash window hide");
    LogStartupStep("Show tips if neaded");
    // An address given on the command line opens Easy connect with it, after
    // the tips, so the two windows never stack.
    const bool showTips = m_tipsForm->ShowNextTime();
    if (showTips || easyConnect)
        QMetaObject::invokeMethod(this, [this, showTips, easyConnect] {
            if (showTips)
                TipsOfDayActionExecute();
            if (easyConnect)
                Easyconnect1Click();
        }, Qt::QueuedConnection);
    LogStartupStep("Caption Dlg Show");
    m_captionDlg->show();
    LogStartupStep("Test project view");
    m_scheduleTimer->start();
    LogStartupStep("Loading OK");
    LogStartupStep("  ");
}

void TFTPMainForm::ScheduleTimerTimer()
{
    m_scheduleTimer->setInterval(180000);
    m_shedulerForm->ScheduleTimerTimer();
}

void TFTPMainForm::LoadSettings()
{
    TSettings s;
    const int leftWidth = s.ReadInteger("LeftPanelWidth", qRound(300 * FontScale()));
    const int topHeight = s.ReadInteger("TopPanelHeight", qRound(145 * FontScale()));
    m_paneSplitter->setSizes({leftWidth, qMax(100, width() - leftWidth)});
    m_mainSplitter->setSizes({topHeight, qMax(100, height() - topHeight)});
    m_fileViewStyle = s.ReadInteger("FileViewStyle", 2);
    SetViewStyle(s.ReadInteger("ServerViewStyle", 2));
    m_shedulerForm->LoadSettings();
    const QPoint dropDefault = m_captionDlg->DefaultPosition();
    m_captionDlg->move(s.ReadInteger("CaptionDlg.Left", dropDefault.x()),
                       s.ReadInteger("CaptionDlg.Top", dropDefault.y()));
    m_fileViewStyle = qBound(0, s.ReadInteger("FileViewStyle", 2), 3);
    LogStartupStep("Set directory");
    SetLocalFolder(s.ReadString("FilePath", QDir::homePath()));
    LogStartupStep("Set directory OK");
    m_options.Load(s);
    m_coolTrayIcon->SetMinimizeToTray(m_options.TrayBar);
    m_statusForm->LoadSettings(s);
    LogStartupStep("Bookmarks");
    for (const QString& line : TextFile::ReadLines(Platform::ProgramFile("bookmarks.dat")))
        TLocalPaneOps::AppendBookmark(m_localPane->BookmarkMenu(), line);
    LogStartupStep("Bookmarks ok");
}

// ---------------------------------------------------------------------------
// Close

void TFTPMainForm::SaveSettings()
{
    TSettings s;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    s.WriteInteger("WinState", state);
    if (state == 0) {
        s.WriteInteger("Width", width());
        s.WriteInteger("Heigth", height());
        s.WriteInteger("Left", x());
        s.WriteInteger("Top", y());
    }
    const QList<QToolBar*> bars = ToolBars();
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        s.WriteInteger("TB" + n + "Left", bars[i]->x());
        s.WriteInteger("TB" + n + "Top", bars[i]->y());
        s.WriteBool("TB" + n + "Visible", bars[i]->isVisible() || (!isVisible() && !bars[i]->isHidden()));
    }
    SaveToolbarLayout();
    const QList<int> pane = m_paneSplitter->sizes();
    const QList<int> top = m_mainSplitter->sizes();
    if (!pane.isEmpty())
        s.WriteInteger("LeftPanelWidth", pane.first());
    if (!top.isEmpty())
        s.WriteInteger("TopPanelHeight", top.first());
    s.WriteInteger("FileViewStyle", m_fileViewStyle);
    s.WriteInteger("ServerViewStyle", m_serverViewStyle);
    m_shedulerForm->SaveSettings();
    if (!m_captionDlg->isMinimized()) {
        s.WriteInteger("CaptionDlg.Left", m_captionDlg->x());
        s.WriteInteger("CaptionDlg.Top", m_captionDlg->y());
    }
    s.WriteString("FilePath", LocalFolder());
    m_options.Save(s);
    m_statusForm->SaveSettings(s);
    s.Sync();
    UpdateStartupShortcut(m_options.AutoRun);
    TextFile::WriteLines(Platform::ProgramFile("bookmarks.dat"), TLocalPaneOps::Bookmarks(m_localPane->BookmarkMenu()));
}

void TFTPMainForm::UpdateStartupShortcut(bool autorun)
{
    const QString link = Platform::AutostartFolder() + "/Ruz IVE Darezi.desktop";
    if (QFile::exists(link))
        QFile::remove(link);
    if (autorun) {
        QDir().mkpath(Platform::AutostartFolder());
        Platform::CreateShortcut(QCoreApplication::applicationFilePath(),
                                 Platform::AutostartFolder() + "/Ruz IVE Darezi");
    }
}

void TFTPMainForm::CleanTempFolder()
{
    QDir temp(Platform::ProgramFile("Temp"));
    if (!temp.exists())
        return;
    for (const QFileInfo& fi : temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(fi.absoluteFilePath());
}

void TFTPMainForm::closeEvent(QCloseEvent* e)
{
    if (m_closedOnce) {
        e->accept();
        return;
    }
    m_closedOnce = true;
    m_scheduleTimer->stop();
    m_captionDlg->setAcceptDrops(false);
    SaveSettings();
    m_siteManager->SaveServers(Platform::ProgramFile("Servers.dat"));
    TextFile::WriteLines(Platform::ProgramFile("Quote.dat"), QuoteCaptions());
    if (!m_projects->SaveProjects())
        Log("projects.dat could not be written");
    CleanTempFolder();
    if (m_session->ConnectInProgress()) {
        m_ftp->Abort();
    } else if (m_ftp->Connected()) {
        if (!m_ftp->Quit())
            m_ftp->Abort();
    }
    m_captionDlg->hide();
    m_shedulerForm->hide();
    e->accept();
}

// ---------------------------------------------------------------------------
// Transfer commands: upload, download, move to and from the server. The walks
// themselves live in client/transfers (TTransferWalk).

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

QStringList TFTPMainForm::SelectedLocalPaths() const { return m_localPane->SelectedPaths(); }

void TFTPMainForm::ClearLocalSelection() { m_localPane->ClearSelection(); }

void TFTPMainForm::UpdateLocalCommands()
{
    TLocalPaneOps::ApplyLocalEnabling(
        TLocalPaneOps::LocalEnabling(int(SelectedLocalPaths().size()), m_ftp->Connected()), *this);
}

bool TFTPMainForm::Connected() const { return m_ftp->Connected(); }
void TFTPMainForm::UploadSelected() { UploadFilesActionExecute(); }
void TFTPMainForm::LogLine(const QString& line) { Log(line); }
QWidget* TFTPMainForm::MainWindow() const { return const_cast<TFTPMainForm*>(this); }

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

// ---------------------------------------------------------------------------
// Remote file operations (delete, rename, folders, case, permissions,
// properties) and custom commands. The commands live in client/fileops.

void TFTPMainForm::WireRemoteOps()
{
    m_remoteOps = new TRemoteFileOps(*this, *m_session, this);
    m_remoteOps->NameCase = [this] { return int(NameCase()); };
    m_remoteOps->GetFileButtonClick = [this] { DownloadActionExecute(); };
    // View and execute belong to their own commands; the properties window
    // starts them through the actions.
    m_remoteOps->ViewButtonClick = [this] { m_actions.ViewAction->trigger(); };
    m_remoteOps->ExecuteButtonClick = [this] { m_actions.ExecuteAction->trigger(); };
    m_remoteOps->OnHelp = [](int page) { OpenHelp(page); };
    m_customCommands = new TCustomCommands(*this, *m_session, this);
    m_customCommands->SetMenu(m_commandMenu);

    // The remote list's pop-up menu.
    m_remotePopup = new QMenu(this);
    m_remotePopup->setObjectName("abServer");
    using A = TMainActions;
    constexpr A::THandle _ = A::Separator;
    m_actions.AddTo(*m_remotePopup, {&A::DownloadAction, &A::acMoveDown, _, &A::GetDirAction, &A::MkDirAction,
                                     &A::RenameAction, &A::DelAction, _, &A::UpperCaseAction, &A::LowerCaseAction,
                                     &A::AsSentenceAction, _, &A::ViewAction, &A::EditHTMLAction, &A::ExecuteAction,
                                     _, &A::AttrAction, &A::PropertiesAction, _});
    m_remotePopup->addMenu(m_commandMenu);
    m_remotePane->SetPopupMenu(m_remotePopup);
}

// ---------------------------------------------------------------------------
// Find files, directory information, compare folders, print files list,
// copy URL, select all and invert selection on both sides.

void TFTPMainForm::WireFind()
{
    auto openHelp = [](int page) { OpenHelp(page); };
    m_findFileForm = new TFindFileForm(*this, *m_session, this);
    m_findFileForm->OnHelp = openHelp;
    m_dirInfoForm = new TDirInfoForm(*this, *m_session, this);
    m_dirInfoForm->OnHelp = openHelp;
}

void TFTPMainForm::FindFilesButtonClick() { Prompt().ExecModal(*m_findFileForm); }

void TFTPMainForm::DirInfoButtonClick()
{
    m_dirInfoForm->SetCurrentFolder(TRemoteFolderWalk::CurrentFolderTotals(*m_serverFiles));
    Prompt().ExecModal(*m_dirInfoForm);
}

void TFTPMainForm::Comparefolders1Click()
{
    QStringList remote;
    for (int r = 0; r < m_serverFiles->RowCount(); ++r)
        remote << m_serverFiles->Caption(r);
    QList<int> localRows, remoteRows;
    TListCommands::CompareNames(m_localPane->Names(), remote, localRows, remoteRows);
    m_localPane->SelectRows(localRows);
    TListCommands::SelectRows(*m_remotePane->Report().selectionModel(), *m_serverFiles, QModelIndex(), remoteRows);
}

void TFTPMainForm::Printfileslist1Click()
{
    if (!m_ftp->CheckReady())
        return;
    const QString file = Platform::ProgramFile("Rovevu.dat");
    // An old listing must never be shown for this one.
    QFile::remove(file);
    m_ftp->SetDisplayFileFlag(false);
    m_ftp->SetHostFileName(QString());
    m_ftp->SetLocalFileName(file);
    if (!m_session->CommandHelper(m_ftp->Dir()))
        return;
    QFile f(file);
    QString text = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    text.replace("\r\n", "\n");
    const QString caption = m_ftp->HostDirName().isEmpty() ? QString("/") : m_ftp->HostDirName();
    ShowTextInViewer(this, caption, text);
}

void TFTPMainForm::CopyURL1Click()
{
    const QList<int> rows = SelectedRemoteRows();
    if (rows.size() != 1) {
        Prompt().MessageBox("Select one file or directory", ErrorCaption, mbOk, miInformation);
        return;
    }
    QApplication::clipboard()->setText(
        TListCommands::UrlText(m_ftp->HostName(), m_session->PathText(), m_serverFiles->Caption(rows.first())));
}

void TFTPMainForm::SelectAll1Click() { m_remotePane->SelectAll(); }
void TFTPMainForm::Invertselection1Click() { m_remotePane->InvertSelection(); }
void TFTPMainForm::Selectalllocalitems1Click() { m_localPane->SelectAll(); }
void TFTPMainForm::Invertselectiononlocalcomputer1Click() { m_localPane->InvertSelection(); }

void TFTPMainForm::RunCommand(const QString& actionName)
{
    if (QAction* a = m_actions.Find(actionName))
        a->trigger();
}

// ---------------------------------------------------------------------------
// View, execute, edit and preview: the commands live in client/fileops
// (TViewCommands, TPreviewPane); the window connects its actions and pages.

void TFTPMainForm::WireViewers()
{
    m_viewCommands = std::make_unique<TViewCommands>(*this, *m_session, this);

    m_previewPage = m_pageControl->findChild<QWidget*>("PreviewPage");
    if (!m_previewPage)
        return;
    auto* layout = new QVBoxLayout(m_previewPage);
    layout->setContentsMargins(0, 0, 0, 0);
    m_previewPane = new TPreviewPane(m_previewPage);
    layout->addWidget(m_previewPane);
    // The Preview page coming forward shows the selected local item.
    connect(m_pageControl, &QTabWidget::currentChanged, this, [this] {
        if (m_pageControl->currentWidget() == m_previewPage && !SelectedLocalPaths().isEmpty())
            PreviewSelectedLocal();
    });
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
    // The windows are painted ten times a second while the transfer runs, not
    // after every request and every bar step of every file.
    for (QWidget* w : PaintedDuringTransfer())
        w->setUpdatesEnabled(false);
    m_paintTimer->start();
}

QList<QWidget*> TFTPMainForm::PaintedDuringTransfer() const
{
    return {centralWidget(), statusBar(), m_statusForm};
}

void TFTPMainForm::PaintDuringTransfer()
{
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
    for (QWidget* w : PaintedDuringTransfer())
        w->setUpdatesEnabled(true);
    m_localPane->Reread();
}

void TFTPMainForm::PreviewSelectedLocal()
{
    const QString path = m_localPane->PreviewPath();
    if (path.isEmpty())
        m_previewPane->Preview(QString());
    else if (!QFileInfo(path).isDir())
        m_previewPane->Preview(path);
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
