/*
 * Carries out scheduled tasks over an FTP client of its own. RunCollection goes through the server
 * entries, dials where one asks for it, logs in with Connect and hands the tasks to RunAction,
 * which sets up a checked walk for RunSteps and RunStep. Folders are handled by recursion through
 * that walk. Listings all land in the shared scratch list m_scratch, so a row must be copied, or
 * the folder listed again, once another folder has been read. Problems add to m_failures, and a
 * run succeeds only when it ends at zero.
 */
#include "TaskRunner.h"

#include "CheckedRemoteWalk.h"
#include "Dialup.h"
#include "Ftpcli.h"
#include "FtpsTrust.h"
#include "ProgramFolder.h"
#include "RemoteSession.h"
#include "Paths.h"

#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTimer>

namespace {
const QString kDashes36(36, '-');
const QString kDashes33(33, '-');
// Seconds without a sign of life from the server before a request gives up,
// so an unattended run cannot hang on a silent server.
constexpr int kRequestTimeoutSec = 300;

// Waits in a local event loop instead of sleeping, so windows and timers stay alive. Other slots
// can therefore run meanwhile, and state outside the run may differ afterwards.
void Pause(int ms)
{
    if (ms <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}
} // namespace

// The run's own client as the connection of its walks: a folder's entries
// are the listing in the scratch list, without "." and "..".
class TTaskRunner::TWalkConnection : public IWalkConnection {
public:
    explicit TWalkConnection(TTaskRunner& runner) : m_runner(runner) {}
    TFtpClient& Ftp() override { return *m_runner.m_ftp; }
    void Log(const QString& line) override { m_runner.Say(line); }
    QList<TWalkEntry> ReadEntries() override
    {
        // The listing replaces the scratch list; what is returned is a copy, so a walk can go on
        // using it while deeper folders are listed.
        m_runner.TaskListRemote();
        QList<TWalkEntry> entries;
        for (const RemoteEntry& e : m_runner.m_scratch) {
            if (e.Name == QLatin1String(".") || e.Name == QLatin1String(".."))
                continue;
            // A name that reaches into another folder is never acted on.
            if (!Paths::IsSafeName(e.Name)) {
                m_runner.Say("Entry \"" + e.Name + "\" left out: not a name in this folder");
                continue;
            }
            entries << TWalkEntry{e.Name, e.IsFolder, e.Size, e.Date, QString()};
        }
        return entries;
    }
    // Tries to bring a dropped session back into the given folder. The stop test is true on an
    // abort of the run as well as on the walk's own condition.
    bool Recover(const QString& folder, const std::function<bool()>& stopped) override
    {
        TTaskRunner& r = m_runner;
        if (!r.Reconnecting())
            return false;
        const bool back = TReconnect::Run(
            *r.m_ftp, r.Reconnect, folder, [&r](const QString& line) { r.Say(line); },
            [&r, &stopped] { return r.m_aborted || (stopped && stopped()); });
        // The client's session-closed handler kept silent while reconnecting was still possible,
        // so the loss is passed on here once the tries have failed.
        if (!back && !r.m_ftp->Connected() && r.OnSessionClosed)
            r.OnSessionClosed();
        // An abort can arrive during the tries; the run must then end even though the connection
        // is back.
        return back && !r.m_aborted;
    }

private:
    TTaskRunner& m_runner;
};

TTaskRunner::TTaskRunner(QObject* parent)
    : QObject(parent), m_ftp(std::make_unique<TFtpClient>()), m_walkConnection(std::make_unique<TWalkConnection>(*this))
{
    TFtpClient& ftp = *m_ftp;
    ftp.SetTimeout(kRequestTimeoutSec);
    ftp.SetMultiThreaded(true);
    ftp.SetPort("ftp");
    ftp.SetDisplayFileFlag(true);
    ftp.SetBinary(true);
    ftp.SetShareMode(ftpShareExclusive);
    ftp.SetOptions(TFtpOptions{ftpAcceptLF});
    ftp.SetConnectionType(ftpDirect);
    ftp.SetPassive(false);
    TCertificateTrust::Install(ftp, nullptr);

    // Server messages refine the server type step by step, starting from the type found so far.
    // The listing parser below depends on the result.
    ftp.OnDisplay = [this](TCustomFtpCli&, QString& msg) {
        m_serverType = ListingParser::DetectServerType(msg, m_serverType);
        Say("Message " + msg);
    };
    ftp.OnError = [this](TCustomFtpCli&, QString& msg) { Say(msg); };
    // Turns one line of a listing into a row of the scratch list. Lines that do not parse, or give
    // no name, are dropped without a message.
    ftp.OnDisplayFile = [this](TCustomFtpCli&, QString& line) {
        RemoteEntry e;
        if (!m_parser.ParseByServerType(line, m_serverType, e) || e.Name.isEmpty())
            return;
        // A symbolic link is handled as itself, as in the main window: never
        // entered (it may lead out of the task's tree), deleted by its own name.
        if (e.IsLink)
            e.IsFolder = false;
        m_scratch.push_back(e);
    };
    ftp.OnProgress = [this](TCustomFtpCli&, qint64 count, bool&) {
        if (OnProgress)
            OnProgress(count);
    };
    ftp.OnSessionClosed = [this](TCustomFtpCli&, quint16) {
        // A task that may reconnect tells only once that has failed.
        if (OnSessionClosed && !Reconnecting())
            OnSessionClosed();
    };
}

// Defined here because TWalkConnection is complete only in this file, and deleting it through its
// unique_ptr needs the complete type.
TTaskRunner::~TTaskRunner() = default;

namespace {
// Marks a run under way for its whole length.
struct TRunGuard {
    bool& running;
    explicit TRunGuard(bool& r) : running(r) { running = true; }
    ~TRunGuard() { running = false; }
};
} // namespace

// True while a drop may still be mended: a task is under way (m_walk is set), the run is not
// aborted and tries are configured. During Connect there is no walk, so a failed login is not
// retried.
bool TTaskRunner::Reconnecting() const { return m_walk && !m_aborted && Reconnect.Tries > 0; }

// Takes the result of a Get or Put. A success, or a failure outside a task, is returned unchanged.
// The condition passed on holds only while the connection is down, which keeps a refusal by a
// connected server apart from a drop.
bool TTaskRunner::GoOnAfterDrop(bool ok, bool download)
{
    if (ok || !m_walk)
        return ok;
    return TReconnect::GoOnWithFile(
        *m_ftp, download, Reconnect.Tries, [this] { return Reconnecting() && !m_ftp->Connected(); },
        [this] { return m_walk->Reconnect(); }, [this](const QString& line) { Say(line); });
}

void TTaskRunner::Abort()
{
    // Set before the client is aborted, because the client's callbacks ask Reconnecting(), which
    // must already say no.
    m_aborted = true;
    if (m_ftp->Connected())
        m_ftp->Abort();
}

void TTaskRunner::Say(const QString& line)
{
    if (Log)
        Log(line);
}

// Names the port as a number: an empty port or "ftp" in any case is shown as 21. A failure without
// a reason text is reported as "stopped".
QString TTaskRunner::CannotConnectText(const TFtpClient& ftp)
{
    QString port = ftp.Port().trimmed();
    if (port.isEmpty() || port.compare("ftp", Qt::CaseInsensitive) == 0)
        port = "21";
    QString reason = TRemoteSession::ConnectFailureText(ftp.ErrorMessage());
    if (reason.isEmpty())
        reason = "stopped";
    return QString("Cannot connect to %1 (port %2): %3").arg(ftp.HostName(), port, reason);
}

// Gives a failed Connect its log line. The text for an unreachable server is read from the client,
// so call this before the client is used for anything else.
void TTaskRunner::SayNotConnected(TConnectResult result, const QString& servers)
{
    if (result == crUnreachable)
        Say(CannotConnectText(*m_ftp));
    else if (result == crSchemeRefused)
        return; // the refusal has been said
    else
        Say("Connection to server \"" + servers + "\" false");
}

// Applies one server's settings, connects, logs in and prepares the session. The client is ready
// for tasks only on crConnected; the other results tell SayNotConnected what to log.
TTaskRunner::TConnectResult TTaskRunner::Connect(const TTaskServer& server)
{
    TFtpClient& ftp = *m_ftp;
    ftp.SetProxyServer(ProxyServer);
    QString host = server.HostName;
    if (host.left(6).toUpper() == "FTP://")
        host = host.mid(6);
    ftp.SetHostName(host);
    ftp.SetPort(server.Port.trimmed().isEmpty() ? QString("ftp") : server.Port.trimmed());
    QString refused;
    host = ApplyHostScheme(ftp, &refused); // "ftpes://", "ftps://"; unattended: stored certificates only
    if (!refused.isEmpty()) {
        Say(refused); // a scheme not spoken: never tried as plain FTP
        return crSchemeRefused;
    }
    ftp.SetUserName(server.UserName.isEmpty() ? QString("Anonymous") : server.UserName);
    // MailAddress stands in for an empty password whatever the user name is, not just for
    // anonymous logins.
    ftp.SetPassWord(server.Password.isEmpty() ? MailAddress : server.Password);
    // Starts again from the configured type, so what was detected on the previous server of a
    // collection does not carry over.
    m_serverType = ServerType;
    Say(kDashes36);
    Say("Connecting to server" + host);
    Say("Please wait");
    // A server that cannot be reached is said so once, with the cause; no
    // login is tried on a connection that is not there.
    if (!ftp.Open() || !ftp.Connected())
        return crUnreachable;
    // A server may log in on USER alone (230).
    const bool loggedIn = ftp.User() && ftp.StatusCode() == 230;
    // A refused login leaves the connection open but is no session to work in.
    if (!loggedIn && !ftp.Pass()) {
        if (ftp.Connected())
            ftp.Quit();
        return crRefused;
    }
    // What the server offers (UTF-8 names, file times, SIZE), as for the
    // main window's sessions; a server without FEAT is used as it is.
    ftp.Feat();
    // A server starts in ASCII type; binary files must not pass through it.
    ftp.SetBinary(true);
    Failed(ftp.TypeSet());
    ftp.Syst();
    if (ftp.Connected() && OnConnected)
        OnConnected();
    // The connection can drop during the commands after the login, so it is tested once more.
    return ftp.Connected() ? crConnected : crRefused;
}

// Runs the tasks on the listed servers in turn. A failed dial-up moves on to the next entry,
// whereas an unknown server or a failed login ends the whole run. False also when the index is out
// of range or a run is under way.
bool TTaskRunner::RunCollection(TScheduleTables& tables, int collection)
{
    if (collection < 0 || collection >= int(tables.Collections.size()) || Running())
        return false;
    // Lives to the end of the function, so each early return below clears the running flag too.
    const TRunGuard guard(m_running);
    m_failures = 0;
    m_aborted = false;
    TCollectionInfo& record = tables.Collections[size_t(collection)];
    // The completed list is written back into the caller's table, not just used for this run.
    record.Servers = ServerList::Completed(record.Servers);
    // The run's own copy: the tables may change while it waits.
    const TCollectionInfo c = record;
    std::vector<TTaskInfo> tasks;
    for (int t : tables.RunOrder(collection))
        tasks.push_back(tables.Tasks[size_t(t)]);

    // Entries that cannot be read count as failures but do not stop the others: the run may do all
    // its tasks on the good servers and still return false.
    QStringList bad;
    const std::vector<TServerListEntry> entries = ServerList::Parse(c.Servers, &bad);
    for (const QString& b : bad) {
        Say("Information about FTP Server \"" + b + "\" not found");
        ++m_failures;
    }
    if (entries.empty()) {
        Say("Information about FTP Server \"" + c.Servers + "\" not found");
        return false;
    }
    IDialup& dialup = Dialup ? *Dialup : IDialup::Instance();
    for (const TServerListEntry& e : entries) {
        TTaskServer server;
        if (!ResolveServer || !ResolveServer(e.Group, e.Server, server)) {
            Say("Information about FTP Server \"" + c.Servers + "\" not found");
            return false;
        }
        QString handle;
        if (!e.Dialup.isEmpty()) {
            // The user name comes from the stored dial-up entry when that can be read, the
            // password only when the entry reports one as stored.
            TDialParams params;
            params.EntryName = e.Dialup;
            bool stored = false;
            TDialParams known = params;
            if (dialup.GetEntryDialParams(known, stored) == 0) {
                params.UserName = known.UserName;
                if (stored)
                    params.Password = known.Password;
            }
            const int err = dialup.DialAndWait(params, handle, DialTimeoutMs);
            if (err != 0) {
                Say("Connect to " + e.Dialup + " filed");
                Say(dialup.ErrorText(err));
                Say(kDashes33);
                ++m_failures;
                continue;
            }
        }
        // Closing the execution window while dialling ends the run here.
        if (m_aborted) {
            // An empty handle means this entry dialled nothing, so there is no line to hang up.
            if (!handle.isEmpty())
                dialup.HangUp(handle);
            return false;
        }
        const TConnectResult connected = Connect(server);
        if (connected != crConnected) {
            SayNotConnected(connected, c.Servers);
            if (!handle.isEmpty())
                dialup.HangUp(handle);
            return false;
        }
        // After a drop that was not mended, the remaining tasks are left out for this server, and
        // the loss is counted once below.
        for (const TTaskInfo& task : tasks) {
            if (!m_ftp->Connected())
                break;
            RunAction(task);
        }
        if (!m_ftp->Connected())
            ++m_failures;
        m_ftp->Quit();
        // The session is ended before the line goes down. The pause follows only a successful
        // hang-up and comes before the next entry dials.
        if (!handle.isEmpty() && dialup.HangUp(handle) == 0)
            Pause(HangUpPauseMs);
    }
    return m_failures == 0;
}

// Runs a single task on the first server of the collection's list only, and does not dial. Unlike
// RunCollection it leaves the tables unchanged.
bool TTaskRunner::RunTask(const TScheduleTables& tables, int collection, int task)
{
    if (collection < 0 || collection >= int(tables.Collections.size()) || task < 0 ||
        task >= int(tables.Tasks.size()) || Running())
        return false;
    const TRunGuard guard(m_running);
    m_failures = 0;
    m_aborted = false;
    const QString servers = tables.Collections[size_t(collection)].Servers;
    // A copy, since the tables may change while the run waits for the server.
    const TTaskInfo copy = tables.Tasks[size_t(task)];
    const std::vector<TServerListEntry> entries = ServerList::Parse(servers);
    TTaskServer server;
    if (entries.empty() || !ResolveServer || !ResolveServer(entries[0].Group, entries[0].Server, server)) {
        Say("Information about FTP Server \"" + servers + "\" not found");
        return false;
    }
    const TConnectResult connected = Connect(server);
    if (connected != crConnected) {
        SayNotConnected(connected, servers);
        return false;
    }
    RunAction(copy);
    if (!m_ftp->Connected())
        ++m_failures;
    m_ftp->Quit();
    return m_failures == 0;
}

// The walk lives in this stack frame, and m_walk points to it only while the steps run. Halted and
// the folder methods use m_walk without a test, so they may be called only from here down. Two
// refused folders and a lost walk add 3 failures.
void TTaskRunner::RunAction(const TTaskInfo& task)
{
    TCheckedRemoteWalk walk(*m_walkConnection, MaxDepth);
    m_walk = &walk;
    RunSteps(task);
    m_walk = nullptr;
    // A folder the server refused, and a walk that lost its way, are failures.
    m_failures += walk.Refused() + (walk.Lost() ? 1 : 0);
}

// Enters the remote folder, checks the local one and then works through the items. A failed
// preparation counts once and skips this task, not the run.
void TTaskRunner::RunSteps(const TTaskInfo& task)
{
    TFtpClient& ftp = *m_ftp;
    ftp.SetHostDirName(task.RemoteFolder);
    bool entered = ftp.Cwd();
    // Only a dropped connection is worth another try; a refusal by a connected server is final.
    if (!entered && Reconnecting() && !ftp.Connected())
        entered = m_walk->Reconnect();
    if (!entered) {
        Say("Remote folder " + task.RemoteFolder + " could not be entered; the task is skipped");
        ++m_failures;
        return;
    }
    // The walks join names to the folder the server says it is in.
    if (ftp.Pwd() && !ftp.DirResult().isEmpty())
        ftp.SetHostDirName(ftp.DirResult());
    const QString local = task.LocalFolder;
    // A download creates its target with any missing parents, while an upload needs a source
    // folder that exists. Deleting and renaming do not look at the local folder.
    if (task.Action == taDownload && (local.isEmpty() || !QDir().mkpath(local))) {
        Say("Local folder \"" + local + "\" could not be created; the task is skipped");
        ++m_failures;
        return;
    }
    if (task.Action == taUpload && (local.isEmpty() || !QFileInfo(local).isDir())) {
        Say("Local folder \"" + local + "\" not found; the task is skipped");
        ++m_failures;
        return;
    }
    for (const QString& item : task.Files) {
        if (Halted())
            break;
        RunStep(task, item);
    }
}

// Handles one item in the task's remote folder. An item that is not there, remotely or for an
// upload locally, is passed over without counting as a failure.
void TTaskRunner::RunStep(const TTaskInfo& task, const QString& item)
{
    TFtpClient& ftp = *m_ftp;
    RemoteEntry e;
    switch (task.Action) {
    case taDownload:
        if (!ListedHere(item, e))
            return;
        if (e.IsFolder)
            TaskDownloadFolder(e.Name, task.LocalFolder, task.Overwrite);
        else
            TaskDownloadFile(e.Name, task.LocalFolder, task.Overwrite, e.Size);
        return;
    case taUpload: {
        if (!Paths::IsSafeName(item))
            return;
        // The upload methods look up existing names in the scratch list, so it must describe this
        // folder first.
        TaskListRemote();
        const QFileInfo fi(QDir(task.LocalFolder).filePath(item));
        if (!fi.exists())
            return;
        if (fi.isDir())
            TaskUploadFolder(fi.filePath(), task.Overwrite);
        else
            TaskUploadFile(fi.filePath(), task.Overwrite);
        return;
    }
    case taDelete:
        if (!ListedHere(item, e))
            return;
        if (e.IsFolder) {
            TaskDeleteFolder(e.Name);
        } else {
            ftp.SetHostFileName(e.Name);
            Failed(ftp.Dele());
        }
        return;
    case taRename: {
        // For "a.txt=>b.txt" at is 5: left(5) gives "a.txt" and mid(7) gives "b.txt". An item
        // without "=>" is ignored.
        const int at = int(item.indexOf("=>"));
        if (at < 0)
            return;
        const QString oldName = item.left(at);
        const QString newName = ScheduleFile::Cut(item.mid(at + 2));
        TaskListRemote();
        if (!FindRow(oldName))
            return;
        ftp.SetHostFileName(oldName);
        // For Ren the local file name carries the new remote name; no local file is involved.
        ftp.SetLocalFileName(newName);
        Failed(ftp.Ren());
        return;
    }
    }
}

// Fills the scratch list with the current remote folder: Dir makes the client call OnDisplayFile
// line by line. The host file name is emptied so that a name left from an earlier transfer does
// not narrow the listing. Both file names are overwritten and pointers from FindRow become
// invalid, so callers set names and look up rows afterwards.
void TTaskRunner::TaskListRemote()
{
    TFtpClient& ftp = *m_ftp;
    ftp.SetDisplayFileFlag(true);
    ftp.SetHostFileName(QString());
    m_scratch.clear();
    ftp.SetLocalFileName(Platform::ProgramFile("Rovevu.dat"));
    Failed(ftp.Dir());
    ftp.SetDisplayFileFlag(false);
}

// Tells the loops to stop. A dropped connection that may still be mended does not count: the loop
// goes on, and the next file's Reconnected() call tries to restore it.
bool TTaskRunner::Halted() const { return m_walk->Lost() || (!m_ftp->Connected() && !Reconnecting()); }

// Makes sure of a connection before a transfer. When it cannot be had, one failure is counted for
// the file that needed it.
bool TTaskRunner::Reconnected()
{
    if (m_ftp->Connected())
        return true;
    if (Reconnecting() && m_walk->Reconnect())
        return true;
    ++m_failures;
    return false;
}

bool TTaskRunner::ListedHere(const QString& name, RemoteEntry& entry)
{
    TaskListRemote();
    const RemoteEntry* row = FindRow(name);
    if (row)
        entry = *row; // a copy: the walk lists other folders into the scratch list
    return row != nullptr;
}

// The match is exact, including case. The pointer leads into the scratch list and holds only until
// the next listing.
const RemoteEntry* TTaskRunner::FindRow(const QString& name) const
{
    for (const RemoteEntry& e : m_scratch)
        if (e.Name == name)
            return &e;
    return nullptr;
}

// Switches the transfer type only when it differs from what the name needs. If AsciiList holds
// ".txt", "notes.txt" after a binary file sends one TYPE, and a second ".txt" file sends none.
// List entries need their dot, only the last suffix counts ("gz" for "a.tar.gz"), and a name
// without one goes as binary.
void TTaskRunner::TaskSetType(const QString& name)
{
    const QString suffix = QFileInfo(name).suffix();
    const QString ext = suffix.isEmpty() ? QString() : "." + suffix;
    bool ascii = false;
    if (!ext.isEmpty())
        for (const QString& a : AsciiList)
            if (a.compare(ext, Qt::CaseInsensitive) == 0)
                ascii = true;
    if (m_ftp->Binary() == ascii) {
        m_ftp->SetBinary(!ascii);
        Failed(m_ftp->TypeSet());
    }
}

// Fetches one file of the current remote folder. An existing local file is kept unless overwrite
// is set, which is no failure. A size text that is not a number is announced as 0.
void TTaskRunner::TaskDownloadFile(const QString& name, const QString& folder, bool overwrite, const QString& sizeText)
{
    if (!Paths::IsSafeName(name)) {
        Say("File \"" + name + "\" skipped: not a name for a local file");
        return;
    }
    if (!Reconnected())
        return;
    TaskSetType(name);
    const QString local = Paths::Join(folder, name);
    if (OnFileStart)
        OnFileStart("Copy:" + name, "To:" + local, sizeText.toLongLong());
    const QFileInfo fi(local);
    // Tested before exists(), which follows links and is false for one whose target is missing.
    if (fi.isSymLink()) {
        // Writing through a link would write somewhere else than this folder.
        Say("Skipped " + local + ": a link is in its place");
        ++m_failures;
        return;
    }
    if (fi.exists() && !overwrite)
        return;
    m_ftp->SetHostFileName(name);
    m_ftp->SetLocalFileName(local);
    Failed(GoOnAfterDrop(m_ftp->Get(), true));
}

// Copies a remote folder into a local one of the same name, calling itself for subfolders. An
// existing local folder is added to. The local folder is made first, so it remains, empty, when
// the server refuses to open the remote one.
void TTaskRunner::TaskDownloadFolder(const QString& name, const QString& folder, bool overwrite)
{
    if (!Paths::IsSafeName(name)) {
        Say("Folder \"" + name + "\" skipped: not a name for a local folder");
        return;
    }
    const QString local = Paths::Join(folder, name);
    const QFileInfo li(local);
    if (li.isSymLink() || (li.exists() && !li.isDir())) {
        Say("Folder " + name + " left out: " + local + " is not a folder of its own");
        ++m_failures;
        return;
    }
    // mkdir makes a single level, which is enough: RunSteps or the enclosing call has already made
    // the parent.
    if (!li.isDir() && !QDir().mkdir(local)) {
        Say("Local folder \"" + local + "\" could not be created; it is skipped");
        ++m_failures;
        return;
    }
    m_walk->Into(name, [&](const QList<TWalkEntry>& entries) {
        for (const TWalkEntry& e : entries) {
            if (Halted())
                break;
            if (e.IsFolder)
                TaskDownloadFolder(e.Name, local, overwrite);
            else
                TaskDownloadFile(e.Name, local, overwrite, e.Size);
        }
    });
}

// Sends one file to the current remote folder. Without overwrite, a name already in the scratch
// list is left alone, so that list must describe this folder when the call is made.
void TTaskRunner::TaskUploadFile(const QString& path, bool overwrite)
{
    const QFileInfo fi(path);
    if (OnFileStart)
        OnFileStart("Copy: " + fi.fileName(), "To: " + m_ftp->HostDirName(), fi.exists() ? fi.size() : 0);
    if (!Reconnected())
        return;
    TaskSetType(path);
    m_ftp->SetLocalFileName(path);
    m_ftp->SetHostFileName(fi.fileName());
    if (overwrite || !FindRow(fi.fileName()))
        Failed(GoOnAfterDrop(m_ftp->Put(), false));
}

void TTaskRunner::TaskUploadFolder(const QString& path, bool overwrite)
{
    const QString name = QFileInfo(path).fileName();
    // Read now, because entering the folder replaces the scratch list this pointer leads into.
    const RemoteEntry* row = FindRow(name);
    if (row && !row->IsFolder) {
        // A link of that name may lead anywhere on the server; a file is no folder.
        Say("Folder " + name + " left out: the server has a " + (row->IsLink ? "link" : "file") +
            " of that name");
        ++m_failures;
        return;
    }
    if (!row) {
        m_ftp->SetHostFileName(name);
        Failed(m_ftp->Mkd());
    }
    // The parent is listed again on the way back: its next files are looked
    // up in the scratch list.
    m_walk->Into(
        name,
        [&](const QList<TWalkEntry>&) {
            // Local links are left out, so the recursion cannot leave the tree or go round in it.
            // Hidden files are not listed either, as QDir::Hidden is not asked for.
            const QFileInfoList entries =
                QDir(path).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name);
            for (const QFileInfo& fi : entries) {
                if (Halted())
                    break;
                if (fi.isDir())
                    TaskUploadFolder(fi.filePath(), overwrite);
                else
                    TaskUploadFile(fi.filePath(), overwrite);
            }
        },
        true);
}

// Empties the folder from the inside out and then removes it, since servers commonly refuse RMD on
// a folder with contents. The loop runs over the walk's own entries, not the scratch list, which
// the nested calls overwrite.
void TTaskRunner::TaskDeleteFolder(const QString& name)
{
    const bool entered = m_walk->Into(name, [&](const QList<TWalkEntry>& entries) {
        for (const TWalkEntry& e : TCheckedRemoteWalk::FoldersFirst(entries)) {
            if (Halted())
                return;
            if (e.IsFolder) {
                TaskDeleteFolder(e.Name);
            } else {
                m_ftp->SetHostFileName(e.Name);
                Failed(m_ftp->Dele());
            }
        }
    });
    // RMD takes the bare name, so it is sent only from the parent.
    if (!entered || m_walk->Lost())
        return;
    m_ftp->SetHostFileName(name);
    Failed(m_ftp->Rmd());
    // Lists the parent again, so the scratch list no longer shows the contents of a deeper folder.
    TaskListRemote();
}
