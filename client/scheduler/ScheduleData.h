#pragma once

// The scheduler's data as plain classes: the collection and task records, the
// two tables with the operations that keep their invariants, the server list
// text, and the binary file schedule.dat. No windows here.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <vector>

enum TSchedulePeriod { spOnce, spDaily, spWeekly, spMonthly };
enum TTaskAction { taDownload, taUpload, taDelete, taRename };

// Date-times are days since 30 December 1899 00:00 local time; the fraction
// is the time of day.
using TDateTime = double;

namespace ScheduleDate {
TDateTime FromDateTime(const QDateTime& dt);
QDateTime ToDateTime(TDateTime v);
// Now from the program's clock.
TDateTime Now();
TDateTime Encode(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
// The whole-day part and the time-of-day part.
TDateTime DatePart(TDateTime v);
TDateTime TimePart(TDateTime v);
// 1 Sunday .. 7 Saturday.
int DayOfWeek(TDateTime v);
// Cut to whole seconds (what a value keeps after passing through its text).
TDateTime WholeSeconds(TDateTime v);
// The list text: the short date, then the long time unless it is midnight.
QString Text(TDateTime v);
// The "Last run time" text: "never" for a collection that never ran.
QString LastRunText(TDateTime v);
} // namespace ScheduleDate

struct TCollectionInfo {
    QString Name;
    QString Servers;
    TDateTime LastRun = 0;
    TDateTime NextRun = 0;
    bool Enabled = true;
    bool DeleteWhenFinished = false;
    int Period = spOnce;
    TDateTime StartDate = 0;
    TDateTime StartTime = 0;
    int DayOfMonth = 1;
    // Index 1 Sunday .. 7 Saturday; index 0 unused.
    std::array<bool, 8> WeekDays{};
    int EveryDays = 1;

    bool operator==(const TCollectionInfo&) const = default;
};

struct TTaskInfo {
    static constexpr int MaxFiles = 256;

    int Action = taDownload;
    int Order = 1;
    QString RemoteFolder;
    QString LocalFolder;
    bool Overwrite = false;
    // At most MaxFiles entries; FileCount in the file is Files.size().
    QStringList Files;
    int CollectionIndex = 0;

    int FileCount() const { return int(Files.size()); }
    bool operator==(const TTaskInfo&) const = default;
};

// The action names the task list and the dialogs show.
QString TaskActionText(int action);

// One entry of a collection's server list: "group\server" or
// "group\server\\dialup", each ended by ";".
struct TServerListEntry {
    QString Group;
    QString Server;
    QString Dialup;  // empty: no dialling

    bool operator==(const TServerListEntry&) const = default;
};

namespace ServerList {
// A list whose last character is not ";" gets one appended.
QString Completed(const QString& servers);
// The entries of a list; an entry without a backslash between a group and a
// server name is reported in `bad` and left out; empty entries are skipped.
std::vector<TServerListEntry> Parse(const QString& servers, QStringList* bad = nullptr);
QString EntryText(const TServerListEntry& e);
} // namespace ServerList

// The collection table and the task table with their invariants: a
// collection's tasks are numbered 1..n, and every task's CollectionIndex
// names its collection's position.
class TScheduleTables {
public:
    std::vector<TCollectionInfo> Collections;
    std::vector<TTaskInfo> Tasks;

    // Indices into Tasks of one collection's tasks, in task-table order.
    std::vector<int> TasksOf(int collection) const;
    // The same, in the order they run (by order number).
    std::vector<int> RunOrder(int collection) const;
    // Appends a task to its collection with the next order number; returns its index.
    int AddTask(TTaskInfo task);
    // Removes a task; the order numbers above it move down by one.
    void DeleteTask(int index);
    // Removes a collection with its tasks; later collections' tasks follow their collection.
    void DeleteCollection(int index);
    // Swaps the task's order number with the task numbered one below (up) or
    // one above (down); false when there is none.
    bool MoveTask(int index, bool up);
    // Renumbers every collection's tasks 1..n keeping their relative order.
    void Renumber();

    bool operator==(const TScheduleTables&) const = default;
};

// schedule.dat: little-endian, no header; the count of collections, the
// collections (568 bytes each), the count of tasks, the tasks (66068 bytes each).
class ScheduleFile {
public:
    static constexpr int CollectionSize = 568;
    static constexpr int TaskSize = 66068;

    struct ReadResult {
        TScheduleTables Tables;
        bool Damaged = false;
        QStringList Problems;  // one line per fault found
    };

    static QByteArray Format(const TScheduleTables& tables);
    // Any input gives tables: the records that are whole and valid are kept,
    // the rest is reported in Problems.
    static ReadResult Parse(const QByteArray& bytes);

    // A missing file gives empty tables. A damaged file is copied beside
    // itself ("schedule.dat.damaged", numbered when taken) before anything can
    // overwrite it; the copy's name ends Problems.
    static ReadResult Load(const QString& path);
    // Replaces the file whole and safely; false on failure.
    static bool Save(const QString& path, const TScheduleTables& tables);
    static QString DefaultPath();

    // A text as a fixed 256-byte field: a length byte and at most 255 bytes,
    // cut at a character boundary.
    static QByteArray TextField(const QString& text);
    static QString FieldText(const char* field);
    // The text a field keeps of `text`.
    static QString Cut(const QString& text);
};
