/*
 * Checks the text form of project trees in both directions. Bytes are read into a
 * QStandardItemModel and compared as a compact string, models are written back to bytes, and round
 * trips must give the bytes they began with. The rules for a node's text, which tell a file from a
 * folder and split name from path, are tested by themselves and then again on nodes built by hand.
 * The cases work on byte arrays and models in memory, so they leave no state for one another.
 */
#include "ProjectsFile.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The tree as "text[child,child]|next" for compact expectations.
QString Shape(const QStandardItem* parent)
{
    QStringList parts;
    for (int r = 0; r < parent->rowCount(); ++r) {
        // child(r) looks at column 0 only. A leaf prints without brackets, so an empty folder
        // shows as its bare text.
        const QStandardItem* c = parent->child(r);
        parts << c->text() + (c->rowCount() ? "[" + Shape(c) + "]" : QString());
    }
    return parts.join(',');
}

std::string S(const QString& s) { return s.toStdString(); }

} // namespace

TEST(ProjectsFileTest, ReadsTreesByDepth)
{
    struct Case {
        const char* name;
        QByteArray data;
        const char* shape;
        const char* error; // empty: the load succeeds
    };
    // A level is the number of leading blanks and TABs, and a line may lie at most one level below
    // the line before it. After b at level 1 the limit is 2, so c with three TABs ends the load
    // and d is not read. The first line counts as level 0 whatever its indentation.
    const Case cases[] = {
        {"empty file", "", "", ""},
        {"example", "My Home Page\r\n\tindex.htm (/site/index.htm)\r\n\timages\r\n\t\tlogo.gif (/site/images/logo.gif)\r\n",
         "My Home Page[index.htm (/site/index.htm),images[logo.gif (/site/images/logo.gif)]]", ""},
        {"LF and CR line ends", "a\n\tb\r\tc\r\nd", "a[b,c],d", ""},
        {"no final line end", "a\r\n\tb", "a[b]", ""},
        {"blanks count as levels", "a\r\n b\r\n  c\r\n\t d", "a[b[c,d]]", ""},
        {"back up several levels", "a\r\n\tb\r\n\t\tc\r\n\t\t\td\r\n\te\r\nf", "a[b[c[d]],e],f", ""},
        {"indented first line is a project", "\t\ta\r\n\tb", "a[b]", ""},
        {"two projects of one name", "p\r\n\tx\r\np\r\n", "p[x],p", ""},
        {"too deep stops the load", "a\r\n\tb\r\n\t\t\tc\r\nd\r\n", "a[b]", "Invalid level (3) for item \"c\""},
        {"too deep right after the first", "a\r\n\t\tb\r\n", "a", "Invalid level (2) for item \"b\""},
    };
    for (const Case& c : cases) {
        QStandardItemModel model;
        QString error;
        const bool ok = ProjectsFile::Read(c.data, model, error);
        // The result and the error text must agree. The tree is compared for failing cases too,
        // since the nodes before the bad line have to stay.
        EXPECT_EQ(ok, QString(c.error).isEmpty()) << c.name;
        EXPECT_EQ(S(error), c.error) << c.name;
        EXPECT_EQ(S(Shape(model.invisibleRootItem())), c.shape) << c.name;
    }
}

TEST(ProjectsFileTest, SaveAndLoadGiveTheSameBytes)
{
    // A path with parentheses and bytes that are not UTF-8 survive whole.
    const QByteArray data = "My Home Page\r\n\tindex.htm (/site/index.htm)\r\n\timages\r\n"
                            "\t\tlogo.gif (/site/images/logo.gif)\r\n\t\ta.txt (/Program Files (x86)/a.txt)\r\n"
                            "\tcaf\xe9.txt (/site/caf\xe9.txt)\r\nSecond\r\nSecond\r\n";
    QStandardItemModel model;
    QString error;
    ASSERT_TRUE(ProjectsFile::Read(data, model, error));
    // Bytes are compared instead of shapes, so a changed line end or a converted \xe9 would show.
    EXPECT_EQ(ProjectsFile::Write(model), data);
    QStandardItemModel empty;
    EXPECT_EQ(ProjectsFile::Write(empty), QByteArray());
}

