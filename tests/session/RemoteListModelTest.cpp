/*
 * Exercises the remote file list from listing entry to display: rows enter RemoteListModel singly
 * or in a batch, are sorted by column, and are summed up as status panel texts. Most tests fill a
 * fresh model through AddRow, which bypasses the icon lookup; two go through AddListingEntry,
 * where an ExtIconCache supplies type text and image by extension. The comparison, rounding and
 * size parsing rules are static functions and are also tested directly with tables. The last test
 * runs parser, cache, batch and sorting together on a large listing and limits the processor time
 * they take.
 */
#include "RemoteListModel.h"

#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QPixmap>

#include <gtest/gtest.h>

#include <ctime>
#include <iostream>
#include <limits>
#include <vector>

namespace {

RemoteEntry Entry(const QString& name, bool folder, const QString& size, const QString& date = QString())
{
    RemoteEntry e;
    e.Name = name;
    e.IsFolder = folder;
    e.Size = size;
    e.Date = date;
    return e;
}

// Supplies what the cache would otherwise work out: a folder gets the type "Folder" and image 0
// whatever type is passed, and a file gets image 1 and the type "File" unless one is given. The
// icon stays null, so tests that look at icons must add their rows another way.
void AddRow(RemoteListModel& m, const QString& name, bool folder, const QString& size,
            const QString& date = QString(), const QString& type = QString(), const QString& perms = QString())
{
    RemoteEntry e = Entry(name, folder, size, date);
    e.Permissions = perms;
    m.AddEntry(e, folder ? QStringLiteral("Folder") : (type.isEmpty() ? QStringLiteral("File") : type),
               folder ? 0 : 1, QIcon());
}

QStringList Captions(const RemoteListModel& m)
{
    QStringList out;
    for (int i = 0; i < m.RowCount(); ++i)
        out << m.Caption(i);
    return out;
}

// The pixmap makes the icon non-null, and each call builds a separate icon, so two results can be
// told apart by cacheKey().
QIcon ColouredIcon(Qt::GlobalColor c)
{
    QPixmap p(16, 16);
    p.fill(c);
    return QIcon(p);
}

TEST(RemoteListModelTest, FoldersFirstThenZeroSizeThenName)
{
    RemoteListModel m;
    AddRow(m, QStringLiteral("d"), false, QStringLiteral("10"));
    AddRow(m, QStringLiteral("b"), true, QString());
    AddRow(m, QStringLiteral("c"), false, QStringLiteral("0"));
    AddRow(m, QStringLiteral("a"), true, QString());
    EXPECT_EQ(Captions(m), QStringList({"d", "b", "c", "a"})); // listing order until sorted

    // Without any click the sort is by name, ascending. Folders a and b come first, then c because
    // its size is "0", then d; the name decides only within those groups.
    m.SortRows();
    EXPECT_EQ(Captions(m), QStringList({"a", "b", "c", "d"}));
    EXPECT_EQ(m.SortColumn(), 0);
    EXPECT_FALSE(m.Descending());

    // The "Name" column is already the sort column: its click turns the order round.
    m.ColumnClick(0);
    EXPECT_TRUE(m.Descending());
    EXPECT_EQ(Captions(m), QStringList({"d", "c", "b", "a"}));
    m.ColumnClick(0);
    EXPECT_EQ(Captions(m), QStringList({"a", "b", "c", "d"}));
}

TEST(RemoteListModelTest, SizeHeaderSortsDescendingFirstAndKeepsNonNumbersInOrder)
{
    RemoteListModel m;
    AddRow(m, QStringLiteral("F"), true, QString());
    AddRow(m, QStringLiteral("err"), false, QStringLiteral("Error"));
    AddRow(m, QStringLiteral("zero"), false, QStringLiteral("0"));
    AddRow(m, QStringLiteral("s100"), false, QStringLiteral("100"));
    AddRow(m, QStringLiteral("s5"), false, QStringLiteral("5"));
    AddRow(m, QStringLiteral("empty"), false, QString());
    AddRow(m, QStringLiteral("s20"), false, QStringLiteral(" 20 "));
    AddRow(m, QStringLiteral("s5G"), false, QStringLiteral("5000000000"));

    // Size was not the sort column, so this first click starts descending instead of turning the
    // order round. " 20 " has to be read without its blanks, and 5000000000 does not fit 32 bits.
    m.ColumnClick(1);
    EXPECT_EQ(m.SortColumn(), 1);
    EXPECT_TRUE(m.Descending());
    // Descending turns every rule round, folders and size "0" included; the
    // two sizes that are not numbers tie and keep their order.
    EXPECT_EQ(Captions(m), QStringList({"s5G", "s100", "s20", "s5", "err", "empty", "zero", "F"}));

    m.ColumnClick(1);
    EXPECT_FALSE(m.Descending());
    // "err" still stands before "empty", as it did when descending. The sort must therefore be
    // stable with a reversed comparison; merely reversing the sorted list would swap tied rows.
    EXPECT_EQ(Captions(m), QStringList({"F", "zero", "err", "empty", "s5", "s20", "s100", "s5G"}));

    // Another column again starts descending.
    m.ColumnClick(3);
    EXPECT_EQ(m.SortColumn(), 3);
    EXPECT_TRUE(m.Descending());
    m.ColumnClick(7); // no such column: nothing changes
    EXPECT_EQ(m.SortColumn(), 3);
}

struct CompareCase {
    const char* what;
    RemoteRow a, b;
    int column;
    int ascending; // sign of CompareRows ascending; descending is the opposite
};

// Fills in text fields only, so a row made here counts as a folder through its type text "Folder".
RemoteRow MakeRow(const char* caption, const char* type, const char* size, const char* date = "",
                  const char* perms = "")
{
    RemoteRow r;
    r.Caption = QString::fromUtf8(caption);
    r.TypeText = QString::fromUtf8(type);
    r.Size = QString::fromUtf8(size);
    r.Date = QString::fromUtf8(date);
    r.Permissions = QString::fromUtf8(perms);
    return r;
}

TEST(RemoteListModelTest, CompareRowsRules)
{
    // Some pairs are chosen so that a simpler rule gives another answer. '_' sorts after "B" but
    // before "b", so the "_a" case shows that names are raised to upper case, not lowered.
    // 4294967296 cut to 32 bits would be 0 and lose to 4294967295. In the permissions case both
    // texts agree up to "-RW" once case is ignored, and then '-' comes before 'X'; with case
    // respected, 'r' would come after 'R' and turn the result round.
    const std::vector<CompareCase> cases = {
        {"folder before file", MakeRow("z", "Folder", ""), MakeRow("a", "File", "1"), 0, -1},
        {"folder before size 0", MakeRow("z", "Folder", "5"), MakeRow("a", "File", "0"), 1, -1},
        {"size 0 before other files", MakeRow("z", "File", "0"), MakeRow("a", "File", "1"), 0, -1},
        {"names upper-cased", MakeRow("apple", "File", "1"), MakeRow("Banana", "File", "1"), 0, -1},
        {"names equal but for case", MakeRow("abc", "File", "1"), MakeRow("ABC", "File", "1"), 0, 0},
        {"names ordinal: '_' after letters", MakeRow("_a", "File", "1"), MakeRow("b", "File", "1"), 0, 1},
        {"sizes as numbers", MakeRow("a", "File", "9"), MakeRow("b", "File", "10"), 1, -1},
        {"64-bit sizes", MakeRow("a", "File", "4294967296"), MakeRow("b", "File", "4294967295"), 1, 1},
        {"Error before numbers", MakeRow("a", "File", "Error"), MakeRow("b", "File", "1"), 1, -1},
        {"date ignores case", MakeRow("a", "File", "1", "jan 1"), MakeRow("b", "File", "1", "JAN 1"), 2, 0},
        {"date as text", MakeRow("a", "File", "1", "Feb 1"), MakeRow("b", "File", "1", "Jan 1"), 2, -1},
        {"type ignores case", MakeRow("a", "Plain text", "1"), MakeRow("b", "PLAIN TEXT", "1"), 3, 0},
        {"permissions", MakeRow("a", "File", "1", "", "-rw-r--r--"), MakeRow("b", "File", "1", "", "-RWX------"), 4,
         -1},
    };
    // Changing the direction or swapping the rows must each negate the result, and a tie stays 0
    // in all three calls. Sorting relies on this symmetry: a comparison that put both rows first
    // would give no consistent order.
    for (const CompareCase& c : cases) {
        EXPECT_EQ(RemoteListModel::CompareRows(c.a, c.b, c.column, false), c.ascending) << c.what;
        EXPECT_EQ(RemoteListModel::CompareRows(c.a, c.b, c.column, true), -c.ascending) << c.what;
        EXPECT_EQ(RemoteListModel::CompareRows(c.b, c.a, c.column, false), -c.ascending) << c.what;
    }
}

TEST(RemoteListModelTest, SelectionFollowsRowsWhenSorted)
{
    RemoteListModel m;
    for (const char* n : {"c", "a", "d", "b"})
        AddRow(m, QString::fromUtf8(n), false, QStringLiteral("1"));
    QItemSelectionModel sel(&m);
    // The Rows flag selects all columns, which selectedRows() needs before it reports a row. The
    // selection model holds persistent indexes, so it follows "c" from row 0 to row 2 only if
    // sorting also updates those indexes.
    sel.select(m.index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows); // "c"
    m.SortRows();
    const QModelIndexList rows = sel.selectedRows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.first().row(), 2);
    EXPECT_EQ(m.data(rows.first()).toString(), QStringLiteral("c"));
}

