#pragma once

#include <QString>

// The per-user settings: an INI file (organisation "Zaz", application
// "FTP Client", under $XDG_CONFIG_HOME), group "Option", every value a
// string: integers in decimal, booleans "1"/"0". A missing value, or an
// integer that is not a decimal number (ParseDecimal: " 12", "+12", "12px",
// "0x1F" and out-of-range numbers are not), reads as the default. A boolean
// reads true for "1", false for "0" and as the default for anything else.
class TSettings {
public:
    TSettings();
    ~TSettings();

    int ReadInteger(const QString& name, int def) const;
    bool ReadBool(const QString& name, bool def) const;
    QString ReadString(const QString& name, const QString& def) const;
    bool Contains(const QString& name) const;

    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteString(const QString& name, const QString& value);
    void Remove(const QString& name);
    // Writes the changes out (replacing the file whole and safely); false
    // with the reason in `error` when the file could not be written.
    bool Sync(QString* error = nullptr);

    // The settings file itself and the folder it lives in.
    static QString FilePath();
    static QString Folder();

    // The strict decimal rule of ReadInteger, for the program's other text
    // fields (Servers.dat lines 8 to 10): an optional "-" and the digits 0-9,
    // nothing else (no blanks, no "+", no hex), within the range of int.
    static bool ParseDecimal(const QString& text, int& value);

private:
    struct Impl;
    Impl* d;
};
