/*
 * Changes the case of names by cutting the text into runs of well-formed UTF-16 and passing just
 * those runs to QLocale. Upper, Lower and Sentence all rest on MapRuns, and ForSetting picks
 * between the first two by number.
 */
#include "NameCaseText.h"

#include <QLocale>

namespace {

// The locale's mapping, applied to runs of proper text only, so that lone
// surrogates (bytes a server sent outside UTF-8) stay exactly as they are.
QString MapRuns(const QString& s, bool upper)
{
    const QLocale locale;
    QString out;
    out.reserve(s.size());
    qsizetype i = 0;
    while (i < s.size()) {
        qsizetype j = i;
        while (j < s.size()) {
            const QChar c = s.at(j);
            // A valid pair advances by two units and stays in the run, so QLocale sees the whole
            // character.
            if (c.isHighSurrogate() && j + 1 < s.size() && s.at(j + 1).isLowSurrogate()) {
                j += 2;
                continue;
            }
            if (c.isSurrogate())
                break;
            ++j;
        }
        if (j > i) {
            const QString run = s.mid(i, j - i);
            out += upper ? locale.toUpper(run) : locale.toLower(run);
        }
        // Copying the lone surrogate and stepping past it guarantees progress even when the run
        // before it was empty.
        if (j < s.size()) {
            out += s.at(j); // a lone surrogate
            ++j;
        }
        i = j;
    }
    return out;
}

} // namespace

QString TNameCaseText::Upper(const QString& name) { return MapRuns(name, true); }

QString TNameCaseText::Lower(const QString& name) { return MapRuns(name, false); }

QString TNameCaseText::Sentence(const QString& name)
{
    if (name.isEmpty())
        return name;
    // Cutting inside a pair would turn both halves into lone surrogates. "README.TXT" splits after
    // "R" and gives "Readme.txt".
    const qsizetype first = (name.at(0).isHighSurrogate() && name.size() > 1 && name.at(1).isLowSurrogate()) ? 2 : 1;
    return MapRuns(name.left(first), true) + MapRuns(name.mid(first), false);
}

QString TNameCaseText::ForSetting(int nameCase, const QString& typed)
{
    if (nameCase == 0)
        return typed;
    return nameCase == 1 ? Upper(typed) : Lower(typed);
}

bool TNameCaseText::OneLine(const QString& text)
{
    return !text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n'));
}
