// A session host for the transfer walks without a main window: the engine,
// the remote list, a scripted prompt, the log as lines, and a local pane that
// is just a current folder.
#pragma once

#include "Ftpcli.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TestSupport.h"
#include "TransferWalk.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

class WalkHost : public ISessionHost {
public:
    WalkHost()
    {
        IPrompt::SetInstance(&Prompter);
        Session = std::make_unique<TRemoteSession>(*this);
        Session->AttachEngine();
        Walk = std::make_unique<TTransferWalk>(*this, *Session);
        Walk->LocalFolder = [this] { return Local; };
        Walk->SetLocalFolder = [this](const QString& p) {
            if (QFileInfo(p).isDir())
                Local = QFileInfo(p).absoluteFilePath();
            LocalVisits << Local;
        };
        Walk->NameCase = [this] { return Case; };
        // Everything binary, as the main window's "Binary" mode does it.
        Walk->ChooseTransferType = [this](const QString&) {
            if (!Ftp.Binary()) {
                Ftp.SetBinary(true);
                Session->CommandHelper(Ftp.TypeSet());
            }
        };
    }
    ~WalkHost() override
    {
        if (Ftp.Connected()) {
            Ftp.Quit();
            PumpUntil([this] { return !Ftp.Connected(); }, 3000);
        }
        IPrompt::SetInstance(nullptr);
    }

    bool Connect(quint16 port, const QString& user, const QString& pass, const QString& dir = "/")
    {
        TConnectParams p;
        p.HostName = "127.0.0.1";
        p.Port = QString::number(port);
        p.UserName = user;
        p.PassWord = pass;
        p.RemoteDir = dir;
        p.Passive = true;
        Session->ConnectFlow(p);
        return PumpUntil([this] { return Ftp.Connected() && Ftp.State() == ftpReady; }, 10000);
    }

    // Rows of the remote list with these captions.
    QList<int> Rows(const QStringList& captions) const
    {
        QList<int> rows;
        for (int i = 0; i < List.RowCount(); ++i)
            if (captions.contains(List.Caption(i)))
                rows << i;
        return rows;
    }
    QList<int> AllRows() const
    {
        QList<int> rows;
        for (int i = 0; i < List.RowCount(); ++i)
            rows << i;
        return rows;
    }
    QStringList Captions() const
    {
        QStringList c;
        for (int i = 0; i < List.RowCount(); ++i)
            c << List.Caption(i);
        c.sort();
        return c;
    }
    bool LogHas(const QString& part) const
    {
        for (const QString& l : LogLines)
            if (l.contains(part))
                return true;
        return false;
    }

    // ISessionHost
    TFtpClient& RuzIveDarezi() override { return Ftp; }
    RemoteListModel& ServerFiles() override { return List; }
    IPrompt& Prompt() override { return Prompter; }
    void Log(const QString& line) override { LogLines << line; }
    void ShowStateText(const QString&) override {}
    void UpdateCommands() override {}
    void ShowPage(const QString&) override {}
    QString MailAddress() override { return "test@example.com"; }
    QString ProxyServer() override { return {}; }
    void PlaySetting(const QString& name) override { Sounds << name; }
    void RemoteListChanged() override {}
    void FileType(const QString&, QString& typeText, int& image, QIcon&) override
    {
        typeText = "File";
        image = 1;
    }
    void SetDropWindowConnected(bool) override {}

    TFtpClient Ftp;
    RemoteListModel List;
    TScriptedPrompt Prompter;
    QStringList LogLines;
    QStringList Sounds;
    QString Local;
    QStringList LocalVisits;
    TNameCase Case = ncNoCase;
    std::unique_ptr<TRemoteSession> Session;
    std::unique_ptr<TTransferWalk> Walk;
};

// Every file below root, by relative path, with its bytes; folders as "name/" with no bytes.
inline QMap<QString, QByteArray> TreeOf(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString p = it.next();
        const QFileInfo fi(p);
        if (fi.isDir()) {
            out.insert(base.relativeFilePath(p) + "/", {});
        } else {
            QFile f(p);
            f.open(QIODevice::ReadOnly);
            out.insert(base.relativeFilePath(p), f.readAll());
        }
    }
    return out;
}

// A small tree: two files at the top, a folder with a file and a subfolder
// holding a larger file, and an empty folder.
inline void MakeTree(const QString& root)
{
    WriteFile(root + "/top.bin", RandomBytes(70000, 1));
    WriteFile(root + "/Notes.txt", "line one\r\nline two\r\n");
    WriteFile(root + "/Docs/a.txt", "alpha");
    WriteFile(root + "/Docs/Sub/big.bin", RandomBytes(300001, 2));
    QDir().mkpath(root + "/Empty");
}
