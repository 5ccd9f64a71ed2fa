#pragma once

// The project tree's node texts and its file projects.dat.
//
// A node holds its text. A text holding "(" is a file node:
// "name (local path)"; any other text is a folder (a project at the top).
// projects.dat has one line per node, depth first, each line the node's
// depth in TABs and its text, lines ended by CR LF. Bytes that are not
// UTF-8 are kept as they are through a load and a save.
//
// A name that itself holds "(" ("photo (1).jpg", "Program Files (x86)")
// cannot be told by its text: such a node keeps its kind, name and path in
// item roles, and its line in the file is marked and its name escaped
// ("%" as "%25", "(" as "%28"):
//   folder  "((d:" + name
//   file    "((f:" + name + " (" + local path + ")"
// Every other node's line is its text, as it always was.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <Qt>

class QStandardItem;
class QStandardItemModel;

namespace ProjectText {
bool IsFileNode(const QString& text);
// Name and local path of a file node's text; false for a folder text.
bool Split(const QString& text, QString& name, QString& path);
QString FileNodeText(const QString& name, const QString& path);
// Why a text may not be stored as a project, folder or file name (empty
// when it may): a leading TAB or blank, or a line break; an empty name
// unless `mayBeEmpty` (a project's name may be empty, a folder's or a
// file's may not: the server would get a command without a name).
QString Refusal(const QString& name, bool mayBeEmpty = true);
} // namespace ProjectText

namespace ProjectNode {
constexpr int KindRole = Qt::UserRole + 1; // set only on nodes whose name holds "("
constexpr int NameRole = Qt::UserRole + 2;
constexpr int PathRole = Qt::UserRole + 3;
enum TKind { nkFolder = 1, nkFile = 2 };

bool IsFile(const QStandardItem& item);
// A file node's name and local path; a folder's whole name and no path.
void NameAndPath(const QStandardItem& item, QString& name, QString& path);
QString Name(const QStandardItem& item);
// Gives a node its kind and parts: its text, and the roles when the name
// holds "(".
void Set(QStandardItem& item, bool file, const QString& name, const QString& path = QString());
QStandardItem* New(bool file, const QString& name, const QString& path = QString());
// The node's text as projects.dat holds it.
QString StoredText(const QStandardItem& item);
// A node from the text of a line of projects.dat.
QStandardItem* FromStoredText(const QString& text);
} // namespace ProjectNode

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
