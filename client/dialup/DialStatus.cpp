/*
 * Turns a dial state and error code into one line of display text, using the dialup service just
 * for errors and a fixed list for states.
 */
#include "DialStatus.h"

#include "Dialup.h"

QString DialStatusText(const IDialup& dialup, int state, int error)
{
    // An error takes precedence over the state: with state 8192 and a non-zero error the result is
    // the error text, not "Connected". A text of 130 characters keeps its first 100.
    if (error != 0)
        return dialup.ErrorText(error).left(100);
    switch (state) {
    case 0: return "Opening port";
    case 1: return "Port opened";
    case 2: return "Connecting device";
    case 3: return "Device connected";
    case 4: return "All devices connected";
    case 5: return "Start authenticating";
    case 6: return "Authentication: notify";
    case 7: return "Authentication: retry";
    case 8: return "Authentication: callback";
    case 9: return "Authentication: change password";
    case 10: return "Authentication: projecting";
    case 11: return "Authentication: link speed";
    case 12: return "Authentication: acknowledge";
    case 13: return "Authentication: reauthenticate";
    case 14: return "Authenticated";
    case 15: return "Preparing for callback";
    case 16: return "Waiting for modem reset";
    case 17: return "Waiting for callback";
    case 18: return "Projected";
    case 19: return "Start authentication";
    case 20: return "Callback complete";
    case 21: return "Logging on network";
    // The codes are not continuous; they jump from 21 to 4096 and from 4099 to 8192, so they
    // cannot index a plain table.
    case 4096: return "Interactive";
    case 4097: return "Retry Authentication";
    case 4098: return "Callback set by caller";
    case 4099: return "Password expired";
    case 8192: return "Connected";
    case 8193: return "Disconnected";
    // State 22, for example, ends here.
    default: return QString();
    }
}
