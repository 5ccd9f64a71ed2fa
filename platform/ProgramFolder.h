#pragma once

#include <QString>

namespace Platform {
// The folder of the running executable; $ROVEVU_HOME overrides it (tests use
// a temp folder). Data files of the program live here.
QString ProgramFolder();
// ProgramFolder() + "/" + name.
QString ProgramFile(const QString& name);
// For files the program only reads (tips, pictures): ProgramFile(name) when
// it exists, else the copy the build put next to the executable, so a fresh
// ROVEVU_HOME folder still has them.
QString ReadOnlyProgramFile(const QString& name);
} // namespace Platform
