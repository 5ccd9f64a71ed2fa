// View, Execute and Edit of remote files and the local Preview page, driven
// through the main window's actions against pyftpdlib and the scripted fake
// server.
#include "MainFlowFixture.h"

#include "ImageViewerForm.h"
#include "PreviewPane.h"
#include "UrlOpener.h"
#include "ViewFileForm.h"

#include <QBuffer>
#include <QFileSystemModel>
#include <QImageWriter>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

using namespace flow;

namespace {

QByteArray Encoded(const QImage& img, const char* format)
{
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    QImageWriter(&b, format).write(img);
    return out;
}

QImage Picture(int w, int h, QRgb colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(colour);
    for (int x = 0; x < w; ++x)
        img.setPixel(x, x % h, qRgb(x & 255, 0, 255 - (x & 255)));
    return img;
}

class ViewFlowTest : public MainFlowTest {
protected:
    void Connect(PyFtpdServer& server)
    {
        OpenWindow();
        QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
        Prompt.Clear();
    }
    void Select(const QString& name)
    {
        const int row = RowOf(name);
        ASSERT_GE(row, 0) << name.toStdString();
        W().SelectRemoteRows({row});
    }
    // Index in the message log of the first line from `from` on that is `line`.
    int LogIndex(const QString& line, int from = 0) const { return int(Log().indexOf(line, from)); }
    TViewFileForm* TextViewer() { return Window->findChild<TViewFileForm*>("ViewFileForm"); }
    TImageViewerForm* ImageViewer() { return Window->findChild<TImageViewerForm*>("ImageViewerForm"); }
    static QString Temp(const QString& name) { return Platform::ProgramFile("Temp/" + name); }
};

} // namespace

TEST_F(ViewFlowTest, ViewTextFileInAsciiAfterABinaryTransfer)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    // Unix line ends on the server; the last line has none.
    WriteFile(server.Root() + "/readme.txt", "first line\nsecond <b>line</b>\n\nlast line without end");
    Connect(server);
    EXPECT_EQ(A("ViewAction")->shortcut(), QKeySequence("Ctrl+F3"));
    A("BinaryAction")->trigger();
    const int mark = int(Log().size());
    Select("readme.txt");
    A("ViewAction")->trigger();

    TViewFileForm* viewer = TextViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_TRUE(viewer->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_QEQ(viewer->windowTitle(), "View File");
    EXPECT_QEQ(viewer->Text(), "first line\nsecond <b>line</b>\n\nlast line without end");
    EXPECT_QEQ(viewer->JobTitle(), "readme.txt");
    const int typeA = LogIndex("Message > TYPE A", mark);
    const int retr = LogIndex("Message > RETR readme.txt", mark);
    ASSERT_GE(typeA, 0);
    EXPECT_GT(retr, typeA);
    EXPECT_GE(LogIndex("Command Success", retr), 0);
    // The view mode ends with the download: the next listing fills the list again.
    A("GetDirAction")->trigger();
    EXPECT_QEQ(Names(), QStringList{"readme.txt"});
    EXPECT_QEQ(viewer->Text(), "first line\nsecond <b>line</b>\n\nlast line without end");
}

// The lines show while the file still arrives, and closing the viewer aborts
// the download, even one the server has stopped sending; the session stays
// usable.
TEST_F(ViewFlowTest, TextViewerFillsLineByLineAndClosingAbortsTheDownload)
{
    FakeFtpServer server;
    StartFake(server, UnixLine(false, 100000, "big.txt"));
    QByteArray payload;
    for (int i = 1; i <= 400; ++i)
        payload += "line " + QByteArray::number(i) + "\r\n";
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = payload;
    plan.ChunkSize = 40;
    plan.ChunkDelayMs = 5;
    plan.StallAfter = 120; // then the server sends nothing more
    server.SetDownloadPlan("RETR", plan);
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), "user", "pass");
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    ASSERT_QEQ(Names(), QStringList{"big.txt"});

    // The one text viewer exists already (as Print files list makes it); View uses it.
    TViewFileForm& viewer = ShowTextInViewer(Window.get(), "old", "old text");
    viewer.close();
    // The server answers the cut download once the client has dropped its data connection.
    const int transfers = server.TransfersDone();
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, &viewer, [&] {
        if (server.TransfersDone() > transfers) {
            answer.stop();
            server.Send("426 Connection closed; transfer aborted.\r\n");
        }
    });
    answer.start();
    QList<int> seen;
    bool closing = false;
    QObject::connect(viewer.FileText()->document(), &QTextDocument::contentsChanged, &viewer, [&] {
        seen << viewer.FileText()->document()->blockCount();
        if (!closing && viewer.FileText()->toPlainText().contains("line 5\n")) {
            closing = true;
            QMetaObject::invokeMethod(&viewer, [&viewer] { viewer.close(); }, Qt::QueuedConnection);
        }
    });
    Select("big.txt");
    A("ViewAction")->trigger();
    EXPECT_EQ(Window->findChildren<TViewFileForm*>().size(), 1);
    ASSERT_GE(seen.size(), 2);
    EXPECT_LT(seen.first(), 100); // the first lines showed while the rest still came
    EXPECT_TRUE(closing);
    EXPECT_FALSE(viewer.isVisible());
    EXPECT_TRUE(viewer.Text().startsWith("line 1\nline 2\nline 3\nline 4\nline 5"));
    EXPECT_FALSE(viewer.Text().contains("line 400")); // aborted, not read to the end
    EXPECT_TRUE(LogHas("Command Failure"));
    EXPECT_TRUE(W().RuzIveDarezi().Connected());
    // The abort was for that download only: the next listing is whole.
    A("GetDirAction")->trigger();
    EXPECT_QEQ(Names(), QStringList{"big.txt"});
}

