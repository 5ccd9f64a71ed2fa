#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QSslError>
#include <QString>

#include <functional>
#include <stdexcept>

class QTcpServer;
class QTcpSocket;
class QSslSocket;
class QHostInfo;

// Error raised when a connect or listen cannot even start.
class ESocketException : public std::runtime_error {
public:
    explicit ESocketException(const QString& msg)
        : std::runtime_error(msg.toStdString())
    {
    }
    static const char* ClassName() { return "ESocketException"; }
};

enum TSocketState { wsClosed, wsDnsLookup, wsConnecting, wsSocksConnected, wsConnected, wsListening, wsClosing };
enum TSocksAuthentication { socksNoAuthentication, socksAuthenticateUsercode };

// Socket error numbers reported by the service. They are the system's errno
// values, plus a few of our own for conditions errno has no number for.
namespace SockErr {
constexpr int WouldBlock = 11;          // EAGAIN: nothing to read yet, not an error
constexpr int HostNotFound = 11001;     // name lookup found nothing
constexpr int SocksFailed = 11100;      // the SOCKS server refused or spoke nonsense
constexpr int SocksAuthFailed = 11101;  // the SOCKS server rejected the user code
constexpr int TlsFailed = 11200;        // the TLS handshake failed or the peer was not trusted
} // namespace SockErr

// Text for a socket error number.
QString SocketErrorDesc(int error);

// Asynchronous TCP socket: name lookup, connect (direct or through SOCKS 4,
// 4A or 5), listen and accept, buffered sending with a drained notification,
// and reads of a bounded size. Every notification arrives from the event loop
// of the owning thread, except OnSessionClosed, which a Close() call reports
// before it returns.
class TWSocket : public QObject {
    Q_OBJECT
public:
    explicit TWSocket(QObject* parent = nullptr);
    ~TWSocket() override;

    // Settings.
    void SetAddr(const QString& v) { m_addr = v; }
    QString Addr() const { return m_addr; }
    void SetPort(const QString& v) { m_port = v; }
    QString Port() const { return m_port; }
    void SetProto(const QString& v) { m_proto = v; }
    QString Proto() const { return m_proto; }

    // SOCKS is used for Connect() only while enabled.
    void SetSocksEnabled(bool v) { m_socksEnabled = v; }
    bool SocksEnabled() const { return m_socksEnabled; }
    void SetSocksLevel(const QString& v) { m_socksLevel = v; }
    QString SocksLevel() const { return m_socksLevel; }
    void SetSocksServer(const QString& v) { m_socksServer = v; }
    QString SocksServer() const { return m_socksServer; }
    void SetSocksPort(const QString& v) { m_socksPort = v; }
    QString SocksPort() const { return m_socksPort; }
    void SetSocksUsercode(const QString& v) { m_socksUsercode = v; }
    QString SocksUsercode() const { return m_socksUsercode; }
    void SetSocksPassword(const QString& v) { m_socksPassword = v; }
    QString SocksPassword() const { return m_socksPassword; }
    void SetSocksAuthentication(TSocksAuthentication v) { m_socksAuth = v; }
    TSocksAuthentication SocksAuthentication() const { return m_socksAuth; }

    // Name lookup; OnDnsLookupDone(error) with the dotted result in DnsResult().
    void DnsLookup(const QString& hostName);
    void CancelDnsLookup();
    QString DnsResult() const { return m_dnsResult; }

    // Connects to Addr():Port(); ends in OnSessionConnected(error).
    // Throws ESocketException when the attempt cannot start.
    void Connect();
    // Listens on Addr():Port() ("0" lets the system choose).
    void Listen();
    // Takes the next pending connection of a listener (nullptr if none).
    QTcpSocket* Accept();
    bool HasPendingConnection() const;
    // Makes this object the owner and driver of an accepted connection.
    void Dup(QTcpSocket* accepted);
    // Drops an accepted connection that is not wanted.
    static void Reject(QTcpSocket* accepted);

    QString GetXAddr() const;   // local address of the connection
    quint16 GetXPort() const;   // local port of the connection or the listener
    QString GetPeerAddr() const;
    QHostAddress PeerAddress() const;

    // Sending. Bytes go to the system at once as far as it takes them; the
    // rest is queued and written as the connection takes it.
    qint64 SendStr(const QByteArray& line); // appends CR LF
    qint64 Send(const char* data, qint64 len);
    qint64 BufferedBytes() const;

    // Reads up to n bytes. Returns the count; 0 when the peer has closed and
    // nothing is left; -1 with LastError() set otherwise (WouldBlock: no data yet).
    qint64 Receive(char* buf, qint64 n);
    qint64 RcvdCount() const;
    int LastError() const { return m_lastError; }

