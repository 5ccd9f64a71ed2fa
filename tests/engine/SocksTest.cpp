// Sessions through a SOCKS proxy: the control connection and every passive data
// connection go through it, with each SOCKS level and with the proxy's refusals.
#include "EngineFixture.h"
#include "SocksProxy.h"

#include <QElapsedTimer>
#include <QRegularExpression>

namespace {

// The ports of the passive replies the client showed, in order.
QList<quint16> PasvPorts(const QStringList& display)
{
    // In a 227 reply the last two of six numbers are the high and low byte of the port:
    // (127,0,0,1,195,80) gives 195 * 256 + 80 = 50000.
    static const QRegularExpression re(QStringLiteral("^< 227 .*\\(\\d+,\\d+,\\d+,\\d+,(\\d+),(\\d+)\\)"));
    // A 229 reply has the port as one number and no address, as in (|||50000|).
    static const QRegularExpression reExtended(QStringLiteral("^< 229 .*\\(\\|\\|\\|(\\d+)\\|\\)"));
    QList<quint16> ports;
    for (const QString& line : display) {
        if (const auto m = re.match(line); m.hasMatch())
            ports << quint16(m.captured(1).toInt() * 256 + m.captured(2).toInt());
        if (const auto m = reExtended.match(line); m.hasMatch())
            ports << quint16(m.captured(1).toInt());
    }
    return ports;
}

} // namespace

class SocksFixture : public FakeServerTest {
protected:
    // Only stores settings; the proxy is contacted when the client opens a connection. The port is
    // a parameter because a running proxy knows its own only after Start, and one case uses a port
    // without a proxy.
    void UseProxy(TFtpConnectionType type, quint16 port, const QString& user, const QString& password)
    {
        Ftp.SetConnectionType(type);
        Ftp.SetSocksServer("127.0.0.1");
        Ftp.SetSocksPort(QString::number(port));
        Ftp.SetSocksUserCode(user);
        Ftp.SetSocksPassword(password);
    }
    // The error and the client's log, for a failure message.
    std::string Why() const
    {
        return QString("%1\nproxy: %2 connection(s), %3 relayed\n%4")
            .arg(Ftp.ErrorMessage())
            .arg(Proxy.Sessions().size())
            .arg(Proxy.RelayedCount())
            .arg(Trace.Display.join("\n"))
            .toStdString();
    }

    SocksProxy Proxy;
};

// One successful session: what the client is given, how the proxy behaves and what the proxy
// should then have seen.
struct SocksCase {
    const char* name;
    TFtpConnectionType type;
    // SOCKS4 sends this as its user id, which has no password; SOCKS5 sends it as a user name
    // together with the password.
    const char* user;
    const char* password;
    // When false the proxy is given no credentials to check, even if the client sends a user, as
    // in the Socks4A row.
    bool proxyWantsCredentials;
    bool replyWithFirstData; // the proxy's success reply shares one write with the first relayed bytes
    // The version byte the proxy should receive, which is 4 for SOCKS4A as well.
    int version;
};

// googletest finds this by argument type and prints the case name instead of the raw bytes of the
// struct.
void PrintTo(const SocksCase& c, std::ostream* os) { *os << c.name; }

class SocksSession : public SocksFixture, public ::testing::WithParamInterface<SocksCase> {};

