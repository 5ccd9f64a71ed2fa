/*
 * Works out the per-user folders for start-up and menu entries and writes .desktop files into a
 * folder the caller names. The folder functions share one lookup that takes an environment
 * variable or falls back to a path under the home folder. The shortcut writer picks a free name,
 * builds the text through the two escaping functions and saves it in one step.
 */
#include "Autostart.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace Platform {

namespace {
QString XdgFolder(const char* variable, const QString& fallback)
{
    const QString v = qEnvironmentVariable(variable);
    // A relative path in these variables is invalid and ignored (XDG base-directory rules).
    if (!v.isEmpty() && QDir::isAbsolutePath(v))
        return QDir::cleanPath(v);
    return QDir::homePath() + "/" + fallback;
}

// Delphi's ChangeFileExt: the extension of the last path element (from its last dot) is replaced.
QString ChangeFileExt(const QString& name, const QString& ext)
{
    const qsizetype slash = name.lastIndexOf(u'/');
    const qsizetype dot = name.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder: "a.b/c" has slash 3 and dot 1, so the
    // extension is appended, giving "a.b/c.desktop".
    if (dot > slash && dot >= 0)
        return name.left(dot) + ext;
    return name + ext;
}

bool Exists(const QString& path)
{
    // A dangling link or any other entry takes the name as well.
    return QFileInfo(path).exists() || QFileInfo(path).isSymLink();
}
} // namespace

QString AutostartFolder()
{
    return XdgFolder("XDG_CONFIG_HOME", ".config") + "/autostart";
}

QString StartupShortcutPath()
{
    return AutostartFolder() + "/" + StartupShortcutName + ".desktop";
}

QString ApplicationsFolder()
{
    return XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications";
}

QString DesktopStringValue(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'\\': out += "\\\\"; break;
        case u'\n': out += "\\n"; break;
        case u'\t': out += "\\t"; break;
        case u'\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

QString DesktopExecValue(const QString& program)
{
    QString quoted = "\"";
    for (QChar c : program) {
        switch (c.unicode()) {
        case u'"':
        case u'`':
        case u'$':
        case u'\\': quoted += u'\\'; quoted += c; break;
        // A single percent sign would start a field code in an Exec line.
        case u'%': quoted += "%%"; break;
        default: quoted += c;
        }
    }
    quoted += u'"';
    // The second pass doubles the backslashes of the first: a$b becomes a\$b, then a\\$b in the
    // file; a lone backslash ends up as four.
    return DesktopStringValue(quoted);
}

bool CreateShortcut(const QString& target, const QString& linkName, QString* createdPath)
{
    QString path = ChangeFileExt(linkName, ".desktop");
    // Existing shortcuts are not overwritten. Numbers go after the whole linkName, so "x.lnk"
    // tries "x.desktop", then "x.lnk(1).desktop"; after number 100000 the search gives up.
    for (int n = 1; Exists(path); ++n) {
        if (n > 100000)
            return false;
        path = linkName + "(" + QString::number(n) + ").desktop";
    }
    const QFileInfo link(path);
    if (!QDir().mkpath(link.absolutePath()))
        return false;
    const QFileInfo targetInfo(target);
    QString text;
    text += "[Desktop Entry]\n";
    text += "Type=Application\n";
    // The shown name comes from linkName, so a numbered file keeps the plain name.
    text += "Name=" + DesktopStringValue(QFileInfo(linkName).fileName()) + "\n";
    text += "Exec=" + DesktopExecValue(target) + "\n";
    text += "Path=" + DesktopStringValue(targetInfo.absolutePath()) + "\n";
    text += "Terminal=false\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    // Counted in UTF-8 bytes, not characters; a short write drops the temporary file and leaves
    // the target name unused.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return false;
    if (createdPath)
        *createdPath = path;
    return true;
}

} // namespace Platform
