#include "Ftpcli.h"

#include "Clock.h"
#include "FtpTime.h"
#include "LocalStream.h"
#include "NameCodec.h"
#include "WSocket.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

#include <cstring>
#include <utility>

namespace {

constexpr qint64 DataRcvSize = 2048;
constexpr qint64 DataSendSize = 1514;

constexpr int ExitReady = 0x52454459;
constexpr int ExitTimer = 0x54494D45;

const QString PassMask = "****";

qint64 Now() { return TClock::Instance().TickMs(); }

// The time in an MDTM reply ("213 20261216003000").
QDateTime ReplyTime(const QString& reply)
{
    qsizetype p = 0;
    while (p < reply.size() && reply.at(p).isDigit())
        ++p;
    while (p < reply.size() && reply.at(p) == QChar(' '))
        ++p;
    return ParseFtpTime(QStringView(reply).mid(p));
}

bool HoldsLineBreak(const QString& s) { return s.contains(QChar('\r')) || s.contains(QChar('\n')); }

TLocalStream::Lock LockFor(TFtpShareMode m, bool writing)
{
    switch (m) {
    case ftpShareExclusive:
    case ftpShareDenyRead:
        return TLocalStream::LockExclusive;
    case ftpShareDenyWrite:
        return writing ? TLocalStream::LockExclusive : TLocalStream::LockShared;
    default:
        return TLocalStream::LockNone;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and properties

TCustomFtpCli::TCustomFtpCli(QObject* parent)
    : QObject(parent)
{
    m_control = new TWSocket(this);
    m_data = new TWSocket(this);
    m_control->OnSessionConnected = [this](TWSocket&, int e) { Guard([&] { ControlSessionConnected(e); }); };
    m_control->OnDataAvailable = [this](TWSocket&, int e) { Guard([&] { ControlDataAvailable(e); }); };
    m_control->OnSessionClosed = [this](TWSocket&, int e) { Guard([&] { ControlSessionClosed(e); }); };
    m_control->OnDnsLookupDone = [this](TWSocket&, int e) { Guard([&] { ControlDnsLookupDone(e); }); };
    m_control->OnTlsDone = [this](TWSocket&, int e) { Guard([&] { ControlTlsDone(e); }); };
    m_control->OnSslErrors = [this](TWSocket& s, const QList<QSslError>& errors, bool& ignore) {
        Guard([&] { ControlCertificate(s, errors, ignore); });
    };
    m_data->OnSslErrors = [this](TWSocket& s, const QList<QSslError>&, bool& ignore) {
        Guard([&] { DataCertificate(s, ignore); });
    };
    m_okCodes.fill(0);
    m_keepAlive = new QTimer(this);
    m_keepAlive->setSingleShot(true);
    connect(m_keepAlive, &QTimer::timeout, this, [this] { Guard([&] { KeepAliveTick(); }); });
}

TCustomFtpCli::~TCustomFtpCli()
{
    m_control->OnSessionClosed = nullptr;
    m_control->OnDataAvailable = nullptr;
    UnbindData();
    m_stream.reset();
}

void TCustomFtpCli::SetConnectionType(TFtpConnectionType v)
{
    if (m_sessionOpen) {
        HandleError("FTP component connected");
        return;
    }
    for (TWSocket* s : {m_control, m_data}) {
        switch (v) {
        case ftpSocks4:
        case ftpSocks4A:
        case ftpSocks5:
            s->SetSocksEnabled(true);
            s->SetSocksLevel(v == ftpSocks4 ? "4" : v == ftpSocks4A ? "4A" : "5");
            s->SetSocksAuthentication(socksAuthenticateUsercode);
            break;
        default:
            s->SetSocksEnabled(false);
            break;
        }
    }
    switch (v) {
    case ftpProxy:
    case ftpSocks4:
    case ftpSocks4A:
    case ftpSocks5:
        m_connectionType = v;
        m_passive = true;
        break;
    default:
        m_connectionType = ftpDirect;
        break;
    }
}

QString TCustomFtpCli::SocksPassword() const { return m_control->SocksPassword(); }
void TCustomFtpCli::SetSocksPassword(const QString& v)
{
    m_control->SetSocksPassword(v);
    m_data->SetSocksPassword(v);
}
QString TCustomFtpCli::SocksPort() const { return m_control->SocksPort(); }
void TCustomFtpCli::SetSocksPort(const QString& v)
{
    m_control->SetSocksPort(v);
    m_data->SetSocksPort(v);
}
QString TCustomFtpCli::SocksServer() const { return m_control->SocksServer(); }
void TCustomFtpCli::SetSocksServer(const QString& v)
{
    m_control->SetSocksServer(v);
    m_data->SetSocksServer(v);
}
QString TCustomFtpCli::SocksUserCode() const { return m_control->SocksUsercode(); }
void TCustomFtpCli::SetSocksUserCode(const QString& v)
{
    m_control->SetSocksUsercode(v);
    m_data->SetSocksUsercode(v);
}

void TCustomFtpCli::SetPassive(bool v) { m_passive = (m_connectionType == ftpDirect) ? v : true; }

bool TCustomFtpCli::CheckReady()
{
    if (m_state == ftpReady || m_state == ftpInternalReady)
        return true;
    HandleError("FTP not ready");
    return false;
}

bool TCustomFtpCli::Connected() const { return m_control->State() != wsClosed; }

QString TCustomFtpCli::TransferSpeed() const
{
    if (m_xfer.StartTime == 0)
        return QString();
    const qint64 ms = Now() - m_xfer.StartTime;
    if (ms <= 0)
        return QString();
    return QString::number(m_xfer.ByteCount * 1024 / ms);
}

// ---------------------------------------------------------------------------
// Machinery

void TCustomFtpCli::SetState(TFtpState s)
{
    if (s == m_state)
        return;
    m_state = s;
    if (m_state == ftpReady)
        RestartKeepAlive();
    if (OnStateChange)
        OnStateChange(*this);
    if (m_state == ftpReady && m_waitLoop)
        m_waitLoop->exit(ExitReady);
}

void TCustomFtpCli::Guard(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        bool canClose = true;
        if (OnBgException) {
            try {
                OnBgException(*this, e, canClose);
            } catch (...) {
            }
        }
    } catch (...) {
    }
}

void TCustomFtpCli::HandleError(const QString& msg)
{
    m_refused = true;
    m_refusal = msg;
    if (OnError) {
        QString m = msg;
        OnError(*this, m);
        return;
    }
    throw FtpException(msg);
}

bool TCustomFtpCli::CommandSafe(const QString& cmd)
{
    if (!HoldsLineBreak(cmd))
        return true;
    HandleError("Command refused: it holds a line break (CR or LF)");
    return false;
}

void TCustomFtpCli::SetErrorMessage()
{
    if (m_errorMessage.isEmpty())
        m_errorMessage = m_lastResponse;
}

void TCustomFtpCli::SetErrorText(const QString& text)
{
    if (m_errorMessage.isEmpty())
        m_errorMessage = text;
}

void TCustomFtpCli::Display(const QString& line)
{
    if (!OnDisplay)
        return;
    QString m = line;
    OnDisplay(*this, m);
}

bool TCustomFtpCli::SendCommand(const QString& cmd)
{
    QString c = cmd;
    if (OnCommand)
        OnCommand(*this, c);
    if (HoldsLineBreak(c)) {
        Display("! Command refused: it holds a line break (CR or LF)");
        return false;
    }
    if (c.startsWith("PASS ", Qt::CaseInsensitive))
        Display("> " + c.left(5) + PassMask);
    else
        Display("> " + c);
    if (m_keepAlive->isActive())
        RestartKeepAlive();
    if (m_control->State() == wsConnected)
        m_control->SendStr(NameCodec::Encode(c));
    return true;
}

// Sends a command whose step has started; a command that may not go out ends
// the request instead of leaving it waiting for a reply that cannot come.
bool TCustomFtpCli::SendOrFail(const QString& cmd)
{
    if (SendCommand(cmd))
        return true;
    m_next = nullptr;
    m_requestResult = 500;
    m_statusCode = 500;
    SetErrorText("500 Command refused: it holds a line break (CR or LF)");
    TriggerRequestDone(500);
    return false;
}

void TCustomFtpCli::ExecAsync(TFtpRequest rq, TFtpFct fct, const QString& cmd, std::initializer_list<int> okCodes,
                              Handler after)
{
    if (!CheckReady())
        return;
    if (!m_sessionOpen) {
        HandleError("FTP component not connected");
        return;
    }
    if (!CommandSafe(cmd))
        return;
    if (!m_highLevelFlag)
        m_requestType = rq;
    m_okCodes.fill(0);
    int i = 0;
    for (int c : okCodes) {
        if (i >= 16)
            break;
        m_okCodes[size_t(i++)] = c;
    }
    m_requestDoneFlag = false;
    m_requestResult = 0;
    m_next = &TCustomFtpCli::StandardJudge;
    m_doneAsync = after;
    m_lastCmd = fct;
    m_dataStep = false;
    SetState(ftpWaitingResponse);
    SendOrFail(cmd);
}

void TCustomFtpCli::StandardJudge()
{
    Display("< " + m_lastResponse);
    if (m_okCodes[0] != 0) {
        size_t i = 0;
        while (m_okCodes[i] != 0 && m_okCodes[i] != m_statusCode)
            ++i;
        if (m_okCodes[i] != 0) {
            m_requestResult = 0;
        } else {
            m_requestResult = m_statusCode;
            SetErrorMessage();
        }
    } else if (m_statusCode < 500) {
        m_requestResult = 0;
    } else {
        m_requestResult = m_statusCode;
        SetErrorMessage();
    }
    if (m_passive && (m_statusCode == 227 || m_statusCode == 229))
        m_pasvResponse = m_lastResponse;
    if (m_requestResult == 0)
        InterpretReply();
    if (m_doneAsync) {
        Handler h = m_doneAsync;
        m_doneAsync = nullptr;
        (this->*h)();
    } else {
        TriggerRequestDone(m_requestResult);
    }
}

void TCustomFtpCli::InterpretReply()
{
    const QString& r = m_lastResponse;
    int p = 0;
    while (p < r.size() && r.at(p).isDigit())
        ++p;
    switch (m_lastCmd) {
    case ftpFctFeat:
        // Also run when the next request starts: a refused FEAT must not
        // pass for an empty feature list then.
        if (m_statusCode == 211)
            ParseFeatures();
        break;
    case ftpFctMdtm:
        m_remoteModTime = ReplyTime(r);
        break;
    case ftpFctSize: {
        while (p < r.size() && r.at(p) == QChar(' '))
            ++p;
        int q = p;
        while (q < r.size() && r.at(q).isDigit())
            ++q;
        bool ok = false;
        const qint64 n = r.mid(p, q - p).toLongLong(&ok);
        m_sizeResult = ok ? n : 0;
        break;
    }
    case ftpFctCwd:
    case ftpFctMkd:
    case ftpFctPwd:
    case ftpFctCDup: {
        QString dir;
        int q = r.indexOf(QChar('"'), p);
        if (q >= 0) {
            ++q;
            while (q < r.size()) {
                if (r.at(q) == QChar('"')) {
                    if (q + 1 < r.size() && r.at(q + 1) == QChar('"')) {
                        dir.append(QChar('"'));
                        q += 2;
                        continue;
                    }
                    break;
                }
                dir.append(r.at(q));
                ++q;
            }
        }
        m_dirResult = dir;
        break;
    }
    default:
        break;
    }
}

void TCustomFtpCli::TriggerRequestDone(int error)
{
    if (m_requestDoneFlag)
        return;
    m_requestDoneFlag = true;
    if (error == 0 && m_continuation) {
        if (m_state != ftpAbort)
            SetState(ftpInternalReady);
        (this->*m_continuation)();
        return;
    }
    if (error != 0 && TempPartLeft()) {
        RemoveTempPart(error);
        return;
    }
    m_continuation = nullptr;
    m_fctSet = 0;
    m_next = nullptr;
    m_dataStep = false;
    m_listedSize = -1;
    ++m_endSerial;
    for (TWaiter* w : m_waiters)
        if (w->Serial == m_endSerial) {
            w->Ended = true;
            w->Error = quint16(error);
        }
    if (m_waitLoop)
        m_waitLoop->exit(ExitReady);
    ReleaseStream();
    if (m_data->State() != wsClosed)
        CloseData();
    if (m_highLevelFlag && m_savedCode != -1) {
        m_lastResponse = m_savedResponse;
        m_statusCode = m_savedCode;
    }
    m_highLevelFlag = false;
    SetState(ftpReady);
    PostRequestDone(quint16(error));
}

void TCustomFtpCli::PostRequestDone(quint16 error)
{
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            Guard([&] {
                if (OnRequestDone)
                    OnRequestDone(*this, m_requestType, error);
            });
        },
        Qt::QueuedConnection);
}

