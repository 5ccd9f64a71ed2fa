/*
 * Splits a typed FTP address into scheme, login, host, port and folder, and turns the parts back
 * into text for a host field. Parse() and WithoutLogin() share the helpers below, which cut in a
 * fixed order: scheme off the front, then the path, then the login, and percent-decoding only
 * after the cuts. Parse() alone judges the scheme and the port; WithoutLogin() takes any scheme as
 * it stands. HostField() relies on Scheme and TlsMode agreeing, as Parse() leaves them.
 */
#include "FtpAddress.h"

#include <QRegularExpression>
#include <QUrl>

namespace {

// Ends both wordings of the refusal in Parse(), so it has to change together with the scheme
// branches there.
const QString SchemesSpoken =
    QStringLiteral("Use ftp://, ftpes:// (FTP over explicit TLS) or ftps:// (FTP over implicit TLS).");

// The scheme part of `text` (before its first "//", when no other "/" comes
// first) and the rest after the "//"; false when there is none.
bool SplitScheme(const QString& text, QString& scheme, QString& rest)
{
    const qsizetype twoSlashes = text.indexOf(QLatin1String("//"));
    // The first "/" must be the one that starts "//": "a/b//c" has its first at 1 and "//" at 3,
    // so it is a path without a scheme.
    if (twoSlashes < 0 || twoSlashes != text.indexOf(QLatin1Char('/')))
        return false;
    scheme = text.left(twoSlashes);
    if (scheme.endsWith(QLatin1Char(':')))
        scheme.chop(1);
    rest = text.mid(twoSlashes + 2);
    return true;
}

// "user:password@host:port" and the path after it: the authority ends at the
// first "/", the login at the last "@" (a password may hold one typed bare).
void SplitAuthority(const QString& rest, QString& login, bool& hasLogin, QString& hostPort, QString& path)
{
    const qsizetype slash = rest.indexOf(QLatin1Char('/'));
    QString authority = slash < 0 ? rest : rest.left(slash);
    path = slash < 0 ? QString() : rest.mid(slash);
    // Only the authority is searched, so an "@" in the path is no login. "bob:p@ss@host:21/pub"
    // gives login "bob:p@ss", host part "host:21" and path "/pub".
    const qsizetype at = authority.lastIndexOf(QLatin1Char('@'));
    hasLogin = at >= 0;
    login = hasLogin ? authority.left(at) : QString();
    hostPort = hasLogin ? authority.mid(at + 1) : authority;
}

void SplitLogin(const QString& login, QString& user, QString& password, bool& hasPassword)
{
    // The cut comes before the decoding, so an encoded colon stays in the user name: "a%3Ab:c" is
    // user "a:b" with password "c".
    const qsizetype colon = login.indexOf(QLatin1Char(':'));
    user = QUrl::fromPercentEncoding(login.left(colon < 0 ? login.size() : colon).toUtf8());
    // "bob:" has a password, an empty one; "bob" has none. Callers tell the two apart by this
    // flag.
    hasPassword = colon >= 0;
    password = hasPassword ? QUrl::fromPercentEncoding(login.mid(colon + 1).toUtf8()) : QString();
}

} // namespace

bool TFtpAddress::IsAddress(const QString& text)
{
    static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    return scheme.match(text.trimmed()).hasMatch();
}

