#pragma once

// The FTP client component: one control connection, one data connection per
// transfer, every request asynchronous (XAsync) with a synchronous form (X)
// on TFtpClient that runs the event loop until the component is ready.

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class TWSocket;
class QEventLoop;
class QTimer;
class QTcpSocket;
class TLocalStream;
class QSslCertificate;
class QSslError;

// clang-format off
enum TFtpRequest {
    ftpNone, ftpOpenAsync, ftpUserAsync, ftpPassAsync, ftpCwdAsync, ftpConnectAsync, ftpReceiveAsync,
    ftpDirAsync, ftpLsAsync, ftpPortAsync, ftpGetAsync, ftpDirectoryAsync, ftpListAsync, ftpSystemAsync,
    ftpSystAsync, ftpQuitAsync, ftpSizeAsync, ftpPutAsync, ftpAppendAsync, ftpFileSizeAsync, ftpRqAbort,
    ftpMkdAsync, ftpRmdAsync, ftpRenameAsync, ftpDeleAsync, ftpRenAsync, ftpRenToAsync, ftpRenFromAsync,
    ftpDeleteAsync, ftpMkdirAsync, ftpRmdirAsync, ftpPwdAsync, ftpQuoteAsync, ftpCDupAsync, ftpDoQuoteAsync,
    ftpTransmitAsync, ftpTypeSetAsync, ftpRestAsync, ftpRestGetAsync, ftpRestartGetAsync, ftpRestPutAsync,
    ftpRestartPutAsync, ftpFeatAsync, ftpMlsdAsync, ftpMdtmAsync, ftpMfmtAsync
};
// clang-format on

// clang-format off
enum TFtpState {
    ftpNotConnected, ftpReady, ftpInternalReady, ftpDnsLookup, ftpConnected, ftpAbort, ftpInternalAbort,
    ftpWaitingBanner, ftpWaitingResponse
};
// clang-format on

enum TFtpShareMode { ftpShareCompat, ftpShareExclusive, ftpShareDenyWrite, ftpShareDenyRead, ftpShareDenyNone };

enum TFtpConnectionType { ftpDirect, ftpProxy, ftpSocks4, ftpSocks4A, ftpSocks5 };

// ftpKeepModTime: after a file transfer the file's modification time is
// carried over (MFMT, or MDTM with a time, on uploads; MDTM on downloads)
// when the server offers it.
enum TFtpOption { ftpAcceptLF, ftpNoAutoResumeAt, ftpKeepModTime };

// FTP over TLS: none; explicit (AUTH TLS after the banner, required: a server
// that refuses it is left before anything else is sent); implicit (TLS from
// the first byte, usually port 990). Both protect data connections (PROT P).
enum TFtpTlsMode { ftpTlsNone, ftpTlsExplicit, ftpTlsImplicit };

// A set of TFtpOption, one bit per member ordinal.
class TFtpOptions {
public:
    constexpr TFtpOptions() = default;
    constexpr TFtpOptions(std::initializer_list<TFtpOption> list)
    {
        for (TFtpOption o : list)
            m_bits |= 1u << o;
    }
    constexpr bool Contains(TFtpOption o) const { return m_bits & (1u << o); }
    constexpr TFtpOptions& Include(TFtpOption o)
    {
        m_bits |= 1u << o;
        return *this;
    }
    constexpr TFtpOptions& Exclude(TFtpOption o)
    {
        m_bits &= ~(1u << o);
        return *this;
    }
    constexpr bool operator==(const TFtpOptions&) const = default;

private:
    unsigned m_bits = 0;
};

class FtpException : public std::runtime_error {
public:
    explicit FtpException(const QString& msg)
        : std::runtime_error(msg.toStdString())
        , m_msg(msg)
    {
    }
    QString Message() const { return m_msg; }
    static const char* ClassName() { return "FtpException"; }

private:
    QString m_msg;
};

