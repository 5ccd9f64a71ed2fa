#pragma once

#include <QString>

class IDialup;

// The text of a dial state for the status line and the connection list:
// the service's text for a non-zero error (at most 100 characters),
// otherwise the name of the state; an unknown state has an empty text.
QString DialStatusText(const IDialup& dialup, int state, int error);
