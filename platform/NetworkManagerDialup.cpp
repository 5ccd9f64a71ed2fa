/*
 * Lists, edits and dials NetworkManager profiles through blocking D-Bus calls that all go out
 * through Call. Work on a named entry starts in FindProfile, which fetches the profiles afresh
 * through ListProfiles, so no profile is cached between operations. Edits change a local copy of
 * the settings, let WriteCredentials put the secrets back into it, and only then send it whole
 * with Update. Dial returns the path of the active connection as the handle and files the caller's
 * notify under it in m_dials; ActiveStateChanged looks it up there for later signals and drops it
 * once the connection is deactivated.
 */
#include "NetworkManagerDialup.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QProcess>
#include <QStandardPaths>
#include <QUuid>

namespace {

const QString Service = "org.freedesktop.NetworkManager";
const QString ManagerPath = "/org/freedesktop/NetworkManager";
const QString ManagerIface = "org.freedesktop.NetworkManager";
const QString SettingsPath = "/org/freedesktop/NetworkManager/Settings";
const QString SettingsIface = "org.freedesktop.NetworkManager.Settings";
const QString ConnectionIface = "org.freedesktop.NetworkManager.Settings.Connection";
const QString ActiveIface = "org.freedesktop.NetworkManager.Connection.Active";
const QString DeviceIface = "org.freedesktop.NetworkManager.Device";
const QString PropertiesIface = "org.freedesktop.DBus.Properties";
// Upper limit for one call, in milliseconds. Calls block the calling thread, and one operation can
// make several: listing costs one call plus up to two for each profile.
const int CallTimeoutMs = 5000;
// NM_SETTINGS_CONNECTION_FLAG_VOLATILE: deleted when it is no longer active.
const uint VolatileFlag = 0x4;

// The dial-up kind of a profile, or empty for the other kinds (wired,
// wireless, bridges, ...).
QString DialKind(const TNMSettings& s)
{
    // QMap::value yields an empty map or variant for a missing key, so a profile without these
    // settings falls through to the empty result and nothing is added to s.
    const QString type = s.value("connection").value("type").toString();
    if (type == "pppoe" || type == "gsm" || type == "cdma" || type == "vpn")
        return type;
    // A bluetooth profile counts only when its own bluetooth setting says "dun"; the other
    // bluetooth kinds are network links that are not dialled.
    if (type == "bluetooth" && s.value("bluetooth").value("type").toString() == "dun")
        return type;
    return QString();
}

// The setting that holds user name and password.
QString CredentialSetting(const TNMSettings& s)
{
    // For most kinds the setting has the same name as the kind. A bluetooth DUN profile keeps its
    // credentials in the mobile broadband setting beside it: with "cdma" and no "gsm" the answer
    // is "cdma", with both or neither it is "gsm". A profile that is not dial-up gives an empty
    // name.
    const QString kind = DialKind(s);
    if (kind == "bluetooth")
        return s.contains("cdma") && !s.contains("gsm") ? "cdma" : "gsm";
    return kind;
}

// The VPN setting spells this key with a hyphen. Reads and writes must both go through here, or a
// user name would be stored under a key that is never read back.
QString UserKey(const QString& setting) { return setting == "vpn" ? "user-name" : "username"; }

// Takes off one D-Bus variant layer and passes other values through unchanged, so it can be used
// on values that may or may not be wrapped.
QVariant Unwrap(const QVariant& v)
{
    if (v.userType() == qMetaTypeId<QDBusVariant>())
        return v.value<QDBusVariant>().variant();
    return v;
}

// Accepts a list still in marshalled form as well as one wrapped in a variant, as the replies and
// properties used here deliver both.
QList<QDBusObjectPath> Paths(const QVariant& v)
{
    return qdbus_cast<QList<QDBusObjectPath>>(Unwrap(v));
}

// Names NetworkManager's DeviceType numbers for EnumConnections. A number without a case, such as
// 13, gives the general "device".
QString DeviceTypeName(uint type)
{
    switch (type) {
    case 1: return "ethernet";
    case 2: return "wifi";
    case 5: return "bluetooth";
    case 8: return "modem";
    case 16: return "tun";
    case 23: return "ppp";
    case 29: return "wireguard";
    default: return "device";
    }
}

} // namespace

