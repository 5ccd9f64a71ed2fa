#pragma once

// What the installer records in the settings: "Program Path" among the
// client's options, and the uninstall entry (display name and the command
// that removes the program). Both are INI files of the maker "Zaz" in the
// settings folder ($XDG_CONFIG_HOME/Zaz).

#include <QString>

namespace InstallSettings {

extern const char* const kProductName; // "Zar AVA Ruvude ZO"

QString ProgramPath(); // empty when not set
void WriteProgramPath(const QString& program);
void RemoveProgramPath();

QString DisplayName();
QString UninstallString();
void WriteUninstallEntry(const QString& uninstallCommand);
void RemoveUninstallEntry();

} // namespace InstallSettings
