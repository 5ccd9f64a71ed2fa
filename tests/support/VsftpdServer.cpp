/*
 * Runs vsftpd as a child process on folders and a configuration file made in a temp folder. A
 * start first checks that the machine can run it, then prepares the folders, and then picks a
 * port, writes the configuration and launches the server, going round again when the port was lost
 * to someone else. TLS settings are kept as text and only take effect through the configuration
 * written at the next start. The port is published once a connection has succeeded and is reset to
 * 0 on stop.
 */
#include "VsftpdServer.h"

#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QTcpSocket>

#include <pwd.h>
#include <unistd.h>

namespace {

const char kVsftpd[] = "/usr/sbin/vsftpd";

// The account vsftpd runs anonymous sessions as.
const passwd* SessionUser()
{
    // getpwnam() returns a static record that a later lookup may overwrite, so the result is good
    // only until then.
    if (const passwd* pw = ::getpwnam("ftp"))
        return pw;
    return ::getpwnam("nobody");
}

const QFileDevice::Permissions kMode755 = QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                          QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                          QFileDevice::ExeOther;

// Tells whether something listens on the port by making a connection and dropping it at once. A
// refused connection falls back to UnconnectedState and ends the wait early; one still pending
// after 1000 ms counts as not accepting.
bool PortAccepts(quint16 port)
{
    QTcpSocket probe;
    probe.connectToHost(QHostAddress(QHostAddress::LocalHost), port);
    PumpUntil([&probe] {
        return probe.state() == QAbstractSocket::ConnectedState ||
               probe.state() == QAbstractSocket::UnconnectedState;
    }, 1000);
    const bool ok = probe.state() == QAbstractSocket::ConnectedState;
    probe.abort();
    return ok;
}

} // namespace

VsftpdServer::VsftpdServer() = default;

// Stopping here, before the members are destroyed, means vsftpd has been told to end before m_base
// removes the folders it serves.
VsftpdServer::~VsftpdServer() { Stop(); }

void VsftpdServer::Stop()
{
    // Does nothing when no process runs, so Stop() may be called twice or without a start.
    StopProcess(m_process);
    m_port = 0;
}

QString VsftpdServer::Unavailable()
{
    if (!QFile::exists(QString::fromLatin1(kVsftpd)))
        return QStringLiteral("vsftpd is not installed (%1)").arg(QString::fromLatin1(kVsftpd));
    if (::geteuid() != 0)
        return QStringLiteral("vsftpd tests need root: vsftpd chroots and switches users");
    if (!SessionUser())
        return QStringLiteral("neither the user \"ftp\" nor \"nobody\" exists for vsftpd");
    return QString();
}

QString VsftpdServer::Root() const { return m_base.filePath(QStringLiteral("root")); }

QString VsftpdServer::UploadDir() const { return m_base.filePath(QStringLiteral("root/pub")); }

// Layout in the temp folder (all 0755 and owned by root unless noted):
//   root/       anon_root; vsftpd refuses a chroot root the session user can write to
//   root/pub/   owned by the session user: the writable area
//   empty/      secure_chroot_dir
//   vsftpd.conf
bool VsftpdServer::Prepare()
{
    // Not null here, because Start() calls Unavailable() first and that checks the account.
    const passwd* pw = SessionUser();
    const QString empty = m_base.filePath(QStringLiteral("empty"));
    QDir base(m_base.path());
    if (!base.mkpath(QStringLiteral("root/pub")) || !base.mkpath(QStringLiteral("empty")))
        return false;
    // QTemporaryDir makes its folder for the owner alone, and the umask can narrow the others.
    // Without 0755 on the whole path the session user could not reach root/pub.
    for (const QString& dir : {m_base.path(), Root(), UploadDir(), empty})
        if (!QFile::setPermissions(dir, kMode755))
            return false;
    return ::chown(QFile::encodeName(UploadDir()).constData(), pw->pw_uid, pw->pw_gid) == 0;
}

// Stores the lines that Start() puts at the end of the configuration. Without this call they are
// empty and the server speaks plain FTP. The paths are only written down here, so both files must
// exist when vsftpd starts.
void VsftpdServer::SetTls(const QString& certFile, const QString& keyFile, bool implicit)
{
    m_tlsConfig = QStringLiteral("ssl_enable=YES\n"
                                 "allow_anon_ssl=YES\n"
                                 "force_anon_logins_ssl=YES\n"
                                 "force_anon_data_ssl=YES\n"
                                 "require_ssl_reuse=YES\n"
                                 "rsa_cert_file=%1\n"
                                 "rsa_private_key_file=%2\n"
                                 "implicit_ssl=%3\n")
                      .arg(certFile, keyFile, implicit ? QStringLiteral("YES") : QStringLiteral("NO"));
}

