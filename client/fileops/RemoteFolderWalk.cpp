#include "RemoteFolderWalk.h"

#include "FileMask.h"
#include "Ftpcli.h"
#include "ListingParser.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"

#include <QCoreApplication>

#include <limits>

namespace {

QString WithSlash(const QString& dir) { return dir.endsWith('/') ? dir : dir + '/'; }

QString StripSlash(QString dir)
{
    while (dir.size() > 1 && dir.endsWith('/'))
        dir.chop(1);
    return dir;
}

} // namespace

TRemoteFolderWalk::TRemoteFolderWalk(ISessionHost& host, TRemoteSession& session, bool& stopFlag)
    : m_host(host), m_session(session), m_stop(stopFlag)
{
}

// ---------------------------------------------------------------------------
// Figures

qint64 TRemoteFolderWalk::SizeBytes(const QString& size)
{
    const qint64 v = RemoteListModel::SizeValue(size);
    return v > 0 ? v : 0;
}

qint64 TRemoteFolderWalk::AddBytes(qint64 a, qint64 b)
{
    constexpr qint64 top = std::numeric_limits<qint64>::max();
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
    while (list.size() > 20)
        list.removeFirst();
    list.append(text);
}

// ---------------------------------------------------------------------------
// Moving between folders

QString TRemoteFolderWalk::CurrentFolder() const
{
    const QString dir = m_host.RuzIveDarezi().HostDirName();
    return dir.isEmpty() ? QString("/") : dir;
}

QList<TRemoteFolderWalk::TRowSnap> TRemoteFolderWalk::Snapshot() const
{
    // The rows are taken before the first step: descending re-reads the list.
    const RemoteListModel& list = m_host.ServerFiles();
    QList<TRowSnap> rows;
    rows.reserve(list.RowCount());
    for (int r = 0; r < list.RowCount(); ++r) {
        const RemoteRow& row = list.RowAt(r);
        rows << TRowSnap{row.Caption, row.Size, row.Date, row.TypeText, list.IsFolder(r)};
    }
    return rows;
}

bool TRemoteFolderWalk::Descend(const QString& parent, const QString& name)
{
    if (!ListingParser::IsSafeLocalName(name)) {
        m_host.Log("Folder \"" + name + "\" not entered: not a folder name");
        return false;
    }
    const QString target = WithSlash(parent) + name;
    if (m_depth >= m_maxDepth) {
        m_host.Log("Folder " + target + " not entered: more than " + QString::number(m_maxDepth) + " levels deep");
        return false;
    }
    if (!m_session.EnterFolderChecked(target)) {
        m_host.Log("Folder " + target + " could not be entered; left out");
        // The list still shows the parent; make sure the server is there too.
        if (!m_session.EnterFolderChecked(parent)) {
            m_host.Log("Could not return to folder " + parent + "; stopped");
            m_lost = true;
        }
        return false;
    }
    m_session.ReadList();
    return true;
}

void TRemoteFolderWalk::Ascend(const QString& parent)
{
    if (m_lost)
        return;
    m_session.FolderUp();
    if (StripSlash(CurrentFolder()) == StripSlash(parent))
        return;
    if (m_session.EnterFolderChecked(parent)) {
        m_session.ReadList();
        m_session.RecordFolder();
        if (StripSlash(CurrentFolder()) == StripSlash(parent))
            return;
    }
    m_host.Log("Could not return to folder " + parent + "; stopped");
    m_lost = true;
}

// ---------------------------------------------------------------------------
// Search

void TRemoteFolderWalk::Search(const QString& mask, bool ignoreCase, bool subfolders, QList<TSearchResult>& results)
{
    // A folder's matches come before the folder itself.
    Walk([subfolders](const QString&, const TRowSnap& row) { return row.IsFolder && subfolders; },
         [&](const QString& here, const TRowSnap& row) {
             if (TFileMask::Matches(mask, row.Caption, ignoreCase))
                 results.append(TSearchResult{here, row.Caption, row.Size, row.Date, row.TypeText});
         });
}

// ---------------------------------------------------------------------------
// Calculation

TDirTotals TRemoteFolderWalk::Calculate()
{
    TDirTotals totals;
    Walk(
        [&totals](const QString&, const TRowSnap& row) {
            if (!row.IsFolder) {
                totals.Bytes = AddBytes(totals.Bytes, SizeBytes(row.Size));
                ++totals.Files;
                return false;
            }
            ++totals.Folders;
            return true;
        },
        nullptr);
    return totals;
}

// ---------------------------------------------------------------------------
// The walk both share

void TRemoteFolderWalk::Walk(const TVisit& before, const std::function<void(const QString&, const TRowSnap&)>& after)
{
    m_lost = false;
    m_depth = 0;
    Level(false, QString(), before, after);
    if (m_lost) {
        // Show where the server really is.
        m_session.ReadList();
        m_session.RecordFolder();
    }
}

void TRemoteFolderWalk::Level(bool nested, const QString& parent, const TVisit& before,
                              const std::function<void(const QString&, const TRowSnap&)>& after)
{
    // Let the Cancel button be seen.
    QCoreApplication::processEvents();
    if (!Stopped()) {
        const QString here = CurrentFolder();
        const QList<TRowSnap> rows = Snapshot();
        for (const TRowSnap& row : rows) {
            if (Stopped())
                break;
            if (before(here, row) && Descend(here, row.Caption)) {
                ++m_depth;
                Level(true, here, before, after);
                --m_depth;
            }
            if (Stopped())
                break;
            if (after)
                after(here, row);
        }
    }
    if (nested)
        Ascend(parent);
}
