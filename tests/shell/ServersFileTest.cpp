/*
 * Checks the line format of the saved server list from both sides. Format and Parse turn a tree of
 * folders and servers into lines and back, Save and Load do the same through a file, and
 * FindServer looks up a server in the tree by folder and caption. Server and SampleTree build
 * trees in memory, while Block writes the raw lines by hand, so the reader can be given input the
 * writer would not produce. Many tests close the circle by comparing the tree read back with the
 * one they started from. The tests share no state, and those that need a file make their own
 * temporary folder.
 */
#include "ServersFile.h"

#include "PasswordProtection.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// Readable failure output.
void PrintTo(const TServerNode& n, std::ostream* os)
{
    // GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
    // TServerNode; inside the unnamed namespace below it would not be found and failures would
    // print raw bytes.
    if (n.IsServer) {
        const TServerInfo& i = n.Info;
        *os << "server{" << i.Caption.toStdString() << "|" << i.HostName.toStdString() << "|"
            << i.UserName.toStdString() << "|pw:" << i.Password.toStdString() << "|" << i.RemoteDir.toStdString()
            << "|" << i.Port.toStdString() << "|" << i.NameCase << "|" << i.Reserved << "|" << i.TransferType << "|"
            << i.Passive << "|" << i.MultiThreaded << "}";
    } else {
        *os << "folder{" << n.Caption.toStdString() << ":";
        for (const TServerNode& c : n.Children) {
            *os << " ";
            PrintTo(c, os);
        }
        *os << "}";
    }
}

namespace {
TServerInfo Server(const QString& caption, const QString& password = QString())
{
    TServerInfo i;
    i.Caption = caption;
    i.HostName = "ftp://" + caption.toLower() + ".example.org";
    i.UserName = "user-" + caption;
    i.Password = password;
    i.RemoteDir = "/pub";
    i.Port = "ftp";
    i.NameCase = 2;
    i.Reserved = 7;
    i.TransferType = 1;
    i.Passive = true;
    i.MultiThreaded = false;
    return i;
}

// The twelve lines of a server block, with the password line as given.
QStringList Block(const QString& caption, const QString& passwordLine = QString(), const QString& passive = "1",
                  const QString& multi = "0", const QString& nameCase = "2", const QString& reserved = "7",
                  const QString& type = "1")
{
    return {"1",      caption, "ftp://" + caption.toLower() + ".example.org", "user-" + caption, passwordLine,
            "/pub",   "ftp",   nameCase, reserved, type, passive, multi};
}

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty result as an empty file, so a check that
    // some text is absent proves nothing unless another check shows that there was content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<TServerNode> SampleTree()
{
    TServerNode web = TServerNode::Folder("Web");
    web.Children.push_back(TServerNode::Server(Server("Main", "s3cret pass")));
    web.Children.push_back(TServerNode::Server(Server("Backup", "ünï €😀")));
    TServerNode empty = TServerNode::Folder("");
    TServerNode work = TServerNode::Folder("Work");
    // The one server without a password; its flags and numbers differ from those of the other
    // servers, so a reader that mixed up fields or used fixed values would show.
    TServerInfo anon = Server("Anon");
    anon.NameCase = 0;
    anon.TransferType = 2;
    anon.Passive = false;
    anon.MultiThreaded = true;
    anon.Reserved = -3;
    work.Children.push_back(TServerNode::Server(anon));
    // The loose server has to come first. The file has no mark for the end of a folder, so after
    // "Work" it would be read back as a child of "Work".
    return {TServerNode::Server(Server("Loose", "p")), web, empty, work};
}
} // namespace

TEST(ServersFile, SavedTreeReadsBackEqualAndHoldsNoPasswordInClear)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Servers.dat");
    const auto tree = SampleTree();
    ASSERT_TRUE(ServersFile::Save(path, tree));
    EXPECT_EQ(ServersFile::Load(path), tree);

    const QByteArray bytes = ReadBytes(path);
    EXPECT_FALSE(bytes.contains("s3cret"));
    EXPECT_FALSE(bytes.contains(QString("ünï").toUtf8()));
    // XXXXX marks the old plain form, which is still read but must not be written.
    EXPECT_FALSE(bytes.contains("XXXXX"));
    // Four servers, of which Anon has no password and gets an empty line, leave three protected
    // ones. This also shows that the file was really read, which the checks for absent text above
    // cannot.
    EXPECT_EQ(bytes.count("RVPW1:"), 3);
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    // Equal counts mean that no line feed stands without its carriage return.
    EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n"));
}

