/*
 * Feeds listing lines to the parser and compares the entries it gives, for the main window, the
 * task window and MLSD replies. Most tests are tables of a line, the expected yes or no, and the
 * expected fields, with the line or a label as the failure text. The rules for server type, words,
 * names and MLSD are static, but VMS listings need a parser object, which holds an incomplete line
 * until the next one arrives. Those tests therefore feed their lines in order to one parser.
 * Others bound the held text and the time spent on huge lines.
 */
#include "ListingParser.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace {

// The value in current is the type known before the line is read. It comes back unchanged when the
// line is no 215 reply or names no known system, so a later reply cannot wipe out a detected type.
struct SystCase {
    const char* line;
    int current;
    int expected;
};

TEST(ListingParserTest, DetectServerTypeFromSystReplies)
{
    const std::vector<SystCase> cases = {
        {"< 215 UNIX Type: L8", 0, stUnix},
        {"< 215 Windows_NT", 0, 0},
        {"< 215 Windows_NT", stVms, stVms},
        {"< 215 VMS MultiNet V4.4", 0, stVmsMultinet},
        {"< 215 VMS", 0, stVms},
        {"< 215 VM/ESA", 0, stVm},
        {"< 215 VM/VPS", 0, stVmVps},
        {"< 215 ULTRIX", 0, stUltrix},
        {"< 215 MVS is the operating system", 0, stMvs},
        {"< 215 CLIX", 0, stClix},
        {"< 215 QVT", 0, stQvt},
        {"< 215 NCSA", 0, stNcsa},
        {"< 215 CHAMELEON", 0, stChameleon},
        // Upper-cased before the tests; a later match overrides an earlier one.
        {"< 215 unix emulated on vms", 0, stVms},
        {"< 215 UNIX with VM tools", 0, stVm},
        // Only a displayed 215 reply counts, at characters 3 to 5.
        {"< 200 UNIX Type: L8", 0, 0},
        {"215 UNIX Type: L8", 0, 0},
        {"> SYST", stUnix, stUnix},
        {"< 21", 3, 3},
        {"", 2, 2},
        {"< 215 ", 7, 7},
    };
    for (const SystCase& c : cases)
        EXPECT_EQ(ListingParser::DetectServerType(QString::fromUtf8(c.line), c.current), c.expected) << c.line;
}

TEST(ListingParserTest, DetectServerTypeLooksAtNinetyNineCharactersOnly)
{
    // The tested text starts at character 5 and is at most 99 characters long.
    const QString padded = QStringLiteral("< 215 ") + QString(94, QLatin1Char('x'));
    // The padded text is 6 + 94 = 100 characters, so UNIX fills characters 101 to 104. The tested
    // part runs from 5 to 103 and holds only "UNI".
    EXPECT_EQ(ListingParser::DetectServerType(padded + QStringLiteral("UNIX"), 0), 0);
    // Two characters fewer move UNIX to 99 to 102, just inside the tested part.
    EXPECT_EQ(ListingParser::DetectServerType(padded.left(padded.size() - 2) + QStringLiteral("UNIX"), 0), stUnix);
}

// Words are counted from 0. A number that is negative or past the end gives an empty string, not
// an error.
struct WordCase {
    const char* line;
    int n;
    const char* expected;
};

TEST(ListingParserTest, WordRule)
{
    // A word counts only when a space follows it. That is why word 2 of "a b c" is empty, while
    // word 2 of "a   b  c " is "c": the trailing space closes it.
    const std::vector<WordCase> cases = {
        {"a b c", 0, "a"},
        {"a b c", 1, "b"},
        {"a b c", 2, ""}, // the last word is never returned
        {"a   b  c ", 2, "c"}, // runs of spaces count as one
        {" a b", 0, ""}, // a leading space makes word 0 empty
        {" a b", 1, "a"},
        {"   a b", 1, "a"},
        {"abc", 0, ""},
        {"", 0, ""},
        {"a b", 5, ""},
        {"a b", -1, ""},
        {"a\tb c", 0, "a\tb"}, // only the space separates words
    };
    for (const WordCase& c : cases)
        EXPECT_EQ(ListingParser::Word(QString::fromUtf8(c.line), c.n), QString::fromUtf8(c.expected))
            << '"' << c.line << "\" word " << c.n;
}

