#pragma once

// The one way a walk moves through remote folders, on the main window's
// session or on a connection of its own (the scheduler's).
//
// A folder is entered only when the server's PWD proves it went to the
// folder asked for; ".", "..", empty names and names holding "/" are never
// entered, nor folders deeper than the depth limit. Each folder entered is
// listed once. Going back up is proved the same way (CDUP, and when the
// server does not say it is in the folder above, a CWD to its full path). A
// walk that cannot prove where it is afterwards is "lost": it enters nothing
// more, and its caller stops.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class ISessionHost;
class TFtpClient;
class TRemoteSession;

// One listed entry of a folder the walk is in.
struct TWalkEntry {
    QString Name;
    bool IsFolder = false;
    QString Size; // as listed
    QString Date;
    QString TypeText; // the type text of the main window's list; empty elsewhere
};

// The connection a walk moves on.
class IWalkConnection {
public:
    virtual ~IWalkConnection() = default;
    virtual TFtpClient& Ftp() = 0;
    virtual void Log(const QString& line) = 0;
    // Reads the list of the folder the server is in (HostDirName, which the
    // walk has just proved) and returns its entries.
    virtual QList<TWalkEntry> ReadEntries() = 0;
    // The walk is in another folder now and did not read its list.
    virtual void Moved() {}
    // The control connection dropped under the walk: log in again and stand
    // in `folder` (proved). False when the connection cannot reconnect (or
    // `stopped` ended the waits); the walk then stops.
    virtual bool Recover(const QString& folder, const std::function<bool()>& stopped)
    {
        (void)folder;
        (void)stopped;
        return false;
    }
};

// The main window's session as a walk's connection: the remote list shows
// each folder the walk lists, and every move is recorded in the history.
class TSessionWalkConnection : public IWalkConnection {
public:
    TSessionWalkConnection(ISessionHost& host, TRemoteSession& session) : m_host(host), m_session(session) {}
    TFtpClient& Ftp() override;
    void Log(const QString& line) override;
    QList<TWalkEntry> ReadEntries() override;
    void Moved() override;
    bool Recover(const QString& folder, const std::function<bool()>& stopped) override;
    // The rows the remote list shows now.
    static QList<TWalkEntry> ListedEntries(ISessionHost& host);

private:
    ISessionHost& m_host;
    TRemoteSession& m_session;
};

class TCheckedRemoteWalk {
public:
    static constexpr int DefaultMaxDepth = 256;

    TCheckedRemoteWalk(IWalkConnection& connection, int maxDepth = DefaultMaxDepth);
    // A walk on the main window's session.
    TCheckedRemoteWalk(ISessionHost& host, TRemoteSession& session, int maxDepth = DefaultMaxDepth);
    ~TCheckedRemoteWalk();

    // Asked before a folder is entered by Into(); true ends the walk.
    std::function<bool()> StopRequested;
    // Asked during the waits of a reconnect; true ends them (StopRequested
    // when unset).
    std::function<bool()> ReconnectStopped;

    // Enters `name` below the current folder (HostDirName) and lists it once.
    // False, with a line in the log, when the name is unsafe, the depth limit
    // is reached, the server refuses, or it lands elsewhere; the walk is then
    // back in the folder it was in (or Lost()).
    bool Enter(const QString& name);
    // Back to the folder the last Enter came from, proved; its list is read
    // again when `relist`. False when that cannot be proved (Lost()).
    bool Leave(bool relist = true);
    // Unless stopped: enters `name`, hands its entries to `inside`, and comes
    // back up (reading the list of the folder above only when `relist`).
    // False when the folder was not entered.
    bool Into(const QString& name, const std::function<void(const QList<TWalkEntry>& entries)>& inside,
              bool relist = false);

    // The folders of `entries` before its files, each part in listed order:
    // the order a delete empties a folder in.
    static QList<TWalkEntry> FoldersFirst(const QList<TWalkEntry>& entries);

    // The entries of the folder listed last.
    const QList<TWalkEntry>& Entries() const { return m_entries; }
    // After a walk: when the connection's list shows another folder than the
    // one the server is in, it is read again (for a lost walk, the folder the
    // server names in PWD).
    void Settle();
    // Back to the start: depth 0, not lost, nothing refused.
    void Reset();
    // After the control connection dropped under a step of the caller (a
    // file transfer): logs in again into the folder the walk is in and reads
    // its list again. False when that fails: the walk is then Lost(). Every
    // step of the walk itself does this on its own.
    bool Reconnect();

    bool Stopped() const { return StopRequested && StopRequested(); }
    bool Lost() const { return m_lost; }
    int Depth() const { return int(m_parents.size()); }
    // Folders the server refused or answered with another folder.
    int Refused() const { return m_refused; }

    // Sends CWD to `path` (as HostDirName) and proves it with PWD; `landed`
    // gets the folder the server named.
    static bool ProvedCwd(TFtpClient& ftp, const QString& path, QString* landed = nullptr);

private:
    bool Return(const QString& dir);
    bool Climb(const QString& parent);
    bool Recover(const QString& folder);

    std::unique_ptr<IWalkConnection> m_own; // the session's connection when made from one
    IWalkConnection& m_conn;
    int m_maxDepth;
    QStringList m_parents; // the folders the walk came from, innermost last
    QList<TWalkEntry> m_entries;
    bool m_stale = false; // the connection's list shows another folder
    bool m_lost = false;
    int m_refused = 0;
};
