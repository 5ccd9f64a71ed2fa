/*
 * Plays a scripted FTP server for tests, on the event loop of the thread that owns it. Control
 * bytes are split into lines, recorded, then answered by the test's hook, by scripted rules or by
 * built-in behaviour, in that order. A PASV, EPSV, PORT or EPRT must come before a transfer
 * command; the transfer then uses up that data mode, opens the data connection, moves bytes as its
 * plan says and ends with a final reply. Replies share one queue, which keeps their order. There
 * is one control connection and one transfer at a time, and a changed transfer id turns off
 * callbacks left from an earlier one.
 */
#include "FakeFtpServer.h"

#include "TestSupport.h"

#include <QHash>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <optional>

namespace {

// HandleCommand compares these with a verb it has already upper-cased, so entries must be upper
// case.
const QByteArray kDownloadVerbs[] = {"RETR", "LIST", "NLST", "MLSD"};
const QByteArray kUploadVerbs[] = {"STOR", "APPE", "STOU"};

template <typename List>
bool IsOneOf(const QByteArray& verb, const List& list)
{
    for (const QByteArray& v : list)
        if (v == verb)
            return true;
    return false;
}

// A key without a space names a verb and is kept upper case; a whole line stays as it is.
QByteArray NormalKey(const QByteArray& key)
{
    // "retr" becomes "RETR", while "RETR a.txt" is kept and so must match the client's line in
    // exact case.
    return key.contains(' ') ? key : key.toUpper();
}

// Telnet IAC sequences a client may put in front of ABOR (IAC IP IAC DM) are not part of the verb.
QByteArray WithoutTelnetPrefix(const QByteArray& line)
{
    qsizetype i = 0;
    // IAC, IP and DM are the bytes 0xFF, 0xF4 and 0xF2, all at or above 0xF0, and the loop stops
    // at the first ASCII letter. High bytes later in the line, such as in a file name, are left
    // alone.
    while (i < line.size() && quint8(line[i]) >= 0xF0)
        ++i;
    return line.mid(i);
}

} // namespace

// Being a QObject lets it serve as context for connections and timers, so none of them fires after
// it is destroyed.
struct FakeFtpServer::Impl : QObject
{
    // The Once replies are used up first, in the order they were added; after that Lasting
    // answers, if it is set.
    struct Rule
    {
        QList<QByteArray> Once;
        std::optional<QByteArray> Lasting;
    };
    // With Split set, the bytes go out one per write with GapMs between them, so the client meets
    // a reply in pieces.
    struct Out
    {
        QByteArray Bytes;
        bool Split = false;
        int GapMs = 0;
    };
    enum class Mode { None, Passive, Active };

    QTcpServer Listener;
    QTcpSocket* Control = nullptr;
    int Connections = 0;
    // How many connections WaitForClient has already reported, so that each successful call
    // accounts for one client.
    int Reported = 0;
    QByteArray Banner = "220 fake ready\r\n";
    QByteArray LineBuffer;
    QList<QByteArray> Commands;
    // Index of the command NextCommand returns next; Commands itself is not shortened by reading.
    qsizetype Cursor = 0;
    QByteArray ControlBytes;

    QHash<QByteArray, Rule> Rules;
    // While this is null, a command that nothing else handles gets no reply.
    QByteArray DefaultReply;
    bool CloseAfterQuit = true;

    // Control output goes through a queue so split and whole writes keep their order.
    QList<Out> Queue;
    // True while a timer owns the next step of the queue.
    bool GapPending = false;
    bool CloseWhenDrained = false;
    bool SplitReplies = false;
    int SplitGapMs = 2;

    bool PassiveEnabled = true;
    QByteArray PasvFormat = "227 Entering Passive Mode (127,0,0,1,{p1},{p2})\r\n";
    bool ExtendedPassiveEnabled = true;
    QByteArray EpsvFormat = "229 Entering Extended Passive Mode (|||{port}|)\r\n";
    QList<QByteArray> Features;
    QHostAddress ListenAddr = QHostAddress(QHostAddress::LocalHost);
    QTcpServer* PasvServer = nullptr;
    QTcpSocket* PasvConn = nullptr; // accepted before the transfer command came
    Mode DataMode = Mode::None;
    QHostAddress PortAddr;
    quint16 PortPortNo = 0;
    // The last REST argument, or -1 if it was not a number. It outlives the transfer, so
    // RestOffset can still report it.
    qint64 Rest = -1;
    // Set when a scripted 350 answered REST, and spent by the next transfer command, even one that
    // is then refused.
    bool RestAccepted = false;

