#pragma once

// Selection commands on the two panes and the small texts built from the
// remote list: "Compare folders", "Copy URL to clipboard", select all and
// invert selection.

#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class QAbstractItemModel;
class QItemSelectionModel;

class TListCommands {
public:
    // The positions of the names that appear in both lists (exact
    // comparison, case matters), each position once, in list order.
    static void CompareNames(const QStringList& localNames, const QStringList& remoteNames, QList<int>& localRows,
                             QList<int>& remoteRows);

    // Host (without a scheme prefix), the folder shown in the path box and
    // the item's name: "H/pub/docs/a.txt". No scheme, user or port.
    static QString UrlText(const QString& hostName, const QString& pathText, const QString& name);

    // Adds whole rows under `root` to the selection; nothing is deselected.
    static void SelectRows(QItemSelectionModel& selection, const QAbstractItemModel& model, const QModelIndex& root,
                           const QList<int>& rows);
    // Flips the selected state of every row under `root`.
    static void InvertRows(QItemSelectionModel& selection, const QAbstractItemModel& model, const QModelIndex& root);
};
