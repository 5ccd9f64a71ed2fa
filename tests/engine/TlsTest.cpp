// FTP over TLS: real servers (vsftpd with session reuse required, pyftpdlib) byte for byte in
// explicit and implicit mode, the certificate question, and servers that refuse or abuse AUTH.
#include "EngineFixture.h"

#include "PyFtpdServer.h"
#include "TestCertificate.h"
#include "VsftpdServer.h"

#include <QRegularExpression>
#include <QSslCertificate>

namespace {

struct TlsCase {
    const char* Name;
    bool Vsftpd;
    TFtpTlsMode Mode;
    bool Passive;
};

const TlsCase kTlsCases[] = {
    {"VsftpdExplicitPassive", true, ftpTlsExplicit, true},
    {"VsftpdImplicitPassive", true, ftpTlsImplicit, true},
    {"VsftpdExplicitActive", true, ftpTlsExplicit, false},
    // pyftpdlib 1.5.7 drops passive TLS data connections at once, for every client.
    {"PyftpdExplicitActive", false, ftpTlsExplicit, false},
};

} // namespace

class TlsServerTest : public ::testing::TestWithParam<TlsCase> {
protected:
    void SetUp() override
    {
        const TlsCase& c = GetParam();
        if (c.Vsftpd)
            SKIP_WITHOUT_VSFTPD();
        ASSERT_TRUE(Cert.Make());
        ASSERT_TRUE(Local.isValid());
        if (c.Vsftpd) {
            Vsftpd.SetTls(Cert.CertFile(), Cert.KeyFile(), c.Mode == ftpTlsImplicit);
            ASSERT_TRUE(Vsftpd.Start());
            Ftp.SetPort(QString::number(Vsftpd.Port()));
            Ftp.SetUserName(VsftpdServer::User());
            Ftp.SetPassWord(VsftpdServer::Password());
            RemoteDir = Vsftpd.UploadDir();
            Ftp.SetHostDirName("/pub");
        } else {
            Pyftpd.SetTls(Cert.CertFile(), Cert.KeyFile());
            ASSERT_TRUE(Pyftpd.Start());
            Ftp.SetPort(QString::number(Pyftpd.Port()));
            Ftp.SetUserName(PyFtpdServer::User());
            Ftp.SetPassWord(PyFtpdServer::Password());
            RemoteDir = Pyftpd.Root();
            Ftp.SetHostDirName("/");
        }
        Ftp.SetHostName("localhost");
        Ftp.SetTlsMode(c.Mode);
        Ftp.SetPassive(c.Passive);
        Ftp.SetTimeout(20);
        Trace.Attach(Ftp);
        Ftp.OnVerifyCertificate = [this](TCustomFtpCli&, const QSslCertificate& cert, const QString& problems,
                                         bool& accept) {
            Asked << problems;
            accept = cert == Cert.Certificate();
        };
    }

    TestCertificate Cert;
    VsftpdServer Vsftpd;
    PyFtpdServer Pyftpd;
    QString RemoteDir;
    TFtpClient Ftp;
    EngineTrace Trace;
    QTemporaryDir Local;
    QStringList Asked;
};