// Signals are subscribed to here for the object's whole life. An empty object path in connect
// matches every path, which is needed because active connections and profiles get paths that are
// not known in advance.
TNetworkManagerDialup::TNetworkManagerDialup(const QDBusConnection& bus, const QString& editorProgram,
                                             QObject* parent)
    : QObject(parent), m_bus(bus), m_editor(editorProgram)
{
    RegisterTypes();
    // Any active connection's state changes; ActiveStateChanged picks the
    // ones this object dialled.
    m_bus.connect(Service, QString(), ActiveIface, "StateChanged", this, SLOT(ActiveStateChanged(QDBusMessage)));
    // ProfilesChanged takes no arguments, so the paths these signals carry are dropped and
    // listeners have to list the entries again.
    for (const char* signal : {"NewConnection", "ConnectionRemoved"})
        m_bus.connect(Service, SettingsPath, SettingsIface, signal, this, SLOT(ProfilesChanged()));
    m_bus.connect(Service, QString(), ConnectionIface, "Updated", this, SLOT(ProfilesChanged()));
}

QString TNetworkManagerDialup::DefaultEditor() { return QStandardPaths::findExecutable("nm-connection-editor"); }

// QtDBus can marshal these map and list types only after they are registered, so the constructor
// calls this before anything is sent. The static initialiser runs once however many objects are
// made.
void TNetworkManagerDialup::RegisterTypes()
{
    static const bool once = [] {
        qDBusRegisterMetaType<TNMSettings>();
        qDBusRegisterMetaType<TNMStringMap>();
        qDBusRegisterMetaType<QList<QDBusObjectPath>>();
        return true;
    }();
    (void)once;
}

// Asks the bus daemon whether the service name has an owner, not the service itself, so a missing
// NetworkManager is noticed without waiting for a call to it to time out. A failed query counts as
// not available.
bool TNetworkManagerDialup::Available()
{
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    return m_bus.interface()->isServiceRegistered(Service).value();
}

// Sends one method call and waits for its answer. True means a proper reply, whose arguments the
// caller must still check before indexing them. On failure m_lastError takes the error's message,
// or its name when there is no message; success leaves the old text in place.
bool TNetworkManagerDialup::Call(const QString& path, const QString& iface, const QString& method,
                                 const QVariantList& args, QDBusMessage& reply)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(Service, path, iface, method);
    msg.setArguments(args);
    reply = m_bus.call(msg, QDBus::Block, CallTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return true;
    m_lastError = reply.errorMessage();
    if (m_lastError.isEmpty())
        m_lastError = reply.errorName();
    return false;
}

bool TNetworkManagerDialup::GetProperty(const QString& path, const QString& iface, const QString& name,
                                        QVariant& value)
{
    QDBusMessage reply;
    if (!Call(path, PropertiesIface, "Get", {iface, name}, reply) || reply.arguments().isEmpty())
        return false;
    // Properties.Get answers with a variant around the value, so callers get the value itself. On
    // failure value keeps what the caller had in it.
    value = Unwrap(reply.arguments().at(0));
    return true;
}

bool TNetworkManagerDialup::GetAllProperties(const QString& path, const QString& iface, QVariantMap& props)
{
    QDBusMessage reply;
    if (!Call(path, PropertiesIface, "GetAll", {iface}, reply) || reply.arguments().isEmpty())
        return false;
    props = qdbus_cast<QVariantMap>(reply.arguments().at(0));
    return true;
}

// Collects the dial-up profiles in the order the service lists them. EnumEntries and FindProfile
// both build on it, so an entry that is listed can also be found by name, under the same filter.
int TNetworkManagerDialup::ListProfiles(QList<TProfile>& profiles)
{
    profiles.clear();
    if (!Available())
        return deNoService;
    QDBusMessage reply;
    if (!Call(SettingsPath, SettingsIface, "ListConnections", {}, reply) || reply.arguments().isEmpty())
        return deServiceError;
    for (const QDBusObjectPath& p : Paths(reply.arguments().at(0))) {
        QDBusMessage settings;
        // A profile that vanished between the two calls is skipped.
        if (!Call(p.path(), ConnectionIface, "GetSettings", {}, settings) || settings.arguments().isEmpty())
            continue;
        TProfile profile{p.path(), qdbus_cast<TNMSettings>(settings.arguments().at(0))};
        if (DialKind(profile.Settings).isEmpty())
            continue;
        // A volatile profile is the copy of one dial (see Dial), not an entry.
        QVariant flags;
        // If the flags cannot be read the profile stays in the list. Otherwise bit 0x4 decides:
        // flags 0x5 give 0x4 and the profile is skipped, flags 0x1 give 0 and it is kept.
        if (GetProperty(p.path(), ConnectionIface, "Flags", flags) && (flags.toUInt() & VolatileFlag))
            continue;
        profiles.append(profile);
    }
    return deOk;
}

