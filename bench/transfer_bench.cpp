// transfer_bench: how fast does our engine move one large file over loopback,
// next to curl (and lftp, when asked) on the same servers, files and modes in
// the same run?
//
// For every configuration (server x download/upload x passive/active) and
// every round, each client does one complete transfer; the order of the
// clients turns round by round so neither always runs first. Every transfer
// is checked for its size, and once per configuration and client byte for
// byte, so a fast but wrong transfer cannot count.
//
// Our engine is timed as a whole session, the same work the other clients do
// between their start and exit: connect, log in, (CWD,) TYPE I, PASV or PORT,
// the transfer, QUIT. curl and lftp are timed from QProcess start to exit, so
// their numbers include starting the process.
//
// The servers are started by run_transfer_bench.sh and described here with
// --server options.

#include "Ftpcli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

// This name is placed in every server's folder before the first round and removed after the last.
const char kRemoteGetName[] = "bench_get.bin";

// One --server option, filled in by ParseServer. The name serves as label in the output and as a
// word for --only.
struct Server {
    QString name;
    quint16 port = 0;
    QString user;
    QString pass;
    QString localDir;        // the served folder as a local path (to place and check files)
    QString remoteDir = "/"; // the same folder as the server shows it
};

enum Direction { Download, Upload };
enum Mode { Passive, Active };
// The values index the inner vectors of results and compared in main, which have three places; a
// new client needs a fourth.
enum Client { Ours, Curl, Lftp };

const char* DirectionName(Direction d) { return d == Download ? "get" : "put"; }
const char* ModeName(Mode m) { return m == Passive ? "passive" : "active"; }
const char* ClientName(Client c) { return c == Ours ? "ours" : c == Curl ? "curl" : "lftp"; }

// One row of the final table. The server is an index into main's list of servers.
struct Config {
    int server = 0;
    Direction dir = Download;
    Mode mode = Passive;
};

// Result of one transfer. When ok is false, error says why and the figures are not used; main can
// still turn ok to false when the transferred file does not pass its check.
struct Outcome {
    bool ok = false;
    double seconds = 0;      // what the speed is computed from
    // This and the other "ours only" times stay 0 when our engine runs as a separate process, as
    // RunTool sees only start and exit.
    double xferSeconds = 0;  // ours only: the Get/Put request alone
    double setupSeconds = 0; // ours only: connect, log in, CWD, TYPE
    double quitSeconds = 0;  // ours only: QUIT until the connection is closed
    double cpu = 0;          // client CPU seconds (user + system)
    qint64 progressEvents = 0;
    QString error;
};

// Figures of the successful transfers, one entry each. xferMbps is filled only when our engine
// runs inside this process.
struct Samples {
    std::vector<double> mbps;
    std::vector<double> xferMbps;
    std::vector<double> cpu;
};

// All that one client did on one configuration over the rounds. Failed transfers are counted here
// but add nothing to the samples, so they do not pull the medians down.
struct Cell {
    Samples quiet; // transfers started while the machine was otherwise idle
    Samples busy;  // transfers started while other processes kept it busy
    int failed = 0;
    QStringList errors;
    // The medians come from the quiet transfers; from the busy ones only when
    // there is nothing else.
    const Samples& Used() const { return quiet.mbps.empty() ? busy : quiet; }
    // The table marks such a cell with a star.
    bool OnlyBusy() const { return quiet.mbps.empty() && !busy.mbps.empty(); }
};

// Progress goes to stderr and the table to stdout, so the table can be redirected alone.
void Say(const QString& line)
{
    std::fprintf(stderr, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
}

// User plus system time of this process (RUSAGE_SELF) or of its finished children
// (RUSAGE_CHILDREN). The value only grows, so callers subtract two readings: 1.2 s user and 0.3 s
// system give 1.5.
double CpuSeconds(int who)
{
    rusage ru{};
    ::getrusage(who, &ru);
    return double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) + double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) / 1e6;
}

