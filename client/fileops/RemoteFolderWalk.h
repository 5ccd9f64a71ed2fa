#pragma once

// The walks over remote folders of "File find on remote server" and
// "Directory info": both read the main window's remote list after each
// re-read (they never parse listings themselves), go depth first and come
// back up level by level, so the main window ends in the folder where the
// walk started.
//
// They move through the folders with the checked remote walk: a folder the
// server refuses, or a listed name that is empty, ".", ".." or holds "/", is
// never walked as if it were its own contents, and when the walk cannot get
// back to a folder it was in, it stops rather than go on somewhere it does
// not know.

#include "CheckedRemoteWalk.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class ISessionHost;
class RemoteListModel;
class TRemoteSession;

// One row of the search results.
struct TSearchResult {
    QString Folder;   // the folder as the server reported it ("/" when empty)
    QString FileName;
    QString Size;
    QString Modified;
    QString TypeText;
};

// File count, folder count and byte total of a folder (and, for the
// calculation walk, everything below it). 64-bit: totals of 2 GiB and more
// are counted and shown as they are.
struct TDirTotals {
    qint64 Files = 0;
    qint64 Folders = 0;
    qint64 Bytes = 0;
};

class TRemoteFolderWalk {
public:
    TRemoteFolderWalk(ISessionHost& host, TRemoteSession& session, bool& stopFlag);

    // The search walk over the current remote folder: every item whose name
    // passes the mask is appended to `results`, a folder's matches before the
    // folder itself. With `subfolders` every folder is searched too.
    void Search(const QString& mask, bool ignoreCase, bool subfolders, QList<TSearchResult>& results);

    // The calculation walk over the current remote folder and every folder
    // below it: the sizes and the count of all files, and the count of all
    // folders.
    TDirTotals Calculate();

    // True when the walk had to stop because it could not get back to a
    // folder it was in.
    bool Lost() const { return m_lost; }

    // Folders deeper than this below the starting folder are left out with a
    // line in the log, so a server that lists folders without end cannot
    // take the walk down for ever.
    static constexpr int DefaultMaxDepth = TCheckedRemoteWalk::DefaultMaxDepth;
    void SetMaxDepth(int depth) { m_maxDepth = depth; }

    // Figures of the current remote list alone: files are the items whose
    // type is not "Folder", folders the others; the size is the sum over all
    // items, folders included.
    static TDirTotals CurrentFolderTotals(const RemoteListModel& list);
    // A listed size as bytes: 0 for a text that is not a whole number of
    // bytes (and for a negative one).
    static qint64 SizeBytes(const QString& size);
    // "<total/1024 rounded, halves to even> kb (<total> bytes)".
    static QString SizeText(qint64 bytes);
    // a + b, held at the largest value instead of wrapping.
    static qint64 AddBytes(qint64 a, qint64 b);

    // The 21-entry history rule: `text` is appended when the list does not
    // hold it yet (compared without regard to case); the first entry is
    // dropped before when the list already holds more than 20.
    static void AddToHistory(QStringList& list, const QString& text);

private:
    // Walks the current folder depth first: `before` sees each entry (and
    // says whether to go into it, for a folder), `after` sees it once its
    // folder was walked.
    using TVisit = std::function<bool(const QString& here, const TWalkEntry& entry)>;
    using TAfter = std::function<void(const QString& here, const TWalkEntry& entry)>;
    void Walk(const TVisit& before, const TAfter& after);
    void Level(TCheckedRemoteWalk& walk, const QList<TWalkEntry>& entries, const TVisit& before, const TAfter& after);
    bool Stopped() const { return m_stop || m_lost; }

    ISessionHost& m_host;
    TRemoteSession& m_session;
    bool& m_stop;
    bool m_lost = false;
    int m_maxDepth = DefaultMaxDepth;
};
