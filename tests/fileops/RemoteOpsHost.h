// A session host for the remote file operations without a main window: the
// engine, the remote list with a selection, a scripted prompt and the log as
// lines; and a small scripted server whose folders answer CWD, CDUP, PWD and
// LIST like a real one, for checking commands on the wire.
#pragma once

#include "CustomCommands.h"
#include "FakeFtpServer.h"
#include "RemoteFileOps.h"
#include "SessionTestHost.h"

#include <QMap>

#include <gtest/gtest.h>

#include <memory>

class RemoteOpsHost : public SessionTestHost {
public:
    RemoteOpsHost()
    {
        Ops = std::make_unique<TRemoteFileOps>(*this, *Session);
        Ops->NameCase = [this] { return Case; };
        Commands = std::make_unique<TCustomCommands>(*this, *Session);
        Ftp.SetTimeout(10);
    }

    // Selects the rows with these captions (all of them must be listed).
    void Select(const QStringList& captions)
    {
        Selected.clear();
        for (const QString& c : captions) {
            int found = -1;
            for (int i = 0; i < List.RowCount(); ++i)
                if (List.Caption(i) == c)
                    found = i;
            ASSERT_GE(found, 0) << c.toStdString();
            Selected << found;
        }
        std::sort(Selected.begin(), Selected.end());
    }

    QList<int> SelectedRemoteRows() const override { return Selected; }
    void SelectRemoteRows(const QList<int>& rows) override { Selected = rows; }

    QList<int> Selected;
    int Case = 0;
    std::unique_ptr<TRemoteFileOps> Ops;
    std::unique_ptr<TCustomCommands> Commands;
};

// A fake server with folders: each path ("/", "/a", ...) has a UNIX listing
// of names ("name" a file, "name/" a folder). CWD to a known folder goes
// there (250), to anything else 550; CDUP goes up; PWD tells the folder; LIST
// sends the folder's listing; DELE removes a file, RMD an empty folder (550
// for one that is not empty). Everything else follows the fake server's rules.
class FolderServer {
public:
    FakeFtpServer Server;
    QMap<QString, QStringList> Folders;
    QString Cwd = "/";
    QStringList Refused; // paths whose CWD is refused although they exist

    bool Start()
    {
        if (!Server.Start())
            return false;
        Server.AddLoginReplies();
        Server.SetCloseAfterQuit(true);
        Server.SetDefaultReply("200 OK\r\n");
        Server.OnCommand = [this](const QByteArray& raw) { return Handle(QString::fromUtf8(raw)); };
        SetListing();
        return true;
    }

    static QByteArray Line(const QString& entry)
    {
        const bool folder = entry.endsWith('/');
        const QString name = folder ? entry.chopped(1) : entry;
        return QString("%1rwxr-xr-x   2 owner    staff  %2 Jan  1 12:00 %3\r\n")
            .arg(folder ? 'd' : '-')
            .arg(folder ? 4096 : 100, 10)
            .arg(name)
            .toUtf8();
    }

    // The commands received with these verbs, in order.
    QStringList Wire(const QStringList& verbs) const
    {
        QStringList out;
        for (const QByteArray& c : Server.Commands()) {
            const QString s = QString::fromUtf8(c);
            if (verbs.contains(s.section(' ', 0, 0).toUpper()))
                out << s;
        }
        return out;
    }

private:
    void SetListing()
    {
        FakeFtpServer::DownloadPlan plan;
        for (const QString& e : Folders.value(Cwd))
            plan.Payload += Line(e);
        Server.SetDownloadPlan("LIST", plan);
    }
    bool Handle(const QString& line)
    {
        const QString verb = line.section(' ', 0, 0).toUpper();
        const QString arg = line.section(' ', 1);
        if (verb == "CWD") {
            QString target = arg.startsWith('/') ? arg : (Cwd == "/" ? "/" : Cwd + "/") + arg;
            while (target.size() > 1 && target.endsWith('/'))
                target.chop(1);
            if (Folders.contains(target) && !Refused.contains(target)) {
                Cwd = target;
                Server.Send("250 OK\r\n");
            } else {
                Server.Send("550 No such folder\r\n");
            }
            SetListing();
            return true;
        }
        if (verb == "CDUP") {
            const int slash = Cwd.lastIndexOf('/');
            Cwd = slash <= 0 ? "/" : Cwd.left(slash);
            Server.Send("250 OK\r\n");
            SetListing();
            return true;
        }
        if (verb == "DELE") {
            Folders[Cwd].removeAll(arg);
            Server.Send("250 Deleted\r\n");
            SetListing();
            return true;
        }
        if (verb == "RMD") {
            const QString path = (Cwd == "/" ? "/" : Cwd + "/") + arg;
            if (!Folders.value(path).isEmpty()) {
                Server.Send("550 Folder not empty\r\n");
                return true;
            }
            Folders.remove(path);
            Folders[Cwd].removeAll(arg + "/");
            Server.Send("250 Removed\r\n");
            SetListing();
            return true;
        }
        if (verb == "PWD") {
            Server.Send(QString("257 \"%1\" is the current folder\r\n").arg(Cwd).toUtf8());
            return true;
        }
        return false;
    }
};