// Works on its own copy, so the samples keep their order. An even count averages the two middle
// values: {1, 2, 4, 9} gives 3.
double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Share of all cores that is busy, over `ms` milliseconds (/proc/stat).
double MachineBusy(int ms)
{
    auto read = [](quint64& busy, quint64& total) {
        // Zeroing first means that an unreadable /proc/stat gives equal totals, and the result is
        // then 0, as if the machine were idle.
        busy = total = 0;
        QFile f("/proc/stat");
        if (!f.open(QIODevice::ReadOnly))
            return;
        // The first line sums up all cores. Field 0 is the word "cpu", so the numbers start at 1.
        // The loop stops at 8 because the guest times after it are already contained in user and
        // nice.
        const QList<QByteArray> v = f.readLine().simplified().split(' ');
        // cpu user nice system idle iowait irq softirq steal ...
        for (qsizetype i = 1; i < v.size() && i <= 8; ++i) {
            const quint64 n = v[i].toULongLong();
            total += n;
            // Fields 4 and 5 are idle and iowait: they count towards the total but not as busy.
            if (i != 4 && i != 5)
                busy += n;
        }
    };
    // The counters run from boot, so only the difference of two readings tells about now: 40 busy
    // ticks out of 100 passed give 0.4.
    quint64 b0 = 0, t0 = 0, b1 = 0, t1 = 0;
    read(b0, t0);
    QThread::msleep(ulong(ms));
    read(b1, t1);
    return t1 > t0 ? double(b1 - b0) / double(t1 - t0) : 0;
}

// Waits until nothing else keeps the machine busy, at most `limitS` seconds.
// Returns the busy share last seen.
double WaitForQuiet(double maxBusy, int limitS)
{
    // Measures at least once, then about once a second (300 ms of sampling, 700 ms of sleep).
    // Running out of time is no error: the last share is returned, and when it is above maxBusy
    // the caller files the transfer as a busy one.
    QElapsedTimer t;
    t.start();
    // The notice is printed once per wait, not once per sample.
    bool told = false;
    for (;;) {
        const double busy = MachineBusy(300);
        if (busy <= maxBusy || t.elapsed() >= qint64(limitS) * 1000)
            return busy;
        if (!told) {
            std::fprintf(stderr, "  (machine busy %.0f%%: waiting up to %d s for it to calm down)\n", busy * 100,
                         limitS);
            told = true;
        }
        QThread::msleep(700);
    }
}

// Decimal megabytes: 512 MiB are 536,870,912 bytes, so 2 s give 268.4 MB/s. A time of zero gives 0
// instead of a division by zero.
double Mbps(qint64 bytes, double seconds) { return seconds > 0 ? double(bytes) / 1e6 / seconds : 0; }

// Fills a file with pseudo-random bytes (xorshift64), fast and incompressible.
bool MakeSource(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    std::vector<quint64> buf(128 * 1024); // 1 MiB
    // The start value must not be zero, or xorshift would yield nothing but zeros. Being fixed, it
    // makes the same file each time. x carries on from block to block, so the 1 MiB blocks differ
    // from each other.
    quint64 x = 0x9E3779B97F4A7C15ull;
    qint64 left = size;
    while (left > 0) {
        for (quint64& w : buf) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w = x;
        }
        // The last block may be shorter than the buffer.
        const qint64 n = std::min<qint64>(left, qint64(buf.size() * sizeof(quint64)));
        if (f.write(reinterpret_cast<const char*>(buf.data()), n) != n)
            return false;
        left -= n;
    }
    // Part of the data may still sit in QFile's buffer, so a full disk can show up only here.
    return f.flush();
}

// Puts the source into a served folder: a hard link where possible, a copy otherwise.
bool PlaceSource(const QString& source, const QString& target)
{
    // Both ways below refuse an existing target: link fails and QFile::copy does not overwrite.
    QFile::remove(target);
    // A hard link costs no time or space but cannot cross file systems; then the copy steps in.
    if (::link(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) != 0
        && !QFile::copy(source, target))
        return false;
    // Read access for group and others lets a server that runs under another account serve the
    // file. With a hard link this changes the mode of the source too, as both names share one
    // file.
    return QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                             | QFileDevice::ReadOther);
}

// Leaves the comparison to cmp, which exits with 0 only for equal files and otherwise names the
// first difference on stdout. That output ends up in why.
bool SameBytes(const QString& a, const QString& b, QString& why)
{
    QProcess cmp;
    cmp.start("cmp", {a, b});
    // Five minutes at most. The branch is also taken when cmp could not be started.
    if (!cmp.waitForFinished(300000)) {
        cmp.kill();
        // Collects the killed process before the QProcess object goes away.
        cmp.waitForFinished();
        why = "cmp did not finish";
        return false;
    }
    if (cmp.exitStatus() == QProcess::NormalExit && cmp.exitCode() == 0)
        return true;
    why = "content differs: " + QString::fromLocal8Bit(cmp.readAll()).trimmed();
    return false;
}

