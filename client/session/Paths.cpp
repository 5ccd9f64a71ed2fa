/*
 * Builds and checks paths as plain text, without asking a file system. Trimmed gives the one form
 * of a folder that SameFolder compares and Parent cuts, while the name functions look at a single
 * path component.
 */
#include "Paths.h"

namespace Paths {

QString Trimmed(const QString& path)
{
    QString p = path;
    // The size test keeps the root: "//" loses one slash and stays "/".
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

bool SameFolder(const QString& a, const QString& b) { return Trimmed(a) == Trimmed(b); }

QString Join(const QString& dir, const QString& name)
{
    if (dir.isEmpty())
        return '/' + name;
    return dir.endsWith('/') ? dir + name : dir + '/' + name;
}

QString Parent(const QString& path)
{
    const QString p = Trimmed(path);
    const qsizetype slash = p.lastIndexOf('/');
    // "/a/b/" is trimmed to "/a/b", its last slash is at 2 and left(2) gives "/a"; an index of 0
    // or -1 gives the root.
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

bool IsSafeName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains('/')
        && !name.contains(QChar(0));
}

QString SafeLocalName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("_");
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = '_';
    }
    return out;
}

QString SafeCopyName(const QString& remoteName)
{
    if (IsSafeName(remoteName))
        return remoteName;
    if (remoteName.isEmpty() || remoteName == QLatin1String("."))
        return QStringLiteral("_");
    if (remoteName == QLatin1String(".."))
        return QStringLiteral("__");
    QString safe = remoteName;
    // A backslash or colon stays here, unlike in SafeLocalName.
    safe.replace('/', '_');
    safe.replace(QChar(0), '_');
    if (safe == QLatin1String(".") || safe == QLatin1String(".."))
        safe = QString(safe.size(), '_');
    return safe;
}

} // namespace Paths
