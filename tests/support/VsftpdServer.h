// A real FTP server for tests: /usr/sbin/vsftpd in the foreground on 127.0.0.1 with a free port,
// anonymous login only (user "anonymous" or "ftp", no password needed), chrooted into Root().
// Root() itself is read-only for the session; UploadDir() (Root()/pub, seen as "/pub") allows
// uploads, new folders, renames and deletes. Passive replies name 127.0.0.1.
//
// vsftpd must run as root (it chroots and switches to the "ftp" user, or "nobody" when there is
// none). Elsewhere tests skip: SKIP_WITHOUT_VSFTPD() or the VsftpdTest fixture.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

class VsftpdServer
{
public:
    VsftpdServer();
    ~VsftpdServer(); // stops the server: SIGTERM, then SIGKILL after a short wait
    VsftpdServer(const VsftpdServer&) = delete;
    VsftpdServer& operator=(const VsftpdServer&) = delete;

    // Empty when vsftpd can run here, else the reason it cannot (not root, not installed, ...).
    static QString Unavailable();

    // Writes the configuration, starts vsftpd and waits (at most ms) until its port accepts
    // connections. On failure records a GTest failure saying why and returns false.
    bool Start(int ms = 15000);
    // Before Start(): TLS with this certificate, required for login and data, data connections
    // resuming the control connection's session (require_ssl_reuse); implicit: TLS from the
    // first byte instead of AUTH TLS.
    void SetTls(const QString& certFile, const QString& keyFile, bool implicit);
    void Stop();

    quint16 Port() const { return m_port; }
    QString Root() const;      // the anonymous root ("/")
    QString UploadDir() const; // Root()/pub, writable ("/pub")
    static QString User() { return QStringLiteral("anonymous"); }
    static QString Password() { return QStringLiteral("test@example.com"); }

private:
    bool Prepare();
    QTemporaryDir m_base;
    QProcess m_process;
    quint16 m_port = 0;
    QString m_tlsConfig;
};

// Skips the current test (GTEST_SKIP) when vsftpd cannot run here.
#define SKIP_WITHOUT_VSFTPD()                                             \
    do {                                                                  \
        const QString vsftpdWhy = VsftpdServer::Unavailable();            \
        if (!vsftpdWhy.isEmpty())                                         \
            GTEST_SKIP() << vsftpdWhy.toStdString();                      \
    } while (0)

// A fixture whose tests get a running vsftpd in Server, or are skipped where it cannot run.
class VsftpdTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_VSFTPD();
        ASSERT_TRUE(Server.Start());
    }
    VsftpdServer Server;
};