// One complete session with our engine, as a transfer window would run it.
Outcome RunOurs(const Server& s, Direction dir, Mode mode, const QString& localFile, const QString& remoteName,
                int timeout)
{
    // The steps run in the order FTP needs, each only if the one before succeeded. step is set
    // before each call, so after a failure it still names the step that failed.
    Outcome out;
    TFtpClient ftp;
    ftp.SetTimeout(timeout);
    ftp.SetHostName("127.0.0.1");
    ftp.SetPort(QString::number(s.port));
    ftp.SetUserName(s.user);
    ftp.SetPassWord(s.pass);
    ftp.SetPassive(mode == Passive);
    ftp.SetBinary(true);

    // What a status window does with progress: keep the count for the next
    // repaint and look at the stop button's flag (nobody presses it here).
    qint64 shown = 0;
    bool stopRequested = false;
    ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool& abort) {
        shown = count;
        ++out.progressEvents;
        if (stopRequested)
            abort = true;
    };
    // The protocol lines are collected during the run, and the last six are added to the error
    // text of a failed session.
    QStringList log;
    ftp.OnDisplay = [&](TCustomFtpCli&, QString& msg) { log << msg; };
    QString refusal;
    ftp.OnError = [&](TCustomFtpCli&, QString& msg) { refusal = msg; };

    // This reading covers all threads of the process, so work the engine might do in other threads
    // is counted as well.
    const double cpu0 = CpuSeconds(RUSAGE_SELF);
    QElapsedTimer t;
    // The clock starts before the connect, so the session's time includes logging in, as it does
    // for the other clients.
    t.start();
    QString step = "connect";
    bool ok = ftp.Open();
    if (ok) {
        step = "USER";
        ok = ftp.User();
    }
    if (ok) {
        step = "PASS";
        ok = ftp.Pass();
    }
    // A login that already starts in the right folder needs no CWD, and leaving it out saves a
    // round trip.
    if (ok && s.remoteDir != "/") {
        step = "CWD";
        ftp.SetHostDirName(s.remoteDir);
        ok = ftp.Cwd();
    }
    if (ok) {
        step = "TYPE";
        ok = ftp.TypeSet();
    }
    // Both stay 0 when the session fails before the transfer, which makes the setup and request
    // times 0 as well.
    qint64 x0 = 0;
    qint64 x1 = 0;
    if (ok) {
        step = dir == Download ? "Get" : "Put";
        ftp.SetHostFileName(remoteName);
        ftp.SetLocalFileName(localFile);
        x0 = t.nsecsElapsed();
        ok = dir == Download ? ftp.Get() : ftp.Put();
        x1 = t.nsecsElapsed();
    }
    qint64 q0 = t.nsecsElapsed();
    // QUIT is part of the measured session, and its failure makes the whole transfer count as
    // failed. After an earlier failure it is not sent.
    if (ok) {
        step = "QUIT";
        ok = ftp.Quit();
    }
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    // x0 counts from the start of the session, so it is the setup time itself. With x0 at 20 ms,
    // x1 at 520 ms and the end at 525 ms, setup is 20 ms, the request 500 ms and QUIT about 5 ms.
    out.setupSeconds = double(x0) / 1e9;
    out.quitSeconds = out.seconds - double(q0) / 1e9;
    out.cpu = CpuSeconds(RUSAGE_SELF) - cpu0;
    out.xferSeconds = double(x1 - x0) / 1e9;
    out.ok = ok;
    if (!ok) {
        out.error = QString("%1 failed: %2").arg(step, ftp.ErrorMessage());
        if (!refusal.isEmpty())
            out.error += " [" + refusal + "]";
        // With fewer than six lines the start is held at 0, and the whole log is shown.
        out.error += " | last lines: " + log.mid(std::max<qsizetype>(0, log.size() - 6)).join(" / ");
    } else if (ftp.ByteCount() <= 0) {
        // Every step reported success, yet nothing was counted: that is no transfer to take a
        // speed from.
        out.ok = false;
        out.error = "engine reports no bytes moved";
    }
    Q_UNUSED(shown);
    // Let the sockets the session dropped go now, not in a later measurement.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return out;
}

// Runs a command-line client; the time runs from process start to exit.
Outcome RunTool(const QString& program, const QStringList& args, int limitMs)
{
    Outcome out;
    QProcess p;
    p.setProgram(program);
    p.setArguments(args);
    // Error messages arrive together with normal output, so the readAll below finds them.
    p.setProcessChannelMode(QProcess::MergedChannels);
    // A client that asks for something gets end of file at once instead of waiting for input.
    p.setStandardInputFile(QProcess::nullDevice());
    // The system adds a child's time to this sum only once the child has been waited for. The
    // second reading therefore has to come after waitForFinished; earlier children, such as cmp,
    // are in both readings and cancel out.
    const double cpu0 = CpuSeconds(RUSAGE_CHILDREN);
    QElapsedTimer t;
    t.start();
    p.start();
    if (!p.waitForStarted(10000)) {
        out.error = program + " did not start: " + p.errorString();
        return out;
    }
    // On a time-out the client is killed, and neither its time nor its CPU use is recorded.
    if (!p.waitForFinished(limitMs)) {
        p.kill();
        p.waitForFinished(5000);
        out.error = program + " did not finish in time";
        return out;
    }
    // The time is taken first, so evaluating the exit and reading the output do not count.
    out.seconds = double(t.nsecsElapsed()) / 1e9;
    out.cpu = CpuSeconds(RUSAGE_CHILDREN) - cpu0;
    out.ok = p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!out.ok)
        out.error = QString("%1 exit %2: %3").arg(program).arg(p.exitCode()).arg(
            QString::fromLocal8Bit(p.readAll()).trimmed().left(400));
    return out;
}

