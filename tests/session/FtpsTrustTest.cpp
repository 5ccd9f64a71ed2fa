// FTP over TLS in the client: the scheme in the host field, and the certificate question with
// its stored answers (unknown, stored, changed), alone and through the connect flow.
#include "FtpsTrust.h"

#include "FtpAddress.h"
#include "Ftpcli.h"
#include "Prompt.h"
#include "SessionTestHost.h"
#include "TestCertificate.h"
#include "VsftpdServer.h"

#include <QSettings>

#include <gtest/gtest.h>

TEST(FtpsScheme, HostFieldChoosesTheMode)
{
    const struct {
        const char* Host;
        const char* Port;
        const char* WantHost;
        TFtpTlsMode WantMode;
        const char* WantPort;
    } cases[] = {
        {"ftp.example.org", "ftp", "ftp.example.org", ftpTlsNone, "ftp"},
        {"FTP://ftp.example.org", "21", "ftp.example.org", ftpTlsNone, "21"},
        {"ftpes://ftp.example.org", "21", "ftp.example.org", ftpTlsExplicit, "21"},
        {"FTPES://h/pub/", "2121", "h", ftpTlsExplicit, "2121"},
        {"ftps://h", "ftp", "h", ftpTlsImplicit, "990"},
        {"ftps://h", "", "h", ftpTlsImplicit, "990"},
        {" ftps://h ", "21", "h", ftpTlsImplicit, "990"},
        {"ftps://h", "2990", "h", ftpTlsImplicit, "2990"},
        {"ftps://h:21/pub/", "ftp", "h", ftpTlsImplicit, "21"}, // a port written in the address wins
        {"ftpes://[::1]:2121", "ftp", "::1", ftpTlsExplicit, "2121"},
        {"h:2121", "ftp", "h", ftpTlsNone, "2121"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Host);
        TFtpClient ftp;
        ftp.SetTlsMode(ftpTlsExplicit); // a mode left from an earlier server must not stick
        ftp.SetHostName(c.Host);
        ftp.SetPort(c.Port);
        EXPECT_EQ(ApplyHostScheme(ftp), c.WantHost);
        EXPECT_EQ(ftp.HostName(), c.WantHost);
        EXPECT_EQ(ftp.TlsMode(), c.WantMode);
        EXPECT_EQ(ftp.Port(), c.WantPort);
    }
}

// The login of an address in the host field wins over the fields; a scheme
// the program does not speak leaves nothing to connect to, and says why
// without quoting what may be a password.
TEST(FtpsScheme, LoginComesAlongAndOtherSchemesAreRefused)
{
    TFtpClient ftp;
    ftp.SetUserName("field");
    ftp.SetPassWord("fieldpw");
    ftp.SetHostName("ftpes://b%40b:p%3Aw@h/");
    QString refused = "stale";
    EXPECT_EQ(ApplyHostScheme(ftp, &refused), "h");
    EXPECT_EQ(refused, "");
    EXPECT_EQ(ftp.UserName(), "b@b");
    EXPECT_EQ(ftp.PassWord(), "p:w");

    // What Easy connect puts into the host field reads back the same way.
    for (const char* address : {"ftps://h:21/pub/", "ftpes://[::1]:2121/", "ftps://h/", "ftp://h:2121/"}) {
        SCOPED_TRACE(address);
        TFtpAddress a;
        ASSERT_EQ(TFtpAddress::Parse(address, a), TFtpAddress::arOk);
        TFtpClient fromField;
        fromField.SetHostName(a.HostField());
        fromField.SetPort(a.Port.isEmpty() ? "ftp" : a.Port);
        EXPECT_EQ(ApplyHostScheme(fromField), a.Host);
        EXPECT_EQ(fromField.TlsMode(), a.TlsMode);
        EXPECT_EQ(fromField.Port(), a.Port.isEmpty() ? (a.TlsMode == ftpTlsImplicit ? "990" : "ftp") : a.Port);
    }

    const struct {
        const char* Host;
        const char* Said; // in the refusal
    } refusedCases[] = {
        {"sftp://h", "\"sftp://\""},
        {"HTTP://h/", "\"HTTP://\""},
        {"ftpx://bob:pw@h", "\"ftpx://\""},
        {"bob:pw//x@h", "does not begin with a scheme"},
    };
    for (const auto& c : refusedCases) {
        SCOPED_TRACE(c.Host);
        TFtpClient other;
        other.SetTlsMode(ftpTlsExplicit);
        other.SetHostName(c.Host);
        EXPECT_EQ(ApplyHostScheme(other, &refused), "");
        EXPECT_EQ(other.HostName(), "");
        EXPECT_EQ(other.TlsMode(), ftpTlsNone);
        EXPECT_TRUE(refused.contains(c.Said)) << refused.toStdString();
        EXPECT_TRUE(refused.contains("ftpes://")) << refused.toStdString();
        EXPECT_FALSE(refused.contains("pw")) << refused.toStdString();
    }
}

class CertificateTrustTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(First.Make());
        ASSERT_TRUE(Second.Make());
        QSettings(QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client").remove("TrustedCertificates");
    }
    TestCertificate First;
    TestCertificate Second;
    TScriptedPrompt Prompt;
};

