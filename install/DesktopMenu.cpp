/*
 * Installs, lists and removes a menu group on a freedesktop desktop. Create() writes icons,
 * .directory files, .desktop entries and the merged menu file in that order through WriteFile(),
 * and stops at the first failure with the reason in error. Files() builds the same paths from the
 * same helpers and tables, and Remove() deletes by that list. The TRoots value says where
 * everything goes, so Remove() needs the roots that Create() was given.
 */
#include "DesktopMenu.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <unistd.h>

// The icons are resources of a static library: register them before use.
static void InitIconResources() { Q_INIT_RESOURCE(install); }

namespace DesktopMenu {

namespace {

// Ties the entries to the menu: Create() appends it to the Categories of each .desktop file, and
// the Include rule in MenuText() collects the entries that carry it.
const char* const kCategory = "X-Zaz-RuzIveDarezi";

struct TEntry {
    const char* Key;
    const char* Name;
    const char* Comment;
    const char* Program;
    const char* Arguments;
    const char* Icon;
    const char* Categories;
};

// Arguments follows the quoted program directly in Exec, so a non-empty one brings its own leading
// space. Categories is empty or ends in a semicolon, because kCategory is joined straight on:
// "Network;FileTransfer;" becomes "Network;FileTransfer;X-Zaz-RuzIveDarezi;".
const TEntry kEntries[] = {
    {"ftpclient", "FTP Client", "Transfer files between this computer and FTP servers", "RovEVU", "", "zaz-rovevu",
     "Network;FileTransfer;"},
    {"htmleditor", "HTML Editor", "Edit web pages", "DurEDADErudoz", "", "zaz-durededaderudoz",
     "Development;WebDevelopment;"},
    {"uninstall", "Uninstall", "Remove Zar AVA Ruvude ZO from this computer", "Install", " u",
     "zaz-rovevu-uninstall", ""},
};

const char* const kIcons[] = {"zaz-rovevu", "zaz-durededaderudoz", "zaz-rovevu-uninstall"};

// An unset, empty or relative value is not an absolute path and gives the fallback, which must
// start with a slash as it is joined to the home folder.
QString EnvFolder(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(v) ? QDir::cleanPath(v) : QDir::homePath() + fallback;
}

QString ApplicationsFolder(const TRoots& roots) { return roots.Data + "/applications/zaz"; }
QString DirectoriesFolder(const TRoots& roots) { return roots.Data + "/desktop-directories"; }
QString IconFile(const TRoots& roots, const QString& icon)
{
    return roots.Data + "/icons/hicolor/scalable/apps/" + icon + ".svg";
}
QString GroupDirectory(const TRoots& roots) { return DirectoriesFolder(roots) + "/zaz-ruzivedarezi.directory"; }
QString MakerDirectory(const TRoots& roots) { return DirectoriesFolder(roots) + "/zaz.directory"; }

// Every user's desktop reads the files: readable by all, whatever the umask.
constexpr QFileDevice::Permissions kReadableByAll = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                    QFileDevice::ReadGroup | QFileDevice::ReadOther;
constexpr QFileDevice::Permissions kFolderForAll =
    kReadableByAll | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;

bool MakeFolder(const QString& dir, bool forAll)
{
    // The levels that do not exist yet are ours to set; existing ones are left as they are.
    QStringList missing;
    // Has to run before mkpath(), after which nothing would be missing. If only /usr/local/share
    // exists, a request for /usr/local/share/applications/zaz notes applications/zaz, then
    // applications, and both get kFolderForAll.
    for (QString d = QDir::cleanPath(dir); !QFileInfo::exists(d) && d != "/"; d = QFileInfo(d).absolutePath())
        missing << d;
    if (!QDir().mkpath(dir))
        return false;
    if (forAll)
        for (const QString& d : missing)
            QFile::setPermissions(d, kFolderForAll);
    return true;
}

bool WriteFile(const TRoots& roots, const QString& path, const QByteArray& bytes, QString& error)
{
    if (!MakeFolder(QFileInfo(path).absolutePath(), roots.AllUsers)) {
        error = QStringLiteral("Cannot create the folder \"%1\".").arg(QFileInfo(path).absolutePath());
        return false;
    }
    // QSaveFile fills a temporary file and puts it in place only in commit(), so a failed write
    // leaves an earlier file of that name as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString());
        return false;
    }
    if (roots.AllUsers)
        QFile::setPermissions(path, kReadableByAll);
    return true;
}

QByteArray DirectoryText(const QString& name)
{
    return QStringLiteral("[Desktop Entry]\nType=Directory\nName=%1\nIcon=zaz-rovevu\n").arg(name).toUtf8();
}

// The two Directory names must stay equal to the file names in MakerDirectory() and
// GroupDirectory(), or the menu levels lose their titles and icon.
QByteArray MenuText()
{
    return QStringLiteral(
               "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
               "<Menu>\n"
               "  <Name>Applications</Name>\n"
               "  <Menu>\n"
               "    <Name>Zaz</Name>\n"
               "    <Directory>zaz.directory</Directory>\n"
               "    <Menu>\n"
               "      <Name>Ruz IVE Darezi</Name>\n"
               "      <Directory>zaz-ruzivedarezi.directory</Directory>\n"
               "      <Include>\n"
               "        <Category>%1</Category>\n"
               "      </Include>\n"
               "    </Menu>\n"
               "  </Menu>\n"
               "</Menu>\n")
        .arg(kCategory)
        .toUtf8();
}

} // namespace

