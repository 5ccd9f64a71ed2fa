// Archive benchmark: a folder of mixed text and random files (200 MiB by
// default) is packed into a ZIP archive at level 6 and uploaded, as "Compress
// and upload" does it (TZipArchive::Pack, then one FTP session with our
// engine), and, on the same pyftpdlib server in the same run, with
// `zip -6 -r` followed by `curl -T`. Our side is timed in-process and as a
// whole process (this program started again with --ours-once). Prints the
// median seconds of each and the ratios. Run by hand:
//   archive_bench [--script bench/pyftpd_bench.py] [--mib 200] [--rounds 3]

#include "Ftpcli.h"
#include "ZipArchive.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

// Text that compresses as source code and logs do, and random data that does not.
void MakeTree(const QString& root, qint64 mib)
{
    // The fixed seed makes the same tree on every run with the same size, so results of different
    // runs can be compared.
    QRandomGenerator rng(42);
    const QStringList words{"transfer", "folder", "server", "archive", "reply", "listing", "{", "}", "return", "0;",
                            "if", "(size", ">", "1000)", "QString", "name", "=", "\n", "\n    ", "//"};
    qint64 left = mib << 20;
    for (int i = 0; left > 0; ++i) {
        // 7 and 3 share no factor, so the files spread over all 21 folder pairs before one
        // repeats: file 0 and file 21 both go to d0/sub0.
        const QString dir = root + QString("/d%1/sub%2").arg(i % 7).arg(i % 3);
        QDir().mkpath(dir);
        const bool text = i % 2 == 0;
        // Even files are text of 1 MiB plus 0 to 1,200,000 bytes. Odd files are random, and since
        // i % 4 is then 1 or 3, they have 3,645,728 or 4,645,728 bytes. The last file is cut to
        // what is left, so the total is exact.
        const qint64 size = std::min<qint64>(left, text ? (1 << 20) + (i % 5) * 300000 : (3 << 20) + (i % 4) * 500000);
        QByteArray data;
        data.reserve(size);
        if (text) {
            while (data.size() < size)
                data += words[int(rng.bounded(words.size()))].toLatin1() + ' ';
            // The last word usually runs past the wanted size.
            data.truncate(size);
        } else {
            data.resize(size);
            // Sizes here are multiples of 4, the cut last one too, so size / 4 words fill the
            // whole buffer.
            rng.fillRange(reinterpret_cast<quint32*>(data.data()), size / 4);
        }
        QFile f(dir + QString("/file%1.%2").arg(i).arg(text ? "txt" : "bin"));
        f.open(QIODevice::WriteOnly);
        f.write(data);
        left -= size;
    }
}

// One session with the steps chained by &&, so the first failure skips the rest. Quit is called in
// either case, and its result does not count.
bool Upload(quint16 port, const QString& local, const QString& remoteName)
{
    TFtpClient ftp;
    ftp.SetTimeout(60);
    ftp.SetHostName("127.0.0.1");
    ftp.SetPort(QString::number(port));
    ftp.SetUserName("user");
    ftp.SetPassWord("secret");
    ftp.SetPassive(true);
    ftp.SetBinary(true);
    qint64 shown = 0;
    ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool&) { shown = count; };
    bool ok = ftp.Open() && ftp.User() && ftp.Pass() && ftp.TypeSet();
    if (ok) {
        ftp.SetHostFileName(remoteName);
        ftp.SetLocalFileName(local);
        ok = ftp.Put();
    }
    ftp.Quit();
    return ok;
}

// Pack and upload, as the wizard and the upload after it do.
bool Ours(const QString& tree, const QString& archive, quint16 port)
{
    QFile::remove(archive);
    TZipArchive zip;
    int percent = 0;
    zip.OnTotalPercent = [&](int p) { percent = p; };
    if (!zip.Pack({tree}, archive, QString())) {
        std::fprintf(stderr, "pack: %s\n", qPrintable(zip.ErrorText()));
        return false;
    }
    // The bare file name puts the archive into the server's root folder, where main later looks
    // for ours.zip and ours2.zip.
    return Upload(port, archive, QFileInfo(archive).fileName());
}

// Succeeds only on a normal exit with code 0 within 10 minutes; a program that cannot be started
// also ends up in the failure branch. The child's stderr goes straight to ours.
bool RunProcess(const QString& program, const QStringList& args, const QString& dir = QString())
{
    QProcess p;
    if (!dir.isEmpty())
        p.setWorkingDirectory(dir);
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        std::fprintf(stderr, "%s failed\n", qPrintable(program));
        return false;
    }
    return true;
}

