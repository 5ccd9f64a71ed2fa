// Checks the test-support library itself with a plain QTcpSocket client.
#include "FakeFtpServer.h"
#include "PyFtpdServer.h"
#include "SocksProxy.h"
#include "TestSupport.h"
#include "VsftpdServer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A bare control connection that reads whole replies (multi-line ones included).
class RawClient
{
public:
    // The wait runs the event loop, which a fake server on this thread needs in order to accept.
    // Only ConnectedState ends it early, so a refused connection takes the full 3000 ms to return
    // false.
    bool Connect(quint16 port)
    {
        m_socket.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        return PumpUntil([this] { return m_socket.state() == QAbstractSocket::ConnectedState; },
                         3000);
    }

    void Send(const QByteArray& line) { m_socket.write(line + "\r\n"); }

    // The next complete reply, line ends included; empty on time-out.
    QByteArray Reply(int ms = 3000)
    {
        // Bytes after the first complete reply stay in m_buffer, so two replies that arrive
        // together come out of two calls. After a time-out the partial reply stays there too, and
        // a later call can finish it.
        qsizetype end = -1;
        PumpUntil([&] {
            m_buffer += m_socket.readAll();
            end = ReplyEnd();
            return end >= 0;
        }, ms);
        if (end < 0)
            return {};
        const QByteArray reply = m_buffer.left(end);
        m_buffer.remove(0, end);
        return reply;
    }

    // Sends a command and returns the reply's code.
    int Command(const QByteArray& line)
    {
        Send(line);
        // A time-out or a reply without a number gives 0. Earlier replies must have been read
        // already, or the code returned belongs to one of them.
        return Reply().left(3).toInt();
    }

    QTcpSocket& Socket() { return m_socket; }

private:
    // Gives the index just past the first complete reply, or -1 while more bytes are needed. For
    // "214-Help\r\n more\r\n214 End\r\n" the lines start at 0, 10 and 17; the third has the first
    // line's code and a space, so the result is 26.
    qsizetype ReplyEnd() const
    {
        qsizetype start = 0;
        const QByteArray code = m_buffer.left(3);
        while (true) {
            const qsizetype nl = m_buffer.indexOf("\r\n", start);
            if (nl < 0)
                return -1;
            const QByteArray line = m_buffer.mid(start, nl - start);
            if (line.size() >= 4 && line.startsWith(code) && line[3] == ' ')
                return nl + 2;
            // A first line without a dash after the code opens no multi-line reply. It is returned
            // as it is, so a bare "220" does not wait for an end that never comes.
            if (start == 0 && (line.size() < 4 || line[3] != '-'))
                return nl + 2;
            start = nl + 2;
        }
    }

    QTcpSocket m_socket;
    QByteArray m_buffer;
};

// The last two numbers are the port's high and low byte: "(127,0,0,1,195,80)" gives 195 * 256 + 80
// = 50000. The address is ignored, and a reply without six numbers gives 0.
quint16 PasvPort(const QByteArray& reply)
{
    const QRegularExpression re(QStringLiteral("\\((\\d+),(\\d+),(\\d+),(\\d+),(\\d+),(\\d+)\\)"));
    const auto m = re.match(QString::fromLatin1(reply));
    return m.hasMatch() ? quint16(m.captured(5).toInt() * 256 + m.captured(6).toInt()) : 0;
}

// Reads a data connection to its end.
QByteArray ReadAll(QTcpSocket& data, int ms = 5000)
{
    QByteArray got;
    PumpUntil([&] {
        got += data.readAll();
        return data.state() == QAbstractSocket::UnconnectedState;
    }, ms);
    // Picks up bytes still buffered after the wait. On a time-out the caller gets what came so
    // far, so comparing it with the full payload fails.
    return got + data.readAll();
}

class FakeServerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Server.Start());
        ASSERT_TRUE(Client.Connect(Server.Port()));
        ASSERT_TRUE(Server.WaitForClient(3000));
        // Reading the banner here leaves the buffer empty, so a test's first Reply() answers its
        // own command.
        ASSERT_EQ(Client.Reply(), "220 fake ready\r\n");
    }

    // PASV, then a data connection to the port it names.
    std::unique_ptr<QTcpSocket> OpenPassive()
    {
        Client.Send("PASV");
        const quint16 port = PasvPort(Client.Reply());
        auto data = std::make_unique<QTcpSocket>();
        data->connectToHost(QHostAddress(QHostAddress::LocalHost), port);
        // A failed connection is recorded but does not stop the test, and the socket is returned
        // unconnected.
        EXPECT_TRUE(PumpUntil([&] { return data->state() == QAbstractSocket::ConnectedState; },
                              3000));
        return data;
    }

    FakeFtpServer Server;
    RawClient Client;
};

