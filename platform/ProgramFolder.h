#pragma once

#include <QString>

namespace Platform {
// The folder the program keeps its data files in: $ROVEVU_HOME when set
// (tests use a temp folder), else the folder of the running executable when
// this user can write there, else a folder of the user's own (see
// DataFolderFor). Decided once per run.
QString ProgramFolder();
// ProgramFolder() + "/" + name.
QString ProgramFile(const QString& name);
// For files the program only reads (tips, pictures): ProgramFile(name) when
// it exists, else the copy the build put next to the executable, so a fresh
// ROVEVU_HOME folder still has them.
QString ReadOnlyProgramFile(const QString& name);

// True when a file can be created in `dir` now: tried for real, since
// permission bits alone do not tell (root, ACLs, read-only mounts).
bool FolderWritable(const QString& dir);
// $XDG_DATA_HOME/Zaz/RovEVU (~/.local/share when the variable is unset).
QString UserDataFolder();
// The data folder for a program installed in `programDir`: that folder when
// it is writable; otherwise `userDir`, created, with the first-start files
// (those install.dat lists, or every file without it) copied in where the
// user has none yet, and the programs among them linked rather than copied.
// `programDir` again when `userDir` cannot be made.
QString DataFolderFor(const QString& programDir, const QString& userDir);
} // namespace Platform
