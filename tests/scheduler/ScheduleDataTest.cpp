/*
 * Checks the schedule's data layer: day-count dates, the fixed-size binary layout of the tables,
 * recovery from damaged bytes, the index rules of tasks and the server list text. Collection, Task
 * and Sample build known tables. The tests pass them through ScheduleFile::Format and read the
 * bytes back, either at literal offsets with I32, F64 and Text or as tables with
 * ScheduleFile::Parse. SetI32 goes the other way and plants one bad value in good bytes. The
 * offsets and record sizes are written out here, so a layout change fails even when Format and
 * Parse still agree with each other.
 */
#include "ScheduleData.h"

#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>

namespace {

// LastRun, NextRun and StartDate all differ, so date fields stored in each other's place show up
// in the offset checks.
TCollectionInfo Collection(const QString& name, int period = spDaily)
{
    TCollectionInfo c;
    c.Name = name;
    // Unescaped, the first entry is Web\Main\\MyISP, with a dial-up name after the double
    // backslash; the second entry has none.
    c.Servers = "Web\\Main\\\\MyISP;Backup\\Mirror;";
    c.LastRun = ScheduleDate::Encode(2026, 3, 1, 8, 2, 30);
    c.NextRun = ScheduleDate::Encode(2026, 3, 3, 8, 2, 30);
    c.Enabled = true;
    c.DeleteWhenFinished = true;
    c.Period = period;
    c.StartDate = ScheduleDate::Encode(2026, 2, 27);
    c.StartTime = 0.5;
    c.DayOfMonth = 31;
    // Weekdays are numbered from 1 for Sunday, so these are Monday and Saturday.
    c.WeekDays[2] = true;
    c.WeekDays[7] = true;
    c.EveryDays = 2;
    return c;
}

// Order is not set here, because AddTask numbers the task within its collection.
TTaskInfo Task(int collection, int action, const QStringList& files)
{
    TTaskInfo t;
    t.Action = action;
    t.RemoteFolder = "/pub/www";
    t.LocalFolder = "/home/u/site";
    t.Overwrite = true;
    t.Files = files;
    t.CollectionIndex = collection;
    return t;
}

// The tasks belong to collections 0, 2, 0 and 1 in turn, so a task's place in the table differs
// from its place in its collection: tasks 0 and 2 are the first and second of collection 0.
TScheduleTables Sample()
{
    TScheduleTables s;
    s.Collections = {Collection("Nightly"), Collection("Weekly", spWeekly), Collection("Monthly", spMonthly)};
    s.AddTask(Task(0, taDownload, {"index.htm", "img"}));
    s.AddTask(Task(2, taRename, {"index.htm=>index.old"}));
    s.AddTask(Task(0, taDelete, {"old.zip"}));
    s.AddTask(Task(1, taUpload, {}));
    return s;
}

// The caller must keep at + 4 within the array, since nothing is checked here.
qint32 I32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<qint32>(b.constData() + at); }
double F64(const QByteArray& b, qsizetype at)
{
    // The bits travel through an integer so that the byte order is converted first. Casting the
    // pointer to double would also break alignment: a record starting at 4 puts its first double
    // at 516, which is no multiple of 8.
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + at);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}
// The offset must be that of the length byte, which precedes the characters.
QString Text(const QByteArray& b, qsizetype at) { return ScheduleFile::FieldText(b.constData() + at); }

// Calling data() detaches the array, so a copy can be changed without touching the bytes it was
// copied from.
void SetI32(QByteArray& b, qsizetype at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }

} // namespace