    QHash<QByteArray, DownloadPlan> Downloads;
    QHash<QByteArray, UploadPlan> Uploads;
    QByteArray Uploaded;
    // Set when the data connection closes in OnDataClosed; it stays false when the plan's
    // CloseAfterBytes cuts the upload.
    bool UploadClosed = false;
    // The size of each file uploaded whole (STOR, APPE), for SIZE.
    QHash<QByteArray, qint64> StoredSizes;
    QByteArray UploadName;
    qint64 UploadBase = 0; // what the file held before this upload's bytes
    // Counts transfers whose data connection ended, including ones cut short, but not those
    // abandoned through DropTransfer.
    int Done = 0;

    // The transfer in progress. Every callback captures XferId and does nothing once it changed.
    int XferId = 0;
    bool XferUpload = false;
    bool WaitingPassive = false;
    DownloadPlan Down;
    UploadPlan Up;
    QByteArray Payload;
    qint64 Sent = 0;
    // A chunk has been written but its buffer has not been seen empty yet.
    bool AwaitingFlush = false;
    QTcpSocket* Data = nullptr;
    // Data keeps pointing at the socket after it closes, until DropTransfer, so this flag tells
    // whether it is still usable.
    bool DataClosed = false;
    bool FinalSent = false;

    Impl()
    {
        QObject::connect(&Listener, &QTcpServer::newConnection, this, [this] { OnNewControl(); });
    }

    ~Impl() override
    {
        // Sockets going away below must not call back into members already destroyed.
        DropTransfer();
        ClosePassive();
        if (Control)
            Control->disconnect(this);
        Listener.disconnect(this);
    }

    // ---- control connection ----

