/*
 * Carries out the commands on the remote list: delete, rename, new folder, permissions and
 * properties. A command asks through a dialog or prompt, sets its names on the host's shared
 * TFtpClient, calls the operation and then has the session read the list again. HostFileName and
 * LocalFileName are shared state, so they must be set right before the operation that uses them.
 * Deletion recurses between DeleteEntries and DeleteRemoteFolder for as long as the progress
 * window is visible. The dialogs are created once and reused.
 */
#include "RemoteFileOps.h"

#include "ConfirmDeleteForm.h"
#include "DeletingForm.h"
#include "NameCaseText.h"
#include "PermissionsForm.h"
#include "ManyFilePropForm.h"
#include "OneFilePropertiesForm.h"

#include "CheckedRemoteWalk.h"
#include "Ftpcli.h"
#include "Paths.h"
#include "Prompt.h"
#include "RemoteSession.h"
#include "SessionHost.h"

#include <QLabel>

namespace {

const QString ErrorCaption = QStringLiteral("Error!");
const QString NameLineBreak = QStringLiteral("The name holds a line break (CR or LF); nothing was sent");
const QString CommandLineBreak = QStringLiteral("The command holds a line break (CR or LF); nothing was sent");

} // namespace

TRemoteFileOps::TRemoteFileOps(ISessionHost& host, TRemoteSession& session, QWidget* dialogParent)
    : m_host(host)
    , m_session(session)
    , m_parent(dialogParent)
    , m_confirm(new TConfirmDeleteForm(dialogParent))
    , m_deleting(new TDeletingForm(dialogParent))
    , m_permissions(new TPermissionsForm(dialogParent))
    , m_oneProps(new TOneFilePropertiesForm(dialogParent))
    , m_manyProps(new TManyFilePropForm(dialogParent))
{
    m_permissions->OnHelp = [this](int page) {
        if (OnHelp)
            OnHelp(page);
    };
    m_oneProps->OnRename = [this](const QString& oldName, const QString& newName) {
        // RenameItem only checks and stores the names. When it fails nothing has been sent, so the
        // form keeps its current name.
        if (!RenameItem(oldName, newName))
            return false;
        const bool ok = m_host.RuzIveDarezi().Ren();
        m_session.ReadList();
        const RemoteListModel& list = m_host.ServerFiles();
        for (int r = 0; r < list.RowCount(); ++r)
            if (list.Caption(r).compare(newName, Qt::CaseInsensitive) == 0) {
                m_host.SelectRemoteRows({r});
                break;
            }
        return ok;
    };
    m_oneProps->OnChangePermissions = [this] { AttrButtonClick(); };
}

TRemoteFileOps::~TRemoteFileOps()
{
    // The callbacks of two of these windows capture this object, so the windows must not outlive
    // it, even if their parent does.
    delete m_confirm.data();
    delete m_deleting.data();
    delete m_permissions.data();
    delete m_oneProps.data();
    delete m_manyProps.data();
}

TConfirmDeleteForm& TRemoteFileOps::ConfirmDeleteForm() { return *m_confirm; }
TDeletingForm& TRemoteFileOps::DeletingForm() { return *m_deleting; }
TPermissionsForm& TRemoteFileOps::PermissionsForm() { return *m_permissions; }
TOneFilePropertiesForm& TRemoteFileOps::OneFilePropertiesForm() { return *m_oneProps; }
TManyFilePropForm& TRemoteFileOps::ManyFilePropForm() { return *m_manyProps; }

// Gives the selection the same shape as a folder listing in the walk, so DeleteEntries serves both
// the top level and the folders below.
QList<TWalkEntry> TRemoteFileOps::SelectedItems() const
{
    QList<TWalkEntry> out;
    for (const RemoteRow& r : SelectedRows())
        out << TWalkEntry{r.Caption, r.TypeText == QLatin1String("Folder"), r.Size, r.Date, r.TypeText};
    return out;
}

QList<RemoteRow> TRemoteFileOps::SelectedRows() const
{
    const RemoteListModel& list = m_host.ServerFiles();
    // Rows are copied out, so callers can go on using them after the list is read again. Positions
    // outside the list are dropped: with 3 rows, 1 and 7 give just row 1.
    QList<RemoteRow> out;
    for (int r : m_host.SelectedRemoteRows())
        if (r >= 0 && r < list.RowCount())
            out << list.RowAt(r);
    return out;
}

void TRemoteFileOps::ErrorBox(const QString& text)
{
    m_host.Prompt().MessageBox(text, ErrorCaption, mbOk, miInformation);
}

