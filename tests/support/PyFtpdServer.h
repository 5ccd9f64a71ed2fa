// A real FTP server for tests: pyftpdlib (started with /usr/bin/python3) on 127.0.0.1 with a port
// chosen by the system, serving a temp folder to the user "user" / "secret" with full rights.
// Anonymous login is off; passive replies name 127.0.0.1. The server's warnings go to the test's
// stderr.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class PyFtpdServer
{
public:
    PyFtpdServer();
    ~PyFtpdServer(); // stops the server: SIGTERM, then SIGKILL after a short wait
    PyFtpdServer(const PyFtpdServer&) = delete;
    PyFtpdServer& operator=(const PyFtpdServer&) = delete;

    // Starts the server and waits (at most ms) for it to report its port. On failure (no
    // pyftpdlib, no interpreter, time-out) records a GTest failure saying why and returns false.
    bool Start(int ms = 15000);
    // Before Start(): explicit TLS (AUTH TLS) with this certificate, required for login and data.
    void SetTls(const QString& certFile, const QString& keyFile)
    {
        m_tlsArgs = {certFile, keyFile};
    }
    void Stop();
    // The address to listen on, set before Start ("::1" for IPv6 loopback).
    void SetHost(const QString& host) { m_host = host; }
    // Without MLST and MLSD (FEAT does not offer them): clients list with LIST. Before Start.
    void SetNoMlst(bool on) { m_noMlst = on; }
    // True when this machine can listen on the IPv6 loopback address.
    static bool HasIPv6Loopback();

    quint16 Port() const { return m_port; }
    // The folder served as "/" to the user.
    QString Root() const { return m_root.path(); }
    static QString User() { return QStringLiteral("user"); }
    static QString Password() { return QStringLiteral("secret"); }

private:
    QTemporaryDir m_root;
    QProcess m_process;
    quint16 m_port = 0;
    QStringList m_tlsArgs;
    QString m_host = QStringLiteral("127.0.0.1");
    bool m_noMlst = false;
};

// A fixture whose tests get a running pyftpdlib server in Server.
class PyFtpdTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Server.Start()); }
    PyFtpdServer Server;
};
