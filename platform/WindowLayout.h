#pragma once

// The tool bar and dock arrangement of a main window (QMainWindow::saveState)
// kept in a file of the program's folder ("viewsettings.dat", "schsettings.dat").

#include <QString>

class QMainWindow;

namespace Platform {

// Writes the arrangement whole through a temp file; false when it could not.
bool SaveWindowLayout(const QMainWindow& window, const QString& fileName);
// Restores the arrangement; a missing or damaged file changes nothing (false).
bool LoadWindowLayout(QMainWindow& window, const QString& fileName);

} // namespace Platform