TEST_F(ViewFlowTest, ImageViewerShowsPicturesAndStepsThroughTheFolder)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray png = Encoded(Picture(300, 200, qRgb(10, 200, 30)), "PNG");
    const QByteArray jpg = Encoded(Picture(120, 90, qRgb(200, 10, 30)), "JPEG");
    WriteFile(server.Root() + "/a.png", png);
    WriteFile(server.Root() + "/b.txt", "not a picture");
    WriteFile(server.Root() + "/logo.JPG", jpg);
    WriteFile(server.Root() + "/z.doc", "after the last picture");
    QDir().mkpath(server.Root() + "/shots.gif"); // a folder, not a picture
    WriteFile(Platform::ProgramFile("loading.dat"), Encoded(Picture(20, 10, qRgb(1, 2, 3)), "BMP"));
    Connect(server);
    A("AsciiAction")->trigger();

    const int mark = int(Log().size());
    Select("logo.JPG");
    A("ViewAction")->trigger();
    TImageViewerForm* viewer = ImageViewer();
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(TextViewer(), nullptr); // a picture never opens the text viewer
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_QEQ(viewer->windowTitle(), "Image Viewer");
    EXPECT_GT(LogIndex("Message > RETR logo.JPG", mark), LogIndex("Message > TYPE I", mark));
    EXPECT_QEQ(ReadFile(Temp("logo.JPG")), jpg); // unchanged: binary
    EXPECT_QEQ(viewer->FileName(), "logo.JPG");
    EXPECT_EQ(viewer->Picture().size(), QSize(120, 90));
    EXPECT_EQ(viewer->Index(), RowOf("logo.JPG"));

    // Next from the last picture (a document follows it) wraps to the first.
    viewer->Action("NextImageAction")->trigger();
    EXPECT_QEQ(viewer->FileName(), "a.png");
    EXPECT_QEQ(ReadFile(Temp("a.png")), png);
    EXPECT_EQ(viewer->Picture().size(), QSize(300, 200));
    viewer->Action("PreviousImageAction")->trigger();
    EXPECT_QEQ(viewer->FileName(), "logo.JPG");
    EXPECT_FALSE(LogHas("Message > RETR shots.gif"));

    viewer->close();
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(ViewFlowTest, ExecuteOpensTheDownloadedCopyWithItsProgram)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    const QByteArray bytes = RandomBytes(70001, 11);
    WriteFile(server.Root() + "/tool name.bin", bytes);
    WriteFile(server.Root() + "/gone.txt", "x");
    QDir().mkpath(server.Root() + "/folder");
    Connect(server);
    A("BinaryAction")->trigger();
    Platform::TUrlRecorder urls;

    Select("tool name.bin");
    A("ExecuteAction")->trigger();
    ASSERT_EQ(urls.Opened.size(), 1);
    EXPECT_QEQ(urls.Opened[0].toLocalFile(), Temp("tool name.bin"));
    EXPECT_QEQ(ReadFile(Temp("tool name.bin")), bytes);

    // A folder cannot be executed; with nothing or several selected the command is off.
    Select("folder");
    A("ExecuteAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Can't execute folder");
    EXPECT_QEQ(Prompt.Asked[0].Caption, "Error!");
    W().SelectRemoteRows({});
    EXPECT_FALSE(A("ExecuteAction")->isEnabled());
    W().SelectRemoteRows({RowOf("gone.txt"), RowOf("tool name.bin")});
    EXPECT_FALSE(A("ExecuteAction")->isEnabled());

    // A file that does not come down completely is not handed to a program.
    QFile::remove(server.Root() + "/gone.txt");
    Prompt.Clear();
    Select("gone.txt");
    A("ExecuteAction")->trigger();
    EXPECT_EQ(urls.Opened.size(), 1);
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "\"gone.txt\" was not downloaded completely, so it was not opened.");
}

