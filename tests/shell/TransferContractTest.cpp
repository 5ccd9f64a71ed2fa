// The transfers other parts of the client use through the session host
// (projects, archive wizards, the drop window, view and edit): the status
// window shows them, its Stop and Stop All act on them, and the files arrive
// byte for byte.

#include "MainFlowFixture.h"
#include "SessionHost.h"

#include <QPushButton>
#include <QTimer>

using namespace flow;

namespace {

void PutFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Counts how often a widget is shown and what its caption read meanwhile.
class TShowWatch : public QObject {
public:
    explicit TShowWatch(QWidget* w) : Titles{w->windowTitle()}, m_w(w) { w->installEventFilter(this); }
    QStringList Titles; // the caption, then each new caption
    int Shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            ++Shown;
        if (e->type() == QEvent::WindowTitleChange && (Titles.isEmpty() || Titles.last() != m_w->windowTitle()))
            Titles << m_w->windowTitle();
        return false;
    }

private:
    QWidget* m_w;
};

class TransferContractTest : public MainFlowTest {
protected:
    ISessionHost& Host() { return *Window; }
    QWidget* Status() { return Child<QWidget>(Window.get(), "StatusForm"); }
    void ConnectTo(quint16 port, const QString& user, const QString& pass)
    {
        OpenWindow();
        QuickConnect("127.0.0.1", port, user, pass);
        ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
        A("BinaryAction")->trigger();
    }
};

} // namespace

TEST_F(TransferContractTest, FilesGoBothWaysWithTheStatusWindowShown)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir local;
    const QByteArray up = RandomBytes(3 * 1024 * 1024 + 17, 21);
    PutFile(local.filePath("up.bin"), up);
    PutFile(server.Root() + "/down.bin", RandomBytes(1500000, 22));
    ConnectTo(server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    TShowWatch watch(Status());

    ASSERT_TRUE(Host().BeginTransfers(up.size() + 1500000, 2));
    EXPECT_TRUE(Status()->isVisible());
    EXPECT_FALSE(Host().BeginTransfers(0, 0)); // one transfer command at a time
    TFileTransfer t;
    t.Direction = TFileTransfer::tdUpload;
    t.LocalPath = local.filePath("up.bin");
    t.RemoteName = "up.bin";
    EXPECT_TRUE(Host().TransferFile(t));
    // The window follows within a refresh interval.
    const auto shows = [&](const char* label, const QString& text) {
        return PumpUntil([&] { return Child<QLabel>(Status(), label)->text() == text; }, 2000);
    };
    EXPECT_TRUE(shows("CopyLabel", "Copy: up.bin"));
    EXPECT_QEQ(Child<QLabel>(Status(), "SizeLabel")->text(), QString::number(up.size()));
    t = TFileTransfer();
    t.LocalPath = local.filePath("down.bin");
    t.RemoteName = "down.bin";
    t.Size = 1500000;
    EXPECT_TRUE(Host().TransferFile(t));
    EXPECT_TRUE(shows("ToLabel", "To:" + local.filePath("down.bin")));
    EXPECT_FALSE(Host().TransfersStopped());
    Host().EndTransfers();
    EXPECT_FALSE(Status()->isVisible());

    EXPECT_EQ(ReadBytes(server.Root() + "/up.bin"), up);
    EXPECT_EQ(ReadBytes(local.filePath("down.bin")), ReadBytes(server.Root() + "/down.bin"));
    EXPECT_EQ(watch.Shown, 1);
    // The caption followed the command: it never jumped to 100% at its start.
    ASSERT_FALSE(watch.Titles.isEmpty());
    EXPECT_QEQ(watch.Titles.first(), "Status");
    EXPECT_QEQ(watch.Titles.last(), "100% copying");
    EXPECT_TRUE(LogHas("Command Success"));

    // UploadFile: the upload command's own step, overwrite dialog included.
    A("GetDirAction")->trigger(); // the caller re-reads the list
    ASSERT_TRUE(PumpUntil([this] { return RowOf("up.bin") >= 0; }, 5000));
    PutFile(local.filePath("up.bin"), "smaller now");
    ASSERT_TRUE(Host().BeginTransfers());
    Prompt.AnswerDialog(true, {{"OverwriteButton", true}});
    EXPECT_FALSE(Host().UploadFile(false, local.filePath("up.bin")));
    Host().EndTransfers();
    EXPECT_EQ(ReadBytes(server.Root() + "/up.bin"), QByteArray("smaller now"));
    EXPECT_EQ(Prompt.Unanswered(), 0);

    // Not connected: nothing starts.
    A("DisconnectAction")->trigger();
    ASSERT_TRUE(PumpUntil([this] { return !W().RuzIveDarezi().Connected(); }, 5000));
    EXPECT_FALSE(Host().BeginTransfers());
    EXPECT_FALSE(Status()->isVisible());
}

