/*
 * Drives one FTP session for the main window: login, listings, moving between folders and a folder
 * tree stored per server. Engine events arrive through the callbacks set in AttachEngine(), which
 * must run before connecting; listing lines come in while ReadList() waits in Mlsd() or Dir(). The
 * engine's HostDirName serves as the current folder: navigation sets it, sends Cwd(), lets
 * ReadList() correct it from PWD and ends in RecordFolder(). m_currentServerName, m_lostServerName
 * and m_userClosed tell a running session from a lost one and from one closed on purpose.
 */
#include "RemoteSession.h"

#include "CheckedRemoteWalk.h"
#include "FtpAddress.h"
#include "FtpsTrust.h"
#include "Ftpcli.h"
#include "Paths.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "SessionHost.h"
#include "TextFile.h"

#include <QRegularExpression>
#include <QApplication>
#include <QFile>
#include <QStandardItemModel>
#include <QScopeGuard>
#include <QStyle>

namespace {
const QString ErrorCaption = "Error!";
const QString AskCaption = "Ruz IVE Darezi!";
} // namespace

TRemoteSession::TRemoteSession(ISessionHost& host, QObject* parent)
    : QObject(parent)
    , m_host(host)
    , m_tree(new QStandardItemModel(this))
{
}

TRemoteSession::~TRemoteSession() = default;

// The state number is the position in the table, so 3 gives "Dns lookup". The bound 9 is the
// table's length and has to change with it; a number outside gives an empty text.
QString TRemoteSession::StateText(int state)
{
    static const char* texts[] = {"Not connected", "Ready",   "Internal ready", "Dns lookup",      "Connected",
                                  "Abort",         "Internal abort", "Waiting banner", "Waiting response"};
    return (state >= 0 && state < 9) ? QString(texts[state]) : QString();
}

// The callbacks capture this, so the engine must not fire them once the session object is gone.
// The certificate check gets a pointer to m_onceTrusted, the same object ConnectFlow() empties for
// each new connection.
void TRemoteSession::AttachEngine()
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    ftp.OnStateChange = [this](TCustomFtpCli&) { HandleStateChange(); };
    ftp.OnDisplay = [this](TCustomFtpCli&, QString& m) { HandleDisplay(m); };
    ftp.OnError = [this](TCustomFtpCli&, QString& m) { HandleError(m); };
    ftp.OnSessionConnected = [this](TCustomFtpCli&, quint16 e) { HandleSessionConnected(e); };
    ftp.OnSessionClosed = [this](TCustomFtpCli&, quint16 e) { HandleSessionClosed(e); };
    ftp.OnRequestDone = [this](TCustomFtpCli&, TFtpRequest rq, quint16 e) { HandleRequestDone(rq, e); };
    ftp.OnDisplayFile = [this](TCustomFtpCli&, QString& l) { HandleDisplayFile(l); };
    TCertificateTrust::Install(ftp, &m_host.Prompt(), &m_onceTrusted);
}

// ---------------------------------------------------------------------------
// Engine events

void TRemoteSession::HandleStateChange() { m_host.ShowStateText(StateText(m_host.RuzIveDarezi().State())); }

void TRemoteSession::HandleDisplay(QString& msg)
{
    m_host.Log("Message " + msg);
    // The type found so far is passed in and the result kept, so it carries over from message to
    // message until ConnectFlow() sets it back to 0. HandleDisplayFile() needs it to read LIST
    // lines.
    m_serverType = ListingParser::DetectServerType(msg, m_serverType);
    // The reply code is expected after two leading characters: from "< 215 UNIX" mid(2, 3) takes
    // "215", and the sink gets " UNIX" with its leading space.
    if (InfoSink && msg.size() >= 5 && (msg.mid(2, 3) == "215" || msg.mid(2, 3) == "214"))
        InfoSink(msg.mid(5));
}

void TRemoteSession::HandleError(QString& msg)
{
    m_host.Log(msg);
    m_host.UpdateCommands();
}