TEST(ServersFile, LineLayoutOfFoldersAndServers)
{
    TServerNode web = TServerNode::Folder("Web");
    web.Children.push_back(TServerNode::Server(Server("Main")));
    const QStringList lines = ServersFile::Format({web});
    // The folder takes two lines, kind "0" and caption; the server takes twelve, starting with
    // kind "1". Flags are written as "1" and "0".
    EXPECT_EQ(lines, (QStringList{"0", "Web", "1", "Main", "ftp://main.example.org", "user-Main", "", "/pub", "ftp",
                                  "2", "7", "1", "1", "0"}));
    // A password gives its protected form on line 5.
    web.Children[0].Info.Password = "pw";
    const QStringList withPassword = ServersFile::Format({web});
    // Index 6 is the two folder lines plus the fifth line of the block. The protected text is
    // checked by unprotecting it, not against a fixed string.
    EXPECT_TRUE(PasswordProtection::IsProtected(withPassword[6]));
    QString plain;
    ASSERT_TRUE(PasswordProtection::Unprotect(withPassword[6], plain));
    EXPECT_EQ(plain, "pw");
}

TEST(ServersFile, ServerBeforeTheFirstFolderStaysAtTheTopLevel)
{
    const QStringList lines = Block("Loose") + QStringList{"0", "Web"} + Block("Main");
    const auto tree = ServersFile::Parse(lines);
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_TRUE(tree[0].IsServer);
    EXPECT_EQ(tree[0].Caption, "Loose");
    EXPECT_FALSE(tree[1].IsServer);
    ASSERT_EQ(tree[1].Children.size(), 1u);
    EXPECT_EQ(tree[1].Children[0].Caption, "Main");
    // Saved as a server block and read again: the same tree.
    EXPECT_EQ(ServersFile::Format(tree), lines);
    EXPECT_EQ(ServersFile::Parse(ServersFile::Format(tree)), tree);
}

TEST(ServersFile, AnyKindLineOtherThanOneStartsAFolder)
{
    // The kind is compared as exact text without trimming, so "1 " and "01" open folders too. The
    // server behind it shows that the folder used exactly two lines and the reader stayed in step.
    for (const QString kind : {"0", "2", "", "1 ", " 1", "01", "x"}) {
        const auto tree = ServersFile::Parse(QStringList{kind, "Group"} + Block("Main"));
        ASSERT_EQ(tree.size(), 1u) << kind.toStdString();
        EXPECT_FALSE(tree[0].IsServer);
        EXPECT_EQ(tree[0].Caption, "Group");
        ASSERT_EQ(tree[0].Children.size(), 1u);
        EXPECT_EQ(tree[0].Children[0].Info.HostName, "ftp://main.example.org");
    }
}

TEST(ServersFile, ServersGoToTheLastFolderRead)
{
    // B is followed at once by C and so stays empty; a new folder line is all that ends the
    // previous folder.
    const auto tree = ServersFile::Parse(QStringList{"0", "A"} + Block("A1") + Block("A2") + QStringList{"0", "B"}
                                         + QStringList{"0", "C"} + Block("C1"));
    ASSERT_EQ(tree.size(), 3u);
    EXPECT_EQ(tree[0].Children.size(), 2u);
    EXPECT_EQ(tree[1].Children.size(), 0u);
    ASSERT_EQ(tree[2].Children.size(), 1u);
    EXPECT_EQ(tree[2].Children[0].Caption, "C1");
}

