// Window benchmark: one folder of 2,000 small files downloaded and uploaded
// through the real main window (offscreen, the status window shown, the local
// pane showing the folder the files go to or come from), next to the headless
// transfer walk, `lftp mirror` and curl (one process, one connection, every
// file named on its command list) on the same pyftpdlib server in the same
// run. Prints files per second and the window's share of the headless walk's
// speed. Run by hand:
//   window_bench [--script bench/pyftpd_bench.py] [--files N]

#include "ConnectForm.h"
#include "Ftpcli.h"
#include "Main.h"
#include "Prompt.h"
#include "RemoteListModel.h"
#include "RemoteSession.h"
#include "SessionHost.h"
#include "Settings.h"
#include "TransferWalk.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <ctime>

namespace {

// The headless walk's host: no window, a scripted prompt.
class BenchHost : public ISessionHost {
public:
    TFtpClient& RuzIveDarezi() override { return Ftp; }
    RemoteListModel& ServerFiles() override { return List; }
    IPrompt& Prompt() override { return Prompter; }
    void Log(const QString&) override {}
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

    TFtpClient Ftp;
    RemoteListModel List;
    TScriptedPrompt Prompter;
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

// Connections of a finished phase linger in TIME_WAIT and use up loopback
// ports the next phase needs: wait until most are gone (at most 75 s).
void WaitForFreePorts()
{
    auto count = [] {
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
    };
    QElapsedTimer t;
    t.start();
    while (count() > 100 && t.elapsed() < 75000)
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
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program), p.readAll().left(2000).constData());
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    return t.elapsed() / 1000.0;
}

// CPU time of this process so far (all threads), in seconds.
double CpuSeconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