TEST(ListingParserTest, UnixNameRule)
{
    // The name is what follows the eighth word. In the first line "drwxr-xr-x" to "12:00" are the
    // eight, and the rest keeps its inner double space but loses the trailing ones. A link's arrow
    // and target are cut off, and spaces before the first word do not count.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"drwxr-xr-x   2 user group 4096 Jan  1 12:00 my  folder  ", "my  folder"},
        {"lrwxrwxrwx   1 root     root           7 Jan  1 12:00 link -> target", "link"},
        {"  -rw-r--r-- 1 u g 10 Jan 1 12:00 name", "name"},
        {"a b c", "c"}, // fewer than eight words: stops when no space is left
        {"    ", ""},
        {"", ""},
    };
    for (const auto& [line, name] : cases)
        EXPECT_EQ(ListingParser::UnixName(QString::fromUtf8(line)), QString::fromUtf8(name)) << line;
}

// One main-window listing line and the row it gives (or none).
struct LineCase {
    const char* what;
    QString line;
    int serverType;
    bool row;
    // Compared only when a row is expected; the other cases leave it empty.
    RemoteEntry e;
};

// Size and date are text, because the parser may put "Error" there instead of a value. The
// defaulted fields are compared too: leaving out perms, owner or group means they must be empty,
// not that they do not matter.
RemoteEntry Entry(const char* name, bool folder, const char* size, const char* date, const char* perms = "",
                  const char* owner = "", const char* group = "")
{
    RemoteEntry e;
    e.Name = QString::fromUtf8(name);
    e.IsFolder = folder;
    e.Size = QString::fromUtf8(size);
    e.Date = QString::fromUtf8(date);
    e.Permissions = QString::fromUtf8(perms);
    e.Owner = QString::fromUtf8(owner);
    e.Group = QString::fromUtf8(group);
    return e;
}

// Compares with EXPECT so that one run reports each wrong field of an entry. Modified and Unique
// are left out; the MLSD test checks those itself.
void ExpectEntry(const RemoteEntry& got, const RemoteEntry& want, const char* what)
{
    EXPECT_EQ(got.Name, want.Name) << what;
    EXPECT_EQ(got.IsFolder, want.IsFolder) << what;
    EXPECT_EQ(got.Size, want.Size) << what;
    EXPECT_EQ(got.Date, want.Date) << what;
    EXPECT_EQ(got.Permissions, want.Permissions) << what;
    EXPECT_EQ(got.Owner, want.Owner) << what;
    EXPECT_EQ(got.Group, want.Group) << what;
    EXPECT_EQ(got.IsLink, want.IsLink) << what;
    EXPECT_EQ(got.LinkTarget, want.LinkTarget) << what;
}

// Takes the entry by value and returns the changed copy, so it can wrap Entry inside a table. An
// entry not wrapped keeps the default link fields, which the parser's result must then match.
RemoteEntry Link(RemoteEntry e, const char* target)
{
    e.IsLink = true;
    e.LinkTarget = QString::fromUtf8(target);
    return e;
}