// Login, a listing and a download, all through the proxy: it relays the control
// connection and one data connection per transfer, to the port each EPSV named.
TEST_P(SocksSession, LoginListingAndDownloadGoThroughTheProxy)
{
    const SocksCase& c = GetParam();
    if (c.proxyWantsCredentials)
        Proxy.RequireCredentials(c.user, c.password);
    // When set, the server's greeting can arrive right behind the proxy's reply, so the client
    // must take only the reply as SOCKS data and keep the rest for FTP.
    Proxy.SetReplyWithFirstData(c.replyWithFirstData);
    ASSERT_TRUE(Proxy.Start());
    UseProxy(c.type, Proxy.Port(), c.user, c.password);

    Server.AddLoginReplies();
    ASSERT_TRUE(Ftp.Open()) << Why();
    ASSERT_TRUE(Ftp.User()) << Ftp.ErrorMessage().toStdString();
    ASSERT_TRUE(Ftp.Pass()) << Ftp.ErrorMessage().toStdString();

    FakeFtpServer::DownloadPlan listing;
    listing.Payload = "drwxr-xr-x 2 u g 4096 Jan 01 00:00 sub\r\n-rw-r--r-- 1 u g 70000 Jan 01 00:00 a.bin\r\n";
    Server.SetDownloadPlan("LIST", listing);
    Ftp.SetDisplayFileFlag(true);
    Ftp.SetHostFileName("");
    // An empty local name is accepted here because the display flag sends the lines to the event.
    Ftp.SetLocalFileName("");
    ASSERT_TRUE(Ftp.Dir()) << Why();
    EXPECT_EQ(Trace.Files, (QStringList{"drwxr-xr-x 2 u g 4096 Jan 01 00:00 sub",
                                        "-rw-r--r-- 1 u g 70000 Jan 01 00:00 a.bin"}));

    FakeFtpServer::DownloadPlan file;
    file.Payload = RandomBytes(70000, 5);
    Server.SetDownloadPlan("RETR", file);
    Ftp.SetDisplayFileFlag(false);
    Ftp.SetHostFileName("a.bin");
    Ftp.SetLocalFileName(TempPath("a.bin"));
    ASSERT_TRUE(Ftp.Get()) << Why();
    EXPECT_EQ(ReadFile(TempPath("a.bin")), file.Payload);

    ASSERT_TRUE(Ftp.Quit());
    // The test never calls Size, so the SIZE after RETR comes from Get itself. Each transfer has
    // its own EPSV and therefore its own data connection.
    EXPECT_EQ(Verbs(), (QList<QByteArray>{"USER", "PASS", "EPSV", "LIST", "EPSV", "RETR", "SIZE", "QUIT"}));

    const QList<quint16> pasv = PasvPorts(Trace.Display);
    // Fatal on a mismatch, because both entries are indexed in the next statement.
    ASSERT_EQ(pasv.size(), 2) << Why();
    // In the order the connections are made: control, then data for the listing, then data for the
    // file.
    const quint16 targets[] = {Server.Port(), pasv[0], pasv[1]};
    const QList<SocksProxy::Session> seen = Proxy.Sessions();
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(Proxy.RelayedCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const SocksProxy::Session& s = seen[i];
        EXPECT_EQ(s.Version, c.version);
        EXPECT_TRUE(s.Connect);
        EXPECT_FALSE(s.ByName); // the client resolves the host itself
        EXPECT_EQ(s.Host, "127.0.0.1");
        EXPECT_EQ(s.Port, targets[i]);
        EXPECT_TRUE(s.Relayed);
        // SOCKS4 carries just a user id. A SOCKS5 client lists the methods it offers: 0 (no
        // authentication) and 2 (user name and password) when it has a user, otherwise only 0.
        if (c.version == 4) {
            EXPECT_EQ(s.UserId, c.user);
        } else if (*c.user) {
            EXPECT_EQ(s.Methods, (QList<quint8>{0, 2}));
            EXPECT_TRUE(s.Authenticated);
            EXPECT_EQ(s.UserName, c.user);
            EXPECT_EQ(s.Password, c.password);
        } else {
            EXPECT_EQ(s.Methods, QList<quint8>{0});
            EXPECT_FALSE(s.Authenticated);
        }
    }
    // The relays may close a little after Quit returns, so the event loop is given up to three
    // seconds to finish them.
    EXPECT_TRUE(PumpUntil([&] { return Proxy.OpenRelays() == 0; }, 3000));
}

// Each row's name becomes part of the test name, so it must be unique and made of letters and
// digits. The last two rows repeat earlier settings with the reply and the first data in one
// write.
INSTANTIATE_TEST_SUITE_P(
    Levels, SocksSession,
    ::testing::Values(SocksCase{"Socks4WithUserId", ftpSocks4, "joe", "", true, false, 4},
                      SocksCase{"Socks4A", ftpSocks4A, "joe", "", false, false, 4},
                      SocksCase{"Socks5WithoutCredentials", ftpSocks5, "", "", false, false, 5},
                      SocksCase{"Socks5WithCredentials", ftpSocks5, "joe", "s3cret", true, false, 5},
                      SocksCase{"Socks4ReplyWithFirstData", ftpSocks4, "joe", "", false, true, 4},
                      SocksCase{"Socks5ReplyWithFirstData", ftpSocks5, "joe", "s3cret", true, true, 5}),
    [](const ::testing::TestParamInfo<SocksCase>& info) { return std::string(info.param.name); });

struct SocksFailure {
    const char* name;
    TFtpConnectionType type;
    const char* user;
    const char* password;
    bool listening;        // false: nothing listens on the proxy port
    // The proxy turns down the connect request itself, so the row fails even though its
    // credentials are accepted.
    bool refuseConnect;
    // Bytes the proxy sends in place of a SOCKS reply.
    QByteArray garbage;
    const char* expected;  // the error message begins with this
};