void TRemoteSession::HandleSessionConnected(quint16 error)
{
    m_host.Log(QString("Session Connected, error = %1").arg(error));
    m_host.UpdateCommands();
}

void TRemoteSession::HandleSessionClosed(quint16)
{
    m_host.Log("Session Closed");
    // The name is set only after a login, so a failed attempt saves no tree and does not count as
    // a lost session. The tree is saved before the name is cleared, because the name picks the
    // file; a second close event then finds it empty and skips this block.
    if (!m_currentServerName.isEmpty()) {
        SaveTree(m_currentServerName, m_currentServerPort);
        if (!m_userClosed) {
            m_lostServerName = m_currentServerName;
            m_lostServerPort = m_currentServerPort;
        }
        m_currentServerName.clear();
    }
    m_host.SetDropWindowConnected(false);
    m_host.UpdateCommands();
    m_host.ServerFiles().Clear();
    m_host.RemoteListChanged();
}

void TRemoteSession::HandleRequestDone(int rq, quint16 error)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (error != 0) {
        m_host.Log(QString("Error = %1 (%2)").arg(error).arg(ftp.ErrorMessage()));
    } else if (rq == ftpCwdAsync || rq == ftpMkdAsync || rq == ftpPwdAsync || rq == ftpCDupAsync) {
        m_host.Log("Directory is \"" + ftp.DirResult() + "\"");
    } else if (rq == ftpSizeAsync) {
        m_host.Log(QString("File size is %1 bytes").arg(ftp.SizeResult()));
    }
    m_host.ServerFiles().SortRows();
    m_host.RemoteListChanged();
}

// InfoSink gets a copy and the line goes on, but ViewSink takes the line for itself and no row is
// made. Otherwise m_mlsdListing, set by ReadList() around its call, picks the parser; a line the
// parser turns down adds nothing to the list.
void TRemoteSession::HandleDisplayFile(QString& line)
{
    if (InfoSink)
        InfoSink(line);
    if (ViewSink) {
        ViewSink(line);
        return;
    }
    RemoteEntry e;
    if (m_mlsdListing ? ListingParser::ParseMlsdLine(line, e) : m_parser.ParseMainWindowLine(line, m_serverType, e))
        AddListingEntry(e);
}

// The link test comes first, so an entry marked as both link and folder becomes a link row. The
// text "Folder" is more than a label: RemoteListModel::IsFolder() compares with exactly this word.
void TRemoteSession::AddListingEntry(const RemoteEntry& e)
{
    if (e.IsLink) {
        static const QIcon linkIcon = QApplication::style()->standardIcon(QStyle::SP_DirLinkIcon);
        m_host.ServerFiles().AddEntry(e, RemoteListModel::LinkTypeText(), 0, linkIcon);
        return;
    }
    if (e.IsFolder) {
        static const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
        m_host.ServerFiles().AddEntry(e, "Folder", 0, folderIcon);
        return;
    }
    QString typeText;
    int image = 1;
    QIcon icon;
    m_host.FileType(e.Name, typeText, image, icon);
    m_host.ServerFiles().AddEntry(e, typeText, image, icon);
}

// ---------------------------------------------------------------------------
// Connect, disconnect, abort

bool TRemoteSession::CommandHelper(bool ok)
{
    m_host.Log(ok ? "Command Success" : "Command Failure");
    return ok;
}