// ---------------------------------------------------------------------------
// Multi-step requests

void TCustomFtpCli::HighLevelAsync(TFtpRequest rq, std::initializer_list<TFtpFct> steps)
{
    quint64 set = 0;
    for (TFtpFct f : steps)
        set |= quint64(1) << f;
    if (m_sessionOpen && (set & (quint64(1) << ftpFctOpen))) {
        HandleError("FTP component already connected");
        return;
    }
    if (!CheckReady())
        return;
    m_savedCode = -1;
    m_savedResponse.clear();
    m_requestType = rq;
    m_requestResult = 0;
    m_highLevelResult = 0;
    m_fctPrev = ftpFctNone;
    // A file transfer is followed by its size check and the rename from its
    // temporary name, each run when it applies, and keeps the file's time
    // when asked to.
    constexpr quint64 fileSteps = quint64(1) << ftpFctGet | quint64(1) << ftpFctPut | quint64(1) << ftpFctAppend;
    if (set & fileSteps)
        set |= quint64(1) << ftpFctVerify | quint64(1) << ftpFctTempRename;
    if (m_options.Contains(ftpKeepModTime) && (set & fileSteps))
        set |= quint64(1) << ftpFctKeepTime;
    m_fctSet = set;
    m_highLevelFlag = true;
    m_lastResponse.clear();
    m_errorMessage.clear();
    m_xfer.PendingLine.clear();
    NextExecAction();
}

void TCustomFtpCli::NextExecAction()
{
    if (m_state == ftpAbort) {
        m_fctSet = 0;
        m_highLevelResult = 426;
        m_errorMessage = "426 Operation aborted.";
    }
    m_continuation = &TCustomFtpCli::NextExecAction;
    if (m_requestResult != 0) {
        m_highLevelResult = m_requestResult;
        if (InSet(ftpFctQuit) && m_fctPrev != ftpFctQuit)
            m_fctSet = quint64(1) << ftpFctQuit;
        else
            m_fctSet = 0;
    }
    if (m_requestResult == 0)
        InterpretReply();

    static const TFtpFct order[]
        = {ftpFctOpen,     ftpFctUser,    ftpFctPass, ftpFctFeat, ftpFctOpts, ftpFctOptsMlst, ftpFctCwd,
           ftpFctCDup,     ftpFctTypeSet, ftpFctPort, ftpFctRest, ftpFctGet,  ftpFctPut,      ftpFctAppend,
           ftpFctVerify,   ftpFctTempRename,
           ftpFctKeepTime, ftpFctDir,     ftpFctLs,   ftpFctMlsd, ftpFctSyst, ftpFctMkd,      ftpFctRmd,
           ftpFctRenFrom,  ftpFctRenTo,   ftpFctSize, ftpFctDele, ftpFctPwd,  ftpFctQuote,    ftpFctQuit};
    for (TFtpFct f : order) {
        if (!InSet(f))
            continue;
        m_fctSet &= ~(quint64(1) << f);
        if (f == ftpFctPass && !(m_fctPrev != ftpFctUser || m_statusCode == 331))
            continue;
        if (f == ftpFctCwd && m_hostDirName.isEmpty())
            continue;
        if (f == ftpFctGet && !(m_fctPrev == ftpFctRest && m_resumeAt >= 0 && m_statusCode == 350))
            m_resumeAt = 0;
        // An upload starts from ResumeAt only right after a Rest step; a
        // value left over from an earlier request would cut the file short.
        if ((f == ftpFctPut || f == ftpFctAppend) && m_fctPrev != ftpFctRest)
            m_resumeAt = 0;
        if (f == ftpFctOpts && !m_features.Utf8)
            continue;
        if (f == ftpFctOptsMlst && WantedMlstFacts().isEmpty())
            continue;
        if (f == ftpFctKeepTime && !KeepTimeWanted())
            continue;
        if (f == ftpFctVerify && !VerifyWanted())
            continue;
        if (f == ftpFctTempRename && !(m_xfer.Upload && m_xfer.RemoteName != m_hostFileName))
            continue;
        if (f == ftpFctQuit) {
            m_savedResponse = m_lastResponse;
            m_savedCode = m_statusCode;
        }
        RunStep(f);
        return;
    }
    m_continuation = nullptr;
    m_requestDoneFlag = false;
    TriggerRequestDone(m_highLevelResult);
}

void TCustomFtpCli::RunStep(TFtpFct f)
{
    const bool first = (m_fctPrev == ftpFctNone);
    m_fctPrev = f;
    m_refused = false;
    bool threw = false;
    QString thrown;
    try {
        switch (f) {
        case ftpFctOpen:
            OpenAsync();
            break;
        case ftpFctUser:
            UserAsync();
            break;
        case ftpFctPass:
            PassAsync();
            break;
        case ftpFctCwd:
            CwdAsync();
            break;
        case ftpFctCDup:
            CDupAsync();
            break;
        case ftpFctTypeSet:
            TypeSetAsync();
            break;
        case ftpFctPort:
            PortAsync();
            break;
        case ftpFctRest:
            RestAsync();
            break;
        case ftpFctGet:
        case ftpFctDir:
        case ftpFctLs:
        case ftpFctMlsd:
            DownloadStep(f);
            break;
        case ftpFctPut:
            UploadStep(false);
            break;
        case ftpFctAppend:
            UploadStep(true);
            break;
        case ftpFctSyst:
            SystAsync();
            break;
        case ftpFctMkd:
            MkdAsync();
            break;
        case ftpFctRmd:
            RmdAsync();
            break;
        case ftpFctRenFrom:
            RenFromAsync();
            break;
        case ftpFctRenTo:
            RenToAsync();
            break;
        case ftpFctSize:
            SizeAsync();
            break;
        case ftpFctDele:
            DeleAsync();
            break;
        case ftpFctPwd:
            PwdAsync();
            break;
        case ftpFctQuote:
            QuoteAsync();
            break;
        case ftpFctQuit:
            QuitAsync();
            break;
        case ftpFctFeat:
            m_features = TFtpFeatures{};
            m_featLines.clear();
            ExecAsync(ftpFeatAsync, ftpFctFeat, "FEAT", {211});
            break;
        case ftpFctOpts:
            // A server that will not switch is no reason to fail: names are
            // read as UTF-8 (and kept byte for byte) either way.
            SaveBeforeStep();
            ExecAsync(ftpFeatAsync, ftpFctOpts, "OPTS UTF8 ON", {}, &TCustomFtpCli::OptsAfter);
            break;
        case ftpFctOptsMlst:
            SaveBeforeStep();
            ExecAsync(ftpFeatAsync, ftpFctOptsMlst, "OPTS MLST " + WantedMlstFacts(), {}, &TCustomFtpCli::OptsAfter);
            break;
        case ftpFctMdtm:
            MdtmAsync();
            break;
        case ftpFctMfmt:
            MfmtAsync();
            break;
        case ftpFctKeepTime:
            KeepTimeStep();
            break;
        case ftpFctVerify:
            VerifyStep();
            break;
        case ftpFctTempRename:
            TempRenameStep();
            break;
        case ftpFctNone:
            break;
        }
    } catch (const FtpException& e) {
        threw = true;
        thrown = e.Message();
    }
    if (m_refused) {
        if (first) {
            // Nothing went out: the request never started.
            m_highLevelFlag = false;
            m_continuation = nullptr;
            m_fctSet = 0;
        } else {
            // A later step cannot start: end the request instead of leaving
            // it half done with nobody to finish it.
            m_continuation = nullptr;
            m_fctSet = 0;
            SetErrorText(m_refusal);
            m_requestDoneFlag = false;
            TriggerRequestDone(500);
        }
    }
    if (threw)
        throw FtpException(thrown);
}

// ---------------------------------------------------------------------------
// Control connection

void TCustomFtpCli::ControlDnsLookupDone(int error)
{
    if (m_state != ftpDnsLookup)
        return;
    if (error) {
        m_lastResponse = QString("500 %1 (Winsock error #%2)").arg(SocketErrorDesc(error)).arg(error);
        m_statusCode = 500;
        m_requestResult = 500;
        SetErrorMessage();
        TriggerRequestDone(error);
        return;
    }
    m_control->SetAddr(m_control->DnsResult());
    m_control->SetProto("tcp");
    m_control->SetPort(m_port);
    SetState(ftpWaitingBanner);
    try {
        m_control->Connect();
    } catch (const ESocketException& e) {
        m_lastResponse = QString("500 %1: %2").arg(ESocketException::ClassName(), QString::fromStdString(e.what()));
        m_statusCode = 500;
        m_requestResult = 500;
        SetErrorMessage();
        TriggerRequestDone(500);
    }
}

void TCustomFtpCli::ControlSessionConnected(int error)
{
    if (error) {
        m_lastResponse = QString("500 %1 (Winsock error #%2)").arg(SocketErrorDesc(error)).arg(error);
        if (error == SockErr::TlsFailed) {
            m_lastResponse = "500 TLS negotiation failed: " + m_control->TlsErrorText();
            Display("! " + m_lastResponse.mid(4));
        }
        m_statusCode = 500;
        m_requestResult = 500;
        SetErrorMessage();
        m_continuation = nullptr;
        TriggerRequestDone(error);
        m_control->Close();
        SetState(ftpReady);
        return;
    }
    m_sessionOpen = true;
}

void TCustomFtpCli::ControlSessionClosed(int error)
{
    m_noopPending = 0;
    m_keepAlive->stop();
    if (m_sessionOpen) {
        m_sessionOpen = false;
        if (m_state != ftpAbort)
            SetState(ftpNotConnected);
        if (OnSessionClosed)
            OnSessionClosed(*this, quint16(error));
    }
    // The server has confirmed the transfer and hung up, but its data may
    // still be on the way: the transfer ends when the data connection does.
    if (!m_requestDoneFlag && m_dataStep && m_xfer.Ended && m_requestResult == 0 && !m_xfer.DataClosed
        && m_data->State() != wsClosed)
        return;
    if (m_state != ftpAbort)
        SetState(ftpInternalReady);
    // A request cut off before its final reply has failed, whatever the
    // last reply said; only QUIT expects the server to hang up. A file
    // whose time was being kept, or whose size was being asked for, has
    // already come over whole.
    if (!m_requestDoneFlag && m_lastCmd == ftpFctVerify && m_requestResult == 0)
        Display("! Size not checked: the connection closed");
    if (!m_requestDoneFlag && !m_quitClosing && m_lastCmd != ftpFctQuit && m_lastCmd != ftpFctKeepTime
        && m_lastCmd != ftpFctVerify && m_requestResult == 0 && !(m_dataStep && m_xfer.Ended)) {
        m_requestResult = 426;
        m_statusCode = 426;
        SetErrorText("426 Connection closed before the final reply");
        Display("! Connection closed before the final reply");
    }
    m_quitClosing = false;
    TriggerRequestDone(m_requestResult);
}