// The steps a multi-step request is made of, in the order they run.
// clang-format off
enum TFtpFct {
    ftpFctNone, ftpFctOpen, ftpFctUser, ftpFctPass, ftpFctCwd, ftpFctCDup, ftpFctTypeSet, ftpFctPort,
    ftpFctRest, ftpFctGet, ftpFctPut, ftpFctAppend, ftpFctDir, ftpFctLs, ftpFctSyst, ftpFctMkd, ftpFctRmd,
    ftpFctRenFrom, ftpFctRenTo, ftpFctSize, ftpFctDele, ftpFctPwd, ftpFctQuote, ftpFctQuit, ftpFctFeat, ftpFctOpts,
    ftpFctMlsd, ftpFctMdtm, ftpFctMfmt, ftpFctKeepTime, ftpFctOptsMlst, ftpFctVerify, ftpFctTempRename
};
// clang-format on

// What the server offers, learnt from its FEAT reply.
struct TFtpFeatures {
    bool Known = false; // FEAT was answered with a feature list
    bool Mlsd = false;  // MLST and MLSD
    QString MlstFacts;  // the facts MLST names ("type*;size*;modify*;")
    bool Mfmt = false;
    bool Mdtm = false;
    bool Utf8 = false;
    bool Epsv = false;
    bool Eprt = false;
    bool Size = false;
    bool RestStream = false;
};

class TCustomFtpCli : public QObject {
    Q_OBJECT
public:
    explicit TCustomFtpCli(QObject* parent = nullptr);
    ~TCustomFtpCli() override;

    // Properties.
    QString HostName() const { return m_hostName; }
    void SetHostName(const QString& v) { m_hostName = v; }
    QString Port() const { return m_port; }
    void SetPort(const QString& v) { m_port = v; }
    QString UserName() const { return m_userName; }
    void SetUserName(const QString& v) { m_userName = v; }
    QString PassWord() const { return m_passWord; }
    void SetPassWord(const QString& v) { m_passWord = v; }
    QString HostDirName() const { return m_hostDirName; }
    void SetHostDirName(const QString& v) { m_hostDirName = v; }
    QString HostFileName() const { return m_hostFileName; }
    void SetHostFileName(const QString& v) { m_hostFileName = v; }
    QString LocalFileName() const { return m_localFileName; }
    void SetLocalFileName(const QString& v) { m_localFileName = v; }
    bool DisplayFileFlag() const { return m_displayFileFlag; }
    void SetDisplayFileFlag(bool v) { m_displayFileFlag = v; }
    bool Binary() const { return m_type == 'I'; }
    void SetBinary(bool v) { m_type = v ? 'I' : 'A'; }
    QString ErrorMessage() const { return m_errorMessage; }
    TFtpShareMode ShareMode() const { return m_shareMode; }
    void SetShareMode(TFtpShareMode v) { m_shareMode = v; }
    TFtpOptions Options() const { return m_options; }
    void SetOptions(TFtpOptions v) { m_options = v; }
    TFtpTlsMode TlsMode() const { return m_tlsMode; }
    void SetTlsMode(TFtpTlsMode v) { m_tlsMode = v; }
    TFtpConnectionType ConnectionType() const { return m_connectionType; }
    void SetConnectionType(TFtpConnectionType v);
    QString ProxyServer() const { return m_proxyServer; }
    void SetProxyServer(const QString& v) { m_proxyServer = v; }
    QString SocksPassword() const;
    void SetSocksPassword(const QString& v);
    QString SocksPort() const;
    void SetSocksPort(const QString& v);
    QString SocksServer() const;
    void SetSocksServer(const QString& v);
    QString SocksUserCode() const;
    void SetSocksUserCode(const QString& v);

