#pragma once

// Turns the text lines of a LIST reply into RemoteEntry records, and learns
// the server's system from its SYST reply. No window is needed: the main
// window and the task-execution window both feed their lines through here.

#include <QDateTime>
#include <QString>
#include <QStringView>

// One parsed listing line. Every field is text as the server wrote it.
struct RemoteEntry {
    QString Name;
    bool IsFolder = false;
    QString Size, Date, Permissions, Owner, Group;
    // A symbolic link of a UNIX listing ("lrwxrwxrwx ... name -> target"):
    // Name is the link's own name, LinkTarget the text after " -> ".
    bool IsLink = false;
    QString LinkTarget;
    // From an MLSD listing: the "unique" fact and the "modify" time (UTC).
    QString Unique;
    QDateTime Modified;
};

// Server types learnt from the SYST reply (DetectServerType).
enum TServerType {
    stUnknown = 0,
    stUnix = 2,
    stUltrix = 3,
    stVmsMultinet = 6,
    stVms = 7,
    stMvs = 8,
    stClix = 10,
    stQvt = 11,
    stNcsa = 12,
    stChameleon = 13,
    stVm = 14,
    stVmVps = 15,
};

class ListingParser {
public:
    // Word n (from 0) of a line: runs of spaces count as one space, and only a
    // word followed by a space is returned, so the last word of a line is
    // always empty. A line that begins with a space has an empty word 0.
    static QString Word(const QString& line, int n);

    // The name of a UNIX-like line: a link target ("->" on) is cut off, the
    // line is trimmed of spaces and its first eight words are removed, so the
    // name may hold spaces.
    static QString UnixName(const QString& line);

    // Parses a line by the server type. Returns false when the line is not an
    // entry. `entry` is reset first. Keeps the VMS continuation text between
    // calls (a VMS line that holds only a name has its details on the next line).
    bool ParseByServerType(const QString& line, int serverType, RemoteEntry& entry);

    // Parses a fixed-column line (positions from 1: date 1-17, "<DIR>" at
    // 25-29, size 30-39, name 40 on). Always an entry. `entry` is reset first.
    static void ParseFixedColumn(const QString& line, RemoteEntry& entry);

    // One line of the main window's listing: empty lines are skipped, lines
    // that start with "d" or "-" are parsed by server type (Permissions = their
    // first 10 characters), and so is a symbolic link line ("l" and a UNIX
    // permission string) of a UNIX-like server; every other line by fixed
    // columns. Entries named "", "." or ".." are dropped, and so is a link
    // whose name is not a safe local name. Returns true when the line gives a row.
    bool ParseMainWindowLine(const QString& line, int serverType, RemoteEntry& entry);

    // One line of an MLSD listing: facts ("type=file;size=12;modify=...;"),
    // a space, the name. Date is the "modify" time shown in local time,
    // Permissions the "unix.mode" fact as "drwxr-xr-x" or else the "perm"
    // fact. Returns false for the listed folder itself and its parent (type
    // cdir, pdir), for a line without the space, and for a name that is not
    // a safe local name or holds a line break. `entry` is reset first.
    static bool ParseMlsdLine(const QString& line, RemoteEntry& entry);

    // The server type after a line shown in the message log: a "< 215 ..."
    // line sets it from the system name it holds; any other line, and a 215
    // reply naming no known system, leaves `current` unchanged.
    static int DetectServerType(const QString& displayedLine, int current);

    // True for a line of a UNIX-like listing that describes a symbolic link:
    // "l" followed by nine permission characters.
    static bool IsUnixLinkLine(const QString& line);

    // The pending VMS continuation text (empty when none).
    const QString& Continuation() const { return m_continuation; }
    void ClearContinuation() { m_continuation.clear(); }

private:
    bool ParseUnixLike(const QString& line, RemoteEntry& entry);
    // Text of a column that tends to repeat from line to line (owner, group,
    // permissions, date): equal texts share one string instead of each line
    // allocating its own copy.
    static QString Shared(QString& last, QStringView text);
    bool ParseVms(const QString& line, RemoteEntry& entry);
    static bool ParseVmsText(const QString& text, RemoteEntry& entry, bool& wantsContinuation);
    static void ParseVm(const QString& line, RemoteEntry& entry);
    static bool ParseVmVps(const QString& line, RemoteEntry& entry);

    QString m_continuation;
    QString m_lastOwner, m_lastGroup, m_lastDate, m_lastPermissions;
};
