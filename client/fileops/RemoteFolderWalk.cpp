/*
 * Walks the remote folder tree depth first, either to collect entries that match a mask or to add
 * up counts and sizes. Search and Calculate differ only in the callbacks they hand to Walk, which
 * starts Level on the list already shown. Level calls itself with the list of each folder entered.
 * The caller's stop flag and m_lost are shared by all levels, so either one ends the whole
 * recursion.
 */
#include "RemoteFolderWalk.h"

#include "FileMask.h"
#include "Ftpcli.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"

#include <QCoreApplication>

#include <limits>

TRemoteFolderWalk::TRemoteFolderWalk(ISessionHost& host, TRemoteSession& session, bool& stopFlag)
    : m_host(host), m_session(session), m_stop(stopFlag)
{
}

// ---------------------------------------------------------------------------
// Figures

qint64 TRemoteFolderWalk::SizeBytes(const QString& size)
{
    const qint64 v = RemoteListModel::SizeValue(size);
    // Negative values become 0, so no entry can lower a total.
    return v > 0 ? v : 0;
}

qint64 TRemoteFolderWalk::AddBytes(qint64 a, qint64 b)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
    // Testing against top - b keeps the check itself from overflowing: with b = 10 and a = top -
    // 5, a is above top - 10 and the result is top.
    return (b > 0 && a > top - b) ? top : a + b;
}

QString TRemoteFolderWalk::SizeText(qint64 bytes)
{
    return QString::number(RemoteListModel::KiloBytes(bytes)) + " kb (" + QString::number(bytes) + " bytes)";
}

TDirTotals TRemoteFolderWalk::CurrentFolderTotals(const RemoteListModel& list)
{
    TDirTotals t;
    for (int r = 0; r < list.RowCount(); ++r) {
        if (list.IsFolder(r))
            ++t.Folders;
        else
            ++t.Files;
        // A folder's own listed size counts here, while Calculate adds the sizes of files only.
        t.Bytes = AddBytes(t.Bytes, SizeBytes(list.RowAt(r).Size));
    }
    return t;
}

void TRemoteFolderWalk::AddToHistory(QStringList& list, const QString& text)
{
    if (text.isEmpty())
        return;
    for (const QString& s : list)
        if (s.compare(text, Qt::CaseInsensitive) == 0)
            return;
    // Trimming comes before the append: 21 entries drop to 20 and end at 21 again.
    while (list.size() > 20)
        list.removeFirst();
    list.append(text);
}

// ---------------------------------------------------------------------------
// Search

void TRemoteFolderWalk::Search(const QString& mask, bool ignoreCase, bool subfolders, QList<TSearchResult>& results)
{
    // A folder's matches come before the folder itself.
    Walk([subfolders](const QString&, const TWalkEntry& e) { return e.IsFolder && subfolders; },
         [&](const QString& here, const TWalkEntry& e) {
             if (TFileMask::Matches(mask, e.Name, ignoreCase))
                 results.append(TSearchResult{here, e.Name, e.Size, e.Date, e.TypeText});
         });
}

// ---------------------------------------------------------------------------
// Calculation

TDirTotals TRemoteFolderWalk::Calculate()
{
    TDirTotals totals;
    Walk(
        [&totals](const QString&, const TWalkEntry& e) {
            if (!e.IsFolder) {
                totals.Bytes = AddBytes(totals.Bytes, SizeBytes(e.Size));
                ++totals.Files;
                return false;
            }
            // Counted before the walk tries to enter it, so a folder the server refuses still
            // counts.
            ++totals.Folders;
            return true;
        },
        nullptr);
    return totals;
}

// ---------------------------------------------------------------------------
// The walk both share

void TRemoteFolderWalk::Walk(const TVisit& before, const TAfter& after)
{
    m_lost = false;
    TCheckedRemoteWalk walk(m_host, m_session, m_maxDepth);
    walk.StopRequested = [this] { return m_stop; };
    Level(walk, TSessionWalkConnection::ListedEntries(m_host), before, after);
    // Back where it started, with that folder's list (or, when lost, with
    // the list of the folder the server is in).
    walk.Settle();
}

void TRemoteFolderWalk::Level(TCheckedRemoteWalk& walk, const QList<TWalkEntry>& entries, const TVisit& before,
                              const TAfter& after)
{
    // Let the Cancel button be seen.
    QCoreApplication::processEvents();
    // Read once before the loop, because Into changes the server's folder while this level's
    // entries must keep their own path.
    const QString dir = m_host.RuzIveDarezi().HostDirName();
    const QString here = dir.isEmpty() ? QStringLiteral("/") : dir;
    for (const TWalkEntry& e : entries) {
        if (Stopped())
            break;
        if (before(here, e))
            walk.Into(e.Name, [&](const QList<TWalkEntry>& inside) { Level(walk, inside, before, after); });
        // Inner levels set the same field, so every outer level stops too, without calling after
        // for the folder being left.
        m_lost = walk.Lost();
        if (Stopped())
            break;
        if (after)
            after(here, e);
    }
}
