/*
 * Supplies the parts of the dial-up interface that do not depend on an implementation: choosing
 * the instance, turning the notification-driven dial into a blocking call, checking names and
 * wording errors. The blocking call uses the virtual Dial and HangUp, so it works with whichever
 * instance is in use. It runs a nested event loop, so other events are still handled while it
 * waits.
 */
#include "Dialup.h"

#include "NetworkManagerDialup.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QTimer>

#include <memory>

namespace {
// Null means the default is in use. The object is not owned here, so its owner must reset this
// before destroying it.
IDialup* g_installed = nullptr;
}

int IDialup::DialAndWait(const TDialParams& params, QString& handle, int timeoutMs)
{
    QEventLoop loop;
    bool done = false;
    int result = deTimeout;
    // Shared with the callback, which may outlive this call; the other captures are references
    // into this frame and are touched only while the flag is false.
    auto finished = std::make_shared<bool>(false);
    auto notify = [&, finished](int state, int error) {
        if (*finished)
            return;
        if (error != 0 || state == dsConnected || state == dsDisconnected) {
            *finished = true;
            done = true;
            // An error wins over the state. A disconnect without an error becomes 1000 + 0, so it
            // is not mistaken for success.
            result = error != 0 ? error : (state == dsConnected ? 0 : DialReasonBase);
            loop.quit();
        }
    };
    const int err = Dial(params, notify, handle);
    if (err != 0) {
        *finished = true;
        return err;
    }
    // Dial may already have notified; a quit before exec has no effect, so entering the loop then
    // would wait for the whole timeout.
    if (!done) {
        // The loop is the timer's context, so a timer still pending when this function returns is
        // dropped with it.
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    *finished = true; // later notifications must not touch this frame
    // Only a timeout gets here with a dial to stop; its outcome does not replace deTimeout.
    if (!done && !handle.isEmpty())
        HangUp(handle);
    return result;
}

bool IDialup::ValidEntryName(const QString& name)
{
    // Trimming serves the blank test only: " home " passes with its spaces intact.
    if (name.trimmed().isEmpty())
        return false;
    for (const QChar c : name)
        if (c == '/' || c == '\n' || c == '\r' || c == QChar(0x2028) || c == QChar(0x2029) || c == QChar(0x85) ||
            c == QChar(0))
            return false;
    return true;
}

IDialup& IDialup::Instance()
{
    // An installed instance takes precedence at each call, but references handed out earlier do
    // not switch. The default is built once, on first use, so the application object must exist by
    // then and the default must not be used after it is gone.
    if (g_installed)
        return *g_installed;
    // Owned by the application object, so it goes before the bus does.
    static TNetworkManagerDialup* nm = new TNetworkManagerDialup(QDBusConnection::systemBus(),
                                                                 TNetworkManagerDialup::DefaultEditor(),
                                                                 QCoreApplication::instance());
    return *nm;
}

void IDialup::SetInstance(IDialup* dialup) { g_installed = dialup; }

QString IDialup::CommonErrorText(int error)
{
    switch (error) {
    case deOk:
        return QString();
    case deNoService:
        return "NetworkManager is not running on this system";
    case deNoEntry:
        return "There is no connection of that name";
    case deNoSecrets:
        return "NetworkManager cannot give the secrets of this connection";
    case deBadName:
        return "A connection name must not hold a line break or \"/\"";
    case deNoConnection:
        return "The connection is no longer active";
    case deServiceError:
        return "NetworkManager refused the request";
    case deNoEditor:
        return "The connection editor could not be started";
    case deTimeout:
        return "The connection was not made in time";
    case deNotSupported:
        return "This kind of connection has no such setting";
    default:
        break;
    }
    // Platform reasons start at DialReasonBase: 1009 gives 9, the missing-secrets text. Numbers
    // that match neither table, such as 50 or 1020, are shown unchanged as "Error 50" or "Error
    // 1020".
    switch (error - DialReasonBase) {
    case 0:
        return "The connection ended for an unknown reason";
    case 1:
        return "The connection ended";
    case 2:
        return "Disconnected by the user";
    case 3:
        return "The device was disconnected";
    case 4:
        return "The VPN service stopped";
    case 5:
        return "The IP configuration was not valid";
    case 6:
        return "The connection attempt timed out";
    case 7:
        return "The VPN service did not start in time";
    case 8:
        return "The VPN service failed to start";
    case 9:
        return "No valid secrets were given";
    case 10:
        return "Login failed";
    case 11:
        return "The connection was deleted";
    case 12:
        return "A connection this one depends on failed";
    case 13:
        return "The device could not be created";
    case 14:
        return "The device was removed";
    default:
        return QString("Error %1").arg(error);
    }
}