void TCustomFtpCli::ControlDataAvailable(int)
{
    const qint64 room = RcvBufSize - 1 - m_rcvCount;
    if (room <= 0)
        return;
    const qint64 len = m_control->Receive(m_rcvBuf.data() + m_rcvCount, room);
    if (len == 0) {
        m_control->Close();
        return;
    }
    if (len < 0)
        return;
    m_rcvCount += int(len);
    m_rcvBuf[size_t(m_rcvCount)] = 0;

    const bool acceptLF = m_options.Contains(ftpAcceptLF);
    while (m_rcvCount > 0) {
        const char* buf = m_rcvBuf.data();
        int end = -1;     // index of the first byte of the line end
        int endLen = 0;
        if (acceptLF) {
            const void* lf = std::memchr(buf, '\n', size_t(m_rcvCount));
            if (lf) {
                end = int(static_cast<const char*>(lf) - buf);
                endLen = 1;
            }
        } else {
            if (m_overlongCR && buf[0] == '\n') {
                end = 0; // the CR of this line end came with the bytes dropped before
                endLen = 1;
            }
            for (int i = 0; end < 0 && i + 1 < m_rcvCount; ++i)
                if (buf[i] == '\r' && buf[i + 1] == '\n') {
                    end = i;
                    endLen = 2;
                }
        }
        if (m_overlong) {
            // The rest of a line that did not fit: dropped up to its line
            // end, then the line is judged by the head that was kept.
            if (end < 0) {
                m_overlongCR = m_rcvBuf[size_t(m_rcvCount - 1)] == '\r';
                m_rcvCount = 0;
                m_rcvBuf[0] = 0;
                break;
            }
            ConsumeControlBytes(end + endLen);
            m_overlong = false;
            m_overlongCR = false;
            Display(QString("! Reply line longer than %1 bytes: the rest of it was dropped").arg(RcvBufSize - 1));
            const QByteArray head = std::exchange(m_overlongHead, QByteArray());
            if (!HandleControlLine(head))
                break;
            continue;
        }
        if (end < 0) {
            if (m_rcvCount < RcvBufSize - 1)
                break;
            // A line longer than the buffer: keep its head and drop the
            // rest; a piece of it is never taken for a line of its own.
            m_overlongHead = QByteArray(buf, m_rcvCount);
            m_overlong = true;
            m_overlongCR = buf[m_rcvCount - 1] == '\r';
            m_rcvCount = 0;
            m_rcvBuf[0] = 0;
            break;
        }
        const QByteArray line(buf, end);
        ConsumeControlBytes(end + endLen);
        if (!HandleControlLine(line))
            break;
    }
}

void TCustomFtpCli::ConsumeControlBytes(int n)
{
    std::memmove(m_rcvBuf.data(), m_rcvBuf.data() + n, size_t(m_rcvCount - n));
    m_rcvCount -= n;
    m_rcvBuf[size_t(m_rcvCount)] = 0;
}

bool TCustomFtpCli::HandleControlLine(const QByteArray& raw)
{
    qsizetype textLen = raw.size();
    while (textLen > 0 && (raw.at(textLen - 1) == '\r' || raw.at(textLen - 1) == '\n'))
        --textLen;
    m_lastResponse = NameCodec::Decode(raw.constData(), textLen);
    if (OnResponse)
        OnResponse(*this);
    bool stop = false;
    ProcessLine(stop);
    return !stop && m_control->State() == wsConnected;
}

void TCustomFtpCli::ProcessLine(bool& stop)
{
    const QString& line = m_lastResponse;
    bool final = false;
    if (!line.isEmpty() && line.at(0).isDigit() && line.at(0).unicode() < 128) {
        int p = 0;
        int code = 0;
        while (p < line.size() && line.at(p).unicode() >= '0' && line.at(p).unicode() <= '9') {
            if (code < 100000)
                code = code * 10 + (line.at(p).unicode() - '0');
            ++p;
        }
        m_statusCode = code;
        final = !(p < line.size() && line.at(p) == QChar('-'));
    }
    switch (m_state) {
    case ftpWaitingBanner:
        Display("< " + line);
        if (!final)
            return;
        if (m_tlsStep != TlsStepNone) {
            TlsReply(stop);
            return;
        }
        if (m_statusCode == 220) {
            if (m_tlsMode != ftpTlsNone)
                StartTlsSteps();
            else
                SessionReady();
        } else {
            SetErrorMessage();
            m_requestResult = m_statusCode;
            stop = true;
            m_control->Close();
        }
        return;
    case ftpWaitingResponse:
        if (m_noopPending > 0) {
            // Replies come in order: the first final one answers the
            // keep-alive NOOP that went out before this request.
            Display("< " + line);
            if (final)
                --m_noopPending;
            return;
        }
        if (!final) {
            // The feature lines of a FEAT reply; a server cannot make us
            // keep an endless list.
            if (m_lastCmd == ftpFctFeat && m_featLines.size() < 500) {
                Display("< " + line);
                m_featLines << line;
            }
            return;
        }
        if (!m_next) {
            HandleError("Program error: FNext is nil");
            return;
        }
        (this->*m_next)();
        return;
    default:
        Display("< " + line);
        if (final && m_noopPending > 0)
            --m_noopPending;
        return;
    }
}

void TCustomFtpCli::SessionReady()
{
    SetState(ftpConnected);
    if (OnSessionConnected)
        OnSessionConnected(*this, 0);
    TriggerRequestDone(0);
}

// ---------------------------------------------------------------------------
// TLS: after the banner (explicit: AUTH TLS and the handshake first), PBSZ 0
// and PROT P; the session is ready, and USER may go, only after all of it.

void TCustomFtpCli::StartTlsSteps()
{
    if (m_tlsMode == ftpTlsImplicit) {
        m_tlsStep = TlsStepPbsz;
        SendCommand("PBSZ 0");
        return;
    }
    m_tlsStep = TlsStepAuth;
    SendCommand("AUTH TLS");
}

void TCustomFtpCli::TlsReply(bool& stop)
{
    const QString reply = m_lastResponse;
    const bool ok = m_statusCode >= 200 && m_statusCode < 300;
    switch (m_tlsStep) {
    case TlsStepAuth:
        if (m_statusCode != 234) {
            stop = true;
            TlsFail(QString("The server refused TLS (%1); the connection was closed before logging in").arg(reply));
            return;
        }
        // Anything after the reply came in clear and must not pass for a
        // reply of the protected session.
        if (m_rcvCount > 0 || !m_control->StartTls()) {
            stop = true;
            TlsFail("The server sent more after accepting AUTH TLS; the connection was closed");
            return;
        }
        m_tlsStep = TlsStepHandshake;
        stop = true;
        return;
    case TlsStepPbsz:
        if (!ok) {
            stop = true;
            TlsFail(QString("The server refused PBSZ 0 (%1)").arg(reply));
            return;
        }
        m_tlsStep = TlsStepProt;
        SendCommand("PROT P");
        return;
    case TlsStepProt:
        if (!ok) {
            stop = true;
            TlsFail(QString("The server refused protected data connections (%1)").arg(reply));
            return;
        }
        m_tlsStep = TlsStepNone;
        // Data connections are TLS clients too and resume this session.
        m_data->SetTls(true, QSslConfiguration(), m_control->TlsPeerName(), true);
        m_data->SetTlsSessionSource(m_control);
        SessionReady();
        return;
    default:
        // Nothing is due while the handshake runs.
        stop = true;
        TlsFail("The server sent a reply during the TLS handshake; the connection was closed");
        return;
    }
}

void TCustomFtpCli::ControlTlsDone(int error)
{
    if (m_tlsStep != TlsStepHandshake)
        return;
    if (error) {
        TlsFail("TLS negotiation failed: " + m_control->TlsErrorText());
        return;
    }
    Display("! TLS connection: " + m_control->TlsSessionText());
    m_tlsStep = TlsStepPbsz;
    SendCommand("PBSZ 0");
}

void TCustomFtpCli::TlsFail(const QString& text)
{
    m_tlsStep = TlsStepNone;
    Display("! " + text);
    m_lastResponse = "534 " + text;
    m_statusCode = 534;
    m_requestResult = 534;
    SetErrorMessage();
    m_control->Close();
}

void TCustomFtpCli::ControlCertificate(TWSocket& sock, const QList<QSslError>& errors, bool& ignore)
{
    QStringList problems;
    for (const QSslError& e : errors)
        problems << e.errorString();
    const QString text = problems.join("\n");
    Display("! The server's certificate is not trusted by the system: " + problems.join("; "));
    bool accept = false;
    if (OnVerifyCertificate)
        OnVerifyCertificate(*this, sock.PeerCertificate(), text, accept);
    // Time spent on the question does not count against the time-out.
    ProgressDeadline();
    Display(accept ? "! Certificate accepted" : "! Certificate refused");
    ignore = accept;
}

void TCustomFtpCli::DataCertificate(TWSocket& sock, bool& ignore)
{
    // The control connection's certificate has been accepted; a data
    // connection must show the very same one.
    const QSslCertificate cert = sock.PeerCertificate();
    ignore = !cert.isNull() && cert == m_control->PeerCertificate();
    if (!ignore)
        Display("! The data connection's certificate differs from the control connection's: refused");
}

// ---------------------------------------------------------------------------
// Single-step requests

void TCustomFtpCli::OpenAsync()
{
    if (!CheckReady())
        return;
    if (m_sessionOpen) {
        HandleError("FTP component already connected");
        return;
    }
    if (!m_highLevelFlag)
        m_requestType = ftpOpenAsync;
    m_requestDoneFlag = false;
    m_rcvCount = 0;
    m_overlong = false;
    m_overlongCR = false;
    m_overlongHead.clear();
    m_requestResult = 0;
    m_quitClosing = false;
    // A failure of this attempt must not be reported with an older reply.
    m_lastResponse.clear();
    m_errorMessage.clear();
    m_lastCmd = ftpFctOpen;
    m_dataStep = false;
    // What the last server offered says nothing about this one.
    m_features = TFtpFeatures{};
    m_epsvRefused = false;
    m_sizeRefused = false;
    m_noopPending = 0;
    // An IPv6 address may come in brackets, as in a URL: "[::1]".
    QString host = m_connectionType == ftpProxy ? m_proxyServer : m_hostName;
    if (host.size() > 2 && host.startsWith(QChar('[')) && host.endsWith(QChar(']')))
        host = host.mid(1, host.size() - 2);
    m_tlsStep = TlsStepNone;
    m_data->ClearTls();
    if (m_tlsMode == ftpTlsNone) {
        m_control->ClearTls();
    } else {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
        // TLS 1.2: under 1.3 the server's session tickets arrive after the
        // handshake and the socket cannot wait for the server's close alert,
        // so a data connection closed after an upload may be reset before
        // the server has read it all (vsftpd: "426 Failure reading network
        // stream"). Every FTPS server speaks 1.2.
        tls.setProtocol(QSsl::TlsV1_2);
        // Data connections resume this session (servers may insist on it).
        tls.setSslOption(QSsl::SslOptionDisableSessionPersistence, false);
        m_control->SetTls(m_tlsMode == ftpTlsImplicit, tls, host);
    }
    SetState(ftpDnsLookup);
    m_control->DnsLookup(host);
}

void TCustomFtpCli::UserAsync()
{
    if (m_userName.isEmpty()) {
        HandleError("UserName emtpy");
        return;
    }
    QString cmd = "USER " + m_userName;
    if (m_connectionType == ftpProxy)
        cmd += "@" + m_hostName;
    ExecAsync(ftpUserAsync, ftpFctUser, cmd, {331, 230});
}