    // Graceful close: queued bytes are sent first. OnSessionClosed fires
    // before this returns when nothing is queued, else when the queue is out.
    void Close();
    // Hard close: queued bytes are dropped; OnSessionClosed fires at once.
    void Abort();
    void ShutDown(int how);

    void SetLingerOnOff(bool on) { m_lingerOn = on; }
    void SetLingerTime(int seconds) { m_lingerTime = seconds; }
    void SetLinger() {}

    // Send-buffer size of the connection, or -1 when it cannot be read.
    int SendBufferSize() const;

    TSocketState State() const { return m_state; }

    // TLS (client side only). With SetTls(true, ...) every connection made by
    // Connect() or taken from the listener starts its handshake at once (after
    // SOCKS, if any), and Connect() reports OnSessionConnected when the
    // handshake is done. SetTls(false, ...) makes connections that stay plain
    // until StartTls(). The configuration is taken from the session source,
    // when one is set, at the moment each connection starts, so that a data
    // connection resumes the control connection's latest TLS session.
    // reportEarly: Connect() reports OnSessionConnected when the TCP connection
    // is up and the handshake runs behind it (writes wait for it, reads bring
    // only protected bytes): an FTP server answers the handshake of a data
    // connection only after the transfer command, which waits for the connect.
    void SetTls(bool onConnect, const QSslConfiguration& config, const QString& peerName, bool reportEarly = false);
    void SetTlsSessionSource(TWSocket* source) { m_tlsSource = source; }
    void ClearTls();
    bool TlsCapable() const { return m_tlsCapable; }
    QString TlsPeerName() const { return m_tlsPeerName; }
    // Starts the handshake on a plain connection; ends in OnTlsDone(error).
    // False when the connection cannot take it (not capable, unread bytes).
    bool StartTls();
    bool Encrypted() const;
    QSslConfiguration TlsConfiguration() const;
    QSslCertificate PeerCertificate() const;
    QString TlsErrorText() const { return m_tlsError; }
    QString TlsSessionText() const; // protocol and cipher, for the log
    // The handshake found problems with the peer's certificate; set Ignore
    // to go on anyway. May run a nested event loop (a question to the user).
    std::function<void(TWSocket& Sender, const QList<QSslError>& Errors, bool& Ignore)> OnSslErrors;
    std::function<void(TWSocket& Sender, int Error)> OnTlsDone;

    std::function<void(TWSocket& Sender, int Error)> OnDnsLookupDone;
    std::function<void(TWSocket& Sender, int Error)> OnSessionConnected;
    std::function<void(TWSocket& Sender, int Error)> OnSessionAvailable;
    std::function<void(TWSocket& Sender, int Error)> OnDataAvailable;
    std::function<void(TWSocket& Sender, int Error)> OnDataSent; // the send queue is empty
    std::function<void(TWSocket& Sender, int Error)> OnSessionClosed;

    // Dispatches every pending event of the thread and returns.
    static void ProcessMessages();

private:
    void Attach(QTcpSocket* s);
    void Detach();
    void ConnectDirect(const QHostAddress& addr, quint16 port);
    void HandleConnected();
    void HandleReadyRead();
    void HandleBytesWritten();
    void HandleDisconnected();
    void HandleError();
    void ReportClosed(int error, bool graceful);
    void FinishConnect(int error);
    void SocksStart();
    void SocksReceive();
    void DeliverData();
    QSslSocket* Ssl() const;
    void PrepareTls(QSslSocket* s);
    void HandleEncrypted();
    void HandleSslErrors(const QList<QSslError>& errors);
    void HandleTlsFailure(const QString& text);

    QString m_addr = "0.0.0.0";
    QString m_port = "0";
    QString m_proto = "tcp";
    bool m_socksEnabled = false;
    QString m_socksLevel = "5";
    QString m_socksServer;
    QString m_socksPort;
    QString m_socksUsercode;
    QString m_socksPassword;
    TSocksAuthentication m_socksAuth = socksNoAuthentication;

    QTcpSocket* m_sock = nullptr;
    QTcpServer* m_server = nullptr;
    TSocketState m_state = wsClosed;
    int m_lastError = 0;
    int m_lookupId = -1;
    QString m_dnsResult;
    bool m_lingerOn = false;
    int m_lingerTime = 0;
    bool m_inDelivery = false;

    // SOCKS exchange.
    QHostAddress m_targetAddr;
    quint16 m_targetPort = 0;
    int m_socksPhase = 0;
    QByteArray m_socksBuf;

    // TLS.
    bool m_tlsCapable = false;
    bool m_tlsOnConnect = false;
    bool m_tlsReportEarly = false;
    QSslConfiguration m_tlsConfig;
    QString m_tlsPeerName;
    QPointer<TWSocket> m_tlsSource;
    enum { TlsIdle, TlsConnecting, TlsUpgrading } m_tlsPhase = TlsIdle;
    QString m_tlsError;
};
