/*
 * A small SOCKS 4, 4A and 5 proxy that reaches loopback targets only and records what each client
 * asked for. Accept creates a Conn and a Session per client; Judge parses the handshake from the
 * buffered bytes, Reach opens the target and TargetUp answers the client and starts the relay.
 * From then on ClientData and TargetData copy bytes across until one side closes. Failures before
 * the relay end in Finish, which closes both sockets. All of it runs in socket signal handlers, so
 * the owner's event loop must be running.
 */
#include "SocksProxy.h"

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <list>

namespace {

// Longest user id or host name a SOCKS 4 / 4A request may carry before the proxy gives up on it.
constexpr qsizetype kMaxField = 1024;

QByteArray Bytes(std::initializer_list<int> list)
{
    QByteArray b;
    for (int v : list)
        b.append(char(v));
    return b;
}

// Reads a port in network byte order: the bytes 0x1F 0x90 give 0x1F90 = 8080. The caller must have
// checked that i + 1 is inside the buffer.
quint16 PortAt(const QByteArray& b, qsizetype i)
{
    return quint16(quint8(b[i]) << 8 | quint8(b[i + 1]));
}

// "ADDR PORT" of a reply: the proxy's end of the relay, as IPv4 when it is one.
QByteArray BoundPart(const QTcpSocket* target, bool portFirst)
{
    quint32 ip = 0;
    quint16 port = 0;
    if (target) {
        bool ok = false;
        ip = target->localAddress().toIPv4Address(&ok);
        if (!ok)
            ip = 0;
        port = target->localPort();
    }
    const QByteArray a = Bytes({int(ip >> 24), int(ip >> 16 & 0xFF), int(ip >> 8 & 0xFF), int(ip & 0xFF)});
    const QByteArray p = Bytes({port >> 8, port & 0xFF});
    // SOCKS 4 replies put the port before the address, SOCKS 5 replies the address before the
    // port.
    return portFirst ? p + a : a + p;
}

} // namespace

struct SocksProxy::Impl : QObject
{
    // Greeting leads to Socks4 or Methods; Methods leads to Request, directly or through Auth. An
    // accepted CONNECT moves on to Connecting and Relay. Ignore follows a garbage reply, and Done
    // is final: both socket pointers are null from then on.
    enum class Step { Greeting, Socks4, Methods, Auth, Request, Connecting, Relay, Ignore, Done };

    struct Conn
    {
        // An index rather than a pointer, because Sessions may move its elements when another
        // client is appended.
        qsizetype Index = 0; // into Sessions
        QTcpSocket* Client = nullptr;
        QTcpSocket* Target = nullptr;
        Step At = Step::Greeting;
        QByteArray In;        // client bytes not yet judged or not yet forwarded
        QByteArray HeldReply; // success reply waiting for the target's first bytes
    };

    QTcpServer Listener;
    QList<Session> Sessions;
    std::list<Conn> Conns; // stable addresses: the socket handlers point at their Conn
    int Relayed = 0;

    bool Required = false;
    QByteArray User;
    QByteArray Pass;
    bool Refuse = false;
    QByteArray Garbage;
    bool WithFirstData = false;

    Impl()
    {
        QObject::connect(&Listener, &QTcpServer::newConnection, this, [this] { Accept(); });
    }

    ~Impl() override
    {
        // The handlers hold pointers into Conns, which is destroyed before the QObject base
        // deletes the sockets as its children. Connections that are finished have null pointers
        // here.
        for (Conn& c : Conns)
            for (QTcpSocket* s : {c.Client, c.Target})
                if (s)
                    s->disconnect(this);
    }

    Session& Of(const Conn& c) { return Sessions[c.Index]; }