    void OnNewControl()
    {
        while (QTcpSocket* s = Listener.nextPendingConnection()) {
            // The newest client wins. Disconnecting the old socket before the abort keeps its
            // signals from reaching this object. Rules, plans, recorded commands and stored sizes
            // survive, so a script carries on across a reconnect.
            if (Control) {
                Control->disconnect(this);
                Control->abort();
                Control->deleteLater();
            }
            // A client back after a drop finds what had arrived of its
            // upload kept, as a real server keeps it.
            if (Data && XferUpload && !DataClosed)
                KeepUploaded();
            // Has to follow KeepUploaded, because it aborts the data socket and clears the pointer
            // that KeepUploaded reads.
            DropTransfer();
            ClosePassive();
            DataMode = Mode::None;
            RestAccepted = false;
            // GapPending is left as it is: if its timer is still running, that timer will drain
            // the new client's queue.
            Queue.clear();
            CloseWhenDrained = false;
            LineBuffer.clear();
            Control = s;
            ++Connections;
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, s] { OnControlRead(s); });
            if (!Banner.isEmpty())
                Reply(Banner);
        }
    }

    void OnControlRead(QTcpSocket* s)
    {
        if (s != Control)
            return;
        const QByteArray bytes = s->readAll();
        ControlBytes += bytes;
        LineBuffer += bytes;
        qsizetype end;
        // TCP does not keep line boundaries. If "NOOP\r\nQU" arrives, NOOP is handled and "QU"
        // waits in LineBuffer for the rest. A bare \n also ends a line.
        while ((end = LineBuffer.indexOf('\n')) >= 0) {
            QByteArray line = LineBuffer.left(end);
            LineBuffer.remove(0, end + 1);
            if (line.endsWith('\r'))
                line.chop(1);
            Commands.append(line);
            HandleCommand(line);
        }
    }

    void Enqueue(const QByteArray& bytes, bool split, int gapMs)
    {
        // An empty reply in a rule or plan therefore means silence.
        if (bytes.isEmpty())
            return;
        Queue.append(Out{bytes, split, gapMs});
        Drain();
    }

    void Reply(const QByteArray& bytes) { Enqueue(bytes, SplitReplies, SplitGapMs); }

    // Writes whole entries at once, but one byte of a split entry per call, then leaves the rest
    // to a timer. Enqueue, the timer and the code that asks for a close all call it, so it must
    // cope with an empty queue.
    void Drain()
    {
        // Without this, a reply queued during a gap would push the next byte out early and start a
        // second timer.
        if (GapPending)
            return;
        while (!Queue.isEmpty()) {
            // Dropping the queue here lets OutputIdle become true, so SendSplit does not wait out
            // its whole limit on a client that has gone.
            if (!Control || Control->state() != QAbstractSocket::ConnectedState) {
                Queue.clear();
                break;
            }
            Out& out = Queue.first();
            if (!out.Split) {
                Control->write(out.Bytes);
                Control->flush();
                Queue.removeFirst();
                continue;
            }
            Control->write(out.Bytes.left(1));
            Control->flush();
            out.Bytes.remove(0, 1);
            const int gap = out.GapMs;
            if (out.Bytes.isEmpty())
                Queue.removeFirst();
            // Let the event loop run before the next byte so the peer reads each byte alone.
            GapPending = true;
            QTimer::singleShot(gap, this, [this] {
                GapPending = false;
                Drain();
            });
            return;
        }
        // Reached once the queue is empty. After the last byte of a split reply, that happens one
        // gap later, when the timer calls Drain again.
        if (CloseWhenDrained && Control) {
            CloseWhenDrained = false;
            Control->disconnectFromHost();
        }
    }

    bool OutputIdle() const
    {
        return Queue.isEmpty() && !GapPending && (!Control || Control->bytesToWrite() == 0);
    }

    // ---- rules ----

    bool TakeRule(const QByteArray& key, QByteArray* reply)
    {
        auto it = Rules.find(key);
        if (it == Rules.end())
            return false;
        if (!it->Once.isEmpty()) {
            *reply = it->Once.takeFirst();
        } else if (it->Lasting) {
            *reply = *it->Lasting;
        } else {
            return false;
        }
        // A spent rule is removed, so the next such command falls through to a less specific rule
        // or to the built-in answer.
        if (it->Once.isEmpty() && !it->Lasting)
            Rules.erase(it);
        return true;
    }

    // Points at the owner's hook instead of copying it, so a hook assigned after construction is
    // seen. Returning true means the hook has dealt with the command.
    std::function<bool(const QByteArray&)>* OnCommand = nullptr;

    void HandleCommand(const QByteArray& raw)
    {
        const QByteArray line = WithoutTelnetPrefix(raw);
        const qsizetype sp = line.indexOf(' ');
        // "retr a b" gives the verb "RETR" and the argument "a b"; further spaces stay in the
        // argument.
        const QByteArray verb = (sp < 0 ? line : line.left(sp)).toUpper();
        const QByteArray arg = sp < 0 ? QByteArray() : line.mid(sp + 1);

        // The effects of PORT, EPRT, REST and ABOR are applied before the hook and the rules, so
        // the address and offset are recorded and the transfer is dropped whoever writes the
        // reply.
        if (verb == "PORT")
            ParsePort(arg);
        if (verb == "EPRT")
            ParseEprt(arg);
        if (verb == "REST") {
            bool ok = false;
            const qint64 v = arg.trimmed().toLongLong(&ok);
            Rest = ok ? v : -1;
            RestAccepted = false;
        }
        if (verb == "ABOR")
            DropTransfer();
        if (OnCommand && *OnCommand && (*OnCommand)(raw))
            return;

        QByteArray reply;
        // A rule for "CWD /a" beats one for "CWD". Since || stops at the first match, the verb's
        // once replies are not used up when the whole line matched.
        if (TakeRule(line, &reply) || TakeRule(verb, &reply)) {
            if (verb == "REST")
                RestAccepted = Rest >= 0 && reply.startsWith("350");
            // A scripted refusal of PORT also cancels the mode of an earlier PASV, so a planned
            // transfer that follows gets 425. A 2xx reply counts only if the address could be
            // parsed.
            if (verb == "PORT" || verb == "EPRT")
                DataMode = reply.startsWith('2') && !PortAddr.isNull() ? Mode::Active : Mode::None;
            Reply(reply);
        } else if (verb == "PASV" && PassiveEnabled) {
            StartPassive(PasvFormat);
        } else if (verb == "EPSV" && PassiveEnabled) {
            if (ExtendedPassiveEnabled)
                StartPassive(EpsvFormat);
            else
                Reply("500 'EPSV': command not understood\r\n");
        } else if (verb == "FEAT") {
            if (Features.isEmpty()) {
                Reply("500 'FEAT': command not understood\r\n");
            } else {
                QByteArray text = "211-Features:\r\n";
                for (const QByteArray& f : std::as_const(Features))
                    text += " " + f + "\r\n";
                Reply(text + "211 End\r\n");
            }
        } else if (verb == "PORT" || verb == "EPRT") {
            if (PortAddr.isNull()) {
                Reply("501 Bad PORT argument\r\n");
            } else {
                DataMode = Mode::Active;
                Reply("200 PORT command successful\r\n");
            }
        } else if (IsOneOf(verb, kDownloadVerbs)) {
            StartDownload(line, verb);
        } else if (IsOneOf(verb, kUploadVerbs)) {
            StartUpload(line, verb);
        } else if (verb == "SIZE") {
            ReplySize(arg);
        } else if (!DefaultReply.isNull()) {
            Reply(DefaultReply);
        }

        if (verb == "QUIT" && CloseAfterQuit) {
            // A reply written whole has already emptied the queue, so Drain must run again to see
            // the flag. During a split reply it returns at once and the gap timer closes later.
            CloseWhenDrained = true;
            Drain();
        }
    }

    // EPRT |1|a.b.c.d|port| or |2|ipv6|port| (any delimiter).
    void ParseEprt(const QByteArray& arg)
    {
        // Cleared first, so a malformed argument leaves a null address, which HandleCommand takes
        // as failure.
        PortAddr = QHostAddress();
        PortPortNo = 0;
        const QByteArray a = arg.trimmed();
        // Also keeps a.at(0) below from reading an empty array.
        if (a.size() < 7)
            return;
        const QList<QByteArray> parts = a.split(a.at(0));
        if (parts.size() != 5 || (parts[1] != "1" && parts[1] != "2"))
            return;
        bool ok = false;
        const int port = parts[3].toInt(&ok);
        const QHostAddress addr(QString::fromLatin1(parts[2]));
        if (!ok || port < 1 || port > 65535 || addr.isNull())
            return;
        PortAddr = addr;
        PortPortNo = quint16(port);
    }

    void ParsePort(const QByteArray& arg)
    {
        PortAddr = QHostAddress();
        PortPortNo = 0;
        const QList<QByteArray> parts = arg.trimmed().split(',');
        if (parts.size() != 6)
            return;
        int n[6];
        for (int i = 0; i < 6; ++i) {
            bool ok = false;
            n[i] = parts[i].trimmed().toInt(&ok);
            if (!ok || n[i] < 0 || n[i] > 255)
                return;
        }
        PortAddr = QHostAddress(quint32(n[0]) << 24 | quint32(n[1]) << 16 | quint32(n[2]) << 8 |
                                quint32(n[3]));
        // The port comes high byte first: "127,0,0,1,19,137" gives 19 * 256 + 137 = 5001.
        PortPortNo = quint16(n[4] << 8 | n[5]);
    }

    // ---- data connections ----

    void ClosePassive()
    {
        if (PasvServer) {
            PasvServer->close();
            PasvServer->deleteLater();
            PasvServer = nullptr;
        }
        if (PasvConn) {
            PasvConn->abort();
            PasvConn->deleteLater();
            PasvConn = nullptr;
        }
    }

    void StartPassive(const QByteArray& format)
    {
        // A second PASV or EPSV replaces the first, along with any connection it had accepted.
        ClosePassive();
        PasvServer = new QTcpServer(this);
        if (!PasvServer->listen(ListenAddr, 0)) {
            Reply("425 Cannot listen\r\n");
            ClosePassive();
            return;
        }
        // Captured so the handler can tell whether its listener is still the current one; a
        // connection from a replaced listener is aborted.
        QTcpServer* server = PasvServer;
        QObject::connect(server, &QTcpServer::newConnection, this, [this, server] {
            while (QTcpSocket* s = server->nextPendingConnection()) {
                // An accepted socket is a child of its server, which is deleted as soon as a
                // transfer starts, so it needs another parent to outlive it.
                s->setParent(this);
                // The client may connect before or after its transfer command. A waiting transfer
                // takes the socket at once; otherwise the first one is held in PasvConn for
                // OpenData, and extra ones are aborted.
                if (server == PasvServer && WaitingPassive && !Data) {
                    WaitingPassive = false;
                    DataUp(s);
                } else if (server == PasvServer && !PasvConn) {
                    PasvConn = s;
                } else {
                    s->abort();
                    s->deleteLater();
                }
            }
        });
        DataMode = Mode::Passive;
        const quint16 port = PasvServer->serverPort();
        QByteArray text = format;
        // Port 50000 gives {p1} = 195 and {p2} = 80, as 195 * 256 + 80 = 50000. A format without
        // placeholders goes out as it stands, and the address in it is not derived from
        // ListenAddr.
        text.replace("{port}", QByteArray::number(port));
        text.replace("{p1}", QByteArray::number(port >> 8));
        text.replace("{p2}", QByteArray::number(port & 0xFF));
        Reply(text);
    }

    template <typename Plan>
    const Plan* FindPlan(const QHash<QByteArray, Plan>& plans, const QByteArray& line,
                         const QByteArray& verb)
    {
        // The exact line wins over the verb, and the verb over the default plan. The result points
        // into the hash, so callers copy the plan before they start the transfer.
        for (const QByteArray& key : {line, verb, QByteArray("")}) {
            auto it = plans.constFind(key);
            if (it != plans.constEnd())
                return &*it;
        }
        return nullptr;
    }

    void BeginTransfer(bool upload)
    {
        // Changes XferId, which silences timers and callbacks of the previous transfer. The
        // passive side is left alone, because OpenData is about to need it.
        DropTransfer();
        XferUpload = upload;
        Sent = 0;
        AwaitingFlush = false;
        DataClosed = false;
        FinalSent = false;
    }

    void StartDownload(const QByteArray& line, const QByteArray& verb)
    {
        const bool rest = RestAccepted;
        RestAccepted = false;
        const DownloadPlan* plan = FindPlan(Downloads, line, verb);
        // A missing plan is answered with 550 before the data mode is looked at, so it wins over
        // 425.
        if (!plan) {
            ForgetDataMode();
            Reply("550 No such file\r\n");
            return;
        }
        if (DataMode == Mode::None) {
            Reply("425 Use PORT or PASV first\r\n");
            return;
        }
        BeginTransfer(false);
        Down = *plan;
        Payload = Down.Payload;
        if (verb == "RETR" && rest && Rest > 0)
            Payload = Payload.mid(qMin(Rest, qint64(Payload.size())));
        // The opening reply has to be queued first: if the client is already connected, OpenData
        // can start sending, or even queue the final reply, before it returns.
        Reply(Down.FirstReply);
        OpenData();
    }

    // The rest of an upload's bytes, and the size the file has now, for SIZE.
    void KeepUploaded()
    {
        Uploaded += Data->readAll();
        // Five bytes appended to a 10-byte file give 15, and six bytes stored after REST 4 give
        // 10.
        StoredSizes[UploadName] = UploadBase + Uploaded.size();
    }

    // SIZE: what the last whole upload of the name left, else the payload a
    // download of it would send.
    void ReplySize(const QByteArray& name)
    {
        if (StoredSizes.contains(name)) {
            Reply("213 " + QByteArray::number(StoredSizes.value(name)) + "\r\n");
            return;
        }
        // FindPlan falls back to the default plan, so once one is set any name has a size.
        const DownloadPlan* plan = FindPlan(Downloads, "RETR " + name, QByteArray("RETR"));
        if (plan)
            Reply("213 " + QByteArray::number(plan->Payload.size()) + "\r\n");
        else
            Reply("550 No such file\r\n");
    }

    void StartUpload(const QByteArray& line, const QByteArray& verb)
    {
        const bool rest = RestAccepted && verb == "STOR" && Rest > 0;
        // Skips the verb and one space; a bare STOU gives an empty name.
        UploadName = line.mid(verb.size() + 1);
        UploadBase = verb == "APPE" ? StoredSizes.value(UploadName, 0) : rest ? Rest : 0;
        RestAccepted = false;
        const UploadPlan* found = FindPlan(Uploads, line, verb);
        // Unlike a download, an upload without a plan is accepted and runs on a
        // default-constructed one.
        const UploadPlan plan = found ? *found : UploadPlan{};
        if (!plan.ErrorReply.isEmpty()) {
            ForgetDataMode();
            Reply(plan.ErrorReply);
            return;
        }
        if (DataMode == Mode::None) {
            Reply("425 Use PORT or PASV first\r\n");
            return;
        }
        BeginTransfer(true);
        Up = plan;
        Uploaded.clear();
        UploadClosed = false;
        Reply(Up.FirstReply);
        OpenData();
    }

    // A PASV or PORT serves one transfer command, also one that fails.
    void ForgetDataMode()
    {
        DataMode = Mode::None;
        ClosePassive();
    }

    void OpenData()
    {
        const Mode mode = DataMode;
        // Used up here, so the next transfer needs its own PASV or PORT. The local copy still says
        // which way to connect.
        DataMode = Mode::None;
        if (mode == Mode::Passive) {
            if (PasvConn) {
                QTcpSocket* s = PasvConn;
                PasvConn = nullptr;
                DataUp(s);
            } else {
                WaitingPassive = true;
            }
            return;
        }
        const int id = XferId;
        auto* s = new QTcpSocket(this);
        QObject::connect(s, &QTcpSocket::connected, this, [this, s, id] {
            if (id == XferId)
                DataUp(s);
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, this, [this, s, id] {
            // Once the socket carries the transfer, its errors are left to the disconnected
            // handler; a 425 then would be a second answer.
            if (id != XferId || Data == s)
                return;
            s->deleteLater();
            Reply("425 Can't open data connection\r\n");
        });
        s->connectToHost(PortAddr, PortPortNo);
    }

    void DataUp(QTcpSocket* s)
    {
        const int id = XferId;
        Data = s;
        // This can run inside the listener's own newConnection signal, so the listener is deleted
        // later, not on the spot. Clearing PasvServer also makes that handler turn away further
        // connections.
        if (PasvServer) {
            PasvServer->close();
            PasvServer->deleteLater();
            PasvServer = nullptr;
        }
        QObject::connect(s, &QTcpSocket::disconnected, this, [this, id] {
            if (id == XferId)
                OnDataClosed();
        });
        if (XferUpload) {
            QObject::connect(s, &QTcpSocket::readyRead, this, [this, id] {
                if (id == XferId)
                    OnUploadRead();
            });
            if (Up.FinalAfterBytes == 0)
                SendFinal();
            // A socket held in PasvConn may have received data, or been closed by the client,
            // before the handlers above were connected. Those signals will not come again, so both
            // cases are checked by hand.
            OnUploadRead();
            if (id == XferId && Data && Data->state() == QAbstractSocket::UnconnectedState)
                OnDataClosed();
            return;
        }
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] { s->readAll(); });
        QObject::connect(s, &QTcpSocket::bytesWritten, this, [this, id] {
            if (id == XferId)
                OnWritten();
        });
        if (Down.FinalOnDataUp)
            SendFinal();
        if (Down.DelayMs > 0)
            QTimer::singleShot(Down.DelayMs, this, [this, id] {
                if (id == XferId)
                    SendMore();
            });
        else
            SendMore();
    }

    qint64 SendLimit() const
    {
        // With 100 bytes of payload, StallAfter 30 gives 30 and a negative value gives 100.
        // StallAfter 500 also gives 100, but SendMore then still leaves the connection open
        // instead of finishing.
        return Down.StallAfter >= 0 ? qMin(Down.StallAfter, qint64(Payload.size()))
                                    : qint64(Payload.size());
    }

    void SendMore()
    {
        if (!Data || DataClosed)
            return;
        const qint64 limit = SendLimit();
        if (Sent >= limit) {
            if (Down.StallAfter < 0)
                FinishDownload();
            return; // stalled: nothing more, ever
        }
        // A limit of 10 with ChunkSize 4 sends 4, 4 and 2 bytes.
        const qint64 n = Down.ChunkSize > 0 ? qMin(qint64(Down.ChunkSize), limit - Sent)
                                            : limit - Sent;
        // OnWritten is called both by the bytesWritten signal and directly below; the flag lets
        // just one of the calls schedule the next chunk. Sent is raised before the flush so that
        // OnWritten works from the new position.
        AwaitingFlush = true;
        Data->write(Payload.constData() + Sent, n);
        Sent += n;
        Data->flush();
        OnWritten();
    }

    void OnWritten()
    {
        if (!AwaitingFlush || !Data || Data->bytesToWrite() > 0)
            return;
        AwaitingFlush = false;
        const int id = XferId;
        // The delay applies between chunks, not after the last, so it does not hold up the end of
        // the transfer.
        const int delay = Down.ChunkSize > 0 && Sent < SendLimit() ? Down.ChunkDelayMs : 0;
        // Going through the timer even at zero delay avoids recursion and lets the event loop
        // handle control commands, such as ABOR, between chunks.
        QTimer::singleShot(delay, this, [this, id] {
            if (id == XferId)
                SendMore();
        });
    }

    void FinishDownload()
    {
        const int id = XferId;
        // GapMs separates the final reply and the close in either order: here the reply goes
        // first, while in the other branch OnDataClosed waits and then replies.
        if (Down.FinalBeforeClose) {
            SendFinal();
            QTimer::singleShot(Down.GapMs, this, [this, id] {
                if (id == XferId && Data)
                    CloseData();
            });
        } else {
            CloseData();
        }
    }

    void CloseData()
    {
        Data->disconnectFromHost();
        // The socket may already be closed at this point. If its signal has run OnDataClosed too,
        // DataClosed makes the second call do nothing.
        if (Data && Data->state() == QAbstractSocket::UnconnectedState)
            OnDataClosed();
    }

    void OnUploadRead()
    {
        if (!Data || DataClosed)
            return;
        Uploaded += Data->readAll();
        // Thresholds count all bytes so far and a negative one is off. With FinalAfterBytes 10 and
        // two reads of 6, the reply goes out after the second, at 12.
        if (Up.FinalAfterBytes >= 0 && Uploaded.size() >= Up.FinalAfterBytes)
            SendFinal();
        if (Up.CloseAfterBytes >= 0 && Uploaded.size() >= Up.CloseAfterBytes) {
            // The server is the one closing here, so OnDataClosed is kept from running: Done is
            // raised by hand, and neither UploadClosed nor the stored size is updated.
            DataClosed = true;
            Data->disconnect(this);
            Data->abort();
            ++Done;
            SendFinal();
        }
    }

    void OnDataClosed()
    {
        if (DataClosed)
            return;
        if (XferUpload) {
            // Bytes that arrived together with the close are still in the socket and have to be
            // read before the size is recorded.
            KeepUploaded();
            UploadClosed = true;
        }
        DataClosed = true;
        ++Done;
        if (XferUpload) {
            SendFinal();
            return;
        }
        // A download the client cut short gets only the reply its plan names.
        if (Sent < Payload.size()) {
            if (!Down.CutShortReply.isEmpty() && !FinalSent) {
                FinalSent = true;
                Reply(Down.CutShortReply);
            }
            return;
        }
        if (Down.FinalBeforeClose)
            return;
        const int id = XferId;
        if (Down.GapMs > 0)
            QTimer::singleShot(Down.GapMs, this, [this, id] {
                if (id == XferId)
                    SendFinal();
            });
        else
            SendFinal();
    }

    void SendFinal()
    {
        // Several paths may ask for the final reply, for instance on data up and again after the
        // close; the first one wins. An empty FinalReply still counts as sent.
        if (FinalSent)
            return;
        FinalSent = true;
        Reply(XferUpload ? Up.FinalReply : Down.FinalReply);
        if (XferUpload ? Up.CloseControlAfterFinal : Down.CloseControlAfterFinal) {
            CloseWhenDrained = true;
            Drain();
        }
    }

    void DropTransfer()
    {
        // Ends a transfer silently: no final reply is sent and Done is not raised. The new id
        // disables pending timers, and disconnecting before the abort keeps the closing signal
        // from reaching OnDataClosed.
        ++XferId;
        WaitingPassive = false;
        if (Data) {
            Data->disconnect(this);
            Data->abort();
            Data->deleteLater();
            Data = nullptr;
        }
    }
};

