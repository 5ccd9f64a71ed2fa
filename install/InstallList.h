#pragma once

// "install.dat": the files an installation put into its folder, one stored
// archive name per line (CR LF), in archive order. Uninstalling removes
// exactly these, never anything outside the folder.

#include <QString>
#include <QStringList>

namespace InstallList {

bool Write(const QString& folder, const QStringList& entries, QString& error);
// False when the file cannot be read.
bool Read(const QString& folder, QStringList& entries);

struct TRemoval {
    QStringList Removed;  // full paths of files deleted
    QStringList Failed;   // full paths that could not be deleted
    QStringList Left;     // files still in the folder afterwards, relative
    bool FolderRemoved = false;
};

// Deletes every listed file that exists inside `folder` (lines that name a
// folder, a missing file, or a place outside `folder` are skipped), then
// "install.dat", then the folders the entries made and `folder` itself when
// they are empty.
TRemoval Remove(const QString& folder, const QStringList& entries);

} // namespace InstallList