void TRemoteSession::ConnectFlow(const TConnectParams& params)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    // A scheme this program does not speak is refused before anything else,
    // the session open now included: never tried as plain FTP.
    TFtpAddress address;
    QString refused;
    if (TFtpAddress::Parse(params.HostName, address, &refused) != TFtpAddress::arOk) {
        RefuseAddress(refused);
        return;
    }
    // Reset only after the address has parsed, so a refused address leaves the running session
    // with its history. Clearing m_lostServerName also ends any claim of Reconnect() to the
    // earlier server.
    m_back.clear();
    m_forward.clear();
    m_lostServerName.clear();
    m_onceTrusted.clear();
    m_mlsdRefused = false;
    // Events handled during an attempt can start another one. The earlier attempt is aborted and
    // pending events are let through before the engine gets new settings.
    if (m_connectInProgress) {
        AbortConnection();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    m_connectInProgress = true;
    // Over however the attempt ends, refused and failed ones included.
    const auto attemptOver = qScopeGuard([this] { m_connectInProgress = false; });
    ftp.SetProxyServer(m_host.ProxyServer());
    m_serverType = 0;
    if (ftp.Connected())
        Disconnect();

    ftp.SetHostName(params.HostName);
    ftp.SetUserName(params.UserName);
    ftp.SetPassWord(params.PassWord);
    ftp.SetHostDirName(params.RemoteDir);
    ftp.SetPort(params.Port);
    // 1 selects binary and 2 ASCII; any other value keeps the mode the engine already has.
    if (params.TransferType == 1)
        ftp.SetBinary(true);
    else if (params.TransferType == 2)
        ftp.SetBinary(false);
    ftp.SetPassive(params.Passive);
    ftp.SetMultiThreaded(params.MultiThreaded);

    // "ftp://", "ftpes://", "ftps://", a port or a login in the host field.
    const bool hostGiven = !ftp.HostName().trimmed().isEmpty();
    ApplyHostScheme(ftp);
    // The host is tested twice: hostGiven was taken from the field as typed, the second test sees
    // what ApplyHostScheme() left of it.
    if (!hostGiven || ftp.HostName().isEmpty()) {
        m_host.Prompt().MessageBox("Can't find host name", ErrorCaption);
        return;
    }
    m_host.ShowPage("Server Directory");
    if (ftp.UserName().isEmpty())
        ftp.SetUserName("anonymous"); // servers that compare case know only this spelling
    // This also fills in an empty password for a named user, not just for "anonymous".
    if (ftp.PassWord().isEmpty())
        ftp.SetPassWord(m_host.MailAddress());

    m_host.Log(QString(36, QChar('-')));
    m_host.Log("Connecting to server " + ftp.HostName());
    m_host.Log("Please wait");

    if (!ftp.Open()) {
        // The log has the engine's lines; the user gets a box naming the cause,
        // unless the attempt was abandoned on purpose.
        const QString cause = ConnectFailureText(ftp.ErrorMessage());
        if (!cause.isEmpty()) {
            m_host.Prompt().MessageBox(
                QString("Can't connect to %1 (port %2): %3").arg(ftp.HostName(), ftp.Port(), cause), ErrorCaption);
            m_host.ShowPage("Messages"); // where the engine's lines tell the rest
        }
        return;
    }
    if (!ftp.User()) {
        m_host.Log("Wrong user name" + ftp.HostName());
        m_host.Prompt().MessageBox("Wrong user name", ErrorCaption);
        // Disconnect() turns to the "Servers" page, so "Messages" has to be shown after it.
        Disconnect();
        m_host.ShowPage("Messages");
        return;
    }
    if (!ftp.Pass()) {
        m_host.Log("Wrong password" + ftp.HostName());
        m_host.Prompt().MessageBox("Wrong password", ErrorCaption);
        Disconnect();
        m_host.ShowPage("Messages");
        return;
    }
    // From here on the session counts as logged in: a close event saves its tree under this name
    // and port and, with m_userClosed false, remembers it as lost. The values come from the engine
    // because the scheme may have changed what was passed in.
    m_currentServerName = ftp.HostName();
    m_currentServerPort = ftp.Port();
    m_userClosed = false;
    if (ftp.Connected()) {
        // The tree needs its root row before ReadList(), since AddPathToTree() adds nothing to an
        // empty tree.
        LoadTree(m_currentServerName, m_currentServerPort);
        if (m_tree->rowCount() == 0)
            m_tree->appendRow(NewTreeNode("/"));
        // What the server offers (MLSD, UTF-8, file times); a server
        // without FEAT is used as it always was.
        ftp.Feat();
        // Feat() has to precede ReadList(), which looks at Features().Mlsd. Replies pass through
        // HandleDisplay(), so a server type named in the SYST reply is known before the first LIST
        // line is parsed.
        ftp.Syst();
        // The result is not tested here: ReadList() asks for the folder with PWD and takes over
        // the server's answer if it differs.
        if (!ftp.HostDirName().isEmpty())
            ftp.Cwd();
        m_host.UpdateCommands();
        ReadList();
        m_host.SetDropWindowConnected(true);
    }
    if (ftp.Connected())
        m_host.PlaySetting("ConnectSound");
    RecordFolder();
}