FakeFtpServer::FakeFtpServer() : d(std::make_unique<Impl>())
{
    d->OnCommand = &OnCommand;
}

FakeFtpServer::~FakeFtpServer() = default;

bool FakeFtpServer::Start()
{
    return d->Listener.listen(QHostAddress(QHostAddress::LocalHost), 0);
}

quint16 FakeFtpServer::Port() const { return d->Listener.serverPort(); }

void FakeFtpServer::SetBanner(const QByteArray& raw) { d->Banner = raw; }

bool FakeFtpServer::WaitForClient(int ms)
{
    // If two clients connect before the first call, two calls return at once and a third waits.
    if (!PumpUntil([this] { return d->Connections > d->Reported; }, ms))
        return false;
    ++d->Reported;
    return true;
}

int FakeFtpServer::ConnectionCount() const { return d->Connections; }

bool FakeFtpServer::Send(const QByteArray& raw)
{
    if (ClientClosed())
        return false;
    // Goes out whole whatever SetSplitReplies says, but still behind replies already queued.
    d->Enqueue(raw, false, 0);
    return true;
}

bool FakeFtpServer::SendSplit(const QByteArray& raw, int gapMs)
{
    if (ClientClosed())
        return false;
    d->Enqueue(raw, true, gapMs);
    // The limit grows with the work: 20 bytes with a gap of 10 ms allow 5000 + 20 * 15 * 2 = 5600
    // ms. A client that leaves midway empties the queue, hence the second check of ClientClosed.
    const int limit = 5000 + int(raw.size()) * (gapMs + 5) * 2;
    return PumpUntil([this] { return d->OutputIdle(); }, limit) && !ClientClosed();
}

