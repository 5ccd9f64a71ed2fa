/*
 * Keeps the installer's records in two per-user INI files, one for the client's options and one
 * for uninstall entries. Each call opens its own QSettings, so nothing is held between calls, and
 * changes are saved at the latest when that object is destroyed.
 */
#include "InstallSettings.h"

#include <QSettings>

namespace InstallSettings {

const char* const kProductName = "Zar AVA Ruvude ZO";

namespace {

QSettings ClientSettings() { return {QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client"}; }
QSettings UninstallSettings() { return {QSettings::IniFormat, QSettings::UserScope, "Zaz", "Uninstall"}; }
// The product name becomes the INI group, which keeps both values of the entry together.
QString UninstallKey(const char* value) { return QString(kProductName) + '/' + value; }

} // namespace

QString ProgramPath() { return ClientSettings().value("Option/Program Path").toString(); }

void WriteProgramPath(const QString& program)
{
    QSettings s = ClientSettings();
    s.setValue("Option/Program Path", program);
}

void RemoveProgramPath()
{
    QSettings s = ClientSettings();
    s.remove("Option/Program Path");
}

QString DisplayName() { return UninstallSettings().value(UninstallKey("DisplayName")).toString(); }
QString UninstallString() { return UninstallSettings().value(UninstallKey("UninstallString")).toString(); }

void WriteUninstallEntry(const QString& uninstallCommand)
{
    QSettings s = UninstallSettings();
    s.setValue(UninstallKey("DisplayName"), QString(kProductName));
    s.setValue(UninstallKey("UninstallString"), uninstallCommand);
}

void RemoveUninstallEntry()
{
    QSettings s = UninstallSettings();
    // Removing the group name removes the keys below it, so both values go at once.
    s.remove(kProductName);
}

} // namespace InstallSettings
