#pragma once

// When collections run: the next-run rule, the step past the present after a
// run, and the scan the main window's schedule timer makes. Plain code on the
// program's clock, driven by tests with a fake clock.

#include "ScheduleData.h"

#include <functional>

namespace ScheduleTiming {
// A collection whose next run lies in the past by no more than this runs
// without a question.
constexpr double GraceDays = 0.01;

// The next run of a collection from its fields. A weekly collection with no
// weekday set has none: `ok` becomes false and the result is its base.
TDateTime ComputeNextRun(const TCollectionInfo& c, bool* ok = nullptr);

// After a run: a "Once" collection is disabled; any other moves its NextRun
// past `now`. A weekly collection without a weekday is disabled and a line
// for the log is put in `note`.
void AdvanceSchedule(TCollectionInfo& c, TDateTime now, QString* note = nullptr);

// Storing a collection (from its dialog or the file): NextRun anew; a weekly
// collection without a weekday is disabled with a note.
void StoreNextRun(TCollectionInfo& c, QString* note = nullptr);

QString OverdueText(const QString& name);
} // namespace ScheduleTiming

// One scan over the collection table, as the schedule timer runs it. What it
// needs of the program comes through the hooks.
class TScheduleScan {
public:
    enum TOverdueAnswer { oaRun = 1, oaCancel = 2, oaUnable = 3 };

    explicit TScheduleScan(TScheduleTables& tables) : m_tables(tables) {}

    // True while a run holds the execution client connected.
    std::function<bool()> IsRunning;
    // The overdue question; returns an TOverdueAnswer (closing it is oaCancel).
    std::function<int(const QString& text)> AskOverdue;
    // Runs the collection's tasks; returns the collection's position after
    // the run (the tables may change while it runs), -1 when it was deleted
    // meanwhile.
    std::function<int(int collection)> Execute;
    // After a run: the two time columns of its row.
    std::function<void(int collection)> TimesChanged;
    // The delete-collection command with its confirmation; true when it is gone.
    std::function<bool(int collection)> DeleteCollection;
    std::function<void()> Save;
    std::function<void(const QString& line)> Log;

    // One tick; false when it returned at once (busy or a run in progress).
    bool Tick();
    bool Busy() const { return m_busy; }

private:
    TScheduleTables& m_tables;
    bool m_busy = false;
};