QString DataHome() { return EnvFolder("XDG_DATA_HOME", "/.local/share"); }
QString ConfigHome() { return EnvFolder("XDG_CONFIG_HOME", "/.config"); }

TRoots UserRoots() { return {DataHome(), ConfigHome(), false}; }
TRoots SystemRoots() { return {QStringLiteral("/usr/local/share"), QStringLiteral("/etc/xdg"), true}; }
TRoots DefaultRoots() { return geteuid() == 0 ? SystemRoots() : UserRoots(); }

QString EntryFile(const TRoots& roots, const QString& key)
{
    return ApplicationsFolder(roots) + "/ruzivedarezi-" + key + ".desktop";
}
QString MenuFile(const TRoots& roots) { return roots.Config + "/menus/applications-merged/zaz-ruzivedarezi.menu"; }

// Nine paths: three entries, three icons, two .directory files and the menu file. A file added to
// Create() has to be added here too, or Remove() leaves it behind.
QStringList Files(const TRoots& roots)
{
    QStringList files;
    for (const TEntry& e : kEntries)
        files << EntryFile(roots, e.Key);
    for (const char* icon : kIcons)
        files << IconFile(roots, icon);
    files << GroupDirectory(roots) << MakerDirectory(roots) << MenuFile(roots);
    return files;
}

QString StringValue(const QString& text)
{
    QString out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// Two layers of escaping. Quoting turns a dollar sign into \$, then StringValue() doubles that
// backslash, so /opt/a$b comes out as "/opt/a\\$b" with its quotes, and one backslash in the path
// becomes four. A percent sign is doubled because Exec uses it to start field codes.
QString ExecArgument(const QString& path)
{
    QString quoted = "\"";
    for (QChar c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            quoted += '\\';
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    quoted += '"';
    return StringValue(quoted);
}

bool Create(const QString& installDir, const TRoots& roots, QString& error)
{
    InitIconResources();
    const QString dir = QDir::cleanPath(installDir);
    // When error is still empty after a failure, the resource itself did not open and the icon
    // message is filled in; this needs error to come in empty.
    for (const char* icon : kIcons) {
        QFile res(QStringLiteral(":/install/icons/%1.svg").arg(icon));
        if (!res.open(QIODevice::ReadOnly) || !WriteFile(roots, IconFile(roots, icon), res.readAll(), error))
            return error.isEmpty() ? (error = QStringLiteral("The icon %1 is missing.").arg(icon), false) : false;
    }
    if (!WriteFile(roots, MakerDirectory(roots), DirectoryText("Zaz"), error) ||
        !WriteFile(roots, GroupDirectory(roots), DirectoryText("Ruz IVE Darezi"), error))
        return false;
    for (const TEntry& e : kEntries) {
        // One arg() call fills all markers in a single pass, so a percent sign in the folder name
        // cannot be taken for a marker. Only Exec needs the quoted form; Path is a plain string
        // value.
        const QString text = QStringLiteral("[Desktop Entry]\n"
                                            "Type=Application\n"
                                            "Version=1.4\n"
                                            "Name=%1\n"
                                            "Comment=%2\n"
                                            "Exec=%3%4\n"
                                            "Path=%5\n"
                                            "Icon=%6\n"
                                            "Terminal=false\n"
                                            "Categories=%7%8;\n")
                                 .arg(e.Name, e.Comment, ExecArgument(dir + '/' + e.Program), e.Arguments,
                                      StringValue(dir), e.Icon, e.Categories, kCategory);
        if (!WriteFile(roots, EntryFile(roots, e.Key), text.toUtf8(), error))
            return false;
    }
    return WriteFile(roots, MenuFile(roots), MenuText(), error);
}

void Remove(const TRoots& roots)
{
    // QFile::remove() just returns false for an absent file, so a partly written group can be
    // removed too. The files go first because rmdir() refuses a folder that still holds something.
    for (const QString& f : Files(roots))
        QFile::remove(f);
    for (const QString& d : {ApplicationsFolder(roots), QFileInfo(MenuFile(roots)).absolutePath()})
        QDir().rmdir(d); // only when empty
}

} // namespace DesktopMenu
