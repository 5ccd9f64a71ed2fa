// A SOCKS proxy on 127.0.0.1 for tests of the engine's SOCKS client.
//
// It speaks SOCKS 4 (CONNECT to an IPv4 address, with a user id), SOCKS 4A (address 0.0.0.x with
// a host name after the user id) and SOCKS 5 (method negotiation with "no authentication" and
// username/password, CONNECT to an IPv4 or IPv6 address or a domain name), then relays bytes both
// ways until either side closes; the other side is closed once what it still has to get is out.
//
// Like FakeFtpServer it runs on the thread that owns it and only acts while that thread's event
// loop runs. Targets are reached on loopback only: a host name must be "localhost" or an address
// literal, and the address must be a loopback one; anything else is refused like an unreachable
// host. No name is ever looked up.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

class SocksProxy
{
public:
    // One client connection, filled in as its handshake goes on.
    struct Session
    {
        int Version = 0;           // 4 or 5; 0 when the first byte was neither
        QList<quint8> Methods;     // SOCKS 5: the authentication methods the client offered
        QByteArray UserId;         // SOCKS 4 / 4A: the user id
        bool Authenticated = false; // SOCKS 5: a username/password exchange took place
        QByteArray UserName;       // SOCKS 5: as received in the username/password exchange
        QByteArray Password;
        bool Connect = false;      // a CONNECT request arrived
        bool ByName = false;       // the target was given as a name (4A form, SOCKS 5 domain)
        QString Host;              // the target as given: a name or an address
        quint16 Port = 0;
        bool Relayed = false;      // the target was reached and success was answered
    };

    SocksProxy();
    ~SocksProxy();
    SocksProxy(const SocksProxy&) = delete;
    SocksProxy& operator=(const SocksProxy&) = delete;

    // Listens on 127.0.0.1 with a port chosen by the system.
    bool Start();
    quint16 Port() const;

    // SOCKS 5 clients must authenticate with exactly these (method 2); a client that does not
    // offer method 2 gets "no acceptable method" (0xFF), wrong ones get status 1 and are closed.
    // SOCKS 4 clients must send `user` as their user id, else they get reply 93.
    void RequireCredentials(const QByteArray& user, const QByteArray& password);
    // Every CONNECT is refused: SOCKS 4 reply 91, SOCKS 5 reply 0x02 (not allowed by rule set).
    void SetRefuseConnect(bool on);
    // Non-empty: the proxy answers a client's first message (SOCKS 4 request, SOCKS 5 greeting)
    // with these bytes instead, then reads and ignores everything and keeps the connection open
    // until the client closes it.
    void SetGarbageReply(const QByteArray& bytes);
    // Holds the success reply to a CONNECT until the target's first bytes arrive and sends both
    // in one write, so a client reads its reply and the first relayed data in one go.
    void SetReplyWithFirstData(bool on);

    // Every client connection so far, in the order they came.
    QList<Session> Sessions() const;
    // The connections that reached their target and were relayed.
    int RelayedCount() const;
    // Relays still carrying bytes.
    int OpenRelays() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
