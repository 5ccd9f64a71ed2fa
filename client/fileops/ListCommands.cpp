/*
 * Static helpers that keep no state: they work only on the lists, models and selections passed in.
 * InvertRows works out the rows to select and leaves the selecting to SelectRows.
 */
#include "ListCommands.h"

#include <QAbstractItemModel>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QSet>

void TListCommands::CompareNames(const QStringList& localNames, const QStringList& remoteNames,
                                 QList<int>& localRows, QList<int>& remoteRows)
{
    localRows.clear();
    remoteRows.clear();
    // Sets make each lookup quick for long folders. The loops still walk the lists, so the rows
    // come out in ascending order.
    const QSet<QString> local(localNames.cbegin(), localNames.cend());
    const QSet<QString> remote(remoteNames.cbegin(), remoteNames.cend());
    for (int i = 0; i < localNames.size(); ++i)
        if (remote.contains(localNames[i]))
            localRows << i;
    for (int i = 0; i < remoteNames.size(); ++i)
        if (local.contains(remoteNames[i]))
            remoteRows << i;
}

QString TListCommands::UrlText(const QString& hostName, const QString& pathText, const QString& name)
{
    QString text = hostName;
    const qsizetype scheme = text.indexOf(QLatin1String("://"));
    if (scheme >= 0)
        text = text.mid(scheme + 3);
    if (!text.endsWith('/'))
        text += '/';
    if (pathText != QLatin1String("/"))
        text += pathText.mid(1);
    if (!text.endsWith('/'))
        text += '/';
    return text + name;
}

void TListCommands::SelectRows(QItemSelectionModel& selection, const QAbstractItemModel& model,
                               const QModelIndex& root, const QList<int>& rows)
{
    const int last = model.columnCount(root) - 1;
    // All rows are gathered first and applied in one call, so listeners get one change instead of
    // one per row. Rows outside the model are skipped.
    QItemSelection add;
    for (int r : rows)
        if (r >= 0 && r < model.rowCount(root))
            add.select(model.index(r, 0, root), model.index(r, qMax(0, last), root));
    selection.select(add, QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

void TListCommands::InvertRows(QItemSelectionModel& selection, const QAbstractItemModel& model,
                               const QModelIndex& root)
{
    // A row counts as selected when any of its cells is (the list views
    // select the name column alone); it ends either wholly selected or not.
    const int rows = model.rowCount(root);
    QList<bool> selected(rows, false);
    for (const QModelIndex& i : selection.selectedIndexes())
        if (i.parent() == root && i.row() >= 0 && i.row() < rows)
            selected[i.row()] = true;
    // The rows to select are fixed before the selection is cleared, since clearing loses the old
    // state. Of rows 0 to 3 with 1 selected, 0, 2 and 3 remain. Clearing also drops anything
    // selected under other roots.
    QList<int> flipped;
    for (int r = 0; r < rows; ++r)
        if (!selected[r])
            flipped << r;
    selection.clearSelection();
    SelectRows(selection, model, root, flipped);
}
