// One whole FTP session of our engine as a process, for timing against other
// clients as whole processes:
//
//   ftp_session [options] get|put REMOTE LOCAL
//     --host H (127.0.0.1)  --port P (21)  --user U (anonymous)  --pass W (guest@)
//     --cwd DIR             change to DIR after login
//     --active              PORT instead of PASV
//     --ascii               TYPE A instead of TYPE I
//     --verbose             the protocol log on stderr
//     --tls explicit|implicit   FTP over TLS (AUTH TLS, or TLS from the first byte)
//     --cafile F            trust the server's certificate when it is the one in F (PEM)
//
// The session: connect, USER, PASS, [CWD], TYPE, PASV or PORT, RETR or STOR,
// QUIT. The progress handler does what the status window does per block: it
// keeps the count and looks at a stop flag, and a few dozen times a second it
// formats the figures a window would show. Exit code 0 when every step
// succeeded, 1 when one failed (the step and the server's reply on stderr),
// 2 on a usage error.
#include "Clock.h"
#include "Ftpcli.h"

#include <QCoreApplication>
#include <QFile>
#include <QSslCertificate>
#include <QStringList>

#include <cstdio>

namespace {

int Usage(const char* why)
{
    std::fprintf(stderr, "ftp_session: %s\n"
                         "usage: ftp_session [--host H] [--port P] [--user U] [--pass W] [--cwd DIR]\n"
                         "                   [--active] [--ascii] [--verbose] [--tls explicit|implicit]\n"
                         "                   [--cafile F] get|put REMOTE LOCAL\n",
                 why);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString host = "127.0.0.1", port = "21", user = "anonymous", pass = "guest@", cwd;
    QString tls, cafile;
    bool active = false, ascii = false, verbose = false;
    QStringList rest;
    while (!args.isEmpty()) {
        const QString a = args.takeFirst();
        auto value = [&](QString& v) {
            if (args.isEmpty())
                return false;
            v = args.takeFirst();
            return true;
        };
        bool ok = true;
        if (a == "--host")
            ok = value(host);
        else if (a == "--port")
            ok = value(port);
        else if (a == "--user")
            ok = value(user);
        else if (a == "--pass")
            ok = value(pass);
        else if (a == "--cwd")
            ok = value(cwd);
        else if (a == "--active")
            active = true;
        else if (a == "--ascii")
            ascii = true;
        else if (a == "--verbose")
            verbose = true;
        else if (a == "--tls")
            ok = value(tls) && (tls == "explicit" || tls == "implicit");
        else if (a == "--cafile")
            ok = value(cafile);
        else if (a.startsWith("--"))
            return Usage("unknown option");
        else
            rest << a;
        if (!ok)
            return Usage("an option lacks its value");
    }
    if (rest.size() != 3 || (rest[0] != "get" && rest[0] != "put"))
        return Usage("say get or put, the remote name and the local file");
    const bool put = rest[0] == "put";

    TFtpClient ftp;
    ftp.SetTimeout(60);
    ftp.SetMultiThreaded(true);
    ftp.SetHostName(host);
    ftp.SetPort(port);
    ftp.SetUserName(user);
    ftp.SetPassWord(pass);
    ftp.SetPassive(!active);
    ftp.SetBinary(!ascii);
    ftp.SetHostFileName(rest[1]);
    ftp.SetLocalFileName(rest[2]);
    if (!tls.isEmpty())
        ftp.SetTlsMode(tls == "implicit" ? ftpTlsImplicit : ftpTlsExplicit);
    QSslCertificate trusted;
    if (!cafile.isEmpty()) {
        QFile f(cafile);
        if (!f.open(QIODevice::ReadOnly))
            return Usage("cannot read the --cafile");
        trusted = QSslCertificate(&f, QSsl::Pem);
    }
    // The system's trust store first; past it, only the given certificate.
    ftp.OnVerifyCertificate = [&](TCustomFtpCli&, const QSslCertificate& cert, const QString&, bool& accept) {
        accept = !trusted.isNull() && cert == trusted;
    };

    // What the status window does with each progress event.
    qint64 shown = 0;
    qint64 lastPaint = 0;
    bool stopRequested = false;
    QString label;
    const qint64 started = TClock::Instance().TickMs();
    ftp.OnProgress = [&](TCustomFtpCli&, qint64 count, bool& abort) {
        shown = count;
        if (stopRequested)
            abort = true;
        const qint64 now = TClock::Instance().TickMs();
        if (now - lastPaint >= 40) {
            lastPaint = now;
            const qint64 ms = qMax<qint64>(1, now - started);
            label = QString("%1 KBytes, %2 KBytes/sec").arg(shown / 1024).arg(shown / ms * 1000 / 1024);
        }
    };
    QString refusal;
    ftp.OnError = [&](TCustomFtpCli&, QString& msg) { refusal = msg; };
    if (verbose)
        ftp.OnDisplay = [](TCustomFtpCli&, QString& msg) { std::fprintf(stderr, "%s\n", qPrintable(msg)); };

    struct Step {
        const char* name;
        bool (TFtpClient::*call)();
    };
    QList<Step> steps = {{"connect", &TFtpClient::Open}, {"USER", &TFtpClient::User}, {"PASS", &TFtpClient::Pass}};
    if (!cwd.isEmpty()) {
        ftp.SetHostDirName(cwd);
        steps.append({"CWD", &TFtpClient::Cwd});
    }
    steps.append({"TYPE", &TFtpClient::TypeSet});
    steps.append(put ? Step{"STOR", &TFtpClient::Put} : Step{"RETR", &TFtpClient::Get});
    steps.append({"QUIT", &TFtpClient::Quit});
    for (const Step& s : steps) {
        if (!(ftp.*s.call)()) {
            std::fprintf(stderr, "ftp_session: %s failed: %s%s\n", s.name, qPrintable(ftp.ErrorMessage()),
                         qPrintable(refusal.isEmpty() ? QString() : " (" + refusal + ")"));
            return 1;
        }
    }
    if (verbose)
        std::fprintf(stderr, "ftp_session: %lld bytes, last shown: %s\n", static_cast<long long>(ftp.ByteCount()),
                     qPrintable(label));
    return 0;
}