    void Accept()
    {
        // One newConnection signal can stand for several waiting clients, so the queue is emptied.
        while (QTcpSocket* s = Listener.nextPendingConnection()) {
            s->setParent(this);
            Conn& c = Conns.emplace_back();
            c.Index = Sessions.size();
            c.Client = s;
            Sessions.append(Session{});
            Conn* p = &c;
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, p] { ClientData(*p); });
            QObject::connect(s, &QTcpSocket::disconnected, this, [this, p] { ClientGone(*p); });
            // Bytes that arrived before readyRead was connected may cause no further signal, so
            // they are handled at once.
            if (s->bytesAvailable() > 0)
                ClientData(c);
        }
    }

    void ClientData(Conn& c)
    {
        if (c.At == Step::Done)
            return;
        c.In += c.Client->readAll();
        switch (c.At) {
        case Step::Relay:
            c.Target->write(c.In);
            c.In.clear();
            return;
        case Step::Ignore:
            c.In.clear();
            return;
        case Step::Connecting:
            return; // forwarded once the target is reached
        default:
            Judge(c);
        }
    }

    // Works through the handshake as far as the bytes received allow.
    void Judge(Conn& c)
    {
        Session& s = Of(c);
        // Loops because one read may hold several handshake messages. Each step returns while its
        // message is incomplete and removes it from In only when it is whole, so the next call can
        // parse again from the start.
        for (;;) {
            switch (c.At) {
            case Step::Greeting: {
                if (c.In.isEmpty())
                    return;
                const int ver = quint8(c.In[0]);
                s.Version = (ver == 4 || ver == 5) ? ver : 0;
                // Comes before the version check, so even an unknown first byte gets the garbage.
                // The connection then stays open and later input is dropped.
                if (!Garbage.isEmpty()) {
                    c.Client->write(Garbage);
                    c.In.clear();
                    c.At = Step::Ignore;
                    return;
                }
                if (s.Version == 0)
                    return Finish(c);
                // The version byte stays in In, so the offsets in the next step count from it.
                c.At = ver == 4 ? Step::Socks4 : Step::Methods;
                break;
            }
            case Step::Socks4: {
                // VN CD DSTPORT(2) DSTIP(4) USERID NUL [HOSTNAME NUL]
                if (c.In.size() < 9)
                    return;
                const qsizetype userEnd = c.In.indexOf('\0', 8);
                // Without the terminator the proxy waits for more, but gives up once over 1024
                // bytes follow the 8 fixed ones.
                if (userEnd < 0)
                    return c.In.size() > 8 + kMaxField ? Finish(c) : void();
                // SOCKS 4A marks a request by name with an address 0.0.0.x where x is not 0; the
                // host name then follows the user id. With user id "bob" its NUL is at 11 and the
                // name starts at 12.
                const bool named = c.In[4] == 0 && c.In[5] == 0 && c.In[6] == 0 && c.In[7] != 0;
                qsizetype end = userEnd + 1;
                QByteArray name;
                if (named) {
                    const qsizetype nameEnd = c.In.indexOf('\0', end);
                    if (nameEnd < 0)
                        return c.In.size() > end + kMaxField ? Finish(c) : void();
                    name = c.In.mid(end, nameEnd - end);
                    end = nameEnd + 1;
                }
                const int cmd = quint8(c.In[1]);
                s.UserId = c.In.mid(8, userEnd - 8);
                s.Connect = cmd == 1;
                s.ByName = named;
                s.Port = PortAt(c.In, 2);
                s.Host = named ? QString::fromLatin1(name)
                               : QHostAddress(quint32(quint8(c.In[4])) << 24 | quint32(quint8(c.In[5])) << 16
                                              | quint32(quint8(c.In[6])) << 8 | quint32(quint8(c.In[7])))
                                     .toString();
                // Bytes after the request stay in In; TargetUp forwards them once the target is
                // reached.
                c.In.remove(0, end);
                if (cmd != 1 || Refuse)
                    return Fail(c, 91);
                // SOCKS 4 has no password field, so only the user id is compared.
                if (Required && s.UserId != User)
                    return Fail(c, 93);
                return Reach(c);
            }
            case Step::Methods: {
                // VER NMETHODS METHODS...
                if (c.In.size() < 2 || c.In.size() < 2 + quint8(c.In[1]))
                    return;
                const int n = quint8(c.In[1]);
                for (int i = 0; i < n; ++i)
                    s.Methods.append(quint8(c.In[2 + i]));
                c.In.remove(0, 2 + n);
                // 0xFF means no acceptable method. A client offering 0 and 2 gets 2 when
                // credentials are required and 0 otherwise; one offering only 0 is turned away
                // when they are required.
                int choice = 0xFF;
                if (Required) {
                    if (s.Methods.contains(2))
                        choice = 2;
                } else if (s.Methods.contains(0)) {
                    choice = 0;
                } else if (s.Methods.contains(2)) {
                    choice = 2;
                }
                c.Client->write(Bytes({5, choice}));
                if (choice == 0xFF)
                    return Finish(c);
                c.At = choice == 2 ? Step::Auth : Step::Request;
                break;
            }
            case Step::Auth: {
                // VER(1) ULEN UNAME PLEN PASSWD
                if (c.In.size() < 2)
                    return;
                const int ulen = quint8(c.In[1]);
                // The password length sits behind the name, so it can be read only after this
                // check. "user" and "secret" make 3 + 4 + 6 = 13 bytes in all.
                if (c.In.size() < 3 + ulen)
                    return;
                const int plen = quint8(c.In[2 + ulen]);
                if (c.In.size() < 3 + ulen + plen)
                    return;
                s.Authenticated = true;
                s.UserName = c.In.mid(2, ulen);
                s.Password = c.In.mid(3 + ulen, plen);
                // When no credentials are required any name and password pass, but the message's
                // version byte must still be 1.
                const bool ok = c.In[0] == 1 && (!Required || (s.UserName == User && s.Password == Pass));
                c.In.remove(0, 3 + ulen + plen);
                c.Client->write(Bytes({1, ok ? 0 : 1}));
                if (!ok)
                    return Finish(c);
                c.At = Step::Request;
                break;
            }
            case Step::Request: {
                // VER CMD RSV ATYP DST.ADDR DST.PORT(2)
                if (c.In.size() < 5)
                    return;
                // The length depends on the address type: a name carries its own length byte, so
                // "localhost" makes 4 + 1 + 9 + 2 = 16 bytes. For an unknown type no length can be
                // worked out, so the request fails at once.
                qsizetype len = 0;
                const int atyp = quint8(c.In[3]);
                switch (atyp) {
                case 1:
                    len = 4 + 4 + 2;
                    break;
                case 3:
                    len = 4 + 1 + quint8(c.In[4]) + 2;
                    break;
                case 4:
                    len = 4 + 16 + 2;
                    break;
                default:
                    return Fail(c, 0x08); // address type not supported
                }
                if (c.In.size() < len)
                    return;
                const int cmd = quint8(c.In[1]);
                s.Connect = cmd == 1;
                s.ByName = atyp == 3;
                s.Port = PortAt(c.In, len - 2);
                if (atyp == 1) {
                    s.Host = QHostAddress(quint32(quint8(c.In[4])) << 24 | quint32(quint8(c.In[5])) << 16
                                          | quint32(quint8(c.In[6])) << 8 | quint32(quint8(c.In[7])))
                                 .toString();
                } else if (atyp == 3) {
                    s.Host = QString::fromLatin1(c.In.mid(5, quint8(c.In[4])));
                } else {
                    s.Host = QHostAddress(reinterpret_cast<const quint8*>(c.In.constData() + 4)).toString();
                }
                c.In.remove(0, len);
                // Checked after the fields are stored, so refused requests also appear in Sessions
                // with their host and port.
                if (cmd != 1)
                    return Fail(c, 0x07); // command not supported
                if (Refuse)
                    return Fail(c, 0x02); // not allowed by rule set
                return Reach(c);
            }
            default:
                return;
            }
        }
    }

    // Connects to the target of the current CONNECT (loopback only).
    void Reach(Conn& c)
    {
        const Session& s = Of(c);
        // No name lookup takes place: apart from "localhost", a host that is not a literal address
        // gives a null QHostAddress and is refused below.
        const QHostAddress addr = s.Host.compare("localhost", Qt::CaseInsensitive) == 0
                                      ? QHostAddress(QHostAddress::LocalHost)
                                      : QHostAddress(s.Host);
        if (addr.isNull() || !addr.isLoopback())
            return Fail(c, s.Version == 4 ? 91 : 0x04); // host unreachable
        // Set before connectToHost, because the handlers for success and error act only in this
        // step.
        c.At = Step::Connecting;
        c.Target = new QTcpSocket(this);
        Conn* p = &c;
        QObject::connect(c.Target, &QTcpSocket::connected, this, [this, p] { TargetUp(*p); });
        QObject::connect(c.Target, &QTcpSocket::readyRead, this, [this, p] { TargetData(*p); });
        QObject::connect(c.Target, &QTcpSocket::disconnected, this, [this, p] { TargetGone(*p); });
        QObject::connect(c.Target, &QTcpSocket::errorOccurred, this, [this, p] {
            if (p->At == Step::Connecting)
                Fail(*p, Of(*p).Version == 4 ? 91 : 0x05); // connection refused
        });
        c.Target->connectToHost(addr, s.Port);
    }

    void TargetUp(Conn& c)
    {
        if (c.At != Step::Connecting)
            return;
        Session& s = Of(c);
        s.Relayed = true;
        ++Relayed;
        const QByteArray reply = s.Version == 4 ? Bytes({0, 90}) + BoundPart(c.Target, true)
                                                : Bytes({5, 0, 0, 1}) + BoundPart(c.Target, false);
        // Must precede the TargetData call below, which returns without reading in any other step.
        c.At = Step::Relay;
        // Held back, the reply goes out in one write with the target's first bytes. If the target
        // stays silent, the client gets no reply until the target closes.
        if (WithFirstData)
            c.HeldReply = reply;
        else
            c.Client->write(reply);
        if (!c.In.isEmpty()) {
            c.Target->write(c.In);
            c.In.clear();
        }
        if (c.Target->bytesAvailable() > 0)
            TargetData(c);
    }

    void TargetData(Conn& c)
    {
        if (c.At != Step::Relay)
            return;
        const QByteArray b = c.Target->readAll();
        if (b.isEmpty())
            return;
        c.Client->write(c.HeldReply + b);
        c.HeldReply.clear();
    }

    void TargetGone(Conn& c)
    {
        if (c.At != Step::Relay)
            return;
        // A target that closes without sending anything still releases the held reply here, so the
        // client sees success followed by the close.
        const QByteArray rest = c.HeldReply + c.Target->readAll();
        c.HeldReply.clear();
        if (!rest.isEmpty())
            c.Client->write(rest);
        Finish(c);
    }

    void ClientGone(Conn& c)
    {
        if (c.At == Step::Done)
            return;
        // Takes the client's last bytes so that a relay can still deliver them to the target; in
        // earlier steps they are dropped.
        c.In += c.Client->readAll();
        if (c.At == Step::Relay && !c.In.isEmpty())
            c.Target->write(c.In);
        c.In.clear();
        Finish(c);
    }

    // The failure reply of the session's SOCKS version, then the end.
    void Fail(Conn& c, int code)
    {
        // The SOCKS 4 reply is 8 bytes long, the SOCKS 5 reply 10, with address type 1 and a zero
        // address and port.
        if (Of(c).Version == 4)
            c.Client->write(Bytes({0, code, 0, 0, 0, 0, 0, 0}));
        else
            c.Client->write(Bytes({5, code, 0, 1, 0, 0, 0, 0, 0, 0}));
        Finish(c);
    }

    // Closes both sides once what they still have to send is out.
    void Finish(Conn& c)
    {
        if (c.At == Step::Done)
            return;
        // Set before the sockets are touched, so that a nested call returns at the top.
        c.At = Step::Done;
        for (QTcpSocket* s : {c.Client, c.Target}) {
            if (!s)
                continue;
            s->disconnect(this);
            // An unconnected socket will not emit disconnected any more, so its deletion is
            // scheduled here. It is deferred because Finish may be running inside one of that
            // socket's own signals.
            if (s->state() == QAbstractSocket::UnconnectedState) {
                s->deleteLater();
                continue;
            }
            QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            // disconnectFromHost lets written bytes go out first, which is how a failure reply
            // written just before Finish still reaches the client.
            if (s->state() == QAbstractSocket::ConnectedState)
                s->disconnectFromHost();
            else
                s->abort();
        }
        // The Conn stays in Conns for good, so it must not keep pointers to sockets that are about
        // to be deleted.
        c.Client = nullptr;
        c.Target = nullptr;
    }
};

