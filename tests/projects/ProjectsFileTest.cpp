#include "ProjectsFile.h"

#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace {

// The tree as "text[child,child]|next" for compact expectations.
QString Shape(const QStandardItem* parent)
{
    QStringList parts;
    for (int r = 0; r < parent->rowCount(); ++r) {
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
            EXPECT_EQ(ProjectText::FileNodeText(name, path), c.text == "(x)" ? " (x)" : c.text);
        }
    }
    for (const char* bad : {" lead", "\tlead", "a(b", "two\nlines"})
        EXPECT_FALSE(ProjectText::Refusal(bad).isEmpty()) << bad;
    for (const char* good : {"index.htm", "My Home Page", "a) b", ""})
        EXPECT_TRUE(ProjectText::Refusal(good).isEmpty()) << good;
}