TEST_F(ViewFlowTest, EditUploadsTheEditorsChangesOnOk)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/my page.htm", "<html>\n<body>\n");
    WriteFile(server.Root() + "/other.htm", "<p>other</p>\n");
    // A stand-in editor where the client looks for it: appends a line to the
    // file it is given and notes the folder it ran in.
    const QString editor = Platform::ProgramFile("DurEDADErudoz");
    WriteFile(editor, "#!/bin/sh\nprintf '<p>edited</p>\\r\\n' >> \"$1\"\npwd > \"$1.pwd\"\n");
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    Connect(server);
    EXPECT_EQ(A("EditHTMLAction")->shortcut(), QKeySequence("Ctrl+F4"));

    Select("my page.htm");
    Prompt.AnswerMessage(mrOk);
    A("EditHTMLAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Upload file changes?");
    EXPECT_QEQ(Prompt.Asked[0].Caption, "Warning");
    // Down and up in ASCII: the server keeps its own line ends.
    EXPECT_QEQ(ReadFile(server.Root() + "/my page.htm"), QByteArray("<html>\n<body>\n<p>edited</p>\n"));
    EXPECT_QEQ(ReadFile(Temp("my page.htm.pwd")).trimmed(), QFileInfo(Temp("")).canonicalFilePath().toUtf8());
    EXPECT_TRUE(LogHas("Message > STOR my page.htm"));

    // Cancel leaves the server's file as it was; the copy stays until the program closes.
    Prompt.Clear();
    Select("other.htm");
    Prompt.AnswerMessage(mrCancel);
    A("EditHTMLAction")->trigger();
    EXPECT_QEQ(ReadFile(server.Root() + "/other.htm"), QByteArray("<p>other</p>\n"));
    EXPECT_QEQ(ReadFile(Temp("other.htm")), QByteArray("<p>other</p>\r\n<p>edited</p>\r\n"));
    CloseWindow();
    EXPECT_FALSE(QFile::exists(Temp("other.htm")));
}

TEST_F(ViewFlowTest, EditWithoutTheEditorOrTheFileDoesNothingToTheServer)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    WriteFile(server.Root() + "/index.htm", "<p>x</p>\n");
    QDir().mkpath(server.Root() + "/dir");
    Connect(server);
    QFile::remove(Platform::ProgramFile("DurEDADErudoz"));

    Select("index.htm");
    A("EditHTMLAction")->trigger();
    EXPECT_TRUE(Prompt.Asked.isEmpty()); // no question without an editor
    EXPECT_TRUE(LogHas("The HTML editor \"" + Platform::ProgramFile("DurEDADErudoz") + "\" could not be started"));

    Select("dir");
    A("EditHTMLAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Text, "Can't view folder");

    // A file that cannot be downloaded is not opened, so a cut copy never goes back up.
    const QString editor = Platform::ProgramFile("DurEDADErudoz");
    WriteFile(editor, "#!/bin/sh\necho started > \"$1.ran\"\n");
    QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile::remove(server.Root() + "/index.htm");
    Prompt.Clear();
    Select("index.htm");
    A("EditHTMLAction")->trigger();
    EXPECT_FALSE(QFile::exists(Temp("index.htm.ran")));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Caption, "Error!");
    EXPECT_FALSE(QFile::exists(server.Root() + "/index.htm"));
}