    // Run-time properties.
    TFtpState State() const { return m_state; }
    int StatusCode() const { return m_statusCode; }
    QString LastResponse() const { return m_lastResponse; }
    QString DirResult() const { return m_dirResult; }
    qint64 SizeResult() const { return m_sizeResult; }
    bool Passive() const { return m_passive; }
    void SetPassive(bool v);
    qint64 ResumeAt() const { return m_resumeAt; }
    void SetResumeAt(qint64 v) { m_resumeAt = v; }
    TFtpRequest RequestType() const { return m_requestType; }
    qint64 ByteCount() const { return m_xfer.ByteCount; }
    // What FEAT found (all false before FEAT, and after a new Open).
    const TFtpFeatures& Features() const { return m_features; }
    // False once the server refused EPSV in this session: passive mode then
    // uses PASV.
    bool ExtendedPassive() const { return !m_epsvRefused; }
    // The modification time MDTM read, and the one MFMT sets (UTC).
    QDateTime RemoteModTime() const { return m_remoteModTime; }
    void SetRemoteModTime(const QDateTime& v) { m_remoteModTime = v; }
    // After each binary file transfer the server's size of the file (SIZE)
    // must equal the local file's, or the request fails. On by default.
    bool SizeCheck() const { return m_sizeCheck; }
    void SetSizeCheck(bool v) { m_sizeCheck = v; }
    // The size the remote list shows for the file the next download fetches
    // (-1: not known). A download from the start that ends with exactly that
    // many bytes, or with the number its opening reply named, passes the size
    // check without asking SIZE; any other count still asks. Forgotten when
    // the request ends.
    void SetListedSize(qint64 size) { m_listedSize = size; }
    // Uploads (STOR from the start) go to a hidden name beside the target
    // (TempUploadName) and are renamed over it once complete, so a broken
    // upload never leaves a half file under the real name. Appends and
    // resumed uploads write to the real name. Off by default.
    bool TempUpload() const { return m_tempUpload; }
    void SetTempUpload(bool v) { m_tempUpload = v; }
    // Seconds of idleness after which NOOP goes out on a connected session
    // with no request running; 0 (the default) sends none.
    int KeepAliveInterval() const { return m_keepAliveInterval; }
    void SetKeepAliveInterval(int seconds);
    // The name an upload of name goes to first: ".<name>.rovevu-part" in the
    // same folder; empty when name has no file part.
    static QString TempUploadName(const QString& name);
    // A reply saying the server does not know or does not take the command
    // as sent (500, 501, 502, 504), as opposed to a passing trouble.
    static bool CommandNotTaken(int code) { return code == 500 || code == 501 || code == 502 || code == 504; }

    // Events.
    std::function<void(TCustomFtpCli& Sender, QString& Msg)> OnError;
    std::function<void(TCustomFtpCli& Sender, QString& Msg)> OnDisplay;
    std::function<void(TCustomFtpCli& Sender, QString& Msg)> OnDisplayFile;
    std::function<void(TCustomFtpCli& Sender, QString& Cmd)> OnCommand;
    std::function<void(TCustomFtpCli& Sender)> OnResponse;
    std::function<void(TCustomFtpCli& Sender, qint64 Count, bool& Abort)> OnProgress;
    std::function<void(TCustomFtpCli& Sender, quint16 Error)> OnSessionConnected;
    std::function<void(TCustomFtpCli& Sender, quint16 Error)> OnSessionClosed;
    std::function<void(TCustomFtpCli& Sender, TFtpRequest RqType, quint16 Error)> OnRequestDone;
    std::function<void(TCustomFtpCli& Sender)> OnStateChange;
    std::function<void(TCustomFtpCli& Sender, bool& bCancel)> OnReadyToTransmit;
    std::function<void(TCustomFtpCli& Sender, const std::exception& E, bool& CanClose)> OnBgException;
    // The server's certificate is not trusted by the system (unknown issuer,
    // self-signed, expired, another host name: Problems, one per line). Set
    // Accept to go on; without a handler the connection is refused.
    std::function<void(TCustomFtpCli& Sender, const QSslCertificate& Cert, const QString& Problems, bool& Accept)>
        OnVerifyCertificate;

    // Single-step requests.
    void OpenAsync();
    void UserAsync();
    void PassAsync();
    void CwdAsync();
    void CDupAsync();
    void PwdAsync();
    void TypeSetAsync();
    void TypeBinaryAsync();
    void TypeAsciiAsync();
    void SystAsync();
    void MkdAsync();
    void RmdAsync();
    void DeleAsync();
    void RenFromAsync();
    void RenToAsync();
    void SizeAsync();
    void QuoteAsync();
    void RestAsync();
    void PortAsync();
    void QuitAsync();
    // MDTM HostFileName: the time goes to RemoteModTime.
    void MdtmAsync();
    // Sets HostFileName's modification time to RemoteModTime: MFMT, or MDTM
    // with a time argument when the server offers only that.
    void MfmtAsync();
    // Multi-step requests.
    void ConnectAsync();
    void ReceiveAsync();
    void GetAsync();
    void RestGetAsync();
    void RestartGetAsync();
    void PutAsync();
    void AppendAsync();
    void RestPutAsync();
    void RestartPutAsync();
    void TransmitAsync();
    void AppendFileAsync();
    void DirAsync();
    void DirectoryAsync();
    void LsAsync();
    void ListAsync();
    void SystemAsync();
    void FileSizeAsync();
    void MkdirAsync();
    void RmdirAsync();
    void DeleteAsync();
    void DoQuoteAsync();
    void RenAsync();
    void RenameAsync();
    // FEAT, then OPTS UTF8 ON when the server offers UTF8, and OPTS MLST
    // when it offers UNIX modes in MLSD listings without sending them.
    void FeatAsync();
    // An MLSD listing of HostFileName (empty: the current folder), delivered
    // line by line like DirAsync's.
    void MlsdAsync();