TEST_F(FakeServerTest, RecordsCommandsAndAnswersByRule)
{
    // The rule added with true is expected to answer once: the first PASS gets 530 and the second
    // falls to the 230 rule.
    Server.AddReply("PASS", "530 Try again\r\n", true);
    Server.AddReply("PASS", "230 Logged in\r\n");
    Server.AddReply("CWD /x", "550 No\r\n");
    Server.AddReply("CWD", "250 Yes\r\n");

    // Two commands in one write must be split by the server. The \xE9 bytes are not valid UTF-8
    // and must be recorded unchanged. USER has no rule and gets no answer, so the first reply read
    // is the one to PASS.
    Client.Socket().write("USER \xE9t\xE9\r\nPASS a\r\n");
    EXPECT_EQ(Server.NextCommand(3000), QByteArray("USER \xE9t\xE9"));
    EXPECT_EQ(Server.NextCommand(3000), "PASS a");
    EXPECT_EQ(Client.Reply(), "530 Try again\r\n");
    EXPECT_EQ(Client.Command("PASS b"), 230);
    EXPECT_EQ(Client.Command("CWD /x"), 550);
    EXPECT_EQ(Client.Command("cwd /y"), 250);

    // No waiting is needed, since the reply to each of these has been read. "cwd /y" matched the
    // CWD rule but is recorded in the case it was sent.
    for (const char* line : {"PASS b", "CWD /x", "cwd /y"})
        EXPECT_EQ(Server.NextCommand(0), line);

    // No rule: the test answers, here with a multi-line reply split byte by byte.
    Client.Send("HELP");
    EXPECT_EQ(Server.NextCommand(3000), "HELP");
    EXPECT_TRUE(Server.NextCommand(50).isNull());
    ASSERT_TRUE(Server.SendSplit("214-Help\r\n more\r\n214 End\r\n"));
    EXPECT_EQ(Client.Reply(), "214-Help\r\n more\r\n214 End\r\n");
    // USER, two PASS, two CWD and HELP: taking commands with NextCommand() does not shrink this
    // list.
    EXPECT_EQ(Server.Commands().size(), 6);

    Server.AddReply("QUIT", "221 Bye\r\n");
    EXPECT_EQ(Client.Command("QUIT"), 221);
    EXPECT_TRUE(Server.WaitForClientClosed(3000));
}

struct DownloadCase
{
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* Name;
    bool FinalBeforeClose;
    int ChunkSize;
    // The offset sent with REST; with 0 no REST is sent.
    qint64 Rest;
};

// GTest finds this by its name and prints the case's name in place of the struct's raw bytes.
void PrintTo(const DownloadCase& c, std::ostream* os) { *os << c.Name; }

class FakeServerDownload : public FakeServerTest, public ::testing::WithParamInterface<DownloadCase>
{
};

