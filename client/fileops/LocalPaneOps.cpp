/*
 * Carries out the commands of the local file pane: folder up, new folder, rename, delete, copy,
 * move, edit, double click and bookmarks. The pane is reached only through ILocalPaneHost and the
 * user through IPrompt, so the class holds no list of its own. A typical command takes the
 * selected paths, asks for what it needs, checks the answer, clears the selection and hands the
 * paths to ShellFileOperation. Bookmarks live in the menu itself, behind a fixed number of leading
 * items that every loop over them must skip.
 */
#include "LocalPaneOps.h"

#include "DblClickForm.h"

#include "ProgramFolder.h"
#include "Prompt.h"
#include "ShellFileOperation.h"
#include "UrlOpener.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>

namespace {

const QString ErrorCaption = QStringLiteral("Error");
const QString SelectText = QStringLiteral("Select file or directory");
const QString EditorName = QStringLiteral("DurEDADErudoz");

// Adds a slash only where one is missing, so the root folder gives "/a" and not "//a". An empty
// name yields the folder with a closing slash, which acMakeDirectoryExecute relies on.
QString Join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

} // namespace

// The program runs detached, so it outlives this one; true means only that it was started.
bool ILocalPaneHost::StartProgram(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments);
}

bool ILocalPaneHost::OpenUrl(const QUrl& url) { return Platform::OpenUrl(url); }

TLocalPaneOps::TLocalPaneOps(ILocalPaneHost& host)
    : m_host(host)
{
}

// The form may never have been created, and deleting null does nothing.
TLocalPaneOps::~TLocalPaneOps() { delete m_dblClickForm.data(); }

void TLocalPaneOps::Error(const QString& text)
{
    m_host.LogLine(text);
    IPrompt::Instance().MessageBox(text, ErrorCaption, mbOk, miError);
}

