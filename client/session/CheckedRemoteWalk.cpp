#include "CheckedRemoteWalk.h"

#include "Ftpcli.h"
#include "Paths.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"

#include <algorithm>

// ---------------------------------------------------------------------------
// The main window's session

TFtpClient& TSessionWalkConnection::Ftp() { return m_host.RuzIveDarezi(); }

void TSessionWalkConnection::Log(const QString& line) { m_host.Log(line); }

QList<TWalkEntry> TSessionWalkConnection::ListedEntries(ISessionHost& host)
{
    const RemoteListModel& list = host.ServerFiles();
    QList<TWalkEntry> entries;
    entries.reserve(list.RowCount());
    for (int r = 0; r < list.RowCount(); ++r) {
        const RemoteRow& row = list.RowAt(r);
        entries << TWalkEntry{row.Caption, list.IsFolder(r), row.Size, row.Date, row.TypeText};
    }
    return entries;
}

QList<TWalkEntry> TSessionWalkConnection::ReadEntries()
{
    // Reading a list is no transfer: whether the status window shows the
    // engine's progress stays as the walk's command set it.
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const bool displayFile = ftp.DisplayFileFlag();
    m_session.ReadList(false);
    m_session.RecordFolder();
    ftp.SetDisplayFileFlag(displayFile);
    return ListedEntries(m_host);
}

void TSessionWalkConnection::Moved() { m_session.RecordFolder(); }

bool TSessionWalkConnection::Recover(const QString& folder, const std::function<bool()>& stopped)
{
    return m_session.Reconnect(folder, stopped);
}

// ---------------------------------------------------------------------------
// The walk

TCheckedRemoteWalk::TCheckedRemoteWalk(IWalkConnection& connection, int maxDepth)
    : m_conn(connection), m_maxDepth(maxDepth)
{
}

TCheckedRemoteWalk::TCheckedRemoteWalk(ISessionHost& host, TRemoteSession& session, int maxDepth)
    : m_own(std::make_unique<TSessionWalkConnection>(host, session)), m_conn(*m_own), m_maxDepth(maxDepth)
{
}

TCheckedRemoteWalk::~TCheckedRemoteWalk() = default;

void TCheckedRemoteWalk::Reset()
{
    m_parents.clear();
    m_entries.clear();
    m_stale = false;
    m_lost = false;
    m_refused = 0;
}

bool TCheckedRemoteWalk::ProvedCwd(TFtpClient& ftp, const QString& path, QString* landed)
{
    ftp.SetHostDirName(path);
    if (!ftp.Cwd() || !ftp.Pwd())
        return false;
    if (landed)
        *landed = ftp.DirResult();
    return Paths::SameFolder(ftp.DirResult(), path);
}

bool TCheckedRemoteWalk::Enter(const QString& name)
{
    if (m_lost)
        return false;
    TFtpClient& ftp = m_conn.Ftp();
    const QString here = Paths::Trimmed(ftp.HostDirName());
    if (!Paths::IsSafeName(name)) {
        m_conn.Log("Folder \"" + name + "\" not entered: not a folder name");
        return false;
    }
    const QString path = Paths::Join(here, name);
    if (Depth() >= m_maxDepth) {
        m_conn.Log("Folder " + path + " not entered: more than " + QString::number(m_maxDepth) + " levels deep");
        return false;
    }
    QString landed;
    bool proved = ProvedCwd(ftp, path, &landed);
    if (!proved && !ftp.Connected() && Recover(here))
        proved = ProvedCwd(ftp, path, &landed);
    if (!proved) {
        ++m_refused;
        m_conn.Log("Folder " + path + " could not be entered; left out"
                   + (landed.isEmpty() ? QString() : " (the server is in " + landed + ")"));
        // A refused CWD leaves the server where it was; one that landed
        // elsewhere is undone.
        Return(here);
        return false;
    }
    ftp.SetHostDirName(path);
    m_parents << here;
    m_entries = m_conn.ReadEntries();
    m_stale = false;
    // A list cut off by a dropped connection is read again once back in.
    if (!ftp.Connected() && !Recover(path))
        return false;
    return true;
}

bool TCheckedRemoteWalk::Leave(bool relist)
{
    if (m_lost || m_parents.isEmpty())
        return false;
    if (!Climb(m_parents.takeLast()))
        return false;
    if (relist) {
        m_entries = m_conn.ReadEntries();
        m_stale = false;
    } else {
        m_conn.Moved();
        m_stale = true;
    }
    return true;
}

bool TCheckedRemoteWalk::Into(const QString& name, const std::function<void(const QList<TWalkEntry>&)>& inside,
                              bool relist)
{
    if (m_lost || Stopped() || !Enter(name))
        return false;
    // A copy: the steps inside list other folders.
    const QList<TWalkEntry> entries = m_entries;
    inside(entries);
    Leave(relist);
    return true;
}

QList<TWalkEntry> TCheckedRemoteWalk::FoldersFirst(const QList<TWalkEntry>& entries)
{
    QList<TWalkEntry> out = entries;
    std::stable_partition(out.begin(), out.end(), [](const TWalkEntry& e) { return e.IsFolder; });
    return out;
}

void TCheckedRemoteWalk::Settle()
{
    TFtpClient& ftp = m_conn.Ftp();
    if (!ftp.Connected())
        return;
    if (m_lost) {
        // Show where the server really is.
        if (ftp.Pwd() && !ftp.DirResult().isEmpty())
            ftp.SetHostDirName(ftp.DirResult());
    } else if (!m_stale) {
        return;
    }
    m_entries = m_conn.ReadEntries();
    m_stale = false;
}

// One level up: CDUP, proved by PWD; a server that climbs elsewhere (through
// a link) is sent to the full path.
bool TCheckedRemoteWalk::Climb(const QString& parent)
{
    TFtpClient& ftp = m_conn.Ftp();
    if (ftp.Connected() && ftp.CDup() && ftp.Pwd() && Paths::SameFolder(ftp.DirResult(), parent)) {
        ftp.SetHostDirName(parent);
        return true;
    }
    return Return(parent);
}

// Goes to `dir` and proves it; when even that fails the walk is lost.
bool TCheckedRemoteWalk::Return(const QString& dir)
{
    TFtpClient& ftp = m_conn.Ftp();
    bool ok = ftp.Connected() && ProvedCwd(ftp, dir);
    if (!ok && !ftp.Connected())
        ok = Recover(dir);
    if (m_lost)
        return false;
    ftp.SetHostDirName(dir);
    if (!ok) {
        m_lost = true;
        m_conn.Log("Could not return to folder " + dir + "; the walk stops");
    }
    return ok;
}

bool TCheckedRemoteWalk::Reconnect() { return Recover(Paths::Trimmed(m_conn.Ftp().HostDirName())); }

// Logs in again after the connection dropped and stands in `folder` with its
// list read; a walk that cannot is lost.
bool TCheckedRemoteWalk::Recover(const QString& folder)
{
    if (m_lost)
        return false;
    TFtpClient& ftp = m_conn.Ftp();
    const auto stopped = [this] { return ReconnectStopped ? ReconnectStopped() : Stopped(); };
    if (!ftp.Connected() && m_conn.Recover(folder, stopped)) {
        ftp.SetHostDirName(folder);
        m_entries = m_conn.ReadEntries();
        m_stale = false;
        if (ftp.Connected())
            return true;
    }
    m_lost = true;
    m_conn.Log("The connection to the server is lost; the walk stops in " + folder);
    return false;
}
