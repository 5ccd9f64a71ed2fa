#include "Reconnect.h"

#include "CheckedRemoteWalk.h"
#include "Ftpcli.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

bool TReconnect::Wait(int ms, const std::function<bool()>& stopped)
{
    QDeadlineTimer deadline(qMax(0, ms));
    while (!(stopped && stopped())) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return true;
        QEventLoop loop;
        QTimer::singleShot(int(qMin<qint64>(left, 50)), &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::AllEvents);
    }
    return false;
}

bool TReconnect::Run(TFtpClient& ftp, const TReconnectPolicy& policy, const QString& folder,
                     const std::function<void(const QString&)>& log, const std::function<bool()>& stopped)
{
    const QString why = ftp.ErrorMessage().trimmed();
    log("Connection lost: " + (why.isEmpty() ? QStringLiteral("the server closed the connection") : why));
    const int tries = qBound(0, policy.Tries, TReconnectPolicy::MaxTries);
    QString failure = tries > 0 ? QString() : QStringLiteral("reconnecting is off");
    int wait = qMax(0, policy.FirstWaitMs);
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
        if (!ftp.Connected()) {
            failure = ftp.ErrorMessage().trimmed();
            continue;
        }
        QString landed;
        if (!TCheckedRemoteWalk::ProvedCwd(ftp, folder, &landed)) {
            if (!ftp.Connected()) {
                failure = ftp.ErrorMessage().trimmed();
                continue;
            }
            ftp.SetHostDirName(landed.isEmpty() ? folder : landed);
            log("Could not reconnect: folder " + folder + " cannot be entered again");
            return false;
        }
        ftp.SetHostDirName(folder);
        log("Reconnected");
        return true;
    }
    log("Could not reconnect: " + (failure.isEmpty() ? QStringLiteral("no answer from the server") : failure));
    return false;
}
