/*
 * Runs the openssl tool to write a key and a certificate into the object's own temp folder, then
 * parses the certificate from there. The folder goes when the object does, so it must outlive any
 * server that still reads the files.
 */
#include "TestCertificate.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

bool TestCertificate::Make()
{
    if (!m_dir.isValid()) {
        ADD_FAILURE() << "TestCertificate: no temp folder";
        return false;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("openssl"),
            {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=localhost",
             "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1", "-keyout", KeyFile(), "-out",
             CertFile()});
    // Parsing the result too catches a run that exits with 0 but leaves no readable certificate.
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0 ||
        Certificate().isNull()) {
        ADD_FAILURE() << "TestCertificate: openssl failed: " << p.readAll().toStdString();
        return false;
    }
    return true;
}

QSslCertificate TestCertificate::Certificate() const
{
    QFile f(CertFile());
    if (!f.open(QIODevice::ReadOnly))
        return QSslCertificate();
    return QSslCertificate(&f, QSsl::Pem);
}