// Fills paths with a copy of the selection, which stays usable after the selection is cleared. On
// an empty selection the user has already been told, so callers just return. Unlike Error, this
// message is not logged.
bool TLocalPaneOps::TakeSelection(QStringList& paths)
{
    paths = m_host.SelectedLocalPaths();
    if (paths.isEmpty()) {
        IPrompt::Instance().MessageBox(SelectText, ErrorCaption, mbOk, miError);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Names

QString TLocalPaneOps::CheckName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("The name is empty. Enter a name.");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" cannot be used as a name.").arg(name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QStringLiteral("A name cannot contain \"/\" or \"\\\": \"%1\".").arg(name);
    if (name.contains(QChar(0)))
        return QStringLiteral("A name cannot contain a NUL character.");
    return QString();
}

// Returns the reason for a refusal, or an empty string when the path is acceptable. Both slashes
// separate levels and each level must pass CheckName: "a\b" is accepted, "a//b" and "a/" hold an
// empty level, and "a/../b" fails on "..".
QString TLocalPaneOps::CheckFolderPath(const QString& text)
{
    if (text.isEmpty())
        return QStringLiteral("The name is empty. Enter a name.");
    if (text.startsWith(QLatin1Char('/')) || text.startsWith(QLatin1Char('\\')))
        return QStringLiteral("Enter a folder name inside the current folder, not a full path: \"%1\".").arg(text);
    QString path = text;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    for (const QString& part : path.split(QLatin1Char('/'))) {
        if (part.isEmpty())
            return QStringLiteral("\"%1\" holds an empty folder name.").arg(text);
        const QString reason = CheckName(part);
        if (!reason.isEmpty())
            return reason;
    }
    return QString();
}

// ---------------------------------------------------------------------------
// Commands

void TLocalPaneOps::acLocalOneLavelUpExecute()
{
    QDir dir(m_host.LocalFolder());
    // At the root cdUp fails and the pane stays where it is.
    if (dir.cdUp())
        m_host.SetLocalFolder(dir.absolutePath());
}

void TLocalPaneOps::acMakeDirectoryExecute()
{
    QString text;
    if (!IPrompt::Instance().InputBox(QStringLiteral("Make a new folder"), QStringLiteral("Enter new floder name"), text))
        return;
    const QString reason = CheckFolderPath(text);
    if (!reason.isEmpty()) {
        Error(QStringLiteral("The folder was not created. ") + reason);
        return;
    }
    QString relative = text;
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString path = Join(m_host.LocalFolder(), relative);
    if (QFileInfo(path).isDir()) {
        Error(QStringLiteral("The folder \"%1\" already exists.").arg(path));
        return;
    }
    // An existing level that is a link to somewhere else would put the new
    // folder outside the current one.
    const QString base = QFileInfo(m_host.LocalFolder()).canonicalFilePath();
    QString level = m_host.LocalFolder();
    for (const QString& part : relative.split(QLatin1Char('/'))) {
        level = Join(level, part);
        // The first level that does not exist ends the walk, as everything below it will be newly
        // created. The link test is needed because exists follows links and reports a broken one
        // as absent; such a link goes on to the check below and is refused for its empty real
        // path.
        if (!QFileInfo::exists(level) && !QFileInfo(level).isSymLink())
            break;
        const QString real = QFileInfo(level).canonicalFilePath();
        // Joining an empty name closes the base with a slash, so that with the base "/home/u" a
        // level at "/home/u2" does not pass as being inside it.
        if (base.isEmpty() || real.isEmpty() || !real.startsWith(Join(base, QString()))) {
            Error(QStringLiteral("The folder was not created: \"%1\" leads outside the current folder.").arg(level));
            return;
        }
    }
    // Creates all missing levels at once, so "a/b/c" works even when "a" does not exist yet.
    if (!QDir().mkpath(path))
        Error(QStringLiteral("Could not create the folder \"%1\".").arg(path));
}

void TLocalPaneOps::acLocalRenameExecute()
{
    QStringList paths;
    if (!TakeSelection(paths))
        return;
    if (paths.size() > 1) {
        Error(QStringLiteral("Select only one file or folder to rename."));
        return;
    }
    // The input box starts with the present name, and leaving it unchanged ends the command
    // quietly further down.
    const QFileInfo item(paths.first());
    QString name = item.fileName();
    if (!IPrompt::Instance().InputBox(QStringLiteral("Rename files"), QStringLiteral("Enter new file/floder name"), name))
        return;
    const QString reason = CheckName(name);
    if (!reason.isEmpty()) {
        Error(QStringLiteral("Nothing was renamed. ") + reason);
        return;
    }
    if (name == item.fileName())
        return;
    m_host.ClearLocalSelection();
    // The new name is joined to the item's own folder, so a rename cannot move it elsewhere;
    // CheckName has already refused separators.
    ShellFileOperation(foRename, paths, Join(item.absolutePath(), name));
}

void TLocalPaneOps::acLocalDeleteFileExecute()
{
    QStringList paths;
    if (!TakeSelection(paths))
        return;
    // Nothing is deleted while the host reports a rename in progress in the list.
    if (m_host.LocalRenaming())
        return;
    m_host.ClearLocalSelection();
    ShellFileOperation(foDelete, paths);
}

void TLocalPaneOps::CopyOrMove(bool move)
{
    QStringList paths;
    if (!TakeSelection(paths))
        return;
    const QString folder = IPrompt::Instance().FolderName(QStringLiteral("Select Directory"), m_host.LocalFolder());
    // An empty answer means no folder was chosen, so the selection is kept and nothing happens.
    if (folder.isEmpty())
        return;
    m_host.ClearLocalSelection();
    ShellFileOperation(move ? foMove : foCopy, paths, folder);
}

void TLocalPaneOps::acCopyToFolderExecute() { CopyOrMove(false); }

void TLocalPaneOps::acMoveToFolderExecute() { CopyOrMove(true); }

QString TLocalPaneOps::EditorProgram() { return Platform::ProgramFile(EditorName); }

void TLocalPaneOps::acLocalEditFileExecute()
{
    QStringList paths;
    if (!TakeSelection(paths))
        return;
    // With several items selected, only the first is opened.
    const QString file = paths.first();
    if (QFileInfo(file).isDir()) {
        Error(QStringLiteral("\"%1\" is a folder. Select a file to edit.").arg(file));
        return;
    }
    const QString program = EditorProgram();
    const QFileInfo editor(program);
    // Checked before starting, so that a missing editor gets a message naming the folder it is
    // expected in, apart from the message for a failed start.
    if (!editor.isFile() || !editor.isExecutable()) {
        Error(QStringLiteral("The HTML editor \"%1\" was not found in the program's folder \"%2\".")
                  .arg(EditorName, Platform::ProgramFolder()));
        return;
    }
    // The file travels as its own list element, so spaces in its path need no quoting.
    if (!m_host.StartProgram(program, {file}))
        Error(QStringLiteral("Could not start the HTML editor \"%1\".").arg(program));
}

void TLocalPaneOps::WindowsExplorer1Click()
{
    const QString folder = m_host.LocalFolder();
    if (!m_host.OpenUrl(QUrl::fromLocalFile(folder)))
        Error(QStringLiteral("Could not open the folder \"%1\" in the file manager.").arg(folder));
}

// The form is built on the same choice object that ListViewDblClick reads, so both work on one set
// of options. It is created on first use and again whenever the pointer is null.
TDblClickForm& TLocalPaneOps::DblClickForm()
{
    if (!m_dblClickForm)
        m_dblClickForm = new TDblClickForm(*m_choice, m_host.MainWindow());
    return *m_dblClickForm;
}

void TLocalPaneOps::ListViewDblClick()
{
    const QStringList paths = m_host.SelectedLocalPaths();
    if (paths.isEmpty() || QFileInfo(paths.first()).isDir())
        return; // the list opens folders itself
    const QString file = paths.first();
    auto open = [&] {
        if (!m_host.OpenUrl(QUrl::fromLocalFile(file)))
            Error(QStringLiteral("Could not open \"%1\" with its program.").arg(file));
    };
    // Without a connection an upload is not possible, so the file is opened with no question
    // asked.
    if (!m_host.Connected()) {
        open();
        return;
    }
    // Once AlwaysDo is set the question is skipped and the stored choice applies directly.
    // Cancelling the question does nothing at all.
    if (!m_choice->AlwaysDo) {
        if (IPrompt::Instance().ExecModal(DblClickForm()) != QDialog::Accepted)
            return;
    }
    const TDblClickChoice& choice = *m_choice;
    // Upload comes first if both options are set; with neither set the double click has no effect.
    if (choice.Upload)
        m_host.UploadSelected();
    else if (choice.Run)
        open();
}

// ---------------------------------------------------------------------------
// Enabling

TLocalEnabling TLocalPaneOps::LocalEnabling(int selected, bool connected)
{
    const bool any = selected > 0;
    TLocalEnabling e;
    e.acLocalRename = any;
    e.acLocalDeleteFile = any;
    e.acCopyToFolder = any;
    e.acMoveToFolder = any;
    e.acLocalEditFile = any;
    // The transfer actions get a value only while connected. Without one, ApplyLocalEnabling
    // leaves their state alone, which differs from false: connected with nothing selected disables
    // them, disconnected does not touch them.
    if (connected) {
        e.UploadFilesAction = any;
        e.acMoveUp = any;
        e.ScheduleUploadAction = any;
        e.CompressAction = any;
    }
    return e;
}

void TLocalPaneOps::ApplyLocalEnabling(const TLocalEnabling& e, QObject& root)
{
    auto set = [&root](const char* name, bool on) {
        // An action missing under root is passed over, so a window may offer only some of these
        // commands.
        if (auto* action = root.findChild<QAction*>(QString::fromLatin1(name)))
            action->setEnabled(on);
    };
    auto maybe = [&set](const char* name, const std::optional<bool>& on) {
        if (on)
            set(name, *on);
    };
    set("acLocalRename", e.acLocalRename);
    set("acLocalDeleteFile", e.acLocalDeleteFile);
    set("acCopyToFolder", e.acCopyToFolder);
    set("acMoveToFolder", e.acMoveToFolder);
    set("acLocalEditFile", e.acLocalEditFile);
    maybe("UploadFilesAction", e.UploadFilesAction);
    maybe("acMoveUp", e.acMoveUp);
    maybe("ScheduleUploadAction", e.ScheduleUploadAction);
    maybe("CompressAction", e.CompressAction);
}

// ---------------------------------------------------------------------------
// Bookmarks

QAction* TLocalPaneOps::AppendBookmark(QMenu& menu, const QString& path)
{
    QString caption = path;
    // A single "&" in a menu caption marks a shortcut letter, so it is doubled: "/srv/R&D" gets
    // the caption "/srv/R&&D". The unchanged path is kept as the item's data.
    caption.replace(QLatin1Char('&'), QLatin1String("&&"));
    QAction* item = menu.addAction(caption);
    item->setData(path);
    return item;
}

QString TLocalPaneOps::BookmarkPath(const QAction& item)
{
    const QVariant data = item.data();
    // Items without data fall back to their caption, so those not made by AppendBookmark still
    // work if their text is the plain path.
    return data.isValid() ? data.toString() : item.text();
}

QStringList TLocalPaneOps::Bookmarks(const QMenu& menu)
{
    QStringList paths;
    const QList<QAction*> items = menu.actions();
    for (int i = FixedBookmarkItems; i < items.size(); ++i)
        paths << BookmarkPath(*items[i]);
    return paths;
}

void TLocalPaneOps::Add2Click(QMenu& menu) { AppendBookmark(menu, m_host.LocalFolder()); }

void TLocalPaneOps::Delete1Click(QMenu& menu)
{
    const QString current = QDir::cleanPath(m_host.LocalFolder());
    // This list is a copy, so removing items from the menu does not shift the indexes of the loop.
    const QList<QAction*> items = menu.actions();
    for (int i = FixedBookmarkItems; i < items.size(); ++i) {
        // Both sides are cleaned before comparing, so "/srv/a/" matches "/srv/a". The loop goes on
        // after a match and thus removes duplicates too.
        if (QDir::cleanPath(BookmarkPath(*items[i])) == current) {
            menu.removeAction(items[i]);
            // Removing an action from a menu does not delete it. It is deleted only if the menu
            // owns it, as with those made by AppendBookmark; others belong to someone else.
            if (items[i]->parent() == &menu)
                delete items[i];
        }
    }
}

void TLocalPaneOps::RunBookmark(const QAction& item)
{
    const QString path = BookmarkPath(item);
    // A bookmarked folder may have disappeared since it was added, so it is checked at each use;
    // the bookmark itself stays in the menu.
    if (!QFileInfo(path).isDir()) {
        m_host.LogLine(QStringLiteral("Error setting path: \"%1\"").arg(path));
        IPrompt::Instance().MessageBox(QStringLiteral("Error setting path: \"%1\"").arg(path), ErrorCaption, mbOk,
                                       miError);
        return;
    }
    m_host.SetLocalFolder(path);
}

void TLocalPaneOps::ConnectBookmarkMenu(QMenu& menu)
{
    const QList<QAction*> items = menu.actions();
    const char* names[FixedBookmarkItems] = {"Add1", "Delete1", "N2"};
    for (int i = 0; i < FixedBookmarkItems && i < items.size(); ++i) {
        // Only unnamed items get a name, so names set elsewhere are kept.
        if (items[i]->objectName().isEmpty())
            items[i]->setObjectName(QString::fromLatin1(names[i]));
    }
    QMenu* m = &menu;
    // One connection serves the whole menu and looks up the item's position at each click, so
    // bookmarks added later need none of their own. Call this once per menu, as a second
    // connection would run every command twice. With m_guard as context the connection ends when
    // that object is destroyed. Fixed items past the second, and items of submenus with index -1,
    // match no branch.
    QObject::connect(&menu, &QMenu::triggered, &m_guard, [this, m](QAction* item) {
        const int index = m->actions().indexOf(item);
        if (index == 0)
            Add2Click(*m);
        else if (index == 1)
            Delete1Click(*m);
        else if (index >= FixedBookmarkItems)
            RunBookmark(*item);
    });
}