TEST(ScheduleDate, EncodingFollowsTheDayCountFrom1899)
{
    // Day 0 is 30 December 1899, which makes 1 January 1900 day 2.
    EXPECT_EQ(ScheduleDate::Encode(1899, 12, 30), 0.0);
    EXPECT_EQ(ScheduleDate::Encode(1900, 1, 1), 2.0);
    // The fraction is the part of the day gone by: 18 / 24 = 0.75, which a double holds exactly,
    // so plain equality works.
    EXPECT_EQ(ScheduleDate::Encode(2000, 1, 1, 18), 36526.75);
    EXPECT_EQ(ScheduleDate::ToDateTime(36526.75), QDateTime(QDate(2000, 1, 1), QTime(18, 0)));
    EXPECT_EQ(ScheduleDate::DayOfWeek(0), 7);                                   // Saturday
    EXPECT_EQ(ScheduleDate::DayOfWeek(ScheduleDate::Encode(2026, 12, 13)), 1);  // Sunday
    // Four tenths of a second are added and must vanish completely; the result has to equal the
    // encoded second bit for bit.
    EXPECT_EQ(ScheduleDate::WholeSeconds(ScheduleDate::Encode(2026, 1, 2, 3, 4, 5) + 0.4 / 86400),
              ScheduleDate::Encode(2026, 1, 2, 3, 4, 5));
    // Midnight shows the date alone.
    EXPECT_FALSE(ScheduleDate::Text(ScheduleDate::Encode(2026, 1, 2)).contains(':'));
    EXPECT_TRUE(ScheduleDate::Text(ScheduleDate::Encode(2026, 1, 2, 3, 4, 5)).contains("4"));
}

TEST(ScheduleFile, EmptyTablesAreTwoZeroCounts)
{
    EXPECT_EQ(ScheduleFile::Format({}), QByteArray(8, '\0'));
    // No bytes at all count as an empty schedule, whereas the three-byte file in the damage test
    // is reported.
    const auto r = ScheduleFile::Parse(QByteArray());
    EXPECT_FALSE(r.Damaged);
    EXPECT_TRUE(r.Tables.Collections.empty());
}

TEST(ScheduleFile, RoundTripKeepsEveryField)
{
    const TScheduleTables s = Sample();
    const QByteArray bytes = ScheduleFile::Format(s);
    // Two 4-byte counts plus fixed-size records: 8 + 1704 + 264272 = 265984 bytes, however many
    // files a task lists.
    ASSERT_EQ(bytes.size(), 8 + 568 * 3 + 66068 * 4);
    const auto r = ScheduleFile::Parse(bytes);
    EXPECT_FALSE(r.Damaged) << r.Problems.join("\n").toStdString();
    EXPECT_EQ(r.Tables, s);
    // Formatting again would also reveal a field that Parse loses and the table comparison
    // overlooks.
    EXPECT_EQ(ScheduleFile::Format(r.Tables), bytes);
}

TEST(ScheduleFile, CollectionFieldsLieAtTheirOffsets)
{
    TScheduleTables s;
    s.Collections = {Collection("Nightly")};
    const TCollectionInfo& c = s.Collections[0];
    const QByteArray b = ScheduleFile::Format(s);
    const qsizetype r = 4;  // the record follows the count
    EXPECT_EQ(I32(b, 0), 1);
    EXPECT_EQ(Text(b, r + 0), "Nightly");
    EXPECT_EQ(quint8(b[r + 0]), 7);
    EXPECT_EQ(Text(b, r + 256), c.Servers);
    EXPECT_EQ(F64(b, r + 512), c.LastRun);
    EXPECT_EQ(F64(b, r + 520), c.NextRun);
    EXPECT_EQ(b[r + 528], 1);
    EXPECT_EQ(b[r + 529], 1);
    // The two flags end at 529; two bytes are skipped so that this integer starts on a multiple of
    // 4.
    EXPECT_EQ(I32(b, r + 532), spDaily);
    EXPECT_EQ(F64(b, r + 536), c.StartDate);
    EXPECT_EQ(F64(b, r + 544), 0.5);
    EXPECT_EQ(I32(b, r + 552), 31);
    // Day d is stored at byte d - 1, so days 2 and 7 set bytes 1 and 6. The eighth byte fills the
    // gap up to 564.
    EXPECT_EQ(b.mid(r + 556, 8), QByteArray("\0\1\0\0\0\0\1\0", 8));  // Monday, Saturday, padding
    EXPECT_EQ(I32(b, r + 564), 2);
    EXPECT_EQ(I32(b, r + 568), 0);  // no tasks
    // Unused bytes of a text are zeros.
    EXPECT_EQ(b.mid(r + 1 + 7, 256 - 8), QByteArray(256 - 8, '\0'));
}

