// A self-signed certificate for "localhost" and 127.0.0.1, made by openssl in a temp folder, for
// TLS servers in tests. Each Make() gives a new key, so two objects hold different certificates.
#pragma once

#include <QSslCertificate>
#include <QString>
#include <QTemporaryDir>

class TestCertificate
{
public:
    // Runs openssl; on failure records a GTest failure saying why and returns false.
    bool Make();
    QString CertFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString KeyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }
    QSslCertificate Certificate() const;

private:
    QTemporaryDir m_dir;
};