// Joins folder and name with exactly one slash when the folder ends in one or none: "/" gives
// "/f.bin", "/pub" gives "/pub/f.bin".
QString RemotePath(const Server& s, const QString& name)
{
    QString d = s.remoteDir;
    if (!d.endsWith('/'))
        d += '/';
    return d + name;
}

QStringList CurlArgs(const Server& s, Direction dir, Mode mode, const QString& localFile, const QString& remoteName)
{
    // -s turns off the progress meter, and -S brings error messages back, which RunTool puts into
    // its error text.
    QStringList a{"-s", "-S", "-u", s.user + ":" + s.pass};
    // -P makes curl use active mode and names the address the server is to connect back to;
    // without it curl uses passive mode.
    if (mode == Active)
        a << "-P" << "127.0.0.1";
    if (dir == Download)
        a << "-o" << localFile;
    else
        a << "-T" << localFile;
    a << QString("ftp://127.0.0.1:%1%2").arg(s.port).arg(RemotePath(s, remoteName));
    return a;
}

// Arguments for bench/ftp_session. They request the same steps as RunOurs, with --cwd left out for
// "/" in the same way.
QStringList SessionArgs(const Server& s, Direction dir, Mode mode, const QString& localFile,
                        const QString& remoteName)
{
    QStringList a{"--port", QString::number(s.port), "--user", s.user, "--pass", s.pass};
    if (s.remoteDir != "/")
        a << "--cwd" << s.remoteDir;
    if (mode == Active)
        a << "--active";
    // The remote name comes before the local one for both directions. It is a bare name, as --cwd
    // has already moved to the folder.
    a << (dir == Download ? "get" : "put") << remoteName << localFile;
    return a;
}

QStringList LftpArgs(const Server& s, Direction dir, Mode mode, const QString& localFile, const QString& remoteName)
{
    // fail-exit ends the script at the first failing command with an error code, which RunTool
    // needs to see a failure. Without TLS the work equals that of the other clients, and the
    // limits on retries and waiting keep a stall from dragging on.
    QString script = QString("set cmd:fail-exit yes; set ftp:ssl-allow no; set net:max-retries 1; "
                             "set net:timeout 60; set ftp:passive-mode %1; ")
                         .arg(mode == Passive ? "on" : "off");
    // The values stand between single quotes in the script, so none of them may contain one.
    script += QString("open -u '%1','%2' -p %3 127.0.0.1; ").arg(s.user, s.pass).arg(s.port);
    if (dir == Download)
        script += QString("get '%1' -o '%2'").arg(RemotePath(s, remoteName), localFile);
    else
        script += QString("put '%1' -o '%2'").arg(localFile, RemotePath(s, remoteName));
    // lftp runs the script given with -c and then exits, so the measured time ends with the
    // transfer.
    return {"-c", script};
}

