#pragma once

#include <QString>

// The start-up folder and shell links of the program, as freedesktop files:
// a shortcut is a .desktop file (freedesktop Desktop Entry format 1.5), the
// start-up folder is $XDG_CONFIG_HOME/autostart.
namespace Platform {

// The name of the start-up shortcut, without folder and extension.
constexpr const char* StartupShortcutName = "Ruz IVE Darezi";

// $XDG_CONFIG_HOME (when set to an absolute path) or ~/.config, + "/autostart".
QString AutostartFolder();
// AutostartFolder() + "/Ruz IVE Darezi.desktop": the file SaveSettings deletes
// and re-creates (with CreateShortcut(executable, AutostartFolder() + "/Ruz IVE Darezi")).
QString StartupShortcutPath();
// $XDG_DATA_HOME (when absolute) or ~/.local/share, + "/applications": the
// home of Start-menu style shortcuts.
QString ApplicationsFolder();

// CreateShortcut, the start-up shortcut the options write, as a .desktop file:
//   [Desktop Entry]
//   Type=Application
//   Name=<file name of linkName>
//   Exec="<target>"      (quoted and escaped as the Desktop Entry format requires)
//   Path=<target's folder>
//   Terminal=false
// named linkName with its extension changed to ".desktop"; when that name
// exists already, linkName + "(1).desktop", "(2).desktop", ... the first free
// one. The folder is created when missing. The file is written atomically.
// False when nothing could be written; `createdPath` receives the file's name.
bool CreateShortcut(const QString& target, const QString& linkName, QString* createdPath = nullptr);

// The Exec value for one program path without arguments: the path in double
// quotes, with `"`, `` ` ``, `$` and `\` escaped by a backslash and `%` doubled,
// then the string escapes of the file format applied (`\` -> `\\`, and
// newline, tab, carriage return as `\n`, `\t`, `\r`).
QString DesktopExecValue(const QString& program);
// The string escapes of the file format alone (for Name and Path).
QString DesktopStringValue(const QString& text);

} // namespace Platform

using Platform::AutostartFolder;
using Platform::CreateShortcut;
