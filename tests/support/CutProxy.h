// A relay on 127.0.0.1 in front of an FTP server's control port that cuts a
// control connection on cue, for tests of reconnecting: the client's lines
// are recorded, and a cut rule closes both sides once, either instead of
// forwarding a command or right after the server's reply to it has gone
// through. Data connections do not pass here (the client takes the data
// port from the server's reply and the address from its control peer, which
// is loopback on both sides).
//
// Like FakeFtpServer it runs on the thread that owns it and only acts while
// that thread's event loop runs. Loopback only, and at most a few relays.
#pragma once

#include <QByteArray>
#include <QList>

#include <memory>

class CutProxy
{
public:
    CutProxy();
    ~CutProxy();
    CutProxy(const CutProxy&) = delete;
    CutProxy& operator=(const CutProxy&) = delete;

    // Listens on 127.0.0.1 (a port chosen by the system) and relays each
    // client to 127.0.0.1:targetPort.
    bool Start(quint16 targetPort);
    quint16 Port() const;

    // Cuts once, at the count-th command (over all connections) whose verb is
    // `verb` (case-insensitive): without forwarding it when replyCode is
    // empty, else once a reply line of the server beginning with replyCode
    // has been forwarded after it. Give "1" for a transfer's opening reply:
    // a server says 125 or 150 depending on whether the data connection was
    // there first. A final reply to the command before that spends the rule.
    void CutAt(const QByteArray& verb, int count, const QByteArray& replyCode = {});
    // New connections are closed at once: the server seems gone.
    void SetRefuse(bool on);

    // Every command line of every client, without its line end.
    QList<QByteArray> Commands() const;
    int Connections() const;
    int Cuts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
