// A private D-Bus daemon, and on it python3-dbusmock's NetworkManager
// template, for tests of the NetworkManager dial-up layer. Nothing touches
// the machine's own buses.
#pragma once

#include "NetworkManagerDialup.h"

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TNmMock {
public:
    // Starts the private bus, and the mock NetworkManager on it when withNm.
    // Failures fail the current test (check ASSERT_TRUE(mock.Ok())).
    explicit TNmMock(bool withNm = true);
    ~TNmMock();
    bool Ok() const { return m_ok; }

    // A connection to the private bus, for the code under test.
    QDBusConnection Bus() const { return m_bus; }

    // Adds a profile through Settings.AddConnection; returns its path. Its
    // GetSecrets answers as NetworkManager does ({setting: {"password": ...}});
    // with secretsFail it refuses, as for a profile whose secrets an agent keeps.
    QString AddProfile(const TNMSettings& settings, bool secretsFail = false);
    // Makes a profile the program created answer GetSecrets as AddProfile's do.
    void AnswerSecretsAsNm(const QString& path);
    QStringList ProfilePaths();
    // An ethernet device "eth0" whose IP interface is "ppp0"; ActivateConnection
    // without a device uses it, as NetworkManager would pick one.
    void AddDevice();
    // A StateChanged signal of an active connection.
    void EmitActiveState(const QString& activePath, uint state, uint reason);
    // A profile's settings as the mock holds them (secrets included).
    TNMSettings Settings(const QString& path);
    QStringList ActivePaths();

private:
    bool MockCall(const QString& path, const QString& method, const QVariantList& args);
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_nm;
    QDBusConnection m_bus{QString()};
    QString m_name;
    bool m_ok = false;
};
