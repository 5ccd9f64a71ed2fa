/*
 * Converts between FTP's digit timestamps and QDateTime, reading fields by fixed position and
 * reporting unusable text as an invalid QDateTime.
 */
#include "FtpTime.h"

QDateTime ParseFtpTime(QStringView text)
{
    if (text.size() < 14)
        return QDateTime();
    // Compared with '0' to '9' because QChar::isDigit also accepts digits of other scripts.
    for (int i = 0; i < 14; ++i)
        if (text[i] < QChar('0') || text[i] > QChar('9'))
            return QDateTime();
    // A fraction of a second may follow; anything else after the digits
    // means they were not a time.
    if (text.size() > 14 && text[14].isDigit())
        return QDateTime();
    int msec = 0;
    if (text.size() > 15 && text[14] == QChar('.')) {
        // Each digit weighs a tenth of the one before: ".5" gives 500 and ".1239" gives 123, as
        // digits past the third are ignored.
        int scale = 100;
        for (qsizetype i = 15; i < text.size() && i < 18 && text[i] >= QChar('0') && text[i] <= QChar('9'); ++i) {
            msec += (text[i].unicode() - '0') * scale;
            scale /= 10;
        }
    }
    const auto num = [&](int from, int len) { return text.mid(from, len).toInt(); };
    const QDate date(num(0, 4), num(4, 2), num(6, 2));
    const QTime time(num(8, 2), num(10, 2), num(12, 2), msec);
    // Fourteen digits can still name no real day, such as 30 February.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QString FormatFtpTime(const QDateTime& time) { return time.toUTC().toString(QStringLiteral("yyyyMMddHHmmss")); }
