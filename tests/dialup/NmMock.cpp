/*
 * Starts a private D-Bus daemon and, if asked, python3-dbusmock's NetworkManager template on it,
 * so that the tests never touch the desktop's own connections. The constructor works in steps and
 * sets m_ok only after the last one, so a test checks Ok() before it uses the rest. The other
 * methods talk to the mock over that same bus: some add profiles, devices and signals, others read
 * back what the tested code has stored or activated. Small Python snippets replace template
 * methods where the tests need NetworkManager's own behaviour.
 */
#include "NmMock.h"

#include "TestSupport.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

namespace {
// The mock takes NetworkManager's real name, which works because it runs on a bus of its own.
const char* const NmService = "org.freedesktop.NetworkManager";
// The control interface that dbusmock adds to its objects; AddMethod and EmitSignal are called
// through it.
const char* const MockIface = "org.freedesktop.DBus.Mock";

// The constructor puts its temporary directory in place of %1, so the socket is created there. The
// policy lets any client own any name, which the mock needs to take NetworkManager's.
const char* const BusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

// GetSecrets as NetworkManager answers it: the secret keys of one setting.
const char* const SecretsCode =
    "s = self.settings.get(args[0], {})\n"
    "ret = {args[0]: dict((k, v) for (k, v) in s.items() if k in ('password', 'secrets'))}\n";
// Raises the error by its D-Bus name, so the caller gets an error reply and not an empty set of
// secrets.
const char* const NoSecretsCode =
    "raise dbus.exceptions.DBusException('No agents were available for this request.', "
    "name='org.freedesktop.NetworkManager.AgentManager.NoSecrets')\n";
// NetworkManager picks the device itself when it is given none.
const char* const ActivateCode =
    "dev = args[1]\n"
    "if str(dev) == '/' and len(self.GetDevices()) > 0:\n"
    "    dev = self.GetDevices()[0]\n"
    "ret = self.activate_connection(self, args[0], dev, args[2])\n"
    "get_object(ret).Set('org.freedesktop.NetworkManager.Connection.Active', 'State', dbus.UInt32(1))\n";
// A profile of its own for one activation: "persist": "volatile" shows in
// the profile's Flags, as NetworkManager shows it.
const char* const AddAndActivate2Code =
    "path = get_object('/org/freedesktop/NetworkManager/Settings').AddConnection(args[0])\n"
    "volatile = str(args[3].get('persist', '')) == 'volatile'\n"
    "get_object(path).AddProperty('org.freedesktop.NetworkManager.Settings.Connection', 'Flags', "
    "dbus.UInt32(4 if volatile else 0))\n"
    "dev = args[1]\n"
    "if str(dev) == '/' and len(self.GetDevices()) > 0:\n"
    "    dev = self.GetDevices()[0]\n"
    "active = self.activate_connection(self, path, dev, args[2])\n"
    "get_object(active).Set('org.freedesktop.NetworkManager.Connection.Active', 'State', dbus.UInt32(1))\n"
    "ret = (path, active, dbus.Dictionary({}, signature='sv'))\n";
} // namespace

TNmMock::TNmMock(bool withNm)
{
    // The nested settings maps can be sent over D-Bus only once their types are registered, so
    // this comes before any call.
    TNetworkManagerDialup::RegisterTypes();
    const QString config = m_dir.filePath("bus.conf");
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly) || f.write(QString(BusConfig).arg(m_dir.path()).toUtf8()) <= 0) {
        ADD_FAILURE() << "cannot write the bus configuration";
        return;
    }
    // Closing flushes the text to disk before the daemon reads it.
    f.close();
    DieWithParent(m_daemon);
    // --nofork keeps the daemon a direct child, so it can be stopped through m_daemon.
    // --print-address makes it write its address to standard output, and that line is also the
    // sign that it is ready.
    m_daemon.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--nopidfile", "--print-address"});
    if (!m_daemon.waitForStarted(5000) ||
        !PumpUntil([this] { return m_daemon.canReadLine(); }, 10000)) {
        ADD_FAILURE() << "dbus-daemon did not start";
        return;
    }
    const QString address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    // Qt keeps bus connections by name and would hand back an existing one, so each mock needs a
    // name of its own to reach its own daemon.
    m_name = "nm-mock-" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_bus = QDBusConnection::connectToBus(address, m_name);
    if (!m_bus.isConnected()) {
        ADD_FAILURE() << "cannot connect to the private bus " << address.toStdString();
        return;
    }
    if (withNm) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // --session makes dbusmock use the address in this variable; without it the mock would
        // join the desktop's session bus.
        env.insert("DBUS_SESSION_BUS_ADDRESS", address);
        m_nm.setProcessEnvironment(env);
        // Python errors show up in the test's output, while the mock's normal log is thrown away.
        m_nm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_nm.setStandardOutputFile(QProcess::nullDevice());
        DieWithParent(m_nm);
        // The system interpreter: python3-dbusmock is a Debian package.
        m_nm.start("/usr/bin/python3", {"-m", "dbusmock", "--session", "--template", "networkmanager"});
        // A running process is not enough: the service can be used only once it has claimed its
        // name on the bus.
        if (!PumpUntil([this] { return m_bus.interface()->isServiceRegistered(NmService).value(); }, 15000)) {
            ADD_FAILURE() << "the NetworkManager mock did not come up";
            return;
        }
        // AddMethod takes the interface, the method, the signatures in and out, and the Python
        // body. Here "ooo" stands for three object paths in and "o" for the path of the active
        // connection out.
        if (!MockCall("/org/freedesktop/NetworkManager", "AddMethod",
                      {"org.freedesktop.NetworkManager", "ActivateConnection", "ooo", "o", ActivateCode}))
            return;
        if (!MockCall("/org/freedesktop/NetworkManager", "AddMethod",
                      {"org.freedesktop.NetworkManager", "AddAndActivateConnection2", "a{sa{sv}}ooa{sv}", "ooa{sv}",
                       AddAndActivate2Code}))
            return;
    }
    m_ok = true;
}

