#pragma once

// The menu group "Zaz / Ruz IVE Darezi" on a freedesktop desktop: three
// .desktop entries under $XDG_DATA_HOME/applications/zaz, a .directory file
// per menu level, a merged menu file under
// $XDG_CONFIG_HOME/menus/applications-merged, and our icons in the hicolor
// theme.

#include <QString>
#include <QStringList>

namespace DesktopMenu {

QString DataHome();   // $XDG_DATA_HOME, or ~/.local/share
QString ConfigHome(); // $XDG_CONFIG_HOME, or ~/.config

// Every file Create() writes, by full path.
QStringList Files();
QString EntryFile(const QString& key); // key: "ftpclient", "htmleditor", "uninstall"
QString MenuFile();

// Writes (or replaces) the whole group for programs in `installDir`.
bool Create(const QString& installDir, QString& error);
// Removes what Create() wrote, and the folders it made when they are empty.
void Remove();

// An Exec argument: double-quoted with the characters the desktop entry
// format reserves escaped, then escaped as a string value.
QString ExecArgument(const QString& path);
// A plain string value (Path=, Name=).
QString StringValue(const QString& text);

} // namespace DesktopMenu
