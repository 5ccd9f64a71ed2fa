/*
 * Converts the site manager's tree to and from the flat lines of its file. Reading walks the lines
 * with one index, jumping a whole block at a time and remembering the last folder, which receives
 * the servers that follow it. Writing goes through the tree recursively and puts out the same
 * blocks. Passwords pass through their own pair of functions in both directions, so the tree holds
 * them in clear and the written lines do not.
 */
#include "ServersFile.h"

#include "PasswordProtection.h"
#include "ProgramFolder.h"
#include "Settings.h"
#include "TextFile.h"

namespace {
const QString PlainMarker = QStringLiteral("XXXXX");
constexpr int MaxPlainPassword = 255; // characters (code points)

// At most `max` characters, never splitting a surrogate pair.
QString LeftChars(const QString& s, int max)
{
    // `i` counts UTF-16 units and `count` counts characters. For "a", an emoji and "b" with max 2,
    // `i` goes 0, 1, 3, and left(3) keeps the emoji whole. An unpaired surrogate counts as one
    // character.
    qsizetype i = 0;
    int count = 0;
    while (i < s.size() && count < max) {
        i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
        ++count;
    }
    return s.left(i);
}

int ReadNumber(const QString& line)
{
    int v = 0;
    return TSettings::ParseDecimal(line, v) ? v : 0;
}

QString OneLine(const QString& text)
{
    QString s = text;
    s.replace(u'\r', u' ');
    s.replace(u'\n', u' ');
    return s;
}

// The order and number of the lines written here must match the line numbers in Parse, which finds
// fields by position alone. One line more or less would shift every block after it.
void FormatNode(const TServerNode& node, QStringList& out)
{
    if (node.IsServer) {
        const TServerInfo& i = node.Info;
        out << "1" << OneLine(i.Caption) << OneLine(i.HostName) << OneLine(i.UserName)
            << ServersFile::WritePasswordLine(i.Password) << OneLine(i.RemoteDir) << OneLine(i.Port)
            << QString::number(i.NameCase) << QString::number(i.Reserved) << QString::number(i.TransferType)
            << (i.Passive ? "1" : "0") << (i.MultiThreaded ? "1" : "0");
    } else {
        out << "0" << OneLine(node.Caption);
    }
    for (const TServerNode& child : node.Children)
        FormatNode(child, out);
}
} // namespace

TServerNode TServerNode::Folder(const QString& caption)
{
    TServerNode n;
    n.Caption = caption;
    return n;
}

TServerNode TServerNode::Server(const TServerInfo& info)
{
    TServerNode n;
    n.Caption = info.Caption;
    n.IsServer = true;
    n.Info = info;
    return n;
}

QString ServersFile::ReadPasswordLine(const QString& line)
{
    // The protected form is tested first, and a failed decryption ends here with an empty password
    // instead of trying the plain marker.
    if (PasswordProtection::IsProtected(line)) {
        QString plain;
        return PasswordProtection::Unprotect(line, plain) ? plain : QString();
    }
    if (line.startsWith(PlainMarker))
        return LeftChars(line.mid(PlainMarker.size()), MaxPlainPassword);
    return QString();
}

QString ServersFile::WritePasswordLine(const QString& password)
{
    if (password.isEmpty())
        return QString();
    return PasswordProtection::Protect(password); // empty when it cannot be protected
}

std::vector<TServerNode> ServersFile::Parse(const QStringList& lines)
{
    std::vector<TServerNode> top;
    // An index and not a pointer, because push_back on `top` may move its elements. It changes
    // only when a folder is read, so servers go on joining the same folder until the next one.
    qsizetype current = -1; // index in `top` of the current folder
    const qsizetype n = lines.size();
    qsizetype i = 0;
    while (i < n) {
        if (lines[i] == "1") {
            // Line k of the block (1-based) is lines[i + k - 1]; a missing line keeps the default.
            auto has = [&](int k) { return i + k - 1 < n; };
            auto line = [&](int k) { return lines[i + k - 1]; };
            TServerInfo info;
            info.Kind = 1;
            if (has(2)) info.Caption = line(2);
            if (has(3)) info.HostName = line(3);
            if (has(4)) info.UserName = line(4);
            if (has(5)) info.Password = ReadPasswordLine(line(5));
            if (has(6)) info.RemoteDir = line(6);
            if (has(7)) info.Port = line(7);
            if (has(8)) info.NameCase = ReadNumber(line(8));
            if (has(9)) info.Reserved = ReadNumber(line(9));
            if (has(10)) info.TransferType = ReadNumber(line(10));
            if (has(11)) info.Passive = line(11) == "1";
            if (has(12)) info.MultiThreaded = line(12) == "1";
            TServerNode node = TServerNode::Server(info);
            if (current < 0)
                top.push_back(std::move(node));
            else
                top[size_t(current)].Children.push_back(std::move(node));
            // A cut-off block also advances by twelve, which takes `i` past the end and stops the
            // loop. With 8 lines in all and the block at i = 0, has(8) tests 7 < 8 and reads
            // NameCase, has(9) tests 8 < 8 and fails, then `i` becomes 12.
            i += 12;
        } else {
            top.push_back(TServerNode::Folder(i + 1 < n ? lines[i + 1] : QString()));
            current = qsizetype(top.size()) - 1;
            i += 2;
        }
    }
    return top;
}

QStringList ServersFile::Format(const std::vector<TServerNode>& top)
{
    QStringList out;
    for (const TServerNode& node : top)
        FormatNode(node, out);
    return out;
}

std::vector<TServerNode> ServersFile::Load(const QString& path)
{
    return Parse(TextFile::ReadLines(path));
}

bool ServersFile::Save(const QString& path, const std::vector<TServerNode>& top, QString* error)
{
    return TextFile::WriteLines(path, Format(top), error);
}

// Captions are compared with regard to case. When several folders share the group's name, the
// search goes on to the next if one lacks the server. The result points into the caller's tree and
// is valid only while that tree is unchanged.
const TServerNode* ServersFile::FindServer(const std::vector<TServerNode>& top, const QString& group,
                                           const QString& server)
{
    for (const TServerNode& folder : top) {
        if (folder.IsServer || folder.Caption != group)
            continue;
        for (const TServerNode& s : folder.Children)
            if (s.IsServer && s.Caption == server)
                return &s;
    }
    return nullptr;
}

QString ServersFile::DefaultPath()
{
    return Platform::ProgramFile("Servers.dat");
}
