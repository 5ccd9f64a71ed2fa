#pragma once

// FTP over TLS on the client's side: the scheme typed in front of a host name
// chooses it, and the certificates the system does not trust are put to the
// user, who may trust one for good; those are kept per host and port in the
// settings (group "TrustedCertificates", SHA-256 fingerprints in hex).
//
//   ftp://host    plain FTP (as a bare host name)
//   ftpes://host  explicit TLS, required: AUTH TLS before logging in
//   ftps://host   implicit TLS, port 990 unless the port field says otherwise
//   anything else refused

#include <QSet>
#include <QString>

class TFtpClient;
class IPrompt;
class QSslCertificate;

// Reads the engine's host name as an address (FtpAddress.h): sets the host
// left, the TLS mode of its scheme, the port it names, and the user and
// password it holds; for implicit TLS port 990 where the port is the default
// one ("", "ftp" or "21"). Returns the host name left. A scheme this program
// does not speak (or a bad port) leaves no host name to connect to and says
// why in `refused` (empty otherwise).
QString ApplyHostScheme(TFtpClient& ftp, QString* refused = nullptr);

class TCertificateTrust {
public:
    // The stored fingerprint for host and port ("" when none).
    static QString Stored(const QString& host, const QString& port);
    static void Store(const QString& host, const QString& port, const QString& fingerprint);
    static QString Fingerprint(const QSslCertificate& cert); // SHA-256, lower-case hex

    // Whether to go on with a certificate the system does not trust: yes when
    // its fingerprint is the one stored for host and port; otherwise the user
    // is asked (a changed certificate with a loud warning), "Yes" storing it;
    // Enter gives the safe answer ("No" for an unknown one, "Cancel" for a
    // changed one).
    // Without a prompt (unattended) only a stored certificate passes.
    // `once`, when given, holds the certificates trusted for the running
    // session only ("No"): they pass again without a question (a reconnect).
    static bool Check(IPrompt* prompt, const QString& host, const QString& port, const QSslCertificate& cert,
                      const QString& problems, QSet<QString>* once = nullptr);

    // Binds the engine's certificate question to Check(), asking through
    // prompt; `once` (may be null) lives as long as the engine's handler.
    static void Install(TFtpClient& ftp, IPrompt* prompt, QSet<QString>* once = nullptr);
};
