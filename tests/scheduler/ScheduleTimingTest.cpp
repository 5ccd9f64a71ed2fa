/*
 * Checks when a collection runs next and what a timer tick does with collections that are due. The
 * calculation tests pass their dates straight to ScheduleTiming. The scan tests set a fake clock,
 * add collections to a ScanRig and call Tick, and the rig's callbacks record what the scan asked,
 * ran and saved. Times are day counts, so an hour is written as a fraction: 10.0 / 24 is 10:00.
 */
#include "ScheduleTiming.h"

#include "Clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ScheduleDate::Encode;

// Equal to the millisecond.
void ExpectSameTime(TDateTime got, TDateTime want)
{
    // The tolerance is one millisecond expressed in days. Fractions such as 1.0 / 3 have no exact
    // binary value, so plain equality could fail on rounding alone.
    EXPECT_LT(std::fabs(got - want), 0.5 / 86400000.0 * 2)
        << ScheduleDate::ToDateTime(got).toString(Qt::ISODateWithMs).toStdString() << " want "
        << ScheduleDate::ToDateTime(want).toString(Qt::ISODateWithMs).toStdString();
}

// A last run of 0 means never run. EveryDays keeps its default, and the daily cases that do not
// set it expect steps of one day.
TCollectionInfo Make(int period, TDateTime startDate, TDateTime startTime, TDateTime lastRun = 0)
{
    TCollectionInfo c;
    c.Name = "c";
    c.Period = period;
    c.StartDate = startDate;
    c.StartTime = startTime;
    c.LastRun = lastRun;
    return c;
}

class FakeTime : public ::testing::Test {
protected:
    void SetUp() override { TClock::SetInstance(&clock); }
    // TClock was given only a pointer to the member below, so it must let go before the fixture is
    // destroyed.
    void TearDown() override { TClock::SetInstance(nullptr); }
    void At(int y, int mo, int d, int h, int mi, int s = 0)
    {
        clock.SetNow(QDateTime(QDate(y, mo, d), QTime(h, mi, s)));
    }
    TFakeClock clock;
};

} // namespace

TEST(ScheduleTiming, ComputeNextRunByPeriod)
{
    // These are 06:00 and 08:00.
    const TDateTime six = 0.25, eight = 1.0 / 3;
    struct Case {
        const char* what;
        TCollectionInfo c;
        TDateTime want;
    };
    std::vector<Case> cases;
    cases.push_back({"once", Make(spOnce, Encode(2026, 12, 15), 10.0 / 24), Encode(2026, 12, 15, 10)});
    {
        TCollectionInfo c = Make(spDaily, Encode(2026, 3, 1), eight);
        // Without a last run, the interval counts from the start: 1 March 08:00 plus two days.
        c.EveryDays = 2;
        cases.push_back({"daily, never run: one interval after the start", c, Encode(2026, 3, 3, 8)});
        // After a run, the interval counts from LastRun, so the 2 minutes 30 seconds of delay
        // carry over to the next time.
        c.LastRun = Encode(2026, 3, 3, 8, 2, 30);
        cases.push_back({"daily keeps the time of the last run", c, Encode(2026, 3, 5, 8, 2, 30)});
    }
    {
        TCollectionInfo c = Make(spWeekly, Encode(2026, 12, 14), eight);  // a Monday
        // The search begins on the day after the base, so a Monday start gives the following
        // Monday, the 21st, and not the 14th itself.
        c.WeekDays[2] = true;
        cases.push_back({"weekly Monday from a Monday: the next Monday", c, Encode(2026, 12, 21, 8)});
        c.WeekDays[4] = true;
        c.LastRun = Encode(2026, 12, 21, 10, 30);
        cases.push_back({"weekly Monday and Wednesday after Monday", c, Encode(2026, 12, 23, 10, 30)});
        // The 24th is a Thursday; with no chosen day left that week, the search wraps round to
        // Monday the 28th.
        c.LastRun = Encode(2026, 12, 24, 10, 30);
        cases.push_back({"weekly over the week's end", c, Encode(2026, 12, 28, 10, 30)});
    }
    {
        TCollectionInfo c = Make(spMonthly, Encode(2005, 12, 20), six);
        c.DayOfMonth = 15;
        cases.push_back({"monthly over the year's end", c, Encode(2006, 1, 15, 6)});
        c = Make(spMonthly, Encode(2026, 1, 10), six);
        // The 31st of January still lies ahead of the start on the 10th, yet the result is in
        // February: the month after the base is taken, and the day is then held to that month's
        // length.
        c.DayOfMonth = 31;
        cases.push_back({"monthly day 31 in February: its last day", c, Encode(2026, 2, 28, 6)});
        // The shortened day is not remembered, so March gets its 31st again. Unlike the daily and
        // weekly periods, the time comes from StartTime and not from the last run at 13:05.
        c.LastRun = Encode(2026, 2, 28, 13, 5);
        cases.push_back({"monthly after a run keeps the start time", c, Encode(2026, 3, 31, 6)});
        c = Make(spMonthly, Encode(2024, 1, 5), six);
        c.DayOfMonth = 30;
        cases.push_back({"monthly day 30 in a leap February", c, Encode(2024, 2, 29, 6)});
    }
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // It starts false so that the calculation has to set it; the weekday case below starts
        // from true for the opposite reason.
        bool ok = false;
        ExpectSameTime(ScheduleTiming::ComputeNextRun(k.c, &ok), k.want);
        EXPECT_TRUE(ok);
    }

    // A weekly collection with no weekday has no next run.
    bool ok = true;
    ScheduleTiming::ComputeNextRun(Make(spWeekly, Encode(2026, 12, 14), 0), &ok);
    EXPECT_FALSE(ok);
}