void FakeFtpServer::SetSplitReplies(bool on, int gapMs)
{
    d->SplitReplies = on;
    d->SplitGapMs = gapMs;
}

void FakeFtpServer::CloseControl()
{
    if (!d->Control)
        return;
    // Replies still queued are sent before the connection closes.
    d->CloseWhenDrained = true;
    d->Drain();
}

bool FakeFtpServer::ClientClosed() const
{
    // Also true before the first client has connected, so Send fails then and WaitForClientClosed
    // has nothing to wait for.
    return !d->Control || d->Control->state() == QAbstractSocket::UnconnectedState;
}

bool FakeFtpServer::WaitForClientClosed(int ms)
{
    return PumpUntil([this] { return ClientClosed(); }, ms);
}

QList<QByteArray> FakeFtpServer::Commands() const { return d->Commands; }

QByteArray FakeFtpServer::NextCommand(int ms)
{
    if (!PumpUntil([this] { return d->Cursor < d->Commands.size(); }, ms))
        return QByteArray();
    return d->Commands.at(d->Cursor++);
}

QByteArray FakeFtpServer::ControlBytes() const { return d->ControlBytes; }

void FakeFtpServer::AddReply(const QByteArray& key, const QByteArray& reply, bool once)
{
    // Once replies pile up in order, while a lasting reply replaces the previous one; a key can
    // have both.
    Impl::Rule& rule = d->Rules[NormalKey(key)];
    if (once)
        rule.Once.append(reply);
    else
        rule.Lasting = reply;
}

