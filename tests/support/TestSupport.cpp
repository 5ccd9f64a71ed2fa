/*
 * Gives tests their waiting, file, port and process helpers. The waits rest on one loop that
 * handles events on the calling thread, so servers and sockets living on that thread make progress
 * while a test waits. The process helpers act before a child starts and when it has to end.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>

#include <gtest/gtest.h>
#include <QTimer>

#include <random>

#include <signal.h>
#include <sys/prctl.h>

bool PumpUntil(const std::function<bool()>& cond, int ms)
{
    if (cond())
        return true;
    // With ms at -1 the deadline never expires and remainingTime() stays at -1, which the check on
    // left below skips.
    QDeadlineTimer deadline(ms);
    // The timer only wakes the loop so the condition and the deadline get checked even when
    // nothing else happens; it has no handler of its own.
    QTimer wake;
    wake.setInterval(20);
    wake.start();
    while (!deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (cond())
            return true;
        // WaitForMoreEvents could sleep past the deadline, so the last wake-up comes sooner: with
        // 7 ms left the timer fires after 8 ms, not 20.
        const qint64 left = deadline.remainingTime();
        if (left >= 0 && left < wake.interval())
            wake.start(int(left) + 1);
    }
    // Deliver whatever arrived at the very end before the last look.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return cond();
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

QByteArray RandomBytes(qsizetype n, quint32 seed)
{
    QByteArray out(n, Qt::Uninitialized);
    std::mt19937 gen(seed);
    qsizetype i = 0;
    for (; i + 4 <= n; i += 4) {
        const quint32 v = gen();
        out[i] = char(v);
        out[i + 1] = char(v >> 8);
        out[i + 2] = char(v >> 16);
        out[i + 3] = char(v >> 24);
    }
    // The last n % 4 bytes come from one more number, lowest byte first: for n = 6 the loop above
    // fills four and this one two.
    for (quint32 v = gen(); i < n; ++i, v >>= 8)
        out[i] = char(v);
    return out;
}

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

void DieWithParent(QProcess& process)
{
    // The modifier runs in the child before it executes the program, and the setting survives that
    // step. Linux ties it to the thread that called start(), so that thread must live as long as
    // the process should.
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

void StopProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(graceMs);
    }
}

void WriteFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // The assertion leaves only this function; the caller goes on.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

QByteArray ReadFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

QMap<QString, QByteArray> TreeOf(const QString& root)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    const QDir base(root);
    while (it.hasNext()) {
        const QString p = it.next();
        // A link to a folder is listed as a folder, but the iterator does not enter it.
        if (QFileInfo(p).isDir())
            out.insert(base.relativeFilePath(p) + "/", {});
        else
            out.insert(base.relativeFilePath(p), ReadFile(p));
    }
    return out;
}
