/*
 * Turns the bytes of a file into lines and back; WriteLines builds the whole content in memory and
 * leaves replacing the file to WriteBytes.
 */
#include "TextFile.h"

#include <QFile>
#include <QSaveFile>

namespace TextFile {

QStringList ReadLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    QStringList lines;
    if (bytes.isEmpty())
        return lines;
    qsizetype start = 0;
    while (start < bytes.size()) {
        qsizetype end = bytes.indexOf('\n', start);
        const bool last = end < 0;
        if (last)
            end = bytes.size();
        // A CR is dropped only in front of an LF. "a\r\nb\n" gives "a" and "b": after the second
        // LF, start is 5, the size, and the loop ends.
        qsizetype len = end - start;
        if (!last && len > 0 && bytes[end - 1] == '\r')
            --len;
        lines << QString::fromUtf8(bytes.constData() + start, len);
        start = end + 1;
    }
    return lines;
}

QString WriteBytes(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (file.write(bytes) != bytes.size()) {
        // The reason is fetched before the write is called off.
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

bool WriteLines(const QString& path, const QStringList& lines, QString* error)
{
    QByteArray bytes;
    // A line feed inside a value is not escaped and would read back as two lines. An empty list
    // writes an empty file.
    for (const QString& line : lines) {
        bytes += line.toUtf8();
        bytes += "\r\n";
    }
    const QString reason = WriteBytes(path, bytes);
    if (error)
        *error = reason;
    return reason.isEmpty();
}

} // namespace TextFile
