/*
 * Wraps one Qt TCP socket or a listener as an event-driven connection that reports to its owner
 * through callbacks. Connect leads through an optional SOCKS dialogue (m_socksPhase) and an
 * optional TLS handshake (m_tlsPhase) to FinishConnect, which announces the result. The other way
 * in is Listen, Accept and Dup, which turns an accepted socket into the connection. After that,
 * incoming bytes reach the owner through DeliverData, and the end of the session through
 * ReportClosed. A callback may close or even delete the object, so several steps hold a QPointer
 * across one and check it before going on.
 */
#include "WSocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostInfo>
#include <QSslCipher>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <sys/socket.h>

// Error numbers here are a mix of system errno values and the SockErr codes; a code not named
// below goes to strerror.
QString SocketErrorDesc(int error)
{
    switch (error) {
    case 0:
        return "No error";
    case SockErr::HostNotFound:
        return "Host not found";
    case SockErr::SocksFailed:
        return "SOCKS server refused the connection";
    case SockErr::SocksAuthFailed:
        return "SOCKS authentication failed";
    case SockErr::TlsFailed:
        return "TLS negotiation failed";
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

namespace {

// Brings Qt's socket errors into the numbering SocketErrorDesc understands. A close by the peer
// becomes 0, as it is an ordinary end of a session; HandleError replaces that 0 while a connect is
// still running. Errors not listed count as a reset.
int ErrnoOf(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return ECONNREFUSED;
    case QAbstractSocket::RemoteHostClosedError:
        return 0;
    case QAbstractSocket::HostNotFoundError:
        return SockErr::HostNotFound;
    case QAbstractSocket::SocketAccessError:
        return EACCES;
    case QAbstractSocket::SocketResourceError:
        return EMFILE;
    case QAbstractSocket::SocketTimeoutError:
        return ETIMEDOUT;
    case QAbstractSocket::NetworkError:
        return ENETUNREACH;
    case QAbstractSocket::AddressInUseError:
        return EADDRINUSE;
    case QAbstractSocket::SocketAddressNotAvailableError:
        return EADDRNOTAVAIL;
    case QAbstractSocket::UnsupportedSocketOperationError:
        return EOPNOTSUPP;
    case QAbstractSocket::ProxyConnectionRefusedError:
    case QAbstractSocket::ProxyConnectionClosedError:
    case QAbstractSocket::ProxyConnectionTimeoutError:
    case QAbstractSocket::ProxyNotFoundError:
    case QAbstractSocket::ProxyProtocolError:
        return SockErr::SocksFailed;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return SockErr::SocksAuthFailed;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return SockErr::TlsFailed;
    default:
        return ECONNRESET;
    }
}

// A port given as a number or as a service name ("ftp").
int ResolvePort(const QString& text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    // Port 0 passes here: Listen takes it as a request for a free port, while Connect refuses it.
    if (ok)
        return (n >= 0 && n <= 65535) ? n : -1;
    const QByteArray name = text.trimmed().toLatin1();
    if (name.isEmpty())
        return -1;
    // The services database holds the port in network byte order, hence ntohs.
    if (servent* se = getservbyname(name.constData(), "tcp"))
        return ntohs(quint16(se->s_port));
    // Keeps "ftp" working on a system whose services database does not list it.
    if (name == "ftp")
        return 21;
    return -1;
}

// Takes the first IPv4 address wherever it stands in the list, otherwise the first address of all;
// an empty list gives a null address.
QHostAddress PreferIPv4(const QList<QHostAddress>& list)
{
    for (const QHostAddress& a : list)
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    return list.isEmpty() ? QHostAddress() : list.first();
}

// A listener whose connections can turn into TLS: the data connection of an
// active-mode transfer is a TLS client although the server dials it.
class TlsCapableServer : public QTcpServer {
public:
    using QTcpServer::QTcpServer;

protected:
    // The default would create a plain QTcpSocket, which cannot be turned into TLS. No handshake
    // starts here: Dup begins it when the connection is taken over.
    void incomingConnection(qintptr fd) override
    {
        auto* s = new QSslSocket(this);
        if (!s->setSocketDescriptor(fd)) {
            delete s;
            return;
        }
        addPendingConnection(s);
    }
};

} // namespace

TWSocket::TWSocket(QObject* parent)
    : QObject(parent)
{
}

TWSocket::~TWSocket()
{
    CancelDnsLookup();
    // Cleared so that the owner gets no close report from an object that is being destroyed.
    OnSessionClosed = nullptr;
    Detach();
    delete m_server;
}

// Only one lookup runs at a time: a new one cancels the one before, whose result is then not
// reported.
void TWSocket::DnsLookup(const QString& hostName)
{
    CancelDnsLookup();
    m_dnsResult.clear();
    m_state = wsDnsLookup;
    m_lookupId = QHostInfo::lookupHost(hostName, this, [this](const QHostInfo& info) {
        m_lookupId = -1;
        // Back to closed before the callback, so that the handler can call Connect at once;
        // Connect throws in any other state.
        if (m_state == wsDnsLookup)
            m_state = wsClosed;
        int err = 0;
        QHostAddress a;
        if (info.error() != QHostInfo::NoError || info.addresses().isEmpty())
            err = SockErr::HostNotFound;
        else
            a = PreferIPv4(info.addresses());
        if (!err)
            m_dnsResult = a.toString();
        if (OnDnsLookupDone)
            OnDnsLookupDone(*this, err);
    });
}

void TWSocket::CancelDnsLookup()
{
    if (m_lookupId >= 0) {
        QHostInfo::abortHostLookup(m_lookupId);
        m_lookupId = -1;
        if (m_state == wsDnsLookup)
            m_state = wsClosed;
    }
}

// Takes ownership of the socket. The new parent matters for an accepted one, which is a child of
// its listener and would otherwise be deleted along with it.
void TWSocket::Attach(QTcpSocket* s)
{
    m_sock = s;
    s->setParent(this);
    connect(s, &QTcpSocket::connected, this, &TWSocket::HandleConnected);
    connect(s, &QTcpSocket::readyRead, this, &TWSocket::HandleReadyRead);
    connect(s, &QTcpSocket::bytesWritten, this, &TWSocket::HandleBytesWritten);
    connect(s, &QTcpSocket::disconnected, this, &TWSocket::HandleDisconnected);
    connect(s, &QTcpSocket::errorOccurred, this, &TWSocket::HandleError);
    if (auto* ssl = qobject_cast<QSslSocket*>(s)) {
        connect(ssl, &QSslSocket::encrypted, this, &TWSocket::HandleEncrypted);
        connect(ssl, &QSslSocket::sslErrors, this, &TWSocket::HandleSslErrors);
        // Encrypted bytes leave later than the plain ones they were made from, so both signals
        // have to lead to the check for an empty queue.
        connect(ssl, &QSslSocket::encryptedBytesWritten, this, &TWSocket::HandleBytesWritten);
    }
}

QSslSocket* TWSocket::Ssl() const { return qobject_cast<QSslSocket*>(m_sock); }

// Only stores the settings; PrepareTls applies them just before a handshake. It has to come before
// Connect, since m_tlsCapable decides there whether a QSslSocket is created, and StartTls can
// upgrade nothing else. With onConnect the handshake starts by itself; with reportEarly the
// connection is announced without waiting for its end.
void TWSocket::SetTls(bool onConnect, const QSslConfiguration& config, const QString& peerName, bool reportEarly)
{
    m_tlsCapable = true;
    m_tlsOnConnect = onConnect;
    m_tlsReportEarly = reportEarly;
    m_tlsConfig = config;
    m_tlsPeerName = peerName;
}

void TWSocket::ClearTls()
{
    m_tlsCapable = false;
    m_tlsOnConnect = false;
    m_tlsReportEarly = false;
    m_tlsConfig = QSslConfiguration();
    m_tlsPeerName.clear();
    m_tlsSource = nullptr;
    m_tlsPhase = TlsIdle;
}

void TWSocket::PrepareTls(QSslSocket* s)
{
    m_tlsError.clear();
    // Read in bounded pieces: an unbounded buffer grows to whatever has
    // come, in fresh large blocks each time.
    s->setReadBufferSize(64 * 1024);
    s->setSslConfiguration(m_tlsSource ? m_tlsSource->TlsConfiguration() : m_tlsConfig);
    // The socket is dialled by address, or connected to a proxy, so the name the certificate is
    // checked against has to be given separately.
    if (!m_tlsPeerName.isEmpty())
        s->setPeerVerifyName(m_tlsPeerName);
}

// Upgrades a running plain connection. True means only that the handshake has begun; its outcome
// comes through OnTlsDone, from HandleEncrypted or HandleTlsFailure. False means that nothing was
// started.
bool TWSocket::StartTls()
{
    QSslSocket* s = Ssl();
    if (!s || m_state != wsConnected || s->isEncrypted() || m_tlsPhase != TlsIdle)
        return false;
    // Bytes that came before the handshake would be taken for protected
    // ones later: a connection that holds any is not upgraded.
    if (s->bytesAvailable() > 0)
        return false;
    PrepareTls(s);
    m_tlsPhase = TlsUpgrading;
    s->startClientEncryption();
    return true;
}

bool TWSocket::Encrypted() const
{
    const QSslSocket* s = Ssl();
    return s && s->isEncrypted();
}

// Once encrypted, the socket's own configuration is returned, because it can hold session data
// that the stored one lacks. PrepareTls asks a source connection for it in this way.
QSslConfiguration TWSocket::TlsConfiguration() const
{
    const QSslSocket* s = Ssl();
    return s && s->isEncrypted() ? s->sslConfiguration() : m_tlsConfig;
}

QString TWSocket::TlsSessionText() const
{
    const QSslSocket* s = Ssl();
    if (!s || !s->isEncrypted())
        return QString();
    const QSslCipher c = s->sessionCipher();
    return QString("%1, %2").arg(c.protocolString(), c.name());
}

QSslCertificate TWSocket::PeerCertificate() const
{
    const QSslSocket* s = Ssl();
    return s ? s->peerCertificate() : QSslCertificate();
}

void TWSocket::HandleEncrypted()
{
    const auto phase = m_tlsPhase;
    // Reset before the callbacks, so that they see a finished handshake. If the phase was idle
    // already, as after an early report or Dup, nobody waits for the result and nothing is
    // announced.
    m_tlsPhase = TlsIdle;
    if (phase == TlsConnecting) {
        FinishConnect(0);
    } else if (phase == TlsUpgrading) {
        if (OnTlsDone)
            OnTlsDone(*this, 0);
    }
}

void TWSocket::HandleSslErrors(const QList<QSslError>& errors)
{
    QPointer<TWSocket> self(this);
    QPointer<QSslSocket> s(Ssl());
    bool ignore = false;
    if (OnSslErrors)
        OnSslErrors(*this, errors, ignore);
    // The handler may have deleted this object or changed its socket; the answer then no longer
    // applies to the connection at hand.
    if (!self || !s || s != Ssl())
        return;
    if (ignore) {
        s->ignoreSslErrors(errors);
    } else {
        QStringList texts;
        for (const QSslError& e : errors)
            texts << e.errorString();
        // Kept for HandleTlsFailure, which sets its own text only when none is stored, so the
        // certificate's problems are not hidden behind a general handshake message.
        m_tlsError = "certificate not trusted: " + texts.join("; ");
    }
}

// The handshake of a connect or an upgrade failed.
void TWSocket::HandleTlsFailure(const QString& text)
{
    if (m_tlsError.isEmpty())
        m_tlsError = text;
    const auto phase = m_tlsPhase;
    // With the phase reset first, the error and disconnected signals of one failed handshake are
    // not both reported.
    m_tlsPhase = TlsIdle;
    if (phase == TlsConnecting) {
        FinishConnect(SockErr::TlsFailed);
    } else if (phase == TlsUpgrading) {
        QPointer<TWSocket> self(this);
        if (OnTlsDone)
            OnTlsDone(*this, SockErr::TlsFailed);
        // After a failed upgrade the connection cannot go on in plain text, so it is dropped at
        // once, unless the handler has closed it already.
        if (self && m_state != wsClosed)
            ReportClosed(SockErr::TlsFailed, false);
    }
}

// Drops the socket without telling the owner and without changing m_state. Signals are cut before
// abort, which would otherwise run HandleDisconnected at once, and deletion is put off because the
// caller may be inside one of the socket's signals.
void TWSocket::Detach()
{
    if (!m_sock)
        return;
    QTcpSocket* s = m_sock;
    m_sock = nullptr;
    s->disconnect(this);
    s->abort();
    s->deleteLater();
}

// Starts a connection in the closed state. Unusable settings throw before anything is dialled;
// later failures come through OnSessionConnected. The address must be a literal one, so a host
// name has to go through DnsLookup first.
void TWSocket::Connect()
{
    if (m_state != wsClosed)
        throw ESocketException("Socket is not closed");
    const int port = ResolvePort(m_port);
    if (port <= 0)
        throw ESocketException(QString("Cannot convert port '%1'").arg(m_port));
    QHostAddress addr(m_addr);
    if (addr.isNull())
        throw ESocketException(QString("Cannot convert address '%1'").arg(m_addr));
    m_lastError = 0;
    m_socksBuf.clear();
    m_socksPhase = 0;
    if (m_socksEnabled) {
        const int sport = ResolvePort(m_socksPort.isEmpty() ? QString("1080") : m_socksPort);
        if (sport <= 0)
            throw ESocketException(QString("Cannot convert SOCKS port '%1'").arg(m_socksPort));
        if (m_socksServer.isEmpty())
            throw ESocketException("No SOCKS server given");
        // The socket goes to the proxy; the real target is kept for the request that SocksStart or
        // SocksReceive sends.
        m_targetAddr = addr;
        m_targetPort = quint16(port);
        Detach();
        QTcpSocket* s = m_tlsCapable ? new QSslSocket(this) : new QTcpSocket(this);
        Attach(s);
        m_state = wsConnecting;
        // Phase 1 only marks that a proxy comes first: HandleConnected sees it and calls
        // SocksStart instead of announcing the connection.
        m_socksPhase = 1;
        s->connectToHost(m_socksServer, quint16(sport));
        return;
    }
    ConnectDirect(addr, quint16(port));
}

void TWSocket::ConnectDirect(const QHostAddress& addr, quint16 port)
{
    Detach();
    QTcpSocket* s = m_tlsCapable ? new QSslSocket(this) : new QTcpSocket(this);
    Attach(s);
    m_state = wsConnecting;
    m_tlsPhase = TlsIdle;
    s->connectToHost(addr, port);
}

void TWSocket::HandleConnected()
{
    if (!m_sock)
        return;
    m_sock->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    if (m_socksPhase > 0) {
        m_state = wsSocksConnected;
        SocksStart();
        return;
    }
    FinishConnect(0);
}

// Direct, SOCKS and TLS connects all end here. With TLS on connect it runs twice: the first call
// starts the handshake and returns, then HandleEncrypted calls it again, and as the socket is now
// encrypted it goes on to the report.
void TWSocket::FinishConnect(int error)
{
    // Ends the proxy stage; from here on HandleReadyRead hands incoming bytes to the owner instead
    // of SocksReceive.
    m_socksPhase = 0;
    if (!error && m_tlsOnConnect && Ssl() && !Ssl()->isEncrypted() && m_tlsPhase == TlsIdle) {
        PrepareTls(Ssl());
        if (!m_tlsReportEarly) {
            // Connected: the session starts once the handshake is done.
            m_state = wsConnecting;
            m_tlsPhase = TlsConnecting;
            Ssl()->startClientEncryption();
            return;
        }
        // Reported early, the handshake runs on behind an open session with the phase left idle.
        // If it fails, the owner learns that from OnSessionClosed, not as a failed connect.
        Ssl()->startClientEncryption();
    }
    // The state is settled before the callback, so that after an error the handler may call
    // Connect again straight away.
    if (error) {
        m_lastError = error;
        Detach();
        m_state = wsClosed;
    } else {
        m_state = wsConnected;
    }
    QPointer<TWSocket> self(this);
    if (OnSessionConnected)
        OnSessionConnected(*this, error);
    // Data may have come with the connection.
    if (self && !error && m_sock && m_sock->bytesAvailable() > 0)
        DeliverData();
}

// Sends the first message to the proxy and sets the phase that SocksReceive continues from. A
// level starting with "4" selects version 4, anything else version 5.
void TWSocket::SocksStart()
{
    QByteArray out;
    if (m_socksLevel.startsWith("4")) {
        const bool is4a = m_socksLevel.compare("4A", Qt::CaseInsensitive) == 0;
        out.append(char(4)).append(char(1));
        // The port goes high byte first: 2121 becomes 8 and 73, as 8 * 256 + 73 = 2121.
        out.append(char(m_targetPort >> 8)).append(char(m_targetPort & 0xFF));
        const quint32 ip = m_targetAddr.toIPv4Address();
        if (is4a && m_targetAddr.protocol() != QAbstractSocket::IPv4Protocol) {
            out.append(char(0)).append(char(0)).append(char(0)).append(char(1));
        } else {
            out.append(char(ip >> 24)).append(char(ip >> 16)).append(char(ip >> 8)).append(char(ip));
        }
        if (m_socksAuth == socksAuthenticateUsercode)
            out.append(m_socksUsercode.toUtf8());
        out.append(char(0));
        if (is4a && m_targetAddr.protocol() != QAbstractSocket::IPv4Protocol)
            out.append(m_targetAddr.toString().toUtf8()).append(char(0));
        m_socksPhase = 40;
    } else {
        out.append(char(5));
        // The first byte counts the offered methods: either two, none (0) and user name with
        // password (2), or just none when there is no user to name.
        if (m_socksAuth == socksAuthenticateUsercode && !m_socksUsercode.isEmpty())
            out.append(char(2)).append(char(0)).append(char(2));
        else
            out.append(char(1)).append(char(0));
        m_socksPhase = 50;
    }
    m_sock->write(out);
}

// Moves the proxy dialogue on as far as the received bytes allow. Phase 40 waits for the version 4
// reply; for version 5, 50 reads the chosen method, 51 the login result, 52 sends the request and
// 53 reads its reply. A break goes straight on to the next phase, and a return waits for more data
// or ends the dialogue.
void TWSocket::SocksReceive()
{
    // Takes from the connection no more than the step needs: what follows the
    // proxy's last reply (a server's banner, the first data) may come in the
    // same read and belongs to the session, delivered once it is connected.
    auto take = [this](qsizetype n) {
        // A reply may arrive in pieces. If one byte of two has come, it stays in m_socksBuf, the
        // step returns, and the next call reads just the missing one.
        if (m_socksBuf.size() < n)
            m_socksBuf.append(m_sock->read(n - m_socksBuf.size()));
        return m_socksBuf.size() >= n;
    };
    auto fail = [this](int err) { FinishConnect(err); };
    for (;;) {
        switch (m_socksPhase) {
        case 40: {
            if (!take(8))
                return;
            // In version 4 the code 90 means that the request was granted.
            const bool ok = quint8(m_socksBuf[1]) == 90;
            m_socksBuf.remove(0, 8);
            if (!ok)
                return fail(SockErr::SocksFailed);
            return FinishConnect(0);
        }
        case 50: {
            if (!take(2))
                return;
            const quint8 ver = quint8(m_socksBuf[0]);
            const quint8 method = quint8(m_socksBuf[1]);
            m_socksBuf.remove(0, 2);
            // 0xFF is the proxy's answer when it accepts none of the offered methods.
            if (ver != 5 || method == 0xFF)
                return fail(SockErr::SocksFailed);
            if (method == 2) {
                // Each length goes out as a single byte, so both fields are cut to 255 bytes of
                // UTF-8.
                const QByteArray user = m_socksUsercode.toUtf8().left(255);
                const QByteArray pass = m_socksPassword.toUtf8().left(255);
                QByteArray out;
                out.append(char(1)).append(char(user.size())).append(user);
                out.append(char(pass.size())).append(pass);
                m_sock->write(out);
                m_socksPhase = 51;
                break;
            }
            if (method != 0)
                return fail(SockErr::SocksFailed);
            // No login wanted: phase 52 has nothing to wait for and sends the request in the next
            // turn of the loop.
            m_socksPhase = 52;
            break;
        }
        case 51: {
            if (!take(2))
                return;
            const bool ok = quint8(m_socksBuf[1]) == 0;
            m_socksBuf.remove(0, 2);
            if (!ok)
                return fail(SockErr::SocksAuthFailed);
            m_socksPhase = 52;
            break;
        }
        case 52: {
            QByteArray out;
            // Version 5, command 1 (connect) and a reserved zero; then comes the address type, 4
            // for IPv6 with 16 bytes or 1 for IPv4 with 4.
            out.append(char(5)).append(char(1)).append(char(0));
            if (m_targetAddr.protocol() == QAbstractSocket::IPv6Protocol) {
                out.append(char(4));
                const Q_IPV6ADDR a6 = m_targetAddr.toIPv6Address();
                out.append(reinterpret_cast<const char*>(a6.c), 16);
            } else {
                out.append(char(1));
                const quint32 ip = m_targetAddr.toIPv4Address();
                out.append(char(ip >> 24)).append(char(ip >> 16)).append(char(ip >> 8)).append(char(ip));
            }
            out.append(char(m_targetPort >> 8)).append(char(m_targetPort & 0xFF));
            m_sock->write(out);
            m_socksPhase = 53;
            break;
        }
        case 53: {
            // The length of the reply depends on its address type, and for a name (type 3) on the
            // fifth byte, which holds the name's length. Five bytes are enough to work it out.
            if (!take(5))
                return;
            if (quint8(m_socksBuf[0]) != 5 || quint8(m_socksBuf[1]) != 0)
                return fail(SockErr::SocksFailed);
            int need = 0;
            switch (quint8(m_socksBuf[3])) {
            case 1:
                need = 4 + 4 + 2;
                break;
            case 4:
                need = 4 + 16 + 2;
                break;
            case 3:
                // Header, length byte, name and port: a name of 11 bytes makes 4 + 1 + 11 + 2 =
                // 18. The five bytes already held count towards that, so 13 more are read.
                need = 4 + 1 + quint8(m_socksBuf[4]) + 2;
                break;
            default:
                return fail(SockErr::SocksFailed);
            }
            if (!take(need))
                return;
            m_socksBuf.remove(0, need);
            return FinishConnect(0);
        }
        default:
            return;
        }
    }
}

// Replaces any earlier socket or listener. With port 0 the system picks a free port, which
// GetXPort then returns. A failure throws, while each new connection comes through
// OnSessionAvailable.
void TWSocket::Listen()
{
    Detach();
    delete m_server;
    m_server = m_tlsOnConnect ? new TlsCapableServer(this) : new QTcpServer(this);
    QHostAddress addr(m_addr);
    // A missing or unreadable address means listening on all IPv4 interfaces.
    if (m_addr == "0.0.0.0" || addr.isNull())
        addr = QHostAddress::AnyIPv4;
    const int port = ResolvePort(m_port);
    if (port < 0)
        throw ESocketException(QString("Cannot convert port '%1'").arg(m_port));
    if (!m_server->listen(addr, quint16(port))) {
        const QString msg = m_server->errorString();
        delete m_server;
        m_server = nullptr;
        throw ESocketException(msg);
    }
    m_state = wsListening;
    connect(m_server, &QTcpServer::newConnection, this, [this] {
        if (OnSessionAvailable)
            OnSessionAvailable(*this, 0);
    });
}

// Null when nothing is waiting. The socket still belongs to the listener, so it should be passed
// to Dup or Reject before the listener goes.
QTcpSocket* TWSocket::Accept()
{
    if (!m_server)
        return nullptr;
    return m_server->nextPendingConnection();
}

bool TWSocket::HasPendingConnection() const { return m_server && m_server->hasPendingConnections(); }

// Makes an accepted socket the connection of this object and stops listening, so no second peer
// can get in. The session counts as connected at once, and OnSessionConnected is not called.
void TWSocket::Dup(QTcpSocket* accepted)
{
    if (m_server) {
        m_server->close();
        // The accepted socket may be a child of this listener; the delayed deletion leaves time
        // for Attach to take it over.
        m_server->deleteLater();
        m_server = nullptr;
    }
    Detach();
    Attach(accepted);
    m_state = wsConnected;
    m_lastError = 0;
    m_tlsPhase = TlsIdle;
    accepted->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // The server dialled, but we are the TLS client. Writes wait in the
    // socket until the handshake is done; a failed one closes the connection.
    if (auto* ssl = qobject_cast<QSslSocket*>(accepted); ssl && m_tlsOnConnect) {
        PrepareTls(ssl);
        ssl->startClientEncryption();
    }
    // Anything that arrived before the take-over is delivered from the loop.
    if (accepted->bytesAvailable() > 0)
        QMetaObject::invokeMethod(this, [this, s = QPointer<QTcpSocket>(accepted)] {
            // By the time the queued call runs, the socket may have been closed or replaced, and
            // its events must not reach the new one.
            if (s && s == m_sock)
                DeliverData();
        }, Qt::QueuedConnection);
    // A peer with little to send may be gone before the take-over, when its disconnected signal
    // had no receiver here. The close is made up for after the queued delivery, so the data still
    // come first.
    if (accepted->state() != QAbstractSocket::ConnectedState)
        QMetaObject::invokeMethod(this, [this, s = QPointer<QTcpSocket>(accepted)] {
            if (s && s == m_sock)
                HandleDisconnected();
        }, Qt::QueuedConnection);
}

void TWSocket::Reject(QTcpSocket* accepted)
{
    if (!accepted)
        return;
    accepted->abort();
    accepted->deleteLater();
}

QString TWSocket::GetXAddr() const
{
    if (m_sock)
        return m_sock->localAddress().toString();
    if (m_server)
        return m_server->serverAddress().toString();
    return "0.0.0.0";
}

quint16 TWSocket::GetXPort() const
{
    if (m_server)
        return m_server->serverPort();
    return m_sock ? m_sock->localPort() : 0;
}

QString TWSocket::GetPeerAddr() const { return m_sock ? m_sock->peerAddress().toString() : QString(); }

QHostAddress TWSocket::PeerAddress() const { return m_sock ? m_sock->peerAddress() : QHostAddress(); }

qint64 TWSocket::SendStr(const QByteArray& line)
{
    QByteArray b = line;
    b.append("\r\n");
    return Send(b.constData(), b.size());
}

// Returns how many bytes were taken over, not how many have left: queued ones count too and show
// in BufferedBytes. The result is -1 when nothing could be taken, and less than len when the
// connection broke part of the way.
qint64 TWSocket::Send(const char* data, qint64 len)
{
    if (!m_sock || m_state != wsConnected)
        return -1;
    // Straight to the system while nothing waits in the socket's own queue:
    // queueing every block would cost a fresh buffer and a copy per block.
    // Only what the system does not take now is queued.
    qint64 sent = 0;
    const qintptr fd = m_sock->socketDescriptor();
    // Going past a queue that is not empty would put new bytes ahead of older ones, and a raw send
    // on a TLS socket would put plain text into the encrypted stream.
    if (fd >= 0 && !Ssl() && m_sock->bytesToWrite() == 0) {
        while (sent < len) {
            // MSG_DONTWAIT keeps a full system buffer from blocking the event loop, and
            // MSG_NOSIGNAL turns a broken connection into an error instead of a SIGPIPE that could
            // end the process.
            const ssize_t n = ::send(int(fd), data + sent, size_t(len - sent), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            break; // full (EAGAIN), or an error the queued write below reports
        }
    }
    if (Ssl()) {
        // A record's worth at a time, encrypted and handed to the system at
        // once as far as it takes it: left to the socket, the whole block
        // would be copied and encrypted into fresh large buffers, given back
        // to the system once sent and fetched again, page by page, next time.
        constexpr qint64 Piece = 16 * 1024;
        while (sent < len) {
            // A block of 40 KiB goes out as pieces of 16, 16 and 8 KiB.
            const qint64 n = m_sock->write(data + sent, qMin(Piece, len - sent));
            if (n < 0)
                return sent > 0 ? sent : -1;
            sent += n;
            QSslSocket* ssl = Ssl(); // gone when the flush found the connection broken
            if (!ssl)
                return sent;
            // Until the handshake is done the pieces stay in the socket's queue, as there is
            // nothing to encrypt them with yet.
            if (m_state == wsConnected && ssl->isEncrypted())
                ssl->flush();
        }
        return len;
    }
    // If the system took 10 KiB of a 64 KiB block, the other 54 KiB are queued here and the full
    // 64 KiB are reported as taken.
    if (sent < len && m_sock->write(data + sent, len - sent) < 0)
        return sent > 0 ? sent : -1;
    return len;
}

qint64 TWSocket::BufferedBytes() const
{
    if (!m_sock)
        return 0;
    const QSslSocket* s = Ssl();
    // Under TLS bytes can wait in two places, not yet encrypted and encrypted but not sent; both
    // must be empty before a close loses nothing.
    return m_sock->bytesToWrite() + (s ? s->encryptedBytesToWrite() : 0);
}

// Tells three cases apart: a positive count is data, 0 means the connection has ended and
// everything is read, and -1 sets m_lastError, to WouldBlock when data may still come. Bytes
// already buffered stay readable after the peer has closed.
qint64 TWSocket::Receive(char* buf, qint64 n)
{
    if (!m_sock) {
        m_lastError = ENOTCONN;
        return -1;
    }
    if (m_sock->bytesAvailable() <= 0) {
        if (m_sock->state() != QAbstractSocket::ConnectedState)
            return 0;
        m_lastError = SockErr::WouldBlock;
        return -1;
    }
    return m_sock->read(buf, n);
}

qint64 TWSocket::RcvdCount() const { return m_sock ? m_sock->bytesAvailable() : 0; }

void TWSocket::HandleReadyRead()
{
    if (m_socksPhase > 0 && m_state == wsSocksConnected) {
        SocksReceive();
        return;
    }
    DeliverData();
}

// Calls OnDataAvailable while the handler keeps taking bytes: a handler that
// stops reading (a wait that started inside it, an abort) gets called again
// only when more data arrive or the connection closes.
void TWSocket::DeliverData()
{
    // A handler that runs the event loop can cause another readyRead; the guard keeps
    // OnDataAvailable from being entered again inside itself.
    if (m_inDelivery)
        return;
    m_inDelivery = true;
    QPointer<TWSocket> self(this);
    for (;;) {
        QTcpSocket* s = m_sock;
        if (!s || !OnDataAvailable)
            break;
        const qint64 before = s->bytesAvailable();
        if (before <= 0)
            break;
        OnDataAvailable(*this, 0);
        // The object is gone, so not even m_inDelivery may be touched.
        if (!self)
            return;
        // With 1000 bytes waiting and 400 taken, 600 are left and the handler is called again; if
        // it then takes none, 600 is not below 600 and the loop ends.
        if (m_sock != s || s->bytesAvailable() >= before)
            break;
    }
    m_inDelivery = false;
}

// Runs when the socket's queue moves. It tells the owner once all is sent, and completes a Close
// that was waiting for the queue. On a plain connection a block that Send gave whole to the system
// never enters the queue, so no OnDataSent follows it.
void TWSocket::HandleBytesWritten()
{
    if (!m_sock || m_socksPhase > 0)
        return;
    if (m_state == wsConnected && BufferedBytes() == 0 && OnDataSent)
        OnDataSent(*this, 0);
    if (m_sock && m_state == wsClosing && BufferedBytes() == 0)
        ReportClosed(0, true);
}

void TWSocket::HandleDisconnected()
{
    if (m_state == wsClosed)
        return;
    // During a handshake the loss of the connection is the handshake's failure and has to reach
    // whoever waits for its result.
    if (m_tlsPhase != TlsIdle) {
        HandleTlsFailure("the peer closed the connection during the TLS handshake");
        return;
    }
    // Hand out what is still buffered before reporting the close.
    if (m_sock && m_sock->bytesAvailable() > 0) {
        QPointer<TWSocket> self(this);
        // A handler further up the stack may still be waiting in an event loop with the flag set.
        // Left so, DeliverData would return at once and the last bytes would not be offered before
        // the close.
        m_inDelivery = false;
        DeliverData();
        if (!self || m_state == wsClosed)
            return;
    }
    ReportClosed(m_lastError, true);
}

void TWSocket::HandleError()
{
    if (!m_sock)
        return;
    const auto e = m_sock->error();
    const int err = ErrnoOf(e);
    // Tested before the state, because a TLS connect is in wsConnecting as well and would
    // otherwise lose the handshake's error text.
    if (m_tlsPhase != TlsIdle) {
        HandleTlsFailure(m_sock->errorString());
        return;
    }
    if (m_state == wsConnecting || m_state == wsSocksConnected) {
        // A peer that closes during the connect gives 0, which FinishConnect would take for
        // success.
        FinishConnect(err ? err : ECONNRESET);
        return;
    }
    if (e == QAbstractSocket::RemoteHostClosedError) {
        // The disconnected signal follows (or came already). A TLS peer's
        // close alert leaves the connection itself open, and the peer may
        // wait for our side to close: that is the end as well.
        if (m_sock->state() == QAbstractSocket::UnconnectedState || Ssl())
            HandleDisconnected();
        return;
    }
    // Remembered for HandleDisconnected, which passes it on to OnSessionClosed.
    m_lastError = err;
    if (err == SockErr::TlsFailed && m_tlsError.isEmpty())
        m_tlsError = m_sock->errorString();
    if (m_sock->state() == QAbstractSocket::UnconnectedState)
        HandleDisconnected();
}

void TWSocket::ReportClosed(int error, bool graceful)
{

    if (m_state == wsClosed)
        return;
    // Set before anything else, so that a nested call returns at the top and the owner hears of
    // the close once.
    m_state = wsClosed;
    // The socket object goes when the loop returns: the caller may still be
    // inside one of its signals.
    if (m_sock) {
        QTcpSocket* s = m_sock;
        m_sock = nullptr;
        s->disconnect(this);
        // A graceful end lets Qt send what it still holds; abort throws it away.
        if (graceful && s->state() == QAbstractSocket::ConnectedState) {
            s->disconnectFromHost();
            if (qobject_cast<QSslSocket*>(s) && s->state() != QAbstractSocket::UnconnectedState) {
                // The TLS close alert is still on its way out: the socket goes
                // when it has left, or after a while at most.
                connect(s, &QAbstractSocket::disconnected, s, &QObject::deleteLater);
                // The socket is the timer's context, so the timer is dropped with it if the
                // disconnect comes first.
                QTimer::singleShot(5000, s, [s] {
                    s->abort();
                    s->deleteLater();
                });
                // Already arranged to delete itself, so the general deletion below must skip it.
                s = nullptr;
            }
        } else {
            s->abort();
        }
        if (s)
            s->deleteLater();
    }
    // Last of all, since the handler may start a new connection or delete this object.
    if (OnSessionClosed)
        OnSessionClosed(*this, error);
}

// Ends whatever is going on: a lookup, listening, a connect or a session. Stopping a lookup or a
// listener is not reported, while a connect still under way ends with OnSessionClosed. Calling it
// again while the queue drains does nothing.
void TWSocket::Close()
{
    CancelDnsLookup();
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
        if (m_state == wsListening)
            m_state = wsClosed;
    }
    if (m_state == wsClosed || m_state == wsClosing)
        return;
    if (m_sock && m_state == wsConnected && BufferedBytes() > 0) {
        // Let the queue drain; the close is reported when the peer sees it.
        m_state = wsClosing;
        m_sock->flush(); // may report the close itself, through bytesWritten
        // The flush may have emptied the queue without the close having been reported; no further
        // signal might come to do it.
        if (m_sock && m_state == wsClosing && BufferedBytes() == 0)
            ReportClosed(0, true);
        return;
    }
    ReportClosed(0, true);
}

// Like Close but without waiting: queued bytes are discarded, and a Close that is still draining
// is cut short.
void TWSocket::Abort()
{
    CancelDnsLookup();
    if (m_server) {
        m_server->close();
        m_server->deleteLater();
        m_server = nullptr;
        if (m_state == wsListening)
            m_state = wsClosed;
    }
    if (m_state == wsClosed)
        return;
    ReportClosed(0, false);
}

// The direction makes no difference: reading and writing both end at once.
void TWSocket::ShutDown(int how)
{
    Q_UNUSED(how);
    Abort();
}

int TWSocket::SendBufferSize() const
{
    if (!m_sock)
        return -1;
    const QVariant v = m_sock->socketOption(QAbstractSocket::SendBufferSizeSocketOption);
    bool ok = false;
    const int n = v.toInt(&ok);
    return ok ? n : -1;
}

// Handles what is pending and returns without waiting for more. Socket callbacks can run inside
// this call, so the caller must expect its connection to have changed afterwards.
void TWSocket::ProcessMessages() { QCoreApplication::processEvents(QEventLoop::AllEvents); }
