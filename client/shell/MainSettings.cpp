// The main window's settings: its place and size, the toolbars' places and
// layout (ftpsettings.dat), the panes' sizes and view styles, the local
// folder, the options and the bookmarks, read at start and written at close.

#include "Main.h"

#include "Autostart.h"
#include "CaptionDlg.h"
#include "CoolTrayIcon.h"
#include "CustomizeToolbarForm.h"
#include "Ftpcli.h"
#include "LocalPane.h"
#include "LocalPaneOps.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RemoteSession.h"
#include "Settings.h"
#include "ShedulerUnit.h"
#include "StatusForm.h"
#include "TextFile.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>

// Restores the window, toolbars, panes, options and bookmarks at start and writes them back at
// close. Single values go through TSettings under string keys that the load and save methods must
// spell alike, while the toolbar layout and the bookmarks have files of their own.
// LoadWindowSettings belongs before LoadSettings, which divides the panes by the window's current
// width and height. SaveSettings collects a line for each file that could not be written, and
// ReportSaveFailures shows them together. Options act only once ApplyEngineOptions has passed them
// to the engine and the session.
void TFTPMainForm::LoadWindowSettings()
{
    TSettings s;
    // A temporary width while the toolbars are set up; the stored or default size replaces it
    // further down.
    resize(1500, height());
    const int defLeft[] = {11, 319, 11, 11, 239};
    const int defTop[] = {2, 2, 34, 64, 64};
    const bool defVisible[] = {true, true, true, false, false};
    const QList<QToolBar*> bars = ToolBars();
    // Array index i belongs to key number i + 1, so bars[0] uses TB1 and defaults to 11, 2.
    // ToolBars() must keep its order and hold at least five bars, or stored values land on the
    // wrong one.
    for (int i = 0; i < 5; ++i) {
        const QString n = QString::number(i + 1);
        bars[i]->setVisible(s.ReadBool("TB" + n + "Visible", defVisible[i]));
        bars[i]->setProperty("tbLeft", s.ReadInteger("TB" + n + "Left", defLeft[i]));
        bars[i]->setProperty("tbTop", s.ReadInteger("TB" + n + "Top", defTop[i]));
    }
    // Comes after the loop because restoreState also sets toolbar visibility, so a readable layout
    // file overrides the TB values.
    LoadToolbarLayout();
    const QSize defaults = DefaultWindowSize();
    // The key is spelled "Heigth" here and in SaveSettings; changing it in one place would lose
    // the saved height.
    resize(s.ReadInteger("Width", defaults.width()), s.ReadInteger("Heigth", defaults.height()));
    move(s.ReadInteger("Left", 10), s.ReadInteger("Top", 10));
    setWindowState(Qt::WindowNoState);
    // Only 2 is acted on. The 1 that SaveSettings writes for a minimized window gives a normal
    // window here.
    if (s.ReadInteger("WinState", 0) == 2)
        setWindowState(Qt::WindowMaximized);
    // The flag is added to the present state, so a maximized window that starts minimized is still
    // maximized when restored.
    if (s.ReadBool("Minimized", false))
        setWindowState(windowState() | Qt::WindowMinimized);
}

// A font 13 pixels high gives 1.0 and one of 26 gives 2.0; a 10-pixel font is held at 1.0, so
// sizes never shrink.
double TFTPMainForm::FontScale() const { return qMax(1.0, fontMetrics().height() / 13.0); }

// The first-start size, 625 x 440, was made for a 13-pixel font: it grows
// with the font in use, and is never narrower than the menu bar or a row of
// toolbars, nor wider than the screen.
QSize TFTPMainForm::DefaultWindowSize() const
{
    // With a 20-pixel font the scale is about 1.54, which makes 962 x 677 before the limits below
    // are applied.
    int width = qRound(625 * FontScale());
    width = qMax(width, menuBar()->sizeHint().width() + 16);
    // The three toolbars are looked up by name and used without a check, so they must be in
    // m_toolBars before the window settings are loaded.
    const int firstRow =
        m_toolBars.value("FileToolBar")->sizeHint().width() + m_toolBars.value("ScheduleToolBar")->sizeHint().width();
    width = qMax(width, qMax(firstRow, m_toolBars.value("FTPCommandToolBar")->sizeHint().width()) + 16);
    // The screen limit comes last and so wins over the minimums: 1366 available pixels allow at
    // most 1318.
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
    // Both arrays are read before either is applied, so a file cut short leaves the toolbars as
    // they were.
    if (in.status() != QDataStream::Ok)
        return;
    TCustomizeToolbarForm::RestoreLayout(ToolBars(), Actions(), layout);
    restoreState(state);
}

QString TFTPMainForm::SaveToolbarLayout()
{
    QByteArray blob;
    {
        QDataStream out(&blob, QIODevice::WriteOnly);
        // The order, state and then layout, is the file's format and must match the reads in
        // LoadToolbarLayout.
        out << saveState() << TCustomizeToolbarForm::SaveLayout(ToolBars());
    }
    return TextFile::WriteBytes(Platform::ProgramFile("ftpsettings.dat"), blob);
}

