/*
 * Turns date-times into day numbers and back, splits server list text, keeps the order numbers and
 * collection indices of the tables in step, and moves the tables to and from their binary form.
 * Saving runs through Format, which builds one fixed-size record per collection and task; loading
 * runs through Parse, which reads the same offsets, drops bad records and renumbers the tasks that
 * are left. The writing and the reading functions share no offset constants, so a change to a
 * field's place must be made in both. Text passes through TextField and FieldText in both
 * directions, and Cut joins the two so that a dialog can store what a reload would give back.
 */
#include "ScheduleData.h"

#include "Clock.h"
#include "NameCodec.h"
#include "ProgramFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
} // namespace

namespace ScheduleDate {

// Counts whole days from the local date and takes the fraction from the wall-clock time, so 1
// January 1900 06:00 becomes 2.25.
TDateTime FromDateTime(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const double days = double(kEpoch.daysTo(local.date()));
    return days + local.time().msecsSinceStartOfDay() / kMsPerDay;
}

QDateTime ToDateTime(TDateTime v)
{
    // Converting NaN or infinity to an integer below would be undefined, so such a value becomes
    // an invalid QDateTime, which callers test with isValid().
    if (!std::isfinite(v))
        return {};
    // Rounding down, not toward zero, keeps the time of day positive before day 0: -1.25 is day -2
    // plus 0.75, that is 28 December 1899 18:00.
    const double day = std::floor(v);
    qint64 ms = qint64(std::llround((v - day) * kMsPerDay));
    QDate date = kEpoch.addDays(qint64(day));
    // A fraction just under 1 can round up to a full 86400000 ms, which is no valid QTime; it is
    // carried over to midnight of the next day.
    if (ms >= qint64(kMsPerDay)) {
        date = date.addDays(1);
        ms = 0;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime Now() { return FromDateTime(TClock::Instance().Now()); }

TDateTime Encode(int year, int month, int day, int hour, int minute, int second)
{
    return FromDateTime(QDateTime(QDate(year, month, day), QTime(hour, minute, second)));
}

TDateTime DatePart(TDateTime v) { return std::floor(v); }
TDateTime TimePart(TDateTime v) { return v - std::floor(v); }

int DayOfWeek(TDateTime v)
{
    // Day 0 (30 December 1899) was a Saturday.
    const qint64 day = qint64(std::floor(v));
    // The remainder is negative for days before day 0, hence the + 7; the + 6 then puts day 0 on
    // 7. Day 1 gives (1 + 7 + 6) % 7 + 1 = 1, a Sunday, and day -1 gives 6, a Friday.
    return int(((day % 7) + 7 + 6) % 7) + 1;
}

TDateTime WholeSeconds(TDateTime v)
{
    // ToDateTime rounds to the nearest millisecond first, so a value a hair below a whole second
    // is not cut down to the second before.
    const QDateTime dt = ToDateTime(v);
    if (!dt.isValid())
        return 0;
    return FromDateTime(QDateTime(dt.date(), QTime(dt.time().hour(), dt.time().minute(), dt.time().second())));
}

// A value that is not finite gives an empty text. Midnight is tested after rounding to
// milliseconds, so a tiny error in the fraction does not make a time appear.
QString Text(TDateTime v)
{
    const QDateTime dt = ToDateTime(v);
    if (!dt.isValid())
        return QString();
    const QLocale locale;
    QString text = locale.toString(dt.date(), QLocale::ShortFormat);
    if (dt.time() != QTime(0, 0))
        text += " " + locale.toString(dt.time(), QLocale::LongFormat);
    return text;
}

// Only an exact 0 counts as never run, so code that rewrites LastRun has to keep that 0 intact.
QString LastRunText(TDateTime v) { return v == 0 ? QStringLiteral("never") : Text(v); }

} // namespace ScheduleDate

QString TaskActionText(int action)
{
    switch (action) {
    case taDownload: return "Download";
    case taUpload: return "Upload";
    case taDelete: return "Delete";
    case taRename: return "Rename";
    }
    // An action outside the enumeration has an empty name.
    return QString();
}

// ---------------------------------------------------------------- server list

namespace ServerList {

QString Completed(const QString& servers)
{
    // An empty list stays empty instead of turning into a lone ";".
    if (servers.isEmpty() || servers.endsWith(';'))
        return servers;
    return servers + ';';
}

std::vector<TServerListEntry> Parse(const QString& servers, QStringList* bad)
{
    std::vector<TServerListEntry> out;
    for (const QString& item : Completed(servers).split(';')) {
        if (item.isEmpty())
            continue;
        QString rest = item;
        TServerListEntry e;
        // The dial-up part goes first, so that it cannot end up in the server name. In
        // "main\web1\\isp" the double backslash is at 9: "isp" is the dial-up name and "main\web1"
        // is left to split at 4.
        const int dial = int(rest.indexOf("\\\\"));
        if (dial >= 0) {
            e.Dialup = rest.mid(dial + 2);
            rest = rest.left(dial);
        }
        const int slash = int(rest.indexOf('\\'));
        // Refuses an entry with no backslash, with an empty group (position 0) or with an empty
        // server (backslash last). `bad` receives the entry whole, dial-up part included, and may
        // be null.
        if (slash <= 0 || slash == rest.size() - 1) {
            if (bad)
                bad->append(item);
            continue;
        }
        e.Group = rest.left(slash);
        e.Server = rest.mid(slash + 1);
        out.push_back(e);
    }
    return out;
}

// The reverse of Parse for one entry; texts joined one after another form a list that Parse can
// split again.
QString EntryText(const TServerListEntry& e)
{
    QString text = e.Group + '\\' + e.Server;
    if (!e.Dialup.isEmpty())
        text += "\\\\" + e.Dialup;
    return text + ';';
}

} // namespace ServerList

// ---------------------------------------------------------------- tables

std::vector<int> TScheduleTables::TasksOf(int collection) const
{
    std::vector<int> out;
    for (int i = 0; i < int(Tasks.size()); ++i)
        if (Tasks[size_t(i)].CollectionIndex == collection)
            out.push_back(i);
    return out;
}

std::vector<int> TScheduleTables::RunOrder(int collection) const
{
    std::vector<int> out = TasksOf(collection);
    // The sort is stable so that tasks with equal order numbers, which a file may contain, keep
    // their table order and Renumber gives a predictable result.
    std::stable_sort(out.begin(), out.end(),
                     [this](int a, int b) { return Tasks[size_t(a)].Order < Tasks[size_t(b)].Order; });
    return out;
}

int TScheduleTables::AddTask(TTaskInfo task)
{
    // The incoming Order is ignored, but CollectionIndex must already be set. The count is taken
    // before the task is added, and count + 1 is the next free number as long as the existing ones
    // run 1..n.
    task.Order = int(TasksOf(task.CollectionIndex).size()) + 1;
    Tasks.push_back(std::move(task));
    return int(Tasks.size()) - 1;
}

void TScheduleTables::DeleteTask(int index)
{
    if (index < 0 || index >= int(Tasks.size()))
        return;
    // A copy, because the erase destroys the element while its order and collection are still
    // needed to close the gap: deleting number 2 of 1, 2, 3 leaves 1, 2.
    const TTaskInfo gone = Tasks[size_t(index)];
    Tasks.erase(Tasks.begin() + index);
    for (TTaskInfo& t : Tasks)
        if (t.CollectionIndex == gone.CollectionIndex && t.Order > gone.Order)
            --t.Order;
}

void TScheduleTables::DeleteCollection(int index)
{
    if (index < 0 || index >= int(Collections.size()))
        return;
    Collections.erase(Collections.begin() + index);
    // The tasks must go before the indices shift. In the other order the tasks of collection index
    // + 1 would move onto `index` and be erased as well.
    std::erase_if(Tasks, [index](const TTaskInfo& t) { return t.CollectionIndex == index; });
    for (TTaskInfo& t : Tasks)
        if (t.CollectionIndex > index)
            --t.CollectionIndex;
}

bool TScheduleTables::MoveTask(int index, bool up)
{
    if (index < 0 || index >= int(Tasks.size()))
        return false;
    TTaskInfo& t = Tasks[size_t(index)];
    // The first task going up looks for number 0 and the last going down for n + 1; no task has
    // these while the numbers run 1..n, so the result is false.
    const int other = up ? t.Order - 1 : t.Order + 1;
    for (TTaskInfo& n : Tasks) {
        if (&n != &t && n.CollectionIndex == t.CollectionIndex && n.Order == other) {
            // Only the numbers are exchanged. The tasks keep their places in the table, so indices
            // held by a caller still point at the same tasks.
            std::swap(n.Order, t.Order);
            return true;
        }
    }
    return false;
}

void TScheduleTables::Renumber()
{
    for (int c = 0; c < int(Collections.size()); ++c) {
        int n = 0;
        // RunOrder returns a finished list, so changing the numbers during the loop does not
        // disturb it. Orders 2, 2, 5 become 1, 2, 3.
        for (int i : RunOrder(c))
            Tasks[size_t(i)].Order = ++n;
    }
}

// ---------------------------------------------------------------- file

namespace {

void PutI32(QByteArray& b, int at, qint32 v) { qToLittleEndian<qint32>(v, b.data() + at); }
void PutF64(QByteArray& b, int at, double v)
{
    // The bits of the double are copied into an integer, so that the byte order can be fixed the
    // same way as for whole numbers.
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    qToLittleEndian<quint64>(bits, b.data() + at);
}
void PutText(QByteArray& b, int at, const QString& text)
{
    // The field is always 256 bytes, padding included, so the target needs that much room from
    // `at` on.
    const QByteArray f = ScheduleFile::TextField(text);
    std::memcpy(b.data() + at, f.constData(), size_t(f.size()));
}
qint32 GetI32(const char* p) { return qFromLittleEndian<qint32>(p); }
double GetF64(const char* p)
{
    const quint64 bits = qFromLittleEndian<quint64>(p);
    double v;
    std::memcpy(&v, &bits, 8);
    return v;
}

QByteArray CollectionRecord(const TCollectionInfo& c)
{
    // The record starts as zeros, which gives the bytes that no field covers (530, 531 and 563) a
    // fixed value.
    QByteArray b(ScheduleFile::CollectionSize, '\0');
    PutText(b, 0, c.Name);
    PutText(b, 256, c.Servers);
    PutF64(b, 512, c.LastRun);
    PutF64(b, 520, c.NextRun);
    b[528] = c.Enabled ? 1 : 0;
    b[529] = c.DeleteWhenFinished ? 1 : 0;
    PutI32(b, 532, c.Period);
    PutF64(b, 536, c.StartDate);
    PutF64(b, 544, c.StartTime);
    PutI32(b, 552, c.DayOfMonth);
    // The seven flags take bytes 556 to 562, one per weekday from Sunday on.
    for (int d = 1; d <= 7; ++d)
        b[555 + d] = c.WeekDays[size_t(d)] ? 1 : 0;
    PutI32(b, 564, c.EveryDays);
    return b;
}

QByteArray TaskRecord(const TTaskInfo& t)
{
    QByteArray b(ScheduleFile::TaskSize, '\0');
    PutI32(b, 0, t.Action);
    PutI32(b, 4, t.Order);
    PutText(b, 8, t.RemoteFolder);
    PutText(b, 264, t.LocalFolder);
    b[520] = t.Overwrite ? 1 : 0;
    // All 256 file slots exist in every record, used or not. The last one ends at 521 + 256 * 256
    // = 66057, just ahead of the count at 66060, so more names than that would run into it.
    const int n = std::min(t.FileCount(), TTaskInfo::MaxFiles);
    for (int i = 0; i < n; ++i)
        PutText(b, 521 + 256 * i, t.Files[i]);
    PutI32(b, 66060, n);
    PutI32(b, 66064, t.CollectionIndex);
    return b;
}

// Reads one collection; empty `why` when the record is valid.
TCollectionInfo ReadCollection(const char* p, QString& why)
{
    TCollectionInfo c;
    c.Name = ScheduleFile::FieldText(p);
    c.Servers = ScheduleFile::FieldText(p + 256);
    c.LastRun = GetF64(p + 512);
    c.NextRun = GetF64(p + 520);
    c.Enabled = p[528] != 0;
    c.DeleteWhenFinished = p[529] != 0;
    c.Period = GetI32(p + 532);
    c.StartDate = GetF64(p + 536);
    c.StartTime = GetF64(p + 544);
    c.DayOfMonth = GetI32(p + 552);
    for (int d = 1; d <= 7; ++d)
        c.WeekDays[size_t(d)] = p[555 + d] != 0;
    c.EveryDays = GetI32(p + 564);
    // Dates beyond a few thousand years cannot be shown or stepped through.
    const auto badDate = [](double v) { return !std::isfinite(v) || std::fabs(v) > 3.0e6; };
    // The first failing check sets the reason. The record is returned filled either way, because
    // Parse quotes its name when reporting it.
    if (c.Period < spOnce || c.Period > spMonthly)
        why = QString("period %1").arg(c.Period);
    else if (c.DayOfMonth < 1 || c.DayOfMonth > 31)
        why = QString("day of month %1").arg(c.DayOfMonth);
    else if (c.EveryDays < 1 || c.EveryDays > 31)
        why = QString("interval of %1 days").arg(c.EveryDays);
    else if (badDate(c.LastRun) || badDate(c.NextRun) || badDate(c.StartDate) || badDate(c.StartTime))
        why = "a date out of range";
    return c;
}

// `fileIndex` is the collection's position in the file, not in the loaded table. CollectionIndex
// keeps its default here, and Parse sets it after translating the position.
TTaskInfo ReadTask(const char* p, int& fileIndex, QString& why)
{
    TTaskInfo t;
    t.Action = GetI32(p);
    t.Order = GetI32(p + 4);
    t.RemoteFolder = ScheduleFile::FieldText(p + 8);
    t.LocalFolder = ScheduleFile::FieldText(p + 264);
    t.Overwrite = p[520] != 0;
    // The count is checked before any name is read, since a larger one would lead the loop past
    // the file slots of the record.
    const qint32 count = GetI32(p + 66060);
    fileIndex = GetI32(p + 66064);
    if (t.Action < taDownload || t.Action > taRename)
        why = QString("action %1").arg(t.Action);
    else if (count < 0 || count > TTaskInfo::MaxFiles)
        why = QString("file count %1").arg(count);
    else
        for (int i = 0; i < count; ++i)
            t.Files.append(ScheduleFile::FieldText(p + 521 + 256 * i));
    return t;
}

} // namespace

QByteArray ScheduleFile::TextField(const QString& text)
{
    QByteArray bytes;
    // Add whole characters while they fit, so no character is split.
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is encoded as one unit of two QChars; a lone surrogate is taken by
        // itself.
        const qsizetype n = (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
                                ? 2
                                : 1;
        const QByteArray ch = NameCodec::Encode(text.mid(i, n));
        // The length has to fit in one byte. With 254 bytes stored, a character of two bytes would
        // make 256, so the loop stops there and the field holds an unbroken beginning of the text.
        if (bytes.size() + ch.size() > 255)
            break;
        bytes += ch;
        i += n;
    }
    QByteArray field(256, '\0');
    field[0] = char(quint8(bytes.size()));
    std::memcpy(field.data() + 1, bytes.constData(), size_t(bytes.size()));
    return field;
}

QString ScheduleFile::FieldText(const char* field)
{
    // Without the unsigned cast a length such as 200 could be read as -56 where char is signed.
    const int len = quint8(field[0]);
    return NameCodec::Decode(field + 1, len);
}

QString ScheduleFile::Cut(const QString& text) { return FieldText(TextField(text).constData()); }

QByteArray ScheduleFile::Format(const TScheduleTables& tables)
{
    QByteArray out;
    // The 8 bytes are the two counts. One collection with one task makes 8 + 568 + 66068 = 66644
    // bytes.
    out.reserve(8 + CollectionSize * qsizetype(tables.Collections.size()) +
                TaskSize * qsizetype(tables.Tasks.size()));
    QByteArray count(4, '\0');
    PutI32(count, 0, qint32(tables.Collections.size()));
    out += count;
    for (const TCollectionInfo& c : tables.Collections)
        out += CollectionRecord(c);
    PutI32(count, 0, qint32(tables.Tasks.size()));
    out += count;
    for (const TTaskInfo& t : tables.Tasks)
        out += TaskRecord(t);
    return out;
}

ScheduleFile::ReadResult ScheduleFile::Parse(const QByteArray& bytes)
{
    ReadResult r;
    const auto problem = [&r](const QString& text) {
        r.Damaged = true;
        r.Problems.append(text);
    };
    const char* p = bytes.constData();
    const qint64 size = bytes.size();
    qint64 at = 0;
    // An empty file is taken as empty tables without damage; one to three bytes are reported.
    if (size < 4) {
        if (size > 0)
            problem("the file is too short to hold a count of collections");
        return r;
    }
    qint64 c = GetI32(p);
    at = 4;
    bool tasksReadable = true;
    if (c < 0) {
        problem(QString("the count of collections is negative (%1)").arg(c));
        return r;
    }
    // Counts the whole records that really fit, so a false count cannot lead past the end of the
    // data. A file of 1000 bytes that claims 2 collections has room for (1000 - 4) / 568 = 1.
    const qint64 room = (size - at) / CollectionSize;
    if (c > room) {
        problem(QString("the file holds %1 of %2 collections; the tasks are lost").arg(room).arg(c));
        c = room;
        // The tasks start right after the last collection, so with collections cut short there is
        // no place to read them from.
        tasksReadable = false;
    }
    // File position of each collection -> its place in the loaded table (-1: dropped).
    std::vector<int> place(size_t(c), -1);
    for (qint64 i = 0; i < c; ++i, at += CollectionSize) {
        QString why;
        TCollectionInfo info = ReadCollection(p + at, why);
        if (!why.isEmpty()) {
            problem(QString("collection %1 \"%2\" is left out: %3").arg(i + 1).arg(info.Name, why));
            continue;
        }
        // Dropped records shift the later ones. If the second of three collections is bad, `place`
        // is 0, -1, 1, and a task that names position 2 ends up with index 1.
        place[size_t(i)] = int(r.Tables.Collections.size());
        r.Tables.Collections.push_back(std::move(info));
    }
    if (!tasksReadable)
        return r;
    if (size - at < 4) {
        problem("the count of tasks is missing");
        return r;
    }
    qint64 t = GetI32(p + at);
    at += 4;
    if (t < 0) {
        problem(QString("the count of tasks is negative (%1)").arg(t));
        return r;
    }
    const qint64 taskRoom = (size - at) / TaskSize;
    if (t > taskRoom) {
        problem(QString("the file holds %1 of %2 tasks").arg(taskRoom).arg(t));
        t = taskRoom;
    }
    bool dropped = false;
    for (qint64 i = 0; i < t; ++i, at += TaskSize) {
        QString why;
        int fileIndex = -1;
        TTaskInfo task = ReadTask(p + at, fileIndex, why);
        // The range test has to come first, because the next test uses the index to look into
        // `place`.
        if (why.isEmpty() && (fileIndex < 0 || fileIndex >= c))
            why = QString("collection index %1 out of range").arg(fileIndex);
        else if (why.isEmpty() && place[size_t(fileIndex)] < 0)
            why = "its collection is left out";
        if (!why.isEmpty()) {
            problem(QString("task %1 is left out: %2").arg(i + 1).arg(why));
            dropped = true;
            continue;
        }
        task.CollectionIndex = place[size_t(fileIndex)];
        r.Tables.Tasks.push_back(std::move(task));
    }
    // Reported only when nothing else was found, since an earlier fault can itself leave unread
    // bytes.
    if (at < size && !r.Damaged)
        problem(QString("%1 bytes follow the last task").arg(size - at));
    // Keep the order numbers 1..n without gaps.
    TScheduleTables renumbered = r.Tables;
    renumbered.Renumber();
    // The comparison tells whether renumbering changed anything. ReadCollection has refused NaN
    // dates, which would never compare equal. Gaps are not reported when a task was dropped, as
    // that already explains them.
    if (!(renumbered == r.Tables)) {
        if (!dropped)
            problem("the order numbers of tasks had gaps or repeats and were renumbered");
        r.Tables = std::move(renumbered);
    }
    return r;
}

QString ScheduleFile::DefaultPath() { return Platform::ProgramFile("schedule.dat"); }

ScheduleFile::ReadResult ScheduleFile::Load(const QString& path)
{
    QFile f(path);
    // No file yet is the normal first start and not damage.
    if (!f.exists())
        return {};
    if (!f.open(QIODevice::ReadOnly)) {
        ReadResult r;
        r.Damaged = true;
        r.Problems.append("cannot read " + path + ": " + f.errorString());
        return r;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    ReadResult r = Parse(bytes);
    if (r.Damaged) {
        QString copy = path + ".damaged";
        // Looks for a free name, ".damaged", then ".damaged.1" and so on, so earlier copies stay.
        // The original is left in place, and loading it again while still damaged makes another
        // copy.
        for (int n = 1; QFileInfo::exists(copy); ++n)
            copy = path + ".damaged." + QString::number(n);
        if (QFile::copy(path, copy))
            r.Problems.append("the damaged file is kept as " + copy);
        else
            r.Problems.append("the damaged file could not be copied to " + copy);
    }
    return r;
}

bool ScheduleFile::Save(const QString& path, const TScheduleTables& tables)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = Format(tables);
    // QSaveFile writes to a temporary file and puts it in place at commit(), so a short write or a
    // failed commit leaves the previous schedule as it was.
    if (f.write(bytes) != bytes.size()) {
        f.cancelWriting();
        return false;
    }
    return f.commit();
}
