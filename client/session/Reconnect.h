#pragma once

// Reopening a control connection that dropped while a walk ran: the engine
// still holds everything the first login used (host, port, user, password,
// TLS mode, proxy), so nothing is asked again. A bounded number of tries
// with a doubling wait between them; the wait keeps the event loop running,
// so the status window's buttons end it.

#include <QString>

#include <functional>

class TFtpClient;

struct TReconnectPolicy {
    // Tries after a lost connection; 0 never reconnects.
    int Tries = 3;
    static constexpr int MaxTries = 10;
    // The wait before the first try; each later one waits twice as long.
    int FirstWaitMs = 1000;
};

class TReconnect {
public:
    // Logs the loss, then tries up to policy.Tries times to log in again
    // (the normal login path: banner, TLS, USER, PASS, FEAT) and to stand in
    // `folder`, proved by PWD. True when both were done. False when every
    // try failed, `stopped` said so during a wait, or the server no longer
    // lets the session into `folder` (the connection then stays open).
    static bool Run(TFtpClient& ftp, const TReconnectPolicy& policy, const QString& folder,
                    const std::function<void(const QString&)>& log, const std::function<bool()>& stopped);

    // Runs the event loop for ms, in short slices, until stopped() is true;
    // false when it was.
    static bool Wait(int ms, const std::function<bool()>& stopped);
};