// An empty result tells ConnectFlow() to show no box and stands for an abort on purpose. An engine
// without any message therefore gets a text of its own. "500 Connection refused (Winsock error
// #111)" first loses "500 ", then the bracket at the end, and "Connection refused" remains.
QString TRemoteSession::ConnectFailureText(const QString& errorMessage)
{
    QString text = errorMessage.trimmed();
    if (text.isEmpty())
        return "no answer from the server";
    if (text.startsWith("426") && text.contains("aborted", Qt::CaseInsensitive))
        return QString();
    // "500 Connection refused (Winsock error #111)": the words in the middle.
    static const QRegularExpression code("^\\d{3}[ -]");
    text.remove(code);
    static const QRegularExpression number("\\s*\\(Winsock error #\\d+\\)$");
    text.remove(number);
    if (text == "Timeout")
        return "timed out";
    return text;
}

bool TRemoteSession::ConnectionLost() const
{
    return !m_userClosed && !m_connectInProgress && !m_lostServerName.isEmpty()
        && !m_host.RuzIveDarezi().Connected();
}

// While attempts run, m_currentServerName is empty, so close events leave the lost name and port
// alone. Disconnect() or AbortConnection() called meanwhile sets m_userClosed and thereby stops
// the attempts. Once the engine is connected the session is restored even if Run() gave false; the
// caller gets Run()'s own result.
bool TRemoteSession::Reconnect(const QString& folder, const std::function<bool()>& stopped)
{
    if (!ConnectionLost())
        return false;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const auto stop = [&] { return m_userClosed || (stopped && stopped()); };
    m_reconnectFailure.clear();
    const bool back = TReconnect::Run(
        ftp, m_reconnectPolicy, folder, [this](const QString& l) { m_host.Log(l); }, stop, &m_reconnectFailure);
    if (m_userClosed || !ftp.Connected()) {
        m_host.UpdateCommands();
        return false;
    }
    // Logged in again (into the folder asked for, or where the server let
    // the session in): it is the lost session again, with its folder tree,
    // which the loss emptied.
    m_currentServerName = m_lostServerName;
    m_currentServerPort = m_lostServerPort;
    m_lostServerName.clear();
    LoadTree(m_currentServerName, m_currentServerPort);
    if (m_tree->rowCount() == 0)
        m_tree->appendRow(NewTreeNode("/"));
    m_host.UpdateCommands();
    m_host.SetDropWindowConnected(true);
    return back;
}

void TRemoteSession::Disconnect()
{
    // Set before Quit(), so that a close event during it is not taken for a lost connection.
    m_userClosed = true;
    m_lostServerName.clear();
    m_host.RuzIveDarezi().Quit();
    m_host.UpdateCommands();
    m_host.ServerFiles().Clear();
    m_host.RemoteListChanged();
    m_host.PlaySetting("DisconnectSound");
    m_host.ShowPage("Servers");
}

// Takes the same order as Disconnect(), with the running command aborted before Quit(). It plays
// no sound and turns no page, so a new attempt can call it quietly.
void TRemoteSession::AbortConnection()
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    m_userClosed = true;
    m_lostServerName.clear();
    ftp.Abort();
    ftp.Quit();
    m_host.UpdateCommands();
    m_host.ServerFiles().Clear();
    m_host.RemoteListChanged();
}

// ---------------------------------------------------------------------------
// Remote list

