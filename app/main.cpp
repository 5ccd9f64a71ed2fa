#include "Ftpcli.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QUrl>

#include <cstdio>

// RovEVU ftp://user:password@host:port/folder  - logs in and lists the folder.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        out << "usage: RovEVU ftp://[user[:password]@]host[:port][/folder] [--active]\n";
        return 2;
    }
    const QUrl url(args.at(1));
    if (!url.isValid() || url.host().isEmpty()) {
        out << "not a usable URL: " << args.at(1) << "\n";
        return 2;
    }
    TFtpClient ftp;
    ftp.SetTimeout(30);
    ftp.SetHostName(url.host());
    ftp.SetPort(url.port() > 0 ? QString::number(url.port()) : QString("ftp"));
    ftp.SetUserName(url.userName().isEmpty() ? QString("anonymous") : url.userName());
    ftp.SetPassWord(url.password().isEmpty() ? QString("guest@") : url.password());
    ftp.SetPassive(!args.contains("--active"));
    ftp.OnDisplay = [&](TCustomFtpCli&, QString& msg) { out << "Message " << msg << "\n"; out.flush(); };
    ftp.OnError = [&](TCustomFtpCli&, QString& msg) { out << "Error: " << msg << "\n"; };
    ftp.OnDisplayFile = [&](TCustomFtpCli&, QString& line) { out << line << "\n"; };

    if (!ftp.Open() || !ftp.User() || !ftp.Pass()) {
        out << "login failed: " << ftp.ErrorMessage() << "\n";
        return 1;
    }
    const QString folder = url.path();
    if (!folder.isEmpty() && folder != "/") {
        ftp.SetHostDirName(folder);
        if (!ftp.Cwd()) {
            out << "cannot enter " << folder << ": " << ftp.ErrorMessage() << "\n";
            ftp.Quit();
            return 1;
        }
    }
    ftp.SetBinary(false);
    ftp.TypeSet();
    ftp.SetDisplayFileFlag(true);
    ftp.SetHostFileName(QString());
    const bool ok = ftp.Dir();
    if (!ok)
        out << "listing failed: " << ftp.ErrorMessage() << "\n";
    ftp.Quit();
    return ok ? 0 : 1;
}