TEST_P(FakeServerDownload, PasvRetrDeliversThePlan)
{
    const DownloadCase c = GetParam();
    const QByteArray payload = RandomBytes(200000, 7);
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = payload;
    plan.FinalBeforeClose = c.FinalBeforeClose;
    plan.ChunkSize = c.ChunkSize;
    Server.SetDownloadPlan("RETR", plan);
    if (c.Rest > 0) {
        Server.AddReply("REST", "350 Restarting\r\n");
        EXPECT_EQ(Client.Command("REST " + QByteArray::number(c.Rest)), 350);
    }

    auto data = OpenPassive();
    Client.Send("RETR a.bin");
    EXPECT_EQ(Client.Reply(), "150 Opening data connection\r\n");
    // With Rest at 12345 the last 187655 of the 200000 bytes are expected; with 0, mid() gives the
    // whole payload.
    EXPECT_EQ(ReadAll(*data), payload.mid(c.Rest));
    // When the final reply was sent before the close, it simply waits on the control socket while
    // the data is read, so one order of checks serves both cases.
    EXPECT_EQ(Client.Reply(), "226 Transfer complete\r\n");
    EXPECT_EQ(Server.TransfersDone(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FakeServerDownload,
    ::testing::Values(DownloadCase{"FinalAfterClose", false, 0, 0},
                      DownloadCase{"FinalBeforeClose", true, 0, 0},
                      DownloadCase{"Chunked", false, 4096, 0},
                      DownloadCase{"Resumed", false, 0, 12345}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(FakeServerTest, StorUploadIsReceived)
{
    const QByteArray payload = RandomBytes(300000, 3);
    auto data = OpenPassive();
    Client.Send("STOR up.bin");
    EXPECT_EQ(Client.Reply(), "150 Ok to send data\r\n");
    data->write(payload);
    // Closes only after the pending bytes are written, so the whole payload goes out first; the
    // close then marks the end of the upload.
    data->disconnectFromHost();
    EXPECT_EQ(Client.Reply(), "226 Transfer complete\r\n");
    EXPECT_TRUE(Server.UploadFinished());
    EXPECT_EQ(Server.UploadedData(), payload);

    Server.SetUploadPlan("STOR", {.ErrorReply = "553 Not allowed\r\n"});
    EXPECT_EQ(Client.Command("STOR no.bin"), 553);
}

TEST_F(FakeServerTest, ActiveModeAndThirdParty)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 p = listener.serverPort();
    // The port travels as two numbers, high byte first: 40001 is sent as 156,65.
    EXPECT_EQ(Client.Command("PORT 127,0,0,1," + QByteArray::number(p >> 8) + "," +
                             QByteArray::number(p & 0xFF)),
              200);
    EXPECT_EQ(Server.PortPort(), p);

    // This client keeps whatever connects, so the stranger stays connected.
    EXPECT_TRUE(Server.ConnectThirdParty("junk", 100));
    // Taking the stranger off the queue matters for the LIST below, where hasPendingConnections()
    // must mean the real data connection. The listener owns both sockets.
    QTcpSocket* stranger = listener.nextPendingConnection();
    ASSERT_NE(stranger, nullptr);
    EXPECT_EQ(stranger->peerAddress(), QHostAddress(QStringLiteral("127.0.0.2")));

    Server.SetDownloadPlan({.Payload = "listing\r\n"});
    Client.Send("LIST");
    ASSERT_TRUE(PumpUntil([&] { return listener.hasPendingConnections(); }, 3000));
    QTcpSocket* data = listener.nextPendingConnection();
    EXPECT_EQ(data->peerAddress(), QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(ReadAll(*data), "listing\r\n");
    // Both replies are read after the data, in the order they were sent.
    EXPECT_EQ(Client.Reply(), "150 Opening data connection\r\n");
    EXPECT_EQ(Client.Reply(), "226 Transfer complete\r\n");
}

// Reads the banner and logs in, answering 331 with the password.
void ExpectLogin(quint16 port, const QString& user, const QString& password)
{
    RawClient client;
    ASSERT_TRUE(client.Connect(port));
    EXPECT_TRUE(client.Reply().startsWith("220"));
    int code = client.Command("USER " + user.toUtf8());
    // A server may accept an anonymous user right after USER with 230, so the password goes out
    // only when asked for.
    if (code == 331)
        code = client.Command("PASS " + password.toUtf8());
    EXPECT_EQ(code, 230);
    client.Command("QUIT");
}

TEST_F(PyFtpdTest, AcceptsLogin)
{
    ExpectLogin(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
}

TEST_F(VsftpdTest, AcceptsLogin)
{
    ExpectLogin(Server.Port(), VsftpdServer::User(), VsftpdServer::Password());
}

// The proxy's name forms, which the engine never sends (it resolves the host
// itself): a SOCKS 4A request and a SOCKS 5 domain request for "localhost",
// each sent in one write, reach the server and relay its banner.
TEST(SocksProxySelfTest, ConnectsByName)
{
    // Server, proxy and client share this thread, so each PumpUntil() below drives all three.
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    SocksProxy proxy;
    ASSERT_TRUE(proxy.Start());
    const quint16 port = server.Port();
    // SOCKS sends the port high byte first: 8080 becomes 0x1F 0x90.
    const QByteArray p = QByteArray(1, char(port >> 8)) + char(port & 0xFF);
    // Takes the length from the literal without its final zero. Building from a plain pointer
    // would stop at the first zero byte, and raw("\0\x5a") would be empty.
    const auto raw = [](const auto& literal) { return QByteArray(literal, sizeof(literal) - 1); };
    const QByteArray banner = "220 fake ready\r\n";
    struct Case {
        int version;
        QByteArray request;
        QByteArray replyHead; // the reply's bytes up to its bound address
        qsizetype replySize;  // every reply byte before the banner
    } cases[] = {
        {4, raw("\x04\x01") + p + raw("\0\0\0\x01" "joe\0" "localhost\0"), raw("\0\x5a"), 8},
        {5, raw("\x05\x01\0" "\x05\x01\0\x03\x09" "localhost") + p, raw("\x05\0" "\x05\0\0\x01"), 2 + 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        QTcpSocket s;
        s.connectToHost(QHostAddress(QHostAddress::LocalHost), proxy.Port());
        ASSERT_TRUE(PumpUntil([&] { return s.state() == QAbstractSocket::ConnectedState; }, 3000));
        s.write(c.request);
        QByteArray got;
        PumpUntil([&] {
            got += s.readAll();
            // Waits for 8 + 16 bytes in the first case and 12 + 16 in the second.
            return got.size() >= c.replySize + banner.size();
        }, 3000);
        EXPECT_TRUE(got.startsWith(c.replyHead)) << got.toHex().constData();
        // Compares all that follows the reply, so a stray extra byte fails too.
        EXPECT_EQ(got.mid(c.replySize), banner);
        // With no sessions the index is -1 and value() returns a default Session, so the checks
        // below fail without a crash.
        const SocksProxy::Session last = proxy.Sessions().value(proxy.Sessions().size() - 1);
        EXPECT_EQ(last.Version, c.version);
        EXPECT_TRUE(last.ByName);
        EXPECT_EQ(last.Host, "localhost");
        EXPECT_EQ(last.Port, port);
        EXPECT_EQ(last.UserId, c.version == 4 ? "joe" : "");
    }
    // One relay and one server connection per case; a repeated connection would show here.
    EXPECT_EQ(proxy.RelayedCount(), 2);
    EXPECT_EQ(server.ConnectionCount(), 2);
}

} // namespace

int main(int argc, char** argv)
{
    // A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Timers, sockets and processEvents() need the application object, so it exists before the
    // first test and outlives the last.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