void TCustomFtpCli::PassAsync()
{
    if (m_passWord.isEmpty()) {
        HandleError("Password emtpy");
        return;
    }
    ExecAsync(ftpPassAsync, ftpFctPass, "PASS " + m_passWord, {230});
}

void TCustomFtpCli::CwdAsync()
{
    if (m_hostDirName.isEmpty()) {
        HandleError("HostDirName emtpy");
        return;
    }
    ExecAsync(ftpCwdAsync, ftpFctCwd, "CWD " + m_hostDirName, {200, 250, 257});
}

void TCustomFtpCli::CDupAsync() { ExecAsync(ftpCDupAsync, ftpFctCDup, "CDUP", {250}); }
void TCustomFtpCli::PwdAsync() { ExecAsync(ftpPwdAsync, ftpFctPwd, "PWD", {250, 257}); }
void TCustomFtpCli::TypeSetAsync()
{
    ExecAsync(ftpTypeSetAsync, ftpFctTypeSet, QString("TYPE ") + QChar(m_type), {200});
}
void TCustomFtpCli::TypeBinaryAsync()
{
    SetBinary(true);
    TypeSetAsync();
}
void TCustomFtpCli::TypeAsciiAsync()
{
    SetBinary(false);
    TypeSetAsync();
}
void TCustomFtpCli::SystAsync() { ExecAsync(ftpSystAsync, ftpFctSyst, "SYST", {215}); }
void TCustomFtpCli::MkdAsync() { ExecAsync(ftpMkdAsync, ftpFctMkd, "MKD " + m_hostFileName, {257}); }
void TCustomFtpCli::RmdAsync() { ExecAsync(ftpRmdAsync, ftpFctRmd, "RMD " + m_hostFileName, {250, 257}); }
void TCustomFtpCli::DeleAsync() { ExecAsync(ftpDeleAsync, ftpFctDele, "DELE " + m_hostFileName, {250, 257}); }
void TCustomFtpCli::RenFromAsync()
{
    ExecAsync(ftpRenFromAsync, ftpFctRenFrom, "RNFR " + m_hostFileName, {350});
}
void TCustomFtpCli::RenToAsync()
{
    ExecAsync(ftpRenToAsync, ftpFctRenTo, "RNTO " + m_localFileName, {200, 250, 257});
}
void TCustomFtpCli::SizeAsync()
{
    if (!CheckReady())
        return;
    m_sizeResult = 0;
    ExecAsync(ftpSizeAsync, ftpFctSize, "SIZE " + m_hostFileName, {213});
}
void TCustomFtpCli::QuoteAsync() { ExecAsync(ftpQuoteAsync, ftpFctQuote, m_localFileName, {}); }

void TCustomFtpCli::QuitAsync()
{
    if (!CheckReady())
        return;
    ReleaseStream();
    ExecAsync(ftpQuitAsync, ftpFctQuit, "QUIT", {221}, &TCustomFtpCli::QuitAfter);
}

void TCustomFtpCli::QuitAfter()
{
    m_quitClosing = true;
    m_control->Close();
    // Close() reports the close, which ends the request; should the
    // connection already be gone, end it here.
    if (!m_requestDoneFlag) {
        m_quitClosing = false;
        TriggerRequestDone(m_requestResult);
    }
}

void TCustomFtpCli::RestAsync()
{
    if (!CheckReady())
        return;
    if (!m_sessionOpen) {
        HandleError("FTP component not connected");
        return;
    }
    if (m_requestType != ftpRestPutAsync && m_requestType != ftpRestartPutAsync
        && !m_options.Contains(ftpNoAutoResumeAt))
        m_resumeAt = TLocalStream::FileSize(m_localFileName);
    if (m_resumeAt <= 0) {
        if (!m_highLevelFlag)
            m_requestType = ftpRestAsync;
        m_lastCmd = ftpFctRest;
        m_requestDoneFlag = false;
        m_requestResult = 0;
        TriggerRequestDone(0);
        return;
    }
    ExecAsync(ftpRestAsync, ftpFctRest, "REST " + QString::number(m_resumeAt), {});
}

void TCustomFtpCli::PortAsync()
{
    if (!CheckReady())
        return;
    if (!m_sessionOpen) {
        HandleError("FTP component not connected");
        return;
    }
    UnbindData();
    m_data->Abort();
    m_data->SetProto("tcp");
    m_data->SetAddr("0.0.0.0");
    m_data->SetPort("0");
    QString cmd;
    Handler after = nullptr;
    if (m_passive) {
        m_pasvResponse.clear();
        // EPSV first; a server that does not know it gets PASV from then on.
        if (m_epsvRefused) {
            cmd = "PASV";
        } else {
            cmd = "EPSV";
            SaveBeforeStep();
            after = &TCustomFtpCli::PortAfterEpsv;
        }
    } else {
        // The listener takes the address family of the control connection:
        // PORT over IPv4, EPRT over IPv6.
        QHostAddress local(m_control->GetXAddr());
        bool isV4 = false;
        const quint32 ip = local.toIPv4Address(&isV4);
        if (!isV4) {
            local.setScopeId(QString());
            if (local.protocol() != QAbstractSocket::IPv6Protocol) {
                HandleError("Unable to listen for a data connection: no local address");
                return;
            }
            m_data->SetAddr(m_control->GetXAddr());
        }
        m_data->SetLingerOnOff(true);
        m_data->SetLingerTime(10);
        try {
            m_data->Listen();
        } catch (const ESocketException& e) {
            HandleError(QString("Unable to listen for a data connection: %1").arg(QString::fromStdString(e.what())));
            return;
        }
        const quint16 port = m_data->GetXPort();
        if (!isV4)
            cmd = QString("EPRT |2|%1|%2|").arg(local.toString()).arg(port);
        else if (QHostAddress(m_control->Addr()) == QHostAddress::LocalHost)
            cmd = QString::asprintf("PORT 127,0,0,1,%d,%d", port >> 8, port & 0xFF);
        else
            cmd = QString::asprintf("PORT %u,%u,%u,%u,%d,%d", (ip >> 24) & 0xFF, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF,
                                    ip & 0xFF, port >> 8, port & 0xFF);
    }
    m_xfer.ByteCount = 0;
    ExecAsync(ftpPortAsync, ftpFctPort, cmd, {200, 227, 229}, after);
}

// EPSV judged: a refusal (a 5xx reply: not understood, not implemented)
// sends PASV instead, and the session keeps to PASV.
void TCustomFtpCli::PortAfterEpsv()
{
    if (m_requestResult < 500 || m_requestResult > 599) {
        TriggerRequestDone(m_requestResult);
        return;
    }
    m_epsvRefused = true;
    RestoreAfterStep(false);
    m_requestResult = 0;
    m_pasvResponse.clear();
    m_next = &TCustomFtpCli::StandardJudge;
    SendOrFail("PASV");
}

void TCustomFtpCli::OptsAfter()
{
    RestoreAfterStep(true);
    m_requestResult = 0;
    TriggerRequestDone(0);
}

// The feature lines of a FEAT reply: a space, a keyword, maybe arguments.
void TCustomFtpCli::ParseFeatures()
{
    m_features = TFtpFeatures{};
    m_features.Known = true;
    for (const QString& line : std::as_const(m_featLines)) {
        if (!line.startsWith(QChar(' ')))
            continue;
        const QString text = line.trimmed();
        const qsizetype sp = text.indexOf(QChar(' '));
        const QString word = (sp < 0 ? text : text.left(sp)).toUpper();
        const QString args = sp < 0 ? QString() : text.mid(sp + 1).trimmed();
        if (word == "MLST") {
            m_features.Mlsd = true;
            m_features.MlstFacts = args;
        } else if (word == "MFMT") {
            m_features.Mfmt = true;
        } else if (word == "MDTM") {
            m_features.Mdtm = true;
        } else if (word == "UTF8") {
            m_features.Utf8 = true;
        } else if (word == "EPSV") {
            m_features.Epsv = true;
        } else if (word == "EPRT") {
            m_features.Eprt = true;
        } else if (word == "SIZE") {
            m_features.Size = true;
        } else if (word == "REST" && args.compare("STREAM", Qt::CaseInsensitive) == 0) {
            m_features.RestStream = true;
        }
    }
}

// The MLST facts to ask for when the server offers UNIX modes but does not
// send them by default: those of the wanted ones it offers. Empty when
// there is nothing to change.
QString TCustomFtpCli::WantedMlstFacts() const
{
    static const QStringList wanted
        = {"type", "size", "modify", "perm", "unique", "unix.mode", "unix.owner", "unix.group", "unix.uid", "unix.gid"};
    bool modeOff = false;
    QString facts;
    for (const QString& offered : m_features.MlstFacts.split(QChar(';'), Qt::SkipEmptyParts)) {
        const bool on = offered.endsWith(QChar('*'));
        const QString name = (on ? offered.chopped(1) : offered).toLower();
        if (name == "unix.mode" && !on)
            modeOff = true;
        if (wanted.contains(name))
            facts += name + ";";
    }
    return modeOff ? facts : QString();
}

void TCustomFtpCli::SaveBeforeStep()
{
    m_errorBeforeStep = m_errorMessage;
    m_responseBeforeStep = m_lastResponse;
    m_codeBeforeStep = m_statusCode;
}

// A step whose failure does not count leaves the error text as it was, and
// with reply set the last reply and its code too.
void TCustomFtpCli::RestoreAfterStep(bool reply)
{
    m_errorMessage = m_errorBeforeStep;
    if (!reply)
        return;
    m_lastResponse = m_responseBeforeStep;
    m_statusCode = m_codeBeforeStep;
}

void TCustomFtpCli::MdtmAsync()
{
    m_remoteModTime = QDateTime();
    ExecAsync(ftpMdtmAsync, ftpFctMdtm, "MDTM " + m_hostFileName, {213});
}

void TCustomFtpCli::MfmtAsync()
{
    if (!m_remoteModTime.isValid()) {
        HandleError("RemoteModTime not set");
        return;
    }
    // MDTM with a time argument only where the server offers MDTM and not MFMT.
    const bool mdtm = !m_features.Mfmt && m_features.Mdtm;
    ExecAsync(ftpMfmtAsync, ftpFctMfmt,
              QString(mdtm ? "MDTM " : "MFMT ") + FormatFtpTime(m_remoteModTime) + " " + m_hostFileName,
              {200, 213, 250});
}

// The file transfer that just ended keeps its time when the server can
// tell it (downloads) or take it (uploads) and the connection is still up.
bool TCustomFtpCli::KeepTimeWanted() const
{
    if (!m_sessionOpen || m_hostFileName.isEmpty() || m_localFileName.isEmpty())
        return false;
    if (m_xfer.Upload)
        return m_features.Mfmt || m_features.Mdtm;
    return m_features.Mdtm && !m_displayFileFlag;
}

void TCustomFtpCli::KeepTimeStep()
{
    QString cmd;
    if (m_xfer.Upload) {
        const QDateTime t = QFileInfo(m_localFileName).lastModified();
        if (!t.isValid()) {
            m_requestDoneFlag = false;
            TriggerRequestDone(0);
            return;
        }
        cmd = QString(m_features.Mfmt ? "MFMT " : "MDTM ") + FormatFtpTime(t) + " " + m_hostFileName;
    } else {
        cmd = "MDTM " + m_hostFileName;
    }
    SaveBeforeStep();
    ExecAsync(m_requestType, ftpFctKeepTime, cmd, {}, &TCustomFtpCli::KeepTimeAfter);
}