TEST(ListingParserTest, MainWindowLines)
{
    const QString date17 = QStringLiteral("01-02-03  04:05PM");
    // Built to the fixed columns: date in characters 1 to 17, size in 30 to 39, name from 40. With
    // 17 + 7 + 5 + 10 = 39 characters in front, "Docs" starts at 40, and the size columns hold
    // only spaces, so the size is empty.
    const QString dirLine = date17 + QString(7, QLatin1Char(' ')) + QStringLiteral("<DIR>") + QString(10, QLatin1Char(' '))
        + QStringLiteral("Docs");
    // The size field starts at 17 + 12 + 1 = 30, and "12345" ends at 39. Character 40 is the space
    // before the name, which is trimmed off.
    const QString fileLine = date17 + QString(12, QLatin1Char(' ')) + QStringLiteral("     12345 report 1.txt");
    // The first ten characters become the permissions. No space follows "name", so word 1 is empty
    // by the word rule, and size and date stay empty instead of becoming "Error".
    const QString longWord = QStringLiteral("d") + QString(50, QLatin1Char('x')) + QStringLiteral(" name");

    // With type 0, no server type known, the shape of the line picks the rule: UNIX columns, a
    // link, or the fixed columns. "Error" as size and date marks a line whose columns could not be
    // told apart; it still gives a row, because its name was found. Date words are joined by
    // single spaces, so "Jan  1 12:00" is expected as "Jan 1 12:00". A link's name is tested
    // without its target, which is why ". -> /" gives no row.
    const std::vector<LineCase> cases = {
        {"long UNIX line with a spaced name",
         QStringLiteral("drwxr-xr-x   2 user group 4096 Jan  1 12:00 my folder"), 0, true,
         Entry("my folder", true, "4096", "Jan 1 12:00", "drwxr-xr-x", "user", "group")},
        {"long UNIX file, type 2",
         QStringLiteral("-rw-r--r--   1 owner staff  123456789012 Dec 31  2021 data.bin"), stUnix, true,
         Entry("data.bin", false, "123456789012", "Dec 31 2021", "-rw-r--r--", "owner", "staff")},
        {"short line: last word, Error", QStringLiteral("-rw-r--r-- 1 u g 10 Jan 1 a.txt"), 0, true,
         Entry("a.txt", false, "Error", "Error", "-rw-r--r--")},
        {"bracket rule", QStringLiteral("-rw-r--r-- [RWCEAFMS] someowner   123456 Jan 01  2020 file.txt"), 0, true,
         Entry("file.txt", false, "123456", "Jan 01 2020", "-rw-r--r--")},
        {"word 1 empty sets no size or date", longWord, 0, true,
         Entry("name", true, "", "", "dxxxxxxxxx")},
        {"link line of a UNIX server",
         QStringLiteral("lrwxrwxrwx   1 root     root           7 Jan  1 12:00 link -> target"), 0, true,
         Link(Entry("link", true, "7", "Jan 1 12:00", "lrwxrwxrwx", "root", "root"), "target")},
        {"short link line", QStringLiteral("lrwxrwxrwx 1 0 0 7 Jan 01 2020 bin -> usr/bin"), stUnix, true,
         Link(Entry("bin", true, "7", "Jan 01 2020", "lrwxrwxrwx", "0", "0"), "usr/bin")},
        {"link with spaces and an arrow in its name",
         QStringLiteral("lrwxrwxrwx 1 u g 9 Jan 01 2020 my a->b -> /srv/x y"), 0, true,
         Link(Entry("my a->b", true, "9", "Jan 01 2020", "lrwxrwxrwx", "u", "g"), "/srv/x y")},
        {"link without a group column", QStringLiteral("lrwxrwxrwx 1 u 9 Jan 01 2020 bin -> usr/bin"), 0, true,
         Link(Entry("bin", true, "Error", "Error", "lrwxrwxrwx"), "usr/bin")},
        {"link named dot", QStringLiteral("lrwxrwxrwx 1 u g 1 Jan 01 2020 . -> /"), 0, false, {}},
        {"link named dot-dot", QStringLiteral("lrwxrwxrwx 1 u g 1 Jan 01 2020 .. -> /etc"), 0, false, {}},
        {"link whose name holds a slash", QStringLiteral("lrwxrwxrwx 1 u g 1 Jan 01 2020 a/b -> /etc"), 0, false, {}},
        {"link line of a VMS server stays with the fixed columns",
         QStringLiteral("lrwxrwxrwx   1 root     root           7 Jan  1 12:00 link -> target"), stVms, true,
         Entry("7 Jan  1 12:00 link -> target", false, "", "lrwxrwxrwx   1 ro")},
        {"a line starting with l that is no link keeps the fixed columns",
         QStringLiteral("listing of something else, long enough to reach a name"), 0, true,
         Entry("to reach a name", false, "ng enough", "listing of someth")},
        {"fixed-column folder", dirLine, 0, true, Entry("Docs", true, "", "01-02-03  04:05PM")},
        {"fixed-column file", fileLine, 0, true, Entry("report 1.txt", false, "12345", "01-02-03  04:05PM")},
        {"total line", QStringLiteral("total 12"), 0, false, {}},
        {"dot folder", QStringLiteral("drwxr-xr-x   2 user group 4096 Jan  1 12:00 ."), 0, false, {}},
        {"dot-dot folder", QStringLiteral("drwxr-xr-x   2 user group 4096 Jan  1 12:00 .."), 0, false, {}},
        {"short dot-dot", QStringLiteral("drwxr-xr-x 2 u g 1 .."), 0, false, {}},
        {"empty line", QString(), 0, false, {}},
        {"nameless entry of an MVS server", QStringLiteral("-rw-r--r--   1 user group 10 Jan  1 12:00 name.txt"),
         stMvs, false, {}},
        {"a name holding a slash is listed", QStringLiteral("-rw-r--r--   1 user group 10 Jan  1 12:00 a/b"), 0, true,
         Entry("a/b", false, "10", "Jan 1 12:00", "-rw-r--r--", "user", "group")},
    };
    // One parser takes all the lines, so anything it wrongly kept from one case would show up in a
    // later one.
    ListingParser parser;
    for (const LineCase& c : cases) {
        RemoteEntry got;
        got.Owner = QStringLiteral("stale"); // the entry is reset for every line
        const bool row = parser.ParseMainWindowLine(c.line, c.serverType, got);
        EXPECT_EQ(row, c.row) << c.what;
        // Fields are compared only when both sides agree on a row; a disagreement has already been
        // reported above.
        if (row && c.row)
            ExpectEntry(got, c.e, c.what);
    }
}