TEST(ScheduleTiming, AdvanceScheduleMovesPastNowOrDisables)
{
    const TDateTime now = Encode(2026, 12, 15, 12);
    // The last run is set to now, as after a run that has just finished. A once collection has no
    // later time, so it gets disabled.
    TCollectionInfo once = Make(spOnce, Encode(2026, 12, 15), 0.4, now);
    ScheduleTiming::AdvanceSchedule(once, now);
    EXPECT_FALSE(once.Enabled);

    TCollectionInfo daily = Make(spDaily, Encode(2026, 12, 1), 0, now);
    // The old due time does not matter: the next one is the last run, noon on the 15th, plus one
    // day.
    daily.NextRun = Encode(2026, 12, 15);
    ScheduleTiming::AdvanceSchedule(daily, now);
    ExpectSameTime(daily.NextRun, Encode(2026, 12, 16, 12));
    EXPECT_TRUE(daily.Enabled);

    // A last run long ago cannot hold the next run in the past for ever.
    TCollectionInfo stale = Make(spDaily, Encode(2000, 1, 1), 0, Encode(2000, 1, 1, 9));
    stale.NextRun = Encode(2000, 1, 2, 9);
    // A single step from the last run would give 2 January 2000, so the steps go on until they
    // pass now. 09:00 on 15 December is already behind noon, which leaves the 16th, still at
    // 09:00.
    ScheduleTiming::AdvanceSchedule(stale, now);
    ExpectSameTime(stale.NextRun, Encode(2026, 12, 16, 9));

    TCollectionInfo noDay = Make(spWeekly, Encode(2026, 12, 1), 0, now);
    QString note;
    ScheduleTiming::AdvanceSchedule(noDay, now, &note);
    EXPECT_FALSE(noDay.Enabled);
    EXPECT_TRUE(note.contains("no day of the week")) << note.toStdString();

    TCollectionInfo stored = noDay;
    // The copy arrives disabled by the call above, so it is enabled again to show that
    // StoreNextRun clears the flag itself.
    stored.Enabled = true;
    note.clear();
    ScheduleTiming::StoreNextRun(stored, &note);
    EXPECT_FALSE(stored.Enabled);
    EXPECT_FALSE(note.isEmpty());
}

namespace {

// A scan wired to records of what it did.
struct ScanRig {
    TScheduleTables tables;
    // The scan works on the rig's own tables, and the callbacks capture this, so a rig must not be
    // copied or moved. The tables are declared first because members are initialised in that
    // order.
    TScheduleScan scan{tables};
    std::vector<int> executed, timesChanged;
    QStringList asked, log;
    std::vector<int> answers;
    int saves = 0;
    bool running = false;
    bool confirmDelete = true;