// The common first step of the operations on a named entry. Service errors from the listing are
// passed on, so callers need no Available check of their own. The "if (const int err = ...)" form
// relies on deOk being zero.
int TNetworkManagerDialup::FindProfile(const QString& name, TProfile& profile)
{
    QList<TProfile> profiles;
    if (const int err = ListProfiles(profiles))
        return err;
    // Names need not be unique in NetworkManager; the first profile with this exact id wins. The
    // profile argument is written only when there is a match.
    for (const TProfile& p : profiles)
        if (p.Settings.value("connection").value("id").toString() == name) {
            profile = p;
            return deOk;
        }
    return deNoEntry;
}

// GetSettings leaves secrets out, so they need this separate request. True says only that the
// service answered: when the answer has no such setting the map is empty, and callers must look
// for the key they want.
bool TNetworkManagerDialup::Secrets(const QString& path, const QString& setting, QVariantMap& secrets)
{
    QDBusMessage reply;
    if (!Call(path, ConnectionIface, "GetSecrets", {setting}, reply) || reply.arguments().isEmpty())
        return false;
    secrets = qdbus_cast<TNMSettings>(reply.arguments().at(0)).value(setting);
    return true;
}

// Sends profile.Settings exactly as they stand. Callers run WriteCredentials first, because the
// settings that came from ListProfiles hold no secrets and would be saved without them.
int TNetworkManagerDialup::Update(const TProfile& profile)
{
    QDBusMessage reply;
    if (!Call(profile.Path, ConnectionIface, "Update", {QVariant::fromValue(profile.Settings)}, reply))
        return deServiceError;
    return deOk;
}

int TNetworkManagerDialup::EnumEntries(QStringList& names)
{
    names.clear();
    QList<TProfile> profiles;
    if (const int err = ListProfiles(profiles))
        return err;
    for (const TProfile& p : profiles)
        names.append(p.Settings.value("connection").value("id").toString());
    return deOk;
}

// An empty name opens the editor on a new PPPoE profile, other names on the existing one. The
// program runs detached, so deOk means it was started, not that editing has finished; changes made
// there come back through ProfilesChanged.
int TNetworkManagerDialup::OpenEntryEditor(const QString& entryName)
{
    if (m_editor.isEmpty())
        return deNoEditor;
    QStringList args;
    if (entryName.isEmpty()) {
        args << "--create" << "--type=pppoe";
    } else {
        TProfile profile;
        if (const int err = FindProfile(entryName, profile))
            return err;
        // The editor is given the uuid because it identifies exactly one profile, even where two
        // share a name.
        args << "--edit=" + profile.Settings.value("connection").value("uuid").toString();
    }
    return QProcess::startDetached(m_editor, args) ? deOk : deNoEditor;
}

// Builds a PPPoE profile whatever entry.Kind says. The name is checked before the bus is used, so
// a bad name is reported even without the service.
int TNetworkManagerDialup::CreateEntry(const TDialEntry& entry)
{
    if (!ValidEntryName(entry.Name))
        return deBadName;
    if (!Available())
        return deNoService;
    TNMSettings s;
    // Without "autoconnect" set to false NetworkManager could bring the profile up on its own; an
    // entry should connect only when it is dialled.
    s["connection"] = QVariantMap{{"id", entry.Name},
                                  {"type", "pppoe"},
                                  {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)},
                                  {"autoconnect", false}};
    QVariantMap pppoe{{"username", entry.UserName}};
    // An empty password is left out instead of stored as empty text, since ReadCredentials takes
    // the mere presence of the key as a stored password.
    if (!entry.Password.isEmpty())
        pppoe["password"] = entry.Password;
    if (!entry.Service.isEmpty())
        pppoe["service"] = entry.Service;
    s["pppoe"] = pppoe;
    s["ppp"] = QVariantMap();
    s["ipv4"] = QVariantMap{{"method", "auto"}};
    s["ipv6"] = QVariantMap{{"method", "auto"}};
    QDBusMessage reply;
    if (!Call(SettingsPath, SettingsIface, "AddConnection", {QVariant::fromValue(s)}, reply))
        return deServiceError;
    return deOk;
}

