// A scripted FTP server on 127.0.0.1 for exact-protocol and hostile-server tests.
//
// Everything runs on the thread that owns the object (the test's thread, which is also the
// thread of the client under test): the server only acts while the event loop runs, i.e. while
// the test waits through PumpUntil()/NextCommand()/WaitForClient() or while the client runs the
// loop in one of its synchronous calls.
//
// How a received command line is answered, in this order:
//   1. PORT and REST are always recorded (PortAddress(), PortPort(), RestOffset()); ABOR drops
//      a transfer in progress.
//   2. OnCommand, when set, sees the line first; returning true means it has dealt with it and
//      nothing below happens.
//   3. A reply rule (AddReply) for the whole line, else for the verb: its bytes are sent.
//      One-shot rules of a key are used up first, in the order they were added; after that the
//      key's lasting rule answers. A rule can hold several replies or none (empty = swallow).
//   4. Built-ins: PASV and EPSV (when enabled), PORT and EPRT ("200 ..."), FEAT,
//      RETR/LIST/NLST/MLSD (download plans), STOR/APPE/STOU (upload plans), SIZE (what the last
//      whole STOR/APPE of the name left, else the payload of the RETR plan for it, else 550). ABOR has no built-in reply: add a rule such as
//      "ABOR" -> "426 Aborted\r\n226 Abort successful\r\n".
//   5. The default reply, when one is set; otherwise nothing: the test answers with Send().
// A rule always wins over a built-in, so "RETR" -> "550 denied\r\n" answers RETR without data.
// A PASV or PORT serves the next transfer command only; one that fails (no plan, ErrorReply)
// uses it up too. A transfer command without a PASV/PORT before it gets "425 Use PORT or PASV
// first\r\n".
// After QUIT has been answered the server closes the control connection (SetCloseAfterQuit).
//
// Several sequential control connections are accepted (e.g. a client that reconnects); a new
// one replaces the current one, which is closed. Commands() spans all of them.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>

#include <functional>
#include <memory>

class FakeFtpServer
{
public:
    // What RETR, LIST, NLST and MLSD do.
    struct DownloadPlan
    {
        QByteArray Payload;
        // Sent as soon as the command arrives; empty = not sent.
        QByteArray FirstReply = "150 Opening data connection\r\n";
        // Sent when the payload is out; empty = not sent.
        QByteArray FinalReply = "226 Transfer complete\r\n";
        // Sent when the client closes the data connection before the payload is out
        // (as a real server answers a transfer cut short); empty = not sent.
        QByteArray CutShortReply = QByteArray();
        // false: close the data connection, then send the final reply;
        // true: send the final reply, then close the data connection.
        bool FinalBeforeClose = false;
        // Pause between the first and the second of (close, final reply).
        int GapMs = 0;
        // Pause between the data connection being up and the first payload byte.
        int DelayMs = 0;
        // > 0: send the payload in pieces of this many bytes, each flushed on its own, with
        // ChunkDelayMs of event loop between them.
        int ChunkSize = 0;
        int ChunkDelayMs = 0;
        // >= 0: send this many payload bytes (0 = none), then stall: no more data, no close, no
        // final reply. -1 = no stall.
        qint64 StallAfter = -1;
        // Close the control connection right after the final reply (or where it would have been
        // sent, when FinalReply is empty).
        bool CloseControlAfterFinal = false;
        // Send the final reply as soon as the data connection is up, before any payload (with
        // DelayMs: the payload follows that much later).
        bool FinalOnDataUp = false;
    };

    // What STOR, APPE and STOU do.
    struct UploadPlan
    {
        // Non-empty: answer the command with this (e.g. "553 Not allowed\r\n") and do nothing else.
        QByteArray ErrorReply;
        QByteArray FirstReply = "150 Ok to send data\r\n";   // empty = not sent
        QByteArray FinalReply = "226 Transfer complete\r\n"; // empty = not sent
        // -1: send the final reply once the client has closed the data connection;
        // n >= 0: send it as soon as n bytes have arrived (0 = when the data connection is up);
        // the data connection is still read until the client closes it.
        qint64 FinalAfterBytes = -1;
        // >= 0: the server drops the data connection once this many bytes have arrived, then
        // sends the final reply (e.g. "452 Disk full\r\n"). -1 = never.
        qint64 CloseAfterBytes = -1;
        bool CloseControlAfterFinal = false; // as in DownloadPlan
    };

    FakeFtpServer();
    ~FakeFtpServer();
    FakeFtpServer(const FakeFtpServer&) = delete;
    FakeFtpServer& operator=(const FakeFtpServer&) = delete;

    // Listens on 127.0.0.1 with a port chosen by the system.
    bool Start();
    quint16 Port() const;

    // Sent on every new control connection; empty = nothing (the test sends it itself).
    // Default "220 fake ready\r\n".
    void SetBanner(const QByteArray& raw);