    ScanRig()
    {
        scan.IsRunning = [this] { return running; };
        scan.AskOverdue = [this](const QString& text) {
            asked.append(text);
            // Answers are used up from the front; once they run out, every further question gets
            // Cancel.
            const int a = answers.empty() ? TScheduleScan::oaCancel : answers.front();
            if (!answers.empty())
                answers.erase(answers.begin());
            return a;
        };
        scan.Execute = [this](int c) {
            executed.push_back(c);
            EXPECT_FALSE(scan.Tick());  // a tick during a run returns at once
            // The index comes back unchanged, as no collection moves during this pretended run.
            return c;
        };
        scan.TimesChanged = [this](int c) { timesChanged.push_back(c); };
        // False stands for a user who refuses the deletion, in which case the tables stay as they
        // are.
        scan.DeleteCollection = [this](int c) {
            if (!confirmDelete)
                return false;
            tables.DeleteCollection(c);
            return true;
        };
        scan.Save = [this] { ++saves; };
        scan.Log = [this](const QString& l) { log.append(l); };
    }
    // The collection is taken by value, so the caller's copy does not receive the computed
    // NextRun.
    int Add(TCollectionInfo c, bool withTask = true)
    {
        ScheduleTiming::StoreNextRun(c);
        tables.Collections.push_back(c);
        const int i = int(tables.Collections.size()) - 1;
        if (withTask) {
            TTaskInfo t;
            t.CollectionIndex = i;
            tables.AddTask(t);
        }
        return i;
    }
};

} // namespace

TEST_F(FakeTime, OnceCollectionRunsInTheGracePeriodWithoutAQuestion)
{
    At(2026, 12, 15, 9, 0);
    ScanRig rig;
    rig.Add(Make(spOnce, Encode(2026, 12, 15), 10.0 / 24));

    At(2026, 12, 15, 9, 59, 59);
    EXPECT_TRUE(rig.scan.Tick());
    EXPECT_TRUE(rig.executed.empty());
    EXPECT_EQ(rig.saves, 1);  // not yet due: saved

    // Fourteen minutes late still runs without a question, while the next test is an hour late and
    // asks; the limit lies between the two.
    At(2026, 12, 15, 10, 14, 0);
    EXPECT_TRUE(rig.scan.Tick());
    EXPECT_EQ(rig.executed, std::vector<int>{0});
    EXPECT_TRUE(rig.asked.isEmpty());
    EXPECT_EQ(rig.timesChanged, std::vector<int>{0});
    EXPECT_FALSE(rig.tables.Collections[0].Enabled);
    // The time of the tick is recorded, not the planned 10:00.
    ExpectSameTime(rig.tables.Collections[0].LastRun, Encode(2026, 12, 15, 10, 14));
    EXPECT_EQ(rig.saves, 2);

    // Disabled now: never examined, never saved.
    At(2026, 12, 16, 10, 0);
    rig.scan.Tick();
    EXPECT_EQ(rig.executed.size(), 1u);
    EXPECT_EQ(rig.saves, 2);
}

TEST_F(FakeTime, OverdueCollectionAsksAndFollowsTheAnswer)
{
    struct Case {
        int answer;
        bool runs;
        bool enabled;
        bool lastRunIsNow;
    };
    // Cancel stamps LastRun although nothing ran, because the next time is counted from it; a once
    // collection has no next time and ends disabled. Unable disables it and leaves LastRun at 0.
    const Case cases[] = {
        {TScheduleScan::oaRun, true, false, true},
        {TScheduleScan::oaUnable, false, false, false},
        {TScheduleScan::oaCancel, false, false, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.answer);
        At(2026, 12, 15, 11, 0);
        ScanRig rig;
        rig.Add(Make(spOnce, Encode(2026, 12, 15), 10.0 / 24));
        rig.answers = {k.answer};
        rig.scan.Tick();
        ASSERT_EQ(rig.asked.size(), 1);
        EXPECT_EQ(rig.asked[0], "The time for execute schedule \"c\" is expire. Click \"Run\" for run it now. "
                                "Click \"Unable\" for unable schedule colection. Click \"Cancel\" for postpone "
                                "to the next run time");
        EXPECT_EQ(!rig.executed.empty(), k.runs);
        EXPECT_EQ(rig.tables.Collections[0].Enabled, k.enabled);
        EXPECT_EQ(rig.tables.Collections[0].LastRun != 0, k.lastRunIsNow);
        // Of the three answers, only Run leads to a save within this tick.
        EXPECT_EQ(rig.saves, k.runs ? 1 : 0);
    }

    // A once collection that ran before is passed over silently.
    At(2026, 12, 15, 11, 0);
    ScanRig rig;
    // The due time is still 10:00 on the 15th, an hour ago, so only the earlier last run keeps the
    // question away.
    TCollectionInfo c = Make(spOnce, Encode(2026, 12, 15), 10.0 / 24, Encode(2026, 12, 14));
    rig.Add(c);
    rig.scan.Tick();
    EXPECT_TRUE(rig.asked.isEmpty());
    EXPECT_TRUE(rig.executed.empty());
}

