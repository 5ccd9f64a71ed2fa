/*
 * Checks a delete, copy, move or rename request, asks the user where needed, and carries it out
 * with one TOperation that gathers the error lines, skips and a cancel of all sources. Copy and
 * move first work out where the destination will really be, refuse a folder going into itself,
 * create the destination and only then hand each source to Transfer. Transfer uses Copy, a plain
 * rename, or Copy followed by Delete. An error on one source does not stop the next one; a cancel
 * does.
 */
#include "ShellFileOperation.h"

#include "Prompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>

#include <filesystem>
#include <system_error>

namespace {

const QString QuestionCaption = QStringLiteral("Ruz IVE Darezi!");
const QString ErrorCaption = QStringLiteral("Error");
constexpr int MaxErrorLines = 20;

enum TKind { kMissing, kLink, kFolder, kFile, kOther };

// What the path itself is; a symbolic link counts as a link whatever it
// points to (or when it points nowhere).
TKind KindOf(const QString& path)
{
    // The link test comes first because exists() and isDir() follow links: a link to nowhere would
    // otherwise count as missing, and a link to a folder would be walked into.
    const QFileInfo fi(path);
    if (fi.isSymLink())
        return kLink;
    if (!fi.exists())
        return kMissing;
    if (fi.isDir())
        return kFolder;
    if (fi.isFile())
        return kFile;
    return kOther;
}

std::filesystem::path FsPath(const QString& path)
{
    // Uses the byte encoding Qt itself uses for file names, so std::filesystem reaches the same
    // entry as QFile.
    return std::filesystem::path(QFile::encodeName(path).toStdString());
}

// The entry itself, spelled without any link in its folders; a final link
// stays a link.
QString EntryPath(const QString& path)
{
    const QFileInfo fi(path);
    // Only the parent is made canonical; doing it to the whole path would replace a final link by
    // its target. With /l a link to /data, both /l/a and /data/a give /data/a.
    const QString parent = QFileInfo(fi.absolutePath()).canonicalFilePath();
    // canonicalFilePath is empty when the folder does not exist; the cleaned absolute path has to
    // do then.
    if (parent.isEmpty())
        return QDir::cleanPath(fi.absoluteFilePath());
    return parent == QLatin1String("/") ? parent + fi.fileName() : parent + QLatin1Char('/') + fi.fileName();
}

// A plain text comparison, so both paths must already be canonical. The slash added to the folder
// keeps /data/ab from counting as inside /data/a, while /data/a/b does count.
bool IsSameOrInside(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    const QString prefix = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    return path.startsWith(prefix);
}

QString Quoted(const QString& path) { return QLatin1Char('"') + path + QLatin1Char('"'); }

QString Join(const QString& folder, const QString& name)
{
    // The root already ends in a slash, so "/" and "etc" give "/etc" and not "//etc".
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// The wait cursor while the work runs; put aside while a question is shown.
class TBusyCursor {
public:
    TBusyCursor() { Set(); }
    ~TBusyCursor() { Clear(); }
    void Set()
    {
        // Override cursors stack, so m_on makes sure that one Set is matched by one restore and
        // that a repeated Set or Clear does nothing. Without a GUI application there is no cursor
        // to change.
        if (!m_on && qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            m_on = true;
        }
    }
    void Clear()
    {
        if (m_on) {
            QGuiApplication::restoreOverrideCursor();
            m_on = false;
        }
    }

private:
    bool m_on = false;
};

QString IntoItself(const QString& src, bool move)
{
    // Both values go into one arg call, which fills the places in a single pass; with two calls a
    // folder name containing "%2" would be filled in as well.
    return QStringLiteral("The folder %1 cannot be %2 into itself or one of its subfolders.")
        .arg(Quoted(src), move ? QStringLiteral("moved") : QStringLiteral("copied"));
}

// The folder `path` will be once created: its nearest existing ancestor
// spelled canonically, plus the levels still missing.
QString PlannedFolder(const QString& path)
{
    // With /data a link to /srv and nothing below it, /data/new/x is cut back to /data while "new"
    // and "x" are collected in front-to-back order; /data becomes /srv and the result is
    // /srv/new/x. Nothing is created here.
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList missing;
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        missing.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).absolutePath();
    }
    QString planned = QFileInfo(existing).canonicalFilePath();
    for (const QString& part : missing)
        planned = Join(planned, part);
    return planned;
}