    // Waits until a control connection arrives that an earlier WaitForClient has not reported yet.
    bool WaitForClient(int ms);
    int ConnectionCount() const;

    // Raw bytes on the current control connection, in order with every automatic reply.
    // False when there is no open control connection.
    bool Send(const QByteArray& raw);
    // Sends raw one byte at a time, each byte flushed separately with gapMs of event loop between
    // bytes, and returns when the last byte is out (false on no connection or time-out).
    bool SendSplit(const QByteArray& raw, int gapMs = 2);
    // Every later automatic reply (banner included) goes out one byte at a time like SendSplit,
    // without blocking: use this when the client waits in a synchronous call.
    void SetSplitReplies(bool on, int gapMs = 2);
    // Sends what is queued, then closes the control connection.
    void CloseControl();
    // True when the current control connection is closed (by either side) or there is none.
    bool ClientClosed() const;
    bool WaitForClientClosed(int ms);

    // Every command line received, without its line end, as raw bytes, in order.
    QList<QByteArray> Commands() const;
    // The next command not yet returned by NextCommand; a null QByteArray on time-out.
    QByteArray NextCommand(int ms);
    // Every byte received on control connections, line ends included.
    QByteArray ControlBytes() const;

    // key: a verb ("USER", matched case-insensitively against the command's verb) or a whole
    // command line ("CWD /pub", matched exactly; wins over the verb). once = used for one command.
    // A lasting rule replaces the key's previous lasting rule.
    void AddReply(const QByteArray& key, const QByteArray& reply, bool once = false);
    void RemoveReply(const QByteArray& key);
    // The reply to a command that nothing else answers; a null QByteArray = no reply.
    void SetDefaultReply(const QByteArray& reply);
    // Rules for a plain login session: USER 331, PASS 230, SYST 215 UNIX, TYPE 200, PWD 257 "/",
    // CWD 250, CDUP 250, NOOP 200, MODE 200, STRU 200, QUIT 221. Lasting rules; add later
    // rules for the same keys to override.
    void AddLoginReplies();
    void SetCloseAfterQuit(bool on);

    // Called for every command line (raw, as recorded) before the rules. It may Send(),
    // CloseControl() or change rules and plans, but must not wait (no PumpUntil, NextCommand,
    // SendSplit). Return true when the line needs nothing more from the server.
    std::function<bool(const QByteArray& line)> OnCommand;

    // PASV: listen on 127.0.0.1:0 and reply with the format below, in which {p1} and {p2} stand
    // for the port's high and low byte. Default format
    // "227 Entering Passive Mode (127,0,0,1,{p1},{p2})\r\n". Enabled by default.
    void SetPassiveEnabled(bool on);
    void SetPasvReply(const QByteArray& format);
    // EPSV (when passive is enabled): like PASV, the reply made from the format with {port} for
    // the port. Default "229 Entering Extended Passive Mode (|||{port}|)\r\n". Disabled, EPSV is
    // answered "500 'EPSV': command not understood".
    void SetExtendedPassiveEnabled(bool on);
    void SetEpsvReply(const QByteArray& format);
    // FEAT is answered with these feature lines ("MLST type*;size*;", "UTF8"); with none (the
    // default) it is answered "500 'FEAT': command not understood".
    void SetFeatures(const QList<QByteArray>& features);
    // The address of the last PORT or EPRT command (null when none or malformed) and its port.
    QHostAddress PortAddress() const;
    quint16 PortPort() const;
    // The offset of the last REST command, -1 when none. It applies to the next RETR only when
    // the reply sent to REST began with "350".
    qint64 RestOffset() const;

    // key: "" (every download verb), a verb ("LIST") or a whole line ("RETR a.bin"); the most
    // specific plan wins. Without any plan a download is answered "550 No such file\r\n".
    void SetDownloadPlan(const DownloadPlan& plan);
    void SetDownloadPlan(const QByteArray& key, const DownloadPlan& plan);
    void ClearDownloadPlans();
    // Same keys for uploads; without a plan an upload is accepted with UploadPlan{}.
    void SetUploadPlan(const UploadPlan& plan);
    void SetUploadPlan(const QByteArray& key, const UploadPlan& plan);
    // The bytes received by the latest upload (so far) and whether the client has closed its
    // data connection.
    QByteArray UploadedData() const;
    bool UploadFinished() const;
    // Transfers whose data part has ended (payload out and closed, or upload closed).
    int TransfersDone() const;

    // For the active-mode test: connects to the last PORT address from another socket bound to
    // `from` (127.0.0.2 by default: every 127.x.y.z address is loopback on Linux, so the client
    // sees a peer address different from the server's 127.0.0.1), sends payload if any, and runs
    // the event loop for holdMs. Returns true when the client accepted the connection and kept
    // it open all that time, false when it was refused or closed by the client.
    bool ConnectThirdParty(const QByteArray& payload = {}, int holdMs = 300,
                           const QHostAddress& from = QHostAddress(QStringLiteral("127.0.0.2")));

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