TEST(ServersFile, PasswordLineForms)
{
    struct Case {
        QString line;
        QString password;
    };
    // Only the first five X are taken off, and what follows is kept as it is, spaces included. The
    // limit of 255 counts an emoji as one character although it takes two QChars: 254 letters plus
    // the emoji are kept, which is 256 QChars, and the "b" is dropped. Text with neither prefix,
    // or a protected form that cannot be decoded, gives an empty password.
    const Case cases[] = {
        {"XXXXX", ""},
        {"XXXXXsecret", "secret"},
        {"XXXXX secret ", " secret "},
        {"XXXXXXXXXX", "XXXXX"},
        {"XXXXX" + QString(300, u'a'), QString(255, u'a')},
        {"XXXXX" + QString(254, u'a') + "😀b", QString(254, u'a') + "😀"}, // 255 characters, pair kept whole
        {"xxxxxsecret", ""},
        {"XXXXsecret", ""},
        {"secret", ""},
        {"", ""},
        {"RVPW1:not base64!", ""},
        {"RVPW1:", ""},
        {PasswordProtection::Protect("guarded"), "guarded"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ServersFile::ReadPasswordLine(c.line), c.password) << c.line.toStdString();
        // And inside a server that still loads.
        const auto tree = ServersFile::Parse(QStringList{"0", "G"} + Block("S", c.line));
        ASSERT_EQ(tree.size(), 1u);
        ASSERT_EQ(tree[0].Children.size(), 1u);
        EXPECT_EQ(tree[0].Children[0].Info.Password, c.password);
        EXPECT_EQ(tree[0].Children[0].Info.HostName, "ftp://s.example.org");
    }
}

TEST(ServersFile, OldPlainPasswordIsProtectedAtTheNextSave)
{
    const auto tree = ServersFile::Parse(QStringList{"0", "G"} + Block("S", "XXXXXold-secret"));
    const QStringList lines = ServersFile::Format(tree);
    EXPECT_FALSE(lines.join("\n").contains("old-secret"));
    // The check above would also pass if Format dropped the password; equal trees show that it was
    // carried over into the protected form.
    EXPECT_EQ(ServersFile::Parse(lines), tree);
}

TEST(ServersFile, FlagLinesAreTrueOnlyForExactlyOne)
{
    struct Case {
        QString line;
        bool value;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"", false}, {"2", false}, {"true", false},
                          {"1 ", false}, {" 1", false}, {"01", false}, {"-1", false}};
    for (const Case& c : cases) {
        // The other flag is held at "1", so a reader that swapped the two lines would fail on each
        // case that expects false.
        const auto passive = ServersFile::Parse(QStringList{"0", "G"} + Block("S", "", c.line, "1"));
        EXPECT_EQ(passive[0].Children[0].Info.Passive, c.value) << c.line.toStdString();
        EXPECT_TRUE(passive[0].Children[0].Info.MultiThreaded);
        const auto multi = ServersFile::Parse(QStringList{"0", "G"} + Block("S", "", "1", c.line));
        EXPECT_EQ(multi[0].Children[0].Info.MultiThreaded, c.value) << c.line.toStdString();
        EXPECT_TRUE(multi[0].Children[0].Info.Passive);
    }
}

TEST(ServersFile, NumberLinesNonNumericReadAsZeroAndTheServerStillLoads)
{
    struct Case {
        QString line;
        int value;
    };
    // Only digits with an optional minus count as a number. Spaces, a plus sign, hex and values
    // beyond int, such as 99999999999 against a maximum of 2147483647, give 0.
    const Case cases[] = {{"2", 2}, {"0", 0}, {"-1", -1}, {"", 0}, {"abc", 0}, {" 2", 0}, {"2 ", 0},
                          {"+2", 0}, {"0x2", 0}, {"99999999999", 0}};
    for (const Case& c : cases) {
        // The same text goes on all three number lines. The block for "T" behind it shows that a
        // bad number neither ends the server nor shifts the lines after it.
        const auto tree = ServersFile::Parse(QStringList{"0", "G"} + Block("S", "", "1", "1", c.line, c.line, c.line)
                                             + Block("T"));
        ASSERT_EQ(tree.size(), 1u);
        ASSERT_EQ(tree[0].Children.size(), 2u) << c.line.toStdString();
        const TServerInfo& i = tree[0].Children[0].Info;
        EXPECT_EQ(i.NameCase, c.value) << c.line.toStdString();
        EXPECT_EQ(i.Reserved, c.value);
        EXPECT_EQ(i.TransferType, c.value);
        EXPECT_EQ(i.Caption, "S");
        EXPECT_TRUE(i.Passive);
        EXPECT_EQ(tree[0].Children[1].Caption, "T");
    }
}