void TRemoteSession::ReadList(bool askPwd)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    // EnterLink() passes false because it has just asked PWD itself; HostDirName is then used as
    // it stands.
    const bool pwdOk = askPwd && ftp.Pwd();
    const QString dirResult = ftp.DirResult();
    if (ftp.HostDirName().isEmpty())
        ftp.SetHostDirName("/");
    // The server's own path wins. If "/Pub" was asked for and PWD says "/srv/pub", the node for
    // "/Pub" leaves the tree and "/srv/pub" is listed and added instead.
    if (pwdOk && !dirResult.isEmpty() && dirResult != ftp.HostDirName()) {
        RemovePathFromTree(ftp.HostDirName());
        ftp.SetHostDirName(dirResult);
    }
    // A sink left over from viewing a file would swallow the listing lines in HandleDisplayFile()
    // and leave the list empty.
    ViewSink = nullptr;
    // Listings are read in ASCII mode, and TYPE is sent only when binary was on. The mode is not
    // set back here, so a binary transfer afterwards has to select it again.
    if (ftp.Binary()) {
        ftp.SetBinary(false);
        CommandHelper(ftp.TypeSet());
    }
    ftp.SetDisplayFileFlag(true);
    ftp.SetHostFileName(QString());
    RemoteListModel& list = m_host.ServerFiles();
    list.Clear();
    ftp.SetLocalFileName(Platform::ProgramFile("Rovevu.dat"));
    m_listing = true;
    list.BeginBatch();
    // MLSD where the server offers it: facts instead of a layout to guess.
    m_mlsdListing = ftp.Features().Mlsd && !m_mlsdRefused;
    bool listed = m_mlsdListing ? ftp.Mlsd() : ftp.Dir();
    // Some servers name MLSD in FEAT and then answer it as unknown: the
    // folder is read with LIST, now and for the rest of the session.
    if (!listed && m_mlsdListing && ftp.Connected() && TFtpClient::CommandNotTaken(ftp.StatusCode())) {
        m_mlsdRefused = true;
        // The flag must drop before Dir() runs, or its lines would go to the MLSD parser. Clearing
        // the list removes rows the refused command may have added.
        m_mlsdListing = false;
        m_host.Log("The server refused MLSD; folders are listed with LIST");
        list.Clear();
        listed = ftp.Dir();
    }
    m_mlsdListing = false;
    // The batch has to end before the loop below, because RowCount() does not count rows still
    // waiting in it.
    list.EndBatch();
    m_listing = false;
    ftp.SetDisplayFileFlag(false);
    m_host.RemoteListChanged();

    const QString dir = ftp.HostDirName();
    QStringList folders;
    for (int i = 0; i < list.RowCount(); ++i) {
        if (!list.IsFolder(i))
            continue;
        const QString name = list.Caption(i);
        // A name turned down stays in the list but gets no node: AddPathToTree() splits at "/", so
        // "a/b" would turn into two levels. It is missing from folders too, so an old node of that
        // name is removed below.
        if (!Paths::IsSafeName(name)) {
            m_host.Log("Folder name \"" + name + "\" left out of the folder tree");
            continue;
        }
        folders << name;
        AddPathToTree(Paths::Join(dir, name));
    }
    // Each AddPathToTree() call moves m_treeSelected. The listed folder goes last, so that the
    // selection ends on it and the clean-up below works on its children.
    AddPathToTree(dir);
    // The tree follows what the server lists: folders renamed or deleted
    // since the last visit, by us or by anyone else, leave it.
    if (listed && m_treeSelected.isValid()) {
        QStandardItem* node = m_tree->itemFromIndex(m_treeSelected);
        // Counts down because removing a row shifts those after it. The test of listed above
        // matters: a failed listing leaves folders empty, and every child would be dropped.
        for (int r = node->rowCount() - 1; r >= 0; --r)
            if (!folders.contains(node->child(r)->text()))
                node->removeRow(r);
    }
}