// "Stop" in the status window aborts the file another part started, and the
// next file goes on; "Stop All" ends every later file of the command.
TEST_F(TransferContractTest, StopAndStopAllActOnTheseTransfers)
{
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 400000, "slow.bin"));
    FakeFtpServer::DownloadPlan slow;
    slow.Payload = RandomBytes(400000, 5);
    slow.ChunkSize = 8192;
    slow.ChunkDelayMs = 10;
    slow.CutShortReply = "426 Transfer aborted\r\n";
    fake.SetDownloadPlan("RETR slow.bin", slow);
    FakeFtpServer::DownloadPlan quick;
    quick.Payload = "quick";
    fake.SetDownloadPlan("RETR quick.bin", quick);
    fake.AddReply("ABOR", "226 Abort ok\r\n");
    ConnectTo(fake.Port(), "user", "secret");
    QTemporaryDir local;

    // Presses a button of the status window once the running file is under way.
    auto pressWhenUnderWay = [this](const char* button) {
        auto* timer = new QTimer(Window.get());
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, button] {
            if (Child<QLabel>(Status(), "NawLabel")->text().toLongLong() >= 16384) {
                timer->stop();
                timer->deleteLater();
                Child<QPushButton>(Status(), button)->click();
            }
        });
        timer->start();
    };
    auto download = [&](const QString& name) {
        TFileTransfer t;
        t.LocalPath = local.filePath(name);
        t.RemoteName = name;
        t.Size = name == "slow.bin" ? 400000 : 5;
        return Host().TransferFile(t);
    };

    ASSERT_TRUE(Host().BeginTransfers(0, 0));
    pressWhenUnderWay("StopButton");
    EXPECT_FALSE(download("slow.bin"));
    EXPECT_LT(ReadBytes(local.filePath("slow.bin")).size(), 400000);
    EXPECT_FALSE(Host().TransfersStopped());
    EXPECT_TRUE(download("quick.bin"));
    EXPECT_EQ(ReadBytes(local.filePath("quick.bin")), QByteArray("quick"));
    Host().EndTransfers();

    // Alone, TransferFile is a command of its own: the flags start clear.
    ASSERT_TRUE(Host().BeginTransfers(0, 0));
    pressWhenUnderWay("StopAllButton");
    EXPECT_FALSE(download("slow.bin"));
    EXPECT_TRUE(Host().TransfersStopped());
    QFile::remove(local.filePath("quick.bin"));
    EXPECT_FALSE(download("quick.bin"));
    EXPECT_FALSE(QFile::exists(local.filePath("quick.bin")));
    Host().EndTransfers();
    EXPECT_TRUE(download("quick.bin"));
    EXPECT_FALSE(Status()->isVisible());
}

// Viewing a remote file shows its download in the status window.
TEST_F(TransferContractTest, ViewShowsItsProgress)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QByteArray text;
    for (int i = 0; i < 20000; ++i)
        text += "line " + QByteArray::number(i) + "\r\n";
    PutFile(server.Root() + "/big.txt", text);
    ConnectTo(server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(PumpUntil([this] { return RowOf("big.txt") >= 0; }, 5000));
    TShowWatch watch(Status());
    W().SelectRemoteRows({RowOf("big.txt")});
    A("ViewAction")->trigger();
    EXPECT_EQ(watch.Shown, 1);
    EXPECT_FALSE(Status()->isVisible());
    EXPECT_TRUE(watch.Titles.contains("100% copying")) << watch.Titles.join(" | ").toStdString();
}