TEST_P(TlsServerTest, UploadAndDownloadByteForByte)
{
    ASSERT_TRUE(Ftp.Connect()) << Ftp.ErrorMessage().toStdString() << "\n"
                               << Trace.Display.join("\n").toStdString();
    // The self-signed certificate was put to the handler once, and accepted.
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_TRUE(Asked[0].contains("self-signed", Qt::CaseInsensitive)) << Asked[0].toStdString();
    ASSERT_TRUE(Ftp.Cwd());
    ASSERT_TRUE(Ftp.TypeBinary());

    // Protection is in place before the user name goes out; the password never shows.
    const int user = Trace.Display.indexOf(QRegularExpression("> USER .*"));
    const int prot = Trace.Display.indexOf("> PROT P");
    ASSERT_GE(prot, 0);
    EXPECT_LT(prot, user);
    if (GetParam().Mode == ftpTlsExplicit)
        EXPECT_LT(Trace.Display.indexOf("> AUTH TLS"), prot);
    else
        EXPECT_EQ(Trace.Display.indexOf("> AUTH TLS"), -1);
    EXPECT_FALSE(Trace.Display.join("\n").contains(Ftp.PassWord()));

    const QByteArray data = RandomBytes(2 * 1024 * 1024 + 321, 7);
    WriteFile(Local.filePath("up.bin"), data);
    // Several transfers on one session: each data connection resumes the session. (pyftpdlib
    // 1.5.7 now and then leaves the handshake of a later active data connection unanswered.)
    const int rounds = GetParam().Vsftpd ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        const QString name = QString("copy%1.bin").arg(round);
        Ftp.SetHostFileName(name);
        Ftp.SetLocalFileName(Local.filePath("up.bin"));
        ASSERT_TRUE(Ftp.Put()) << Ftp.ErrorMessage().toStdString() << "\n"
                               << Trace.Display.join("\n").toStdString();
        EXPECT_EQ(ReadFile(RemoteDir + "/" + name), data);
        Ftp.SetLocalFileName(Local.filePath("down.bin"));
        ASSERT_TRUE(Ftp.Get()) << Ftp.ErrorMessage().toStdString() << "\n"
                               << Trace.Display.mid(Trace.Display.size() - 8).join("\n").toStdString();
        EXPECT_EQ(ReadFile(Local.filePath("down.bin")), data);
    }
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetHostFileName("");
    ASSERT_TRUE(Ftp.Dir()) << Ftp.ErrorMessage().toStdString() << "\n"
                           << Trace.Display.mid(Trace.Display.size() - 8).join("\n").toStdString();
    EXPECT_EQ(Trace.Files.filter(QString("copy%1.bin").arg(rounds - 1)).size(), 1);
    EXPECT_EQ(Asked.size(), 1); // data connections show the same certificate: no new question
    ASSERT_TRUE(Ftp.Quit());
}

TEST_P(TlsServerTest, RefusedCertificateEndsTheConnectBeforeLogin)
{
    if (!GetParam().Passive)
        GTEST_SKIP() << "one mode is enough";
    Ftp.OnVerifyCertificate = [this](TCustomFtpCli&, const QSslCertificate&, const QString& problems, bool& accept) {
        Asked << problems;
        accept = false;
    };
    EXPECT_FALSE(Ftp.Connect());
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_FALSE(Ftp.Connected());
    EXPECT_TRUE(Ftp.ErrorMessage().contains("TLS negotiation failed")) << Ftp.ErrorMessage().toStdString();
    EXPECT_EQ(Trace.Display.filter(QRegularExpression("^> (USER|PASS|PBSZ)")).size(), 0);
}

INSTANTIATE_TEST_SUITE_P(Servers, TlsServerTest, ::testing::ValuesIn(kTlsCases),
                         [](const auto& info) { return std::string(info.param.Name); });

// AUTH TLS refused or abused by the server: the connect stops with a clear message and nothing
// more goes out in clear, the password least of all.
struct AuthCase {
    const char* Name;
    const char* AuthReply;
    const char* Message;
};

class AuthRefusalTest : public FakeServerTest, public ::testing::WithParamInterface<AuthCase> {};

TEST_P(AuthRefusalTest, StopsTheConnectBeforeAnyLogin)
{
    Server.AddLoginReplies();
    Server.AddReply("AUTH", GetParam().AuthReply);
    Ftp.SetTlsMode(ftpTlsExplicit);
    EXPECT_FALSE(Ftp.Connect());
    EXPECT_FALSE(Ftp.Connected());
    EXPECT_TRUE(Ftp.ErrorMessage().contains(GetParam().Message)) << Ftp.ErrorMessage().toStdString();
    EXPECT_TRUE(Server.WaitForClientClosed(3000));
    // A later request cannot send anything on the closed session either.
    EXPECT_FALSE(Ftp.User());
    EXPECT_FALSE(Ftp.Pass());
    EXPECT_EQ(Verbs(), QList<QByteArray>{"AUTH"});
    EXPECT_FALSE(Server.ControlBytes().contains("secret"));
}

INSTANTIATE_TEST_SUITE_P(
    Replies, AuthRefusalTest,
    ::testing::Values(AuthCase{"Refused", "530 Please login with USER and PASS.\r\n", "refused TLS"},
                      AuthCase{"Unknown", "500 AUTH not understood\r\n", "refused TLS"},
                      // A reply injected behind 234 would be read as if it came through TLS.
                      AuthCase{"Injected", "234 Proceed\r\n230 Logged in\r\n",
                               "sent more after accepting AUTH TLS"}),
    [](const auto& info) { return std::string(info.param.Name); });