    void AbortAsync();
    // Stops a running download (RETR, LIST, NLST) now, as an abort set in
    // OnProgress does at the next block: the data connection is dropped and
    // the request ends as a failure once the server has answered. The control
    // connection stays open. Does nothing when no download runs.
    void AbortTransfer();

    bool CheckReady();
    bool Connected() const;
    QString TransferSpeed() const;

protected:
    // A synchronous call waiting for the end of the request it started: the
    // Serial-th request to end is its own.
    struct TWaiter {
        quint64 Serial = 0;
        bool Ended = false;
        quint16 Error = 0;
    };
    // How many requests have ended so far.
    quint64 m_endSerial = 0;
    std::vector<TWaiter*> m_waiters;
    // Set when a request was refused before it could start.
    bool m_refused = false;
    QEventLoop* m_waitLoop = nullptr;
    qint64 m_deadline = 0;
    virtual void ProgressDeadline() {}
    void SetState(TFtpState s);
    int RequestResult() const { return m_requestResult; }
    void SetStatusCode(int v) { m_statusCode = v; }
    void SetErrorMessageText(const QString& v) { m_errorMessage = v; }

private:
    using Handler = void (TCustomFtpCli::*)();

    // Machinery.
    void Guard(const std::function<void()>& fn);
    void HandleError(const QString& msg);
    bool CommandSafe(const QString& cmd);
    void SetErrorMessage();
    void SetErrorText(const QString& text);
    void Display(const QString& line);
    bool SendCommand(const QString& cmd);
    bool SendOrFail(const QString& cmd);
    void ExecAsync(TFtpRequest rq, TFtpFct fct, const QString& cmd, std::initializer_list<int> okCodes,
                   Handler after = nullptr);
    void StandardJudge();
    void InterpretReply();
    void TriggerRequestDone(int error);
    void PostRequestDone(quint16 error);
    void HighLevelAsync(TFtpRequest rq, std::initializer_list<TFtpFct> steps);
    void NextExecAction();
    void RunStep(TFtpFct f);
    bool InSet(TFtpFct f) const { return m_fctSet & (quint64(1) << f); }

    // Control connection.
    void ControlDnsLookupDone(int error);
    void ControlSessionConnected(int error);
    void ControlSessionClosed(int error);
    void ControlDataAvailable(int error);
    void ConsumeControlBytes(int n);
    bool HandleControlLine(const QByteArray& raw);
    void ProcessLine(bool& stop);
    void QuitAfter();
    void SessionReady();
    void StartTlsSteps();
    void TlsReply(bool& stop);
    void ControlTlsDone(int error);
    void TlsFail(const QString& text);
    void ControlCertificate(TWSocket& sock, const QList<QSslError>& errors, bool& ignore);
    void DataCertificate(TWSocket& sock, bool& ignore);

