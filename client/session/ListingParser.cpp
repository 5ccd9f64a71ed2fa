#include "ListingParser.h"

#include "FtpTime.h"
#include "Paths.h"

#include <array>

namespace {

const QChar kSpace = QLatin1Char(' ');

// The first words of a line, found in one pass. Word i is valid only when a
// space follows it; the scan stops at the first word that has none, or once
// Max words are known (the parsers never look further), so a long hostile
// line costs no more than its prefix.
template <int Max>
class LineWords {
public:
    explicit LineWords(QStringView line)
    {
        const qsizetype n = line.size();
        qsizetype pos = 0;
        while (m_count < Max) {
            const qsizetype end = line.indexOf(kSpace, pos);
            if (end < 0)
                break;
            m_words[m_count++] = line.mid(pos, end - pos);
            pos = end;
            while (pos < n && line[pos] == kSpace)
                ++pos;
        }
    }

    QStringView operator[](int i) const { return i >= 0 && i < m_count ? m_words[i] : QStringView(); }

private:
    std::array<QStringView, Max> m_words{};
    int m_count = 0;
};

QString Join(QStringView a, QStringView b)
{
    QString s;
    s.reserve(a.size() + b.size() + 1);
    s.append(a).append(kSpace).append(b);
    return s;
}

QString Join(QStringView a, QStringView b, QStringView c)
{
    QString s;
    s.reserve(a.size() + b.size() + c.size() + 2);
    s.append(a).append(kSpace).append(b).append(kSpace).append(c);
    return s;
}

// True when s is a, b and c joined by single spaces.
bool EqualsJoined(const QString& s, QStringView a, QStringView b, QStringView c)
{
    if (s.size() != a.size() + b.size() + c.size() + 2)
        return false;
    const QStringView v(s);
    return v.left(a.size()) == a && v[a.size()] == kSpace && v.mid(a.size() + 1, b.size()) == b
        && v[a.size() + 1 + b.size()] == kSpace && v.right(c.size()) == c;
}

// Leading and trailing spaces (the space character only) removed.
QStringView TrimSpaces(QStringView v)
{
    qsizetype b = 0, e = v.size();
    while (b < e && v[b] == kSpace)
        ++b;
    while (e > b && v[e - 1] == kSpace)
        --e;
    return v.mid(b, e - b);
}

// What is left of a UNIX-like line once it is trimmed of spaces and its first
// eight words (the columns before the name) are removed; `removed` tells how
// many words there were to remove.
QStringView NameAfterColumns(QStringView v, int& removed)
{
    v = TrimSpaces(v);
    for (removed = 0; removed < 8; ++removed) {
        const qsizetype sp = v.indexOf(kSpace);
        if (sp < 0)
            break;
        qsizetype next = sp + 1;
        while (next < v.size() && v[next] == kSpace)
            ++next;
        v = v.mid(next);
    }
    return v;
}

const QString kLinkArrow = QStringLiteral(" -> ");

} // namespace

QString ListingParser::Word(const QString& line, int n)
{
    if (n < 0)
        return QString();
    const qsizetype size = line.size();
    qsizetype pos = 0;
    for (int i = 0;; ++i) {
        const qsizetype end = line.indexOf(kSpace, pos);
        if (end < 0)
            return QString();
        if (i == n)
            return line.mid(pos, end - pos);
        pos = end;
        while (pos < size && line[pos] == kSpace)
            ++pos;
    }
}

QString ListingParser::UnixName(const QString& line)
{
    QStringView v(line);
    // Find "->" by its rarer second character.
    for (qsizetype gt = v.indexOf(QLatin1Char('>'), 1); gt > 0; gt = v.indexOf(QLatin1Char('>'), gt + 1)) {
        if (v[gt - 1] == QLatin1Char('-')) {
            v = v.left(gt - 1);
            break;
        }
    }
    int removed = 0;
    return NameAfterColumns(v, removed).toString();
}

QString ListingParser::Shared(QString& last, QStringView text)
{
    if (last != text)
        last = text.toString();
    return last;
}