TEST(RemoteListModelTest, RowsKeepEverySubItemAndArriveInOneBatch)
{
    RemoteListModel m;
    int insertions = 0;
    // Counts signals, not rows: 1000 rows added in a batch must announce themselves as one
    // insertion, so that attached views update once.
    QObject::connect(&m, &QAbstractItemModel::rowsInserted, [&] { ++insertions; });

    m.BeginBatch();
    RemoteEntry e = Entry(QStringLiteral("a/b"), false, QStringLiteral("42"), QStringLiteral("Jan 1 12:00"));
    e.Permissions = QStringLiteral("-rw-r--r--");
    e.Owner = QStringLiteral("user");
    e.Group = QStringLiteral("staff");
    const QIcon icon = ColouredIcon(Qt::red);
    m.AddEntry(e, QStringLiteral("Plain text"), 3, icon);
    for (int i = 0; i < 999; ++i)
        AddRow(m, QStringLiteral("f%1").arg(i), false, QStringLiteral("1"));
    // Rows added during a batch stay invisible to views until EndBatch, so the count is still 0
    // after 1000 additions.
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(insertions, 0);
    m.EndBatch();
    EXPECT_EQ(insertions, 1);
    ASSERT_EQ(m.rowCount(), 1000);

    const RemoteRow& r = m.RowAt(0);
    EXPECT_EQ(r.Caption, QStringLiteral("a/b")); // the raw name, as listed
    EXPECT_EQ(r.Size, QStringLiteral("42"));
    EXPECT_EQ(r.Date, QStringLiteral("Jan 1 12:00"));
    EXPECT_EQ(r.TypeText, QStringLiteral("Plain text"));
    EXPECT_EQ(r.Permissions, QStringLiteral("-rw-r--r--"));
    EXPECT_EQ(r.Owner, QStringLiteral("user"));
    EXPECT_EQ(r.Group, QStringLiteral("staff"));
    EXPECT_EQ(r.Image, 3);
    EXPECT_FALSE(m.IsFolder(0));

    const QStringList columns = {"a/b", "42", "Jan 1 12:00", "Plain text", "-rw-r--r--"};
    ASSERT_EQ(m.columnCount(), 5);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(m.data(m.index(0, c)).toString(), columns[c]);
    // The same cell gives the image number under ImageRole and the icon itself under
    // DecorationRole.
    EXPECT_EQ(m.data(m.index(0, 0), RemoteListModel::ImageRole).toInt(), 3);
    EXPECT_FALSE(m.data(m.index(0, 0), Qt::DecorationRole).value<QIcon>().isNull());
    const QStringList headers = {"Name", "Size", "Date", "Type", "Permissions"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(m.headerData(c, Qt::Horizontal).toString(), headers[c]);

    m.ColumnClick(1);
    m.Clear();
    EXPECT_EQ(m.rowCount(), 0);
    EXPECT_EQ(m.SortColumn(), 1); // the sort state lasts for the run
    EXPECT_TRUE(m.Descending());

    AddRow(m, QStringLiteral("one"), true, QString()); // outside a batch a row arrives at once
    EXPECT_EQ(m.rowCount(), 1);
    EXPECT_TRUE(m.IsFolder(0));
}

TEST(RemoteListModelTest, ExtensionCacheAsksOncePerExtension)
{
    QStringList asked;
    const QIcon textIcon = ColouredIcon(Qt::blue);
    // The lookup returns true even when it fills in nothing, so the cache has to cope with an
    // empty description and a null icon on its own. It records each question in asked, which is
    // how repeated lookups would show up.
    ExtIconCache cache(
        [&](const QString& ext, QString& description, QIcon& icon) {
            asked << ext;
            if (ext.compare(QLatin1String(".txt"), Qt::CaseInsensitive) == 0) {
                description = QStringLiteral("Plain text document");
                icon = textIcon;
            } else if (ext.compare(QLatin1String(".exe"), Qt::CaseInsensitive) == 0
                       || ext == QLatin1String(".pdf")) {
                description = QStringLiteral("Described, no icon");
            }
            return true;
        },
        ColouredIcon(Qt::yellow), ColouredIcon(Qt::white), ColouredIcon(Qt::green));

    RemoteListModel m;
    m.BeginBatch();
    for (const char* name : {"a.txt", "B.TXT", "setup.EXE", "doc.pdf", "noext", "x.unknown", "y.UNKNOWN"})
        m.AddListingEntry(Entry(QString::fromUtf8(name), false, QStringLiteral("1")), cache);
    m.AddListingEntry(Entry(QStringLiteral("dir.txt"), true, QString()), cache);
    m.EndBatch();

    // Five questions for eight entries: "B.TXT" and "y.UNKNOWN" reuse answers found under another
    // case, and the folder "dir.txt" is not looked up at all. An extension is passed on as the
    // first file spells it, while a name without one asks with an empty string.
    EXPECT_EQ(asked, QStringList({".txt", ".EXE", ".pdf", "", ".unknown"}));

    struct Want {
        int image;
        const char* type;
    };
    // Images 0 to 2 need no icon from the lookup: 0 is the folder, 1 a plain file, 2 the .EXE
    // without an icon of its own. The icon found for .txt becomes image 3 and serves both text
    // files. A description is kept even without an icon, as for .pdf; with no description the type
    // reads "File".
    const std::vector<Want> want = {
        {3, "Plain text document"}, {3, "Plain text document"}, {2, "Described, no icon"},
        {1, "Described, no icon"},  {1, "File"},                {1, "File"},
        {1, "File"},                {0, "Folder"},
    };
    ASSERT_EQ(m.RowCount(), int(want.size()));
    for (int i = 0; i < m.RowCount(); ++i) {
        EXPECT_EQ(m.RowAt(i).Image, want[size_t(i)].image) << i;
        EXPECT_EQ(m.RowAt(i).TypeText, QString::fromUtf8(want[size_t(i)].type)) << i;
        EXPECT_FALSE(m.RowAt(i).Icon.isNull()) << i;
    }
    // Equal cache keys show that the row carries the very icon the lookup returned, not a redrawn
    // one.
    EXPECT_EQ(m.RowAt(0).Icon.cacheKey(), textIcon.cacheKey());
    EXPECT_EQ(cache.ImageCount(), 4); // one icon added, for the one type that has an icon
    EXPECT_EQ(cache.Entries().size(), 5u);
    EXPECT_EQ(cache.Entries()[0].Ext, QStringLiteral(".TXT"));
}

// The numbers in selected are row indexes into sizes. The three panels show name, size and date
// for one selected row, a count and a sum for several, and the whole directory's sum when nothing
// is selected.
struct PanelCase {
    const char* what;
    std::vector<const char*> sizes; // every row of the list
    QList<int> selected;
    QStringList panels;
};

TEST(RemoteListModelTest, StatusPanels)
{
    // The largest qint64. Two of them would overflow when added, so the sum has to stop at this
    // value, which rounds to 9007199254740992 kb.
    const char* big = "9223372036854775807";
    // A single file is shown in bytes up to 10000 and in kb above that. Exact halves go to the
    // even number: 10752 / 1024 is 10.5 and gives 10, 11776 / 1024 is 11.5 and gives 12. The
    // several-files case adds 1024 + 2048 + 0 = 3072, leaving out the unselected 7, and the
    // directory case rounds 2560 / 1024 = 2.5 down to 2.
    const std::vector<PanelCase> cases = {
        {"10,000 bytes", {"10000"}, {0}, {"name0", "10000 bytes", "date0"}},
        {"10,001 bytes", {"10001"}, {0}, {"name0", "10 kb", "date0"}},
        {"half rounds to even (down)", {"10752"}, {0}, {"name0", "10 kb", "date0"}},
        {"half rounds to even (up)", {"11776"}, {0}, {"name0", "12 kb", "date0"}},
        {"5 GiB", {"5368709120"}, {0}, {"name0", "5242880 kb", "date0"}},
        {"not a number", {"Error"}, {0}, {"name0", "Error bytes", "date0"}},
        {"several, non-numbers as 0", {"1024", "2048", "Error", "7"}, {0, 1, 2}, {"Selected 3 files", "Size 3 kb", ""}},
        {"several past 32 bits", {"3000000000", "3000000000"}, {0, 1}, {"Selected 2 files", "Size 5859375 kb", ""}},
        {"none selected", {"1024", "1536", ""}, {}, {"Directory size 2 kb", "", ""}},
        {"empty list", {}, {}, {"Directory size 0 kb", "", ""}},
        {"sums saturate", {big, big}, {}, {"Directory size 9007199254740992 kb", "", ""}},
    };
    for (const PanelCase& c : cases) {
        RemoteListModel m;
        for (size_t i = 0; i < c.sizes.size(); ++i)
            AddRow(m, QStringLiteral("name%1").arg(i), false, QString::fromUtf8(c.sizes[i]),
                   QStringLiteral("date%1").arg(i));
        EXPECT_EQ(RemoteListModel::StatusPanels(m, c.selected), c.panels) << c.what;
    }
}

TEST(RemoteListModelTest, KiloBytesRoundsHalfToEven)
{
    // Negative values round by the same rule, so -1536 (-1.5) gives -2 and -512 (-0.5) gives 0.
    // The two limits rule out adding half a kilobyte before dividing, which would overflow at the
    // maximum.
    const std::vector<std::pair<qint64, qint64>> cases = {
        {0, 0},       {511, 0},     {512, 0},      {513, 1},   {1536, 2},
        {2560, 2},    {1535, 1},    {1537, 2},     {-1536, -2}, {-512, 0},
        {std::numeric_limits<qint64>::max(), 9007199254740992LL},
        {std::numeric_limits<qint64>::min(), -9007199254740992LL},
    };
    for (const auto& [bytes, kb] : cases)
        EXPECT_EQ(RemoteListModel::KiloBytes(bytes), kb) << bytes;
    EXPECT_EQ(RemoteListModel::SizeValue(QStringLiteral(" 12 ")), 12);
    // Text that is too large for 64 bits or has trailing letters counts as 0 as a whole; no
    // leading digits are salvaged.
    EXPECT_EQ(RemoteListModel::SizeValue(QStringLiteral("99999999999999999999")), 0);
    EXPECT_EQ(RemoteListModel::SizeValue(QStringLiteral("12abc")), 0);
}

// Unoptimised and sanitizer builds run several times slower.
#if !defined(NDEBUG) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr qint64 kLargeListingBoundMs = 5000;
#else
constexpr qint64 kLargeListingBoundMs = 1000;
#endif

// A guard against quadratic steps, not a benchmark: a 100,000-line listing
// is parsed, added and sorted twice well within a second.
TEST(RemoteListModelTest, LargeListingStaysFast)
{
    const int n = 100000;
    QStringList lines;
    lines.reserve(n);
    for (int i = 0; i < n; ++i) {
        // 7919 shares no factor with 100000, so k takes each value from 0 to n - 1 once, in
        // scrambled order, and the sorts get real work. The product stays below 792 million and
        // fits an int. One line in ten becomes a folder, and the files share 45 extensions, so the
        // cache should answer nearly all of them without a lookup.
        const int k = (i * 7919) % n;
        if (k % 10 == 0)
            lines << QStringLiteral("drwxr-xr-x    2 user     group        4096 Jan  1 12:00 folder %1").arg(k);
        else
            lines << QStringLiteral("-rw-r--r--    1 user     group    %1 Feb %2 2021 file %3.e%4")
                         .arg(qint64(k) * 1013 % 99999991, 10)
                         .arg(k % 28 + 1, 2)
                         .arg(k)
                         .arg(k % 50);
    }

    ExtIconCache cache([](const QString& ext, QString& description, QIcon&) {
        description = QStringLiteral("Type ") + ext;
        return true;
    });
    RemoteListModel m;
    ListingParser parser;
    // Processor time of this thread, so that other work on a busy machine
    // does not count.
    const auto cpuMs = [] {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    };
    QElapsedTimer wall;
    wall.start();
    const qint64 start = cpuMs();
    // The batch belongs to what is measured: without it, each of the 100,000 rows would be
    // inserted and announced separately.
    m.BeginBatch();
    RemoteEntry e;
    for (const QString& line : lines)
        if (parser.ParseMainWindowLine(line, stUnix, e))
            m.AddListingEntry(std::move(e), cache);
    m.EndBatch();
    // First sort, by name ascending; the click below makes the second, by size descending.
    m.SortRows();
    m.ColumnClick(1);
    const qint64 ms = cpuMs() - start;
    // A line the parser rejected would be skipped without notice above, so the row count is what
    // proves that all of them were read.
    ASSERT_EQ(m.RowCount(), n);
    EXPECT_TRUE(m.IsFolder(n - 1)); // by size descending folders come last
    EXPECT_LT(ms, kLargeListingBoundMs);
    // The wall time is printed for information only; the limit applies to processor time.
    std::cout << "[ timing ] 100,000 lines parsed, added and sorted twice: " << ms << " ms processor time, "
              << wall.elapsed() << " ms wall\n";
}

} // namespace
