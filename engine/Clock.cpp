#include "Clock.h"

#include <QElapsedTimer>

namespace {
TClock g_systemClock;
TClock* g_clock = &g_systemClock;

const QElapsedTimer& Monotonic()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}
} // namespace

qint64 TClock::TickMs() const
{
    // Start above zero so that a start time of 0 can mean "not started".
    return Monotonic().elapsed() + 1000;
}

QDateTime TClock::Now() const { return QDateTime::currentDateTime(); }

TClock& TClock::Instance() { return *g_clock; }

void TClock::SetInstance(TClock* clock) { g_clock = clock ? clock : &g_systemClock; }
