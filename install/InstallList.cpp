/*
 * Saves the names an installation unpacked as install.dat in its folder, reads them back, and
 * deletes what they list. Removal turns each line into a full path and drops those that lead
 * outside the folder, then deletes the files, then the emptied folders, and last gathers what is
 * still there.
 */
#include "InstallList.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace InstallList {

namespace {

const char* const kFileName = "install.dat";

// The full path of a listed entry, or empty when it would leave `root`.
QString InsidePath(const QString& root, const QString& entry)
{
    // Backslashes count as separators, so "..\x" is judged like "../x".
    const QString name = QString(entry).replace('\\', '/');
    if (name.isEmpty() || QDir::isAbsolutePath(name))
        return {};
    const QString path = QDir::cleanPath(root + '/' + name);
    // The added slash matters: with root "/opt/a", the entry "../ab/x" becomes "/opt/ab/x", which
    // begins with "/opt/a" but not with "/opt/a/".
    if (!path.startsWith(root + '/'))
        return {};
    // Follow links of the folders on the way: the entry itself may be a
    // link (it is removed, not followed), its folders must stay inside.
    const QString realRoot = QFileInfo(root).canonicalFilePath();
    // The canonical path of a missing folder is empty, so an entry whose folder is gone is
    // rejected here too.
    const QString realParent = QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath();
    if (realRoot.isEmpty() || (realParent != realRoot && !realParent.startsWith(realRoot + '/')))
        return {};
    return path;
}

} // namespace

bool Write(const QString& folder, const QStringList& entries, QString& error)
{
    // The data goes to a temporary file that takes the final name only on commit(), so a failed
    // write leaves an earlier list intact.
    QSaveFile f(folder + '/' + kFileName);
    QByteArray bytes;
    for (const QString& e : entries)
        bytes += e.toUtf8() + "\r\n";
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(f.fileName(), f.errorString());
        return false;
    }
    return true;
}

bool Read(const QString& folder, QStringList& entries)
{
    entries.clear();
    QFile f(folder + '/' + kFileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    for (QByteArray line : f.readAll().split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            entries << QString::fromUtf8(line);
    }
    return true;
}

TRemoval Remove(const QString& folder, const QStringList& entries)
{
    TRemoval r;
    const QString root = QDir::cleanPath(QDir(folder).absolutePath());
    QStringList folders;
    QStringList files;
    for (const QString& e : entries) {
        const QString path = InsidePath(root, e);
        if (path.isEmpty())
            continue;
        // Collects the folders between the file and the root, without the root: "bin/x/a" gives
        // "bin/x" and "bin".
        for (QString up = QFileInfo(path).absolutePath(); up.startsWith(root + '/'); up = QFileInfo(up).absolutePath())
            if (!folders.contains(up))
                folders << up;
        const QFileInfo fi(path);
        if (fi.isSymLink() || fi.isFile())
            files << path;
    }
    files << root + '/' + kFileName;
    for (const QString& f : files) {
        // exists() follows links, so a dangling link is recognised only by isSymLink().
        if (!QFileInfo(f).isSymLink() && !QFileInfo::exists(f))
            continue;
        (QFile::remove(f) ? r.Removed : r.Failed) << f;
    }
    // Deepest folders first, so a parent is empty by the time it is tried.
    std::sort(folders.begin(), folders.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    // rmdir() refuses a folder that still holds something, so folders with the user's own files
    // stay.
    for (const QString& d : folders)
        QDir().rmdir(d);
    for (QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories); it.hasNext();)
        r.Left << QDir(root).relativeFilePath(it.next());
    r.Left.sort();
    r.FolderRemoved = QDir().rmdir(root) || !QFileInfo::exists(root);
    return r;
}

} // namespace InstallList