void TCustomFtpCli::KeepTimeAfter()
{
    if (m_requestResult != 0 || (!m_xfer.Upload && m_statusCode != 213)) {
        Display("! Modification time not kept: " + m_lastResponse);
    } else if (!m_xfer.Upload) {
        const QDateTime t = ReplyTime(m_lastResponse);
        QFile f(m_localFileName);
        if (!t.isValid() || !f.open(QIODevice::Append) || !f.setFileTime(t, QFileDevice::FileModificationTime))
            Display("! Modification time not kept: " + m_lastResponse);
    }
    RestoreAfterStep(true);
    m_requestResult = 0;
    TriggerRequestDone(0);
}

// ---------------------------------------------------------------------------
// Verified transfers: the size check, an ignored REST, temporary upload names

QString TCustomFtpCli::TempUploadName(const QString& name)
{
    const qsizetype slash = name.lastIndexOf(QChar('/'));
    QString base = name.mid(slash + 1);
    if (base.isEmpty())
        return QString();
    // The hidden name must still fit a file name (255 bytes on most
    // servers): a long name is shortened at a character boundary.
    static const QString suffix = ".rovevu-part";
    constexpr qsizetype MaxName = 255;
    while (1 + base.toUtf8().size() + suffix.size() > MaxName) {
        base.chop(1);
        if (!base.isEmpty() && base.back().isLowSurrogate())
            base.chop(1);
    }
    return name.left(slash + 1) + "." + base + suffix;
}

// SIZE follows a binary file transfer when the check is on (and after every
// resumed binary download, to find a server that ignored REST), unless the
// server said in FEAT that it lacks SIZE or refused it in this session.
bool TCustomFtpCli::VerifyWanted() const
{
    if (!m_sessionOpen || m_type != 'I' || m_sizeRefused || m_xfer.RemoteName.isEmpty())
        return false;
    if (m_xfer.Upload ? m_localFileName.isEmpty() : (m_displayFileFlag || m_localFileName.isEmpty()))
        return false;
    if (m_features.Known && !m_features.Size)
        return false;
    // A plain append adds the whole local file to what the server had:
    // the sizes cannot agree. A resumed one makes them equal.
    if (m_dataCommand == "APPE" && m_xfer.From == 0)
        return false;
    // A fresh download that received the size the listing or the server's
    // own opening reply named has nothing left to ask.
    if (!m_xfer.Upload && m_xfer.From == 0 && m_xfer.ByteCount > 0
        && (m_xfer.ByteCount == m_listedSize || m_xfer.ByteCount == m_xfer.AnnouncedSize))
        return false;
    return m_sizeCheck || (!m_xfer.Upload && m_xfer.From > 0);
}

void TCustomFtpCli::VerifyStep()
{
    SaveBeforeStep();
    ExecAsync(m_requestType, ftpFctVerify, "SIZE " + m_xfer.RemoteName, {}, &TCustomFtpCli::VerifyAfter);
}

void TCustomFtpCli::VerifyAfter()
{
    const QString reply = m_lastResponse;
    const int code = m_statusCode;
    RestoreAfterStep(true);
    m_requestResult = 0;
    static const QRegularExpression sizeRe(QStringLiteral("^213 +(\\d{1,18}) *$"));
    const QRegularExpressionMatch m = sizeRe.match(reply);
    if (code != 213 || !m.hasMatch()) {
        // Not known to this server: not asked again in this session.
        if (code == 500 || code == 502)
            m_sizeRefused = true;
        Display("! Size not checked: " + reply);
        TriggerRequestDone(0);
        return;
    }
    const qint64 remote = m.captured(1).toLongLong();
    if (!m_xfer.Upload && m_xfer.From > 0 && !RepairIgnoredRest(remote)) {
        TriggerRequestDone(m_requestResult);
        return;
    }
    const qint64 local = QFileInfo(m_localFileName).size();
    // A resumed download of another length than the server's file is broken
    // whether or not sizes are checked.
    if (local != remote && (m_sizeCheck || (!m_xfer.Upload && m_xfer.From > 0))) {
        FailAfterTransfer(
            QString("Size check failed: the server has %1 bytes, the local file %2").arg(remote).arg(local));
        TriggerRequestDone(550);
        return;
    }
    TriggerRequestDone(0);
}

// A check after the server's final reply failed: the request fails as a
// 550 whose text says why.
void TCustomFtpCli::FailAfterTransfer(const QString& text)
{
    Display("! " + text);
    m_lastResponse = "550 " + text;
    m_statusCode = 550;
    m_errorMessage = m_lastResponse;
    m_requestResult = 550;
}

// A server that answers REST with 350 and then sends the whole file leaves
// the local file as the part it had plus the whole file: the copy is moved
// to the start and the file cut to the server's size. False when the file
// could not be mended (the request then fails).
bool TCustomFtpCli::RepairIgnoredRest(qint64 remoteSize)
{
    const qint64 from = m_xfer.From;
    if (m_xfer.ByteCount != remoteSize || remoteSize <= 0)
        return true;
    QFile f(m_localFileName);
    if (f.size() != from + remoteSize)
        return true;
    Display(QString("! The server ignored REST %1 and sent the whole file").arg(from));
    bool ok = f.open(QIODevice::ReadWrite);
    constexpr qint64 Chunk = 1 << 20;
    QByteArray buf;
    for (qint64 done = 0; ok && done < remoteSize; done += buf.size()) {
        ok = f.seek(from + done);
        buf = ok ? f.read(qMin(Chunk, remoteSize - done)) : QByteArray();
        ok = ok && !buf.isEmpty() && f.seek(done) && f.write(buf) == buf.size();
    }
    ok = ok && f.resize(remoteSize);
    f.close();
    if (!ok) {
        FailAfterTransfer("Could not repair " + m_localFileName + ": " + f.errorString());
        return false;
    }
    Display(QString("! Local file repaired: %1 bytes").arg(remoteSize));
    return true;
}

void TCustomFtpCli::TempRenameStep()
{
    m_renameStep = RenameFrom;
    ExecAsync(m_requestType, ftpFctTempRename, "RNFR " + m_xfer.RemoteName, {350}, &TCustomFtpCli::TempRenameAfter);
}

void TCustomFtpCli::TempRenameAfter()
{
    const bool ok = m_requestResult == 0;
    auto next = [this](decltype(m_renameStep) step, const QString& cmd, std::initializer_list<int> codes) {
        m_renameStep = step;
        SetState(ftpInternalReady);
        ExecAsync(m_requestType, ftpFctTempRename, cmd, codes, &TCustomFtpCli::TempRenameAfter);
    };
    if (ok) {
        switch (m_renameStep) {
        case RenameFrom:
            next(RenameTo, "RNTO " + m_hostFileName, {200, 250, 257});
            return;
        case RenameDele:
            next(RenameFrom2, "RNFR " + m_xfer.RemoteName, {350});
            return;
        case RenameFrom2:
            next(RenameTo2, "RNTO " + m_hostFileName, {200, 250, 257});
            return;
        default:
            TriggerRequestDone(0);
            return;
        }
    }
    if (m_renameStep == RenameTo && m_statusCode >= 500) {
        // Some servers will not rename over an existing file.
        Display("! Rename over " + m_hostFileName + " refused: deleting the old file first");
        m_errorMessage.clear();
        next(RenameDele, "DELE " + m_hostFileName, {200, 250, 257});
        return;
    }
    Display("! The upload stays under its temporary name " + m_xfer.RemoteName);
    TriggerRequestDone(m_requestResult);
}

// A new upload under its temporary name that the server had begun to take
// and that then failed (refused, cut short, stopped, or of the wrong size)
// leaves a hidden part behind. A failure of the rename is not one of them:
// the part then holds the whole file.
bool TCustomFtpCli::TempPartLeft() const
{
    return m_xfer.Upload && m_xfer.FirstReplyRcvd && !m_xfer.RemoteName.isEmpty()
        && m_xfer.RemoteName != m_hostFileName && (m_lastCmd == ftpFctPut || m_lastCmd == ftpFctVerify)
        && m_sessionOpen && Connected() && m_state != ftpAbort && !HoldsLineBreak(m_xfer.RemoteName);
}

// The request still fails as it did; the DELE only tidies up, where the
// server lets it.
void TCustomFtpCli::RemoveTempPart(int error)
{
    m_partFailure = {error, m_lastResponse, m_statusCode, m_errorMessage};
    m_xfer.FirstReplyRcvd = false; // once
    m_continuation = nullptr;
    m_fctSet = 0;
    ReleaseStream();
    if (m_data->State() != wsClosed)
        CloseData();
    SetState(ftpInternalReady);
    ExecAsync(m_requestType, ftpFctDele, "DELE " + m_xfer.RemoteName, {200, 250}, &TCustomFtpCli::RemoveTempPartAfter);
}

void TCustomFtpCli::RemoveTempPartAfter()
{
    if (m_requestResult == 0)
        Display("! The unfinished upload " + m_xfer.RemoteName + " was deleted");
    else
        Display("! The unfinished upload " + m_xfer.RemoteName + " stays on the server: " + m_lastResponse);
    m_lastResponse = m_partFailure.Response;
    m_statusCode = m_partFailure.Code;
    m_errorMessage = m_partFailure.Message;
    m_requestResult = m_partFailure.Error;
    TriggerRequestDone(m_partFailure.Error);
}

void TCustomFtpCli::SetKeepAliveInterval(int seconds)
{
    m_keepAliveInterval = qMax(0, seconds);
    RestartKeepAlive();
}

// The keep-alive clock runs while the session is idle and starts over with
// every command sent.
void TCustomFtpCli::RestartKeepAlive()
{
    if (m_keepAliveInterval > 0 && m_sessionOpen && m_state == ftpReady)
        m_keepAlive->start(m_keepAliveInterval * 1000);
    else
        m_keepAlive->stop();
}

void TCustomFtpCli::KeepAliveTick()
{
    if (m_state != ftpReady || !m_sessionOpen || !m_requestDoneFlag || m_control->State() != wsConnected)
        return;
    ++m_noopPending;
    SendCommand("NOOP");
    RestartKeepAlive();
}

// ---------------------------------------------------------------------------
// Multi-step requests

