/*
 * Builds and runs the main window: it creates the engine, the session, the dialogs and the panes,
 * joins them with signals and callbacks, and acts as the host through which those parts reach each
 * other. The constructor makes the objects in order of dependence and loads the window settings;
 * the first show event then loads options, servers, settings and projects and starts the timers.
 * Log lines and state texts are held back during busy times and shown in batches, so readers must
 * go through the methods that include the waiting text. Drops between the panes pass through one
 * event filter and become queued transfers. Closing saves the data once, reports the failures
 * together and then ends the connection.
 */
#include "Main.h"

#include "AboutForm.h"
#include "AppIcon.h"
#include "ArchiveCommands.h"
#include "CaptionDlg.h"
#include "ConnectForm.h"
#include "ConnWizardForm.h"
#include "CoolTrayIcon.h"
#include "CustomCommands.h"
#include "EasyForm.h"
#include "Ftpcli.h"
#include "InternetForm.h"
#include "LocalPane.h"
#include "OptionForm.h"
#include "ProgramFolder.h"
#include "ProjectsPane.h"
#include "Prompt.h"
#include "RemoteFileOps.h"
#include "RemoteListModel.h"
#include "RemotePane.h"
#include "Settings.h"
#include "ShedulerUnit.h"
#include "ShellExt.h"
#include "SiteManager.h"
#include "Sound.h"
#include "StatusForm.h"
#include "TextFile.h"
#include "TipsOfDayForm.h"
#include "UrlOpener.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QSplitter>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Help and contact addresses are settings; these are their defaults.
const QString DefaultSite = "https://www.rovevu.example/";
const QString DefaultSupportMail = "support@rovevu.example";

} // namespace

void TFTPMainForm::OpenSite(const QString& path)
{
    // The path is appended to the address as plain text, so the setting must end with a slash, as
    // the default does; without one, the host name and the page name would run together.
    TSettings s;
    const QUrl url(s.ReadString("SiteAddress", DefaultSite) + path);
    if (!Platform::OpenUrl(url))
        IPrompt::Instance().MessageBox("No web browser could be started to show\n" + url.toString() +
                                           "\n\nOpen this address in a browser yourself, or choose a default "
                                           "web browser in your desktop's settings.",
                                       ErrorCaption, mbOk, miWarning);
}

// Help pages differ only by number: page 45 gives "products.php?helpid=45&product=8" after the
// site address.
void TFTPMainForm::OpenHelp(int page) { OpenSite(QString("products.php?helpid=%1&product=8").arg(page)); }

void TFTPMainForm::MailSupport()
{
    TSettings s;
    // The address is read on each call, so a changed setting works without a restart. If no mail
    // program starts, the message shows the address so that the user can still write to it.
    const QString address = s.ReadString("SupportMail", DefaultSupportMail);
    if (!Platform::OpenUrl(QUrl("mailto:" + address)))
        IPrompt::Instance().MessageBox("No mail program could be started. Write to " + address + " yourself.",
                                       ErrorCaption, mbOk, miWarning);
}

// ---------------------------------------------------------------------------
// Creation

