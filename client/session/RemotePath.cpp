/*
 * Works on path text alone, with "/" as the separator, and asks neither a server nor the disk.
 */
#include "RemotePath.h"

namespace RemotePath {

QString Trimmed(const QString& path)
{
    QString p = path;
    // The size test keeps the root: "///" shrinks to "/", while "/a//" becomes "/a".
    while (p.size() > 1 && p.endsWith('/'))
        p.chop(1);
    return p.isEmpty() ? QStringLiteral("/") : p;
}

QString Join(const QString& dir, const QString& name)
{
    QString d = dir.isEmpty() ? QStringLiteral("/") : dir;
    if (!d.endsWith('/'))
        d += '/';
    return d + name;
}

QString Parent(const QString& path)
{
    const QString p = Trimmed(path);
    const qsizetype slash = p.lastIndexOf('/');
    // A slash at 0 means a folder directly below the root, -1 a name without a slash; both give
    // "/".
    return slash <= 0 ? QStringLiteral("/") : p.left(slash);
}

bool IsSafeName(const QString& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains(QChar(0));
}

QString SafeLocalName(const QString& name)
{
    if (name.isEmpty() || name == "." || name == "..")
        return QStringLiteral("_");
    QString out = name;
    for (QChar& c : out) {
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = '_';
    }
    return out;
}

} // namespace RemotePath
