#pragma once

// The user's choices of the options dialog as plain values: the e-mail
// address and proxy, the start-up choices, the double-click choice, the sound
// files and the two extension lists that decide binary or ASCII transfers in
// Auto mode. The main window holds one; the dialog edits it; everyone else
// reads the fields.

#include "DblClickChoice.h"

#include <QString>
#include <QStringList>

class TFtpClient;
class TSettings;

struct TOptions {
    // The default values are those of a first start.
    QString Mail = QStringLiteral("guest@rovevu.example");
    QString Proxy;
    bool AutoRun = false;
    bool PreviewFiles = true;
    bool TrayBar = false;
    bool Minimized = false;
    // Transfers keep the files' modification times where the server can.
    bool KeepTimes = false;
    // Each binary transfer is checked against the server's size of the file.
    bool SizeCheck = true;
    // Uploads go to a hidden name first and are renamed when complete.
    bool TempUpload = false;
    // Seconds of idleness before a NOOP keeps the connection; 0 = never.
    int KeepAlive = 0;
    static constexpr int MaxKeepAlive = 3600;
    // Tries to log in again when the connection drops during a transfer;
    // 0 = never.
    int ReconnectTries = 3;
    static constexpr int MaxReconnectTries = 10;
    QString ConnectSound = QStringLiteral("Connect.wav");
    QString DisconnectSound = QStringLiteral("disconnect.wav");
    QString TransferSound = QStringLiteral("Transfer.wav");
    TDblClickChoice DblClick;
    // Kept in Binare.lst and ascii.lst, not in the settings.
    QStringList BinaryList;
    QStringList AsciiList;

    bool operator==(const TOptions&) const = default;

    // Every value above but the lists, from and to the settings; a value the
    // settings do not hold (or hold damaged) reads as its default.
    void Load(const TSettings& s);
    void Save(TSettings& s) const;

    // The transfer choices (file times, size check, temporary upload name)
    // onto an engine: the main window's and the scheduler's alike.
    void ApplyTransferChoices(TFtpClient& ftp) const;

    // Reads Binare.lst and ascii.lst from the program's folder; a missing
    // file is an empty list.
    void LoadLists();
    // Writes both lists; returns the paths that could not be written.
    QStringList SaveLists() const;

    // The file of a sound setting ("ConnectSound", "DisconnectSound",
    // "TransferSound"); empty for any other name.
    QString SoundFile(const QString& settingName) const;

    // A typed extension as the lists store it: a "." in front when missing,
    // letters a-z in upper case ("htm" gives ".HTM", "." stays ".").
    static QString NormaliseExtension(const QString& text);
};