void FakeFtpServer::RemoveReply(const QByteArray& key) { d->Rules.remove(NormalKey(key)); }

void FakeFtpServer::SetDefaultReply(const QByteArray& reply) { d->DefaultReply = reply; }

// REST is not among these, so a test of resuming has to add its own 350 reply before an offset
// takes effect.
void FakeFtpServer::AddLoginReplies()
{
    AddReply("USER", "331 Password required\r\n");
    AddReply("PASS", "230 Logged in\r\n");
    AddReply("SYST", "215 UNIX Type: L8\r\n");
    AddReply("TYPE", "200 Type set\r\n");
    AddReply("PWD", "257 \"/\" is the current directory\r\n");
    AddReply("CWD", "250 Directory changed\r\n");
    AddReply("CDUP", "250 Directory changed\r\n");
    AddReply("NOOP", "200 OK\r\n");
    AddReply("MODE", "200 Mode set\r\n");
    AddReply("STRU", "200 Structure set\r\n");
    AddReply("QUIT", "221 Goodbye\r\n");
}

void FakeFtpServer::SetCloseAfterQuit(bool on) { d->CloseAfterQuit = on; }

void FakeFtpServer::SetPassiveEnabled(bool on) { d->PassiveEnabled = on; }

void FakeFtpServer::SetPasvReply(const QByteArray& format) { d->PasvFormat = format; }

