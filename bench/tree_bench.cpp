// Tree benchmark: a tree of 2,000 small files in 40 folders is uploaded and
// downloaded through the transfer walks (UploadSelected / DownloadSelected,
// offscreen, the confirmation answered by a scripted prompt) and, on the same
// pyftpdlib server in the same run, with `lftp -e "mirror ..."` (one transfer
// at a time) and `wget -r` (download only). Prints files per second and the
// ratios. Run by hand:  tree_bench [--script bench/pyftpd_bench.py] [--files N]

#include "Ftpcli.h"
#include "Prompt.h"
#include "ProjectUpload.h"
#include "ProjectsFile.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "TransferWalk.h"
#include "TaskRunner.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace {

class BenchHost : public ISessionHost {
public:
    TFtpClient& RuzIveDarezi() override { return Ftp; }
    RemoteListModel& ServerFiles() override { return List; }
    IPrompt& Prompt() override { return Prompter; }
    void Log(const QString& line) override
    {
        if (line == "Command Failure")
            ++Failures;
        if (line.startsWith("Message > STOR "))
            ++Stors;
    }
    void ShowStateText(const QString&) override {}
    void UpdateCommands() override {}
    void ShowPage(const QString&) override {}
    QString MailAddress() override { return {}; }
    QString ProxyServer() override { return {}; }
    void PlaySetting(const QString&) override {}
    void RemoteListChanged() override {}
    void FileType(const QString&, QString& typeText, int& image, QIcon&) override
    {
        typeText = "File";
        image = 1;
    }
    void SetDropWindowConnected(bool) override {}
    // The project upload's files: binary, as the walk's own.
    void ChooseTransferType(const QString&) override
    {
        if (!Ftp.Binary()) {
            Ftp.SetBinary(true);
            Ftp.TypeSet();
        }
    }

    TFtpClient Ftp;
    RemoteListModel List;
    TScriptedPrompt Prompter;
    int Failures = 0;
    int Stors = 0;
};

QStringList Listing(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        out << QDir(root).relativeFilePath(p) + "=" + QString::number(qHash(f.readAll()));
    }
    out.sort();
    return out;
}

// Every transfer leaves a connection in TIME_WAIT for a minute, and on
// loopback both ends draw on the same port range: a phase that runs right
// after another pays for the ports the one before still holds. Each phase
// starts once the earlier phases' connections have gone (at most 75 s).
int TimeWaitCount()
{
    int n = 0;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        QFile f(table);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const QList<QByteArray> cols = line.simplified().split(' ');
            n += cols.size() > 3 && cols[3] == "06";
        }
    }
    return n;
}

void WaitForFreePorts(bool enabled)
{
    if (!enabled)
        return;
    QElapsedTimer t;
    t.start();
    while (TimeWaitCount() > 100 && t.elapsed() < 75000)
        QThread::msleep(500);
}

double RunTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setStandardInputFile(QProcess::nullDevice());
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().constData());
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    return t.elapsed() / 1000.0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser cl;
    cl.addHelpOption();
    QCommandLineOption scriptOpt("script", "The pyftpdlib starter.", "FILE",
                                 QFileInfo(QString(__FILE__)).absolutePath() + "/pyftpd_bench.py");
    QCommandLineOption filesOpt("files", "Files per folder (default 50).", "N", "50");
    QCommandLineOption foldersOpt("folders", "Folders (default 40).", "N", "40");
    QCommandLineOption noWaitOpt("no-wait", "Start each phase at once, without waiting for the ports of the "
                                            "phase before to be freed.");
    cl.addOptions({scriptOpt, filesOpt, foldersOpt, noWaitOpt});
    cl.process(app);
    const int perFolder = cl.value(filesOpt).toInt(), folders = cl.value(foldersOpt).toInt();
    const int total = perFolder * folders;

    QTemporaryDir work;
    // The project upload's status page goes to the program folder.
    qputenv("ROVEVU_HOME", work.path().toLocal8Bit());
    const QString src = work.path() + "/src/tree", root = work.path() + "/root";
    QDir().mkpath(root);
    QRandomGenerator rng(42);
    for (int d = 0; d < folders; ++d) {
        const QString dir = src + QString("/d%1").arg(d, 2, 10, QChar('0'));
        QDir().mkpath(dir);
        for (int f = 0; f < perFolder; ++f) {
            QByteArray bytes(1024 + int(rng.bounded(3072)), Qt::Uninitialized);
            for (char& c : bytes)
                c = char(rng.bounded(256));
            QFile out(dir + QString("/f%1.bin").arg(f, 3, 10, QChar('0')));
            out.open(QIODevice::WriteOnly);
            out.write(bytes);
        }
    }
    const QStringList want = Listing(src);

    QProcess server;
    server.start("/usr/bin/python3", {cl.value(scriptOpt), root, "user", "secret"});
    if (!server.waitForReadyRead(15000)) {
        std::fprintf(stderr, "pyftpdlib did not start\n");
        return 1;
    }
    const QString port = QString::fromLatin1(server.readLine()).trimmed();

    BenchHost host;
    IPrompt::SetInstance(&host.Prompter);
    TRemoteSession session(host);
    session.AttachEngine();
    TTransferWalk walk(host, session);
    QString local = work.path() + "/src";
    walk.LocalFolder = [&] { return local; };
    walk.SetLocalFolder = [&](const QString& p) { local = QFileInfo(p).absoluteFilePath(); };
    walk.NameCase = [] { return ncNoCase; };
    walk.ChooseTransferType = [&](const QString&) {
        if (!host.Ftp.Binary()) {
            host.Ftp.SetBinary(true);
            session.CommandHelper(host.Ftp.TypeSet());
        }
    };
    TConnectParams p;
    p.HostName = "127.0.0.1";
    p.Port = port;
    p.UserName = "user";
    p.PassWord = "secret";
    p.RemoteDir = "/";
    p.Passive = true;
    session.ConnectFlow(p);
    if (!host.Ftp.Connected()) {
        std::fprintf(stderr, "could not connect\n");
        return 1;
    }

    QElapsedTimer t;
    host.Prompter.AnswerDialog(true);
    const bool wait = !cl.isSet(noWaitOpt);
    WaitForFreePorts(wait);
    t.start();
    walk.UploadSelected({src});
    const double oursUp = t.elapsed() / 1000.0;
    const bool upOk = Listing(root + "/tree") == want;

    const QString dlOurs = work.path() + "/dl_ours";
    QDir().mkpath(dlOurs);
    local = dlOurs;
    QList<int> rows;
    for (int i = 0; i < host.List.RowCount(); ++i)
        if (host.List.Caption(i) == "tree")
            rows << i;
    host.Prompter.AnswerDialog(true);
    WaitForFreePorts(wait);
    t.restart();
    walk.DownloadSelected(rows);
    const double oursDown = t.elapsed() / 1000.0;
    const bool downOk = Listing(dlOurs + "/tree") == want;

    // Project upload of the same tree in "Update" mode into /proj: all files
    // new, then again with nothing changed.
    QStandardItemModel projects;
    {
        QByteArray data = "Bench\r\n";
        for (const QFileInfo& d : QDir(src).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            data += "\t" + d.fileName().toUtf8() + "\r\n";
            for (const QFileInfo& f : QDir(d.filePath()).entryInfoList(QDir::Files, QDir::Name))
                data += "\t\t" + ProjectText::FileNodeText(f.fileName(), f.filePath()).toUtf8() + "\r\n";
        }
        QString error;
        ProjectsFile::Read(data, projects, error);
    }
    host.Ftp.SetHostFileName("proj");
    session.CommandHelper(host.Ftp.Mkd());
    session.GoPath("/proj");
    TProjectUpload project(host, session);
    WaitForFreePorts(wait);
    host.Stors = 0;
    t.restart();
    project.UploadProject(projects.item(0), pmUpdate);
    const double projAll = t.elapsed() / 1000.0;
    const int projAllStors = host.Stors;
    const bool projOk = Listing(root + "/proj") == want;
    host.Stors = 0;
    t.restart();
    project.UploadProject(projects.item(0), pmUpdate);
    const double projNone = t.elapsed() / 1000.0;
    const int projNoneStors = host.Stors;
    host.Ftp.Quit();

    // The scheduler's download task over the same tree: its own client, PORT mode.
    const QString dlTask = work.path() + "/dl_task";
    TScheduleTables tables;
    tables.Collections.push_back(TCollectionInfo{});
    tables.Collections[0].Servers = "Bench\\pyftpdlib;";
    TTaskInfo task;
    task.RemoteFolder = "/";
    task.LocalFolder = dlTask;
    task.Files = {"tree"};
    tables.AddTask(task);
    TTaskRunner runner;
    runner.HangUpPauseMs = 0;
    runner.ResolveServer = [&](const QString&, const QString&, TTaskServer& s) {
        s.HostName = "127.0.0.1";
        s.Port = port;
        s.UserName = "user";
        s.Password = "secret";
        return true;
    };
    WaitForFreePorts(wait);
    t.restart();
    const bool taskRan = runner.RunCollection(tables, 0);
    const double taskDown = t.elapsed() / 1000.0;
    const bool taskOk = taskRan && Listing(dlTask + "/tree") == want;

    const QString lftpSet = "set ftp:passive-mode on; set cmd:parallel 1; set mirror:parallel-transfer-count 1; "
                            "set net:max-retries 1; ";
    WaitForFreePorts(wait);
    const double lftpUp = RunTool("lftp", {"-u", "user,secret", "-p", port, "-e",
                                           lftpSet + "mirror -R " + src + " /lftp_up; quit", "127.0.0.1"});
    const bool lftpUpOk = Listing(root + "/lftp_up") == want;
    const QString dlLftp = work.path() + "/dl_lftp";
    WaitForFreePorts(wait);
    const double lftpDown = RunTool("lftp", {"-u", "user,secret", "-p", port, "-e",
                                             lftpSet + "mirror /tree " + dlLftp + "; quit", "127.0.0.1"});
    const bool lftpDownOk = Listing(dlLftp) == want;
    const QString dlWget = work.path() + "/dl_wget";
    WaitForFreePorts(wait);
    const double wgetDown = RunTool("wget", {"-r", "-l", "inf", "-nH", "-q", "-P", dlWget,
                                             "ftp://user:secret@127.0.0.1:" + port + "/tree/"});
    const bool wgetOk = Listing(dlWget + "/tree") == want;

    server.terminate();
    if (!server.waitForFinished(3000))
        server.kill();
    server.waitForFinished(2000);

    auto fps = [&](double s) { return s > 0 ? total / s : 0.0; };
    std::printf("tree: %d files in %d folders, 1-4 KiB each, pyftpdlib on loopback, passive, binary\n", total,
                folders);
    std::printf("%-10s %-9s %8s %10s %s\n", "client", "direction", "seconds", "files/s", "tree ok");
    std::printf("%-10s %-9s %8.2f %10.1f %s\n", "ours", "upload", oursUp, fps(oursUp), upOk ? "yes" : "NO");
    std::printf("%-10s %-9s %8.2f %10.1f %s\n", "lftp", "upload", lftpUp, fps(lftpUp), lftpUpOk ? "yes" : "NO");
    std::printf("%-10s %-9s %8.2f %10.1f %s\n", "ours", "download", oursDown, fps(oursDown), downOk ? "yes" : "NO");
    std::printf("%-10s %-9s %8.2f %10.1f %s\n", "task", "download", taskDown, fps(taskDown), taskOk ? "yes" : "NO");
    std::printf("%-10s %-9s %8.2f %10.1f %s\n", "lftp", "download", lftpDown, fps(lftpDown),
                lftpDownOk ? "yes" : "NO");
    std::printf("%-10s %-9s %8.2f %10.1f %s\n", "wget -r", "download", wgetDown, fps(wgetDown),
                wgetOk ? "yes" : "NO");
    std::printf("ratios (files/s ours / theirs): upload vs lftp %.2f; download vs lftp %.2f, vs wget %.2f\n",
                fps(oursUp) / fps(lftpUp), fps(oursDown) / fps(lftpDown), fps(oursDown) / fps(wgetDown));
    std::printf("%-10s %-9s %8.2f %10.1f %s  (%d STOR)\n", "ours", "project", projAll, fps(projAll),
                projOk ? "yes" : "NO", projAllStors);
    std::printf("%-10s %-9s %8.2f %10.1f %s  (%d STOR, %.3f s per 1000 files)\n", "ours", "unchanged", projNone,
                fps(projNone), projNoneStors == 0 ? "yes" : "NO", projNoneStors, projNone * 1000.0 / total);
    std::printf("project upload (Update, all new) vs the plain folder upload: %.2f\n", fps(projAll) / fps(oursUp));
    std::printf("scheduler download task (PORT) / interactive download walk (passive), files/s: %.2f\n",
                taskDown > 0 ? oursDown / taskDown : 0.0);
    std::printf("command failures logged by ours: %d\n", host.Failures);
    IPrompt::SetInstance(nullptr);
    return upOk && downOk && taskOk && projOk && projNoneStors == 0 ? 0 : 1;
}
