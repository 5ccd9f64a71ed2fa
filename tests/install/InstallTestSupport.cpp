/*
 * Builds and reads files, runs programs and starts the installed client for the installer tests.
 * Failures come back as values (false, -1 or an empty result) and not as test failures, so the
 * caller has to check and report them. ClientReachesLoadingOk needs Xvfb and DesktopFileValid
 * needs desktop-file-validate; without its tool each returns false and says so in its text
 * argument.
 */
#include "InstallTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <zip.h>

bool MakeZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    int code = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!z)
        return false;
    QList<QByteArray> keep; // libzip reads the buffers when the archive is closed
    for (const auto& [name, bytes] : entries) {
        keep << bytes;
        // The pointer stays good while the list grows, because moving a QByteArray leaves its heap
        // data where it is. The final 0 keeps libzip from freeing that data.
        zip_source_t* src = zip_source_buffer(z, keep.last().constData(), keep.last().size(), 0);
        if (zip_file_add(z, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            // Only a successful add hands the source over to the archive, so here it still has to
            // be freed.
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
    }
    return zip_close(z) == 0;
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

int RunProgram(const QString& program, const QStringList& args, QString* out, int timeoutMs)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    if (!p.waitForFinished(timeoutMs)) {
        // A program that could not start ends up here too, so -1 covers that, a timeout and,
        // below, a crash.
        p.kill();
        p.waitForFinished(2000);
        return -1;
    }
    if (out)
        *out = QString::fromLocal8Bit(p.readAll());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QStringList FilesUnder(const QString& root)
{
    QStringList files;
    for (QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

// Starts the installed client on a private X server and waits for its
// start-up log to end with "Loading OK".
bool ClientReachesLoadingOk(const QString& program, const QString& log, QString& why)
{
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    if (xvfb.isEmpty()) {
        why = "no Xvfb";
        return false;
    }
    QProcess server;
    // With -displayfd 1 Xvfb picks a free display and prints its number, so 99 becomes :99 below.
    server.start(xvfb, {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0", "1024x768x24"});
    QString display;
    QElapsedTimer t;
    t.start();
    while (display.isEmpty() && t.elapsed() < 15000 && server.waitForReadyRead(15000 - int(t.elapsed())))
        display = QString::fromLatin1(server.readAllStandardOutput()).trimmed();
    if (display.isEmpty()) {
        why = "Xvfb gave no display";
        server.kill();
        server.waitForFinished(2000);
        return false;
    }
    QProcess client;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", ":" + display);
    // An inherited platform such as offscreen would keep the client off the X server.
    env.remove("QT_QPA_PLATFORM");
    env.remove("ROVEVU_HOME");
    client.setProcessEnvironment(env);
    // The launcher of the package makes the log's folder itself.
    const QString logDir = QFileInfo(log).absolutePath();
    client.setWorkingDirectory(QFileInfo::exists(logDir) ? logDir : QDir::tempPath());
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(program, {});
    bool ok = false;
    t.restart();
    // The log is polled about every 200 ms, and an early exit of the client ends the wait.
    while (t.elapsed() < 60000 && client.state() != QProcess::NotRunning) {
        if (ReadAll(log).contains("Loading OK")) {
            ok = true;
            break;
        }
        client.waitForFinished(200);
    }
    // The report is put together before kill(), which would change the error it quotes.
    if (!ok)
        why = "log.txt: " + QString::fromLocal8Bit(ReadAll(log)) +
              " output: " + QString::fromLocal8Bit(client.readAll()) + " state: " + client.errorString();
    // The client goes first, while its display still exists.
    client.kill();
    client.waitForFinished(5000);
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(2000);
    }
    return ok;
}

bool DesktopFileValid(const QString& path, QString& report)
{
    const QString tool = QStandardPaths::findExecutable("desktop-file-validate");
    if (tool.isEmpty()) {
        report = "desktop-file-validate is missing";
        return false;
    }
    return RunProgram(tool, {path}, &report) == 0 && !report.contains("error:");
}

