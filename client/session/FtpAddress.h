#pragma once

// An FTP address as a user writes it, wherever one is typed or passed: a
// host field, Easy connect, the command line, the remote path box.
//
//   [scheme://][user[:password]@]host[:port][/path]
//
//   ftp://    plain FTP (also when no scheme is written)
//   ftpes://  FTP over TLS, explicit: AUTH TLS before logging in
//   ftps://   FTP over TLS, implicit: TLS from the first byte, port 990
//             unless the address or the port field names another
//
// Any other scheme is refused, never taken for plain FTP. The scheme is the
// text before the first "//" when no "/" comes before it (an optional ":"
// ends it); user, password and path are percent-decoded; an IPv6 host is
// written in brackets, or bare when no port follows.

#include "Ftpcli.h"

#include <QString>

struct TFtpAddress {
    enum TResult { arOk, arUnknownScheme, arBadPort };

    QString Scheme = QStringLiteral("ftp"); // "ftp", "ftpes" or "ftps", lower case
    bool SchemeWritten = false;             // the text named a scheme
    TFtpTlsMode TlsMode = ftpTlsNone;
    QString Host;
    QString Port; // empty when the address names none
    QString User; // valid when HasUser
    QString Password; // valid when HasPassword
    bool HasUser = false;
    bool HasPassword = false;
    // The folder: every piece of the path up to and including its "/", plus
    // a last piece without "/" only when it holds no "." (a piece with "."
    // names a file). "pub/dir/file.txt" gives "pub/dir/", "pub/dir" gives
    // "pub/dir".
    QString RemoteDir;

    // Parses `text` into `out`. arUnknownScheme: a scheme this program does
    // not speak; arBadPort: a port that is not a number from 1 to 65535.
    // `error` (may be null) then says so in words, never quoting a password.
    static TResult Parse(const QString& text, TFtpAddress& out, QString* error = nullptr);

    // True when the text begins with a scheme ("name://"): an address, not a
    // path. "//host" counts too.
    static bool IsAddress(const QString& text);

    // The text with its "user:password@" taken out, everything else as
    // written; `user`/`password` get the decoded parts (and `hasUser`,
    // `hasPassword` whether they were there).
    static QString WithoutLogin(const QString& text, QString& user, bool& hasUser, QString& password,
                                bool& hasPassword);

    // The host as a server dialog's host field holds it: for TLS the scheme
    // in front and the port written, if any ("ftpes://host", "ftps://h:21",
    // an IPv6 host in brackets); for plain FTP the host alone.
    QString HostField() const;
};