// Fills in only the credential fields of entry. The user name comes from the plain settings, the
// password from a separate secrets request.
void TNetworkManagerDialup::ReadCredentials(const TProfile& profile, TDialEntry& entry)
{
    const QString setting = CredentialSetting(profile.Settings);
    entry.UserName = profile.Settings.value(setting).value(UserKey(setting)).toString();
    // Cleared before the request, so that when the service gives no secrets the entry says "no
    // password stored" and keeps nothing from an earlier use.
    entry.Password.clear();
    entry.PasswordStored = false;
    QVariantMap secrets;
    if (!Secrets(profile.Path, setting, secrets))
        return;
    QVariant pw;
    if (setting == "vpn") {
        // VPN secrets lie one level deeper: the "vpn" setting has a "secrets" key whose value is a
        // string map, and the password is an item of that map.
        const TNMStringMap vpnSecrets = qdbus_cast<TNMStringMap>(secrets.value("secrets"));
        if (vpnSecrets.contains("password"))
            pw = vpnSecrets.value("password");
    } else if (secrets.contains("password")) {
        pw = secrets.value("password");
    }
    // Validity shows that the key was there, not that the text is non-empty: a stored empty
    // password still sets PasswordStored.
    if (pw.isValid()) {
        entry.Password = pw.toString();
        entry.PasswordStored = true;
    }
}

// Changes only the profile in memory; the caller sends it, with Update for a stored profile or as
// the one-time copy in Dial. The user name is always written, even when empty, while an empty
// password means "keep the stored one".
int TNetworkManagerDialup::WriteCredentials(TProfile& profile, const QString& user, const QString& password)
{
    const QString setting = CredentialSetting(profile.Settings);
    // A reference into profile.Settings, so the writes below land in the profile itself. The
    // operator creates the setting if the profile lacks it.
    QVariantMap& values = profile.Settings[setting];
    values[UserKey(setting)] = user;
    // Update replaces the whole profile: carry the stored secrets over, so
    // a change of name or user name never drops the password.
    QVariantMap secrets;
    if (Secrets(profile.Path, setting, secrets))
        for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
            values.insert(it.key(), it.value());
    // This has to follow the copying of the stored secrets, or the old password would overwrite
    // the new one.
    if (!password.isEmpty()) {
        if (setting == "vpn") {
            // Starts from the secrets just carried over, so other VPN secrets in the map survive
            // and only "password" is replaced.
            TNMStringMap vpnSecrets = qdbus_cast<TNMStringMap>(values.value("secrets"));
            vpnSecrets["password"] = password;
            values["secrets"] = QVariant::fromValue(vpnSecrets);
        } else {
            values["password"] = password;
        }
    }
    return deOk;
}

int TNetworkManagerDialup::GetEntry(const QString& name, TDialEntry& entry)
{
    TProfile profile;
    if (const int err = FindProfile(name, profile))
        return err;
    // Reset only after the profile is found, so a failed lookup leaves the caller's entry alone.
    // Service stays empty for kinds without a "pppoe" setting.
    entry = TDialEntry();
    entry.Name = name;
    entry.Kind = DialKind(profile.Settings);
    entry.Service = profile.Settings.value("pppoe").value("service").toString();
    ReadCredentials(profile, entry);
    return deOk;
}

// The name argument finds the profile and entry.Name becomes its new id, so one call can rename
// and edit. The uuid is kept, so it remains the same profile to NetworkManager.
int TNetworkManagerDialup::SetEntry(const QString& name, const TDialEntry& entry)
{
    if (!ValidEntryName(entry.Name))
        return deBadName;
    TProfile profile;
    if (const int err = FindProfile(name, profile))
        return err;
    profile.Settings["connection"]["id"] = entry.Name;
    if (DialKind(profile.Settings) == "pppoe") {
        // An empty service removes the key, so that the profile names no service at all instead of
        // holding an empty one.
        if (entry.Service.isEmpty())
            profile.Settings["pppoe"].remove("service");
        else
            profile.Settings["pppoe"]["service"] = entry.Service;
    }
    WriteCredentials(profile, entry.UserName, entry.Password);
    return Update(profile);
}