TEST(ServersFile, EmptyFolderNameIsKeptAsAnEmptyLine)
{
    const std::vector<TServerNode> tree = {TServerNode::Folder("")};
    EXPECT_EQ(ServersFile::Format(tree), (QStringList{"0", ""}));
    QTemporaryDir dir;
    const QString path = dir.filePath("Servers.dat");
    ASSERT_TRUE(ServersFile::Save(path, tree));
    // The empty caption still needs its own line end; without it the next line of a longer file
    // would be taken as the caption.
    EXPECT_EQ(ReadBytes(path), QByteArray("0\r\n\r\n"));
    EXPECT_EQ(ServersFile::Load(path), tree);
}

TEST(ServersFile, TwoServersWithTheSameCaptionBothLoadAndSaveAndLookupFindsTheUpperOne)
{
    TServerInfo first = Server("Main");
    first.HostName = "first.example.org";
    TServerInfo second = Server("Main");
    second.HostName = "second.example.org";
    TServerNode web = TServerNode::Folder("Web");
    web.Children = {TServerNode::Server(first), TServerNode::Server(second)};
    TServerNode other = TServerNode::Folder("Other");
    other.Children = {TServerNode::Server(Server("Main"))};
    // "Other" comes first and also holds a "Main", so a lookup that ignored the folder name would
    // return the wrong server.
    const std::vector<TServerNode> tree = {other, web};
    const auto back = ServersFile::Parse(ServersFile::Format(tree));
    ASSERT_EQ(back, tree);
    const TServerNode* found = ServersFile::FindServer(back, "Web", "Main");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->Info.HostName, "first.example.org");
    // The result points into the tree passed in, not to a copy, so it is valid only while that
    // tree lives and its vectors are unchanged.
    EXPECT_EQ(found, &back[1].Children[0]);
    EXPECT_EQ(ServersFile::FindServer(back, "Web", "Nope"), nullptr);
    EXPECT_EQ(ServersFile::FindServer(back, "Nope", "Main"), nullptr);
}

TEST(ServersFile, LookupTakesTheFirstMatchAcrossFoldersOfTheSameName)
{
    TServerNode a = TServerNode::Folder("Web");
    a.Children = {TServerNode::Server(Server("Other"))};
    TServerNode b = TServerNode::Folder("Web");
    b.Children = {TServerNode::Server(Server("Main"))};
    const std::vector<TServerNode> tree = {a, b};
    // The search goes on past the first "Web", which has no "Main". The address is taken from the
    // tree because the vector holds copies of a and b.
    EXPECT_EQ(ServersFile::FindServer(tree, "Web", "Main"), &tree[1].Children[0]);
}

TEST(ServersFile, TransferTypeAsciiIsWrittenAsTwoOnLineTen)
{
    TServerInfo i = Server("Main");
    i.TransferType = 2;
    TServerNode web = TServerNode::Folder("Web");
    web.Children = {TServerNode::Server(i)};
    const QStringList lines = ServersFile::Format({web});
    EXPECT_EQ(lines[2 + 9], "2");
}

TEST(ServersFile, FileEndingInsideAServerBlockKeepsWhatIsThere)
{
    const QStringList whole = QStringList{"0", "Web"} + Block("Main") + Block("Cut");
    // Every cut inside the second block: the first server is complete, the second has the lines there are.
    for (int keep = 1; keep < 12; ++keep) {
        // Two folder lines, twelve of the complete block, then the cut: keep = 3 gives 17 lines,
        // ending with the host name of "Cut". At 12 the block would be whole, so the loop stops
        // before that.
        const QStringList lines = whole.mid(0, 2 + 12 + keep);
        const auto tree = ServersFile::Parse(lines);
        ASSERT_EQ(tree.size(), 1u);
        ASSERT_EQ(tree[0].Children.size(), 2u) << keep;
        EXPECT_EQ(tree[0].Children[0], ServersFile::Parse(whole)[0].Children[0]);
        const TServerInfo& cut = tree[0].Children[1].Info;
        const TServerInfo defaults;
        EXPECT_EQ(cut.Caption, keep >= 2 ? "Cut" : "");
        EXPECT_EQ(cut.HostName, keep >= 3 ? "ftp://cut.example.org" : "");
        // A missing port line leaves the value a new TServerInfo has, which need not be empty,
        // unlike the caption and host name above.
        EXPECT_EQ(cut.Port, keep >= 7 ? "ftp" : defaults.Port);
        EXPECT_EQ(cut.NameCase, keep >= 8 ? 2 : 0);
        EXPECT_EQ(cut.Passive, keep >= 11);
        EXPECT_FALSE(cut.MultiThreaded);
    }
    // A file that ends after a folder's kind line: a folder with an empty caption.
    const auto tree = ServersFile::Parse({"0", "Web", "0"});
    // The last "0" opens a second folder even though no caption line follows.
    ASSERT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree[1].Caption, "");
}

