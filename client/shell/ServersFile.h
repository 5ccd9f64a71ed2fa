#pragma once

// Servers.dat, the site manager's file, as plain data: no windows.

#include <QString>
#include <QStringList>

#include <vector>

// One server of the site manager; fields in the record's order.
struct TServerInfo {
    int Kind = 1;          // always 1 (a server record)
    QString Caption;       // equal to its node's text
    QString HostName;      // may carry an "ftp://" prefix, removed by the connect flow
    QString UserName;
    QString Password;      // in clear in memory; protected in the file
    QString RemoteDir;     // empty: the login folder
    QString Port = "21";   // a service name ("ftp") or a number ("21")
    int NameCase = 0;      // 0 no case, 1 upper case, 2 lower case
    int Reserved = 0;      // carried through unchanged
    int TransferType = 0;  // 0 Auto, 1 Binary, 2 ASCII
    bool Passive = false;
    bool MultiThreaded = false;

    bool operator==(const TServerInfo&) const = default;
};

// A node of the site-manager tree as the file holds it: folders at the top
// level with their servers as Children; a server stands at the top level only
// when the file lists it before its first folder.
//  - folder: IsServer false, Caption its text, Info unused (default), Children its servers;
//  - server: IsServer true, Info its record, Caption == Info.Caption (Parse sets
//    both; Format writes Info.Caption), Children empty.
struct TServerNode {
    QString Caption;
    bool IsServer = false;
    TServerInfo Info;
    std::vector<TServerNode> Children;

    static TServerNode Folder(const QString& caption);
    static TServerNode Server(const TServerInfo& info);

    bool operator==(const TServerNode&) const = default;
};

class ServersFile {
public:
    // The lines of Servers.dat to the tree (LoadServers):
    //  - a line exactly "1" starts a server of twelve lines, attached to the
    //    last folder read (at the top level before the first folder);
    //  - any other line starts a folder of two lines, the second its caption;
    //  - lines 11 and 12 of a server are true only when exactly "1";
    //  - the password line: the protected form (PasswordProtection), or "XXXXX"
    //    + the password in clear (the rest of the line, at most 255
    //    characters); anything else, or a protected form that does not decrypt,
    //    gives an empty password.
    // Damaged files (left to us): a line 8 to 10 that is not a decimal number
    // (TSettings::ParseDecimal) reads as 0 and the server is still loaded; a
    // file that ends inside a server block keeps that last server with the
    // lines there are (the other fields keep their defaults), and a file that
    // ends after a folder's "0" line gives a folder with an empty caption.
    // Any input gives a tree: no line can make the reader fail or loop.
    static std::vector<TServerNode> Parse(const QStringList& lines);

    // The tree to lines (SaveServers): every node top to bottom, depth first;
    // a folder gives "0" and its caption, a server its twelve lines with the
    // kind line "1" and the password protected (an empty password gives an
    // empty line; a password that cannot be protected is not written and gives
    // an empty line too: never a password in clear). A CR or LF inside a text
    // field is written as a space, so no field can break the file's lines.
    // Only two levels survive a round trip: a folder below a folder reads back
    // as a top-level folder.
    static QStringList Format(const std::vector<TServerNode>& top);

    // A missing file gives an empty tree.
    static std::vector<TServerNode> Load(const QString& path);
    // Replaces the file whole and safely (TextFile::WriteLines); false on
    // failure, with the reason in `error` when given.
    static bool Save(const QString& path, const std::vector<TServerNode>& top, QString* error = nullptr);

    // The first server, in top-to-bottom order, named `server` in a top-level
    // folder named `group` (the scheduler's "group\server"); nullptr when none.
    static const TServerNode* FindServer(const std::vector<TServerNode>& top, const QString& group,
                                         const QString& server);

    // The default file: Servers.dat in the program's folder.
    static QString DefaultPath();

    // The password line rules alone.
    static QString ReadPasswordLine(const QString& line);
    static QString WritePasswordLine(const QString& password);
};
