/*
 * Prepares an FTP engine for TLS and decides whether a certificate that failed the system's checks
 * may be used. ApplyHostScheme() belongs before connecting, since it replaces the engine's host
 * name, TLS mode and, where needed, port and login. Install() hooks Check() to the engine's
 * certificate question, and Check() compares fingerprints with those in the settings before it
 * asks the user. Lasting trust lives in the settings under host and port, trust for a session in
 * the caller's `once` set.
 */
#include "FtpsTrust.h"

#include "FtpAddress.h"
#include "Ftpcli.h"
#include "Prompt.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSettings>
#include <QSslCertificate>
#include <QStringList>

namespace {

const QString TrustGroup = QStringLiteral("TrustedCertificates");

// The port is kept as text, so "ftp" and "21" make two different keys. Host "Example.org" with
// port "990" gives "TrustedCertificates/example.org:990".
QString Key(const QString& host, const QString& port)
{
    // Group separators and blanks are not part of a host name; keep the key one level deep.
    QString h = host.trimmed().toLower();
    h.replace(QChar('/'), QChar('_')).replace(QChar('\\'), QChar('_'));
    return TrustGroup + "/" + h + ":" + port.trimmed();
}

// QSettings cannot be copied; returning it by value works because the object is built directly in
// the caller.
QSettings TrustSettings() { return QSettings(QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client"); }

// For display only: "ab12" becomes "AB:12". The settings hold the plain hex, which is what Check()
// compares.
QString Colons(const QString& hex)
{
    QStringList pairs;
    for (int i = 0; i + 1 < hex.size(); i += 2)
        pairs << hex.mid(i, 2).toUpper();
    return pairs.join(":");
}

QString Names(const QSslCertificate& cert, bool issuer)
{
    const QString text = issuer ? cert.issuerDisplayName() : cert.subjectDisplayName();
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

} // namespace

// Run it once for each full host name: the scheme is gone from the engine's host name afterwards,
// and a second run would read the bare host as plain FTP and switch TLS off.
QString ApplyHostScheme(TFtpClient& ftp, QString* refused)
{
    TFtpAddress a;
    QString why;
    if (TFtpAddress::Parse(ftp.HostName(), a, &why) != TFtpAddress::arOk) {
        // Never a plain connection in place of the one asked for.
        ftp.SetHostName(QString());
        ftp.SetTlsMode(ftpTlsNone);
        if (refused)
            *refused = why;
        return QString();
    }
    if (refused)
        refused->clear();
    ftp.SetHostName(a.Host);
    ftp.SetTlsMode(a.TlsMode);
    // When the address names no port, the one already set in the engine stays.
    if (!a.Port.isEmpty())
        ftp.SetPort(a.Port);
    if (a.HasUser)
        ftp.SetUserName(a.User);
    // Goes by the flag, not the text, so "bob:@host" sets an empty password on purpose.
    if (a.HasPassword)
        ftp.SetPassWord(a.Password);
    const QString port = ftp.Port().trimmed();
    if (a.TlsMode == ftpTlsImplicit && a.Port.isEmpty() && (port.isEmpty() || port == "ftp" || port == "21"))
        ftp.SetPort("990");
    return a.Host;
}

// A missing entry reads as "", which Check() takes as never trusted.
QString TCertificateTrust::Stored(const QString& host, const QString& port)
{
    return TrustSettings().value(Key(host, port)).toString();
}

void TCertificateTrust::Store(const QString& host, const QString& port, const QString& fingerprint)
{
    // One fingerprint is kept per host and port, so a new one replaces the old. sync() writes it
    // out now rather than at some later time.
    QSettings s = TrustSettings();
    s.setValue(Key(host, port), fingerprint);
    s.sync();
}

QString TCertificateTrust::Fingerprint(const QSslCertificate& cert)
{
    return QString::fromLatin1(cert.digest(QCryptographicHash::Sha256).toHex());
}

bool TCertificateTrust::Check(IPrompt* prompt, const QString& host, const QString& port, const QSslCertificate& cert,
                              const QString& problems, QSet<QString>* once)
{
    if (cert.isNull())
        return false;
    const QString now = Fingerprint(cert);
    const QString stored = Stored(host, port);
    if (!stored.isEmpty() && stored.compare(now, Qt::CaseInsensitive) == 0)
        return true;
    // The fingerprint is part of the key, so a different certificate from the same host during the
    // session raises the question again.
    const QString onceKey = host.toLower() + ' ' + port + ' ' + now;
    if (once && once->contains(onceKey))
        return true;
    // Comes after both lookups, so an unattended run can still pass with a certificate trusted
    // earlier.
    if (!prompt)
        return false;
    // One arg() call fills all the places in a single pass, so a "%1" inside a certificate's names
    // is shown as it is and not replaced.
    const QString details =
        QString("Host: %1 (port %2)\nSubject: %3\nIssuer: %4\nValid from %5 to %6\nSHA-256 fingerprint:\n%7\n\n"
                "Problems:\n%8\n\n")
            .arg(host, port, Names(cert, false), Names(cert, true),
                 cert.effectiveDate().toUTC().toString("yyyy-MM-dd HH:mm 'UTC'"),
                 cert.expiryDate().toUTC().toString("yyyy-MM-dd HH:mm 'UTC'"), Colons(now), problems);
    const QString choices = "Yes: trust this certificate always for this host and port\n"
                            "No: trust it for this connection only\n"
                            "Cancel: do not connect";
    // Enter never stores a certificate for good: it trusts an unknown one for
    // this connection only, and a changed one not at all.
    TMsgResult answer;
    // A stored fingerprint that gets this far differs from the present one, as an equal one has
    // returned above.
    if (stored.isEmpty()) {
        answer = prompt->MessageBox("The server's certificate is not trusted by the system.\n\n" + details + choices,
                                    "Unknown certificate", mbYesNoCancel, miQuestion, mrNo);
    } else {
        answer = prompt->MessageBox(
            "WARNING: THE SERVER'S CERTIFICATE HAS CHANGED!\n\n"
            "This host and port showed another certificate before, which you chose to trust. The server may "
            "have a new certificate, or someone may be intercepting the connection. Do not go on unless you "
            "know why it changed.\n\nTrusted fingerprint:\n" +
                Colons(stored) + "\n\n" + details + choices,
            "Certificate changed", mbYesNoCancel, miWarning, mrCancel);
    }
    // "No" leaves a stored fingerprint as it was, so a changed certificate brings the warning back
    // in a later session. Without `once` it is accepted now and asked about again next time.
    if (answer == mrYes)
        Store(host, port, now);
    else if (answer == mrNo && once)
        once->insert(onceKey);
    return answer == mrYes || answer == mrNo;
}

void TCertificateTrust::Install(TFtpClient& ftp, IPrompt* prompt, QSet<QString>* once)
{
    // The handler keeps the bare pointers, so `prompt` and `once` must outlive it. Host and port
    // are read from the engine when the question comes, not when the handler is installed.
    ftp.OnVerifyCertificate = [prompt, once](TCustomFtpCli& sender, const QSslCertificate& cert,
                                             const QString& problems, bool& accept) {
        accept = Check(prompt, sender.HostName(), sender.Port(), cert, problems, once);
    };
}