TEST(ListingParserTest, TaskWindowParsesEveryLineByServerType)
{
    ListingParser parser;
    RemoteEntry e;
    // A link becomes a folder named after the link, "." is not filtered here.
    ASSERT_TRUE(parser.ParseByServerType(
        QStringLiteral("lrwxrwxrwx   1 root     root           7 Jan  1 12:00 link -> target"), 0, e));
    EXPECT_EQ(e.Name, QStringLiteral("link"));
    EXPECT_TRUE(e.IsFolder);
    ASSERT_TRUE(parser.ParseByServerType(QStringLiteral("lrwxrwxrwx 1 0 0 7 Jan 01 2020 bin -> usr/bin"), 0, e));
    EXPECT_EQ(e.Name, QStringLiteral("bin")); // the link's name, not its target's last word
    ASSERT_TRUE(parser.ParseByServerType(QStringLiteral("drwxr-xr-x   2 user group 4096 Jan  1 12:00 ."), 2, e));
    EXPECT_EQ(e.Name, QStringLiteral("."));
    EXPECT_TRUE(parser.ParseByServerType(QStringLiteral("f-w-r--r-- 1 u g 1 Jan 1 x"), 3, e));
    EXPECT_FALSE(e.IsFolder);
    EXPECT_FALSE(parser.ParseByServerType(QStringLiteral("total 12"), 0, e));
    EXPECT_FALSE(parser.ParseByServerType(QString(), 0, e));
    // True does not promise a name: for this type the text is accepted as an entry and Name stays
    // empty, so a caller has to look at Name as well.
    EXPECT_TRUE(parser.ParseByServerType(QStringLiteral("anything"), stChameleon, e));
    EXPECT_TRUE(e.Name.isEmpty());
}

// Lines fed one after another to a VMS parser; the parser keeps the
// continuation text between them.
struct VmsStep {
    const char* line;
    // False stands for two things: a line that is no entry, and one held back to be joined with
    // the next.
    bool entry;
    const char* name;
    bool folder;
    const char* size;
    const char* date;
};

// Runs the steps through one parser, so their order matters: a held line affects the step after
// it. Each call starts with a new parser, which keeps the listings apart.
void RunVms(const char* what, const std::vector<VmsStep>& steps, int type = stVms)
{
    ListingParser parser;
    for (const VmsStep& s : steps) {
        // A new entry for each step, so a field the parser failed to set cannot pass with the
        // previous step's value.
        RemoteEntry e;
        const bool got = parser.ParseByServerType(QString::fromUtf8(s.line), type, e);
        EXPECT_EQ(got, s.entry) << what << ": " << s.line;
        if (got && s.entry) {
            EXPECT_EQ(e.Name, QString::fromUtf8(s.name)) << what << ": " << s.line;
            EXPECT_EQ(e.IsFolder, s.folder) << what << ": " << s.line;
            EXPECT_EQ(e.Size, QString::fromUtf8(s.size)) << what << ": " << s.line;
            EXPECT_EQ(e.Date, QString::fromUtf8(s.date)) << what << ": " << s.line;
        }
    }
}