class TOperation {
public:
    // Shared by all sources of one run: the methods below append their lines here instead of
    // showing a box each, and the caller shows them together through ShowErrors.
    QStringList Errors;
    bool Cancelled = false;
    // Items the user answered No to. Copy reports such an item as true, so this count is the only
    // trace that something was left out.
    int Skipped = 0;

    TMsgResult Ask(const QString& text, TMsgButtons buttons)
    {
        m_cursor.Clear();
        const TMsgResult r = IPrompt::Instance().MessageBox(text, QuestionCaption, buttons, miQuestion);
        m_cursor.Set();
        return r;
    }

    // Asks before something existing is replaced (or merged into): Yes goes
    // on, No skips the item, Cancel or a closed box ends the whole operation.
    enum TReplace { rpGoOn, rpSkip, rpCancel };
    TReplace AskReplace(const QString& text)
    {
        const TMsgResult r = Ask(text, mbYesNoCancel);
        if (r == mrCancel || r == mrNone) {
            Cancelled = true;
            return rpCancel;
        }
        if (r == mrNo) {
            ++Skipped;
            return rpSkip;
        }
        return rpGoOn;
    }

    void ShowErrors()
    {
        if (Errors.isEmpty())
            return;
        // With 25 errors the box shows the first 20 and then "... and 5 more.", which keeps it
        // from growing past the screen.
        QStringList lines = Errors.mid(0, MaxErrorLines);
        if (Errors.size() > MaxErrorLines)
            lines << QStringLiteral("... and %1 more.").arg(Errors.size() - MaxErrorLines);
        m_cursor.Clear();
        IPrompt::Instance().MessageBox(lines.join(QLatin1Char('\n')), ErrorCaption, mbOk, miError);
    }

    bool Delete(const QString& path)
    {
        switch (KindOf(path)) {
        case kMissing:
            Errors << QStringLiteral("%1 does not exist.").arg(Quoted(path));
            return false;
        case kFolder: {
            bool ok = true;
            // Hidden brings in the dot files, System the broken links and special files; an entry
            // left out of the list would make the rmdir below fail.
            const QStringList children =
                QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            // Delete stands before "&& ok" so that it still runs after an earlier child has
            // failed; the other way round the rest would be left alone.
            for (const QString& child : children)
                ok = Delete(Join(path, child)) && ok;
            // rmdir takes only an empty folder, so it is tried only when every child went.
            // Otherwise each parent level would add an error of its own to that of the child.
            if (ok && !QDir().rmdir(path)) {
                Errors << QStringLiteral("Could not delete the folder %1.").arg(Quoted(path));
                ok = false;
            }
            return ok;
        }
        default: // a file, a link (never its target) or a special file
            if (!QFile::remove(path)) {
                Errors << QStringLiteral("Could not delete %1.").arg(Quoted(path));
                return false;
            }
            return true;
        }
    }