TEST(ScheduleFile, TaskFieldsLieAtTheirOffsets)
{
    TScheduleTables s;
    s.Collections = {Collection("a"), Collection("b")};
    s.AddTask(Task(1, taRename, {"index.htm=>index.old", "b=>c"}));
    const QByteArray b = ScheduleFile::Format(s);
    // Here 4 + 1136 + 4 = 1144: the tasks follow both collections and their own count.
    const qsizetype r = 4 + 568 * 2 + 4;
    EXPECT_EQ(I32(b, r - 4), 1);
    EXPECT_EQ(I32(b, r + 0), taRename);
    EXPECT_EQ(I32(b, r + 4), 1);
    EXPECT_EQ(Text(b, r + 8), "/pub/www");
    EXPECT_EQ(Text(b, r + 264), "/home/u/site");
    EXPECT_EQ(b[r + 520], 1);
    // The names start right after the flag at 520, unaligned, in slots of 256 bytes each.
    EXPECT_EQ(Text(b, r + 521), "index.htm=>index.old");
    EXPECT_EQ(Text(b, r + 521 + 256), "b=>c");
    EXPECT_EQ(quint8(b[r + 521 + 512]), 0);
    // The 256 slots end at 521 + 65536 = 66057, and three bytes of padding bring the count to
    // 66060.
    EXPECT_EQ(I32(b, r + 66060), 2);
    EXPECT_EQ(I32(b, r + 66064), 1);
    EXPECT_EQ(b.size(), r + 66068);
}

TEST(ScheduleFile, TextsAreCutAt255BytesOnACharacterBoundary)
{
    // Here chars counts UTF-16 units kept, while bytes is the expected length byte.
    struct Case {
        QString in;
        qsizetype chars;
        int bytes;
    };
    // A byte that is not valid UTF-8 is carried as 0xDC00 plus its value and must come back as
    // that single byte.
    const QString raw = QString(QChar(0xDC80 + 0x7F)) + QChar(0xDCFF);  // bytes 0xFF 0xFF, not UTF-8
    // One length byte allows 255 bytes, and a character that would cross the limit is left out
    // whole. For the emoji, 1 + 63 * 4 = 253 bytes fit and a 64th would need 257; each takes two
    // UTF-16 units, so 127 units remain.
    const Case cases[] = {
        {QString(300, 'x'), 255, 255},
        {QString(200, QChar(0x00E9)), 127, 254},        // two bytes each
        {QString("x") + QString(200, QChar(0x00E9)), 128, 255},
        {QString(100, QChar(0x20AC)), 85, 255},         // three bytes each
        {QString("a") + QString::fromUcs4(U"\U0001F600") .repeated(70), 1 + 63 * 2, 253},  // four bytes each
        {raw, 2, 2},
    };
    for (const Case& c : cases) {
        const QByteArray f = ScheduleFile::TextField(c.in);
        ASSERT_EQ(f.size(), 256);
        EXPECT_EQ(quint8(f[0]), c.bytes) << c.in.left(3).toStdString();
        const QString back = ScheduleFile::FieldText(f.constData());
        EXPECT_EQ(back.size(), c.chars);
        EXPECT_EQ(back, c.in.left(c.chars));
    }
}