TFTPMainForm::TFTPMainForm(const QStringList& arguments, QWidget* parent)
    : QMainWindow(parent)
    , m_arguments(arguments)
{
    setObjectName("FTPMainForm");
    setWindowTitle("Zar AVA Ruvude ZO");
    setWindowIcon(Platform::ClientIcon());

    // 1. The start-up log grows from run to run.
    m_startupLog = TextFile::ReadLines(Platform::ProgramFile("log.txt"));

    // The engine, the list model and the session come before CreateCentral(), which dereferences
    // them to build the remote pane and the projects pane.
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
    // The cache calls back here for an extension's look. One m_fileExt object serves all lookups,
    // so the extension must be set and its association read before the description and icon are
    // taken. Returning false for an empty description tells the cache that nothing was found.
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
    // This is only the delay before the first check; ScheduleTimerTimer() lengthens it at the
    // first tick. The timer is started at the end of FirstShow(), not here.
    m_scheduleTimer->setInterval(5000);
    connect(m_scheduleTimer, &QTimer::timeout, this, [this] { ScheduleTimerTimer(); });

    // Writes the same setting that FirstShow() reads to decide whether the tips open at start-up.
    m_tipsForm->OnSaveShowTips = [](bool show) {
        TSettings s;
        s.WriteBool("ShowTipsOfDay", show);
    };
    m_aboutForm->OnHomePage = [] { OpenSite(QString()); };
    m_aboutForm->OnMail = [] { MailSupport(); };
    m_connectForm->OnHelp = [](int page) { OpenHelp(page); };
    m_easyForm->OnHelp = m_connectForm->OnHelp;

    // The order matters: CreateCentral() puts the actions on buttons and context menus, so they
    // must exist by then, and WireActions() connects to the panes and the servers tree that
    // CreateCentral() makes.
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

    // Needs the tree from CreateCentral() and the connect form made above, because it takes both
    // by reference.
    m_siteManager = new TSiteManager(*m_serversTree, *m_connectForm, this);
    m_siteManager->OnConnect = [this] { ConnectWithDialogFields(); };
    m_siteManager->MailAddress = [this] { return MailAddress(); };

    // 2.
    (QApplication::style()->objectName().contains("fusion", Qt::CaseInsensitive) ? m_actions.XPStyleAction
                                                                                 : m_actions.StandartStyleAction)
        ->setChecked(true);
    // The log file is written at each step, so after a failed start its last line tells how far
    // the program got.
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
    // Only the window settings are loaded this early; LoadSettings() waits for FirstShow(), after
    // the option lists and the servers.
    LoadWindowSettings();
}

TFTPMainForm::~TFTPMainForm()
{
    // The engine is a child object, so Qt deletes it only after this destructor and the form's own
    // members are finished. The callbacks are cut first; otherwise an event from the closing
    // engine would call into a form that no longer exists.
    m_ftp->OnStateChange = nullptr;
    m_ftp->OnDisplay = nullptr;
    m_ftp->OnError = nullptr;
    m_ftp->OnSessionClosed = nullptr;
    m_ftp->OnRequestDone = nullptr;
    m_ftp->OnDisplayFile = nullptr;
    m_ftp->OnProgress = nullptr;
    // These two are deleted by hand; the icon cache, for one, was created without a parent, so Qt
    // would not delete it.
    delete m_walk;
    delete m_iconCache;
}

IPrompt& TFTPMainForm::Prompt() { return IPrompt::Instance(); }

QList<QToolBar*> TFTPMainForm::ToolBars() const
{
    // The toolbars are looked up by name in a fixed order. A name that is not in m_toolBars gives
    // a null entry instead of an error, so renaming a toolbar means changing it here too.
    return {m_toolBars.value("FileToolBar"), m_toolBars.value("ScheduleToolBar"),
            m_toolBars.value("FTPCommandToolBar"), m_toolBars.value("ProjectToolBar"),
            m_toolBars.value("CustomToolBar")};
}