void TRemoteSession::OpenRows(const QList<int>& rows)
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    RemoteListModel& list = m_host.ServerFiles();
    if (rows.size() != 1) {
        m_host.Prompt().MessageBox("Select one file or directory", ErrorCaption);
        return;
    }
    const int row = rows.first();
    const QString name = list.Caption(row);
    // A link is entered when the server takes it as a folder; otherwise it
    // is a file like any other.
    if (list.IsLink(row) && EnterLink(name)) {
        RecordFolder();
        return;
    }
    if (!list.IsFolder(row)) {
        if (m_host.Prompt().MessageBox("Download this file - " + name + "?", AskCaption, mbOkCancel, miQuestion)
                == mrOk
            && OnDownloadFiles)
            OnDownloadFiles();
    } else {
        if (!Paths::IsSafeName(name)) {
            m_host.Log("Folder name \"" + name + "\" cannot be opened");
            return;
        }
        QString dir = ftp.HostDirName();
        if (dir.isEmpty())
            dir = "/";
        ftp.SetHostDirName(Paths::Join(dir, name));
        ftp.Cwd();
        ReadList();
    }
    RecordFolder();
}

// True means the link was entered and the list holds its folder. On false HostDirName is back at
// the old folder, and OpenRows() goes on to offer the link as a file.
bool TRemoteSession::EnterLink(const QString& name)
{
    if (!Paths::IsSafeName(name))
        return false;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString here = ftp.HostDirName().isEmpty() ? QStringLiteral("/") : ftp.HostDirName();
    ftp.SetHostDirName(Paths::Join(here, name));
    // The server's PWD tells where the change took it (often the target's
    // own path); without that answer the folder is not trusted.
    if (ftp.Cwd()) {
        if (ftp.Pwd() && !ftp.DirResult().isEmpty()) {
            ftp.SetHostDirName(ftp.DirResult());
            ReadList(false);
            return true;
        }
        // The server did change folder here, so it is sent back with Cwd(). When the first Cwd()
        // failed it never moved, and resetting the name is enough.
        ftp.SetHostDirName(here);
        ftp.Cwd();
        return false;
    }
    ftp.SetHostDirName(here);
    return false;
}

void TRemoteSession::FolderUp()
{
    TFtpClient& ftp = m_host.RuzIveDarezi();
    if (!ftp.CheckReady())
        return;
    ftp.CDup();
    const QString dir = ftp.HostDirName();
    if (dir.isEmpty() || dir == "/")
        return;
    // The parent is worked out from the text; ReadList() replaces it if PWD names another folder,
    // as can happen below a link.
    ftp.SetHostDirName(Paths::Parent(dir));
    ReadList();
    RecordFolder();
}

void TRemoteSession::GoPath(const QString& path)
{
    if (TFtpAddress::IsAddress(path)) {
        ConnectAddress(path);
        return;
    }
    TFtpClient& ftp = m_host.RuzIveDarezi();
    ftp.SetHostDirName(path);
    ftp.Cwd();
    ReadList();
    RecordFolder();
}

void TRemoteSession::RefuseAddress(const QString& why)
{
    m_host.Log(why);
    m_host.Prompt().MessageBox(why, ErrorCaption);
    m_host.ShowPage("Messages");
}

// HostField() goes through ConnectFlow(), which parses it again and applies its scheme. Without a
// port the name "ftp" is used, which TreeFileName() treats like 21.
void TRemoteSession::ConnectAddress(const QString& text)
{
    TFtpAddress a;
    QString why;
    if (TFtpAddress::Parse(text, a, &why) != TFtpAddress::arOk) {
        RefuseAddress(why);
        return;
    }
    TConnectParams p;
    p.HostName = a.HostField();
    p.Port = a.Port.isEmpty() ? QStringLiteral("ftp") : a.Port;
    p.UserName = a.User;     // none: anonymous,
    p.PassWord = a.Password; // with the mail address
    p.RemoteDir = a.RemoteDir;
    p.Passive = true;
    p.MultiThreaded = m_host.RuzIveDarezi().MultiThreaded();
    ConnectFlow(p);
}