// Reads key=value pairs in any order into s. On failure it returns false with the reason in why,
// and s may be partly filled; main then stops and does not use it.
bool ParseServer(const QString& desc, Server& s, QString& why)
{
    for (const QString& part : desc.split(',', Qt::SkipEmptyParts)) {
        // The pairs are split at commas, so a value cannot contain one. Only the first equals sign
        // divides a pair, so it may contain that: "pass=a=b" gives "a=b".
        const qsizetype eq = part.indexOf('=');
        // Catches a missing equals sign (-1) and an empty key (0).
        if (eq <= 0) {
            why = "expected key=value, got " + part;
            return false;
        }
        const QString key = part.left(eq);
        const QString value = part.mid(eq + 1);
        if (key == "name")
            s.name = value;
        else if (key == "port")
            s.port = quint16(value.toUInt());
        else if (key == "user")
            s.user = value;
        else if (key == "pass")
            s.pass = value;
        else if (key == "local")
            s.localDir = value;
        else if (key == "remote")
            s.remoteDir = value;
        else {
            why = "unknown key " + key;
            return false;
        }
    }
    // A port that is missing or not a number is 0 here, as toUInt gives 0 for it. Only the remote
    // folder may be left out; it is then "/".
    if (s.name.isEmpty() || s.port == 0 || s.user.isEmpty() || s.pass.isEmpty() || s.localDir.isEmpty()) {
        why = "name, port, user, pass and local are needed";
        return false;
    }
    if (!QFileInfo(s.localDir).isDir()) {
        why = "no folder " + s.localDir;
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Times downloads and uploads of one large file with our FTP engine and with curl (and lftp)\n"
        "against the FTP servers given with --server, and prints the medians and ratios.");
    parser.addHelpOption();
    QCommandLineOption roundsOpt("rounds", "Rounds per configuration (default 3).", "N", "3");
    QCommandLineOption sizeOpt("size-mib", "Size of the file in MiB (default 512).", "MIB", "512");
    QCommandLineOption workOpt("work", "Local scratch folder for the source and downloaded files.", "DIR");
    QCommandLineOption serverOpt(
        "server",
        "A server to measure against, repeatable: name=N,port=P,user=U,pass=W,local=DIR[,remote=/path]. "
        "local is the served folder as a local path (files are placed and checked there), remote the same "
        "folder as the server shows it.",
        "DESC");
    QCommandLineOption clientsOpt("clients", "Clients to run, of ours,curl,lftp (default ours,curl).", "LIST",
                                  "ours,curl");
    QCommandLineOption onlyOpt("only",
                               "Run only the configurations matching every given word (server name, get/put, "
                               "passive/active), e.g. vsftpd,put.",
                               "WORDS");
    QCommandLineOption timeoutOpt("timeout", "Our engine's Timeout in seconds (default 60; 0 = none).", "S", "60");
    QCommandLineOption noSyncOpt("no-sync", "Do not sync the disks before each timed transfer.");
    QCommandLineOption retryOpt("retry-failed",
                                "Keep running a client on a configuration after it failed there once "
                                "(by default it sits out the later rounds of that configuration).");
    QCommandLineOption quietOpt("quiet-wait",
                                "Before each timed transfer wait up to S seconds until other processes use less "
                                "than 10% of the machine (default 30; 0 = do not wait).",
                                "S", "30");
    QCommandLineOption sessionOpt("session-program",
                                  "Run ours as a process of this program (bench/ftp_session), timed from start "
                                  "to exit like the other clients, instead of inside this process.",
                                  "PATH");
    parser.addOptions({roundsOpt, sizeOpt, workOpt, serverOpt, clientsOpt, onlyOpt, timeoutOpt, noSyncOpt, retryOpt,
                       quietOpt, sessionOpt});
    parser.process(app);
    const QString sessionProgram = parser.value(sessionOpt);

    // Text that is not a number reads as 0 and is raised to 1, so at least one round runs.
    const int rounds = std::max(1, parser.value(roundsOpt).toInt());
    // Widened before the multiplication, because 2048 MiB would already overflow an int.
    const qint64 size = qint64(std::max(1, parser.value(sizeOpt).toInt())) * 1024 * 1024;
    const int timeout = std::max(0, parser.value(timeoutOpt).toInt());
    const bool doSync = !parser.isSet(noSyncOpt);
    const bool retryFailed = parser.isSet(retryOpt);
    const int quietWait = std::max(0, parser.value(quietOpt).toInt());
    // The limit WaitForQuiet waits for, and also the one that sorts a transfer into the quiet or
    // the busy samples.
    constexpr double kQuiet = 0.10;
    int busyStarts = 0;
    // Bad arguments end with code 2 before any file is written.
    if (!parser.isSet(workOpt) || !QFileInfo(parser.value(workOpt)).isDir()) {
        Say("transfer_bench: --work must name an existing folder");
        return 2;
    }
    const QDir work(parser.value(workOpt));

    std::vector<Server> servers;
    for (const QString& desc : parser.values(serverOpt)) {
        Server s;
        QString why;
        if (!ParseServer(desc, s, why)) {
            Say("transfer_bench: bad --server " + desc + ": " + why);
            return 2;
        }
        servers.push_back(s);
    }
    if (servers.empty()) {
        Say("transfer_bench: no --server given (run_transfer_bench.sh starts the servers and passes them)");
        return 2;
    }

    // The order of the list is kept; it is the running order of the first round.
    std::vector<Client> clients;
    for (const QString& c : parser.value(clientsOpt).split(',', Qt::SkipEmptyParts)) {
        if (c == "ours")
            clients.push_back(Ours);
        else if (c == "curl")
            clients.push_back(Curl);
        else if (c == "lftp")
            clients.push_back(Lftp);
        else {
            Say("transfer_bench: unknown client " + c);
            return 2;
        }
    }
    if (clients.empty()) {
        Say("transfer_bench: no client to run");
        return 2;
    }
    // These decide which columns the table has; a ratio column needs both of its clients.
    const bool hasOurs = std::find(clients.begin(), clients.end(), Ours) != clients.end();
    const bool hasCurl = std::find(clients.begin(), clients.end(), Curl) != clients.end();
    const bool hasLftp = std::find(clients.begin(), clients.end(), Lftp) != clients.end();

    const QStringList only = parser.value(onlyOpt).split(',', Qt::SkipEmptyParts);
    std::vector<Config> configs;
    for (int si = 0; si < int(servers.size()); ++si)
        for (Direction d : {Download, Upload})
            for (Mode m : {Passive, Active}) {
                const QStringList words{servers[size_t(si)].name, DirectionName(d), ModeName(m)};
                // Every word of --only must match exactly one of the three words. "vsftpd,put"
                // leaves that server's uploads in both modes, "get,put" leaves nothing, and an
                // empty option leaves everything.
                bool wanted = true;
                for (const QString& w : only)
                    wanted = wanted && words.contains(w);
                if (wanted)
                    configs.push_back({si, d, m});
            }
    if (configs.empty()) {
        Say("transfer_bench: --only leaves nothing to run");
        return 2;
    }

    // The source file, and the copy every server serves for downloads.
    const QString source = work.filePath("source.bin");
    Say(QString("Making a %1 MiB source file ...").arg(size / (1024 * 1024)));
    if (!MakeSource(source, size)) {
        Say("transfer_bench: cannot write " + source);
        return 1;
    }
    // The hard links or copies are made before the clock runs, so placing them costs no measured
    // time.
    for (const Server& s : servers) {
        const QString target = QDir(s.localDir).filePath(kRemoteGetName);
        if (!PlaceSource(source, target)) {
            Say("transfer_bench: cannot place the source at " + target);
            return 1;
        }
    }

    // results[config][client]
    std::vector<std::vector<Cell>> results(configs.size(), std::vector<Cell>(3));
    // Byte-for-byte checks are done once per configuration and client.
    std::vector<std::vector<bool>> compared(configs.size(), std::vector<bool>(3, false));
    // Set by any failed transfer. It brings up the list of failures and makes the exit code 1.
    bool anyFailure = false;

    QElapsedTimer total;
    total.start();
    // The rounds are the outer loop, so the samples of one configuration are spread over the whole
    // run and a slow spell does not hit just one row.
    for (int r = 0; r < rounds; ++r) {
        for (size_t ci = 0; ci < configs.size(); ++ci) {
            const Config& cfg = configs[ci];
            const Server& s = servers[size_t(cfg.server)];
            // The client that goes first moves on by one each round.
            std::vector<Client> order = clients;
            // With ours, curl and lftp, round 1 runs them in that order, round 2 starts with curl,
            // round 3 with lftp and round 4 with ours again.
            std::rotate(order.begin(), order.begin() + (r % int(order.size())), order.end());
            for (Client c : order) {
                if (!retryFailed && results[ci][size_t(c)].failed > 0)
                    continue; // it failed here before; a stall would only cost another time-out
                const QString tag = QString::fromLatin1(ClientName(c));
                QString localFile;
                QString remoteName;
                QString checkFile; // where the transferred copy ends up
                // A download ends up in the work folder and an upload in the server's local
                // folder. Both names contain the client, so no client is checked against another
                // one's file.
                if (cfg.dir == Download) {
                    localFile = work.filePath("get_" + tag + ".bin");
                    remoteName = kRemoteGetName;
                    checkFile = localFile;
                } else {
                    localFile = source;
                    remoteName = "bench_put_" + tag + ".bin";
                    checkFile = QDir(s.localDir).filePath(remoteName);
                }
                // Without this a leftover of the right size could pass for a new transfer. It also
                // gives each client the same start, with no file to overwrite.
                QFile::remove(checkFile);
                if (doSync)
                    ::sync(); // the last transfer's write-back must not land in this one
                // -1 means not measured. It is below kQuiet, so with --quiet-wait 0 all samples
                // count as quiet.
                double busy = -1;
                if (quietWait > 0) {
                    busy = WaitForQuiet(kQuiet, quietWait);
                    // Above the limit means the wait ran out; the transfer is made all the same
                    // and marked.
                    if (busy > kQuiet)
                        ++busyStarts;
                }

                Outcome o;
                switch (c) {
                case Ours:
                    // --timeout reaches the engine only inside this process. As a separate program
                    // it uses its own setting, under the same limit of ten minutes as the other
                    // clients.
                    o = sessionProgram.isEmpty()
                        ? RunOurs(s, cfg.dir, cfg.mode, localFile, remoteName, timeout)
                        : RunTool(sessionProgram, SessionArgs(s, cfg.dir, cfg.mode, localFile, remoteName),
                                  600000);
                    break;
                case Curl:
                    o = RunTool("curl", CurlArgs(s, cfg.dir, cfg.mode, localFile, remoteName), 600000);
                    break;
                case Lftp:
                    o = RunTool("lftp", LftpArgs(s, cfg.dir, cfg.mode, localFile, remoteName), 600000);
                    break;
                }

                if (o.ok) {
                    // The client's own report of success is not enough: the file must be there
                    // with the full size.
                    const qint64 got = QFileInfo(checkFile).size();
                    if (!QFileInfo::exists(checkFile) || got != size) {
                        o.ok = false;
                        o.error = QString("size %1, expected %2").arg(got).arg(size);
                    } else if (!compared[ci][size_t(c)]) {
                        QString why;
                        // The comparison runs after the clock has stopped, so reading both files
                        // does not count. Later rounds check only the size.
                        if (!SameBytes(source, checkFile, why)) {
                            o.ok = false;
                            o.error = why;
                        }
                        compared[ci][size_t(c)] = true;
                    }
                }
                // Removed even after a failure, so at most one transferred copy takes up disk
                // space at a time.
                QFile::remove(checkFile);

                Cell& cell = results[ci][size_t(c)];
                const QString label = QString("round %1/%2  %3 %4 %5  %6")
                                          .arg(r + 1)
                                          .arg(rounds)
                                          .arg(s.name, DirectionName(cfg.dir), ModeName(cfg.mode))
                                          .arg(tag, -4);
                if (o.ok) {
                    Samples& into = busy > kQuiet ? cell.busy : cell.quiet;
                    // Both this and curl's speed divide the file size by the time of the whole
                    // session, not of the data connection alone.
                    into.mbps.push_back(Mbps(size, o.seconds));
                    into.cpu.push_back(o.cpu);
                    QString line = QString("%1  %2 MB/s  %3 s  cpu %4 s")
                                       .arg(label)
                                       .arg(Mbps(size, o.seconds), 8, 'f', 1)
                                       .arg(o.seconds, 6, 'f', 2)
                                       .arg(o.cpu, 5, 'f', 2);
                    if (busy > kQuiet)
                        line += QString("  [started on a busy machine: %1%]").arg(busy * 100, 0, 'f', 0);
                    // Only RunOurs knows the time of the request alone; RunTool leaves it at 0.
                    if (c == Ours && sessionProgram.isEmpty()) {
                        into.xferMbps.push_back(Mbps(size, o.xferSeconds));
                        line += QString("  (request alone %1 MB/s; setup %2 ms, quit %3 ms; %4 progress events)")
                                    .arg(Mbps(size, o.xferSeconds), 0, 'f', 1)
                                    .arg(o.setupSeconds * 1000, 0, 'f', 1)
                                    .arg(o.quitSeconds * 1000, 0, 'f', 1)
                                    .arg(o.progressEvents);
                    }
                    Say(line);
                } else {
                    ++cell.failed;
                    cell.errors << o.error;
                    anyFailure = true;
                    Say(label + "  FAILED: " + o.error);
                }
            }
        }
    }
    // The source and its hard links are names of the same data, so the space is freed when the
    // last one is gone.
    QFile::remove(source);
    for (const Server& s : servers)
        QFile::remove(QDir(s.localDir).filePath(kRemoteGetName));

    // The table.
    bool anyOnlyBusy = false;
    // Makes a cell such as "512.3*(1F)": the median, a star when only busy samples exist, and the
    // number of failures. It also sets anyOnlyBusy, so the rows must be printed before the
    // footnote that depends on it.
    auto speed = [&anyOnlyBusy](const Cell& cell) -> QString {
        const Samples& u = cell.Used();
        if (u.mbps.empty())
            return "FAIL";
        QString v = QString::number(Median(u.mbps), 'f', 1);
        if (cell.OnlyBusy()) {
            v += "*";
            anyOnlyBusy = true;
        }
        if (cell.failed)
            v += QString("(%1F)").arg(cell.failed);
        return v;
    };
    // Divides the medians of the speeds, so above 1 means the first client is faster: 600 against
    // 400 MB/s gives 1.50. Without samples on both sides there is a dash.
    auto ratio = [](const Cell& a, const Cell& b) -> QString {
        if (a.Used().mbps.empty() || b.Used().mbps.empty())
            return "-";
        return QString::number(Median(a.Used().mbps) / Median(b.Used().mbps), 'f', 2);
    };
    auto cpu = [](const Cell& cell) -> QString {
        return cell.Used().cpu.empty() ? QString("-") : QString::number(Median(cell.Used().cpu), 'f', 2);
    };

    std::printf("\nTransfer benchmark: one %lld MiB file over loopback, %d round(s), medians; MB = 10^6 bytes.\n",
                static_cast<long long>(size / (1024 * 1024)), rounds);
    std::printf("%s",
                sessionProgram.isEmpty()
                    ? "ours = our engine (TFtpClient), whole session inside this process (no process start, warm "
                      "heap: flatters ours); curl/lftp = process start to exit.\n"
                    : "ours = our engine as a process (ftp_session), curl/lftp likewise: process start to exit.\n");
    std::printf("cpu = client CPU seconds (user+system) per transfer.\n\n");
    // A negative width aligns to the left, a positive one to the right. The widths, order and
    // conditions here must match those of the rows below, or the columns shift.
    QStringList head{QString("%1").arg("server", -10), QString("%1").arg("dir", -4), QString("%1").arg("mode", -8)};
    if (hasOurs)
        head << QString("%1").arg("ours MB/s", 10);
    if (hasCurl)
        head << QString("%1").arg("curl MB/s", 10);
    if (hasOurs && hasCurl)
        head << QString("%1").arg("ours/curl", 9);
    if (hasLftp)
        head << QString("%1").arg("lftp MB/s", 10);
    if (hasOurs && hasLftp)
        head << QString("%1").arg("ours/lftp", 9);
    if (hasOurs)
        head << QString("%1").arg("ours cpu", 8);
    if (hasCurl)
        head << QString("%1").arg("curl cpu", 8);
    if (hasLftp)
        head << QString("%1").arg("lftp cpu", 8);
    if (hasOurs)
        head << QString("%1").arg("ours request-only MB/s", 22);
    std::printf("%s\n", head.join("  ").toLocal8Bit().constData());
    for (size_t ci = 0; ci < configs.size(); ++ci) {
        // cfg and row share the index ci, as results was made with one entry per configuration.
        const Config& cfg = configs[ci];
        const auto& row = results[ci];
        QStringList cols{QString("%1").arg(servers[size_t(cfg.server)].name, -10),
                         QString("%1").arg(DirectionName(cfg.dir), -4), QString("%1").arg(ModeName(cfg.mode), -8)};
        if (hasOurs)
            cols << QString("%1").arg(speed(row[Ours]), 10);
        if (hasCurl)
            cols << QString("%1").arg(speed(row[Curl]), 10);
        if (hasOurs && hasCurl)
            cols << QString("%1").arg(ratio(row[Ours], row[Curl]), 9);
        if (hasLftp)
            cols << QString("%1").arg(speed(row[Lftp]), 10);
        if (hasOurs && hasLftp)
            cols << QString("%1").arg(ratio(row[Ours], row[Lftp]), 9);
        if (hasOurs)
            cols << QString("%1").arg(cpu(row[Ours]), 8);
        if (hasCurl)
            cols << QString("%1").arg(cpu(row[Curl]), 8);
        if (hasLftp)
            cols << QString("%1").arg(cpu(row[Lftp]), 8);
        if (hasOurs)
            cols << QString("%1").arg(row[Ours].Used().xferMbps.empty()
                                          ? QString("-")
                                          : QString::number(Median(row[Ours].Used().xferMbps), 'f', 1),
                                      22);
        std::printf("%s\n", cols.join("  ").toLocal8Bit().constData());
    }
    // The table shows only how many transfers failed; the reasons follow here, with one line for
    // each error.
    if (anyFailure) {
        std::printf("\nFailures:\n");
        for (size_t ci = 0; ci < configs.size(); ++ci)
            for (Client c : clients)
                for (const QString& e : results[ci][size_t(c)].errors)
                    std::printf("  %s %s %s %s: %s\n", servers[size_t(configs[ci].server)].name.toLocal8Bit().constData(),
                                DirectionName(configs[ci].dir), ModeName(configs[ci].mode), ClientName(c),
                                e.toLocal8Bit().constData());
    }
    if (busyStarts > 0)
        std::printf("\n%d transfer(s) started while other processes kept the machine busy; the medians leave "
                    "them out where quieter ones exist.\n",
                    busyStarts);
    if (anyOnlyBusy)
        std::printf("* every transfer of this cell started on a busy machine: not to be trusted.\n");
    // The clock started just before the first round, so making and placing the source is not
    // included, but waiting, syncing and checking are.
    std::printf("\nTotal run time %.0f s.\n", double(total.elapsed()) / 1000);
    std::fflush(stdout);
    // 0 when every transfer passed, 1 when one failed; 2 is kept for bad arguments.
    return anyFailure ? 1 : 0;
}