void FakeFtpServer::SetExtendedPassiveEnabled(bool on) { d->ExtendedPassiveEnabled = on; }

void FakeFtpServer::SetEpsvReply(const QByteArray& format) { d->EpsvFormat = format; }

void FakeFtpServer::SetFeatures(const QList<QByteArray>& features) { d->Features = features; }

QHostAddress FakeFtpServer::PortAddress() const { return d->PortAddr; }

quint16 FakeFtpServer::PortPort() const { return d->PortPortNo; }

qint64 FakeFtpServer::RestOffset() const { return d->Rest; }

void FakeFtpServer::SetDownloadPlan(const DownloadPlan& plan) { d->Downloads[""] = plan; }

void FakeFtpServer::SetDownloadPlan(const QByteArray& key, const DownloadPlan& plan)
{
    d->Downloads[NormalKey(key)] = plan;
}

void FakeFtpServer::ClearDownloadPlans() { d->Downloads.clear(); }

void FakeFtpServer::SetUploadPlan(const UploadPlan& plan) { d->Uploads[""] = plan; }

void FakeFtpServer::SetUploadPlan(const QByteArray& key, const UploadPlan& plan)
{
    d->Uploads[NormalKey(key)] = plan;
}

QByteArray FakeFtpServer::UploadedData() const { return d->Uploaded; }

