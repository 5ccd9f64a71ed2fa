/*
 * Stores the saveState bytes of a main window through QDataStream and reads them back the same
 * way, so both functions must keep to one stream format.
 */
#include "WindowLayout.h"

#include "ProgramFolder.h"

#include <QDataStream>
#include <QFile>
#include <QMainWindow>
#include <QSaveFile>

namespace Platform {

bool SaveWindowLayout(const QMainWindow& window, const QString& fileName)
{
    QSaveFile f(ProgramFile(fileName));
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QDataStream out(&f);
    out << window.saveState();
    // Without the commit, QSaveFile drops its temp file and the old layout stays.
    return out.status() == QDataStream::Ok && f.commit();
}

bool LoadWindowLayout(QMainWindow& window, const QString& fileName)
{
    QFile f(ProgramFile(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream in(&f);
    QByteArray state;
    in >> state;
    return in.status() == QDataStream::Ok && window.restoreState(state);
}

} // namespace Platform