void TCustomFtpCli::ConnectAsync() { HighLevelAsync(ftpConnectAsync, {ftpFctOpen, ftpFctUser, ftpFctPass}); }
void TCustomFtpCli::ReceiveAsync()
{
    HighLevelAsync(ftpReceiveAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctTypeSet, ftpFctPort,
                                     ftpFctGet, ftpFctQuit});
}
void TCustomFtpCli::GetAsync() { HighLevelAsync(ftpGetAsync, {ftpFctPort, ftpFctGet}); }
void TCustomFtpCli::RestGetAsync() { HighLevelAsync(ftpRestGetAsync, {ftpFctPort, ftpFctRest, ftpFctGet}); }
void TCustomFtpCli::RestartGetAsync()
{
    HighLevelAsync(ftpRestartGetAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctTypeSet, ftpFctPort,
                                        ftpFctRest, ftpFctGet, ftpFctQuit});
}
void TCustomFtpCli::PutAsync() { HighLevelAsync(ftpPutAsync, {ftpFctPort, ftpFctPut}); }
void TCustomFtpCli::AppendAsync() { HighLevelAsync(ftpAppendAsync, {ftpFctPort, ftpFctAppend}); }
void TCustomFtpCli::RestPutAsync() { HighLevelAsync(ftpRestPutAsync, {ftpFctPort, ftpFctRest, ftpFctPut}); }
void TCustomFtpCli::RestartPutAsync()
{
    HighLevelAsync(ftpRestartPutAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctTypeSet, ftpFctPort,
                                        ftpFctRest, ftpFctPut, ftpFctQuit});
}
void TCustomFtpCli::TransmitAsync()
{
    HighLevelAsync(ftpTransmitAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctTypeSet, ftpFctPort,
                                      ftpFctPut, ftpFctQuit});
}
void TCustomFtpCli::AppendFileAsync()
{
    HighLevelAsync(ftpTransmitAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctTypeSet, ftpFctPort,
                                      ftpFctAppend, ftpFctQuit});
}
void TCustomFtpCli::DirAsync()
{
    m_xfer.PendingLine.clear();
    HighLevelAsync(ftpDirAsync, {ftpFctPort, ftpFctDir});
}
void TCustomFtpCli::DirectoryAsync()
{
    HighLevelAsync(ftpDirectoryAsync,
                   {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctPort, ftpFctDir, ftpFctQuit});
}
void TCustomFtpCli::LsAsync() { HighLevelAsync(ftpLsAsync, {ftpFctPort, ftpFctLs}); }
void TCustomFtpCli::MlsdAsync()
{
    m_xfer.PendingLine.clear();
    HighLevelAsync(ftpMlsdAsync, {ftpFctPort, ftpFctMlsd});
}
void TCustomFtpCli::FeatAsync() { HighLevelAsync(ftpFeatAsync, {ftpFctFeat, ftpFctOpts, ftpFctOptsMlst}); }
void TCustomFtpCli::ListAsync()
{
    HighLevelAsync(ftpListAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctPort, ftpFctLs, ftpFctQuit});
}
void TCustomFtpCli::SystemAsync()
{
    HighLevelAsync(ftpSystemAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctSyst, ftpFctQuit});
}
void TCustomFtpCli::FileSizeAsync()
{
    HighLevelAsync(ftpSizeAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctSize, ftpFctQuit});
}
void TCustomFtpCli::MkdirAsync()
{
    HighLevelAsync(ftpMkdirAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctMkd, ftpFctQuit});
}
void TCustomFtpCli::RmdirAsync()
{
    HighLevelAsync(ftpRmdirAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctRmd, ftpFctQuit});
}
void TCustomFtpCli::DeleteAsync()
{
    HighLevelAsync(ftpDeleteAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctDele, ftpFctQuit});
}
void TCustomFtpCli::DoQuoteAsync()
{
    HighLevelAsync(ftpDoQuoteAsync, {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctQuote, ftpFctQuit});
}
void TCustomFtpCli::RenAsync() { HighLevelAsync(ftpRenAsync, {ftpFctRenFrom, ftpFctRenTo}); }
void TCustomFtpCli::RenameAsync()
{
    HighLevelAsync(ftpRenameAsync,
                   {ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctRenFrom, ftpFctRenTo, ftpFctQuit});
}

// ---------------------------------------------------------------------------
// Abort

void TCustomFtpCli::AbortTransfer()
{
    const bool downloading = !m_xfer.Upload
        && (m_next == &TCustomFtpCli::TransferFirstReply || m_next == &TCustomFtpCli::TransferFinalReply);
    if (m_requestDoneFlag || !downloading || m_xfer.Aborted)
        return;
    Display("! Abort requested");
    m_xfer.Aborted = true;
    if (m_data->State() != wsClosed)
        m_data->Abort();
}

void TCustomFtpCli::AbortAsync()
{
    const bool running = !m_requestDoneFlag;
    SetState(ftpAbort);
    ReleaseStream();
    m_control->CancelDnsLookup();
    if (running) {
        m_requestResult = 426;
        m_errorMessage = "426 Operation aborted.";
    }
    if (m_data->State() != wsClosed)
        CloseData();
    if (m_control->State() != wsClosed)
        m_control->Abort();
    m_sessionOpen = false;
    if (!m_requestDoneFlag) {
        // Name lookup or connecting: no close to end the request from.
        m_continuation = nullptr;
        TriggerRequestDone(426);
    }
    SetState(ftpReady);
}

// ---------------------------------------------------------------------------
// Data connection

void TCustomFtpCli::UnbindData()
{
    m_data->OnSessionAvailable = nullptr;
    m_data->OnSessionClosed = nullptr;
    m_data->OnDataAvailable = nullptr;
    m_data->OnSessionConnected = nullptr;
    m_data->OnDataSent = nullptr;
}

void TCustomFtpCli::CloseData()
{
    UnbindData();
    m_data->Abort();
}

void TCustomFtpCli::ReleaseStream()
{
    if (!m_stream)
        return;
    const bool ok = m_stream->Close();
    const bool writing = m_streamWriting;
    m_stream.reset();
    if (!ok && writing && !m_xfer.Failed) {
        m_xfer.Failed = true;
        Display("! Error writing local file");
    }
}

// An EPSV reply names the port alone: "229 Entering Extended Passive Mode
// (|||port|)", the "|" being any printable character the server chooses.
bool TCustomFtpCli::ParseEpsvReply(const QString& reply, quint16& port)
{
    const qsizetype open = reply.indexOf(QChar('('));
    if (open < 0 || open + 4 >= reply.size())
        return false;
    const QChar d = reply.at(open + 1);
    if (d.unicode() < 33 || d.unicode() > 126 || (d >= QChar('0') && d <= QChar('9')))
        return false;
    if (reply.at(open + 2) != d || reply.at(open + 3) != d)
        return false;
    qsizetype p = open + 4;
    qsizetype q = p;
    while (q < reply.size() && reply.at(q) >= QChar('0') && reply.at(q) <= QChar('9'))
        ++q;
    if (q == p || q - p > 5 || q + 1 >= reply.size() || reply.at(q) != d || reply.at(q + 1) != QChar(')'))
        return false;
    const int n = reply.mid(p, q - p).toInt();
    if (n < 1 || n > 65535)
        return false;
    port = quint16(n);
    return true;
}

bool TCustomFtpCli::ParsePasvReply(quint16& port) const
{
    if (m_pasvResponse.startsWith(QLatin1String("229")))
        return ParseEpsvReply(m_pasvResponse, port);
    QString s = m_pasvResponse;
    int i = s.indexOf(QChar('('));
    if (i < 0)
        return false;
    s = s.mid(i + 1);
    for (int n = 0; n < 4; ++n) {
        i = s.indexOf(QChar(','));
        if (i < 0)
            return false;
        s = s.mid(i + 1);
    }
    i = s.indexOf(QChar(','));
    if (i < 0)
        return false;
    bool okHigh = false;
    bool okLow = false;
    const int high = s.left(i).trimmed().toInt(&okHigh);
    s = s.mid(i + 1);
    i = s.indexOf(QChar(')'));
    if (i < 0)
        return false;
    const int low = s.left(i).trimmed().toInt(&okLow);
    if (!okHigh || !okLow || high < 0 || high > 255 || low < 0 || low > 255 || high + low == 0)
        return false;
    port = quint16(high * 256 + low);
    return true;
}

bool TCustomFtpCli::AcceptFromServer(QTcpSocket*& accepted)
{
    // Only the server we talk to may connect to our listener; anyone else
    // is dropped and the listener keeps waiting.
    const QHostAddress server(m_control->PeerAddress());
    while (QTcpSocket* s = m_data->Accept()) {
        if (s->peerAddress().isEqual(server, QHostAddress::ConvertV4MappedToIPv4)) {
            accepted = s;
            return true;
        }
        Display("! Data connection from " + s->peerAddress().toString() + " refused");
        TWSocket::Reject(s);
    }
    return false;
}

// ---------------------------------------------------------------------------
// Transfers: what downloads (RETR, LIST, NLST) and uploads (STOR, APPE) share

// The checks every transfer makes before anything goes out, then its state
// set back as a whole. False when the transfer cannot start.
bool TCustomFtpCli::BeginTransfer(TFtpFct fct)
{
    const bool upload = fct == ftpFctPut || fct == ftpFctAppend;
    static const struct {
        TFtpFct Fct;
        const char* Verb;
        TFtpRequest Request;
    } kinds[] = {{ftpFctGet, "RETR", ftpGetAsync}, {ftpFctDir, "LIST", ftpDirAsync},
                 {ftpFctLs, "NLST", ftpLsAsync},   {ftpFctMlsd, "MLSD", ftpMlsdAsync},
                 {ftpFctPut, "STOR", ftpPutAsync}, {ftpFctAppend, "APPE", ftpAppendAsync}};
    auto kind = std::begin(kinds);
    while (kind->Fct != fct && kind + 1 != std::end(kinds))
        ++kind;
    const QString cmd = QString::fromLatin1(kind->Verb);
    if (!m_sessionOpen) {
        HandleError(upload ? "STOR/APPE: not connected" : cmd + ": not connected");
        return false;
    }
    if (m_localFileName.isEmpty() && (upload || !m_displayFileFlag)) {
        HandleError("LocalFileName empty");
        return false;
    }
    // A new upload goes to its temporary name when asked to; an append or
    // a resumed upload adds to what the real name holds.
    QString remote = m_hostFileName;
    if (fct == ftpFctPut && m_tempUpload && m_resumeAt <= 0 && !TempUploadName(m_hostFileName).isEmpty())
        remote = TempUploadName(m_hostFileName);
    const QString line = remote.isEmpty() && !upload ? cmd : cmd + " " + remote;
    if (!CheckReady() || !CommandSafe(line))
        return false;
    if (!m_highLevelFlag)
        m_requestType = kind->Request;
    m_dataCommand = cmd.toLatin1();
    m_lastCmd = fct;
    m_dataStep = true;
    m_xfer = TTransfer{};
    m_xfer.Upload = upload;
    m_xfer.CommandLine = line;
    m_xfer.RemoteName = remote;
    m_xfer.From = m_resumeAt > 0 ? m_resumeAt : 0;
    m_requestDoneFlag = false;
    m_requestResult = 0;
    m_data->OnSessionAvailable = [this](TWSocket&, int e) { Guard([&] { DataAccept(e); }); };
    return true;
}

// The one way a transfer ends as a failure: ownReply (when given) takes the
// place of the server's reply, the local file is closed, the data
// connection dropped, note shown in the log and the request ended.
void TCustomFtpCli::FailTransfer(int code, const QString& ownReply, const QString& note)
{
    if (!ownReply.isNull())
        m_lastResponse = ownReply;
    m_statusCode = code;
    SetErrorMessage();
    m_next = nullptr;
    ReleaseStream();
    CloseData();
    if (!note.isEmpty())
        Display("! " + note);
    // A reply without a code never passes for success.
    TriggerRequestDone(code != 0 ? code : 426);
}

// Passive mode: the data connection goes to the port the server named, at
// the address the control connection goes to.
bool TCustomFtpCli::ConnectPassiveData()
{
    // Uploads and downloads have always said this in their own words.
    const int code = m_xfer.Upload ? 426 : 550;
    quint16 port = 0;
    if (!ParsePasvReply(port)) {
        const QString text = QString("Unable to establish data connection, error #%1").arg(EINVAL);
        FailTransfer(code, m_xfer.Upload ? "426 " + text : text, "Unusable passive reply: " + m_pasvResponse);
        return false;
    }
    m_data->SetAddr(m_control->Addr());
    m_data->SetPort(QString::number(port));
    m_data->OnSessionConnected = [this](TWSocket&, int e) { Guard([&] { PassiveDataConnected(e); }); };
    m_data->SetLingerOnOff(false);
    m_data->SetLingerTime(0);
    try {
        m_data->Connect();
    } catch (const ESocketException& e) {
        FailTransfer(
            code, QString("%1 %2: %3").arg(code).arg(ESocketException::ClassName(), QString::fromStdString(e.what())));
        return false;
    }
    return true;
}

void TCustomFtpCli::SendTransferCommand()
{
    SetState(ftpWaitingResponse);
    m_next = &TCustomFtpCli::TransferFirstReply;
    if (SendOrFail(m_xfer.CommandLine) && !m_passive && m_data->HasPendingConnection())
        DataAccept(0); // a server that connects as soon as it gets PORT
}

void TCustomFtpCli::DataAccept(int)
{
    QTcpSocket* s = nullptr;
    if (!AcceptFromServer(s))
        return;
    m_data->Dup(s);
    DataConnectionUp(true);
}