int RowNamed(const RemoteListModel& list, const QString& name)
{
    for (int i = 0; i < list.RowCount(); ++i)
        if (list.Caption(i) == name)
            return i;
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window keeps its settings and data files in a temp folder, not the user's.
    QTemporaryDir home;
    qputenv("ROVEVU_HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
    QApplication app(argc, argv);
    QCommandLineParser cl;
    cl.addHelpOption();
    QCommandLineOption scriptOpt("script", "The pyftpdlib starter.", "FILE",
                                 QFileInfo(QString(__FILE__)).absolutePath() + "/pyftpd_bench.py");
    QCommandLineOption filesOpt("files", "Files in the folder (default 2000).", "N", "2000");
    QCommandLineOption windowFirstOpt("window-first", "Run the main window before the headless walk.");
    QCommandLineOption windowOnlyOpt("window-only", "Only the main window (for profiling).");
    QCommandLineOption noToolsOpt("no-tools", "The main window and the headless walk only (no lftp, no curl).");
    cl.addOptions({scriptOpt, filesOpt, windowFirstOpt, windowOnlyOpt, noToolsOpt});
    cl.process(app);
    const int total = cl.value(filesOpt).toInt();

    QTemporaryDir work;
    const QString src = work.path() + "/src/flat", root = work.path() + "/root";
    QDir().mkpath(root);
    QDir().mkpath(src);
    QRandomGenerator rng(42);
    for (int f = 0; f < total; ++f) {
        QByteArray bytes(1024 + int(rng.bounded(3072)), Qt::Uninitialized);
        for (char& c : bytes)
            c = char(rng.bounded(256));
        QFile out(src + QString("/file%1.bin").arg(f, 4, 10, QChar('0')));
        out.open(QIODevice::WriteOnly);
        out.write(bytes);
    }
    const QStringList want = Listing(src);

    QProcess server;
    server.start("/usr/bin/python3", {cl.value(scriptOpt), root, "user", "secret"});
    if (!server.waitForReadyRead(15000)) {
        std::fprintf(stderr, "pyftpdlib did not start\n");
        return 1;
    }
    const QString port = QString::fromLatin1(server.readLine()).trimmed();
    auto stopServer = [&] {
        server.terminate();
        if (!server.waitForFinished(3000))
            server.kill();
        server.waitForFinished(2000);
    };

    // The headless walk: up into /walk, down from /walk.
    double walkUp = -1, walkDown = -1, walkUpCpu = 0, walkDownCpu = 0;
    bool walkUpOk = false, walkDownOk = false;
    auto headless = [&]() -> bool {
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
            return false;
        }
        host.Ftp.SetHostFileName("walk");
        host.Ftp.Mkd();
        host.Ftp.SetHostDirName("/walk");
        host.Ftp.Cwd();
        session.ReadList();
        WaitForFreePorts();
        host.Prompter.AnswerDialog(true);
        QElapsedTimer t;
        t.start();
        double cpu = CpuSeconds();
        walk.UploadSelected({src});
        walkUp = t.elapsed() / 1000.0;
        walkUpCpu = CpuSeconds() - cpu;
        walkUpOk = Listing(root + "/walk/flat") == want;
        const QString dl = work.path() + "/dl_walk";
        QDir().mkpath(dl);
        local = dl;
        host.Prompter.AnswerDialog(true);
        WaitForFreePorts();
        t.restart();
        cpu = CpuSeconds();
        walk.DownloadSelected({RowNamed(host.List, "flat")});
        walkDown = t.elapsed() / 1000.0;
        walkDownCpu = CpuSeconds() - cpu;
        walkDownOk = Listing(dl + "/flat") == want;
        host.Ftp.Quit();
        IPrompt::SetInstance(nullptr);
        return true;
    };

    // The main window: up into /window, down from /window into an empty
    // folder the local pane shows.
    double winUp = -1, winDown = -1, winUpCpu = 0, winDownCpu = 0;
    bool winUpOk = false, winDownOk = false;
    auto window = [&]() -> bool {
        TSettings s;
        s.WriteBool("ShowTipsOfDay", false);
        s.Sync();
        TScriptedPrompt prompter;
        IPrompt::SetInstance(&prompter);
        TFTPMainForm main({});
        main.resize(1100, 750);
        main.show();
        QApplication::processEvents();
        auto set = [&](const char* name, const QString& v) {
            if (auto* e = main.ConnectForm().findChild<QLineEdit*>(name))
                e->setText(v);
        };
        set("HostEdit", "127.0.0.1");
        set("PortEdit", port);
        set("NameEdit", "user");
        set("PassEdit", "secret");
        set("RemoteDirEdit", "/");
        if (auto* b = main.ConnectForm().findChild<QAbstractButton*>("PassiveCheckBox"))
            b->setChecked(true);
        if (auto* b = main.ConnectForm().findChild<QAbstractButton*>("BinaryButton"))
            b->setChecked(true);
        main.ConnectWithDialogFields();
        if (!main.RuzIveDarezi().Connected()) {
            std::fprintf(stderr, "window could not connect\n");
            return false;
        }
        main.RuzIveDarezi().SetHostFileName("window");
        main.RuzIveDarezi().Mkd();
        main.RuzIveDarezi().SetHostDirName("/window");
        main.RuzIveDarezi().Cwd();
        main.Session().ReadList();

        // Upload: the local pane shows the folder above "flat", "flat" selected.
        main.SetLocalFolder(work.path() + "/src");
        auto* list = main.findChild<QListView*>("ListView");
        QElapsedTimer wait;
        wait.start();
        while (main.SelectedLocalPaths().isEmpty() && wait.elapsed() < 10000) {
            QApplication::processEvents(QEventLoop::AllEvents, 50);
            list->selectAll();
        }
        WaitForFreePorts();
        prompter.AnswerDialog(true);
        QElapsedTimer t;
        t.start();
        double cpu = CpuSeconds();
        main.Action("UploadFilesAction")->trigger();
        winUp = t.elapsed() / 1000.0;
        winUpCpu = CpuSeconds() - cpu;
        winUpOk = Listing(root + "/window/flat") == want;

        // Download: an empty folder shown, the remote "flat" selected, Ctrl+F5.
        const QString dl = work.path() + "/dl_window";
        QDir().mkpath(dl);
        main.SetLocalFolder(dl);
        QApplication::processEvents();
        main.SelectRemoteRows({RowNamed(main.ServerFiles(), "flat")});
        prompter.AnswerDialog(true);
        WaitForFreePorts();
        t.restart();
        cpu = CpuSeconds();
        main.Action("DownloadAction")->trigger();
        winDown = t.elapsed() / 1000.0;
        winDownCpu = CpuSeconds() - cpu;
        winDownOk = Listing(dl + "/flat") == want;
        main.Action("DisconnectAction")->trigger();
        main.close();
        IPrompt::SetInstance(nullptr);
        return true;
    };
    if (cl.isSet(windowOnlyOpt)) {
        const bool ok = window();
        stopServer();
        std::printf("main window: download %.2f s (cpu %.2f), upload %.2f s (cpu %.2f)\n", winDown, winDownCpu, winUp,
                    winUpCpu);
        return ok && winUpOk && winDownOk ? 0 : 1;
    }
    const bool ran = cl.isSet(windowFirstOpt) ? window() && headless() : headless() && window();
    if (!ran) {
        stopServer();
        return 1;
    }
    auto fps = [&](double s) { return s > 0 ? total / s : 0.0; };
    if (cl.isSet(noToolsOpt)) {
        stopServer();
        std::printf("main window: download %.1f files/s (cpu %.2f s), upload %.1f files/s (cpu %.2f s)\n", fps(winDown),
                    winDownCpu, fps(winUp), winUpCpu);
        std::printf("headless walk: download %.1f files/s (cpu %.2f s), upload %.1f files/s (cpu %.2f s)\n",
                    fps(walkDown), walkDownCpu, fps(walkUp), walkUpCpu);
        std::printf("window / headless walk (target >= 0.80): download %.2f, upload %.2f\n",
                    fps(winDown) / fps(walkDown), fps(winUp) / fps(walkUp));
        return winUpOk && winDownOk && walkUpOk && walkDownOk ? 0 : 1;
    }

    // 3. lftp, one transfer at a time, and curl, one process and connection
    // with every file on its list.
    const QString lftpSet = "set ftp:passive-mode on; set cmd:parallel 1; set mirror:parallel-transfer-count 1; "
                            "set net:max-retries 1; ";
    WaitForFreePorts();
    const double lftpUp = RunTool("lftp", {"-u", "user,secret", "-p", port, "-e",
                                           lftpSet + "mirror -R " + src + " /lftp; quit", "127.0.0.1"});
    const bool lftpUpOk = Listing(root + "/lftp") == want;
    const QString dlLftp = work.path() + "/dl_lftp";
    WaitForFreePorts();
    const double lftpDown =
        RunTool("lftp", {"-u", "user,secret", "-p", port, "-e", lftpSet + "mirror /lftp " + dlLftp + "; quit",
                         "127.0.0.1"});
    const bool lftpDownOk = Listing(dlLftp) == want;

    const QString base = "ftp://user:secret@127.0.0.1:" + port;
    QFile upCfg(work.path() + "/curl_up.cfg"), downCfg(work.path() + "/curl_down.cfg");
    upCfg.open(QIODevice::WriteOnly);
    downCfg.open(QIODevice::WriteOnly);
    const QString dlCurl = work.path() + "/dl_curl";
    QDir().mkpath(dlCurl);
    for (const QString& name : QDir(src).entryList(QDir::Files, QDir::Name)) {
        upCfg.write(QString("upload-file = \"%1/%2\"\nurl = \"%3/curl/%2\"\n").arg(src, name, base).toUtf8());
        downCfg.write(QString("url = \"%3/curl/%2\"\noutput = \"%1/%2\"\n").arg(dlCurl, name, base).toUtf8());
    }
    upCfg.close();
    downCfg.close();
    WaitForFreePorts();
    const double curlUp = RunTool("curl", {"-s", "-S", "--ftp-create-dirs", "-K", upCfg.fileName()});
    const bool curlUpOk = Listing(root + "/curl") == want;
    WaitForFreePorts();
    const double curlDown = RunTool("curl", {"-s", "-S", "-K", downCfg.fileName()});
    const bool curlDownOk = Listing(dlCurl) == want;
    stopServer();

    auto row = [&](const char* who, const char* dir, double s, bool ok, double cpu = -1) {
        std::printf("%-22s %-9s %8.2f %10.1f %-8s %s\n", who, dir, s, fps(s), ok ? "yes" : "NO",
                    cpu >= 0 ? qPrintable(QString::number(cpu, 'f', 2)) : "-");
    };
    std::printf("one folder of %d files, 1-4 KiB each, pyftpdlib on loopback, passive, binary\n", total);
    std::printf("%-22s %-9s %8s %10s %-8s %s\n", "client", "direction", "seconds", "files/s", "files ok",
                "cpu s (ours)");
    row("main window", "download", winDown, winDownOk, winDownCpu);
    row("headless walk", "download", walkDown, walkDownOk, walkDownCpu);
    row("lftp mirror", "download", lftpDown, lftpDownOk);
    row("curl (one process)", "download", curlDown, curlDownOk);
    row("main window", "upload", winUp, winUpOk, winUpCpu);
    row("headless walk", "upload", walkUp, walkUpOk, walkUpCpu);
    row("lftp mirror -R", "upload", lftpUp, lftpUpOk);
    row("curl (one process)", "upload", curlUp, curlUpOk);
    std::printf("window / headless walk (target >= 0.80): download %.2f, upload %.2f\n",
                fps(winDown) / fps(walkDown), fps(winUp) / fps(walkUp));
    std::printf("window / lftp: download %.2f, upload %.2f; window / curl: download %.2f, upload %.2f\n",
                fps(winDown) / fps(lftpDown), fps(winUp) / fps(lftpUp), fps(winDown) / fps(curlDown),
                fps(winUp) / fps(curlUp));
    return winUpOk && winDownOk && walkUpOk && walkDownOk ? 0 : 1;
}