TEST(ProjectsFileTest, KindAndSplitRules)
{
    struct Case {
        QString text;
        bool file;
        const char* name;
        const char* path;
    };
    // The split is at the first "(", and a later one belongs to the path, as in "/Program Files
    // (x86)/a.txt".
    const Case cases[] = {
        {"index.htm (/site/index.htm)", true, "index.htm", "/site/index.htm"},
        {"a.txt (/Program Files (x86)/a.txt)", true, "a.txt", "/Program Files (x86)/a.txt"},
        {"images", false, "", ""},
        {"renamed (folder)", true, "renamed", "folder"},
        {"(x)", true, "", "x"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProjectText::IsFileNode(c.text), c.file) << S(c.text);
        QString name, path;
        EXPECT_EQ(ProjectText::Split(c.text, name, path), c.file);
        if (c.file) {
            EXPECT_EQ(S(name), c.name);
            EXPECT_EQ(S(path), c.path);
            // The text is built with a blank before "(" even when the name is empty, so "(x)"
            // comes back as " (x)".
            EXPECT_EQ(ProjectText::FileNodeText(name, path), c.text == "(x)" ? " (x)" : c.text);
        }
    }
    // A leading blank or TAB would be read as depth, and a line feed would turn one node into two
    // lines.
    for (const char* bad : {" lead", "\tlead", "two\nlines"})
        EXPECT_FALSE(ProjectText::Refusal(bad).isEmpty()) << bad;
    for (const char* good : {"index.htm", "My Home Page", "a) b", "photo (1).jpg", ""})
        EXPECT_TRUE(ProjectText::Refusal(good).isEmpty()) << good;
    // A project may be nameless; a folder or a file may not.
    EXPECT_FALSE(ProjectText::Refusal("", false).isEmpty());
    EXPECT_TRUE(ProjectText::Refusal("x", false).isEmpty());
}

TEST(ProjectsFileTest, NamesHoldingParenthesesKeepTheirKindThroughTheFile)
{
    // Nodes as the editing commands make them, the lines they are stored
    // as, and the kind and parts they read back with. Only names holding
    // "(" (and a nameless file, whose text would read as indentation) get
    // the marked form; every other line is the node's text.
    struct Node {
        int depth;
        bool file;
        QString name, path;
        QByteArray line;
    };
    // In a marked line "((d:" begins a folder or project and "((f:" a file. Within the name "%"
    // becomes %25 and "(" becomes %28, while the path stays as it is. Unmarked lines are not
    // decoded, so "50%28 off" keeps its text.
    const Node nodes[] = {
        {0, false, "Site (old)", "", "((d:Site %28old)"},
        {1, true, "photo (1).jpg", "/w/photo (1).jpg", "\t((f:photo %281).jpg (/w/photo (1).jpg)"},
        {1, false, "Program Files (x86)", "", "\t((d:Program Files %28x86)"},
        {2, true, "100% (a).txt", "/w/100% (a).txt", "\t\t((f:100%25 %28a).txt (/w/100% (a).txt)"},
        {2, true, "a.txt", "/Program Files (x86)/a.txt", "\t\ta.txt (/Program Files (x86)/a.txt)"},
        {1, true, "", "/w/nameless", "\t((f: (/w/nameless)"},
        {1, false, "50%28 off", "", "\t50%28 off"},
        {1, true, "caf\u00e9 %28.txt", "/w/x", "\tcaf\xc3\xa9 %28.txt (/w/x)"},
        {0, false, "Plain", "", "Plain"},
    };
    QStandardItemModel model;
    QList<QStandardItem*> chain;
    QByteArray expected;
    for (const Node& n : nodes) {
        QStandardItem* item = ProjectNode::New(n.file, n.name, n.path);
        if (n.depth == 0)
            model.appendRow(item);
        else
            chain[n.depth - 1]->appendRow(item);
        // chain[i] is the latest node at depth i. Cutting to n.depth entries drops the finished
        // branches: a node of depth 1 leaves only the project and then becomes chain[1]. A row may
        // therefore be at most one level deeper than the row before it.
        chain.resize(n.depth);
        chain << item;
        expected += n.line + "\r\n";
    }
    ASSERT_EQ(ProjectsFile::Write(model), expected);

    QStandardItemModel read;
    QString error;
    ASSERT_TRUE(ProjectsFile::Read(expected, read, error)) << S(error);
    EXPECT_EQ(ProjectsFile::Write(read), expected);
    QList<const QStandardItem*> order;
    // Visits a parent before its children, which is the order of the lines and so of the nodes
    // array. It is a std::function because the lambda calls itself.
    std::function<void(const QStandardItem*)> walk = [&](const QStandardItem* parent) {
        for (int r = 0; r < parent->rowCount(); ++r) {
            order << parent->child(r);
            walk(parent->child(r));
        }
    };
    walk(read.invisibleRootItem());
    // Stops the test on a wrong count, as the loop below indexes order by the position in nodes.
    ASSERT_EQ(order.size(), qsizetype(std::size(nodes)));
    for (size_t i = 0; i < std::size(nodes); ++i) {
        const Node& n = nodes[i];
        QString name, path;
        ProjectNode::NameAndPath(*order[qsizetype(i)], name, path);
        // The kind must come from the node and not from its text: "Program Files (x86)" is a
        // folder although its text has the form of a file.
        EXPECT_EQ(ProjectNode::IsFile(*order[qsizetype(i)]), n.file) << n.line.constData();
        EXPECT_EQ(S(name), S(n.name)) << n.line.constData();
        EXPECT_EQ(S(path), S(n.path)) << n.line.constData();
        EXPECT_EQ(S(order[qsizetype(i)]->text()), S(n.file ? ProjectText::FileNodeText(n.name, n.path) : n.name));
    }
}
