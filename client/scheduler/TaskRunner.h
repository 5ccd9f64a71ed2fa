#pragma once

// Unattended runs of task collections on an FTP client of their own: the
// main window's session is never touched. No windows here; the execution
// window shows what the hooks report.

#include "ListingParser.h"
#include "Reconnect.h"
#include "ScheduleData.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class TCheckedRemoteWalk;
class TFtpClient;
class IDialup;

// What a run needs of a site-manager server.
struct TTaskServer {
    QString HostName;
    QString Port = "21";
    QString UserName;
    QString Password;
};

class TTaskRunner : public QObject {
public:
    explicit TTaskRunner(QObject* parent = nullptr);
    ~TTaskRunner() override;

    TFtpClient& RuzIveDarezi() { return *m_ftp; }

    // The server of a list entry ("group\server"); false when the site
    // manager has none.
    std::function<bool(const QString& group, const QString& server, TTaskServer& out)> ResolveServer;
    // A line for the task log.
    std::function<void(const QString& line)> Log;
    // A file starts: the "Copy"/"To" texts and its size.
    std::function<void(const QString& copy, const QString& to, qint64 size)> OnFileStart;
    std::function<void(qint64 count)> OnProgress;
    // The connection ended (the window closes itself on it).
    std::function<void()> OnSessionClosed;
    // Played when connected ("ConnectSound").
    std::function<void()> OnConnected;

    // Options of the program.
    QStringList AsciiList;     // extensions with their dot: ".htm"
    QString ProxyServer;
    QString MailAddress;       // the password of an anonymous login
    int ServerType = stUnix;   // until the server's SYST reply says otherwise
    IDialup* Dialup = nullptr; // nullptr: the program's instance
    int DialTimeoutMs = 60000;
    int MaxDepth = 64;
    int HangUpPauseMs = 1000;
    // A connection that drops during a task logs in again (its waits keep
    // the event loop running; Abort ends them).
    TReconnectPolicy Reconnect;

    // Runs every task of the collection on each of its servers, by order
    // number. True only when every server was reached and every request of
    // every task succeeded. The run works on its own copy of the collection
    // and its tasks, taken at the start: the tables may change while it
    // waits (only the completed server list is stored back, at once).
    // False at once, with nothing done, while another run is under way.
    bool RunCollection(TScheduleTables& tables, int collection);
    // Runs one task on the collection's first server (no dialling).
    bool RunTask(const TScheduleTables& tables, int collection, int task);

    // True from the start of a run to its end, through every wait in it
    // (dialling, a reconnect, the pause after hanging up).
    bool Running() const { return m_running; }
    // Ends the run in progress (the window was closed by hand).
    void Abort();

    // The listing parsed by the last TaskListRemote (for tests).
    const std::vector<RemoteEntry>& ScratchList() const { return m_scratch; }

    // "Cannot connect to HOST (port P): reason" for a connect that failed.
    static QString CannotConnectText(const TFtpClient& ftp);

private:
    enum TConnectResult { crConnected, crUnreachable, crRefused, crSchemeRefused };
    TConnectResult Connect(const TTaskServer& server);
    // The log line for a server that was not reached or refused the login.
    void SayNotConnected(TConnectResult result, const QString& servers);
    // One task, its folder steps on a checked remote walk.
    void RunAction(const TTaskInfo& task);
    void RunSteps(const TTaskInfo& task);
    // One name of the task's list.
    void RunStep(const TTaskInfo& task, const QString& item);
    void TaskListRemote();
    void TaskSetType(const QString& name);
    const RemoteEntry* FindRow(const QString& name) const;
    // Lists the current folder and copies its entry `name`; false when none.
    bool ListedHere(const QString& name, RemoteEntry& entry);
    // The walk is lost or the connection gone: the task ends.
    bool Halted() const;

    void TaskDownloadFile(const QString& name, const QString& folder, bool overwrite, const QString& sizeText);
    void TaskDownloadFolder(const QString& name, const QString& folder, bool overwrite);
    void TaskUploadFile(const QString& path, bool overwrite);
    void TaskUploadFolder(const QString& path, bool overwrite);
    void TaskDeleteFolder(const QString& name);

    void Say(const QString& line);
    void Failed(bool ok) { if (!ok) ++m_failures; }
    // A file transfer that failed because the connection dropped goes on
    // after a reconnect of the task's walk.
    bool GoOnAfterDrop(bool ok, bool download);
    bool Reconnecting() const;
    // Before a file: the connection is open, or a dropped one is back.
    bool Reconnected();

    class TWalkConnection;
    std::unique_ptr<TFtpClient> m_ftp;
    std::unique_ptr<TWalkConnection> m_walkConnection;
    TCheckedRemoteWalk* m_walk = nullptr; // the walk of the task that runs
    ListingParser m_parser;
    std::vector<RemoteEntry> m_scratch;
    int m_serverType = stUnix;
    int m_failures = 0;
    bool m_aborted = false; // Abort() ended the run: no reconnect
    bool m_running = false;
};
