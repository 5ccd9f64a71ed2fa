// The main window's command table: every command with its name, caption,
// shortcut, hint, icon and handler, and the menus and toolbars built from it.

#include "MainActions.h"

#include "Main.h"

#include "CustomCommands.h"
#include "Ftpcli.h"
#include "RemoteFileOps.h"
#include "ShedulerUnit.h"
#include "SiteManager.h"
#include "TaskExecutionForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QStyle>
#include <QToolBar>

using H = TMainActions::THandle;

// The three lists hold handles (pointers to the QAction fields of TMainActions), not actions, so
// they are constant data that can exist before CreateActions() makes an action. A handle yields
// its action only when applied to a TMainActions object, as AddTo() does with this->*h. The
// UpperCaseAction and LowerCaseAction entries rename remote files, while UpperCaseAction1 and
// LowerCaseAction1 are the name case choices of the "Transfer type" menu. The two pairs are easy
// to swap by mistake.
const std::initializer_list<H> TMainActions::ConnectionCommands = {
    &TMainActions::DirUpAction, &TMainActions::GoBackAction, &TMainActions::GoForwardAction,
    &TMainActions::UploadAction, &TMainActions::DisconnectAction, &TMainActions::FileFindAction,
    &TMainActions::SelectAllServerAction, &TMainActions::InvertSelectionServerAction,
    &TMainActions::CompareFoldersAction, &TMainActions::UploadFilesAction, &TMainActions::DownloadAction,
    &TMainActions::acMoveUp, &TMainActions::acLocalDeleteFile, &TMainActions::acMoveDown,
    &TMainActions::CompressAction, &TMainActions::DecompressAction, &TMainActions::RenameAction,
    &TMainActions::MkDirAction, &TMainActions::DelAction, &TMainActions::GetDirAction,
    &TMainActions::UpperCaseAction, &TMainActions::LowerCaseAction, &TMainActions::AsSentenceAction,
    &TMainActions::ViewAction, &TMainActions::EditHTMLAction, &TMainActions::ExecuteAction,
    &TMainActions::AttrAction, &TMainActions::PropertiesAction, &TMainActions::ScheduleUploadAction,
    &TMainActions::ScheduleDownloadAction, &TMainActions::ScheduleDeleteAction, &TMainActions::acScheduleRename,
    &TMainActions::DirectoryInfoAction, &TMainActions::PrintFilesAction, &TMainActions::RemoteSystemAction,
    &TMainActions::CommandActionAction, &TMainActions::CopyURLAction, &TMainActions::AutoTransferAction,
    &TMainActions::BinaryAction, &TMainActions::AsciiAction, &TMainActions::MultiThreadAction,
    &TMainActions::PassiveTransferAction, &TMainActions::NoCaseAction, &TMainActions::UpperCaseAction1,
    &TMainActions::LowerCaseAction1};

// Each entry here is also in ConnectionCommands, so a command such as DownloadAction stands in
// both lists. Code that goes through the lists in turn has to combine their conditions, or the
// later list overrides the earlier one. Keep the nesting when adding a command.
const std::initializer_list<H> TMainActions::SelectionCommands = {
    &TMainActions::DownloadAction, &TMainActions::acMoveDown, &TMainActions::DelAction,
    &TMainActions::DecompressAction, &TMainActions::RenameAction, &TMainActions::AttrAction,
    &TMainActions::PropertiesAction, &TMainActions::ViewAction, &TMainActions::EditHTMLAction,
    &TMainActions::ExecuteAction, &TMainActions::UpperCaseAction, &TMainActions::LowerCaseAction,
    &TMainActions::AsSentenceAction, &TMainActions::ScheduleDownloadAction, &TMainActions::ScheduleDeleteAction,
    &TMainActions::acScheduleRename};

// The narrowest list: its five entries are also in SelectionCommands and so in ConnectionCommands.
// RenameAction, for example, is found in all three, while DelAction stops at SelectionCommands
// because deleting works on several items.
const std::initializer_list<H> TMainActions::SingleItemCommands = {
    &TMainActions::DecompressAction, &TMainActions::RenameAction, &TMainActions::ViewAction,
    &TMainActions::EditHTMLAction, &TMainActions::ExecuteAction};

// Expands the command list macro ROVEVU_MAIN_ACTIONS with a helper that appends one field, so the
// result follows the order of the macro and a command added there shows up here by itself.
QList<QAction*> TMainActions::All() const
{
    // The fields are appended as they stand, with no test for null. Code that runs over the result
    // before CreateActions() has filled the fields must check each pointer, as Find() does.
    QList<QAction*> all;
#define ROVEVU_LIST_ACTION(n) all << n;
    ROVEVU_MAIN_ACTIONS(ROVEVU_LIST_ACTION)
#undef ROVEVU_LIST_ACTION
    return all;
}