TEST(ListingParserTest, VmsListings)
{
    // The version after the semicolon is cut from the name. "SUBDIR.DIR;1" also loses ".DIR" and
    // becomes a folder, the only sign of one in such a line. Word 1 is the size, words 2 and 3 the
    // date; the heading and the total give no entry.
    RunVms("plain listing",
           {
               {"Directory DISK$USER:[SMITH]", false, "", false, "", ""},
               {"FOO.TXT;1          12  1-JAN-2000 12:00:00 [SMITH] (RWED,RWED,,)", true, "FOO.TXT", false, "12",
                "1-JAN-2000 12:00:00"},
               {"SUBDIR.DIR;1        1  1-JAN-2000 12:00:00 [SMITH] (RWE,RWE,,)", true, "SUBDIR", true, "1",
                "1-JAN-2000 12:00:00"},
               {"Total of 2 files, 13 blocks.", false, "", false, "", ""},
           });
    // The first line has a name but no columns, so it is held and gives no entry. Joined with the
    // second it gives one entry, with the name from one line and the size and date from the other.
    // BAR.TXT then shows that the held text was used up.
    RunVms("name-only line and its continuation",
           {
               {"A_VERY_LONG_FILE_NAME.TXT;3", false, "", false, "", ""},
               {"                    5  2-FEB-2001 10:00:00 [SMITH] (RWED,RWED,,)", true,
                "A_VERY_LONG_FILE_NAME.TXT", false, "5", "2-FEB-2001 10:00:00"},
               {"BAR.TXT;2            7  3-MAR-2002 11:00:00 [SMITH] (RWED,RWED,,)", true, "BAR.TXT", false, "7",
                "3-MAR-2002 11:00:00"},
           },
           stVmsMultinet);
    // A line that begins with a space has no word 0. Joined to the next line it
    // still has none: the stray text is dropped and the next lines are read
    // as they are instead of being swallowed one after another.
    RunVms("stray line does not swallow the listing",
           {
               {" STRAY;1 junk", false, "", false, "", ""},
               {"BAR.TXT;2            7  3-MAR-2002 11:00:00 [SMITH]", true, "BAR.TXT", false, "7",
                "3-MAR-2002 11:00:00"},
               {"BAZ.TXT;1            8  4-APR-2003 09:00:00 [SMITH]", true, "BAZ.TXT", false, "8",
                "4-APR-2003 09:00:00"},
           });
    // The two strays joined still begin with a space and have no word 0. The first is dropped and
    // the second held in its place; BAZ.TXT must then be read from its own line alone.
    RunVms("a second stray line replaces the first",
           {
               {" STRAY;1 junk", false, "", false, "", ""},
               {" ALSO;1 junk", false, "", false, "", ""},
               {"BAZ.TXT;1            8  4-APR-2003 09:00:00 [SMITH]", true, "BAZ.TXT", false, "8",
                "4-APR-2003 09:00:00"},
           });
}

TEST(ListingParserTest, VmsContinuationStaysBounded)
{
    ListingParser parser;
    RemoteEntry e;
    // This line is 9 + 200 + 2 = 211 characters long and begins with a space, so it never gives an
    // entry and is held over each time.
    const QString stray = QStringLiteral(" STRAY;1 ") + QString(200, QLatin1Char('x')) + QStringLiteral(" y");
    for (int i = 0; i < 10000; ++i) {
        EXPECT_FALSE(parser.ParseByServerType(stray, stVms, e));
        // The held text may not be longer than one line. If each stray were added to the last,
        // 10,000 of them would make more than two million characters, and each join would cost
        // more than the one before.
        ASSERT_LE(parser.Continuation().size(), stray.size());
    }
    ASSERT_TRUE(parser.ParseByServerType(QStringLiteral("OK.TXT;1 3 1-JAN-2000 12:00:00 [X]"), stVms, e));
    EXPECT_EQ(e.Name, QStringLiteral("OK.TXT"));
    // An accepted line leaves nothing held; otherwise the old text would be put in front of the
    // next line.
    EXPECT_TRUE(parser.Continuation().isEmpty());
}

