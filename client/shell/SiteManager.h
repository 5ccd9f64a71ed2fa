#pragma once

// The site manager: folders of servers in ServersTree, kept in Servers.dat,
// with the commands that add, edit, delete and connect servers.

#include "ServersFile.h"

#include <QObject>
#include <QStandardItemModel>

#include <functional>

class QDialog;
class QTreeView;
class TConnectForm;

Q_DECLARE_METATYPE(TServerInfo)

class TSiteManager : public QObject {
    Q_OBJECT
public:
    TSiteManager(QTreeView& tree, TConnectForm& connectForm, QObject* parent = nullptr);

    QStandardItemModel* Model() const { return m_model; }
    QTreeView& Tree() const { return m_tree; }

    void LoadServers(const QString& path);
    bool SaveServers(const QString& path, QString* error = nullptr) const;
    std::vector<TServerNode> Nodes() const;
    void SetNodes(const std::vector<TServerNode>& nodes);

    // Commands.
    void NewFolder();
    void AddServer();
    void EditServer();
    void DeleteServer();
    // Double click: copies the server into the connect dialog and asks the
    // main window to connect. False when nothing was started.
    bool ConnectSelected();

    // The node's record; nullptr for a folder.
    static bool IsServer(const QStandardItem* item);
    static TServerInfo Info(const QStandardItem* item);
    QStandardItem* Selected() const;
    void Select(QStandardItem* item);
    QStandardItem* AppendFolder(const QString& caption);
    QStandardItem* AppendServer(QStandardItem* parent, const TServerInfo& info);
    // Adds a new server where Add server puts it: at the end of the selected
    // folder, or of the folder of the selected server. A server that stands
    // at the top level gets the new one beside it (servers hold no servers).
    QStandardItem* AppendServerAt(QStandardItem* selected, const TServerInfo& info);
    QStringList FolderCaptions() const;
    // Finds a server by "folder\server" caption, the upper one on ties.
    QStandardItem* FindServer(const QString& folder, const QString& server) const;

    void ShowServerInDialog(const TServerInfo& info);
    TServerInfo ReadServerFromDialog() const;

    // Runs the connect flow with the dialog's fields.
    std::function<void()> OnConnect;
    // The e-mail address of the options (anonymous password).
    std::function<QString()> MailAddress;

private:
    // Shows the connect dialog with another caption on its OK button.
    int ExecConnectForm(const QString& okCaption);

    QStandardItemModel* m_model;
    QTreeView& m_tree;
    TConnectForm& m_connectForm;
};
