// Symbolic links of a UNIX server in the remote list: shown as links with
// their target, entered on double click when the server changes into them,
// taken as files when it does not; names that are not names of this folder
// never become rows.

#include "MainFlowFixture.h"

#include <QFile>

using namespace flow;

namespace {
class LinkFlowTest : public MainFlowTest {};
} // namespace

TEST_F(LinkFlowTest, LinkRowsAgainstTheFakeServer)
{
    FakeFtpServer fake;
    StartFake(fake, "lrwxrwxrwx 1 0 0 7 Jan 01 2020 bin -> usr/bin\r\n"
                    "lrwxrwxrwx 1 0 0 9 Jan 01 2020 notes -> notes.txt\r\n"
                    "lrwxrwxrwx 1 0 0 1 Jan 01 2020 .. -> /\r\n"
                    "lrwxrwxrwx 1 0 0 4 Jan 01 2020 x/y -> /etc\r\n"
        + UnixLine(false, 10, "notes.txt"));
    // The server follows the link to its target and says so in PWD.
    fake.OnCommand = [&fake](const QByteArray& line) {
        if (line == "CWD /bin")
            fake.AddReply("PWD", "257 \"/usr/bin\" is the current directory\r\n");
        return false;
    };
    fake.AddReply("CWD /usr/bin/notes", "550 Not a directory\r\n");
    OpenWindow();
    QuickConnect("127.0.0.1", fake.Port(), "user", "secret");
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected() && RowOf("notes.txt") >= 0; }, 10000));

    EXPECT_QEQ(Names(), (QStringList{"bin", "notes", "notes.txt"}));
    RemoteListModel& m = W().ServerFiles();
    const int bin = RowOf("bin");
    EXPECT_TRUE(m.IsLink(bin));
    EXPECT_FALSE(m.IsFolder(bin)); // never walked as a folder
    EXPECT_QEQ(m.RowAt(bin).TypeText, "Link");
    EXPECT_QEQ(m.RowAt(bin).Size, "7");
    EXPECT_QEQ(m.data(m.index(bin, 0), Qt::ToolTipRole).toString(), "bin -> usr/bin");
    EXPECT_FALSE(m.data(m.index(bin, 0), Qt::DecorationRole).value<QIcon>().isNull());

    ASSERT_TRUE(DoubleClickRow("bin"));
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/usr/bin");
    EXPECT_TRUE(fake.Commands().contains("CWD /bin"));
    EXPECT_TRUE(W().Session().BackList().contains("/usr/bin"));

    // A link to a file: the change is refused, the folder stays, and the
    // row is offered for download like a file.
    Prompt.AnswerMessage(mrCancel);
    ASSERT_TRUE(DoubleClickRow("notes"));
    EXPECT_TRUE(fake.Commands().contains("CWD /usr/bin/notes"));
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/usr/bin");
    ASSERT_FALSE(Prompt.Asked.isEmpty());
    EXPECT_QEQ(Prompt.Asked.last().Text, "Download this file - notes?");
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

// pyftpdlib's MLSD follows links (they show as their targets), so the
// server lists with LIST here, where links are marked as such.
TEST_F(LinkFlowTest, LinksOnPyftpdlibEnterFoldersAndDownloadFiles)
{
    PyFtpdServer server;
    server.SetNoMlst(true);
    ASSERT_TRUE(server.Start());
    QDir(server.Root()).mkpath("real/inner");
    QFile f(server.Root() + "/a.txt");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("through the link");
    f.close();
    ASSERT_TRUE(QFile::link("real", server.Root() + "/sub"));
    ASSERT_TRUE(QFile::link("a.txt", server.Root() + "/alias.txt"));
    QTemporaryDir dst;
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected() && RowOf("sub") >= 0; }, 10000));
    RemoteListModel& m = W().ServerFiles();
    EXPECT_TRUE(m.IsLink(RowOf("sub")));
    EXPECT_TRUE(m.IsLink(RowOf("alias.txt")));
    EXPECT_FALSE(m.IsLink(RowOf("real")));

    ASSERT_TRUE(DoubleClickRow("sub"));
    EXPECT_QEQ(Names(), QStringList{"inner"});
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/sub");
    A("DirUpAction")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return RowOf("alias.txt") >= 0; }, 5000));

    W().SetLocalFolder(dst.path());
    Prompt.AnswerMessage(mrOk);
    Prompt.AnswerDialog(true);
    ASSERT_TRUE(DoubleClickRow("alias.txt"));
    EXPECT_EQ(ReadBytes(dst.path() + "/alias.txt"), QByteArray("through the link"));
    EXPECT_EQ(Prompt.Unanswered(), 0);
}
