#pragma once

// Times as FTP writes them (MDTM, MFMT, the MLSD "modify" fact):
// YYYYMMDDHHMMSS[.sss], always UTC.

#include <QDateTime>
#include <QString>
#include <QStringView>

// The time at the start of text; an invalid QDateTime when text does not
// begin with one (fourteen digits naming a real date and time).
QDateTime ParseFtpTime(QStringView text);

// YYYYMMDDHHMMSS in UTC, whole seconds.
QString FormatFtpTime(const QDateTime& time);
