#pragma once

// Delete, copy, move and rename of local files and folders in one routine,
// with its own questions and error reports through the prompt seam.
//
//  - Delete removes for good (no trash), after one confirmation for all
//    sources together.
//  - Copy and Move put every source into the folder `destination` (created
//    when missing). A file that already exists there is replaced only when
//    the user says so; a folder that exists is merged after one question.
//  - Rename gives the single source the new full path `destination`; an
//    existing target is never replaced.
//
// Folders are walked recursively without ever following a symbolic link: a
// link is copied, moved or deleted as a link, so nothing outside the tree is
// read or removed. A folder is never copied or moved into itself or one of
// its own subfolders, and nothing is copied onto itself. Special files
// (pipes, devices, sockets) are not copied.
//
// Returns true when every source was dealt with; false after a refusal, an
// error, a "No" to a confirmation or a cancel. Errors are shown in one
// message box at the end.

#include <QString>
#include <QStringList>

enum TShellFileOp { foDelete, foCopy, foMove, foRename };

namespace Platform {

bool ShellFileOperation(TShellFileOp op, const QStringList& sources, const QString& destination = QString());

} // namespace Platform

using Platform::ShellFileOperation;