QString TRemoteFileOps::TypedName(const QString& typed) const
{
    return TNameCaseText::ForSetting(NameCase ? NameCase() : 2, typed);
}

// ---------------------------------------------------------------------------
// Delete

void TRemoteFileOps::DelBtnClick()
{
    const QList<TWalkEntry> items = SelectedItems();
    if (items.isEmpty())
        return;
    QStringList names;
    for (const TWalkEntry& i : items)
        names << i.Name;
    // The window is reused, so the question is written anew from the current names.
    m_confirm->StaticText()->setText(TConfirmDeleteForm::Question(names));
    if (m_host.Prompt().ExecModal(*m_confirm) != QDialog::Accepted)
        return;
    DeleteSelectedRemoteItems();
}

// The progress window doubles as the stop flag: hiding or closing it makes the next test in
// DeleteEntries end the loop.
bool TRemoteFileOps::Cancelled() const { return !m_deleting->isVisible(); }

void TRemoteFileOps::DeleteFile(const QString& name)
{
    // The name comes from a server listing and goes into the command as it is, so it must name
    // something in the current folder. One that does not is logged and skipped, and the deletion
    // goes on with the next entry.
    if (!Paths::IsSafeName(name)) {
        m_host.Log("File name \"" + name + "\" cannot be deleted: it is not a name in this folder");
        return;
    }
    // The confirm window is closed by now but still decides file by file; one it turns down stays
    // on the server.
    if (!m_confirm->Passes(name))
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    ftp.SetHostFileName(name);
    ftp.Dele();
}

void TRemoteFileOps::DeleteSelectedRemoteItems()
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ftp.Connected())
        return;
    const QList<TWalkEntry> items = SelectedItems();
    // Shown before the walk, since Cancelled is true while the window is not visible and
    // DeleteEntries would return at once.
    m_deleting->show();
    m_deleting->raise();
    TCheckedRemoteWalk walk(m_host, m_session);
    walk.StopRequested = [this] { return Cancelled(); };
    DeleteEntries(walk, items);
    m_session.ReadList();
    m_deleting->hide();
}

// Calls DeleteRemoteFolder for a folder, which calls this again for its contents. For a folder a
// holding a file b the order is: enter a, delete b, return, remove a. Both stop tests are repeated
// before every entry, because either can turn true while the one before is handled.
void TRemoteFileOps::DeleteEntries(TCheckedRemoteWalk& walk, const QList<TWalkEntry>& entries)
{
    for (const TWalkEntry& e : TCheckedRemoteWalk::FoldersFirst(entries)) {
        if (Cancelled() || walk.Lost())
            return;
        if (e.IsFolder)
            DeleteRemoteFolder(walk, e.Name);
        else
            DeleteFile(e.Name);
    }
}

void TRemoteFileOps::DeleteRemoteFolder(TCheckedRemoteWalk& walk, const QString& name)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ftp.Connected())
        return;
    // Only a folder the server really went to is walked: after a refused
    // CWD the server is still in the parent, whose listing would hold this
    // same folder again.
    const bool entered =
        walk.Into(name, [&](const QList<TWalkEntry>& entries) { DeleteEntries(walk, entries); });
    // RMD takes the bare name, so it is sent only from the parent.
    if (!entered || walk.Lost())
        return;
    ftp.SetHostFileName(name);
    ftp.Rmd();
    // HostDirName is the parent's path here, so joining it with the name gives the path of the
    // folder itself.
    m_session.RemovePathFromTree(Paths::Join(ftp.HostDirName(), name));
}

// ---------------------------------------------------------------------------
// Rename, make folder, case

bool TRemoteFileOps::RenameItem(const QString& oldName, const QString& newName)
{
    // A line break would end the FTP command early and turn the rest of the name into a second
    // command.
    if (!TNameCaseText::OneLine(newName)) {
        m_host.Log(NameLineBreak);
        ErrorBox(NameLineBreak);
        return false;
    }
    TFtpClient& ftp = m_host.RuzIveDarezi();
    // Nothing is sent yet: the caller must follow with Ren before the client's names are set for
    // something else.
    ftp.SetHostFileName(oldName);
    ftp.SetLocalFileName(newName);
    return true;
}