SocksProxy::SocksProxy()
    : d(std::make_unique<Impl>())
{
}

// Defined here because destroying the unique_ptr needs the complete Impl type.
SocksProxy::~SocksProxy() = default;

bool SocksProxy::Start()
{
    return d->Listener.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

quint16 SocksProxy::Port() const { return d->Listener.serverPort(); }

// SOCKS 5 clients must then offer user/password authentication and match both values; for SOCKS 4
// clients only the user counts.
void SocksProxy::RequireCredentials(const QByteArray& user, const QByteArray& password)
{
    d->Required = true;
    d->User = user;
    d->Pass = password;
}

void SocksProxy::SetRefuseConnect(bool on) { d->Refuse = on; }

// Empty bytes switch the garbage reply off again.
void SocksProxy::SetGarbageReply(const QByteArray& bytes) { d->Garbage = bytes; }

void SocksProxy::SetReplyWithFirstData(bool on) { d->WithFirstData = on; }

QList<SocksProxy::Session> SocksProxy::Sessions() const { return d->Sessions; }

int SocksProxy::RelayedCount() const { return d->Relayed; }

// Counts the relays open right now, while RelayedCount() counts every relay ever started and does
// not go down.
int SocksProxy::OpenRelays() const
{
    int n = 0;
    for (const Impl::Conn& c : d->Conns)
        n += c.At == Impl::Step::Relay;
    return n;
}