// Looks a command up by the object name that CreateActions() sets, which is the spelling of its
// field, for example "DelAction". The comparison is case sensitive.
QAction* TMainActions::Find(const QString& name) const
{
    // The list is built anew on each call and searched from the front, which suits an occasional
    // lookup by name. Code that knows the command at compile time should use its handle.
    for (QAction* a : All())
        if (a && a->objectName() == name)
            return a;
    // An unknown name is not an error here. TFTPMainForm::Action() passes the null pointer on, so
    // its callers have to test for it.
    return nullptr;
}

// Fills a menu in the order of the handles. The actions are read from the fields at this moment,
// so CreateActions() must have run before. A menu does not take ownership of an action added this
// way, which lets one action sit in several menus and toolbars and show the same state in each.
void TMainActions::AddTo(QMenu& menu, std::initializer_list<THandle> handles) const
{
    for (THandle h : handles) {
        // Separator marks a gap and names no command, so it has to be recognised before the handle
        // is applied to this object.
        if (h == Separator)
            menu.addSeparator();
        else
            menu.addAction(this->*h);
    }
}

// The same walk for a toolbar. It is a second overload because QMenu and QToolBar each have their
// own addSeparator(), which their common base QWidget lacks.
void TMainActions::AddTo(QToolBar& bar, std::initializer_list<THandle> handles) const
{
    // An empty handle list is valid and leaves the bar without buttons, which is how
    // CreateToolBars() makes "CustomToolBar".
    for (THandle h : handles) {
        if (h == Separator)
            bar.addSeparator();
        else
            bar.addAction(this->*h);
    }
}

namespace {

// Small icons of our own for commands the style has none for: 'c' copy
// (two pages), 'm' move (a page and an arrow), 'r' rename (a text and its
// caret), 'e' edit (a page with lines and a pen).
QIcon DrawnIcon(char kind)
{
    // The coordinates below are pixels in this 32 by 32 square, with y growing downwards.
    QPixmap pm(32, 32);
    // A new pixmap has undefined contents, so it must be cleared before painting or the area
    // around the shapes would show leftovers.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x3a, 0x60), paper(0xfa, 0xfb, 0xfd), accent(0x2f, 0x7d, 0xd1);
    // Sets both pen and brush before drawing, so a page looks the same whatever was drawn before
    // it. Both stay set afterwards, so the code that follows a page has to choose its own pen for
    // accent strokes.
    auto page = [&](const QRectF& r) {
        p.setPen(QPen(ink, 2));
        p.setBrush(paper);
        p.drawRect(r);
    };
    switch (kind) {
    case 'c':
        // The order gives the overlap: the first page covers x 4 to 20 and y 3 to 23, the second x
        // 12 to 28 and y 9 to 29. The second is filled with the paper colour and hides the shared
        // corner, so it appears to lie in front.
        page(QRectF(4, 3, 16, 20));
        page(QRectF(12, 9, 16, 20));
        break;
    case 'm': {
        page(QRectF(3, 6, 14, 20));
        p.setPen(QPen(accent, 3));
        // The shaft ends at x 27, inside the arrow head that spans x 22 to 30, so no gap shows
        // between them.
        p.drawLine(QPointF(14, 16), QPointF(27, 16));
        p.setBrush(accent);
        // Without this the 3 pixel pen of the shaft would also outline the head and make it larger
        // than its three points.
        p.setPen(Qt::NoPen);
        p.drawPolygon(QPolygonF({QPointF(30, 16), QPointF(22, 9), QPointF(22, 23)}));
        break;
    }
    case 'r': {
        p.setPen(QPen(ink, 2));
        p.setBrush(paper);
        p.drawRect(QRectF(2, 8, 28, 16));
        QFont f = p.font();
        // A size in pixels keeps the letters in proportion to the fixed square. A point size would
        // change with the screen resolution and could outgrow the box.
        f.setPixelSize(13);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(4, 8, 18, 16), Qt::AlignCenter, "ab");
        p.setPen(QPen(accent, 2));
        // The caret stands at x 24, right of the text area that ends at x 22, and runs from y 5 to
        // 27, so it sticks out above and below the box that spans y 8 to 24.
        p.drawLine(QPointF(24, 5), QPointF(24, 27));
        break;
    }
    // Handles 'e' and also a letter without a case of its own, so an unknown kind still gives a
    // visible icon.
    default: {
        page(QRectF(5, 3, 18, 24));
        p.setPen(QPen(ink, 1.5));
        // Draws four lines of text, at y 9, 13, 17 and 21, inside the page that spans y 3 to 27.
        for (int y = 9; y <= 21; y += 4)
            p.drawLine(QPointF(9, y), QPointF(19, y));
        p.setPen(QPen(accent, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(17, 27), QPointF(29, 13));
        break;
    }
    }
    // Painting has to be finished before the pixmap is handed to QIcon, because p would otherwise
    // still be active on it while it is copied.
    p.end();
    return QIcon(pm);
}

// Checkable rows keep an on/off state. Whether they act as single switches or as one choice out of
// several is decided by the groups at the end of CreateActions().
enum TKind { Plain, Checkable };
// SP_CustomBase is where Qt's range for custom pixmaps starts, so it equals none of the built-in
// icons and can serve as "no icon". Zero could not, since it is a real standard pixmap.
constexpr QStyle::StandardPixmap NoIcon = QStyle::SP_CustomBase;

// One command as plain data, filled by position. Trailing fields may be left out and take their
// defaults: the InternetConnectAction row ends after its hint and so has no icon, is Plain and has
// no handler. A row that needs a handler must spell out Icon, Drawn and Kind before it. The texts
// must not be null, because CreateActions() reads their first character.
struct TActionRow {
    H Handle;
    const char* Name;
    const char* Caption;
    const char* Shortcut; // "" for none
    const char* Hint;     // "" for none
    QStyle::StandardPixmap Icon = NoIcon;
    char Drawn = 0; // a DrawnIcon kind, 0 for none
    TKind Kind = Plain;
    // Runs when the command is triggered; nullptr when a subsystem connects
    // the command itself (projects, archive wizards, dial-up).
    void (*Handler)(TFTPMainForm&) = nullptr;
};

// Supplies the first two fields of a row from one word, the handle and the same word as text, so
// they cannot drift apart. Renaming a field therefore also changes the name under which Find()
// knows the command.
#define ROW(n) &TMainActions::n, #n

} // namespace