TEST(ListingParserTest, VmAndVpsListings)
{
    ListingParser parser;
    RemoteEntry e;
    // Words 0 and 1 are joined with a dot for the name, word 3 is the size, and words 6 and 7 are
    // the date. The final X matters: a last word is never returned, so without it the time would
    // be lost.
    ASSERT_TRUE(parser.ParseByServerType(QStringLiteral("PROFILE EXEC A1 100 F 80 01/02/03 10:11:12 X"), stVm, e));
    ExpectEntry(e, Entry("PROFILE.EXEC", false, "100", "01/02/03 10:11:12"), "VM");

    // Word 1 gets a dot in front and word 0 is not part of the name. The time comes before the
    // date in this line, and the entry turns the two round. "tail" has no part in the result.
    ASSERT_TRUE(
        parser.ParseByServerType(QStringLiteral("X NAME 200 a b c 10:11 01/02/03 tail"), stVmVps, e));
    ExpectEntry(e, Entry(".NAME", false, "200", "01/02/03 10:11"), "VM/VPS");

    // These are totals and messages, not files. Read by the same columns, the first would become
    // an entry named ".=".
    for (const char* rejected : {"FILES = 12 something here", "totals: 3 files", "USER01 191 rf trks 10",
                                 "over the track limit now"})
        EXPECT_FALSE(parser.ParseByServerType(QString::fromUtf8(rejected), stVmVps, e)) << rejected;
}

// Lines a hostile server could send: huge, all spaces, endless words.
// Every parser must stay linear in the line length.
TEST(ListingParserTest, HostileLinesStayCheap)
{
    const int n = 1 << 20;
    // Each line is about a million characters (n is 1,048,576) and repeats what a rule searches
    // for: spaces, words, arrows, semicolons or equals signs. A search restarted at each match
    // would become quadratic. The line made of " A;1" begins with a space, like the strays a VMS
    // parser holds over.
    const std::vector<QString> lines = {
        QString(n, QLatin1Char(' ')),
        QString(n, QLatin1Char('d')),
        QStringLiteral("-") + QString(n, QLatin1Char(' ')),
        QStringLiteral("d") + QStringLiteral(" x").repeated(n / 2),
        QStringLiteral("-> ").repeated(n / 3),
        QStringLiteral(" A;1").repeated(n / 4),
        QStringLiteral("A;1 ").repeated(n / 4),
        QStringLiteral("=").repeated(n),
    };
    QElapsedTimer t;
    t.start();
    ListingParser parser;
    RemoteEntry e;
    // The second round starts with whatever the first left in the parser, so the cost of joining
    // held text is measured too.
    for (int round = 0; round < 2; ++round) {
        for (const QString& line : lines) {
            // Results are ignored; only time and the held text count. The same parser goes through
            // all the types, so text held by one is still there for the next.
            for (int type : {0, 2, 3, 6, 7, 8, 14, 15, 99}) {
                parser.ParseByServerType(line, type, e);
                parser.ParseMainWindowLine(line, type, e);
            }
            ListingParser::ParseFixedColumn(line, e);
            // None of the lines has a million words; the one of single letters comes nearest with
            // about 524,000. The search therefore has to run to the end of the line.
            ListingParser::Word(line, 1000000);
            ListingParser::DetectServerType(line, 0);
        }
    }
    EXPECT_LE(parser.Continuation().size(), n);
    // The limit is wide enough for slow machines: 2 rounds of 8 lines and 9 types make 144 passes
    // through both parsers. A single quadratic pass over a million characters, about a million
    // million steps, would still break it.
    EXPECT_LT(t.elapsed(), 5000);
}