bool ListingParser::ParseUnixLike(const QString& line, RemoteEntry& entry)
{
    if (line.isEmpty())
        return false;
    const QChar first = line[0];
    if (first == QLatin1Char('-') || first == QLatin1Char('f'))
        entry.IsFolder = false;
    else if (first == QLatin1Char('d') || first == QLatin1Char('l'))
        entry.IsFolder = true;
    else
        return false;

    // A symbolic link: its name is what stands before " -> ", after the
    // columns, whatever the length of the line; the target follows the arrow.
    const qsizetype arrow = first == QLatin1Char('l') ? line.indexOf(kLinkArrow) : -1;
    entry.IsLink = first == QLatin1Char('l');
    if (arrow > 0) {
        int columns = 0;
        entry.Name = NameAfterColumns(QStringView(line).left(arrow), columns).toString();
        entry.LinkTarget = TrimSpaces(QStringView(line).mid(arrow + kLinkArrow.size())).toString();
        if (columns < 8) {
            entry.Size = QStringLiteral("Error");
            entry.Date = QStringLiteral("Error");
            return true;
        }
    } else if (line.size() > 44) {
        entry.Name = UnixName(line);
    } else {
        // A short line has no room for the columns: its last word is the name.
        const qsizetype sp = line.lastIndexOf(kSpace);
        entry.Name = sp >= 0 ? line.mid(sp + 1) : UnixName(line);
        entry.Size = QStringLiteral("Error");
        entry.Date = QStringLiteral("Error");
        return true;
    }

    const LineWords<8> w(line);
    if (w[1].isEmpty())
        return true;
    if (w[1].startsWith(QLatin1Char('['))) {
        entry.Date = Join(w[4], w[5], w[6]);
        entry.Size = w[3].toString();
    } else {
        entry.Size = w[4].toString();
        entry.Owner = Shared(m_lastOwner, w[2]);
        entry.Group = Shared(m_lastGroup, w[3]);
        // Dates repeat a lot within one listing.
        if (!EqualsJoined(m_lastDate, w[5], w[6], w[7]))
            m_lastDate = Join(w[5], w[6], w[7]);
        entry.Date = m_lastDate;
    }
    return true;
}

bool ListingParser::ParseVmsText(const QString& text, RemoteEntry& entry, bool& wantsContinuation)
{
    wantsContinuation = false;
    if (!text.contains(QLatin1Char(';')))
        return false;
    const LineWords<4> w(text);
    if (w[0].isEmpty()) {
        wantsContinuation = true;
        return false;
    }
    QStringView name = w[0];
    const qsizetype semi = name.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        name = name.left(semi);
    const qsizetype dir = name.indexOf(u".DIR");
    if (dir >= 0) {
        entry.IsFolder = true;
        name = name.left(dir);
    }
    entry.Name = name.toString();
    entry.Size = w[1].toString();
    entry.Date = Join(w[2], w[3]);
    return true;
}

bool ListingParser::ParseVms(const QString& line, RemoteEntry& entry)
{
    bool wants = false;
    if (!m_continuation.isEmpty()) {
        const QString joined = m_continuation + line;
        m_continuation.clear();
        if (ParseVmsText(joined, entry, wants))
            return true;
        if (!wants)
            return false;
        // The pending text plus this line still has no word 0: the pending text
        // was not a name line after all. Drop it and judge the line by itself,
        // so one stray line can never swallow the rest of the listing.
        entry = RemoteEntry();
    }
    const bool ok = ParseVmsText(line, entry, wants);
    if (wants)
        m_continuation = line;
    return ok;
}

void ListingParser::ParseVm(const QString& line, RemoteEntry& entry)
{
    const LineWords<8> w(line);
    QString name;
    name.reserve(w[0].size() + w[1].size() + 1);
    name.append(w[0]).append(QLatin1Char('.')).append(w[1]);
    entry.Name = name;
    entry.Size = w[3].toString();
    entry.Date = Join(w[6], w[7]);
    entry.IsFolder = false;
}

bool ListingParser::ParseVmVps(const QString& line, RemoteEntry& entry)
{
    if (line.contains(QLatin1Char('=')) || line.contains(u"totals:") || line.contains(u" rf trks")
        || line.contains(u"track limit"))
        return false;
    const LineWords<8> w(line);
    entry.Name = QLatin1Char('.') + w[1].toString();
    entry.Size = w[2].toString();
    entry.Date = Join(w[7], w[6]);
    entry.IsFolder = false;
    return true;
}

bool ListingParser::ParseByServerType(const QString& line, int serverType, RemoteEntry& entry)
{
    entry = RemoteEntry();
    switch (serverType) {
    case stUnknown:
    case stUnix:
    case stUltrix:
        return ParseUnixLike(line, entry);
    case stVmsMultinet:
    case stVms:
        return ParseVms(line, entry);
    case stVm:
        ParseVm(line, entry);
        return true;
    case stVmVps:
        return ParseVmVps(line, entry);
    default:
        // MVS, CLIX, QVT, NCSA, CHAMELEON: no parser; the line counts as an
        // entry without a name, so it never becomes a row.
        return true;
    }
}

void ListingParser::ParseFixedColumn(const QString& line, RemoteEntry& entry)
{
    entry = RemoteEntry();
    const QStringView v(line);
    // QStringView::mid() clamps to the line, so short lines give empty pieces.
    entry.Name = TrimSpaces(v.mid(39)).toString();
    entry.Size = TrimSpaces(v.mid(29, 10)).toString();
    entry.Date = TrimSpaces(v.mid(0, 17)).toString();
    entry.IsFolder = v.mid(24, 5) == u"<DIR>";
}

bool ListingParser::IsUnixLinkLine(const QString& line)
{
    if (line.size() < 10 || line[0] != QLatin1Char('l'))
        return false;
    for (int i = 1; i < 10; ++i)
        if (!QStringView(u"rwxsStTl-").contains(line[i]))
            return false;
    return true;
}