void TCustomFtpCli::PassiveDataConnected(int error)
{
    if (error) {
        FailTransfer(550, QString("Unable to establish data connection, error #%1").arg(error));
        return;
    }
    DataConnectionUp(false);
}

void TCustomFtpCli::DataConnectionUp(bool accepted)
{
    m_data->OnSessionClosed = [this](TWSocket&, int e) { Guard([&] { TransferDataClosed(e); }); };
    if (!m_xfer.Upload) {
        m_data->OnDataAvailable = [this](TWSocket&, int e) { Guard([&] { DataReceive(e); }); };
        m_xfer.StartTime = Now();
        return;
    }
    if (!accepted) {
        // Passive upload: the command goes out now that the data connection
        // is up; sending starts with the server's first reply.
        m_data->OnDataAvailable = nullptr;
        m_data->OnDataSent = nullptr;
        m_xfer.DataOpened = true;
        m_xfer.StartTime = Now();
        SendTransferCommand();
        return;
    }
    m_data->OnDataSent = [this](TWSocket&, int e) { Guard([&] { SendData(e); }); };
    m_data->OnDataAvailable = [this](TWSocket& sock, int) {
        char junk[DataRcvSize];
        while (sock.RcvdCount() > 0 && sock.Receive(junk, DataRcvSize) > 0) {}
    };
    if (m_data->SendBufferSize() < 0) {
        m_xfer.Failed = true;
        FailTransfer(426, "426 winsock.getsockopt(SO_SNDBUF) failed");
        HandleError("winsock.getsockopt(SO_SNDBUF) failed");
        return;
    }
    m_data->SetLingerOnOff(true);
    m_data->SetLingerTime(10);
    m_data->SetLinger();
    m_xfer.DataOpened = true;
    if (m_xfer.FirstReplyRcvd && m_xfer.StartTime == 0)
        PostStartSending();
}

