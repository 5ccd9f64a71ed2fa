/*
 * Turns the project tree into the bytes of projects.dat and back, and does the same for plain
 * lists of text lines. On load the bytes are cut into lines, leading blanks give the depth, and
 * the decoded rest becomes a node hung under the last node one level up; on save the tree is
 * walked depth first. A node's kind, name and path come from its item roles when these are set,
 * and from its text otherwise. Set and StoredText both test the name for "(", and the two tests
 * must stay alike or a node would not read back as it was.
 */
#include "ProjectsFile.h"

#include "NameCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QStandardItemModel>

namespace ProjectText {

bool IsFileNode(const QString& text) { return text.contains('('); }

bool Split(const QString& text, QString& name, QString& path)
{
    const qsizetype p = text.indexOf('(');
    if (p < 0)
        return false;
    // Qt takes a negative length as "all of it", so both lengths are held at 0 or more; a text
    // that begins with "(" gives an empty name.
    name = text.left(qMax<qsizetype>(0, p - 1));
    path = text.mid(p + 1, qMax<qsizetype>(0, text.size() - p - 2));
    return true;
}

QString FileNodeText(const QString& name, const QString& path) { return name + " (" + path + ")"; }

QString Refusal(const QString& name, bool mayBeEmpty)
{
    if (name.isEmpty() && !mayBeEmpty)
        return QStringLiteral("A folder or file name may not be empty");
    if (name.startsWith('\t') || name.startsWith(' '))
        return QStringLiteral("A name may not begin with a blank or a TAB");
    if (name.contains('\r') || name.contains('\n'))
        return QStringLiteral("A name may not hold a line break");
    return {};
}

} // namespace ProjectText