// m_pathItems holds different folders, newest first, at most 20; a folder already in it keeps its
// place. m_back takes every call, repeats included, so its last entry is the folder just recorded,
// which Back() relies on.
void TRemoteSession::RecordFolder()
{
    const QString dir = m_host.RuzIveDarezi().HostDirName();
    if (!dir.isEmpty() && !m_pathItems.contains(dir)) {
        m_pathItems.prepend(dir);
        while (m_pathItems.size() > 20)
            m_pathItems.removeLast();
    }
    m_pathText = dir;
    m_back.append(dir);
    m_host.RemoteListChanged();
}

bool TRemoteSession::DirUpEnabled() const
{
    const QString dir = m_host.RuzIveDarezi().HostDirName();
    return !dir.isEmpty() && dir != "/";
}

void TRemoteSession::Back()
{
    if (m_back.isEmpty())
        return;
    // The last entry is the current folder and is dropped first. With "/", "/a", "/a/b" the target
    // is "/a", "/a/b" goes to m_forward, and "/" remains; RecordFolder() then appends "/a" again.
    m_back.removeLast();
    if (m_back.isEmpty())
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    const QString target = m_back.takeLast();
    m_forward.append(ftp.HostDirName());
    ftp.SetHostDirName(target);
    ftp.Cwd();
    ReadList();
    RecordFolder();
}

void TRemoteSession::Forward()
{
    if (m_forward.isEmpty())
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    // Last in, first out: after going back from "/a/b/c" over "/a/b" to "/a", the first step
    // forward leads to "/a/b".
    const QString target = m_forward.takeLast();
    m_back.append(ftp.HostDirName());
    ftp.SetHostDirName(target);
    ftp.Cwd();
    ReadList();
    RecordFolder();
}

bool TRemoteSession::EnterFolderChecked(const QString& path)
{
    QString landed;
    if (TCheckedRemoteWalk::ProvedCwd(m_host.RuzIveDarezi(), path, &landed))
        return true;
    // A folder in landed means the server answered from somewhere other than path. After false,
    // callers must not act as if path had been entered.
    if (!landed.isEmpty())
        m_host.Log("Folder " + path + " could not be entered (the server is in " + landed + ")");
    return false;
}

// ---------------------------------------------------------------------------
// Remote folder tree

QStandardItem* TRemoteSession::NewTreeNode(const QString& text) const
{
    static const QIcon folderIcon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    auto* item = new QStandardItem(folderIcon, text);
    // Node texts are the folder names TreePath() builds paths from, so the user must not edit
    // them.
    item->setEditable(false);
    return item;
}

// Climbs to the top node and leaves out its own text "/", which the result supplies: root, "pub",
// "src" gives "/pub/src". The root itself and an invalid index both give "/".
QString TRemoteSession::TreePath(const QModelIndex& index) const
{
    QStringList pieces;
    QModelIndex i = index;
    while (i.isValid() && i.parent().isValid()) {
        pieces.prepend(i.data().toString());
        i = i.parent();
    }
    return "/" + pieces.join('/');
}

void TRemoteSession::TreeDoubleClick(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    TFtpClient& ftp = m_host.RuzIveDarezi();
    // The path is taken before ReadList(), which may remove nodes from the tree.
    ftp.SetHostDirName(TreePath(index));
    ftp.Cwd();
    ReadList();
    RecordFolder();
}

void TRemoteSession::AddPathToTree(const QString& path)
{
    // The tree holds folders from the root down; a path relative to the
    // login folder (an address's "pub/dir" before the server named it) has
    // no place in it yet.
    if (m_tree->rowCount() == 0 || !path.startsWith(QChar('/')))
        return;
    // Goes down from the root one name at a time, comparing case, and creates what is missing.
    // "/pub/src" gives the pieces "pub" and "src"; "/" gives none, which selects the root.
    QStandardItem* node = m_tree->item(0);
    QString rest = path.mid(1);
    if (!rest.isEmpty() && !rest.endsWith('/'))
        rest += '/';
    const QStringList pieces = rest.split('/', Qt::SkipEmptyParts);
    for (const QString& piece : pieces) {
        QStandardItem* found = nullptr;
        for (int r = 0; r < node->rowCount(); ++r)
            if (node->child(r)->text() == piece) {
                found = node->child(r);
                break;
            }
        if (!found) {
            found = NewTreeNode(piece);
            node->appendRow(found);
        }
        node = found;
    }
    m_treeSelected = node->index();
    Q_EMIT TreeSelectionChanged(m_treeSelected);
}