    // Copies `src` to the full path `dst`. `ask`: an existing target is only
    // replaced (or a folder merged) after a question; without it, files of the
    // same name are replaced silently (inside a merge the user agreed to).
    bool Copy(const QString& src, const QString& dst, bool ask)
    {
        if (Cancelled)
            return false;
        const TKind kind = KindOf(src);
        const TKind there = KindOf(dst);
        switch (kind) {
        case kMissing:
            Errors << QStringLiteral("%1 does not exist.").arg(Quoted(src));
            return false;
        case kOther:
            Errors << QStringLiteral("%1 is not a regular file or folder; it was not copied.").arg(Quoted(src));
            return false;
        case kFolder: {
            if (there == kFolder) {
                if (ask) {
                    const TReplace r = AskReplace(
                        QStringLiteral("The folder %1 already exists.\nCopy into it, replacing files of the same name?")
                            .arg(Quoted(dst)));
                    // A skip returns true, as it is no failure; only a cancel returns false here.
                    if (r != rpGoOn)
                        return r == rpSkip;
                }
            } else if (there != kMissing) {
                Errors << QStringLiteral("Could not copy the folder %1: %2 exists and is not a folder.")
                              .arg(Quoted(src), Quoted(dst));
                return false;
            } else if (!QDir().mkdir(dst)) {
                Errors << QStringLiteral("Could not create the folder %1.").arg(Quoted(dst));
                return false;
            }
            bool ok = true;
            const QStringList children =
                QDir(src).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            for (const QString& child : children) {
                if (Cancelled)
                    return false;
                // A child that fails makes the result false, but its siblings are still copied.
                ok = Copy(Join(src, child), Join(dst, child), false) && ok;
            }
            return ok;
        }
        case kFile:
        case kLink:
            break;
        }
        // A link to a folder is kLink, not kFolder, so it passes on and can be replaced like a
        // file. A real folder does not give way to a file or link.
        if (there == kFolder) {
            Errors << QStringLiteral("Could not copy %1: a folder of that name exists at %2.").arg(Quoted(src), Quoted(dst));
            return false;
        }
        if (there != kMissing) {
            if (ask) {
                const TReplace r = AskReplace(QStringLiteral("The file %1 already exists.\nReplace it?").arg(Quoted(dst)));
                if (r != rpGoOn)
                    return r == rpSkip;
            }
            // Neither QFile::copy nor create_symlink overwrites, so the old entry has to go first.
            // For a link, remove takes the link itself and not what it points to.
            if (!QFile::remove(dst)) {
                Errors << QStringLiteral("Could not replace %1.").arg(Quoted(dst));
                return false;
            }
        }
        // QFile::copy would copy the content behind the link. The stored target is reused as it
        // stands, so a relative link stays relative and is now resolved from its new folder.
        if (kind == kLink) {
            std::error_code ec;
            const std::filesystem::path target = std::filesystem::read_symlink(FsPath(src), ec);
            if (!ec)
                std::filesystem::create_symlink(target, FsPath(dst), ec);
            // The link is created only if reading it worked, so ec holds the failure of whichever
            // call went wrong.
            if (ec) {
                Errors << QStringLiteral("Could not copy the link %1.").arg(Quoted(src));
                return false;
            }
            return true;
        }
        if (!QFile::copy(src, dst)) {
            Errors << QStringLiteral("Could not copy %1 to %2.").arg(Quoted(src), Quoted(dst));
            return false;
        }
        return true;
    }

    // Copy or move of one source into the folder `folder` (already there,
    // spelled canonically).
    bool Transfer(const QString& src, const QString& folder, bool move)
    {
        const TKind kind = KindOf(src);
        if (kind == kMissing) {
            Errors << QStringLiteral("%1 does not exist.").arg(Quoted(src));
            return false;
        }
        const QString entry = EntryPath(src);
        const QString name = QFileInfo(entry).fileName();
        // The root, for one, has no name that could be carried into the target folder.
        if (name.isEmpty()) {
            Errors << QStringLiteral("%1 cannot be %2.").arg(Quoted(src), move ? QStringLiteral("moved") : QStringLiteral("copied"));
            return false;
        }
        const QString target = Join(folder, name);
        // Both sides are spelled without links in their folders, so an item is recognised as its
        // own target even when `src` was reached through a linked folder.
        if (target == entry) {
            if (move)
                return true; // already where it should go
            Errors << QStringLiteral("%1 cannot be copied onto itself.").arg(Quoted(src));
            return false;
        }
        // Copying /a into /a/b would create /a/b/a and then find it again while walking /a/b,
        // without end. Links are exempt because they are not walked.
        if (kind == kFolder && IsSameOrInside(folder, QFileInfo(src).canonicalFilePath())) {
            Errors << IntoItself(src, move);
            return false;
        }
        if (!move)
            return Copy(src, target, true);
        // A rename moves a whole tree in one step. It is tried only with nothing at the target, so
        // it cannot replace anything unasked.
        if (KindOf(target) == kMissing && QDir().rename(src, target))
            return true;
        // Another file system, or a merge: copy, then remove what was copied.
        const int errors = Errors.size();
        const int skipped = Skipped;
        if (!Copy(src, target, true) || Errors.size() != errors)
            return false;
        if (Skipped != skipped)
            return true; // the user kept the target; the source stays too
        return Delete(src);
    }