// Turns the table into QAction objects, stores them in m_actions, then numbers and groups those
// that form a choice. It must run before CreateMenus() and CreateToolBars(), which read the stored
// actions.
void TFTPMainForm::CreateActions()
{
    using W = TFTPMainForm;
    using S = QStyle;
    // The handlers are lambdas without captures, as a plain function pointer requires, and get the
    // window as their argument. Being written inside a member function, they may use private
    // members such as m_siteManager. Those pointers are read when a command is triggered, not
    // here, so the subsystems may be created after this method but must exist before a command can
    // fire.
    static const TActionRow table[] = {
        // File
        {ROW(ConnectAction), "Easy connect", "Ctrl+E", "Easy connect", NoIcon, 0, Plain,
         [](W& w) { w.Easyconnect1Click(); }},
        {ROW(QuickConnectAction), "Quick connect", "Ctrl+C", "Quick connect", S::SP_DriveNetIcon, 0, Plain,
         [](W& w) { w.ConnectButtonClick(); }},
        {ROW(DisconnectAction), "Disconnect", "Ctrl+D", "Disconnect", S::SP_DialogCloseButton, 0, Plain,
         [](W& w) { w.QuitButtonClick(); }},
        {ROW(AbortConnectionAction), "Abort connection", "", "Abort connection", S::SP_BrowserStop, 0, Plain,
         [](W& w) { w.AbortButtonClick(); }},
        {ROW(InternetConnectAction), "Connect to internet", "", "Connect to internet"},
        {ROW(InternetDisconnectAction), "Disconnect internet", "", "Disconnect internet"},
        {ROW(ExitAction), "Exit", "Alt+F4", "Exit", NoIcon, 0, Plain, [](W& w) { w.close(); }},
        // Servers
        {ROW(NewServerFolderAction), "New folder", "", "Create new server folder", S::SP_FileDialogNewFolder, 0,
         Plain, [](W& w) { w.m_siteManager->NewFolder(); }},
        {ROW(AddServerWizAction), "Add server wizard", "", "Add server wizard", NoIcon, 0, Plain,
         [](W& w) { w.AddServerWizard(); }},
        {ROW(AddServerAction), "Add server", "", "Add new server", NoIcon, 0, Plain,
         [](W& w) { w.m_siteManager->AddServer(); }},
        {ROW(EditServerAction), "Edit server", "", "Edit selected server", NoIcon, 0, Plain,
         [](W& w) { w.m_siteManager->EditServer(); }},
        {ROW(DelServerAction), "Delete server", "", "Delete selected server", NoIcon, 0, Plain,
         [](W& w) { w.m_siteManager->DeleteServer(); }},
        // Project: the project pane connects these.
        {ROW(NewProjectAction), "New project", "", ""},
        {ROW(CreateProjectFolderAction), "Create folder", "", ""},
        {ROW(AddProjectFolderAction), "Add folder", "", ""},
        {ROW(AddProjFileAction), "Add file", "", ""},
        {ROW(EditProjFileAction), "Edit selected", "", ""},
        {ROW(DelProjFileAction), "Delete selected item", "", ""},
        {ROW(UploadAction), "Upload project", "", "Upload project on server"},
        // Local
        {ROW(UploadFilesAction), "Upload files", "F5", "Upload selected files on server", S::SP_ArrowUp, 0, Plain,
         [](W& w) { w.UploadFilesActionExecute(); }},
        {ROW(acMoveUp), "Move to server", "Ctrl+F6", "Upload files/folders and delete local copy", NoIcon, 0, Plain,
         [](W& w) { w.acMoveUpExecute(); }},
        {ROW(CompressAction), "Compress and upload", "", "Compress selected files into zip archeve and upload"},
        {ROW(acLocalOneLavelUp), "Directory up", "", "One lavel up", S::SP_FileDialogToParent, 0, Plain,
         [](W& w) { w.m_localOps->acLocalOneLavelUpExecute(); }},
        {ROW(acMakeDirectory), "Make a new folder", "", "Make a new folder", S::SP_FileDialogNewFolder, 0, Plain,
         [](W& w) { w.m_localOps->acMakeDirectoryExecute(); }},
        {ROW(acCopyToFolder), "Copy to folder", "", "Copy to folder", NoIcon, 'c', Plain,
         [](W& w) { w.m_localOps->acCopyToFolderExecute(); }},
        {ROW(acMoveToFolder), "Move to folder", "", "Move to folder", NoIcon, 'm', Plain,
         [](W& w) { w.m_localOps->acMoveToFolderExecute(); }},
        {ROW(acLocalRename), "Rename this file/folder", "", "Rename this file/folder", NoIcon, 'r', Plain,
         [](W& w) { w.m_localOps->acLocalRenameExecute(); }},
        {ROW(acLocalDeleteFile), "Delete this file/folder", "", "Delete this file/folder", S::SP_TrashIcon, 0, Plain,
         [](W& w) { w.m_localOps->acLocalDeleteFileExecute(); }},
        {ROW(acLocalEditFile), "Edit with Dur EDAD Erudoz", "", "Edit with Dur EDAD Erudoz", NoIcon, 'e', Plain,
         [](W& w) { w.m_localOps->acLocalEditFileExecute(); }},
        // Remote
        {ROW(DirUpAction), "Directory Up", "Alt+Backspace", "Directory up", S::SP_FileDialogToParent, 0, Plain,
         [](W& w) { w.m_session->FolderUp(); }},
        {ROW(GoBackAction), "Back", "", "Go back", S::SP_ArrowBack, 0, Plain, [](W& w) { w.m_session->Back(); }},
        {ROW(GoForwardAction), "Go forward", "", "Go Forward", S::SP_ArrowForward, 0, Plain,
         [](W& w) { w.m_session->Forward(); }},
        {ROW(GetDirAction), "Reread files list", "Ctrl+R", "Reread files list", S::SP_BrowserReload, 0, Plain,
         [](W& w) { w.m_session->ReadList(); }},
        {ROW(DownloadAction), "Download files", "Ctrl+F5", "Download files from server", S::SP_ArrowDown, 0, Plain,
         [](W& w) { w.DownloadActionExecute(); }},
        {ROW(acMoveDown), "Move from server", "Shift+F6", "Download and delete selected files/folders from server",
         NoIcon, 0, Plain, [](W& w) { w.acMoveDownExecute(); }},
        {ROW(DecompressAction), "Download and decompress", "", "Download zip archive and decompress"},
        {ROW(MkDirAction), "Make a new folder", "F7", "", NoIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->MkDirButtonClick(); }},
        {ROW(RenameAction), "Rename file", "F6", "", NoIcon, 0, Plain, [](W& w) { w.m_remoteOps->RenameBtnClick(); }},
        {ROW(DelAction), "Delete files", "F8", "", S::SP_TrashIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->DelBtnClick(); }},
        {ROW(UpperCaseAction), "UPPER CASE", "", "", NoIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->UPPERCASE2Click(); }},
        {ROW(LowerCaseAction), "lower case", "", "", NoIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->lowercase2Click(); }},
        {ROW(AsSentenceAction), "As sentence", "", "", NoIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->Assentence1Click(); }},
        {ROW(ViewAction), "View file", "Ctrl+F3", "", NoIcon, 0, Plain,
         [](W& w) { w.m_viewCommands->ViewButtonClick(); }},
        {ROW(EditHTMLAction), "Edit with Dur EDAD Erudoz", "Ctrl+F4", "", NoIcon, 0, Plain,
         [](W& w) { w.m_viewCommands->EditHTMLActionExecute(); }},
        {ROW(ExecuteAction), "Execute file", "", "", NoIcon, 0, Plain,
         [](W& w) { w.m_viewCommands->ExecuteButtonClick(); }},
        {ROW(AttrAction), "File permissions (CHMOD)", "", "", NoIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->AttrButtonClick(); }},
        {ROW(PropertiesAction), "File/Folder Properties", "Alt+Return", "", NoIcon, 0, Plain,
         [](W& w) { w.m_remoteOps->PropertiesButtonClick(); }},
        // Edit
        {ROW(FileFindAction), "File find on remote server", "", "", NoIcon, 0, Plain,
         [](W& w) { w.FindFilesButtonClick(); }},
        {ROW(SelectAllServerAction), "Select all on server", "", "", NoIcon, 0, Plain,
         [](W& w) { w.SelectAll1Click(); }},
        {ROW(InvertSelectionServerAction), "Invert selection on server", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Invertselection1Click(); }},
        {ROW(SelectAllLocalAction), "Select all local items", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Selectalllocalitems1Click(); }},
        {ROW(InvertSelectionLocalAction), "Invert selection on local computer", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Invertselectiononlocalcomputer1Click(); }},
        {ROW(CompareFoldersAction), "Compare folders", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Comparefolders1Click(); }},
        // Schedule
        {ROW(FTPSchedulerAction), "&FTP Scheduler", "", "Show FTP Scheduler", NoIcon, 0, Checkable,
         [](W& w) { w.ShowScheduler(); }},
        {ROW(ScheduleUploadAction), "S&chedule for upload", "", "Schedule selected files for upload to FTP server",
         NoIcon, 0, Plain, [](W& w) { w.ScheduleSelection(taUpload); }},
        {ROW(ScheduleDownloadAction), "&Schedule for download", "",
         "Schedule selected files for download from FTP server", NoIcon, 0, Plain,
         [](W& w) { w.ScheduleSelection(taDownload); }},
        {ROW(ScheduleDeleteAction), "Sc&hedule for delete files", "", "Schedule for delete files on ftp server",
         NoIcon, 0, Plain, [](W& w) { w.ScheduleSelection(taDelete); }},
        {ROW(acScheduleRename), "Schedule for rename files", "", "Schedule for rename files", NoIcon, 0, Plain,
         [](W& w) { w.ScheduleSelection(taRename); }},
        {ROW(TastExecutionStatusAction), "&Task Execution Status", "", "Show task execution status window", NoIcon,
         0, Plain, [](W& w) { w.ShowTaskExecution(); }},
        // Tools
        {ROW(DirectoryInfoAction), "Directory info", "", "", NoIcon, 0, Plain, [](W& w) { w.DirInfoButtonClick(); }},
        {ROW(PrintFilesAction), "Print files list", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Printfileslist1Click(); }},
        {ROW(CopyURLAction), "Copy URL to clipboard", "", "", NoIcon, 0, Plain, [](W& w) { w.CopyURL1Click(); }},
        {ROW(RemoteSystemAction), "Remote system", "", "Information about remote system", NoIcon, 0, Plain,
         [](W& w) { w.m_customCommands->Remotesystem1Click(); }},
        {ROW(CommandActionAction), "Custom command", "", "Remote server custom command", NoIcon, 0, Plain,
         [](W& w) { w.m_customCommands->Sendcommand1Click(); }},
        {ROW(AddMyCommandAction), "Add my command", "", "Add new command", NoIcon, 0, Plain,
         [](W& w) { w.m_customCommands->Add1Click(); }},
        {ROW(RemoveMyCommandAction), "Remove my command", "", "Remove my command", NoIcon, 0, Plain,
         [](W& w) { w.m_customCommands->Remove1Click(); }},
        {ROW(WinExplorerAction), "Windows Explorer", "", "Open the folder in the file manager", S::SP_DirOpenIcon, 0,
         Plain, [](W& w) { w.m_localOps->WindowsExplorer1Click(); }},
        // Transfer type
        {ROW(AutoTransferAction), "Auto", "", "", NoIcon, 0, Checkable, [](W& w) { w.m_mode.Auto = true; }},
        {ROW(BinaryAction), "Binary", "", "", NoIcon, 0, Checkable, [](W& w) { w.ChooseFixedType(true); }},
        {ROW(AsciiAction), "ASCII", "", "", NoIcon, 0, Checkable, [](W& w) { w.ChooseFixedType(false); }},
        // The check marks of these two follow the engine, not the click.
        {ROW(MultiThreadAction), "Multi threaded", "", "", NoIcon, 0, Checkable,
         [](W& w) {
             // A checkable action changes its state before it sends triggered, so isChecked()
             // already gives the state the user asked for. The refresh then sets the mark by what
             // the engine reports.
             w.m_ftp->SetMultiThreaded(w.m_actions.MultiThreadAction->isChecked());
             w.RefreshTransferChecks();
         }},
        {ROW(PassiveTransferAction), "Passive", "", "", NoIcon, 0, Checkable,
         [](W& w) {
             // As with "Multi threaded", the new check state is the request and the refresh
             // afterwards has the last word on the mark.
             w.m_ftp->SetPassive(w.m_actions.PassiveTransferAction->isChecked());
             w.RefreshTransferChecks();
         }},
        {ROW(NoCaseAction), "No case", "", "", NoIcon, 0, Checkable},
        {ROW(UpperCaseAction1), "Upper case", "", "", NoIcon, 0, Checkable},
        {ROW(LowerCaseAction1), "Lower case", "", "", NoIcon, 0, Checkable},
        // Options
        {ROW(OptionsAction), "Ftp client option", "", "Ftp client option", NoIcon, 0, Plain,
         [](W& w) { w.OptionsActionExecute(); }},
        {ROW(CustomizeAction), "Customize toolbar", "", "Customize toolbar buttons", NoIcon, 0, Plain,
         [](W& w) { w.CustomizeActionExecute(); }},
        {ROW(StandartStyleAction), "Standart style", "", "Standart style menu", NoIcon, 0, Checkable,
         [](W&) { QApplication::setStyle("Windows"); }},
        {ROW(XPStyleAction), "XP Style", "", "XP Style menu", NoIcon, 0, Checkable,
         [](W&) { QApplication::setStyle("Fusion"); }},
        {ROW(MenuShadowAction), "Menu shadows", "", "Show menu shadows", NoIcon, 0, Checkable,
         [](W& w) {
             // The window flag is a negative one: checking "Menu shadows" clears
             // NoDropShadowWindowHint, unchecking sets it. The search covers nested children too,
             // so submenus of the menu bar's menus are included.
             const bool shadow = w.m_actions.MenuShadowAction->isChecked();
             for (QMenu* m : w.menuBar()->findChildren<QMenu*>())
                 m->setWindowFlag(Qt::NoDropShadowWindowHint, !shadow);
         }},
        // Alt+F4 belongs to Exit, so "As report" takes the next free key.
        {ROW(AsIconAction), "As Icon", "Alt+F1", "", NoIcon, 0, Checkable, [](W& w) { w.SetViewStyle(0); }},
        {ROW(AsSmallIconAction), "As small  icon", "Alt+F2", "", NoIcon, 0, Checkable,
         [](W& w) { w.SetViewStyle(1); }},
        {ROW(AsListAction), "As list", "Alt+F3", "", NoIcon, 0, Checkable, [](W& w) { w.SetViewStyle(2); }},
        {ROW(AsReportAction), "As report", "Alt+F5", "", NoIcon, 0, Checkable, [](W& w) { w.SetViewStyle(3); }},
        // Messages
        {ROW(ClearMessagesAction), "Clear all messages", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Clearmessages1Click(); }},
        {ROW(SaveMessagesAction), "Save messages to file", "", "", NoIcon, 0, Plain,
         [](W& w) { w.Savemessages1Click(); }},
        // Help
        {ROW(HelpAction), "Help", "F1", "How to use Ruz IVE Darezi", NoIcon, 0, Plain,
         [](W&) { OpenSite("products.php?product=8"); }},
        {ROW(TipsOfDayAction), "Tips of Day", "", "Show Tips of Day", NoIcon, 0, Plain,
         [](W& w) { w.TipsOfDayActionExecute(); }},
        {ROW(HomePageAction), "Home Page", "", "", NoIcon, 0, Plain, [](W&) { OpenSite(QString()); }},
        {ROW(MailAction), "E-Mail", "", "Mail to developer", NoIcon, 0, Plain, [](W&) { MailSupport(); }},
        {ROW(AboutAction), "About Ruz IVE Darezi", "", "", NoIcon, 0, Plain, [](W& w) { w.AboutActionExecute(); }},
    };

    // The standard icons are fetched once, from the style in force now. The pointer must not be
    // kept beyond this method, because QApplication::setStyle(), called by the two style commands,
    // deletes the style it replaces.
    const QStyle* st = QApplication::style();
    // Traced for DelAction: the caption is "Delete files", the object name "DelAction" and the
    // shortcut F8. Its empty hint leaves status tip and tool tip alone, the trash icon comes from
    // the style, the action is not checkable, and triggering it calls DelBtnClick().
    for (const TActionRow& row : table) {
        // The window is the parent and so owns the action. Menus and toolbars only refer to it.
        auto* a = new QAction(QString::fromLatin1(row.Caption), this);
        a->setObjectName(QString::fromLatin1(row.Name));
        // An empty text begins with the terminating zero, so this test is false for "" and the
        // action gets no shortcut.
        if (*row.Shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(row.Shortcut)));
        // Without a hint the tool tip falls back to the caption, as QAction does by default, and
        // the status bar shows nothing for the command.
        if (*row.Hint) {
            a->setStatusTip(QString::fromLatin1(row.Hint));
            a->setToolTip(QString::fromLatin1(row.Hint));
        }
        // A standard icon takes precedence. The Drawn letter counts only in a row whose Icon is
        // NoIcon.
        if (row.Icon != NoIcon)
            a->setIcon(st->standardIcon(row.Icon));
        else if (row.Drawn)
            a->setIcon(DrawnIcon(row.Drawn));
        a->setCheckable(row.Kind == Checkable);
        // Rows without a handler get no connection here. The lambda copies just the function
        // pointer, and with the window as context object the connection ends when the window is
        // destroyed. The checked argument of the signal is dropped, so handlers that need the
        // state read it from the action.
        if (row.Handler)
            connect(a, &QAction::triggered, this, [this, fn = row.Handler] { fn(*this); });
        // Fills the field the handle points to. From here on the command can be reached as
        // m_actions.DelAction, through AddTo() and through Find().
        m_actions.*row.Handle = a;
        addAction(a); // shortcuts work while menus and toolbars are hidden
    }
    // Stores the style number with each view command. These numbers have to agree with the table's
    // handlers, which call SetViewStyle() with 0 for "As Icon" up to 3 for "As report", so the
    // order of ViewStyles matters. The initial value 2 of m_serverViewStyle is "As list" in this
    // numbering.
    for (int i = 0; i < 4; ++i)
        m_actions[TMainActions::ViewStyles[i]]->setData(i);
    // The transfer types are numbered 0 for Auto, 1 for Binary and 2 for ASCII. This is separate
    // from the argument of ChooseFixedType(), where true means Binary and false ASCII.
    m_actions.AutoTransferAction->setData(0);
    m_actions.BinaryAction->setData(1);
    m_actions.AsciiAction->setData(2);

    const TMainActions& A = m_actions;
    // Makes the given actions exclusive, so checking one unchecks the others. Choosing the one
    // already checked leaves it checked but still triggers it, so a second click on "Binary" calls
    // ChooseFixedType(true) again. No action is checked here, so the starting choice has to be set
    // elsewhere. Checkable commands outside the four groups, such as "Passive" and "Menu shadows",
    // stay independent switches.
    auto group = [this](std::initializer_list<QAction*> actions) {
        auto* g = new QActionGroup(this);
        g->setExclusive(true);
        for (QAction* a : actions)
            g->addAction(a);
    };
    group({A.AutoTransferAction, A.BinaryAction, A.AsciiAction});
    // These three have no handler, so their check marks are the only record of the choice in this
    // table. Leaving the group out would allow two name cases to be checked at once.
    group({A.NoCaseAction, A.UpperCaseAction1, A.LowerCaseAction1});
    group({A.StandartStyleAction, A.XPStyleAction});
    group({A.AsIconAction, A.AsSmallIconAction, A.AsListAction, A.AsReportAction});
}