void TCustomFtpCli::TransferFirstReply()
{
    Display("< " + m_lastResponse);
    if (m_statusCode != 150 && m_statusCode != 125) {
        m_resumeAt = 0;
        FailTransfer(m_statusCode);
        return;
    }
    m_next = &TCustomFtpCli::TransferFinalReply;
    if (!m_xfer.Upload) {
        static const QRegularExpression sizeRe(QStringLiteral("\\((\\d{1,18}) bytes\\)"),
                                               QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = sizeRe.match(m_lastResponse);
        m_xfer.AnnouncedSize = m.hasMatch() ? m.captured(1).toLongLong() : -1;
        return;
    }
    m_xfer.FirstReplyRcvd = true;
    if (m_passive) {
        m_data->OnDataSent = [this](TWSocket&, int e) { Guard([&] { SendData(e); }); };
        SendData(0);
    } else if (m_xfer.DataOpened && m_xfer.StartTime == 0) {
        PostStartSending();
    }
}

void TCustomFtpCli::TransferFinalReply()
{
    Display("< " + m_lastResponse);
    if (m_statusCode == 226 || m_statusCode == 250 || (!m_xfer.Upload && m_statusCode == 125)) {
        m_xfer.Ended = true;
        TransferEndCheck();
        return;
    }
    FailTransfer(m_statusCode, QString(), m_xfer.Upload ? "STOR Failed" : "RETR/LIST/NLST Failed");
}

void TCustomFtpCli::TransferDataClosed(int error)
{
    DeliverPendingLine();
    ReleaseStream();
    m_xfer.DataClosed = true;
    m_xfer.CloseError = quint16(error);
    if (m_xfer.Upload && !m_xfer.Eof && !m_xfer.Aborted && !m_xfer.Failed) {
        // The server hung up before it had the whole file.
        m_xfer.Failed = true;
        Display("! Data connection closed before the whole file was sent");
    }
    TransferEndCheck();
}

int TCustomFtpCli::TransferEndError()
{
    if (m_xfer.Aborted) {
        SetErrorText("426 Transfer aborted");
        return 426;
    }
    if (m_xfer.Failed) {
        SetErrorText("426 Transfer failed: local file error");
        return 426;
    }
    return m_xfer.CloseError;
}

// The transfer ends once the server's final reply and the data
// connection's close have both come, in either order.
void TCustomFtpCli::TransferEndCheck()
{
    if (!(m_xfer.Ended && m_xfer.DataClosed))
        return;
    ShowStatistics();
    int error = TransferEndError();
    if (error == 0 && !ReceivedAnnouncedSize())
        error = 426;
    m_resumeAt = 0;
    TriggerRequestDone(error);
}

// ---------------------------------------------------------------------------
// Downloads

bool TCustomFtpCli::OpenDownloadStream()
{
    ReleaseStream();
    const TLocalStream::Lock lock = LockFor(m_shareMode, true);
    TLocalStream* st = nullptr;
    if (m_resumeAt > 0)
        st = TLocalStream::OpenWrite(m_localFileName, m_resumeAt, lock);
    else
        st = TLocalStream::Create(m_localFileName, lock);
    if (!st)
        return false;
    m_stream.reset(st);
    m_streamWriting = true;
    return true;
}

void TCustomFtpCli::DownloadStep(TFtpFct fct)
{
    if (!BeginTransfer(fct))
        return;
    if (!m_displayFileFlag && !OpenDownloadStream()) {
        FailTransfer(550, "Unable to open local file " + m_localFileName);
        return;
    }
    // In passive mode the command goes out while the data connection is
    // being made.
    if (m_passive && !ConnectPassiveData())
        return;
    SendTransferCommand();
}

void TCustomFtpCli::DataReceive(int)
{
    // Drain what the socket holds a stage at a time into a buffer that lives
    // as long as the component; each block of the stage is counted with the
    // progress check before it, as if it were read on its own, and what was
    // counted goes to the file in one write.
    constexpr qint64 StageSize = 128 * DataRcvSize;
    if (m_recvStage.size() != size_t(StageSize))
        m_recvStage.assign(size_t(StageSize), 0);
    char* stage = m_recvStage.data();
    while (m_data->State() == wsConnected || m_data->RcvdCount() > 0) {
        const qint64 avail = m_data->RcvdCount();
        if (avail <= 0)
            return;
        const qint64 len = m_data->Receive(stage, qMin(avail, StageSize));
        if (len <= 0) {
            if (len < 0 && m_data->State() == wsConnected && m_data->LastError() != SockErr::WouldBlock) {
                Display(QString("! Data: Receive error %1").arg(m_data->LastError()));
                m_data->ShutDown(2);
            }
            return;
        }
        qint64 taken = 0;
        bool aborted = false;
        while (taken < len) {
            if (ProgressAsksAbort()) {
                aborted = true;
                break;
            }
            const qint64 n = qMin(DataRcvSize, len - taken);
            m_xfer.ByteCount += n;
            if (m_displayFileFlag)
                DeliverListing(stage + taken, n);
            taken += n;
        }
        // The blocks counted before an abort reach the file, as they would
        // have one by one.
        if (taken > 0 && m_stream && !m_stream->Write(stage, taken)) {
            Display("! Error writing local file");
            m_xfer.Failed = true;
            m_data->ShutDown(2);
            return;
        }
        if (aborted) {
            AbortForProgress();
            return;
        }
    }
}

void TCustomFtpCli::DeliverListing(const char* data, qint64 len)
{
    if (const void* nul = std::memchr(data, 0, size_t(len)))
        len = static_cast<const char*>(nul) - data;
    const bool listing = m_dataCommand != "RETR";
    if (m_xfer.SkipLineRest) {
        // Both line-end styles end in LF: the overlong line ends there.
        const void* lf = std::memchr(data, '\n', size_t(len));
        if (!lf)
            return;
        m_xfer.SkipLineRest = false;
        const qint64 used = static_cast<const char*>(lf) - data + 1;
        data += used;
        len -= used;
    }
    const qsizetype before = m_xfer.PendingLine.size();
    m_xfer.PendingLine.append(data, len);
    // A listing ends its lines the way its first line ends: CR LF, or LF
    // alone. In a CR LF listing a bare LF is part of a name, not a line end.
    // A file shown as text is split at CR LF only.
    if (m_xfer.ListingEol == EolUnknown) {
        if (m_dataCommand == "RETR") {
            m_xfer.ListingEol = EolCrLf;
        } else {
            const qsizetype lf = m_xfer.PendingLine.indexOf('\n', before);
            if (lf >= 0)
                m_xfer.ListingEol = (lf > 0 && m_xfer.PendingLine.at(lf - 1) == '\r') ? EolCrLf : EolLf;
        }
    }
    if (m_xfer.ListingEol == EolUnknown) {
        LimitPendingLine(listing);
        return;
    }
    const QByteArray eol = m_xfer.ListingEol == EolLf ? QByteArray("\n") : QByteArray("\r\n");
    qsizetype start = 0;
    qsizetype p = m_xfer.PendingLine.indexOf(eol, qMax<qsizetype>(0, before - (eol.size() - 1)));
    while (p >= 0) {
        QString line = NameCodec::Decode(m_xfer.PendingLine.constData() + start, p - start);
        start = p + eol.size();
        if (OnDisplayFile)
            OnDisplayFile(*this, line);
        p = m_xfer.PendingLine.indexOf(eol, start);
    }
    if (start > 0)
        m_xfer.PendingLine.remove(0, start);
    LimitPendingLine(listing);
}

// A listing line without an end in sight is cut: its head is judged as the
// line, the rest up to its line end is dropped, so a hostile server cannot
// make the client hold an endless line. Text shown as a file keeps its
// lines whole (the viewer holds the file anyway).
void TCustomFtpCli::LimitPendingLine(bool listing)
{
    if (!listing || m_xfer.PendingLine.size() <= MaxListingLine)
        return;
    const QByteArray head = m_xfer.PendingLine.left(MaxListingLine);
    const qsizetype lf = m_xfer.PendingLine.indexOf('\n', MaxListingLine);
    const QByteArray rest = lf >= 0 ? m_xfer.PendingLine.mid(lf + 1) : QByteArray();
    m_xfer.PendingLine.clear();
    m_xfer.SkipLineRest = lf < 0;
    Display(QString("! Listing line longer than %1 bytes: the rest of it was dropped").arg(MaxListingLine));
    QString line = NameCodec::Decode(head);
    if (OnDisplayFile)
        OnDisplayFile(*this, line);
    if (!rest.isEmpty())
        DeliverListing(rest.constData(), rest.size());
}

// The text after the last line end is the last line, when the transfer
// came to its end.
void TCustomFtpCli::DeliverPendingLine()
{
    QByteArray tail = std::exchange(m_xfer.PendingLine, QByteArray());
    if (tail.isEmpty() || !m_displayFileFlag || m_xfer.Aborted || m_xfer.Failed)
        return;
    if (m_dataCommand != "RETR" && tail.endsWith('\r'))
        tail.chop(1);
    QString line = NameCodec::Decode(tail);
    if (OnDisplayFile)
        OnDisplayFile(*this, line);
}

// A server that named the size in its opening reply and then sent another
// number of bytes has cut the transfer short (or sent something else): the
// data connection's close alone cannot tell. A server may add CRs in ASCII
// type, so there only fewer bytes count as short.
bool TCustomFtpCli::ReceivedAnnouncedSize()
{
    if (m_xfer.AnnouncedSize < 0 || m_dataCommand != "RETR")
        return true;
    const qint64 from = m_resumeAt > 0 ? m_resumeAt : 0;
    // Servers name either the whole file or what is left of it after REST.
    if (m_xfer.ByteCount == m_xfer.AnnouncedSize || m_xfer.ByteCount + from == m_xfer.AnnouncedSize)
        return true;
    if (m_type == 'A' && m_xfer.ByteCount + from > m_xfer.AnnouncedSize)
        return true;
    const QString text = QString("426 Transfer incomplete: %1 of %2 bytes received")
                             .arg(m_xfer.ByteCount + from)
                             .arg(m_xfer.AnnouncedSize);
    Display("! " + text.mid(4));
    SetErrorText(text);
    return false;
}

// ---------------------------------------------------------------------------
// Uploads

void TCustomFtpCli::UploadStep(bool append)
{
    if (!BeginTransfer(append ? ftpFctAppend : ftpFctPut))
        return;
    m_append = append;
    bool cancel = false;
    if (OnReadyToTransmit)
        OnReadyToTransmit(*this, cancel);
    if (cancel) {
        const QString text = "426 Transmit cancelled by application";
        FailTransfer(426, text, text);
        return;
    }
    ReleaseStream();
    TLocalStream* st = TLocalStream::OpenRead(m_localFileName, m_resumeAt > 0 ? m_resumeAt : 0,
                                              LockFor(m_shareMode, false));
    if (!st) {
        const QString text = "426 Unable to open local file " + m_localFileName;
        FailTransfer(426, text, text);
        return;
    }
    m_stream.reset(st);
    m_streamWriting = false;
    // In passive mode the command goes out once the data connection is up.
    if (m_passive)
        ConnectPassiveData();
    else
        SendTransferCommand();
}

void TCustomFtpCli::PostStartSending()
{
    QMetaObject::invokeMethod(
        this, [this] { Guard([&] { StartSending(); }); }, Qt::QueuedConnection);
}

void TCustomFtpCli::StartSending()
{
    if (!m_dataStep || m_xfer.StartTime != 0)
        return;
    m_xfer.StartTime = Now();
    SendData(0);
}

void TCustomFtpCli::SendData(int error)
{
    if (!m_stream || m_inSend)
        return;
    if (error) {
        Display(QString("! Error #%1 sending data").arg(error));
        m_xfer.Failed = true;
        m_data->Abort();
        return;
    }
    m_inSend = true;
    // The file is read a stage of blocks at a time, straight into a buffer
    // that lives as long as the component, and the blocks are counted one
    // by one with the progress check before each; the stage then goes to the
    // socket in one write. Sending goes on while the system takes all of it;
    // the drained notification brings us back once it has room again.
    constexpr qint64 StageSize = 173 * DataSendSize;
    if (m_sendStage.size() != size_t(StageSize))
        m_sendStage.assign(size_t(StageSize), 0);
    char* stage = m_sendStage.data();
    while (m_stream && !m_xfer.Eof && m_xfer.FirstReplyRcvd && m_xfer.DataOpened && m_data->State() == wsConnected
           && m_data->BufferedBytes() == 0) {
        const qint64 got = m_stream->Read(stage, StageSize);
        if (got < 0) {
            Display("! Error reading file");
            m_xfer.Failed = true;
            m_inSend = false;
            m_data->Abort();
            return;
        }
        // One check per block, and one before the read that finds the end.
        qint64 used = 0;
        do {
            if (ProgressCheck()) {
                m_inSend = false;
                return;
            }
            const qint64 n = qMin(DataSendSize, got - used);
            m_xfer.ByteCount += n;
            used += n;
        } while (used < got);
        if (got == 0) {
            m_xfer.Eof = true;
            m_inSend = false;
            m_data->Close();
            return;
        }
        m_data->Send(stage, got);
    }
    m_inSend = false;
}

bool TCustomFtpCli::ProgressCheck()
{
    if (!ProgressAsksAbort())
        return false;
    AbortForProgress();
    return true;
}

bool TCustomFtpCli::ProgressAsksAbort()
{
    bool abort = false;
    if (OnProgress)
        OnProgress(*this, m_xfer.ByteCount + (m_resumeAt > 0 ? m_resumeAt : 0), abort);
    ProgressDeadline();
    return abort;
}

void TCustomFtpCli::AbortForProgress()
{
    Display("! Abort requested");
    m_xfer.Aborted = true;
    m_data->Abort();
}

void TCustomFtpCli::ShowStatistics()
{
    const qint64 stopTime = Now();
    const qint64 ms = m_xfer.StartTime == 0 ? 0 : stopTime - m_xfer.StartTime;
    QString line = QString("! %1 bytes received/sent in %2 seconds").arg(m_xfer.ByteCount).arg(ms / 1000);
    if (ms != 0) {
        const qint64 rate = m_xfer.ByteCount < 32768 ? m_xfer.ByteCount * 1000 / ms : (m_xfer.ByteCount / ms) * 1000;
        line += QString(" (%1 Bytes/sec)").arg(rate);
    }
    Display(line);
}

// ---------------------------------------------------------------------------
// TFtpClient: synchronous forms

TFtpClient::TFtpClient(QObject* parent)
    : TCustomFtpCli(parent)
{
    m_waitTimer = new QTimer(this);
    m_waitTimer->setSingleShot(true);
    connect(m_waitTimer, &QTimer::timeout, this, [this] {
        if (m_waitLoop)
            m_waitLoop->exit(ExitTimer);
    });
}

TFtpClient::~TFtpClient() = default;

void TFtpClient::ProgressDeadline()
{
    if (m_timeout > 0)
        m_deadline = Now() + qint64(m_timeout) * 1000;
}

bool TFtpClient::WaitUntilReady(const TWaiter& waiter)
{
    m_deadline = Now() + qint64(m_timeout) * 1000;
    for (;;) {
        // A newer request (started from an event handled during this wait)
        // may end after ours; only our own request's end counts.
        if (waiter.Ended)
            return waiter.Error == 0;
        bool stop = false;
        if (m_timeout > 0 && Now() >= m_deadline) {
            stop = true;
        } else {
            QEventLoop loop;
            QEventLoop* outer = m_waitLoop;
            m_waitLoop = &loop;
            if (m_timeout > 0)
                m_waitTimer->start(int(qBound<qint64>(qint64(1), m_deadline - Now(), qint64(3600) * 1000)));
            const int rc = loop.exec(QEventLoop::AllEvents);
            m_waitTimer->stop();
            m_waitLoop = outer;
            if (rc != ExitReady && rc != ExitTimer)
                stop = true; // the application is quitting
        }
        if (stop) {
            AbortAsync();
            SetErrorMessageText("426 Timeout");
            SetStatusCode(426);
            return false;
        }
    }
}

bool TFtpClient::Synchronize(void (TCustomFtpCli::*proc)())
{
    // A request starts only when none runs, so the next request to end
    // after this one has started is this one.
    TWaiter waiter;
    waiter.Serial = m_endSerial + 1;
    m_waiters.push_back(&waiter);
    struct Unregister {
        std::vector<TWaiter*>& list;
        TWaiter* w;
        ~Unregister() { std::erase(list, w); }
    } unregister{m_waiters, &waiter};
    m_refused = false;
    try {
        (this->*proc)();
    } catch (const std::exception&) {
        return false;
    }
    if (m_refused)
        return false;
    return WaitUntilReady(waiter);
}

bool TFtpClient::Open() { return Synchronize(&TCustomFtpCli::OpenAsync); }
bool TFtpClient::User() { return Synchronize(&TCustomFtpCli::UserAsync); }
bool TFtpClient::Pass() { return Synchronize(&TCustomFtpCli::PassAsync); }
bool TFtpClient::Cwd() { return Synchronize(&TCustomFtpCli::CwdAsync); }
bool TFtpClient::CDup() { return Synchronize(&TCustomFtpCli::CDupAsync); }
bool TFtpClient::Pwd() { return Synchronize(&TCustomFtpCli::PwdAsync); }
bool TFtpClient::TypeSet() { return Synchronize(&TCustomFtpCli::TypeSetAsync); }
bool TFtpClient::TypeBinary() { return Synchronize(&TCustomFtpCli::TypeBinaryAsync); }
bool TFtpClient::TypeAscii() { return Synchronize(&TCustomFtpCli::TypeAsciiAsync); }
bool TFtpClient::Syst() { return Synchronize(&TCustomFtpCli::SystAsync); }
bool TFtpClient::Mkd() { return Synchronize(&TCustomFtpCli::MkdAsync); }
bool TFtpClient::Rmd() { return Synchronize(&TCustomFtpCli::RmdAsync); }
bool TFtpClient::Dele() { return Synchronize(&TCustomFtpCli::DeleAsync); }
bool TFtpClient::RenFrom() { return Synchronize(&TCustomFtpCli::RenFromAsync); }
bool TFtpClient::RenTo() { return Synchronize(&TCustomFtpCli::RenToAsync); }
bool TFtpClient::Size() { return Synchronize(&TCustomFtpCli::SizeAsync); }
bool TFtpClient::Quote() { return Synchronize(&TCustomFtpCli::QuoteAsync); }
bool TFtpClient::Rest() { return Synchronize(&TCustomFtpCli::RestAsync); }
bool TFtpClient::Quit() { return Synchronize(&TCustomFtpCli::QuitAsync); }
bool TFtpClient::Connect() { return Synchronize(&TCustomFtpCli::ConnectAsync); }
bool TFtpClient::Receive() { return Synchronize(&TCustomFtpCli::ReceiveAsync); }
bool TFtpClient::Get() { return Synchronize(&TCustomFtpCli::GetAsync); }
bool TFtpClient::RestGet() { return Synchronize(&TCustomFtpCli::RestGetAsync); }
bool TFtpClient::RestartGet() { return Synchronize(&TCustomFtpCli::RestartGetAsync); }
bool TFtpClient::Put() { return Synchronize(&TCustomFtpCli::PutAsync); }
bool TFtpClient::Append() { return Synchronize(&TCustomFtpCli::AppendAsync); }
bool TFtpClient::RestPut() { return Synchronize(&TCustomFtpCli::RestPutAsync); }
bool TFtpClient::RestartPut() { return Synchronize(&TCustomFtpCli::RestartPutAsync); }
bool TFtpClient::Transmit() { return Synchronize(&TCustomFtpCli::TransmitAsync); }
bool TFtpClient::AppendFile() { return Synchronize(&TCustomFtpCli::AppendFileAsync); }
bool TFtpClient::Dir() { return Synchronize(&TCustomFtpCli::DirAsync); }
bool TFtpClient::Directory() { return Synchronize(&TCustomFtpCli::DirectoryAsync); }
bool TFtpClient::Ls() { return Synchronize(&TCustomFtpCli::LsAsync); }
bool TFtpClient::List() { return Synchronize(&TCustomFtpCli::ListAsync); }
bool TFtpClient::System() { return Synchronize(&TCustomFtpCli::SystemAsync); }
bool TFtpClient::FileSize() { return Synchronize(&TCustomFtpCli::FileSizeAsync); }
bool TFtpClient::Mkdir() { return Synchronize(&TCustomFtpCli::MkdirAsync); }
bool TFtpClient::Rmdir() { return Synchronize(&TCustomFtpCli::RmdirAsync); }
bool TFtpClient::Delete() { return Synchronize(&TCustomFtpCli::DeleteAsync); }
bool TFtpClient::DoQuote() { return Synchronize(&TCustomFtpCli::DoQuoteAsync); }
bool TFtpClient::Ren() { return Synchronize(&TCustomFtpCli::RenAsync); }
bool TFtpClient::Rename() { return Synchronize(&TCustomFtpCli::RenameAsync); }
bool TFtpClient::Feat() { return Synchronize(&TCustomFtpCli::FeatAsync); }
bool TFtpClient::Mlsd() { return Synchronize(&TCustomFtpCli::MlsdAsync); }
bool TFtpClient::Mdtm() { return Synchronize(&TCustomFtpCli::MdtmAsync); }
bool TFtpClient::Mfmt() { return Synchronize(&TCustomFtpCli::MfmtAsync); }

bool TFtpClient::Abort()
{
    AbortAsync();
    return RequestResult() == 0;
}
