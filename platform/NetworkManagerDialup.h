#pragma once

// IDialup on NetworkManager over D-Bus. Connection profiles of the dial-up
// kinds (PPPoE, mobile broadband gsm/cdma, bluetooth DUN, VPN) are the
// entries, named by their "connection.id"; activating a profile dials it,
// deactivating its active connection hangs up. User name and password are
// the profile's own setting and secret (GetSettings, GetSecrets, Update).
// Dialling with other values than the stored ones activates a volatile copy
// of the profile that holds them (AddAndActivateConnection2, "persist":
// "volatile"): they serve that connection only and are never stored.
// Dial progress comes from the active connection's StateChanged signal.
//
// The bus is given by the caller (the system bus in the program), so tests
// can point it at a private bus. Calls time out after a few seconds, and
// without NetworkManager on the bus every operation fails with deNoService
// at once.

#include "Dialup.h"

#include <QDBusConnection>
#include <QMap>
#include <QObject>
#include <QVariantMap>

class QDBusMessage;

// a{sa{sv}}: a profile's settings, by setting name.
using TNMSettings = QMap<QString, QVariantMap>;
// a{ss}: a VPN profile's data and secrets.
using TNMStringMap = QMap<QString, QString>;
Q_DECLARE_METATYPE(TNMSettings)
Q_DECLARE_METATYPE(TNMStringMap)

class TNetworkManagerDialup : public QObject, public IDialup {
    Q_OBJECT
public:
    // editorProgram: the desktop's connection editor; the default looks for
    // "nm-connection-editor" on PATH, an empty text means none.
    explicit TNetworkManagerDialup(const QDBusConnection& bus, const QString& editorProgram = DefaultEditor(),
                                   QObject* parent = nullptr);

    static QString DefaultEditor();
    static void RegisterTypes();

    int EnumEntries(QStringList& names) override;
    bool HasEntryEditor() const override { return !m_editor.isEmpty(); }
    int OpenEntryEditor(const QString& entryName) override;
    int CreateEntry(const TDialEntry& entry) override;
    int GetEntry(const QString& name, TDialEntry& entry) override;
    int SetEntry(const QString& name, const TDialEntry& entry) override;
    int RenameEntry(const QString& oldName, const QString& newName) override;
    int DeleteEntry(const QString& name) override;
    int GetEntryDialParams(TDialParams& params, bool& passwordStored) override;
    int SetEntryDialParams(const TDialParams& params) override;
    int Dial(const TDialParams& params, TNotify notify, QString& handle) override;
    int EnumConnections(QList<TDialConnection>& connections) override;
    int GetConnectStatus(const QString& handle, int& state, int& error) override;
    int HangUp(const QString& handle) override;
    QString ErrorText(int error) const override;

    // The dial state and error for an active connection's NetworkManager
    // state and reason.
    static void MapState(uint nmState, uint reason, int& state, int& error);

private Q_SLOTS:
    void ActiveStateChanged(const QDBusMessage& msg);
    void ProfilesChanged();

private:
    struct TProfile {
        QString Path;
        TNMSettings Settings;
    };
    bool Available();
    bool Call(const QString& path, const QString& iface, const QString& method, const QVariantList& args,
              QDBusMessage& reply);
    bool GetProperty(const QString& path, const QString& iface, const QString& name, QVariant& value);
    bool GetAllProperties(const QString& path, const QString& iface, QVariantMap& props);
    int ListProfiles(QList<TProfile>& profiles);
    int FindProfile(const QString& name, TProfile& profile);
    // The secrets of one setting of a profile; false when NetworkManager
    // cannot give them.
    bool Secrets(const QString& path, const QString& setting, QVariantMap& secrets);
    int Update(const TProfile& profile);
    void ReadCredentials(const TProfile& profile, TDialEntry& entry);
    int WriteCredentials(TProfile& profile, const QString& user, const QString& password);

    QDBusConnection m_bus;
    QString m_editor;
    QString m_lastError; // the service's own words for the last deServiceError
    QMap<QString, TNotify> m_dials; // by active-connection path
};