namespace ProjectNode {

namespace {

const QString FolderMark = QStringLiteral("((d:");
const QString FileMark = QStringLiteral("((f:");

QString Escaped(const QString& name)
{
    QString out = name;
    // "%" must be replaced first: the other way round "(" would become "%28" and then "%2528".
    out.replace('%', QLatin1String("%25"));
    out.replace('(', QLatin1String("%28"));
    return out;
}

QString Unescaped(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass from left to right, so an unescaped "%" is not looked at again: "%2528" gives
    // "%28", not "(". Any other "%" is copied as it is.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && text.mid(i, 3) == QLatin1String("%28")) {
            out += '(';
            i += 2;
        } else if (text[i] == '%' && text.mid(i, 3) == QLatin1String("%25")) {
            out += '%';
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A tree node as the pane shows it: not edited in place, and a drop target.
QStandardItem* Bare(const QString& text)
{
    auto* item = new QStandardItem(text);
    item->setEditable(false);
    item->setDropEnabled(true);
    return item;
}

} // namespace

bool IsFile(const QStandardItem& item)
{
    const QVariant kind = item.data(KindRole);
    return kind.isValid() ? kind.toInt() == nkFile : ProjectText::IsFileNode(item.text());
}

void NameAndPath(const QStandardItem& item, QString& name, QString& path)
{
    path.clear();
    if (item.data(KindRole).isValid()) {
        name = item.data(NameRole).toString();
        path = item.data(PathRole).toString();
    } else if (!ProjectText::Split(item.text(), name, path)) {
        name = item.text();
    }
}

QString Name(const QStandardItem& item)
{
    QString name, path;
    NameAndPath(item, name, path);
    return name;
}

void Set(QStandardItem& item, bool file, const QString& name, const QString& path)
{
    item.setText(file ? ProjectText::FileNodeText(name, path) : name);
    // A folder "Program Files (x86)" would pass for a file by its text, so the roles decide for
    // such names.
    if (name.contains('(')) {
        item.setData(file ? nkFile : nkFolder, KindRole);
        item.setData(name, NameRole);
        item.setData(file ? path : QString(), PathRole);
    } else {
        // Roles from an earlier name must go, or a node renamed from "a (1)" to "a" would still
        // report the old name.
        item.setData(QVariant(), KindRole);
        item.setData(QVariant(), NameRole);
        item.setData(QVariant(), PathRole);
    }
}

QStandardItem* New(bool file, const QString& name, const QString& path)
{
    QStandardItem* item = Bare(QString());
    Set(*item, file, name, path);
    return item;
}

QString StoredText(const QStandardItem& item)
{
    // The plain text, unless it would not read back as this node: a name
    // holding "(", a text that would read as indentation, or one that
    // begins like a marked line.
    const QString text = item.text();
    QString name, path;
    NameAndPath(item, name, path);
    if (!name.contains('(') && !text.startsWith(' ') && !text.startsWith('\t') && !text.startsWith(FolderMark) &&
        !text.startsWith(FileMark))
        return text;
    if (!IsFile(item))
        return FolderMark + Escaped(name);
    // The path needs no escaping: once the name is escaped, the first "(" is the one before the
    // path. "photo (1).jpg" gives "((f:photo %281).jpg (C:\p.jpg)".
    return FileMark + ProjectText::FileNodeText(Escaped(name), path);
}

QStandardItem* FromStoredText(const QString& text)
{
    if (text.startsWith(FolderMark))
        return New(false, Unescaped(text.mid(FolderMark.size())));
    if (text.startsWith(FileMark)) {
        const QString rest = text.mid(FileMark.size());
        const qsizetype p = rest.indexOf('(');
        QString name, path;
        // Split does not check the characters it drops, so the blank and the closing ")" are
        // tested here. A marked line that fails becomes a plain node with its whole text.
        if (p > 0 && rest[p - 1] == ' ' && rest.endsWith(')') && ProjectText::Split(rest, name, path))
            return New(true, Unescaped(name), path);
    }
    return Bare(text);
}

} // namespace ProjectNode

namespace {

// CR LF, a lone CR and a lone LF each end one line. Empty lines are kept, but an end after the
// last line adds none: "a\r\n\nb\n" gives "a", "" and "b".
QList<QByteArray> SplitLines(const QByteArray& data)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const char c = data[i];
        if (c != '\r' && c != '\n')
            continue;
        lines << data.mid(start, i - start);
        if (c == '\r' && i + 1 < data.size() && data[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < data.size())
        lines << data.mid(start);
    return lines;
}

void WriteNode(const QStandardItem* item, int depth, QByteArray& out)
{
    out += QByteArray(depth, '\t');
    out += NameCodec::Encode(ProjectNode::StoredText(*item));
    out += "\r\n";
    for (int r = 0; r < item->rowCount(); ++r)
        WriteNode(item->child(r), depth + 1, out);
}

} // namespace

namespace ProjectsFile {

bool Read(const QByteArray& data, QStandardItemModel& model, QString& error)
{
    QList<QStandardItem*> chain; // the last node read at each depth
    for (const QByteArray& raw : SplitLines(data)) {
        int depth = 0;
        // A blank counts as one level just like a TAB, which is why StoredText marks names that
        // begin with either.
        while (depth < raw.size() && (raw[depth] == '\t' || raw[depth] == ' '))
            ++depth;
        const QString text = NameCodec::Decode(raw.mid(depth));
        // The first line is top level whatever its indentation, so the chain is never indexed
        // while empty.
        if (chain.isEmpty())
            depth = 0;
        if (depth > chain.size()) {
            error = QStringLiteral("Invalid level (%1) for item \"%2\"").arg(depth).arg(text);
            return false;
        }
        QStandardItem* item = ProjectNode::FromStoredText(text);
        if (depth == 0)
            model.appendRow(item);
        else
            chain[depth - 1]->appendRow(item);
        // Keeps the chain one longer than the depth of the last node. After depths 0, 1, 2 it
        // holds 3 nodes; a line at depth 1 goes under chain[0] and leaves 2, so the next line may
        // be at depth 2 at most.
        chain.resize(depth);
        chain << item;
    }
    return true;
}

QByteArray Write(const QStandardItemModel& model)
{
    QByteArray out;
    for (int r = 0; r < model.rowCount(); ++r)
        WriteNode(model.item(r), 0, out);
    return out;
}

QStringList ReadLines(const QString& path)
{
    QFile f(path);
    QStringList lines;
    // A file that cannot be opened gives the same empty list as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return lines;
    for (const QByteArray& l : SplitLines(f.readAll()))
        lines << NameCodec::Decode(l);
    return lines;
}

bool WriteLines(const QString& path, const QStringList& lines)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& l : lines) {
        f.write(NameCodec::Encode(l));
        f.write("\r\n");
    }
    // QSaveFile puts the new content in place only here, and an earlier failed write makes commit
    // return false, so the writes above need no check of their own.
    return f.commit();
}

} // namespace ProjectsFile
