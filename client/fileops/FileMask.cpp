#include "FileMask.h"

QString TFileMask::AsciiUpper(const QString& s)
{
    QString out = s;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    return out;
}

bool TFileMask::Wildcard(QStringView pattern, QStringView text)
{
    // Greedy matching with one back-track point: the last asterisk seen.
    qsizetype p = 0, t = 0;
    qsizetype star = -1, starText = 0;
    while (t < text.size()) {
        if (p < pattern.size() && pattern[p] == QLatin1Char('*')) {
            star = p++;
            starText = t;
        } else if (p < pattern.size() && pattern[p] == text[t]) {
            ++p;
            ++t;
        } else if (star >= 0) {
            p = star + 1;
            t = ++starText;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == QLatin1Char('*'))
        ++p;
    return p == pattern.size();
}

bool TFileMask::Matches(const QString& maskIn, const QString& nameIn, bool ignoreCase)
{
    const QString mask = ignoreCase ? AsciiUpper(maskIn) : maskIn;
    const QString name = ignoreCase ? AsciiUpper(nameIn) : nameIn;
    if (mask.isEmpty() || name == mask)
        return true;
    const qsizetype maskDot = mask.indexOf(QLatin1Char('.'));
    if (maskDot < 0)
        return Wildcard(mask, name);
    const QStringView base = QStringView(mask).left(maskDot);
    const QStringView ext = QStringView(mask).mid(maskDot + 1);
    if (!name.contains(QLatin1Char('.')))
        return Wildcard(base, name) && Wildcard(ext, QStringView());
    // The base part holds no dot, so matching the whole mask with its dot
    // taken literally is the same as trying every dot of the name as the
    // split point.
    return Wildcard(mask, name);
}
