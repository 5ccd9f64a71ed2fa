#pragma once

// The project tree's node texts and its file projects.dat.
//
// A node holds only its text. A text holding "(" is a file node:
// "name (local path)"; any other text is a folder (a project at the top).
// projects.dat has one line per node, depth first, each line the node's
// depth in TABs and its text, lines ended by CR LF. Bytes that are not
// UTF-8 are kept as they are through a load and a save.

#include <QByteArray>
#include <QString>
#include <QStringList>

class QStandardItem;
class QStandardItemModel;

namespace ProjectText {
bool IsFileNode(const QString& text);
// Name and local path of a file node's text; false for a folder text.
bool Split(const QString& text, QString& name, QString& path);
QString FileNodeText(const QString& name, const QString& path);
// Why a text may not be stored as a project, folder or file name (empty
// when it may): a leading TAB or blank, a line break, or "(" in a name.
QString Refusal(const QString& name);
} // namespace ProjectText

namespace ProjectsFile {
// Fills `model` (appending) from the file's bytes. False when a line lies
// more than one level deeper than the line before it: `error` then holds
// "Invalid level (%d) for item "%s"" and the nodes read before it stay.
bool Read(const QByteArray& data, QStandardItemModel& model, QString& error);
QByteArray Write(const QStandardItemModel& model);

// Text lines of a local file in either line end, bytes kept reversibly; and
// the same lines written with CR LF, replacing the file safely.
QStringList ReadLines(const QString& path);
bool WriteLines(const QString& path, const QStringList& lines);
} // namespace ProjectsFile