TEST_F(FakeTime, CancelPostponesADailyCollectionToItsNextRun)
{
    At(2026, 3, 10, 9, 0);
    ScanRig rig;
    TCollectionInfo c = Make(spDaily, Encode(2026, 3, 1), 1.0 / 3);
    c.EveryDays = 2;
    rig.Add(c);  // next run 3 March 08:00, a week ago
    rig.scan.Tick();
    EXPECT_EQ(rig.asked.size(), 1);
    EXPECT_TRUE(rig.tables.Collections[0].Enabled);
    // Cancel counts from the moment of the answer, 10 March 09:00 plus two days, so the hour moves
    // from 08:00 to 09:00.
    ExpectSameTime(rig.tables.Collections[0].NextRun, Encode(2026, 3, 12, 9));
}

TEST_F(FakeTime, TicksDoNothingWhileARunHoldsTheClient)
{
    At(2026, 12, 15, 10, 1);
    ScanRig rig;
    rig.Add(Make(spOnce, Encode(2026, 12, 15), 10.0 / 24));
    rig.running = true;
    EXPECT_FALSE(rig.scan.Tick());
    EXPECT_TRUE(rig.executed.empty());
    EXPECT_EQ(rig.saves, 0);
    rig.running = false;
    // The refused tick changed nothing, so the collection is still due and runs now.
    EXPECT_TRUE(rig.scan.Tick());
    EXPECT_EQ(rig.executed.size(), 1u);
}

TEST_F(FakeTime, EmptyTaskTableEndsTheScanAfterSettingTheLastRun)
{
    At(2026, 12, 15, 10, 1);
    ScanRig rig;
    rig.Add(Make(spOnce, Encode(2026, 12, 15), 10.0 / 24), false);
    // This one is over an hour late and would raise a question if the scan got to it.
    rig.Add(Make(spOnce, Encode(2026, 12, 15), 9.0 / 24), false);
    rig.scan.Tick();
    EXPECT_TRUE(rig.executed.empty());
    // LastRun is set before the task table is looked at, so it changes even though nothing runs,
    // while the collection stays enabled and unsaved.
    ExpectSameTime(rig.tables.Collections[0].LastRun, Encode(2026, 12, 15, 10, 1));
    EXPECT_EQ(rig.tables.Collections[1].LastRun, 0);  // never reached
    EXPECT_TRUE(rig.tables.Collections[0].Enabled);
    EXPECT_EQ(rig.saves, 0);
    // The early end must clear the busy state too. That state turns away the nested tick in the
    // rig's Execute, and left set it would block later ticks.
    EXPECT_FALSE(rig.scan.Busy());
}

TEST_F(FakeTime, DeleteWhenFinishedGoesOnWithTheNextCollection)
{
    At(2026, 12, 15, 10, 5);
    for (bool confirm : {true, false}) {
        SCOPED_TRACE(confirm);
        ScanRig rig;
        rig.confirmDelete = confirm;
        TCollectionInfo a = Make(spOnce, Encode(2026, 12, 15), 10.0 / 24);
        a.Name = "a";
        a.DeleteWhenFinished = true;
        // The second collection is equally due, so one tick has to deal with both.
        TCollectionInfo b = a;
        b.Name = "b";
        b.DeleteWhenFinished = false;
        rig.Add(a);
        rig.Add(b);
        rig.scan.Tick();
        // After a deletion the scan must look at the same index again; stepping on to 1 would pass
        // over b.
        if (confirm) {
            EXPECT_EQ(rig.executed, (std::vector<int>{0, 0}));  // b moved up to index 0
            ASSERT_EQ(rig.tables.Collections.size(), 1u);
            EXPECT_EQ(rig.tables.Collections[0].Name, "b");
            // The first collection's task went with it, and the one left belongs to b.
            EXPECT_EQ(rig.tables.Tasks.size(), 1u);
        } else {
            EXPECT_EQ(rig.executed, (std::vector<int>{0, 1}));
            EXPECT_EQ(rig.tables.Collections.size(), 2u);
        }
        // Each collection that ran brings one save, whether or not the deletion was confirmed.
        EXPECT_EQ(rig.saves, 2);
    }
}
