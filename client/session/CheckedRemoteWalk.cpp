#include "CheckedRemoteWalk.h"

#include "Ftpcli.h"
#include "RemotePath.h"
#include "RemoteSession.h"
#include "SessionHost.h"

TCheckedRemoteWalk::TCheckedRemoteWalk(ISessionHost& host, TRemoteSession& session, int maxDepth)
    : m_host(host), m_session(session), m_maxDepth(maxDepth)
{
}

bool TCheckedRemoteWalk::Enter(const QString& name)
{
    if (m_lost)
        return false;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString here = RemotePath::Trimmed(ftp.HostDirName());
    if (!RemotePath::IsSafeName(name)) {
        m_host.Log("Folder \"" + name + "\" skipped: not a name that can be entered");
        return false;
    }
    if (m_depth >= m_maxDepth) {
        m_host.Log("Folder " + RemotePath::Join(here, name) + " skipped: too many levels");
        return false;
    }
    const QString path = RemotePath::Join(here, name);
    if (!m_session.EnterFolderChecked(path)) {
        m_host.Log("Folder " + path + " skipped: it could not be entered");
        // A refused CWD leaves the server where it was; a CWD that landed
        // elsewhere must be undone.
        Return(here);
        return false;
    }
    ftp.SetHostDirName(path);
    ++m_depth;
    m_session.ReadList(false);
    m_session.RecordFolder();
    return true;
}

bool TCheckedRemoteWalk::Leave()
{
    if (m_lost || m_depth == 0)
        return false;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString parent = RemotePath::Parent(ftp.HostDirName());
    --m_depth;
    if (!Return(parent))
        return false;
    m_session.ReadList(false);
    m_session.RecordFolder();
    return true;
}

// Goes to `dir` and proves it: CDUP is not used, as a server may climb
// elsewhere through a link; a CWD to the full path is checked by PWD.
bool TCheckedRemoteWalk::Return(const QString& dir)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const bool ok = ftp.Connected() && m_session.EnterFolderChecked(dir);
    ftp.SetHostDirName(dir);
    if (!ok) {
        m_lost = true;
        m_host.Log("The walk stops: it could not go back to " + dir);
    }
    return ok;
}