void TRemoteFileOps::RenameBtnClick()
{
    const QList<RemoteRow> rows = SelectedRows();
    if (rows.size() != 1) {
        ErrorBox("Select one file or directory");
        return;
    }
    QString value = rows.first().Caption;
    if (!m_host.Prompt().InputBox("Rename file", "Enter new file name", value))
        return;
    // The case setting applies to the typed name only; the old one must go out exactly as the
    // server lists it.
    if (!RenameItem(rows.first().Caption, TypedName(value)))
        return;
    m_host.RuzIveDarezi().Ren();
    m_session.ReadList();
}

void TRemoteFileOps::MkDirButtonClick()
{
    QString value;
    if (!m_host.Prompt().InputBox("Make a new folder", "Enter new folder name", value))
        return;
    // The case is applied first, so the line break test sees the very name that is sent.
    const QString name = TypedName(value);
    if (!TNameCaseText::OneLine(name)) {
        m_host.Log(NameLineBreak);
        ErrorBox(NameLineBreak);
        return;
    }
    TFtpClient& ftp = m_host.RuzIveDarezi();
    ftp.SetHostFileName(name);
    ftp.Mkd();
    m_session.ReadList();
}

void TRemoteFileOps::RenameSelection(QString (*newName)(const QString&))
{
    const QList<TWalkEntry> items = SelectedItems();
    if (items.isEmpty())
        return;
    // A refused name is skipped after its error box and the rest go on. The list is read once,
    // after the last rename, not between them.
    for (const TWalkEntry& i : items)
        if (RenameItem(i.Name, newName(i.Name)))
            m_host.RuzIveDarezi().Ren();
    m_session.ReadList();
}

void TRemoteFileOps::UPPERCASE2Click() { RenameSelection(&TNameCaseText::Upper); }
void TRemoteFileOps::lowercase2Click() { RenameSelection(&TNameCaseText::Lower); }
void TRemoteFileOps::Assentence1Click() { RenameSelection(&TNameCaseText::Sentence); }

// ---------------------------------------------------------------------------
// Permissions and properties

void TRemoteFileOps::AttrButtonClick()
{
    const QList<RemoteRow> rows = SelectedRows();
    if (rows.isEmpty()) {
        ErrorBox("Select any file or directory");
        return;
    }
    m_permissions->Prepare(rows);
    if (m_host.Prompt().ExecModal(*m_permissions) != QDialog::Accepted)
        return;
    // The mode can be typed freely, so it gets the line break test before it goes into a command.
    const QString mode = m_permissions->ManualText();
    if (!TNameCaseText::OneLine(mode)) {
        m_host.Log(CommandLineBreak);
        ErrorBox(CommandLineBreak);
        return;
    }
    TFtpClient& ftp = m_host.RuzIveDarezi();
    for (const RemoteRow& r : rows) {
        ftp.SetHostFileName(QString());
        // The whole command line travels in LocalFileName. For rwxr-xr-x the weights 400, 200,
        // 100, 40, 10, 4 and 1 make 755, so index.html gives SITE CHMOD 755 index.html. The same
        // mode goes to all selected rows, one command for each.
        ftp.SetLocalFileName("SITE CHMOD " + mode + " " + r.Caption);
        ftp.Quote();
    }
    m_session.ReadList();
}

void TRemoteFileOps::PropertiesButtonClick()
{
    const QList<RemoteRow> rows = SelectedRows();
    if (rows.isEmpty()) {
        ErrorBox("Select any file or directory");
        return;
    }
    if (rows.size() == 1) {
        m_oneProps->Prepare(rows.first(), m_session.PathText());
        m_host.Prompt().ExecModal(*m_oneProps);
        RunPending(m_oneProps->Pending());
    } else {
        m_manyProps->Prepare(rows, m_session.PathText());
        m_host.Prompt().ExecModal(*m_manyProps);
        RunPending(m_manyProps->Pending());
    }
}

// Takes only the command, not the rows: the delete, permission and case commands read the
// selection again themselves. Download, View and Execute are callbacks that are skipped when
// unset, and pcNone ends in the default branch.
void TRemoteFileOps::RunPending(int command)
{
    auto call = [](const std::function<void()>& fn) {
        if (fn)
            fn();
    };
    switch (command) {
    case pcDownload: call(GetFileButtonClick); break;
    case pcDelete: DelBtnClick(); break;
    case pcView: call(ViewButtonClick); break;
    case pcExecute: call(ExecuteButtonClick); break;
    case pcPermissions: AttrButtonClick(); break;
    case pcUpperCase: UPPERCASE2Click(); break;
    case pcLowerCase: lowercase2Click(); break;
    case pcAsSentence: Assentence1Click(); break;
    default: break;
    }
}