// Builds the page control above and the two panes below. The order of the addTab() calls is part
// of the contract: it yields Servers 0, Projects 1, Messages 2, Local Directory 3, Server
// Directory 4 and Preview 5, and UpdateCommands() addresses page 4 by its number. ShowPage() finds
// pages by caption, so the captions must stay in step too.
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
    // A button takes its text and enabled state from its default action and triggers it when
    // clicked, so it needs no connection of its own.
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
    // This button has no action behind it, so it is connected directly.
    connect(howTo, &QToolButton::clicked, this, [this] {
        OpenHelp(45);
    });
    panel->addWidget(howTo);
    panel->addStretch();
    sl->addLayout(panel);
    m_serversTree = new QTreeView;
    m_serversTree->setObjectName("ServersTree");
    // With this policy Qt builds the context menu from the actions added to the widget, in the
    // order they are added. AddServerAction has a button in the panel but no entry here.
    m_serversTree->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_serversTree->addAction(m_actions.NewServerFolderAction);
    m_serversTree->addAction(m_actions.AddServerWizAction);
    m_serversTree->addAction(m_actions.EditServerAction);
    m_serversTree->addAction(m_actions.DelServerAction);
    sl->addWidget(m_serversTree, 1);
    m_pageControl->addTab(serversPage, "Servers");

    // The pane gets functions to call back rather than copies of values, so the name case and the
    // local selection are those of the moment it asks.
    m_projects = new TProjectsPane(*this, *m_session, [this](const QString& n) { return Action(n); });
    m_projects->NameCase = [this] { return int(NameCase()); };
    m_projects->SelectedLocalPaths = [this] { return SelectedLocalPaths(); };
    m_projects->OnHelp = [](int page) { OpenHelp(page); };
    m_pageControl->addTab(m_projects, "Projects");

    m_displayMemo = new QPlainTextEdit;
    m_displayMemo->setObjectName("DisplayMemo");
    m_displayMemo->setReadOnly(true);
    // The page drops its oldest lines beyond this count. Log() derives its limit for waiting lines
    // from the same value, so changing it here changes both.
    m_displayMemo->setMaximumBlockCount(100000);
    m_displayMemo->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_displayMemo->addAction(m_actions.ClearMessagesAction);
    m_displayMemo->addAction(m_actions.SaveMessagesAction);
    m_pageControl->addTab(m_displayMemo, "Messages");
    m_logTimer = new QTimer(this);
    m_logTimer->setSingleShot(true);
    // A single shot 40 ms after the first waiting line gives at most about 25 additions to the
    // page a second, however fast lines arrive.
    m_logTimer->setInterval(40);
    connect(m_logTimer, &QTimer::timeout, this, [this] { FlushLog(); });
    // The filter sees the page's Show event and adds the lines that waited while it was hidden.
    m_displayMemo->installEventFilter(this);

    // Bottom: local pane | remote pane. Each brings the folder tree of its page.
    m_paneSplitter = new QSplitter(Qt::Horizontal, m_mainSplitter);
    m_localPane = new TLocalPane(m_actions, m_paneSplitter);
    m_remotePane = new TRemotePane(m_actions, *m_serverFiles, *m_session, *m_ftp, m_paneSplitter);
    // The tab widget becomes the parent of each folder tree, so the trees live on their pages
    // although the panes still use them.
    m_pageControl->addTab(&m_localPane->FolderTree(), "Local Directory");
    m_pageControl->addTab(&m_remotePane->FolderTree(), "Server Directory");

    auto* preview = new QWidget;
    preview->setObjectName("PreviewPage");
    m_pageControl->addTab(preview, "Preview");

    m_paintTimer = new QTimer(this);
    // Only prepared here; the timer does not run until it is started for a transfer.
    m_paintTimer->setInterval(100);
    connect(m_paintTimer, &QTimer::timeout, this, [this] { PaintDuringTransfer(); });

    // Index 1 is the second child of each splitter, so extra height goes to the panes and extra
    // width to the remote pane.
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
        // Only the first panel stretches, since it shows hints of varying length; the other two
        // keep to their own widths.
        sb->addPermanentWidget(m_statusPanels[i], i == 0 ? 1 : 0);
    }
    m_statusPanels[2]->setText("Ruz IVE Darezi");
    // The state panel changes several times per file of a transfer: at a
    // fixed size, a new text is only painted and never lays out the bar and
    // the window again.
    const QFontMetrics fm = m_statusPanels[1]->fontMetrics();
    // The wider of the scaled design width and a long state text wins. With a font scale of 1.5,
    // 120 becomes 180; if "Waiting response" measured 190 pixels, the panel would be 198 wide.
    m_statusPanels[1]->setFixedSize(qMax(qRound(widths[1] * FontScale()), fm.horizontalAdvance("Waiting response") + 8),
                                    m_statusPanels[1]->sizeHint().height());
    // The hint of the control under the mouse goes to the first panel (see
    // event()); a message shown on the bar itself goes there too. The bar's
    // own message area stays empty: clearing it announces an empty message,
    // which must not blank the text just shown.
    connect(sb, &QStatusBar::messageChanged, this, [this](const QString& m) {
        // clearMessage() below emits messageChanged again, with an empty text, before it returns.
        // The flag makes that nested call leave at once, so the first panel keeps its message.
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
        // Returning here keeps QMainWindow from also showing the hint in the bar's own message
        // area.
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
    // Going through the action respects its state: a disabled action does nothing when triggered.
    m_captionDlg->OnShowScheduler = [this] { m_actions.FTPSchedulerAction->trigger(); };
    m_captionDlg->OnHideScheduler = [this] { m_shedulerForm->hide(); };
    m_captionDlg->OnOptions = [this] { OptionsActionExecute(); };
    m_captionDlg->OnHelp = [this] { m_actions.HelpAction->trigger(); };
    m_captionDlg->OnAbout = [this] { AboutActionExecute(); };
    // Changed options take effect when the dialog closes: the tray behaviour at once, and the
    // engine settings through ApplyEngineOptions().
    m_optionForm->OnClosed = [this] {
        m_coolTrayIcon->SetMinimizeToTray(m_options.TrayBar);
        ApplyEngineOptions();
    };

    // The remote list.
    connect(m_remotePane, &TRemotePane::OpenRequested, this, [this] { ServerFileListDblClick(); });
    connect(m_remotePane, &TRemotePane::Entered, this, [this] { ServerFileListEnter(); });
    // The delete request comes from the list itself, not from an action that is disabled while
    // offline, so the connection is checked here.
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
        // Item views receive drag events on their viewport, not on the view itself, so both the
        // drop setting and the filter go there. eventFilter() compares with the same viewports.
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
// While the Messages page is hidden they wait until it is shown, so a
// transfer does not lay out text nobody sees; once twice as many wait as
// the page keeps, the oldest of them go.
void TFTPMainForm::Log(const QString& line)
{
    m_pendingLog << line;
    if (m_displayMemo->isVisible()) {
        // A running timer is not restarted; otherwise a steady stream of lines would keep putting
        // off the flush.
        if (!m_logTimer->isActive())
            m_logTimer->start();
    } else if (m_pendingLog.size() > 2 * m_displayMemo->maximumBlockCount()) {
        // Trimming to half the limit makes this rare. With a page limit of 100000, the 200001st
        // waiting line removes the oldest 100001 and leaves the newest 100000.
        m_pendingLog.remove(0, m_pendingLog.size() - m_displayMemo->maximumBlockCount());
    }
}

void TFTPMainForm::FlushLog()
{
    if (m_pendingLog.isEmpty())
        return;
    // The queue is emptied before the text is added, so a line logged meanwhile joins the next
    // batch. One joined append costs a single update of the page instead of one per line.
    const QStringList lines = std::exchange(m_pendingLog, {});
    m_displayMemo->appendPlainText(lines.join('\n'));
}

QStringList TFTPMainForm::MessageLines() const
{
    // The const_cast is needed because flushing moves the waiting lines to the page; what the log
    // holds, as the caller sees it, does not change. An empty log returns a list with one empty
    // line, not an empty list.
    const_cast<TFTPMainForm*>(this)->FlushLog();
    return m_displayMemo->toPlainText().split('\n', Qt::KeepEmptyParts);
}

void TFTPMainForm::ShowStateText(const QString& text)
{
    // A transfer changes the state several times per file: while it runs,
    // the panel takes the latest text when the status bar is painted.
    if (m_localTransfers > 0) {
        // Only the latest text is kept; earlier ones that were not painted in time are lost, which
        // is fine for a state display. StatusPanelText() already reports the waiting text.
        m_stateText = text;
        m_stateTextPending = true;
        return;
    }
    m_statusPanels[1]->setText(text);
}

void TFTPMainForm::ApplyStateText()
{
    // Taking the flag and clearing it in one step makes repeated calls harmless: the second finds
    // nothing waiting and leaves the label alone.
    if (std::exchange(m_stateTextPending, false))
        m_statusPanels[1]->setText(m_stateText);
}

QString TFTPMainForm::StatusPanelText(int panel) const
{
    // During a transfer the label of panel 1 may lag behind, so the waiting text is returned in
    // its place. Panels count from 0 to 2.
    return panel == 1 && m_stateTextPending ? m_stateText : m_statusPanels[panel]->text();
}
QString TFTPMainForm::ServerStatusText(int panel) const { return m_remotePane->StatusText(panel); }

// Brings commands, menu and pages in line with the connection. It has to be called after the
// connection opens or closes and after settings are loaded, as FirstShow() does.
void TFTPMainForm::UpdateCommands()
{
    const bool open = m_ftp->Connected();
    for (TMainActions::THandle h : TMainActions::ConnectionCommands)
        m_actions[h]->setEnabled(open);
    // The remembered folder tree belongs to the closed connection and must not show up under the
    // next server.
    if (!open)
        m_session->RemoteDirTree()->clear();
    // "Directory up" also follows the folder: off at "/".
    m_actions.DirUpAction->setEnabled(open && m_session->DirUpEnabled());
    for (QMenu* m : {m_commandMenu})
        m->menuAction()->setVisible(open);
    // Page 4 is "Server Directory", counted in the order in which CreateCentral() adds the pages.
    // A page inserted before it would make this line hide the wrong one.
    m_pageControl->setTabVisible(4, open);
    RefreshTransferChecks();
    if (open)
        UpdateServerStatusBar();
    // The local commands follow the local selection, connected or not.
    UpdateLocalCommands();
}

void TFTPMainForm::RefreshTransferChecks()
{
    // The check marks are read from the engine, so they show the mode really in use. setChecked()
    // does not emit triggered(), so a handler connected to that signal does not run.
    m_actions.MultiThreadAction->setChecked(m_ftp->MultiThreaded());
    m_actions.PassiveTransferAction->setChecked(m_ftp->Passive());
}

// The caption must match the tab text exactly; with no match nothing happens.
void TFTPMainForm::ShowPage(const QString& caption)
{
    for (int i = 0; i < m_pageControl->count(); ++i)
        if (m_pageControl->tabText(i) == caption) {
            // The page may be hidden, as "Server Directory" is while there is no connection, so it
            // is made visible before it is selected.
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

void TFTPMainForm::ServerFileListDblClick() { m_session->OpenRows(SelectedRemoteRows()); }

void TFTPMainForm::ServerFileListColumnClick(int column)
{
    m_serverFiles->ColumnClick(column);
    UpdateServerStatusBar();
}

void TFTPMainForm::Clearmessages1Click()
{
    // The waiting lines go first; otherwise they would appear on the page after it was cleared.
    m_pendingLog.clear();
    m_displayMemo->clear();
    Log("All messages cleared");
}

void TFTPMainForm::Savemessages1Click()
{
    const QString file =
        IPrompt::Instance().SaveFileName("Save messages to file", QString(), "Text files (*.txt);;All files (*)");
    // An empty name means that the dialog was cancelled.
    if (file.isEmpty())
        return;
    // MessageLines() adds the waiting lines first, so the saved file is complete even while the
    // Messages page is hidden.
    TextFile::WriteLines(file, MessageLines());
}

void TFTPMainForm::SetViewStyle(int style)
{
    // The style is used as an index into ViewStyles, so a value out of range, perhaps from stored
    // settings, is brought back in: -1 becomes 0 and 7 becomes 3.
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
        // With local true, the local pane compares true with true and is active, while the remote
        // pane compares false with true and is not; with local false the results swap.
        const bool active = (w == m_localPane) == local;
        // Setting a style sheet restyles the whole pane, so an unchanged pane is skipped. A
        // property never set also reads as false; the isNull() test lets the first call through so
        // that the state is recorded.
        if (w->property("activePane").toBool() == active && !w->property("activePane").isNull())
            continue;
        // A plain QWidget subclass does not paint a style sheet background without this attribute.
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
    // Without a connection the Server Directory page is hidden, so the server list is shown in its
    // place.
    ShowPage(m_ftp->Connected() ? "Server Directory" : "Servers");
    MarkActivePane(false);
}

QString TFTPMainForm::LocalFolder() const { return m_localPane->Folder(); }

void TFTPMainForm::SetLocalFolder(const QString& path) { m_localPane->SetFolder(path); }

// ---------------------------------------------------------------------------
// Start-up

void TFTPMainForm::LogStartupStep(const QString& text)
{
    // The whole list is written again each time. It starts with the lines read from the file in
    // the constructor, which is why earlier runs are kept.
    m_startupLog << text;
    TextFile::WriteLines(Platform::ProgramFile("log.txt"), m_startupLog);
}

void TFTPMainForm::LoadQuotes() { m_customCommands->LoadMyCommands(Platform::ProgramFile("Quote.dat")); }

QStringList TFTPMainForm::QuoteCaptions() const { return m_customCommands->Commands(); }

// Keeps only the addresses that name local files: one file and one web link dropped together give
// one path. Null data gives an empty list, and eventFilter() relies on that.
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
    // The connection is checked again because the drop is handled from the event queue, and the
    // connection may have closed since the mouse was released.
    if (paths.isEmpty() || !m_ftp->Connected())
        return false;
    // The guard needs a name: it must live until the function returns, and an unnamed object would
    // be destroyed before the upload starts.
    const TLocalTransfer quiet(*this);
    m_walk->UploadSelected(paths);
    return true;
}

bool TFTPMainForm::DropOnLocalList(const QMimeData* data)
{
    const QList<int> rows = RemoteListModel::RowsFromMime(data, m_serverFiles->RowCount());
    if (rows.isEmpty() || !m_ftp->Connected())
        return false;
    // The dragged rows become the selection, so the list shows what is being downloaded.
    SelectRemoteRows(rows);
    const TLocalTransfer quiet(*this);
    m_walk->DownloadSelected(rows);
    return true;
}

bool TFTPMainForm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_displayMemo) {
        if (e->type() == QEvent::Show)
            FlushLog();
        // The event is only observed, not consumed: the page must still receive its Show event.
        return QMainWindow::eventFilter(watched, e);
    }
    const auto isViewport = [watched](const QList<QAbstractItemView*>& views) {
        return std::any_of(views.begin(), views.end(), [watched](QAbstractItemView* v) { return watched == v->viewport(); });
    };
    const bool remoteViewport = isViewport(m_remotePane->Views());
    const bool localViewport = !remoteViewport && isViewport(m_localPane->Views());
    if ((remoteViewport || localViewport)
        && (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove || e->type() == QEvent::Drop)) {
        // Drag enter and drag move events both derive from QDropEvent in Qt, so one cast serves
        // the three types tested above.
        auto* de = static_cast<QDropEvent*>(e);
        const QMimeData* data = de->mimeData();
        // The remote side wants at least one local path; the local side wants rows marked as
        // coming from the remote list. Without a connection neither is wanted.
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
        // Forcing a copy keeps the drag's source from treating the drop as a move and removing its
        // own items. The data cannot be null from here on, since both tests for a wanted drop fail
        // on null.
        de->setDropAction(Qt::CopyAction);
        de->accept();
        if (e->type() == QEvent::Drop) {
            // Run the transfer after the drag has ended.
            auto* copy = new QMimeData;
            for (const QString& f : data->formats())
                copy->setData(f, data->data(f));
            copy->setUrls(data->urls());
            // The event's data belongs to the drag and does not outlive it, hence the copy. The
            // queued call runs once control is back in the event loop, uses the side captured at
            // the drop and deletes the copy at its end.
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
        // Show events come again whenever the window is hidden and shown. The flag is set before
        // the work starts, so a show event raised during FirstShow() cannot start it a second
        // time.
        m_firstShown = true;
        FirstShow();
    }
}

void TFTPMainForm::FirstShow()
{
    LogStartupStep("Load binary and asci list");
    // The lists and servers are read before LoadSettings(), and UpdateCommands() follows them, so
    // the commands start from the loaded state.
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
        // Only the first argument counts, and only if it looks like an address or a path:
        // "host/dir" or "host:21" opens Easy connect, while a plain word such as "host" is
        // ignored.
        if (first.contains('/') || first.contains('\\') || first.contains(':')) {
            m_easyForm->SetUrl(first);
            easyConnect = true;
        }
    }
    LogStartupStep("Load projects.dat");
    m_projects->LoadProjects();
    LogStartupStep("Update Projects Icons");
    // Picks a random tip from 0 to 14, as bounded() leaves out its upper limit.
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
            // Both windows open from the event queue, so the rest of the start-up, including the
            // schedule timer, is not held up while the user reads the tips.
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
    // The first tick comes 5 seconds after start-up and later ones every 180 seconds: at about 5,
    // 185 and 365 seconds. Setting the interval again on later ticks changes nothing in that
    // rhythm.
    m_scheduleTimer->setInterval(180000);
    m_shedulerForm->ScheduleTimerTimer();
}

// ---------------------------------------------------------------------------
// Close

void TFTPMainForm::CleanTempFolder()
{
    // Deletes the files directly in the Temp folder, hidden and system ones included. Subfolders
    // and their contents stay, and a missing folder is not an error.
    QDir temp(Platform::ProgramFile("Temp"));
    if (!temp.exists())
        return;
    for (const QFileInfo& fi : temp.entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        QFile::remove(fi.absoluteFilePath());
}

void TFTPMainForm::closeEvent(QCloseEvent* e)
{
    // A second close event must not save again or close the connection twice; it is simply
    // accepted.
    if (m_closedOnce) {
        e->accept();
        return;
    }
    m_closedOnce = true;
    // The timer stops first, so no scheduled check starts while the data is being saved or the
    // failure message is open.
    m_scheduleTimer->stop();
    m_captionDlg->setAcceptDrops(false);
    // Each save is tried even if an earlier one failed, and the failures are reported together, so
    // one unwritable file does not cost the user the others.
    QStringList failures;
    SaveSettings(&failures);
    QString reason;
    if (!m_siteManager->SaveServers(Platform::ProgramFile("Servers.dat"), &reason))
        failures << QStringLiteral("\"%1\": %2").arg(Platform::ProgramFile("Servers.dat"), reason);
    if (!TextFile::WriteLines(Platform::ProgramFile("Quote.dat"), QuoteCaptions(), &reason))
        failures << QStringLiteral("\"%1\": %2").arg(Platform::ProgramFile("Quote.dat"), reason);
    if (!m_projects->SaveProjects(&reason))
        failures << QStringLiteral("\"%1\": %2").arg(Platform::ProgramFile("projects.dat"), reason);
    ReportSaveFailures(failures);
    CleanTempFolder();
    // An attempt still in progress has no session to leave politely, so it is aborted. An open
    // connection gets a proper Quit(), with Abort() as the fallback when that fails.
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
// The local pane's host (TLocalPaneOps) and the named commands.

QStringList TFTPMainForm::SelectedLocalPaths() const { return m_localPane->SelectedPaths(); }

void TFTPMainForm::ClearLocalSelection() { m_localPane->ClearSelection(); }

void TFTPMainForm::UpdateLocalCommands()
{
    // The rules see only the number of selected items and whether there is a connection; the
    // result is applied through this window as host. Call it after either of them changes.
    TLocalPaneOps::ApplyLocalEnabling(
        TLocalPaneOps::LocalEnabling(int(SelectedLocalPaths().size()), m_ftp->Connected()), *this);
}

bool TFTPMainForm::Connected() const { return m_ftp->Connected(); }
void TFTPMainForm::UploadSelected() { UploadFilesActionExecute(); }
void TFTPMainForm::LogLine(const QString& line) { Log(line); }
// The host interface asks for a changeable widget from a const method, hence the cast.
QWidget* TFTPMainForm::MainWindow() const { return const_cast<TFTPMainForm*>(this); }

void TFTPMainForm::RunCommand(const QString& actionName)
{
    // An unknown name is ignored, and a command that is disabled at the moment does nothing, so
    // callers need not check first.
    if (QAction* a = m_actions.Find(actionName))
        a->trigger();
}

