#include "ProgramFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Platform {

QString ProgramFolder()
{
    const QString home = qEnvironmentVariable("ROVEVU_HOME");
    if (!home.isEmpty())
        return QDir::cleanPath(home);
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // No application object (a tool or an early call): the executable's folder all the same.
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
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