    // Data connection.
    void UnbindData();
    void CloseData();
    void ReleaseStream();
    bool ParsePasvReply(quint16& port) const;
    void PortAfterEpsv();
    void OptsAfter();
    bool KeepTimeWanted() const;
    void KeepTimeStep();
    void KeepTimeAfter();
    bool VerifyWanted() const;
    void VerifyStep();
    void VerifyAfter();
    bool RepairIgnoredRest(qint64 remoteSize);
    void FailAfterTransfer(const QString& text);
    void TempRenameStep();
    void TempRenameAfter();
    bool TempPartLeft() const;
    void RemoveTempPart(int error);
    void RemoveTempPartAfter();
    void KeepAliveTick();
    void RestartKeepAlive();
    void ParseFeatures();
    QString WantedMlstFacts() const;
    void SaveBeforeStep();
    void RestoreAfterStep(bool reply);
    static bool ParseEpsvReply(const QString& reply, quint16& port);
    bool AcceptFromServer(QTcpSocket*& accepted);
    // Transfers: what downloads and uploads share.
    bool BeginTransfer(TFtpFct fct);
    void FailTransfer(int code, const QString& ownReply = QString(), const QString& note = QString());
    bool ConnectPassiveData();
    void SendTransferCommand();
    void DataAccept(int error);
    void PassiveDataConnected(int error);
    void DataConnectionUp(bool accepted);
    void TransferFirstReply();
    void TransferFinalReply();
    void TransferDataClosed(int error);
    int TransferEndError();
    void TransferEndCheck();
    // Downloads.
    bool OpenDownloadStream();
    void DownloadStep(TFtpFct fct);
    void DataReceive(int error);
    void DeliverListing(const char* data, qint64 len);
    void DeliverPendingLine();
    void LimitPendingLine(bool listing);
    static constexpr qsizetype MaxListingLine = 64 * 1024;
    bool ReceivedAnnouncedSize();
    // Uploads.
    void UploadStep(bool append);
    void PostStartSending();
    void StartSending();
    void SendData(int error);
    bool ProgressCheck();
    bool ProgressAsksAbort();
    void AbortForProgress();
    void ShowStatistics();

    // Properties.
    QString m_hostName;
    QString m_port = "ftp";
    QString m_userName;
    QString m_passWord;
    QString m_hostDirName;
    QString m_hostFileName;
    QString m_localFileName;
    bool m_displayFileFlag = false;
    char m_type = 'I';
    QString m_errorMessage;
    TFtpShareMode m_shareMode = ftpShareExclusive;
    TFtpOptions m_options{ftpAcceptLF};
    TFtpConnectionType m_connectionType = ftpDirect;
    QString m_proxyServer;
    TFtpTlsMode m_tlsMode = ftpTlsNone;
    enum { TlsStepNone, TlsStepAuth, TlsStepHandshake, TlsStepPbsz, TlsStepProt } m_tlsStep = TlsStepNone;

    TFtpState m_state = ftpReady;
    int m_statusCode = 0;
    QString m_lastResponse;
    QString m_dirResult;
    qint64 m_sizeResult = 0;
    bool m_passive = false;
    qint64 m_resumeAt = 0;
    TFtpRequest m_requestType = ftpNone;

    // Connections.
    TWSocket* m_control = nullptr;
    TWSocket* m_data = nullptr;

    // Control-line reader: at most RcvBufSize - 1 bytes held, then a zero.
    static constexpr int RcvBufSize = 4096;
    std::array<char, RcvBufSize> m_rcvBuf{};
    int m_rcvCount = 0;
    // A line longer than the buffer: its head, kept while the rest is dropped.
    bool m_overlong = false;
    bool m_overlongCR = false; // the bytes dropped last ended with a CR
    QByteArray m_overlongHead;

    // Request machinery.
    std::array<int, 17> m_okCodes{};
    Handler m_next = nullptr;          // judges the next final reply
    Handler m_doneAsync = nullptr;     // runs after the judge instead of ending the request
    Handler m_continuation = nullptr;  // chooses the next step of a multi-step request
    quint64 m_fctSet = 0;
    TFtpFct m_fctPrev = ftpFctNone;
    TFtpFct m_lastCmd = ftpFctNone;
    int m_highLevelResult = 0;
    bool m_highLevelFlag = false;
    QString m_savedResponse;
    int m_savedCode = -1;
    QString m_pasvResponse;
    bool m_epsvRefused = false; // this session's server refused EPSV
    QString m_errorBeforeStep;  // the error text before a step whose failure does not count
    QString m_responseBeforeStep;
    int m_codeBeforeStep = 0;
    TFtpFeatures m_features;
    QStringList m_featLines;
    QDateTime m_remoteModTime;
    bool m_sizeCheck = true;
    qint64 m_listedSize = -1;
    bool m_sizeRefused = false; // this session's server refused SIZE
    bool m_tempUpload = false;
    // Renaming an upload from its temporary name: RNFR, RNTO; when RNTO is
    // refused, DELE of the old target and RNFR, RNTO once more.
    enum { RenameFrom, RenameTo, RenameDele, RenameFrom2, RenameTo2 } m_renameStep = RenameFrom;
    // A failed upload's outcome, kept while its hidden part is deleted.
    struct {
        int Error = 0;
        QString Response;
        int Code = 0;
        QString Message;
    } m_partFailure;
    int m_keepAliveInterval = 0;
    QTimer* m_keepAlive = nullptr;
    int m_noopPending = 0; // NOOPs sent whose reply has not come yet
    bool m_requestDoneFlag = true;
    int m_requestResult = 0;
    bool m_sessionOpen = false;
    bool m_quitClosing = false;
    QString m_refusal;