// Takes a copy, so the caller's round order survives the sort. With an even count it returns the
// upper middle value: 4 for {1, 2, 4, 9}.
double Median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser cli;
    cli.addOption({"script", "pyftpdlib server script", "path", "bench/pyftpd_bench.py"});
    cli.addOption({"mib", "size of the folder in MiB", "n", "200"});
    cli.addOption({"rounds", "rounds", "n", "3"});
    cli.addOption({"ours-once", "internal: pack TREE into ARCHIVE and upload to PORT", "tree,archive,port"});
    cli.process(app);

    // The child process must branch off here, before the tree and the server are made, so that its
    // time covers only start, pack, upload and exit. The value is split at commas, so neither path
    // may contain one.
    if (cli.isSet("ours-once")) {
        const QStringList a = cli.value("ours-once").split(',');
        return a.size() == 3 && Ours(a[0], a[1], quint16(a[2].toUInt())) ? 0 : 1;
    }

    QTemporaryDir work, root;
    const QString tree = work.path() + "/tree";
    MakeTree(tree, cli.value("mib").toLongLong());

    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start("/usr/bin/python3", {cli.value("script"), root.path()});
    // The server's first output is the line with its port, which also tells that it is up.
    if (!server.waitForReadyRead(15000)) {
        std::fprintf(stderr, "no server\n");
        return 1;
    }
    const quint16 port = quint16(server.readLine().trimmed().toUInt());
    const QString url = QString("ftp://127.0.0.1:%1/").arg(port);

    QList<double> ours, oursProcess, theirs;
    const int rounds = cli.value("rounds").toInt();
    for (int r = 0; r < rounds; ++r) {
        auto runOurs = [&] {
            QElapsedTimer t;
            t.start();
            if (!Ours(tree, work.path() + "/ours.zip", port))
                return false;
            ours << t.nsecsElapsed() / 1e9;
            // The second measurement does the same work in a fresh process and writes ours2.zip,
            // so both uploads stay on the server for the check at the end.
            t.restart();
            if (!RunProcess(QCoreApplication::applicationFilePath(),
                            {"--ours-once", QString("%1,%2,%3").arg(tree, work.path() + "/ours2.zip").arg(port)}))
                return false;
            oursProcess << t.nsecsElapsed() / 1e9;
            QFile::remove(work.path() + "/ours2.zip");
            return true;
        };
        auto runTheirs = [&] {
            // zip -r adds to an archive that already exists, so the one from the round before has
            // to go first.
            QFile::remove(work.path() + "/theirs.zip");
            QElapsedTimer t;
            t.start();
            // Running in the work folder lets zip store names from "tree" on. The URL ends in a
            // slash, so curl appends the local name and uploads to theirs.zip.
            if (!RunProcess("zip", {"-6", "-r", "-q", work.path() + "/theirs.zip", "tree"}, work.path())
                || !RunProcess("curl", {"-s", "-S", "-u", "user:secret", "-T", work.path() + "/theirs.zip", url}))
                return false;
            theirs << t.nsecsElapsed() / 1e9;
            return true;
        };
        // Even rounds start with ours, odd ones with zip and curl, so neither side always has the
        // warmer file cache.
        const bool ok = r % 2 == 0 ? runOurs() && runTheirs() : runTheirs() && runOurs();
        if (!ok)
            return 1;
        std::printf("round %d: ours %.2f s (process %.2f s), zip+curl %.2f s\n", r + 1, ours.last(),
                    oursProcess.last(), theirs.last());
        std::fflush(stdout);
    }
    // The uploaded archives must be whole.
    const bool good = RunProcess("unzip", {"-tqq", root.path() + "/ours.zip"})
                      && RunProcess("unzip", {"-tqq", root.path() + "/ours2.zip"});
    // Both sizes are read from the server's folder, so they are those of the uploaded copies.
    std::printf("archive sizes: ours %lld, zip %lld bytes; ours verified by unzip -t: %s\n",
                QFileInfo(root.path() + "/ours.zip").size(), QFileInfo(root.path() + "/theirs.zip").size(),
                good ? "yes" : "NO");
    // A ratio below 1 means ours was faster: 3 s against 4 s gives 0.75.
    const double o = Median(ours), op = Median(oursProcess), t = Median(theirs);
    std::printf("median: ours %.2f s, ours as a process %.2f s, zip -6 -r + curl %.2f s\n", o, op, t);
    std::printf("ratio ours / (zip+curl): %.2f in-process, %.2f as a process\n", o / t, op / t);
    server.terminate();
    server.waitForFinished(3000);
    return good ? 0 : 1;
}