    // An existing target is an error and not a question, and a link to nowhere counts as existing
    // too. When both paths name the same entry, there is nothing to do and the call succeeds.
    bool Rename(const QString& src, const QString& dst)
    {
        if (KindOf(src) == kMissing) {
            Errors << QStringLiteral("%1 does not exist.").arg(Quoted(src));
            return false;
        }
        if (EntryPath(src) == EntryPath(dst))
            return true;
        if (KindOf(dst) != kMissing) {
            Errors << QStringLiteral("Could not rename %1: %2 already exists.").arg(Quoted(src), Quoted(dst));
            return false;
        }
        if (!QDir().rename(src, dst)) {
            Errors << QStringLiteral("Could not rename %1 to %2.").arg(Quoted(src), Quoted(dst));
            return false;
        }
        return true;
    }

private:
    TBusyCursor m_cursor;
};

// Needs at least one source. A single link to a folder gets the short question, because only the
// link will go.
QString DeleteQuestion(const QStringList& sources)
{
    if (sources.size() == 1) {
        if (KindOf(sources.first()) == kFolder)
            return QStringLiteral("Delete the folder %1 and everything in it permanently?").arg(Quoted(sources.first()));
        return QStringLiteral("Delete %1 permanently?").arg(Quoted(sources.first()));
    }
    return QStringLiteral("Delete these %1 items permanently (folders with everything in them)?").arg(sources.size());
}

} // namespace

namespace Platform {

bool ShellFileOperation(TShellFileOp op, const QStringList& sources, const QString& destination)
{
    if (sources.isEmpty())
        return false;
    if (op == foDelete) {
        // Asked before the TOperation exists, so no wait cursor is up behind the question.
        if (IPrompt::Instance().MessageBox(DeleteQuestion(sources), QuestionCaption, mbYesNo, miQuestion) != mrYes)
            return false;
    }
    TOperation work;
    bool ok = true;
    switch (op) {
    case foDelete:
        for (const QString& src : sources)
            ok = work.Delete(src) && ok;
        break;
    case foRename:
        if (sources.size() != 1) {
            work.Errors << QStringLiteral("Only one item can be renamed at a time.");
            ok = false;
        } else if (destination.isEmpty()) {
            work.Errors << QStringLiteral("No new name was given.");
            ok = false;
        } else {
            ok = work.Rename(sources.first(), destination);
        }
        break;
    case foCopy:
    case foMove: {
        const bool move = op == foMove;
        if (destination.isEmpty()) {
            work.Errors << QStringLiteral("No destination folder was given.");
            ok = false;
            break;
        }
        // Refuse a folder into itself before anything is created.
        const QString planned = PlannedFolder(destination);
        bool inside = false;
        // Every offending folder is reported before giving up, and one is enough to stop the whole
        // request, so the other sources are not touched either.
        for (const QString& src : sources) {
            if (KindOf(src) == kFolder && IsSameOrInside(planned, QFileInfo(src).canonicalFilePath())) {
                work.Errors << IntoItself(src, move);
                inside = true;
            }
        }
        if (inside) {
            ok = false;
            break;
        }
        if (KindOf(destination) == kMissing && !QDir().mkpath(destination)) {
            work.Errors << QStringLiteral("Could not create the folder %1.").arg(Quoted(destination));
            ok = false;
            break;
        }
        // Transfer compares paths as text and so needs the canonical spelling, which can only be
        // had once the folder exists. It comes back empty if the path still leads nowhere.
        const QString folder = QFileInfo(destination).canonicalFilePath();
        if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
            work.Errors << QStringLiteral("%1 is not a folder.").arg(Quoted(destination));
            ok = false;
            break;
        }
        for (const QString& src : sources) {
            if (work.Cancelled)
                break;
            ok = work.Transfer(src, folder, move) && ok;
        }
        break;
    }
    }
    work.ShowErrors();
    // Of two files copied with one answered No, ok is true but Skipped is 1, so the caller gets
    // false.
    return ok && !work.Cancelled && work.Skipped == 0;
}

} // namespace Platform
