/*
 * Brings a dropped FTP session back and continues the file that was under way. Run waits, opens,
 * logs in and enters the folder again; GoOnWithFile calls a reconnect function given by its
 * caller, then ResumeDownload or ResumeUpload, and repeats while the connection is lost. The same
 * engine object carries connection, names, type and last error through these steps, so their order
 * matters. `log` is called without a test and must be callable.
 */
#include "Reconnect.h"

#include "CheckedRemoteWalk.h"
#include "Ftpcli.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QEventLoop>
#include <QTimer>

bool TReconnect::Wait(int ms, const std::function<bool()>& stopped)
{
    // A negative ms counts as 0. stopped() is asked before the time is checked, so a stop wins
    // even over an expired wait.
    QDeadlineTimer deadline(qMax(0, ms));
    while (!(stopped && stopped())) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        QEventLoop loop;
        // Slices of at most 50 ms bound the time between two stopped() calls: 120 ms runs as about
        // 50, 50 and 20.
        QTimer::singleShot(int(qMin<qint64>(left, 50)), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
    }
    return false;
}

bool TReconnect::Run(TFtpClient& ftp, const TReconnectPolicy& policy, const QString& folder,
                     const std::function<void(const QString&)>& log, const std::function<bool()>& stopped,
                     QString* failureOut)
{
    const QString why = ftp.ErrorMessage().trimmed();
    log("Connection lost: " + (why.isEmpty() ? QStringLiteral("the server closed the connection") : why));
    const int tries = qBound(0, policy.Tries, TReconnectPolicy::MaxTries);
    QString failure = tries > 0 ? QString() : QStringLiteral("reconnecting is off");
    int wait = qMax(0, policy.FirstWaitMs);
    // The doubling sits in the loop header so that `continue` applies it too: 1000 ms and three
    // tries wait 1000, 2000 and 4000 ms.
    for (int i = 1; i <= tries; ++i, wait *= 2) {
        if (!Wait(wait, stopped)) {
            failure = QStringLiteral("stopped");
            break;
        }
        log(QString("Reconnecting (try %1 of %2)...").arg(i).arg(tries));
        if (ftp.Connected())
            ftp.Abort();
        if (!ftp.Open()) {
            failure = ftp.ErrorMessage().trimmed();
            continue;
        }
        if (!ftp.User() || !ftp.Pass()) {
            failure = ftp.ErrorMessage().trimmed();
            if (ftp.Connected())
                ftp.Quit();
            continue;
        }
        // What the server offers (MLSD, UTF-8, EPSV, SIZE) is learnt anew,
        // and the server's transfer type is the engine's again.
        ftp.Feat();
        ftp.TypeSet();
        // The results of Feat and TypeSet are not looked at; only a lost connection makes the try
        // fail here.
        if (!ftp.Connected()) {
            failure = ftp.ErrorMessage().trimmed();
            continue;
        }
        QString landed;
        // A refused folder on a live connection ends Run at once instead of using up the remaining
        // tries.
        if (!TCheckedRemoteWalk::ProvedCwd(ftp, folder, &landed)) {
            if (!ftp.Connected()) {
                failure = ftp.ErrorMessage().trimmed();
                continue;
            }
            ftp.SetHostDirName(landed.isEmpty() ? folder : landed);
            failure = "folder " + folder + " cannot be entered again";
            log("Could not reconnect: " + failure);
            if (failureOut)
                *failureOut = failure;
            return false;
        }
        ftp.SetHostDirName(folder);
        log("Reconnected");
        return true;
    }
    if (failure.isEmpty())
        failure = QStringLiteral("no answer from the server");
    log("Could not reconnect: " + failure);
    if (failureOut)
        *failureOut = failure;
    return false;
}

bool TReconnect::ResumeDownload(TFtpClient& ftp, const std::function<void(const QString&)>& log)
{
    const QFileInfo part(ftp.LocalFileName());
    if (ftp.Binary() && part.isFile() && part.size() > 0) {
        log(QString("Resuming %1 at %2 bytes").arg(ftp.HostFileName()).arg(part.size()));
        ftp.SetResumeAt(part.size());
        if (ftp.RestGet())
            return true;
        // Starting over is only for a command the server did not take. After any other failure, or
        // a lost connection, false goes back so that GoOnWithFile can decide on another round.
        if (!ftp.Connected() || !TFtpClient::CommandNotTaken(ftp.StatusCode()))
            return false;
        log("The server does not resume; " + ftp.HostFileName() + " comes again from the start");
    }
    return ftp.Get();
}

bool TReconnect::ResumeUpload(TFtpClient& ftp, const std::function<void(const QString&)>& log)
{
    const qint64 local = QFileInfo(ftp.LocalFileName()).size();
    // The tests run left to right, so the size is not asked for ASCII or temporary-name uploads.
    if (ftp.Binary() && !ftp.TempUpload() && ftp.Size()) {
        const qint64 there = ftp.SizeResult();
        // With 1000 local bytes, 400 there resumes at 400, while 0 or 1200 falls through to a
        // whole Put.
        if (there > 0 && there <= local) {
            log(QString("Resuming %1 at %2 bytes").arg(ftp.HostFileName()).arg(there));
            ftp.SetResumeAt(there);
            if (ftp.RestPut())
                return true;
            if (!ftp.Connected() || !TFtpClient::CommandNotTaken(ftp.StatusCode()))
                return false;
            log("The server does not resume; " + ftp.HostFileName() + " goes again from the start");
        }
    }
    return ftp.Connected() && ftp.Put();
}

bool TReconnect::GoOnWithFile(TFtpClient& ftp, bool download, int rounds, const std::function<bool()>& lost,
                              const std::function<bool()>& reconnect,
                              const std::function<void(const QString&)>& log)
{
    bool ok = false;
    // At least one round is allowed, and lost() is asked before each, so a failure with the
    // connection still up is not retried.
    for (int round = 0; !ok && round < qMax(1, rounds) && lost(); ++round) {
        // The list read after the reconnect sets the engine's names and type.
        const QString local = ftp.LocalFileName();
        const QString remote = ftp.HostFileName();
        const bool binary = ftp.Binary();
        if (!reconnect())
            return false;
        ftp.SetLocalFileName(local);
        ftp.SetHostFileName(remote);
        if (ftp.Binary() != binary) {
            ftp.SetBinary(binary);
            ftp.TypeSet();
        }
        ok = download ? ResumeDownload(ftp, log) : ResumeUpload(ftp, log);
    }
    return ok;
}
