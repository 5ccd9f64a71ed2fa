/*
 * Checks the rules for viewing and printing pictures, stepping between them, naming temporary
 * copies and choosing a preview. Each test walks a table of inputs and expected results, and the
 * failure message carries a value from the row to tell which one broke. The rounding in the first
 * test returns in the stretch and print tables, where halves decide a pixel. The temporary copy
 * test works on real files under the program folder, so its steps depend on their order.
 */
#include "ViewRules.h"

#include "Paths.h"
#include "ProgramFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <gtest/gtest.h>

using namespace ViewRules;

namespace {

// Rectangles are compared as text, so a failed check prints position and size in readable form.
std::string S(const QRect& r)
{
    return QString("(%1,%2 %3x%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

} // namespace

TEST(ViewRules, RoundHalfGoesToEven)
{
    // Exact halves go to the even neighbour on both sides of zero: 1.5 and 2.5 both give 2, and
    // -1.5 gives -2. Other values go to the nearest whole number.
    const std::pair<double, qint64> cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {3.5, 4},  {-0.5, 0},
                                               {-1.5, -2}, {2.4, 2}, {2.6, 3}, {7.0, 7}, {-2.6, -3}};
    for (const auto& [v, want] : cases)
        EXPECT_EQ(RoundHalfEven(v), want) << v;
}

// Previous and Next over the rows of a folder; the names stand for the
// remote list, pictures by extension.
TEST(ViewRules, PreviousAndNextImageWrapOnce)
{
    // A result of -1 means no picture was found. The start row itself is tried last, so a lone
    // picture at row 1 of three is reached through 2, 0 and 1.
    struct Case {
        const char* what;
        QStringList names;
        int index;
        int next;
        int previous;
    } cases[] = {
        {"middle picture", {"a.jpg", "b.txt", "c.PNG", "d.gif", "e.txt"}, 2, 3, 0},
        {"first picture: previous wraps to the last picture", {"a.jpg", "b.txt", "c.PNG", "d.gif", "e.txt"}, 0, 2, 3},
        {"last picture, text after it: next wraps to the first", {"a.jpg", "b.txt", "c.PNG", "d.gif", "e.txt"}, 3, 0, 2},
        {"last item is the last picture", {"x.txt", "a.jpeg", "b.bmp"}, 2, 1, 1},
        {"the only picture is found again", {"x.txt", "p.bmp", "y.txt"}, 1, 1, 1},
        {"the only picture at the end", {"x.txt", "p.bmp"}, 1, 1, 1},
        {"no pictures", {"x.txt", "y.doc"}, 0, -1, -1},
        {"empty folder", {}, 0, -1, -1},
        {"not a picture: .jpg.txt, .tiff", {"a.jpg.txt", "b.tiff", "c.GIF"}, 2, 2, 2},
    };
    for (const Case& c : cases) {
        // The names are read with at(), which needs a valid row, so the search must not ask about
        // any row of an empty folder.
        auto isPicture = [&c](int i) { return IsPictureName(c.names.at(i)); };
        EXPECT_EQ(NextImageIndex(int(c.names.size()), c.index, isPicture), c.next) << c.what;
        EXPECT_EQ(PreviousImageIndex(int(c.names.size()), c.index, isPicture), c.previous) << c.what;
    }
}

// A side that is too long shrinks to the box less a margin, 5 in width or 10 in height, while the
// other side is scaled from the full box size. Thus 800x400 in 400x300 becomes 395x200, not
// exactly the old proportions.
TEST(ViewRules, StretchKeepsProportionsAndCentres)
{
    struct Case {
        QSize picture;
        QSize box;
        QRect want;
    } cases[] = {
        {{200, 100}, {400, 300}, {100, 100, 200, 100}}, // fits: centred at its size
        {{800, 400}, {400, 300}, {2, 50, 395, 200}},    // too wide: h = 400*400/800, w = 400-5
        {{400, 600}, {400, 300}, {100, 5, 200, 290}},   // too high only: w = 400*300/600, h = 300-10
        {{1000, 1000}, {400, 300}, {52, 5, 296, 290}},  // both: w = round(395*300/400) = 296
        {{200, 101}, {100, 500}, {2, 225, 95, 50}},     // 50.5 rounds to 50
        {{200, 103}, {100, 500}, {2, 224, 95, 52}},     // 51.5 rounds to 52
        {{400, 300}, {400, 300}, {0, 0, 400, 300}},     // exactly the box: at 0, 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(StretchRect(c.picture, c.box)), S(c.want)) << S(QRect(QPoint(), c.picture));
}

// Each axis uses its own resolution: 100x50 at 300 by 150 dots gives 417x104. The result is
// centred, so the left edge is (2480-417)/2 = 1031.5, rounded to 1032.
TEST(ViewRules, PrintedPixelIsOneSeventySecondInch)
{
    struct Case {
        QSize picture;
        int rx, ry;
        QSize page;
        QRect want;
    } cases[] = {
        {{72, 144}, 600, 600, {4960, 7016}, {2180, 2908, 600, 1200}},
        {{100, 50}, 300, 150, {2480, 1754}, {1032, 825, 417, 104}}, // 416.67 wide, 104.17 high
        {{1, 1}, 72, 72, {2, 2}, {0, 0, 1, 1}},                    // left round(0.5) = 0
        {{1, 1}, 72, 72, {4, 4}, {2, 2, 1, 1}},                    // left round(1.5) = 2
    };
    for (const Case& c : cases)
        EXPECT_EQ(S(PrintRect(c.picture, c.rx, c.ry, c.page)), S(c.want)) << c.rx;
}

TEST(ViewRules, TempCopiesStayInTemp)
{
    // Slashes and null characters become underscores, as do names that are empty or only "." or
    // "..". Dots inside a longer name stay, since without slashes they no longer lead to a parent
    // folder.
    const std::pair<QString, QString> names[] = {
        {"index.htm", "index.htm"}, {"with blank.txt", "with blank.txt"}, {".", "_"}, {"..", "__"},
        {"", "_"}, {"a/b.txt", "a_b.txt"}, {"../../etc/passwd", ".._.._etc_passwd"}, {"/", "_"},
        {QString("a") + QChar(0) + "b", "a_b"}, {"back\\slash", "back\\slash"}};
    for (const auto& [remote, local] : names)
        EXPECT_EQ(Paths::SafeCopyName(remote).toStdString(), local.toStdString()) << remote.toStdString();

    // "Temp" is made when missing, and every copy lands right in it.
    const QString temp = Platform::ProgramFile("Temp");
    // Starts without the folder, so the first TempCopyPath call has to create it; this also clears
    // any link left by an earlier run, which would make QFile::link fail below.
    QDir(temp).removeRecursively();
    const QString canonicalHome = QFileInfo(Platform::ProgramFolder()).canonicalFilePath();
    for (const auto& [remote, local] : names) {
        const QString path = TempCopyPath(remote);
        ASSERT_FALSE(path.isEmpty());
        // canonicalFilePath resolves links and is empty for a missing path, so this also proves
        // the folder exists.
        EXPECT_EQ(QFileInfo(QFileInfo(path).absolutePath()).canonicalFilePath(), canonicalHome + "/Temp");
        EXPECT_EQ(QFileInfo(path).fileName().toStdString(), local.toStdString());
    }
    // A link in the copy's place is taken away, so nothing is written through it.
    const QString outside = Platform::ProgramFile("outside.txt");
    // With its target gone the link dangles, and writing through it would create the outside file.
    QFile::remove(outside);
    ASSERT_TRUE(QFile::link(outside, temp + "/linked.txt"));
    const QString path = TempCopyPath("linked.txt");
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    // exists() follows links and is false for a dangling one too, so the isSymLink check above is
    // what proves the link was removed.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(ViewRules, PreviewKindByExtension)
{
    // Case is ignored and only the last path part counts: "/d.htm/README" has no extension and
    // falls to the format list, like the unknown "doc".
    const std::pair<const char*, TPreviewKind> cases[] = {
        {"/d/index.htm", pkBrowser},  {"/d/INDEX.HTML", pkBrowser}, {"/d/a.shtml", pkBrowser},
        {"/d/logo.JPG", pkBrowser},   {"/d/a.jpeg", pkBrowser},     {"/d/a.gif", pkBrowser},
        {"/d/movie.swf", pkBrowser},  {"/d/a.png", pkPicture},      {"/d/a.BMP", pkPicture},
        {"/d/a.tif", pkPicture},      {"/d/a.tiff", pkPicture},     {"/d/a.ico", pkPicture},
        {"/d/a.tga", pkPicture},      {"/d/notes.doc", pkFormatList}, {"/d/README", pkFormatList},
        {"/d.htm/README", pkFormatList}};
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(PreviewKind(path), kind) << path;
    EXPECT_EQ(PreviewFormatLines().size(), 14);
    EXPECT_EQ(PreviewFormatLines().first().toStdString(), "  CompuServe Gif files (gif) ");
}