#undef ROW

// Builds the menu bar from the actions made by CreateActions(). Since the actions are shared with
// the toolbars, enabling, disabling or checking one shows in both places without further work.
void TFTPMainForm::CreateMenus()
{
    using A = TMainActions;
    constexpr H _ = A::Separator;
    QMenuBar* bar = menuBar();
    bar->setObjectName("ActionMainMenuBar1");
    const A& a = m_actions;
    // The menu bar owns the menus it creates, so most of them are filled at once without keeping a
    // pointer. The letter after "&" opens a menu with Alt and differs in each of the twelve:
    // "Sche&dule" uses D because S belongs to "Servers", and "Tr&ansfer type" uses A because T
    // belongs to "Tools". A new menu needs a free letter.
    a.AddTo(*bar->addMenu("&File"), {&A::ConnectAction, &A::QuickConnectAction, &A::DisconnectAction,
                                     &A::AbortConnectionAction, _, &A::InternetConnectAction,
                                     &A::InternetDisconnectAction, _, &A::ExitAction});
    a.AddTo(*bar->addMenu("&Servers"), {&A::NewServerFolderAction, &A::AddServerWizAction, &A::AddServerAction,
                                        &A::EditServerAction, &A::DelServerAction});
    a.AddTo(*bar->addMenu("&Project"), {&A::NewProjectAction, &A::CreateProjectFolderAction,
                                        &A::AddProjectFolderAction, &A::AddProjFileAction, &A::EditProjFileAction,
                                        &A::DelProjFileAction, _, &A::UploadAction});
    a.AddTo(*bar->addMenu("&Local"), {&A::UploadFilesAction, &A::acMoveUp, &A::CompressAction, _,
                                      &A::acLocalOneLavelUp, &A::acMakeDirectory, &A::acCopyToFolder,
                                      &A::acMoveToFolder, &A::acLocalRename, &A::acLocalDeleteFile,
                                      &A::acLocalEditFile});
    a.AddTo(*bar->addMenu("&Remote"),
            {&A::DirUpAction, &A::GoBackAction, &A::GoForwardAction, &A::GetDirAction, _, &A::DownloadAction,
             &A::acMoveDown, &A::DecompressAction, _, &A::MkDirAction, &A::RenameAction, &A::DelAction,
             &A::UpperCaseAction, &A::LowerCaseAction, &A::AsSentenceAction, _, &A::ViewAction,
             &A::EditHTMLAction, &A::ExecuteAction, _, &A::AttrAction, &A::PropertiesAction});
    a.AddTo(*bar->addMenu("&Edit"), {&A::FileFindAction, _, &A::SelectAllServerAction,
                                     &A::InvertSelectionServerAction, &A::SelectAllLocalAction,
                                     &A::InvertSelectionLocalAction, _, &A::CompareFoldersAction});
    a.AddTo(*bar->addMenu("Sche&dule"), {&A::FTPSchedulerAction, _, &A::ScheduleUploadAction,
                                         &A::ScheduleDownloadAction, &A::ScheduleDeleteAction, &A::acScheduleRename,
                                         _, &A::TastExecutionStatusAction});
    // The pointer is kept because this menu is filled in stages: the first commands, the "My
    // command" submenu, then a separator and "Windows Explorer". Entries appear in the order of
    // the calls, so moving a stage moves its entries.
    QMenu* tools = bar->addMenu("&Tools");
    a.AddTo(*tools, {&A::DirectoryInfoAction, &A::PrintFilesAction, &A::CopyURLAction, _, &A::RemoteSystemAction,
                     &A::CommandActionAction});
    QMenu* myCommand = tools->addMenu("My command");
    myCommand->setObjectName("Mycommand1");
    // The submenu here and m_commandMenu below are two separate menus that offer the same two
    // actions. An entry added to one does not appear in the other.
    a.AddTo(*myCommand, {&A::AddMyCommandAction, &A::RemoveMyCommandAction});
    // The user's commands follow these three entries in the remote list's
    // pop-up menu (abServer, built with the remote file operations).
    m_commandMenu = new QMenu("My command", this);
    m_commandMenu->setObjectName("Command2");
    a.AddTo(*m_commandMenu, {&A::AddMyCommandAction, &A::RemoveMyCommandAction});
    // The separator is itself an action. Its object name lets code tell this fixed divider from
    // the entries after it.
    m_commandMenu->addSeparator()->setObjectName("N1");
    a.AddTo(*tools, {_, &A::WinExplorerAction});
    QMenu* transferType = bar->addMenu("Tr&ansfer type");
    // "Multi threaded" and "Passive" show the engine's settings, which other
    // code may change: look again whenever the menu opens.
    connect(transferType, &QMenu::aboutToShow, this, [this] { RefreshTransferChecks(); });
    // The separators only divide the menu for the eye: a choice of three, two independent
    // switches, and another choice of three. What excludes what is decided by the groups in
    // CreateActions(), so moving a command here does not change its behaviour.
    a.AddTo(*transferType, {&A::AutoTransferAction, &A::BinaryAction, &A::AsciiAction, _, &A::MultiThreadAction,
                            &A::PassiveTransferAction, _, &A::NoCaseAction, &A::UpperCaseAction1,
                            &A::LowerCaseAction1});
    // Also filled in stages, so the style submenu lands between "Customize toolbar" and the view
    // commands.
    QMenu* options = bar->addMenu("&Options");
    a.AddTo(*options, {&A::OptionsAction, &A::CustomizeAction});
    QMenu* style = options->addMenu("O&rv FTP Client Style");
    a.AddTo(*style, {&A::StandartStyleAction, &A::XPStyleAction, _, &A::MenuShadowAction});
    a.AddTo(*options, {_, &A::AsIconAction, &A::AsSmallIconAction, &A::AsListAction, &A::AsReportAction});
    a.AddTo(*bar->addMenu("&Messages"), {&A::ClearMessagesAction, &A::SaveMessagesAction});
    a.AddTo(*bar->addMenu("&Help"),
            {&A::HelpAction, &A::TipsOfDayAction, &A::HomePageAction, &A::MailAction, _, &A::AboutAction});
}