// MLSD lines: the facts the main window shows, and the names that never
// become rows (the folder itself, its parent, names unsafe as local names).
TEST(ListingParserTest, MlsdLines)
{
    struct Case {
        QString line;
        bool row;
        // The empty defaults let a rejected line be written with two values, and make a field left
        // out of an accepted one an expected empty field.
        QString name = {}, size = {}, permissions = {}, unique = {};
        bool folder = false;
        bool link = false;
    };
    // MLSD times are in UTC, while the Date column shows local time. Converting the expected text
    // the same way lets the test pass in any time zone.
    const QString modify = QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7), Qt::UTC)
                               .toLocalTime()
                               .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // The facts end at the first space and the rest is the name as it stands, so further leading
    // spaces and semicolons belong to it. Fact names and types are matched in any case. A valid
    // unix.mode wins over perm: 0644 gives "-rw-r--r--". A size that is no number, or is too big
    // for 64 bits like the one of twenty nines, leaves the field empty but keeps the row. Unlike a
    // link in a UNIX listing, an slink is marked as a link and not as a folder.
    const std::vector<Case> cases = {
        {"type=file;size=1234;modify=20210304050607;perm=adfrw;unique=801U5A; report.txt", true, "report.txt", "1234",
         "adfrw", "801U5A"},
        {"Type=Dir;Modify=20210304050607;Perm=flcdmpe; my folder", true, "my folder", "", "flcdmpe", "", true},
        {"type=file;size=7;unix.mode=0644;unix.owner=joe;unix.group=staff; a", true, "a", "7", "-rw-r--r--", ""},
        {"type=dir;unix.mode=755; d", true, "d", "", "drwxr-xr-x", "", true},
        {"type=file;unix.mode=0o750;perm=r; x", true, "x", "", "-rwxr-x---", ""},
        {"type=file;unix.mode=99;perm=r; y", true, "y", "", "r", ""}, // not octal: the perm fact
        {"type=OS.unix=slink:/etc/target;size=11; ln", true, "ln", "11", "", "", false, true},
        {"type=file;size=3;   two leading spaces", true, "  two leading spaces", "3", "", ""},
        {"type=file;size=1; semi;colon name", true, "semi;colon name", "1", "", ""},
        {" no facts", true, "no facts", "", "", ""},
        {"type=file;size=12x;modify=garbage; bad facts", true, "bad facts", "", "", ""},
        {"type=file;size=99999999999999999999; huge", true, "huge", "", "", ""},
        {"type=cdir;modify=20210304050607; /pub", false},
        {"type=pdir; ..", false},
        {"type=cdir; .", false},
        {"type=dir; .", false},
        {"type=dir; ..", false},
        {"type=file; ../../etc/passwd", false},
        {"type=file; a/b", false},
        {"type=file; ", false},
        {"type=file;size=1; line\nbreak", false},
        {"type=file;size=1; carriage\rreturn", false},
        {QStringLiteral("type=file; nul") + QChar(0) + QStringLiteral("x"), false},
        {"type=file;size=1", false}, // no space, no name
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        RemoteEntry e;
        // A name left from an earlier entry must be overwritten, not kept.
        e.Name = "stale";
        ASSERT_EQ(ListingParser::ParseMlsdLine(c.line, e), c.row);
        if (!c.row)
            continue;
        EXPECT_EQ(e.Name, c.name);
        EXPECT_EQ(e.Size, c.size);
        EXPECT_EQ(e.Permissions, c.permissions);
        EXPECT_EQ(e.Unique, c.unique);
        EXPECT_EQ(e.IsFolder, c.folder);
        EXPECT_EQ(e.IsLink, c.link);
    }
    RemoteEntry e;
    ASSERT_TRUE(ListingParser::ParseMlsdLine("type=file;modify=20210304050607.5;size=1; t", e));
    // The fraction .5 is kept as 500 milliseconds in Modified, while Date goes down to the minute
    // only. Comparing QDateTime values compares moments, so the time zone does not matter.
    EXPECT_EQ(e.Modified, QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7, 500), Qt::UTC));
    EXPECT_EQ(e.Date, modify);
    ASSERT_TRUE(ListingParser::ParseMlsdLine("type=OS.unix=slink:/etc/target; ln", e));
    // The target is taken from the type fact, after "slink:", not from the name as in a UNIX
    // listing.
    EXPECT_EQ(e.LinkTarget, "/etc/target");
    ASSERT_TRUE(ListingParser::ParseMlsdLine("type=file;unix.owner=joe;unix.group=staff; o", e));
    EXPECT_EQ(e.Owner, "joe");
    EXPECT_EQ(e.Group, "staff");
}

} // namespace