TEST_F(CertificateTrustTest, UnknownStoredAndChanged)
{
    const QSslCertificate a = First.Certificate();
    const QSslCertificate b = Second.Certificate();
    const QString fp = TCertificateTrust::Fingerprint(a);

    // Unknown: the user sees what identifies it; "No" trusts it this once
    // only, and is what Enter answers.
    Prompt.AnswerMessage(mrNo);
    EXPECT_TRUE(TCertificateTrust::Check(&Prompt, "Host.example", "21", a, "self-signed"));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Caption, "Unknown certificate");
    EXPECT_EQ(Prompt.Asked[0].Default, mrNo);
    const QString text = Prompt.Asked[0].Text;
    EXPECT_TRUE(text.contains(fp.left(2).toUpper() + ":" + fp.mid(2, 2).toUpper())) << text.toStdString();
    for (const char* part : {"Subject: localhost", "Issuer: localhost", "Valid from", "self-signed", "port 21"})
        EXPECT_TRUE(text.contains(part)) << part;
    EXPECT_EQ(TCertificateTrust::Stored("host.example", "21"), "");

    // "Yes" stores it for this host and port only.
    Prompt.AnswerMessage(mrYes);
    EXPECT_TRUE(TCertificateTrust::Check(&Prompt, "host.example", "21", a, "self-signed"));
    EXPECT_EQ(TCertificateTrust::Stored("HOST.example", "21"), fp);
    Prompt.Clear();
    EXPECT_TRUE(TCertificateTrust::Check(&Prompt, "host.example", "21", a, "self-signed"));
    EXPECT_TRUE(TCertificateTrust::Check(nullptr, "host.example", "21", a, "self-signed"));
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    EXPECT_FALSE(TCertificateTrust::Check(nullptr, "host.example", "990", a, "self-signed"));

    // Changed: a loud warning, Enter refuses; refusing keeps the trusted
    // one, "Yes" replaces it.
    Prompt.AnswerMessage(mrCancel);
    EXPECT_FALSE(TCertificateTrust::Check(&Prompt, "host.example", "21", b, "self-signed"));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Caption, "Certificate changed");
    EXPECT_EQ(Prompt.Asked[0].Default, mrCancel);
    EXPECT_TRUE(Prompt.Asked[0].Text.startsWith("WARNING: THE SERVER'S CERTIFICATE HAS CHANGED!"));
    EXPECT_EQ(TCertificateTrust::Stored("host.example", "21"), fp);
    EXPECT_FALSE(TCertificateTrust::Check(nullptr, "host.example", "21", b, "self-signed"));
    Prompt.AnswerMessage(mrYes);
    EXPECT_TRUE(TCertificateTrust::Check(&Prompt, "host.example", "21", b, "self-signed"));
    EXPECT_EQ(TCertificateTrust::Stored("host.example", "21"), TCertificateTrust::Fingerprint(b));
    EXPECT_FALSE(TCertificateTrust::Check(&Prompt, "host.example", "21", QSslCertificate(), "none"));
}

// "No" trusts a certificate for the running session only: a reconnect of that
// session is not asked again, another host or port or a new session is.
TEST_F(CertificateTrustTest, TrustedOnceHoldsForTheSession)
{
    const QSslCertificate a = First.Certificate();
    QSet<QString> once;
    Prompt.AnswerMessage(mrNo);
    EXPECT_TRUE(TCertificateTrust::Check(&Prompt, "once.example", "21", a, "self-signed", &once));
    EXPECT_TRUE(TCertificateTrust::Check(&Prompt, "ONCE.example", "21", a, "self-signed", &once));
    EXPECT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(TCertificateTrust::Stored("once.example", "21"), "");
    EXPECT_FALSE(TCertificateTrust::Check(nullptr, "once.example", "990", a, "self-signed", &once));
    EXPECT_FALSE(TCertificateTrust::Check(nullptr, "once.example", "21", Second.Certificate(), "self-signed", &once));
    once.clear();
    EXPECT_FALSE(TCertificateTrust::Check(nullptr, "once.example", "21", a, "self-signed", &once));
}

// The connect flow with "ftpes://" in the host field against vsftpd: asked once, trusted for
// good, the password nowhere in the log.
TEST_F(CertificateTrustTest, ConnectFlowAsksOnceThenTrusts)
{
    SKIP_WITHOUT_VSFTPD();
    VsftpdServer server;
    server.SetTls(First.CertFile(), First.KeyFile(), false);
    ASSERT_TRUE(server.Start());
    WriteFile(server.UploadDir() + "/seen.txt", "x");
    SessionTestHost host;
    TConnectParams p;
    p.HostName = "ftpes://localhost";
    p.Port = QString::number(server.Port());
    p.UserName = VsftpdServer::User();
    p.PassWord = "pass-not-logged";
    p.RemoteDir = "/pub";
    p.Passive = true;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        if (attempt == 0)
            host.Prompter.AnswerMessage(mrYes);
        host.Session->ConnectFlow(p);
        ASSERT_TRUE(PumpUntil([&] { return host.Ftp.Connected() && host.Ftp.State() == ftpReady; }, 10000))
            << host.LogLines.join("\n").toStdString();
        EXPECT_EQ(host.Ftp.TlsMode(), ftpTlsExplicit);
        EXPECT_TRUE(host.Captions().contains("seen.txt")) << host.LogLines.join("\n").toStdString();
        host.Session->Disconnect();
    }
    EXPECT_EQ(host.Prompter.Asked.size(), 1);
    EXPECT_EQ(host.Prompter.Asked.value(0).Caption, "Unknown certificate");
    EXPECT_EQ(TCertificateTrust::Stored("localhost", p.Port), TCertificateTrust::Fingerprint(First.Certificate()));
    EXPECT_TRUE(host.LogHas("PROT P"));
    EXPECT_FALSE(host.LogHas("pass-not-logged"));
}