int TNetworkManagerDialup::RenameEntry(const QString& oldName, const QString& newName)
{
    if (!ValidEntryName(newName))
        return deBadName;
    TProfile profile;
    if (const int err = FindProfile(oldName, profile))
        return err;
    profile.Settings["connection"]["id"] = newName;
    const QString setting = CredentialSetting(profile.Settings);
    // Writes back the same user name with an empty password. Nothing changes by that, but the call
    // brings the stored secrets into the settings, and without it the rename would lose them.
    WriteCredentials(profile, profile.Settings.value(setting).value(UserKey(setting)).toString(), QString());
    return Update(profile);
}

int TNetworkManagerDialup::DeleteEntry(const QString& name)
{
    TProfile profile;
    if (const int err = FindProfile(name, profile))
        return err;
    QDBusMessage reply;
    return Call(profile.Path, ConnectionIface, "Delete", {}, reply) ? deOk : deServiceError;
}

// Takes params.EntryName as input and fills in the credentials. On failure passwordStored is false
// and params is unchanged.
int TNetworkManagerDialup::GetEntryDialParams(TDialParams& params, bool& passwordStored)
{
    passwordStored = false;
    TProfile profile;
    if (const int err = FindProfile(params.EntryName, profile))
        return err;
    const QString setting = CredentialSetting(profile.Settings);
    QVariantMap secrets;
    // ReadCredentials does not report a refused secrets request, so it is tried here first. That
    // keeps "the secrets cannot be read" (deNoSecrets) apart from "no password is stored" (deOk
    // with passwordStored false).
    if (!Secrets(profile.Path, setting, secrets))
        return deNoSecrets;
    TDialEntry entry;
    ReadCredentials(profile, entry);
    params.UserName = entry.UserName;
    params.Password = entry.Password;
    passwordStored = entry.PasswordStored;
    return deOk;
}

// Changes the stored profile, unlike the values given to Dial. An empty password keeps the stored
// one, as WriteCredentials defines it.
int TNetworkManagerDialup::SetEntryDialParams(const TDialParams& params)
{
    TProfile profile;
    if (const int err = FindProfile(params.EntryName, profile))
        return err;
    WriteCredentials(profile, params.UserName, params.Password);
    return Update(profile);
}

