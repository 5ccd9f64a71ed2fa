/*
 * Works out when collections run and makes the timer's scan over them. Times are day counts whose
 * fraction is the time of day, so adding 1 gives the same time a day later. ComputeNextRun holds
 * the date rules; AdvanceSchedule repeats it until the next run is no longer past, and
 * StoreNextRun applies it once. Tick walks the collection table by position, asks about long
 * overdue entries, runs the due ones and advances them, using hooks that may change the table
 * meanwhile.
 */
#include "ScheduleTiming.h"

#include <QDate>

#include <algorithm>

namespace ScheduleTiming {

namespace {
bool AnyWeekDay(const TCollectionInfo& c)
{
    // Slot 0 is left out, so a table with just that slot set counts as having no day.
    return std::any_of(c.WeekDays.begin() + 1, c.WeekDays.end(), [](bool b) { return b; });
}

QString NoWeekDayNote(const TCollectionInfo& c)
{
    return QString("Collection \"%1\" runs weekly on no day of the week and is disabled").arg(c.Name);
}
} // namespace

TDateTime ComputeNextRun(const TCollectionInfo& c, bool* ok)
{
    if (ok)
        *ok = true;
    const bool never = c.LastRun == 0;
    switch (c.Period) {
    case spDaily:
        // An interval below 1 counts as 1, so the result lies after its base and the loop in
        // AdvanceSchedule moves forward: last run 100.5 with EveryDays 3 gives 103.5.
        return (never ? c.StartDate + c.StartTime : c.LastRun) + std::max(c.EveryDays, 1);
    case spWeekly: {
        const TDateTime base = never ? c.StartDate + c.StartTime : c.LastRun;
        if (!AnyWeekDay(c)) {
            if (ok)
                *ok = false;
            return base;
        }
        // The search starts a day after the base and keeps its time of day. Without the check
        // above it would not end when no day is set.
        TDateTime candidate = base + 1;
        while (!c.WeekDays[size_t(ScheduleDate::DayOfWeek(candidate))])
            candidate += 1;
        return candidate;
    }
    case spMonthly: {
        const QDate from = ScheduleDate::ToDateTime(never ? c.StartDate : c.LastRun).date();
        // Adding the month to the first avoids day overflow: a last run on 15 March with
        // DayOfMonth 31 gives 30 April at StartTime.
        const QDate first = QDate(from.year(), from.month(), 1).addMonths(1);
        // A day the month lacks (29 to 31) is the month's last day.
        const int day = std::clamp(c.DayOfMonth, 1, first.daysInMonth());
        return ScheduleDate::FromDateTime(QDateTime(QDate(first.year(), first.month(), day), QTime(0, 0))) +
               ScheduleDate::TimePart(c.StartTime);
    }
    case spOnce:
    default:
        return c.StartDate + c.StartTime;
    }
}

void AdvanceSchedule(TCollectionInfo& c, TDateTime now, QString* note)
{
    if (c.Period == spOnce) {
        c.Enabled = false;
        return;
    }
    // With LastRun 10, NextRun 13, EveryDays 3 and now 20, the rule yields 13 again, so stepping
    // goes on from NextRun: 16, 19, then 22, which ends the loop.
    while (c.NextRun < now) {
        bool ok = true;
        TDateTime next = ComputeNextRun(c, &ok);
        if (!ok) {
            c.Enabled = false;
            if (note)
                *note = NoWeekDayNote(c);
            return;
        }
        if (next <= c.NextRun) {
            // The last run lies further back than the next run: step on from the next run.
            TCollectionInfo from = c;
            from.LastRun = c.NextRun;
            next = ComputeNextRun(from);
        }
        c.NextRun = next;
    }
}

void StoreNextRun(TCollectionInfo& c, QString* note)
{
    bool ok = true;
    c.NextRun = ComputeNextRun(c, &ok);
    if (!ok && c.Enabled) {
        c.Enabled = false;
        if (note)
            *note = NoWeekDayNote(c);
    }
}

QString OverdueText(const QString& name)
{
    return "The time for execute schedule \"" + name +
           "\" is expire. Click \"Run\" for run it now. Click \"Unable\" for unable schedule colection. "
           "Click \"Cancel\" for postpone to the next run time";
}

} // namespace ScheduleTiming

bool TScheduleScan::Tick()
{
    if (m_busy || (IsRunning && IsRunning()))
        return false;
    // A hook can run the event loop, where the timer may fire again; the flag turns that tick
    // away, and Clear resets it on whichever path leaves.
    m_busy = true;
    struct Clear {
        bool& b;
        ~Clear() { b = false; }
    } clear{m_busy};

    const auto save = [this] {
        if (Save)
            Save();
    };
    const auto count = [this] { return int(m_tables.Collections.size()); };
    for (int i = 0; i < count(); ++i) {
        TCollectionInfo* c = &m_tables.Collections[size_t(i)];
        if (!c->Enabled)
            continue;
        const TDateTime now = ScheduleDate::Now();
        if (!(now > c->NextRun)) {
            save();
            continue;
        }
        // GraceDays is 14.4 minutes: ten minutes late runs at once, twenty minutes late asks
        // first.
        if (now - ScheduleTiming::GraceDays > c->NextRun) {
            if (c->Period == spOnce && c->LastRun != 0)
                continue;
            const int answer = AskOverdue ? AskOverdue(ScheduleTiming::OverdueText(c->Name)) : oaCancel;
            if (i >= count())
                break;
            // The table may have changed during the question, so the pointer is fetched again.
            c = &m_tables.Collections[size_t(i)];
            if (answer == oaUnable) {
                c->Enabled = false;
                continue;
            }
            if (answer == oaCancel) {
                const TDateTime at = ScheduleDate::Now();
                // Postponing is booked like a run made now, so a daily collection comes up a full
                // interval from this moment.
                c->LastRun = at;
                QString note;
                ScheduleTiming::AdvanceSchedule(*c, at, &note);
                if (!note.isEmpty() && Log)
                    Log(note);
                continue;
            }
        }
        c->LastRun = ScheduleDate::Now();
        if (m_tables.Tasks.empty())
            return true;
        const int at = Execute ? Execute(i) : i;
        if (at < 0 || at >= count()) {
            // Deleted while it ran: the scan goes on with what followed it.
            i = std::min(i, count()) - 1;
            continue;
        }
        i = at;
        c = &m_tables.Collections[size_t(i)];
        QString note;
        ScheduleTiming::AdvanceSchedule(*c, ScheduleDate::Now(), &note);
        if (!note.isEmpty() && Log)
            Log(note);
        if (TimesChanged)
            TimesChanged(i);
        if (c->DeleteWhenFinished && DeleteCollection && DeleteCollection(i)) {
            save();
            --i;  // go on with the collection that followed it
            continue;
        }
        save();
    }
    return true;
}
