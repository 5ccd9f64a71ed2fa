#include "ProgramFolder.h"

#include "TextFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace Platform {

namespace {

QString ExecutableFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object (a tool or an early call): the executable's folder all the same.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

// The files a first start needs from the program folder: what the installer
// put there (install.dat lists it), or, without that list, every file in it.
QStringList FirstStartFiles(const QString& programDir)
{
    QStringList names = TextFile::ReadLines(programDir + QStringLiteral("/install.dat"));
    if (names.isEmpty())
        names = QDir(programDir).entryList(QDir::Files);
    QStringList out;
    for (const QString& name : names)
        if (!name.isEmpty() && !name.contains('/') && name != "." && name != ".." && name != "install.dat")
            out << name;
    return out;
}

} // namespace

bool FolderWritable(const QString& dir)
{
    if (!QFileInfo(dir).isDir())
        return false;
    QTemporaryFile probe(dir + QStringLiteral("/.write-probe-XXXXXX"));
    return probe.open();
}

QString UserDataFolder()
{
    const QString data = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = QDir::isAbsolutePath(data) ? QDir::cleanPath(data) : QDir::homePath() + "/.local/share";
    return base + QStringLiteral("/Zaz/RovEVU");
}

QString DataFolderFor(const QString& programDir, const QString& userDir)
{
    if (FolderWritable(programDir))
        return programDir;
    if (!QDir().mkpath(userDir))
        return programDir;
    for (const QString& name : FirstStartFiles(programDir)) {
        const QFileInfo source(programDir + '/' + name);
        const QString target = userDir + '/' + name;
        if (!source.isFile() || !source.isReadable())
            continue;
        if (source.isExecutable()) {
            // A program the client starts (the HTML editor): a link to the
            // shared copy, renewed at every start.
            if (QFileInfo(target).isSymLink() || !QFileInfo::exists(target)) {
                QFile::remove(target);
                QFile::link(source.absoluteFilePath(), target);
            }
        } else if (!QFileInfo::exists(target) && !QFileInfo(target).isSymLink()) {
            QFile::copy(source.absoluteFilePath(), target);
            QFile(target).setPermissions(QFile(target).permissions() | QFileDevice::WriteOwner);
        }
    }
    return userDir;
}

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("ROVEVU_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    // Decided once per run: the folder cannot come and go while the program writes to it.
    static const QString folder = DataFolderFor(ExecutableFolder(), UserDataFolder());
    return folder;
}

QString ProgramFile(const QString& name)
{
    return ProgramFolder() + "/" + name;
}

QString ReadOnlyProgramFile(const QString& name)
{
    const QString own = ProgramFile(name);
    if (QFileInfo::exists(own) || !QCoreApplication::instance())
        return own;
    const QString shipped = QCoreApplication::applicationDirPath() + "/" + name;
    return QFileInfo::exists(shipped) ? shipped : own;
}

} // namespace Platform