// Starts a connection and returns without waiting for it to come up. The handle is the active
// connection's path, the same one EnumConnections reports and HangUp and GetConnectStatus accept;
// it is empty when the profile is not found.
int TNetworkManagerDialup::Dial(const TDialParams& params, TNotify notify, QString& handle)
{
    handle.clear();
    TProfile profile;
    if (const int err = FindProfile(params.EntryName, profile))
        return err;
    // An empty user name or password means the stored one.
    TDialEntry stored;
    ReadCredentials(profile, stored);
    // With "ann" stored, an empty name or "ann" is no difference and the profile itself is
    // activated; "bob" leads to the copy. A typed password also differs when none is stored, since
    // there is nothing to compare it with.
    const bool userDiffers = !params.UserName.isEmpty() && params.UserName != stored.UserName;
    const bool passwordDiffers =
        !params.Password.isEmpty() && (!stored.PasswordStored || params.Password != stored.Password);
    QDBusMessage reply;
    // The path "/" stands for "no object" and leaves the choice of device to NetworkManager.
    const QDBusObjectPath none("/");
    if (!userDiffers && !passwordDiffers) {
        if (!Call(ManagerPath, ManagerIface, "ActivateConnection",
                  {QVariant::fromValue(QDBusObjectPath(profile.Path)), QVariant::fromValue(none),
                   QVariant::fromValue(none)},
                  reply) ||
            reply.arguments().isEmpty())
            return deServiceError;
        handle = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
    } else {
        // Other values than the stored ones serve this connection only: a
        // copy of the profile holding them, which NetworkManager keeps in
        // memory and deletes when the connection ends. The stored profile
        // and its secrets stay as they are.
        TProfile once = profile;
        // An empty params.Password is fine here: the stored secrets are carried into the copy, so
        // a dial that changes only the user name still has its password.
        WriteCredentials(once, userDiffers ? params.UserName : stored.UserName, params.Password);
        const QString setting = CredentialSetting(once.Settings);
        if (passwordDiffers) {
            // The typed password is the one to use, not one an agent keeps.
            if (setting == "vpn") {
                // VPN plugins keep the flags as text in the "data" string map, hence the string
                // "0" here and a number in the other branch.
                TNMStringMap data = qdbus_cast<TNMStringMap>(once.Settings[setting].value("data"));
                data["password-flags"] = "0";
                once.Settings[setting]["data"] = QVariant::fromValue(data);
            } else {
                // The property is unsigned on the bus; a plain int would be marshalled with
                // another type.
                once.Settings[setting]["password-flags"] = QVariant::fromValue(uint(0));
            }
        }
        // The uuid must be new because the original profile keeps its own. The "connection.id"
        // stays the same, so EnumConnections shows the connection under the name of the entry that
        // was dialled.
        once.Settings["connection"]["uuid"] = QUuid::createUuid().toString(QUuid::WithoutBraces);
        once.Settings["connection"]["autoconnect"] = false;
        once.Settings["connection"].remove("timestamp");
        const QVariantMap options{{"persist", "volatile"}};
        if (!Call(ManagerPath, ManagerIface, "AddAndActivateConnection2",
                  {QVariant::fromValue(once.Settings), QVariant::fromValue(none), QVariant::fromValue(none),
                   QVariant::fromValue(options)},
                  reply) ||
            reply.arguments().size() < 2)
            return deServiceError;
        // This method returns the new profile's path first and the active connection's second,
        // unlike ActivateConnection, which returns only the latter.
        handle = qdbus_cast<QDBusObjectPath>(reply.arguments().at(1)).path();
    }
    // Without a notify nothing is filed, and ActiveStateChanged then ignores the signals of this
    // connection.
    if (notify)
        m_dials.insert(handle, notify);
    // The state it is in now; the signals tell the rest.
    QVariant st;
    if (notify && GetProperty(handle, ActiveIface, "State", st)) {
        int state = 0, error = 0;
        MapState(st.toUInt(), 1, state, error);
        // Queued so that the handler does not run before Dial has returned and the caller has its
        // handle. With this object as the context, the call is dropped if the object is destroyed
        // first.
        QMetaObject::invokeMethod(
            this,
            [this, handle, state, error] {
                // Looked up again because a signal may have ended the dial in the meantime. The
                // handler is copied before the call, as it may dial again and change m_dials.
                if (m_dials.contains(handle))
                    TNotify(m_dials.value(handle))(state, error);
            },
            Qt::QueuedConnection);
    }
    return deOk;
}

// Shared by the signal handler and the state queries. State 4 with reason 9 gives dsDisconnected
// and DialReasonBase + 9, with reason 2 dsDisconnected and 0; state 0 gives -1 and 0. The reason
// counts only for states 3 and 4.
void TNetworkManagerDialup::MapState(uint nmState, uint reason, int& state, int& error)
{
    error = 0;
    switch (nmState) {
    case 1: // activating
        state = dsConnectDevice;
        break;
    case 2: // activated
        state = dsConnected;
        break;
    case 3: // deactivating
    case 4: // deactivated
        state = dsDisconnected;
        // "none" and "user disconnected" are the normal ends of a connection.
        if (reason != 1 && reason != 2)
            error = DialReasonBase + int(reason);
        break;
    default:
        state = -1;
        break;
    }
}

// Receives the state changes of all active connections, also those started by other programs; only
// paths in m_dials are passed on. The signal's arguments are the new state and the reason.
void TNetworkManagerDialup::ActiveStateChanged(const QDBusMessage& msg)
{
    const QString path = msg.path();
    if (!m_dials.contains(path) || msg.arguments().size() < 2)
        return;
    int state = 0, error = 0;
    MapState(msg.arguments().at(0).toUInt(), msg.arguments().at(1).toUInt(), state, error);
    const TNotify notify = m_dials.value(path); // the handler may dial again
    // Deactivating (3) also maps to dsDisconnected but keeps the entry, as deactivated (4) is
    // still to come. A handler must therefore expect dsDisconnected twice for one connection.
    // Removal comes before the call, so the handler sees the dial as gone.
    if (state == dsDisconnected && msg.arguments().at(0).toUInt() == 4)
        m_dials.remove(path);
    notify(state, error);
}

