#pragma once

#include <QString>

namespace Platform {
// The folder of the running executable; $ROVEVU_HOME overrides it (tests use
// a temp folder). Data files of the program live here.
QString ProgramFolder();
// ProgramFolder() + "/" + name.
QString ProgramFile(const QString& name);
} // namespace Platform
