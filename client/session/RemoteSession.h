#pragma once

// The main window's session: connecting, disconnecting and aborting, the
// engine's events shown in the log and the status bar, reading the remote
// list, and moving between remote folders (double click, folder up, path
// box, history, folder tree).

#include "ListingParser.h"
#include "Reconnect.h"

#include <QObject>
#include <QPersistentModelIndex>
#include <QSet>
#include <QStringList>

#include <functional>

class ISessionHost;
class QStandardItem;
class QStandardItemModel;

struct TConnectParams {
    QString HostName;
    QString UserName;
    QString PassWord;
    QString RemoteDir;
    QString Port = "ftp";
    int TransferType = 0; // 0 Auto, 1 Binary, 2 ASCII
    bool Passive = false;
    bool MultiThreaded = true;
};

class TRemoteSession : public QObject {
    Q_OBJECT
public:
    explicit TRemoteSession(ISessionHost& host, QObject* parent = nullptr);
    ~TRemoteSession() override;

    // Binds the engine's events to the session's handlers.
    void AttachEngine();

    // Connect flow; the parameters are applied to the engine once an older
    // session is out of the way.
    void ConnectFlow(const TConnectParams& params);
    void Disconnect();
    void AbortConnection();

    // A walk's control connection dropped (the server closed it, it broke or
    // timed out) while the session was open, and not because the user
    // disconnected or aborted.
    bool ConnectionLost() const;
    // After ConnectionLost: logs in again with the session's own parameters
    // (TReconnect) and stands in `folder`; the session is connected again
    // (commands, status, drop window) when it returns true. `stopped` ends
    // the waits between tries.
    bool Reconnect(const QString& folder, const std::function<bool()>& stopped);
    // Why the last Reconnect did not bring the session back, in words
    // ("stopped", the server's error, ...); empty after one that did.
    QString ReconnectFailure() const { return m_reconnectFailure; }
    const TReconnectPolicy& ReconnectPolicy() const { return m_reconnectPolicy; }
    void SetReconnectPolicy(const TReconnectPolicy& policy) { m_reconnectPolicy = policy; }

    // Runs a synchronous request through the command helper: logs
    // "Command Success" or "Command Failure".
    bool CommandHelper(bool ok);

    // Remote list and navigation.
    // "Reread files list". A walk that has just entered the folder and
    // checked the server's PWD passes false to skip asking again.
    void ReadList(bool askPwd = true);
    void FolderUp();                       // "Directory up"
    void OpenRows(const QList<int>& rows); // double click / Enter
    // Path box: a folder, or an address ("ftpes://host/dir"), which opens
    // a session there (ConnectAddress).
    void GoPath(const QString& path);
    // Connects to an address as written (FtpAddress.h): passive, the login
    // it holds or anonymous; a scheme this program does not speak is refused
    // with a message.
    void ConnectAddress(const QString& text);
    // An address that names a scheme this program does not speak: said in
    // the log and a box, the log in front.
    void RefuseAddress(const QString& why);
    void Back();
    void Forward();
    void TreeDoubleClick(const QModelIndex& index);
    void RecordFolder();
    // Enters a folder and checks the server really went there; a walk uses
    // this before it descends, so a refused CWD can never loop or land in
    // the wrong folder.
    bool EnterFolderChecked(const QString& path);

    // Remote folder tree.
    QStandardItemModel* RemoteDirTree() const { return m_tree; }
    QModelIndex TreeSelected() const { return m_treeSelected; }
    void AddPathToTree(const QString& path);
    void RemovePathFromTree(const QString& path);
    QString TreePath(const QModelIndex& index) const;
    // The tree file of a server: "<host>.dls" on port 21 (or "ftp"),
    // "<host>_<port>.dls" on any other.
    bool SaveTree(const QString& hostName, const QString& port = QString()) const;
    void LoadTree(const QString& hostName, const QString& port = QString());
    static QString TreeFileName(const QString& hostName, const QString& port = QString());

    // State.
    bool ConnectInProgress() const { return m_connectInProgress; }
    QString CurrentServerName() const { return m_currentServerName; }
    int ServerType() const { return m_serverType; }
    void SetServerType(int v) { m_serverType = v; }
    const QStringList& BackList() const { return m_back; }
    const QStringList& ForwardList() const { return m_forward; }
    const QStringList& PathItems() const { return m_pathItems; }
    QString PathText() const { return m_pathText; }
    bool DirUpEnabled() const;

    static QString StateText(int state);
    // The cause of a failed connect in words, from the engine's error
    // message; empty when the attempt was aborted on purpose.
    static QString ConnectFailureText(const QString& errorMessage);

    // Lines of a listing go to these instead of the list while set (the text
    // viewer and the information window use them).
    std::function<void(const QString& line)> ViewSink;
    std::function<void(const QString& line)> InfoSink;
    // The user asked to download the one selected file (double click).
    std::function<void()> OnDownloadFiles;

Q_SIGNALS:
    void TreeSelectionChanged(const QModelIndex& index);

private:
    void HandleStateChange();
    void HandleDisplay(QString& msg);
    void HandleError(QString& msg);
    void HandleSessionConnected(quint16 error);
    void HandleSessionClosed(quint16 error);
    void HandleRequestDone(int rq, quint16 error);
    void HandleDisplayFile(QString& line);
    void AddListingEntry(const RemoteEntry& e);
    // Double click on a link: true when the server changed into it as a
    // folder (the list then shows that folder); false, and the server back
    // in the folder shown, when it is not one.
    bool EnterLink(const QString& name);
    QStandardItem* NewTreeNode(const QString& text) const;

    ISessionHost& m_host;
    QStandardItemModel* m_tree;
    QPersistentModelIndex m_treeSelected;
    ListingParser m_parser;
    bool m_connectInProgress = false;
    QString m_currentServerName;
    QString m_currentServerPort;
    int m_serverType = 0;
    QStringList m_back;
    QStringList m_forward;
    QStringList m_pathItems;
    QString m_pathText;
    bool m_listing = false;
    bool m_mlsdListing = false; // the listing being read is MLSD's
    bool m_mlsdRefused = false; // offered in FEAT, yet refused: LIST for this server
    TReconnectPolicy m_reconnectPolicy;
    bool m_userClosed = false; // the user disconnected or aborted the session
    QString m_lostServerName;  // the server of a session that closed without the user
    QString m_lostServerPort;
    QString m_reconnectFailure;
    QSet<QString> m_onceTrusted; // certificates the user trusted for this session only
};
