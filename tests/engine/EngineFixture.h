// What the engine tests share: a client wired to record everything it reports.
#pragma once

#include "FakeFtpServer.h"
#include "Ftpcli.h"
#include "TestSupport.h"
#include "VsftpdServer.h"

#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

struct EngineTrace {
    QStringList Display;
    QStringList Errors;
    QStringList Files;
    std::vector<std::pair<TFtpRequest, quint16>> Done;
    std::vector<TFtpState> States;
    int SessionClosed = 0;
    int SessionConnected = 0;

    void Attach(TFtpClient& ftp)
    {
        ftp.OnDisplay = [this](TCustomFtpCli&, QString& m) { Display << m; };
        ftp.OnError = [this](TCustomFtpCli&, QString& m) { Errors << m; };
        ftp.OnDisplayFile = [this](TCustomFtpCli&, QString& m) { Files << m; };
        ftp.OnRequestDone = [this](TCustomFtpCli&, TFtpRequest rq, quint16 e) { Done.emplace_back(rq, e); };
        ftp.OnStateChange = [this](TCustomFtpCli& s) { States.push_back(s.State()); };
        ftp.OnSessionClosed = [this](TCustomFtpCli&, quint16) { ++SessionClosed; };
        ftp.OnSessionConnected = [this](TCustomFtpCli&, quint16) { ++SessionConnected; };
    }
    int CountDisplay(const QString& prefix) const
    {
        int n = 0;
        for (const QString& s : Display)
            n += s.startsWith(prefix);
        return n;
    }
};

// Opens a session on a real server on this machine and logs in (20 s time-out).
inline bool OpenSession(TFtpClient& ftp, const QString& host, quint16 port, const QString& user,
                        const QString& password)
{
    ftp.SetHostName(host);
    ftp.SetPort(QString::number(port));
    ftp.SetUserName(user);
    ftp.SetPassWord(password);
    ftp.SetTimeout(20);
    return ftp.Open() && ftp.User() && ftp.Pass();
}

// A passive binary session on a VsftpdTest's server, in its upload folder "/pub".
inline bool OpenVsftpdSession(TFtpClient& ftp, const VsftpdServer& server)
{
    ftp.SetPassive(true);
    ftp.SetHostDirName("/pub");
    return OpenSession(ftp, "127.0.0.1", server.Port(), VsftpdServer::User(), VsftpdServer::Password()) && ftp.Cwd()
        && ftp.TypeBinary();
}

// A client talking to the scripted fake server.
class FakeServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Start());
        ASSERT_TRUE(Temp.isValid());
        Ftp.SetHostName("127.0.0.1");
        Ftp.SetPort(QString::number(Server.Port()));
        Ftp.SetTimeout(10);
        Ftp.SetUserName("user");
        Ftp.SetPassWord("secret");
        Trace.Attach(Ftp);
    }
    // Open + User + Pass against the standard login replies.
    void Login()
    {
        Server.AddLoginReplies();
        ASSERT_TRUE(Ftp.Open());
        ASSERT_TRUE(Ftp.User());
        ASSERT_TRUE(Ftp.Pass());
        // Start each test body with the login's notifications delivered and
        // its commands consumed.
        ASSERT_TRUE(WaitDone(3));
        Trace.Done.clear();
        while (!Server.NextCommand(0).isNull()) {
        }
    }
    // Logged in, passive, listings to OnDisplayFile, and a plan for the verb.
    void LoginForListing(const QByteArray& verb, const QByteArray& payload)
    {
        Login();
        Ftp.SetPassive(true);
        Ftp.SetDisplayFileFlag(true);
        FakeFtpServer::DownloadPlan plan;
        plan.Payload = payload;
        Server.SetDownloadPlan(verb, plan);
    }
    bool WaitDone(size_t n = 1) { return PumpUntil([&] { return Trace.Done.size() >= n; }, 5000); }
    QString TempPath(const QString& name) const { return Temp.filePath(name); }
    QList<QByteArray> Verbs() const
    {
        QList<QByteArray> v;
        for (const QByteArray& c : Server.Commands())
            v << c.split(' ').first();
        return v;
    }

    FakeFtpServer Server;
    TFtpClient Ftp;
    EngineTrace Trace;
    QTemporaryDir Temp;
};