TEST(ServersFile, MissingOrEmptyFileGivesAnEmptyTree)
{
    QTemporaryDir dir;
    // A missing file is not an error for the reader: the tree is simply empty, as it is for no
    // lines at all.
    EXPECT_TRUE(ServersFile::Load(dir.filePath("Servers.dat")).empty());
    EXPECT_TRUE(ServersFile::Parse({}).empty());
}

TEST(ServersFile, LineBreaksInsideFieldsCannotBreakTheFile)
{
    TServerInfo i = Server("Two\nlines");
    i.HostName = "host\r\nname";
    TServerNode folder = TServerNode::Folder("Folder\nname");
    folder.Children = {TServerNode::Server(i)};
    const QStringList lines = ServersFile::Format({folder});
    // Two folder lines and twelve server lines: a break left inside a field would add a line and
    // shift every field after it.
    ASSERT_EQ(lines.size(), 14);
    const auto back = ServersFile::Parse(lines);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Caption, "Folder name");
    ASSERT_EQ(back[0].Children.size(), 1u);
    EXPECT_EQ(back[0].Children[0].Caption, "Two lines");
    // Carriage return and line feed are replaced one by one, so "\r\n" becomes two spaces. Such a
    // field does not come back as it was entered.
    EXPECT_EQ(back[0].Children[0].Info.HostName, "host  name");
}

TEST(ServersFile, CrLfAndLfFilesReadAlike)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Servers.dat");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write((QStringList{"0", "Web"} + Block("Main", "XXXXXpw")).join("\n").toUtf8()); // LF, no final line end
    // Closing writes out what QFile still buffers; Load opens the file by its path and could
    // otherwise find it incomplete.
    f.close();
    const auto tree = ServersFile::Load(path);
    ASSERT_EQ(tree.size(), 1u);
    ASSERT_EQ(tree[0].Children.size(), 1u);
    EXPECT_EQ(tree[0].Children[0].Info.Password, "pw");
    EXPECT_FALSE(tree[0].Children[0].Info.MultiThreaded);
}

TEST(ServersFile, RandomLinesNeverCrashOrHang)
{
    // Lines drawn from the shapes a file holds, shuffled: the reader must end with some tree,
    // and whatever it read must come back the same after a save.
    const QStringList pool = {"0", "1", "2", "", "XXXXX", "XXXXXpw", "RVPW1:", "RVPW1:AAAA", "-1", "abc",
                              "99999999999", "ftp", "\xc3\xbc", "1 "};
    // The fixed seed gives the same rounds on every run, so a failure can be repeated.
    QRandomGenerator rng(12345);
    for (int round = 0; round < 2000; ++round) {
        QStringList lines;
        // Gives 0 to 39 lines, so empty input and blocks cut short both occur.
        const int n = int(rng.bounded(40));
        for (int i = 0; i < n; ++i)
            lines << pool[int(rng.bounded(pool.size()))];
        const auto tree = ServersFile::Parse(lines);
        size_t nodes = 0;
        for (const auto& t : tree)
            nodes += 1 + t.Children.size();
        EXPECT_LE(nodes, size_t(n)); // each node consumes at least one line
        // The trees are compared and not the lines, since those may differ from the input: "abc"
        // on a number line, for example, has already been read as 0.
        const auto again = ServersFile::Parse(ServersFile::Format(tree));
        ASSERT_EQ(again, tree) << lines.join("|").toStdString();
    }
}
