#pragma once

// The one way a walk moves through remote folders. A folder is entered only
// when the server's PWD proves it went to the folder asked for; ".", "..",
// empty names and names holding "/" are never entered; going back up is
// proved the same way. After each move the remote list is read again, so
// the walk reads the folder's contents from ServerFiles(). A walk that
// cannot prove where it is afterwards is "lost" and must stop.

#include <QString>

#include <functional>

class ISessionHost;
class TRemoteSession;

class TCheckedRemoteWalk {
public:
    TCheckedRemoteWalk(ISessionHost& host, TRemoteSession& session, int maxDepth = 64);

    // Asked before every step; true ends the walk ("Stop All").
    std::function<bool()> StopRequested;

    // Enters `name` below the current folder (HostDirName) and reads its
    // list. False, with a line in the log, when the name is unsafe, the depth
    // limit is reached, the server refuses, or it lands elsewhere; the walk
    // is then back in the folder it started from (or Lost()).
    bool Enter(const QString& name);
    // Back to the folder above the one entered last, proved by PWD, and its
    // list read again. False when that cannot be proved (Lost()).
    bool Leave();

    bool Stopped() const { return StopRequested && StopRequested(); }
    bool Lost() const { return m_lost; }
    int Depth() const { return m_depth; }

private:
    bool Return(const QString& dir);

    ISessionHost& m_host;
    TRemoteSession& m_session;
    int m_maxDepth;
    int m_depth = 0;
    bool m_lost = false;
};