TFtpAddress::TResult TFtpAddress::Parse(const QString& text, TFtpAddress& out, QString* error)
{
    // A reset is needed because RemoteDir is built by appending. After a failure `out` may be
    // partly filled, so callers must look at the result first.
    out = TFtpAddress();
    QString rest = text.trimmed();
    QString scheme;
    QString afterScheme;
    if (SplitScheme(rest, scheme, afterScheme)) {
        rest = afterScheme;
        // With an empty scheme ("//host") the defaults stay: plain FTP, and SchemeWritten false.
        if (!scheme.isEmpty()) {
            out.SchemeWritten = true;
            const QString lower = scheme.toLower();
            if (lower == QLatin1String("ftp")) {
                out.TlsMode = ftpTlsNone;
            } else if (lower == QLatin1String("ftpes")) {
                out.TlsMode = ftpTlsExplicit;
            } else if (lower == QLatin1String("ftps")) {
                out.TlsMode = ftpTlsImplicit;
            } else {
                if (error) {
                    // Only a word that looks like a scheme is quoted: the text
                    // before "//" may hold a login.
                    static const QRegularExpression word(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
                    *error = word.match(scheme).hasMatch()
                        ? QString("\"%1://\" is not a kind of address this program can connect to. %2")
                              .arg(scheme, SchemesSpoken)
                        : QString("The address does not begin with a scheme this program speaks. %1").arg(SchemesSpoken);
                }
                return arUnknownScheme;
            }
            out.Scheme = lower;
        }
    }

    QString login;
    bool hasLogin = false;
    QString hostPort;
    QString path;
    SplitAuthority(rest, login, hasLogin, hostPort, path);
    if (hasLogin) {
        out.HasUser = true;
        SplitLogin(login, out.User, out.Password, out.HasPassword);
    }

    // host:port, or [IPv6]:port; a bare IPv6 address has several colons and no port.
    QString port;
    // "[::1]:2121" has its "]" at 4, which gives host "::1" and port "2121". Without a "]" the
    // whole text stays the host.
    if (hostPort.startsWith(QLatin1Char('['))) {
        const qsizetype close = hostPort.indexOf(QLatin1Char(']'));
        if (close > 0) {
            out.Host = hostPort.mid(1, close - 1);
            const QString after = hostPort.mid(close + 1);
            if (after.startsWith(QLatin1Char(':')))
                port = after.mid(1);
        } else {
            out.Host = hostPort;
        }
    } else if (hostPort.count(QLatin1Char(':')) == 1) {
        // Exactly one colon here. "host:" leaves the port empty, which counts as no port named.
        const qsizetype colon = hostPort.indexOf(QLatin1Char(':'));
        out.Host = hostPort.left(colon);
        port = hostPort.mid(colon + 1);
    } else {
        out.Host = hostPort;
    }
    if (!port.isEmpty()) {
        bool ok = false;
        const int n = port.toInt(&ok);
        // toInt() accepts a sign, so the test of the first character is what turns "+21" away.
        if (!ok || n < 1 || n > 65535 || !port.front().isDigit()) {
            if (error)
                *error = QStringLiteral("The port of the address is not a number from 1 to 65535.");
            return arBadPort;
        }
        // Written back from the number, so "0021" becomes "21" and compares equal to it elsewhere.
        out.Port = QString::number(n);
    }

    QString pieces = path.mid(1); // without the "/" after the host
    qsizetype next;
    while ((next = pieces.indexOf(QLatin1Char('/'))) >= 0) {
        // Pieces that end in "/" are folders even with a "." in them, such as "v1.2/"; the "."
        // test below is for the last piece only.
        out.RemoteDir += pieces.left(next + 1);
        pieces = pieces.mid(next + 1);
    }
    if (!pieces.isEmpty() && !pieces.contains(QLatin1Char('.')))
        out.RemoteDir += pieces;
    // Decoded after the split, so an encoded slash does not divide pieces: "/%2Fetc" gives "/etc",
    // an absolute folder, where "/etc" gives the relative "etc".
    out.RemoteDir = QUrl::fromPercentEncoding(out.RemoteDir.toUtf8());
    return arOk;
}

QString TFtpAddress::WithoutLogin(const QString& text, QString& user, bool& hasUser, QString& password,
                                  bool& hasPassword)
{
    hasUser = hasPassword = false;
    user.clear();
    password.clear();
    const QString trimmed = text.trimmed();
    QString scheme;
    // SplitScheme() leaves `rest` alone when it finds no scheme, so it must already hold the whole
    // text.
    QString rest = trimmed;
    QString head;
    if (SplitScheme(trimmed, scheme, rest))
        head = trimmed.left(trimmed.size() - rest.size());
    QString login;
    QString hostPort;
    QString path;
    SplitAuthority(rest, login, hasUser, hostPort, path);
    // Without a login the caller gets its own text back, outer blanks included; with one, the
    // result is trimmed.
    if (!hasUser)
        return text;
    SplitLogin(login, user, password, hasPassword);
    return head + hostPort + path;
}

QString TFtpAddress::HostField() const
{
    // The port is not part of this result; a caller that wants it for plain FTP reads Port.
    if (TlsMode == ftpTlsNone)
        return Host;
    const QString host = Host.contains(QLatin1Char(':')) ? '[' + Host + ']' : Host;
    // A port written for TLS stays with the scheme: "ftps://h:21" is port 21,
    // where a bare 21 in the port field means the implicit default, 990.
    return Scheme + QStringLiteral("://") + host + (Port.isEmpty() ? QString() : ':' + Port);
}
