#pragma once

#include <QString>
#include <QStringList>

// The program's text data files: one value per line, lines ended by CR LF,
// UTF-8. Reading accepts CR LF or LF (a lone CR stays in the line); a final
// line end makes no extra empty line; a UTF-8 byte-order mark is skipped; a
// missing or unreadable file reads as empty. Writing ends every line with
// CR LF and replaces the file whole and safely: a temp file beside it is
// renamed over it (QSaveFile, keeping the old file's permissions), so a crash
// or a full disk never leaves a cut file. A missing parent folder is not
// created: WriteLines then fails and returns false, with the reason in
// `error` when given.
namespace TextFile {
QStringList ReadLines(const QString& path);
bool WriteLines(const QString& path, const QStringList& lines, QString* error = nullptr);
// Any data file, replaced whole and safely in the same way: empty on
// success, else the reason the system gave (the old file is then intact).
QString WriteBytes(const QString& path, const QByteArray& bytes);
} // namespace TextFile