// Runs for changes made through this object as well as by other programs, because the signals come
// from the service. One operation may cause more than one call.
void TNetworkManagerDialup::ProfilesChanged()
{
    const std::function<void()> hook = OnEntriesChanged; // it may replace itself
    if (hook)
        hook();
}

// Reports the dial-up connections that are active now, whoever started them, not only those in
// m_dials.
int TNetworkManagerDialup::EnumConnections(QList<TDialConnection>& connections)
{
    connections.clear();
    if (!Available())
        return deNoService;
    QVariant active;
    if (!GetProperty(ManagerPath, ManagerIface, "ActiveConnections", active))
        return deServiceError;
    for (const QDBusObjectPath& p : Paths(active)) {
        QVariantMap props;
        if (!GetAllProperties(p.path(), ActiveIface, props))
            continue; // went away meanwhile
        const QString type = props.value("Type").toString();
        const bool bluetooth = type == "bluetooth";
        if (type != "pppoe" && type != "gsm" && type != "cdma" && type != "vpn" && !bluetooth)
            continue;
        if (bluetooth) {
            // Only the dial-up kind of bluetooth profile.
            QDBusMessage settings;
            // The active connection's type says just "bluetooth", so its profile has to be fetched
            // to tell whether it is the dial-up kind. If it cannot be read, the connection is left
            // out.
            const QString conn = qdbus_cast<QDBusObjectPath>(Unwrap(props.value("Connection"))).path();
            if (!Call(conn, ConnectionIface, "GetSettings", {}, settings) || settings.arguments().isEmpty() ||
                DialKind(qdbus_cast<TNMSettings>(settings.arguments().at(0))).isEmpty())
                continue;
        }
        TDialConnection c;
        c.Handle = p.path();
        c.EntryName = props.value("Id").toString();
        // Set before the device is looked at, so a VPN stays "vpn" and does not take the type of
        // the device it runs over.
        c.DeviceType = type == "vpn" ? "vpn" : QString();
        const QList<QDBusObjectPath> devices = Paths(props.value("Devices"));
        if (!devices.isEmpty()) {
            QVariantMap dev;
            if (GetAllProperties(devices.first().path(), DeviceIface, dev)) {
                if (c.DeviceType.isEmpty())
                    c.DeviceType = DeviceTypeName(dev.value("DeviceType").toUInt());
                const QString ip = dev.value("IpInterface").toString();
                // The IP interface is preferred, as it carries the traffic: with IpInterface
                // "ppp0" and Interface "eth0" the name is "ppp0", and "eth0" is used only while
                // the first is empty. A connection without a device is still listed, with an empty
                // device name.
                c.DeviceName = ip.isEmpty() ? dev.value("Interface").toString() : ip;
            }
        }
        connections.append(c);
    }
    return deOk;
}

// A handle that is not an object path is refused before the bus is used. When the connection has
// ended its object is gone, so the failed property read is reported as deNoConnection.
int TNetworkManagerDialup::GetConnectStatus(const QString& handle, int& state, int& error)
{
    state = -1;
    error = 0;
    if (!handle.startsWith('/'))
        return deNoConnection;
    if (!Available())
        return deNoService;
    QVariant st;
    if (!GetProperty(handle, ActiveIface, "State", st))
        return deNoConnection;
    // The State property comes without a reason, so 1 ("none") is passed and error stays 0. A
    // state that MapState does not know returns deOk with state -1.
    MapState(st.toUInt(), 1, state, error);
    return deOk;
}

// deOk means NetworkManager accepted the request; the end itself is reported through
// ActiveStateChanged.
int TNetworkManagerDialup::HangUp(const QString& handle)
{
    if (!handle.startsWith('/'))
        return deNoConnection;
    if (!Available())
        return deNoService;
    QDBusMessage reply;
    return Call(ManagerPath, ManagerIface, "DeactivateConnection", {QVariant::fromValue(QDBusObjectPath(handle))},
                reply)
               ? deOk
               : deServiceError;
}

// The service's own text is added for deServiceError only. It is that of the latest failed call,
// so ask for it before starting another operation.
QString TNetworkManagerDialup::ErrorText(int error) const
{
    if (error == deServiceError && !m_lastError.isEmpty())
        return CommonErrorText(error) + ": " + m_lastError;
    return CommonErrorText(error);
}