void TFTPMainForm::LoadSettings()
{
    TSettings s;
    const int leftWidth = s.ReadInteger("LeftPanelWidth", qRound(300 * FontScale()));
    const int topHeight = s.ReadInteger("TopPanelHeight", qRound(145 * FontScale()));
    // The second pane gets what the first leaves, but at least 100: a window 1000 wide with a
    // stored 300 asks for 300 and 700, and a stored 950 asks for 950 and 100.
    m_paneSplitter->setSizes({leftWidth, qMax(100, width() - leftWidth)});
    m_mainSplitter->setSizes({topHeight, qMax(100, height() - topHeight)});
    m_fileViewStyle = s.ReadInteger("FileViewStyle", 2);
    SetViewStyle(s.ReadInteger("ServerViewStyle", 2));
    m_shedulerForm->LoadSettings();
    const QPoint dropDefault = m_captionDlg->DefaultPosition();
    m_captionDlg->move(s.ReadInteger("CaptionDlg.Left", dropDefault.x()),
                       s.ReadInteger("CaptionDlg.Top", dropDefault.y()));
    // A stored value outside the four styles is pulled to the nearest one, so 7 becomes 3 and -1
    // becomes 0.
    m_fileViewStyle = qBound(0, s.ReadInteger("FileViewStyle", 2), 3);
    LogStartupStep("Set directory");
    SetLocalFolder(s.ReadString("FilePath", QDir::homePath()));
    LogStartupStep("Set directory OK");
    // Must come before the tray setting and ApplyEngineOptions, which both read m_options.
    m_options.Load(s);
    m_coolTrayIcon->SetMinimizeToTray(m_options.TrayBar);
    ApplyEngineOptions();
    m_statusForm->LoadSettings(s);
    LogStartupStep("Bookmarks");
    for (const QString& line : TextFile::ReadLines(Platform::ProgramFile("bookmarks.dat")))
        TLocalPaneOps::AppendBookmark(m_localPane->BookmarkMenu(), line);
    LogStartupStep("Bookmarks ok");
}

void TFTPMainForm::SaveSettings(QStringList* failures)
{
    // An empty reason means success and adds nothing. A caller that passes no list gets no report
    // of failures.
    auto failed = [failures](const QString& path, const QString& reason) {
        if (failures && !reason.isEmpty())
            *failures << QStringLiteral("\"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
    };
    TSettings s;
    const int state = isMaximized() ? 2 : isMinimized() ? 1 : 0;
    s.WriteInteger("WinState", state);
    // Size and place are stored only for a normal window, so closing it maximized or minimized
    // keeps the last normal ones for the next start.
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
        // While the main window is hidden, isVisible() is false for its toolbars as well. In that
        // case isHidden() decides, so bars the user left on are not saved as switched off.
        s.WriteBool("TB" + n + "Visible", bars[i]->isVisible() || (!isVisible() && !bars[i]->isHidden()));
    }
    failed(Platform::ProgramFile("ftpsettings.dat"), SaveToolbarLayout());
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
    QString reason;
    // Sync stands after the writes made through s, so its one result covers them all.
    if (!s.Sync(&reason))
        failed(TSettings::FilePath(), reason);
    UpdateStartupShortcut(m_options.AutoRun);
    TextFile::WriteLines(Platform::ProgramFile("bookmarks.dat"), TLocalPaneOps::Bookmarks(m_localPane->BookmarkMenu()),
                         &reason);
    failed(Platform::ProgramFile("bookmarks.dat"), reason);
}

void TFTPMainForm::ReportSaveFailures(const QStringList& failures)
{
    if (failures.isEmpty())
        return;
    Prompt().MessageBox("These files could not be written, so the changes kept in them are lost:\n\n" +
                            failures.join('\n') + "\n\nThe earlier version of each file is kept as it was.",
                        ErrorCaption, mbOk, miError);
}

void TFTPMainForm::UpdateStartupShortcut(bool autorun)
{
    const QString link = Platform::AutostartFolder() + "/Ruz IVE Darezi.desktop";
    // The old link goes first in either case: with autorun off none remains, and with it on the
    // new one points to the program's present path.
    if (QFile::exists(link))
        QFile::remove(link);
    if (autorun) {
        QDir().mkpath(Platform::AutostartFolder());
        Platform::CreateShortcut(QCoreApplication::applicationFilePath(),
                                 Platform::AutostartFolder() + "/Ruz IVE Darezi");
    }
}

void TFTPMainForm::ApplyEngineOptions()
{
    m_options.ApplyTransferChoices(*m_ftp);
    m_ftp->SetKeepAliveInterval(m_options.KeepAlive);
    // The whole policy is fetched, one field changed and the rest put back, so the session's other
    // reconnect settings survive.
    TReconnectPolicy reconnect = m_session->ReconnectPolicy();
    reconnect.Tries = m_options.ReconnectTries;
    m_session->SetReconnectPolicy(reconnect);
}