// Creates the toolbars in three rows: File and Schedule, then FTP Command, then Project and
// Custom. The order of the calls and the breaks between them give this first arrangement. Like the
// menus, the bars need the actions of CreateActions().
void TFTPMainForm::CreateToolBars()
{
    using A = TMainActions;
    constexpr H _ = A::Separator;
    auto make = [this](const char* name, const char* title, std::initializer_list<H> actions) {
        QToolBar* tb = addToolBar(title);
        // QMainWindow identifies toolbars by object name when it saves or restores their layout,
        // so the name must be unique and stay the same. It is also the key in m_toolBars, where a
        // second bar with the same name would replace the first entry.
        tb->setObjectName(name);
        tb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_actions.AddTo(*tb, actions);
        m_toolBars.insert(name, tb);
        return tb;
    };
    make("FileToolBar", "File", {&A::QuickConnectAction, &A::DisconnectAction, &A::AbortConnectionAction});
    make("ScheduleToolBar", "Schedule",
         {&A::FTPSchedulerAction, _, &A::ScheduleUploadAction, &A::ScheduleDownloadAction, &A::ScheduleDeleteAction,
          &A::acScheduleRename, _, &A::TastExecutionStatusAction});
    // Starts a new row, so the next toolbar goes below File and Schedule instead of beside them.
    addToolBarBreak();
    make("FTPCommandToolBar", "FTP Command",
         {&A::UploadFilesAction, &A::DownloadAction, _, &A::GetDirAction, &A::DelAction, &A::MkDirAction});
    addToolBarBreak();
    // Hidden at the start. Hiding it explicitly matters, because a child that was never hidden
    // appears together with the window. Its commands remain available in the "Project" menu.
    make("ProjectToolBar", "Project",
         {&A::NewProjectAction, &A::CreateProjectFolderAction, &A::AddProjectFolderAction, &A::AddProjFileAction,
          &A::EditProjFileAction, &A::DelProjFileAction, &A::UploadAction})
        ->setVisible(false);
    // Begins without buttons and hidden, yet it is entered in m_toolBars like the others and so
    // can be found there by name.
    make("CustomToolBar", "Custom", {})->setVisible(false);
}