TEST(ScheduleFile, DamagedFilesKeepTheWholeValidRecords)
{
    const QByteArray good = ScheduleFile::Format(Sample());
    // The count lies at 4 + 1704 = 1708 and the first task at 1712.
    const qsizetype tasksAt = 4 + 568 * 3;  // the count of tasks
    const qsizetype task0 = tasksAt + 4;
    struct Case {
        const char* what;
        QByteArray bytes;
        int collections;
        int tasks;
    };
    // Each case starts from a fresh copy, so it carries a single fault.
    const auto edit = [&](auto change) {
        QByteArray b = good;
        change(b);
        return b;
    };
    // The tasks start where the collections end, so a wrong collection count costs every task. A
    // cut keeps the whole records before it, and a bad field drops its own record only. Dropping a
    // collection takes its tasks along: period 9 hits collection 1 and its single task, leaving 2
    // and 3, while 0 days hits collection 0 and its two tasks, leaving 2 and 2. Trailing bytes
    // lose nothing but are still reported.
    const Case cases[] = {
        {"three bytes", good.left(3), 0, 0},
        {"negative collection count", edit([](QByteArray& b) { SetI32(b, 0, -5); }), 0, 0},
        {"huge collection count", edit([](QByteArray& b) { SetI32(b, 0, 0x7fffffff); }), 3, 0},
        {"cut inside the second collection", good.left(4 + 568 + 100), 1, 0},
        {"task count missing", good.left(tasksAt + 2), 3, 0},
        {"negative task count", edit([&](QByteArray& b) { SetI32(b, tasksAt, -1); }), 3, 0},
        {"cut inside the third task", good.left(task0 + 66068 * 2 + 10), 3, 2},
        {"file count 300", edit([&](QByteArray& b) { SetI32(b, task0 + 66060, 300); }), 3, 3},
        {"file count -1", edit([&](QByteArray& b) { SetI32(b, task0 + 66060, -1); }), 3, 3},
        {"collection index 7", edit([&](QByteArray& b) { SetI32(b, task0 + 66068 + 66064, 7); }), 3, 3},
        {"collection index -1", edit([&](QByteArray& b) { SetI32(b, task0 + 66064, -1); }), 3, 3},
        {"action 9", edit([&](QByteArray& b) { SetI32(b, task0, 9); }), 3, 3},
        {"period 9 drops the collection and its task",
         edit([](QByteArray& b) { SetI32(b, 4 + 568 + 532, 9); }), 2, 3},
        {"every 0 days", edit([](QByteArray& b) { SetI32(b, 4 + 564, 0); }), 2, 2},
        {"trailing bytes", good + QByteArray(5, 'x'), 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = ScheduleFile::Parse(c.bytes);
        EXPECT_TRUE(r.Damaged);
        EXPECT_FALSE(r.Problems.isEmpty());
        EXPECT_EQ(int(r.Tables.Collections.size()), c.collections);
        EXPECT_EQ(int(r.Tables.Tasks.size()), c.tasks);
        // What is kept holds the invariants: indices in range, order numbers 1..n.
        for (int ci = 0; ci < int(r.Tables.Collections.size()); ++ci) {
            // Numbers must close up after a loss: when task 0 is dropped, the other task of
            // collection 0 goes from order 2 to 1.
            int n = 0;
            for (int ti : r.Tables.RunOrder(ci))
                EXPECT_EQ(r.Tables.Tasks[size_t(ti)].Order, ++n);
        }
        for (const TTaskInfo& t : r.Tables.Tasks) {
            EXPECT_GE(t.CollectionIndex, 0);
            EXPECT_LT(t.CollectionIndex, int(r.Tables.Collections.size()));
        }
    }
    // A dropped collection's followers keep their tasks under the right collection.
    const auto r = ScheduleFile::Parse(edit([](QByteArray& b) { SetI32(b, 4 + 568 + 532, 9); }));
    ASSERT_EQ(r.Tables.Collections.size(), 2u);
    EXPECT_EQ(r.Tables.Collections[1].Name, "Monthly");
    // Monthly was collection 2 in the file, so its task's stored index has to drop to 1 with it.
    ASSERT_EQ(r.Tables.TasksOf(1).size(), 1u);
    EXPECT_EQ(r.Tables.Tasks[size_t(r.Tables.TasksOf(1)[0])].Files, QStringList{"index.htm=>index.old"});
}

TEST(ScheduleFile, LoadKeepsACopyOfADamagedFileAndSaveIsAtomic)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("schedule.dat");
    EXPECT_TRUE(ScheduleFile::Load(path).Tables.Collections.empty());  // missing: empty

    // The cut leaves the count, two whole collections and seven bytes of the third.
    const QByteArray damaged = ScheduleFile::Format(Sample()).left(4 + 568 * 2 + 7);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(damaged);
    // Closing flushes the buffered bytes, so Load sees the whole content.
    f.close();

    auto r = ScheduleFile::Load(path);
    EXPECT_TRUE(r.Damaged);
    EXPECT_EQ(r.Tables.Collections.size(), 2u);
    // Load makes the copy itself, before any save, and its last message names it.
    EXPECT_TRUE(r.Problems.last().contains("schedule.dat.damaged"));
    ASSERT_TRUE(ScheduleFile::Save(path, r.Tables));
    QFile copy(path + ".damaged");
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), damaged);
    // The saved file is whole again and loads cleanly.
    r = ScheduleFile::Load(path);
    EXPECT_FALSE(r.Damaged);
    EXPECT_EQ(r.Tables.Collections.size(), 2u);

    // A second damaged load does not overwrite the first copy.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("xyz");
    f.close();
    r = ScheduleFile::Load(path);
    EXPECT_TRUE(QFile::exists(path + ".damaged.1"));
    // The schedule and its two copies; a temporary file left behind by Save would be a fourth.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST(ScheduleTables, DeletingAndMovingKeepIndicesAndOrderNumbers)
{
    TScheduleTables s = Sample();
    // Collection 0 has tasks 0 (order 1) and 2 (order 2).
    EXPECT_EQ(s.Tasks[2].Order, 2);
    // A move exchanges order numbers and leaves the tasks where they are in the table, so index 2
    // stays valid afterwards. RunOrder then lists indices by order number.
    EXPECT_TRUE(s.MoveTask(2, true));
    EXPECT_EQ(s.Tasks[2].Order, 1);
    EXPECT_EQ(s.Tasks[0].Order, 2);
    EXPECT_EQ(s.RunOrder(0), (std::vector<int>{2, 0}));
    EXPECT_FALSE(s.MoveTask(2, true));   // already first
    EXPECT_FALSE(s.MoveTask(0, false));  // already last

    s.DeleteTask(2);
    ASSERT_EQ(s.TasksOf(0).size(), 1u);
    EXPECT_EQ(s.Tasks[size_t(s.TasksOf(0)[0])].Order, 1);

    // Deleting the second of three collections moves the third's tasks to index 1.
    s.DeleteCollection(1);
    ASSERT_EQ(s.Collections.size(), 2u);
    EXPECT_EQ(s.Collections[1].Name, "Monthly");
    ASSERT_EQ(s.TasksOf(1).size(), 1u);
    EXPECT_EQ(s.Tasks[size_t(s.TasksOf(1)[0])].Action, taRename);
    // Of four tasks, one was deleted directly and Weekly's upload went with its collection.
    EXPECT_EQ(s.Tasks.size(), 2u);
}