// Order matters: the account and root checks come before Prepare(), which needs both for its
// chown, and the folders must exist before the configuration names them.
bool VsftpdServer::Start(int ms)
{
    const QString why = Unavailable();
    if (!why.isEmpty()) {
        ADD_FAILURE() << "VsftpdServer: " << why.toStdString();
        return false;
    }
    if (!m_base.isValid() || !Prepare()) {
        ADD_FAILURE() << "VsftpdServer: cannot prepare the folders under "
                      << m_base.path().toStdString();
        return false;
    }
    const QString configPath = m_base.filePath(QStringLiteral("vsftpd.conf"));
    // One deadline covers all attempts, so a retry gets only the time the earlier ones left.
    QDeadlineTimer deadline(ms);
    // The port is free when chosen but may be taken before vsftpd binds it: try a few ports.
    for (int attempt = 0; attempt < 3 && !deadline.hasExpired(); ++attempt) {
        const quint16 port = FreeLoopbackPort();
        // The first arg() fills %1 with the port. The second takes four strings and fills %2 to %5
        // in a single pass, so a percent sign inside a path or the TLS lines is not taken for
        // another placeholder.
        const QString config = QStringLiteral(
            "listen=YES\n"
            "listen_ipv6=NO\n"
            "listen_address=127.0.0.1\n"
            "listen_port=%1\n"
            "background=NO\n"
            "anonymous_enable=YES\n"
            "local_enable=NO\n"
            "no_anon_password=YES\n"
            "ftp_username=%2\n"
            "anon_root=%3\n"
            "write_enable=YES\n"
            "anon_upload_enable=YES\n"
            "anon_mkdir_write_enable=YES\n"
            "anon_other_write_enable=YES\n"
            "anon_world_readable_only=NO\n"
            "anon_umask=022\n"
            "chown_uploads=NO\n"
            "seccomp_sandbox=NO\n"
            "isolate=NO\n"
            "isolate_network=NO\n"
            "secure_chroot_dir=%4\n"
            "pasv_enable=YES\n"
            "pasv_address=127.0.0.1\n"
            "pasv_addr_resolve=NO\n"
            // 0 and 0: any free port, so several servers side by side never collide.
            "pasv_min_port=0\n"
            "pasv_max_port=0\n"
            "port_enable=YES\n"
            "connect_from_port_20=NO\n"
            "xferlog_enable=NO\n"
            "syslog_enable=NO\n"
            "log_ftp_protocol=NO\n"
            "dual_log_enable=NO\n"
            "use_localtime=NO\n%5")
            .arg(port)
            .arg(QString::fromLocal8Bit(SessionUser()->pw_name), Root(),
                 m_base.filePath(QStringLiteral("empty")), m_tlsConfig);
        QFile file(configPath);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(config.toUtf8()) < 0 || !file.flush()) {
            ADD_FAILURE() << "VsftpdServer: cannot write " << configPath.toStdString();
            return false;
        }
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);

        m_process.setProgram(QString::fromLatin1(kVsftpd));
        m_process.setArguments({configPath});
        // Puts error output into the same stream, so readAll() below gets whatever vsftpd said
        // before it gave up.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        DieWithParent(m_process);
        m_process.start();
        if (!m_process.waitForStarted(5000)) {
            ADD_FAILURE() << "VsftpdServer: cannot start " << kVsftpd << ": "
                          << m_process.errorString().toStdString();
            return false;
        }
        // PortAccepts() and PumpFor() both run the event loop, which is also how m_process notices
        // that vsftpd has exited; the loop then ends without using up the deadline.
        while (!deadline.hasExpired() && m_process.state() == QProcess::Running) {
            if (PortAccepts(port)) {
                m_port = port;
                return true;
            }
            PumpFor(50);
        }
        const QByteArray said = m_process.readAll().trimmed();
        StopProcess(m_process);
        // Output naming "bind" means the port was taken between FreeLoopbackPort() and the launch,
        // so the next attempt chooses another. Any other output, or none, would not improve with a
        // new port and ends the start.
        if (!said.contains("bind")) {
            ADD_FAILURE() << "VsftpdServer: vsftpd did not come up on port " << port << ": "
                          << (said.isEmpty() ? QByteArray("(no output)") : said).toStdString();
            return false;
        }
    }
    // Reached when the attempts or the time ran out without any other error.
    ADD_FAILURE() << "VsftpdServer: no free port could be used in time";
    return false;
}
