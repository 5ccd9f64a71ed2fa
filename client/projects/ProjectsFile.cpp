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
    name = text.left(qMax<qsizetype>(0, p - 1));
    path = text.mid(p + 1, qMax<qsizetype>(0, text.size() - p - 2));
    return true;
}

QString FileNodeText(const QString& name, const QString& path) { return name + " (" + path + ")"; }

QString Refusal(const QString& name)
{
    if (name.startsWith('\t') || name.startsWith(' '))
        return QStringLiteral("A name may not begin with a blank or a TAB");
    if (name.contains('\r') || name.contains('\n'))
        return QStringLiteral("A name may not hold a line break");
    if (name.contains('('))
        return QStringLiteral("A project, folder or file name may not hold \"(\"");
    return {};
}

} // namespace ProjectText

namespace {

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
    out += NameCodec::Encode(item->text());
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
        while (depth < raw.size() && (raw[depth] == '\t' || raw[depth] == ' '))
            ++depth;
        const QString text = NameCodec::Decode(raw.mid(depth));
        if (chain.isEmpty())
            depth = 0;
        if (depth > chain.size()) {
            error = QStringLiteral("Invalid level (%1) for item \"%2\"").arg(depth).arg(text);
            return false;
        }
        auto* item = new QStandardItem(text);
        item->setEditable(false);
        item->setDropEnabled(true);
        if (depth == 0)
            model.appendRow(item);
        else
            chain[depth - 1]->appendRow(item);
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
    return f.commit();
}

} // namespace ProjectsFile
