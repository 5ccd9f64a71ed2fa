#pragma once

#include <QDateTime>
#include <QtGlobal>

// The one source of wall-clock time for the whole program. Tests replace it
// with a fake to drive time-outs, speeds and schedules.
class TClock {
public:
    virtual ~TClock() = default;
    // Milliseconds of a monotonic tick count (time-outs, speeds).
    virtual qint64 TickMs() const;
    // Local date and time (schedules, file stamps).
    virtual QDateTime Now() const;

    static TClock& Instance();
    // Installs a replacement clock; nullptr restores the system clock.
    // The caller keeps ownership.
    static void SetInstance(TClock* clock);
};

// A clock whose time only moves when the test moves it.
class TFakeClock : public TClock {
public:
    qint64 TickMs() const override { return m_tick; }
    QDateTime Now() const override { return m_now; }
    void SetTickMs(qint64 v) { m_tick = v; }
    void Advance(qint64 ms)
    {
        m_tick += ms;
        m_now = m_now.addMSecs(ms);
    }
    void SetNow(const QDateTime& v) { m_now = v; }

private:
    qint64 m_tick = 1000;
    QDateTime m_now = QDateTime(QDate(2026, 1, 1), QTime(12, 0));
};