TEST_F(ViewFlowTest, PreviewPageShowsTheSelectedLocalFile)
{
    QTemporaryDir local;
    WriteFile(local.path() + "/index.htm", "<html><body><h1>Hello preview</h1></body></html>");
    WriteFile(local.path() + "/pic.png", Encoded(Picture(64, 48, qRgb(9, 9, 9)), "PNG"));
    WriteFile(local.path() + "/notes.doc", "text");
    WriteFile(local.path() + "/bad.bmp", "not a bitmap");
    WriteFile(local.path() + "/photo.jpg", Encoded(Picture(30, 20, qRgb(200, 100, 0)), "JPEG"));
    OpenWindow();
    W().SetLocalFolder(local.path());
    auto* list = Child<QListView>(Window.get(), "ListView");
    auto* model = qobject_cast<QFileSystemModel*>(list->model());
    ASSERT_TRUE(PumpUntil([&] { return model->rowCount(list->rootIndex()) == 5; }, 5000));
    auto select = [&](const QString& name) {
        const QModelIndex i = model->index(local.path() + "/" + name);
        list->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
    };
    auto* pane = Window->findChild<TPreviewPane*>();
    ASSERT_NE(pane, nullptr);
    select("index.htm");
    EXPECT_EQ(pane->LoadCount(), 0); // nothing while another page shows

    W().ShowPage("Preview");
    EXPECT_TRUE(pane->PreviewBrowser()->isVisible());
    EXPECT_FALSE(pane->LogoPanel()->isVisible());
    EXPECT_TRUE(pane->PreviewBrowser()->toPlainText().contains("Hello preview"));
    EXPECT_EQ(pane->LoadCount(), 1);
    list->selectionModel()->clearSelection();
    EXPECT_TRUE(pane->LogoPanel()->isVisible());
    select("index.htm");
    EXPECT_EQ(pane->LoadCount(), 1); // the same file is not loaded twice in a row

    select("pic.png");
    EXPECT_TRUE(pane->PreviewScrollBox()->isVisible());
    EXPECT_FALSE(pane->PreviewBrowser()->isVisible());
    EXPECT_EQ(pane->PreviewImage()->size(), QSize(64, 48));

    select("notes.doc");
    EXPECT_TRUE(pane->LogoPanel()->isVisible());
    EXPECT_FALSE(pane->PreviewScrollBox()->isVisible());
    EXPECT_TRUE(pane->PreviewListMemo()->toPlainText().contains("  HTML files (htm, html, shtml)"));

    select("photo.jpg"); // JPEG pictures show in the browser
    EXPECT_TRUE(pane->PreviewBrowser()->isVisible());
    const QVariant jpeg = pane->PreviewBrowser()->document()->resource(
        QTextDocument::ImageResource, QUrl::fromLocalFile(local.path() + "/photo.jpg"));
    EXPECT_EQ(jpeg.value<QImage>().size(), QSize(30, 20));

    select("bad.bmp"); // the decoder's error; the page stays usable
    EXPECT_TRUE(pane->LogoPanel()->isVisible());
    select("pic.png");
    EXPECT_TRUE(pane->PreviewScrollBox()->isVisible());
    EXPECT_EQ(Prompt.Asked.size(), 0);
}

// A hostile server names a file with a path: the temporary copy still lands
// in Temp under a safe name, and nothing is written beside it.
TEST_F(ViewFlowTest, ExecuteOfAPathLikeRemoteNameStaysInTemp)
{
    FakeFtpServer server;
    StartFake(server, UnixLine(false, 5, "../evil.sh") + UnixLine(false, 5, "sub/x.png"));
    FakeFtpServer::DownloadPlan plan;
    plan.Payload = "#!/bin/sh\r\n";
    server.SetDownloadPlan("RETR ../evil.sh", plan);
    plan.Payload = "not a picture";
    server.SetDownloadPlan("RETR sub/x.png", plan);
    OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), "user", "pass");
    ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected(); }, 10000));
    ASSERT_QEQ(Names(), (QStringList{"../evil.sh", "sub/x.png"}));
    Prompt.Clear();
    Platform::TUrlRecorder urls;

    Select("../evil.sh");
    A("ExecuteAction")->trigger();
    ASSERT_EQ(urls.Opened.size(), 1);
    EXPECT_QEQ(urls.Opened[0].toLocalFile(), Temp(".._evil.sh"));
    EXPECT_QEQ(ReadFile(Temp(".._evil.sh")), QByteArray("#!/bin/sh\r\n"));
    EXPECT_FALSE(QFile::exists(Platform::ProgramFile("evil.sh")));
    EXPECT_FALSE(QFile::exists(QFileInfo(Platform::ProgramFolder()).absolutePath() + "/evil.sh"));

    // A broken picture under such a name: the decoder's error, no crash, nothing outside Temp.
    Select("sub/x.png");
    A("ViewAction")->trigger();
    EXPECT_QEQ(ReadFile(Temp("sub_x.png")), QByteArray("not a picture"));
    EXPECT_FALSE(QFileInfo::exists(Temp("sub")));
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_TRUE(Prompt.Asked[0].Text.startsWith("Can't show the picture \"sub/x.png\""));
    ImageViewer()->close();
}