bool FakeFtpServer::UploadFinished() const { return d->UploadClosed; }

int FakeFtpServer::TransfersDone() const { return d->Done; }

// Connects to the port the client announced, from an address of the test's choosing, and tells
// whether the client still holds that connection after holdMs.
bool FakeFtpServer::ConnectThirdParty(const QByteArray& payload, int holdMs,
                                      const QHostAddress& from)
{
    if (d->PortAddr.isNull())
        return false;
    QTcpSocket s;
    // Binding before connecting fixes the source address the client will see.
    if (!s.bind(from, 0)) {
        qWarning("ConnectThirdParty: cannot bind to %s", qPrintable(from.toString()));
        return false;
    }
    s.connectToHost(d->PortAddr, d->PortPortNo);
    PumpUntil([&s] {
        return s.state() == QAbstractSocket::ConnectedState ||
               s.state() == QAbstractSocket::UnconnectedState;
    }, 3000);
    if (s.state() != QAbstractSocket::ConnectedState)
        return false;
    if (!payload.isEmpty()) {
        s.write(payload);
        s.flush();
    }
    // Ends early if the client closes the connection; running out the full time means it was kept.
    PumpUntil([&s] { return s.state() != QAbstractSocket::ConnectedState; }, holdMs);
    const bool kept = s.state() == QAbstractSocket::ConnectedState;
    s.abort();
    return kept;
}
