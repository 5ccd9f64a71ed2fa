/*
 * Sits between an FTP client and a server on localhost, passes their control connection through
 * and drops it at points set beforehand. Each relayed client gets its own connection to the target
 * port. Client commands are logged and counted against the rules before they go on, while server
 * replies are passed on first and then searched for the code an armed rule waits for. Rules, log
 * and counters are shared by the connections, so a count runs on across a reconnect. The work
 * happens in Qt signal handlers and needs a running event loop.
 */
#include "CutProxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace {
struct TRule {
    QByteArray Verb;
    int Count = 0;
    QByteArray ReplyCode;
    int Seen = 0;
    bool Armed = false; // its command went through; waiting for the reply
    bool Used = false;
};

QByteArray VerbOf(const QByteArray& line)
{
    const int sp = line.indexOf(' ');
    return (sp < 0 ? line : line.left(sp)).trimmed().toUpper();
}
} // namespace

struct CutProxy::Impl : QObject {
    QTcpServer Server;
    quint16 Target = 0;
    bool Refuse = false;
    QList<TRule> Rules;
    QList<QByteArray> Lines;
    int ConnectionCount = 0;
    int CutCount = 0;

    struct TRelay {
        QPointer<QTcpSocket> Client;
        QPointer<QTcpSocket> Server;
        QByteArray FromClient; // a line not yet complete
        QByteArray FromServer;
        QByteArray Pending; // for the server while it is not connected yet
    };
    QList<std::shared_ptr<TRelay>> Relays;

    void Cut(const std::shared_ptr<TRelay>& r)
    {
        ++CutCount;
        if (r->Client)
            r->Client->abort();
        if (r->Server)
            r->Server->abort();
    }

    void Accept()
    {
        while (QTcpSocket* c = Server.nextPendingConnection()) {
            c->setParent(this);
            ++ConnectionCount;
            // Relays keeps ended connections too, so the 17th relay is still made and later
            // clients are dropped at once. A dropped client has already been counted.
            if (Refuse || Relays.size() > 16) {
                c->abort();
                c->deleteLater();
                continue;
            }
            auto r = std::make_shared<TRelay>();
            r->Client = c;
            r->Server = new QTcpSocket(this);
            Relays << r;
            std::weak_ptr<TRelay> w = r;
            connect(r->Server, &QTcpSocket::connected, this, [r] {
                r->Server->write(r->Pending);
                r->Pending.clear();
            });
            connect(c, &QTcpSocket::readyRead, this, [this, w] {
                if (auto r = w.lock())
                    FromClient(r);
            });
            connect(r->Server, &QTcpSocket::readyRead, this, [this, w] {
                if (auto r = w.lock())
                    FromServer(r);
            });
            // disconnectFromHost sends what is still queued before it closes, so a last reply
            // reaches the other side; abort would discard it.
            auto closeOther = [w](bool clientSide) {
                if (auto r = w.lock()) {
                    QTcpSocket* other = clientSide ? r->Server : r->Client;
                    if (other)
                        other->disconnectFromHost();
                }
            };
            connect(c, &QTcpSocket::disconnected, this, [closeOther] { closeOther(true); });
            connect(r->Server, &QTcpSocket::disconnected, this, [closeOther] { closeOther(false); });
            r->Server->connectToHost(QHostAddress::LocalHost, Target);
        }
    }

    void FromClient(const std::shared_ptr<TRelay>& r)
    {
        r->FromClient += r->Client->readAll();
        for (int eol; (eol = r->FromClient.indexOf('\n')) >= 0;) {
            const QByteArray raw = r->FromClient.left(eol + 1);
            r->FromClient.remove(0, eol + 1);
            const QByteArray line = raw.trimmed();
            Lines << line;
            const QByteArray verb = VerbOf(line);
            for (TRule& rule : Rules) {
                // The order of these tests matters: Seen goes up only for an unused rule with this
                // verb. With STOR and a count of 2, the first STOR makes Seen 1 and passes, the
                // second makes it 2 and fires.
                if (rule.Used || rule.Verb != verb || ++rule.Seen != rule.Count)
                    continue;
                // With no reply code the cut comes before forwarding, so the log then holds a
                // command the server never got.
                if (rule.ReplyCode.isEmpty()) {
                    rule.Used = true;
                    Cut(r);
                    return;
                }
                rule.Armed = true;
            }
            if (r->Server->state() == QAbstractSocket::ConnectedState)
                r->Server->write(raw);
            else
                r->Pending += raw;
        }
    }

    void FromServer(const std::shared_ptr<TRelay>& r)
    {
        const QByteArray bytes = r->Server->readAll();
        r->FromServer += bytes;
        r->Client->write(bytes);
        for (int eol; (eol = r->FromServer.indexOf('\n')) >= 0;) {
            const QByteArray line = r->FromServer.left(eol);
            r->FromServer.remove(0, eol + 1);
            // A final reply ("226 ...") ends the command: a rule armed by it
            // never cuts a later one's reply.
            const bool final = line.size() > 3 && line[0] >= '2' && line[0] <= '5' && line[3] == ' ';
            for (TRule& rule : Rules) {
                if (!rule.Armed || rule.Used)
                    continue;
                // Tested before the disarming below, so a final reply can itself be the trigger.
                // With 226 awaited, a 150 leaves the rule armed, and a 550 disarms it for good,
                // because Seen has already reached Count and only grows.
                if (line.startsWith(rule.ReplyCode)) {
                    rule.Used = true;
                    // abort throws away unsent bytes, so the reply is flushed to the client first.
                    r->Client->flush();
                    Cut(r);
                    return;
                }
                if (final)
                    rule.Armed = false;
            }
        }
    }
};

CutProxy::CutProxy() : d(std::make_unique<Impl>())
{
    QObject::connect(&d->Server, &QTcpServer::newConnection, d.get(), [this] { d->Accept(); });
}

CutProxy::~CutProxy()
{
    // Aborting here runs the disconnected handlers while Impl is still whole.
    for (auto& r : d->Relays) {
        if (r->Client)
            r->Client->abort();
        if (r->Server)
            r->Server->abort();
    }
}

bool CutProxy::Start(quint16 targetPort)
{
    d->Target = targetPort;
    return d->Server.listen(QHostAddress::LocalHost, 0);
}

quint16 CutProxy::Port() const { return d->Server.serverPort(); }

// The count starts at 1 and takes in only commands that arrive after this call.
void CutProxy::CutAt(const QByteArray& verb, int count, const QByteArray& replyCode)
{
    TRule rule;
    rule.Verb = verb.toUpper();
    rule.Count = count;
    rule.ReplyCode = replyCode;
    d->Rules << rule;
}

// Affects new connections only; relays already running go on.
void CutProxy::SetRefuse(bool on) { d->Refuse = on; }
QList<QByteArray> CutProxy::Commands() const { return d->Lines; }
int CutProxy::Connections() const { return d->ConnectionCount; }
int CutProxy::Cuts() const { return d->CutCount; }