TEST(ServerList, EntriesWithAndWithoutDialling)
{
    struct Case {
        QString text;
        std::vector<TServerListEntry> entries;
        QStringList bad;
    };
    // Empty pieces between semicolons are skipped silently. A piece lacking a group, a server or
    // the backslash goes to the bad list unchanged, and the entries after it are still read.
    const Case cases[] = {
        {"Web\\Main\\\\MyISP;Backup\\Mirror;", {{"Web", "Main", "MyISP"}, {"Backup", "Mirror", ""}}, {}},
        {"Web\\Main", {{"Web", "Main", ""}}, {}},
        {"", {}, {}},
        {";;Web\\Main;;", {{"Web", "Main", ""}}, {}},
        {"NoSlash;\\Server;Group\\;Web\\Main", {{"Web", "Main", ""}}, {"NoSlash", "\\Server", "Group\\"}},
    };
    for (const Case& c : cases) {
        QStringList bad;
        EXPECT_EQ(ServerList::Parse(c.text, &bad), c.entries) << c.text.toStdString();
        EXPECT_EQ(bad, c.bad);
    }
    // The closing semicolon is added only when it is not there yet.
    EXPECT_EQ(ServerList::Completed("Web\\Main"), "Web\\Main;");
    EXPECT_EQ(ServerList::Completed("Web\\Main;"), "Web\\Main;");
    EXPECT_EQ(ServerList::EntryText({"Web", "Main", "MyISP"}), "Web\\Main\\\\MyISP;");
}