bool ListingParser::ParseMainWindowLine(const QString& line, int serverType, RemoteEntry& entry)
{
    if (line.isEmpty()) {
        entry = RemoteEntry();
        return false;
    }
    const QChar first = line[0];
    const bool unixLike = serverType == stUnknown || serverType == stUnix || serverType == stUltrix;
    const bool link = unixLike && IsUnixLinkLine(line);
    if (first == QLatin1Char('d') || first == QLatin1Char('-') || link) {
        if (!ParseByServerType(line, serverType, entry))
            return false;
        entry.Permissions = Shared(m_lastPermissions, QStringView(line).left(10));
        // A link is only ever shown by its own name in this folder.
        if (link && !Paths::IsSafeName(entry.Name))
            return false;
    } else {
        ParseFixedColumn(line, entry);
    }
    return !(entry.Name.isEmpty() || entry.Name == QLatin1String(".") || entry.Name == QLatin1String(".."));
}

int ListingParser::DetectServerType(const QString& displayedLine, int current)
{
    if (QStringView(displayedLine).mid(2, 3) != u"215")
        return current;
    const QString text = displayedLine.mid(4, 99).toUpper();
    int type = current;
    if (text.contains(u"UNIX"))
        type = stUnix;
    if (text.contains(u"CLIX"))
        type = stClix;
    if (text.contains(u"ULTRIX"))
        type = stUltrix;
    if (text.contains(u"MVS"))
        type = stMvs;
    if (text.contains(u"QVT"))
        type = stQvt;
    if (text.contains(u"NCSA"))
        type = stNcsa;
    if (text.contains(u"CHAMELEON"))
        type = stChameleon;
    if (text.contains(u"VMS"))
        type = text.contains(u"MULTINET") ? stVmsMultinet : stVms;
    else if (text.contains(u"VM"))
        type = text.contains(u"VPS") ? stVmVps : stVm;
    return type;
}

namespace {

bool AllDigits(QStringView v)
{
    if (v.isEmpty())
        return false;
    for (QChar c : v)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// "644", "0755" or "0o755" as "rw-r--r--" after the type letter.
QString ModeText(QStringView mode, bool folder)
{
    if (mode.startsWith(QLatin1String("0o"), Qt::CaseInsensitive))
        mode = mode.mid(2);
    if (mode.size() > 4 || !AllDigits(mode))
        return QString();
    bool octal = false;
    const int bits = mode.toInt(&octal, 8);
    if (!octal || bits < 0 || bits > 07777)
        return QString();
    QString text(folder ? QStringLiteral("d") : QStringLiteral("-"));
    static const char letters[] = "rwx";
    for (int i = 8; i >= 0; --i)
        text += (bits >> i) & 1 ? QLatin1Char(letters[(8 - i) % 3]) : QLatin1Char('-');
    return text;
}

} // namespace

bool ListingParser::ParseMlsdLine(const QString& line, RemoteEntry& entry)
{
    entry = RemoteEntry();
    const qsizetype sp = line.indexOf(kSpace);
    if (sp < 0)
        return false;
    const QString name = line.mid(sp + 1);
    if (!Paths::IsSafeName(name) || name.contains(QLatin1Char('\r')) || name.contains(QLatin1Char('\n')))
        return false;
    QString type;
    QStringView perm;
    QStringView mode;
    for (QStringView fact : QStringView(line).left(sp).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const qsizetype eq = fact.indexOf(QLatin1Char('='));
        if (eq <= 0)
            continue;
        const QString key = fact.left(eq).toString().toLower();
        const QStringView value = fact.mid(eq + 1);
        if (key == QLatin1String("type"))
            type = value.toString();
        else if ((key == QLatin1String("size") || key == QLatin1String("sizd")) && AllDigits(value)
                 && value.size() <= 19)
            entry.Size = value.toString();
        else if (key == QLatin1String("modify"))
            entry.Modified = ParseFtpTime(value);
        else if (key == QLatin1String("perm"))
            perm = value;
        else if (key == QLatin1String("unique"))
            entry.Unique = value.toString();
        else if (key == QLatin1String("unix.mode"))
            mode = value;
        else if (key == QLatin1String("unix.owner") || (key == QLatin1String("unix.uid") && entry.Owner.isEmpty()))
            entry.Owner = value.toString();
        else if (key == QLatin1String("unix.group") || (key == QLatin1String("unix.gid") && entry.Group.isEmpty()))
            entry.Group = value.toString();
    }
    const QString lowerType = type.toLower();
    if (lowerType == QLatin1String("cdir") || lowerType == QLatin1String("pdir"))
        return false;
    entry.Name = name;
    entry.IsFolder = lowerType == QLatin1String("dir");
    // "OS.unix=slink:target" (the target may be left out).
    if (lowerType.startsWith(QLatin1String("os.unix=slink"))
        || lowerType.startsWith(QLatin1String("os.unix=symlink"))) {
        entry.IsLink = true;
        const qsizetype colon = type.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            entry.LinkTarget = type.mid(colon + 1);
    }
    if (entry.Modified.isValid())
        entry.Date = entry.Modified.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    entry.Permissions = ModeText(mode, entry.IsFolder);
    if (entry.Permissions.isEmpty())
        entry.Permissions = perm.toString();
    return true;
}