    // Transfer.
    QByteArray m_dataCommand;
    bool m_append = false;
    bool m_dataStep = false;
    std::unique_ptr<TLocalStream> m_stream;
    bool m_streamWriting = false;
    bool m_inSend = false;
    std::vector<char> m_sendStage; // the upload's read-and-send buffer
    std::vector<char> m_recvStage; // the download's receive-and-write buffer
    enum TListingEol { EolUnknown, EolCrLf, EolLf };
    // The state of one transfer, set back as a whole when a transfer starts.
    struct TTransfer {
        bool Upload = false;
        QString CommandLine; // RETR/LIST/NLST/STOR/APPE with its argument
        QString RemoteName;  // the name the command line names (an upload's temporary name)
        qint64 From = 0;     // where the local file was resumed at
        qint64 StartTime = 0;
        qint64 ByteCount = 0;
        bool Ended = false;      // the server's final reply has come
        bool DataClosed = false; // the data connection has closed
        bool Aborted = false;
        bool Failed = false;
        quint16 CloseError = 0;
        // Uploads.
        bool DataOpened = false;     // the data connection is up
        bool FirstReplyRcvd = false; // 150 or 125 has come: sending may start
        bool Eof = false;            // the whole file has gone out
        // Downloads.
        qint64 AnnouncedSize = -1; // "(N bytes)" in the reply that opened a download
        QByteArray PendingLine;
        bool SkipLineRest = false; // the rest of an overlong listing line is being dropped
        TListingEol ListingEol = EolUnknown;
    };
    TTransfer m_xfer;
};

class TFtpClient : public TCustomFtpCli {
    Q_OBJECT
public:
    explicit TFtpClient(QObject* parent = nullptr);
    ~TFtpClient() override;

    int Timeout() const { return m_timeout; }
    void SetTimeout(int v) { m_timeout = v; }
    bool MultiThreaded() const { return m_multiThreaded; }
    void SetMultiThreaded(bool v) { m_multiThreaded = v; }

    bool Open();
    bool User();
    bool Pass();
    bool Cwd();
    bool CDup();
    bool Pwd();
    bool TypeSet();
    bool TypeBinary();
    bool TypeAscii();
    bool Syst();
    bool Mkd();
    bool Rmd();
    bool Dele();
    bool RenFrom();
    bool RenTo();
    bool Size();
    bool Quote();
    bool Rest();
    bool Quit();
    bool Connect();
    bool Receive();
    bool Get();
    bool RestGet();
    bool RestartGet();
    bool Put();
    bool Append();
    bool RestPut();
    bool RestartPut();
    bool Transmit();
    bool AppendFile();
    bool Dir();
    bool Directory();
    bool Ls();
    bool List();
    bool System();
    bool FileSize();
    bool Mkdir();
    bool Rmdir();
    bool Delete();
    bool DoQuote();
    bool Ren();
    bool Rename();
    bool Feat();
    bool Mlsd();
    bool Mdtm();
    bool Mfmt();
    bool Abort();

protected:
    void ProgressDeadline() override;

private:
    bool Synchronize(void (TCustomFtpCli::*proc)());
    bool WaitUntilReady(const TWaiter& waiter);

    int m_timeout = 15;
    bool m_multiThreaded = false;
    QTimer* m_waitTimer = nullptr;
};
