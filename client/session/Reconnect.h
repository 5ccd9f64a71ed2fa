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
    // `failure`, when given, gets why it did not come back, in words.
    static bool Run(TFtpClient& ftp, const TReconnectPolicy& policy, const QString& folder,
                    const std::function<void(const QString&)>& log, const std::function<bool()>& stopped,
                    QString* failure = nullptr);

    // A file transfer that failed: while lost() says the connection dropped
    // (up to `rounds` times), reconnect() brings it back and the file goes
    // on with ResumeDownload or ResumeUpload, with the engine's names and
    // type as they were. The file's outcome; false once reconnect() fails.
    static bool GoOnWithFile(TFtpClient& ftp, bool download, int rounds, const std::function<bool()>& lost,
                             const std::function<bool()>& reconnect,
                             const std::function<void(const QString&)>& log);

    // After a reconnect, the file of the engine's LocalFileName and
    // HostFileName (type set as before) goes on where it stopped; true when
    // it came over whole. A download goes on from the local part's size
    // (REST), or from the start when there is no part, the transfer is in
    // ASCII (its sizes differ on the two sides) or the server does not
    // resume.
    static bool ResumeDownload(TFtpClient& ftp, const std::function<void(const QString&)>& log);
    // An upload goes on from the server's size of the file (SIZE, then REST
    // and STOR), or from the start when the server has nothing of it, more
    // than the local file, no SIZE or REST, the transfer is in ASCII, or
    // uploads go to a temporary name (the hidden part is written again whole,
    // so the real name only ever holds a complete file).
    static bool ResumeUpload(TFtpClient& ftp, const std::function<void(const QString&)>& log);

    // Runs the event loop for ms, in short slices, until stopped() is true;
    // false when it was.
    static bool Wait(int ms, const std::function<bool()>& stopped);
};