void TRemoteSession::RemovePathFromTree(const QString& path)
{
    if (m_tree->rowCount() == 0)
        return;
    QString rest = path.mid(1);
    const QStringList pieces = rest.split('/', Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return;
    // AddPathToTree() serves as the search: it leaves m_treeSelected on the node, creating it
    // first if need be. The parent index is fetched before the removal, since idx is no longer
    // usable after it. The root stays, as a path without pieces has returned above.
    AddPathToTree(path);
    const QModelIndex idx = m_treeSelected;
    if (idx.isValid() && idx.parent().isValid()) {
        const QModelIndex parent = idx.parent();
        m_tree->removeRow(idx.row(), parent);
        m_treeSelected = parent;
        Q_EMIT TreeSelectionChanged(m_treeSelected);
    }
}

// Host "box" with port "2121" gives "box_2121.dls"; with "21", "ftp" or no port it gives
// "box.dls". Slashes are replaced after the port is added, so one in the port is covered as well.
// SaveTree() and LoadTree() must both take the name from here.
QString TRemoteSession::TreeFileName(const QString& hostName, const QString& port)
{
    // The host name names a file in the program folder: keep it there. Two
    // servers on one host but different ports keep their own trees; the
    // standard port keeps the plain host name of older files.
    QString name = hostName;
    const QString p = port.trimmed();
    if (!p.isEmpty() && p != "21" && p.compare("ftp", Qt::CaseInsensitive) != 0)
        name += "_" + p;
    name.replace('/', '_').replace(QChar(0), '_');
    if (name == "." || name == "..")
        name = "_";
    return Platform::ProgramFile(name + ".dls");
}

// Writes one line per node, indented by one tab per level, with a parent before its children.
// LoadTree() depends on that order to find the parent of each line.
bool TRemoteSession::SaveTree(const QString& hostName, const QString& port) const
{
    QStringList lines;
    std::function<void(const QStandardItem*, int)> walk = [&](const QStandardItem* item, int level) {
        lines << QString(level, QChar('\t')) + item->text();
        for (int r = 0; r < item->rowCount(); ++r)
            walk(item->child(r), level + 1);
    };
    for (int r = 0; r < m_tree->rowCount(); ++r)
        walk(m_tree->item(r), 0);
    return TextFile::WriteLines(TreeFileName(hostName, port), lines);
}

// Without a file the tree stays empty, and the callers then add the root "/".
void TRemoteSession::LoadTree(const QString& hostName, const QString& port)
{
    m_tree->clear();
    m_treeSelected = QPersistentModelIndex();
    const QString file = TreeFileName(hostName, port);
    if (!QFile::exists(file))
        return;
    QList<QStandardItem*> stack; // stack[level] = last node of that level
    for (const QString& line : TextFile::ReadLines(file)) {
        int level = 0;
        while (level < line.size() && line.at(level) == QChar('\t'))
            ++level;
        QStandardItem* node = NewTreeNode(line.mid(level));
        if (level > stack.size())
            level = stack.size(); // a damaged file: attach to the deepest node there is
        if (level == 0)
            m_tree->appendRow(node);
        else
            stack[level - 1]->appendRow(node);
        // Cuts off the deeper levels of the branch just left. After "/", "pub" and "src" on levels
        // 0 to 2, a "doc" on level 1 is attached to "/", the stack shrinks to one entry, and "doc"
        // becomes stack[1].
        while (stack.size() > level)
            stack.removeLast();
        stack.append(node);
    }
}
