// A session host without a main window, for the client's subsystems: the
// engine, the remote list, a scripted prompt, the log as lines and a session.
// Header only: the test programs that use it link the client libraries.
#pragma once

#include "Ftpcli.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TestSupport.h"

#include <functional>
#include <memory>

// Stands in for the application around a TRemoteSession: the session gets this object as its host
// and reaches the engine, the list and the prompt through the overrides below. What the session
// reports through Log, PlaySetting and RemoteListChanged is recorded or passed on, so that a test
// can check it.
class SessionTestHost : public ISessionHost {
public:
    SessionTestHost()
    {
        IPrompt::SetInstance(&Prompter);
        // Created in the body, when the members that the host's accessors return references to
        // have been constructed.
        Session = std::make_unique<TRemoteSession>(*this);
        Session->AttachEngine();
    }
    ~SessionTestHost() override
    {
        // A connection still open is ended with QUIT, and the loop runs for up to 3 s so that the
        // engine can finish while the host still exists.
        if (Ftp.Connected()) {
            Ftp.Quit();
            PumpUntil([this] { return !Ftp.Connected(); }, 3000);
        }
        // Prompter is a member and dies right after this body, so the global pointer to it must be
        // cleared first.
        IPrompt::SetInstance(nullptr);
    }

    bool Connect(quint16 port, const QString& user = "user", const QString& pass = "secret",
                 const QString& dir = "/")
    {
        TConnectParams p;
        p.HostName = "127.0.0.1";
        p.Port = QString::number(port);
        p.UserName = user;
        p.PassWord = pass;
        p.RemoteDir = dir;
        p.Passive = true;
        Session->ConnectFlow(p);
        // True only when the engine is both connected and back in its ready state within 10 s.
        return PumpUntil([this] { return Ftp.Connected() && Ftp.State() == ftpReady; }, 10000);
    }

    // The remote list's captions, sorted.
    QStringList Captions() const
    {
        QStringList c;
        for (int i = 0; i < List.RowCount(); ++i)
            c << List.Caption(i);
        c.sort();
        return c;
    }
    // Rows of the remote list with these captions, and all rows.
    QList<int> Rows(const QStringList& captions) const
    {
        // Rows come out in list order, not in the order of captions; a caption that is not in the
        // list adds nothing, and one that occurs twice adds both rows.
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
    void RemoteListChanged() override
    {
        // Calling an empty std::function throws, so a test that sets no handler needs this check.
        if (OnListChanged)
            OnListChanged();
    }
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
    std::function<void()> OnListChanged;
    // Declared last and therefore destroyed first, while the engine, list and prompter it reaches
    // through the host are still alive.
    std::unique_ptr<TRemoteSession> Session;
};