// Stops the mock first, then closes the connection, and stops the daemon last because the other
// two are its clients. The state checks cover a process that was never started, such as the mock
// when withNm is false.
TNmMock::~TNmMock()
{
    if (m_nm.state() != QProcess::NotRunning)
        StopProcess(m_nm);
    QDBusConnection::disconnectFromBus(m_name);
    if (m_daemon.state() != QProcess::NotRunning)
        StopProcess(m_daemon);
}

// Calls a control method on one mocked object and waits up to five seconds. An error reply is
// recorded as a test failure with the method and the path, so most callers need not look at the
// result.
bool TNmMock::MockCall(const QString& path, const QString& method, const QVariantList& args)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(NmService, path, MockIface, method);
    msg.setArguments(args);
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        ADD_FAILURE() << method.toStdString() << " on " << path.toStdString() << ": "
                      << reply.errorMessage().toStdString();
        return false;
    }
    return true;
}

// Stores a profile the way a client of NetworkManager would and returns its object path, or an
// empty string after a recorded failure. GetSecrets is then set for this one object, so one
// profile can refuse its secrets while the others give theirs.
QString TNmMock::AddProfile(const TNMSettings& settings, bool secretsFail)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(NmService, "/org/freedesktop/NetworkManager/Settings",
                                                      "org.freedesktop.NetworkManager.Settings", "AddConnection");
    msg.setArguments({QVariant::fromValue(settings)});
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        ADD_FAILURE() << "AddConnection: " << reply.errorMessage().toStdString();
        return QString();
    }
    const QString path = qdbus_cast<QDBusObjectPath>(reply.arguments().at(0)).path();
    if (secretsFail)
        MockCall(path, "AddMethod",
                 {"org.freedesktop.NetworkManager.Settings.Connection", "GetSecrets", "s", "a{sa{sv}}", NoSecretsCode});
    else
        AnswerSecretsAsNm(path);
    return path;
}

// Needed by itself for profiles that the tested code has created, because only AddProfile sets
// this answer as part of adding.
void TNmMock::AnswerSecretsAsNm(const QString& path)
{
    MockCall(path, "AddMethod",
             {"org.freedesktop.NetworkManager.Settings.Connection", "GetSecrets", "s", "a{sa{sv}}", SecretsCode});
}

// Returns the paths in the order of the mock's reply. A failed call gives an empty list and no
// failure of its own.
QStringList TNmMock::ProfilePaths()
{
    QDBusMessage msg = QDBusMessage::createMethodCall(NmService, "/org/freedesktop/NetworkManager/Settings",
                                                      "org.freedesktop.NetworkManager.Settings", "ListConnections");
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, 5000);
    QStringList out;
    if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
        for (const QDBusObjectPath& p : qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0)))
            out << p.path();
    return out;
}

void TNmMock::AddDevice()
{
    MockCall("/org/freedesktop", "AddEthernetDevice", {"eth0", "eth0", 30});
    // The template builds the object path from the device name given above, so the two must match.
    QDBusMessage msg = QDBusMessage::createMethodCall(NmService, "/org/freedesktop/NetworkManager/Devices/eth0",
                                                      "org.freedesktop.DBus.Properties", "Set");
    // Properties.Set expects its value as a D-Bus variant, hence the QDBusVariant. The new name
    // makes the Ethernet device show up as "ppp0".
    msg.setArguments({"org.freedesktop.NetworkManager.Device", "IpInterface", QVariant::fromValue(QDBusVariant("ppp0"))});
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, 5000);
    EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
}

// Sends only the StateChanged signal; the State property of the object is left as it was. The two
// values are uint to match the signature "uu", and they travel as one list argument.
void TNmMock::EmitActiveState(const QString& activePath, uint state, uint reason)
{
    MockCall(activePath, "EmitSignal",
             {"org.freedesktop.NetworkManager.Connection.Active", "StateChanged", "uu",
              QVariant::fromValue(QVariantList{state, reason})});
}

// Returns an empty map when the call fails, so a test that looks up a value gets an empty string
// and fails on the comparison.
TNMSettings TNmMock::Settings(const QString& path)
{
    QDBusMessage msg = QDBusMessage::createMethodCall(NmService, path,
                                                      "org.freedesktop.NetworkManager.Settings.Connection",
                                                      "GetSettings");
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return qdbus_cast<TNMSettings>(reply.arguments().at(0));
}

QStringList TNmMock::ActivePaths()
{
    QDBusMessage msg = QDBusMessage::createMethodCall(NmService, "/org/freedesktop/NetworkManager",
                                                      "org.freedesktop.DBus.Properties", "Get");
    msg.setArguments({"org.freedesktop.NetworkManager", "ActiveConnections"});
    const QDBusMessage reply = m_bus.call(msg, QDBus::Block, 5000);
    QStringList out;
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return out;
    // Properties.Get wraps its result in a variant, which has to be taken off before the list of
    // paths can be read.
    const QVariant v = reply.arguments().at(0).value<QDBusVariant>().variant();
    for (const QDBusObjectPath& p : qdbus_cast<QList<QDBusObjectPath>>(v))
        out << p.path();
    return out;
}
