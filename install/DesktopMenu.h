#pragma once

// The menu group "Zaz / Ruz IVE Darezi" on a freedesktop desktop: three
// .desktop entries under DATA/applications/zaz, a .directory file per menu
// level under DATA/desktop-directories, a merged menu file under
// CONFIG/menus/applications-merged, and our icons in the hicolor theme under
// DATA/icons. DATA and CONFIG are the user's own folders ($XDG_DATA_HOME,
// $XDG_CONFIG_HOME) for a user's installation, and folders every user's
// desktop reads (/usr/local/share, /etc/xdg) for one made by root.

#include <QString>
#include <QStringList>

namespace DesktopMenu {

QString DataHome();   // $XDG_DATA_HOME, or ~/.local/share
QString ConfigHome(); // $XDG_CONFIG_HOME, or ~/.config

struct TRoots {
    QString Data;   // holds applications/, desktop-directories/, icons/
    QString Config; // holds menus/
    bool AllUsers = false; // files and the folders made for them readable by every user
};
TRoots UserRoots();    // DataHome(), ConfigHome()
TRoots SystemRoots();  // /usr/local/share, /etc/xdg, for all users
TRoots DefaultRoots(); // SystemRoots() for root, else UserRoots()

// Every file Create() writes, by full path.
QStringList Files(const TRoots& roots);
QString EntryFile(const TRoots& roots, const QString& key); // key: "ftpclient", "htmleditor", "uninstall"
QString MenuFile(const TRoots& roots);

// Writes (or replaces) the whole group for programs in `installDir`.
bool Create(const QString& installDir, const TRoots& roots, QString& error);
// Removes what Create() wrote, and the folders it made when they are empty.
void Remove(const TRoots& roots);

// An Exec argument: double-quoted with the characters the desktop entry
// format reserves escaped, then escaped as a string value.
QString ExecArgument(const QString& path);
// A plain string value (Path=, Name=).
QString StringValue(const QString& text);

} // namespace DesktopMenu