void PrintTo(const SocksFailure& c, std::ostream* os) { *os << c.name; }

class SocksRefusal : public SocksFixture, public ::testing::WithParamInterface<SocksFailure> {};

// Open fails at once with a "500 " message that names the failure; the FTP
// server is never reached and the client is ready for another attempt.
TEST_P(SocksRefusal, OpenFailsWithAClearError)
{
    const SocksFailure& c = GetParam();
    quint16 port = 0;
    if (c.listening) {
        // The same account applies to every row with a proxy, so a row fails on its login only by
        // giving another user, another password or none.
        Proxy.RequireCredentials("joe", "right");
        Proxy.SetRefuseConnect(c.refuseConnect);
        Proxy.SetGarbageReply(c.garbage);
        ASSERT_TRUE(Proxy.Start());
        port = Proxy.Port();
    } else {
        // Picks a port with no listener; 0 would mean that none was found, and the test could not
        // show a refused connection.
        port = FreeLoopbackPort();
        ASSERT_NE(port, 0);
    }
    UseProxy(c.type, port, c.user, c.password);
    Server.AddLoginReplies();

    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(Ftp.Open());
    // Well under the time a silent peer would take to run into a usual timeout, so this tells a
    // detected refusal from mere waiting.
    EXPECT_LT(clock.elapsed(), 3000);
    EXPECT_TRUE(Ftp.ErrorMessage().startsWith(c.expected)) << Ftp.ErrorMessage().toStdString();
    // Three views of the same fact: the server saw no connection, the proxy relayed none, and the
    // client announced no session.
    EXPECT_EQ(Server.ConnectionCount(), 0);
    EXPECT_EQ(Proxy.RelayedCount(), 0);
    EXPECT_EQ(Trace.SessionConnected, 0);
    EXPECT_FALSE(Ftp.Connected());
    EXPECT_TRUE(Ftp.State() == ftpReady || Ftp.State() == ftpInternalReady) << Ftp.State();
    // The view compares the text; comparing the bare pointers with == would not.
    if (QByteArrayView(c.password) == "wrong") {
        ASSERT_EQ(Proxy.Sessions().size(), 1);
        EXPECT_EQ(Proxy.Sessions()[0].UserName, "joe");
        EXPECT_EQ(Proxy.Sessions()[0].Password, "wrong");
        // After the rejected login the client must not go on to send a connect request.
        EXPECT_FALSE(Proxy.Sessions()[0].Connect);
    }
}

// Only a rejected SOCKS5 login has a message of its own. A proxy that accepts none of the offered
// methods, declines the connect or answers with something other than SOCKS is reported as refusing
// the connection. With no proxy listening, the message is about the failed TCP connection instead.
INSTANTIATE_TEST_SUITE_P(
    Cases, SocksRefusal,
    ::testing::Values(
        SocksFailure{"Socks5WrongPassword", ftpSocks5, "joe", "wrong", true, false, {},
                     "500 SOCKS authentication failed"},
        SocksFailure{"Socks5NoCredentialsWhereNeeded", ftpSocks5, "", "", true, false, {},
                     "500 SOCKS server refused the connection"},
        SocksFailure{"Socks4UserIdRejected", ftpSocks4, "ann", "", true, false, {},
                     "500 SOCKS server refused the connection"},
        SocksFailure{"Socks4ConnectRefused", ftpSocks4, "joe", "", true, true, {},
                     "500 SOCKS server refused the connection"},
        SocksFailure{"Socks4AConnectRefused", ftpSocks4A, "joe", "", true, true, {},
                     "500 SOCKS server refused the connection"},
        SocksFailure{"Socks5ConnectRefused", ftpSocks5, "joe", "right", true, true, {},
                     "500 SOCKS server refused the connection"},
        SocksFailure{"Socks4Garbage", ftpSocks4, "joe", "", true, false, "HTTP/1.0 400 Bad Request\r\n\r\n",
                     "500 SOCKS server refused the connection"},
        SocksFailure{"Socks5Garbage", ftpSocks5, "joe", "right", true, false, "HTTP/1.0 400 Bad Request\r\n\r\n",
                     "500 SOCKS server refused the connection"},
        SocksFailure{"ProxyNotListening", ftpSocks5, "joe", "right", false, false, {},
                     "500 Connection refused"}),
    [](const ::testing::TestParamInfo<SocksFailure>& info) { return std::string(info.param.name); });
