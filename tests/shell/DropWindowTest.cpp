// The drop window and the tray icon: the shape of the window, dragging and
// the menu, files dropped on it uploaded through the main window's session,
// the saved place, and minimising to the tray.
#include "CaptionDlg.h"
#include "CoolTrayIcon.h"
#include "MainFlowFixture.h"
#include "MessageBForm.h"
#include "ShedulerUnit.h"
#include "UrlOpener.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QImage>
#include <QMenu>
#include <QMimeData>
#include <QScreen>
#include <QTimer>

namespace {

// A picture from rows of characters: '.' white, '#' black, 'o' red.
QImage Picture(const QStringList& rows)
{
    // The first row sets the width, so rows must be equally long. An empty list gives a 0 x 0
    // image.
    QImage img(rows.isEmpty() ? 0 : int(rows.first().size()), int(rows.size()), QImage::Format_RGB32);
    for (int y = 0; y < rows.size(); ++y)
        for (int x = 0; x < rows[y].size(); ++x) {
            const QChar c = rows[y][x];
            img.setPixel(x, y, c == '#' ? qRgb(0, 0, 0) : c == 'o' ? qRgb(255, 0, 0) : qRgb(255, 255, 255));
        }
    return img;
}

// The region as rows of characters: 'x' inside, '.' outside.
QStringList Rows(const QRegion& r, int w, int h)
{
    // The size is passed in rather than taken from the region, because a region's bounds leave out
    // empty edges and the rows would no longer line up with the picture.
    QStringList out;
    for (int y = 0; y < h; ++y) {
        QString line;
        for (int x = 0; x < w; ++x)
            line += r.contains(QPoint(x, y)) ? 'x' : '.';
        out << line;
    }
    return out;
}

void SendMouse(QWidget& w, QEvent::Type type, const QPoint& global, Qt::MouseButton button)
{
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
    // The local position is worked out at the moment of sending. A drag moves the window between
    // events, so the same global point maps to a different local one later.
    QMouseEvent e(type, w.mapFromGlobal(global), global, button, held, Qt::NoModifier);
    QApplication::sendEvent(&w, &e);
}

} // namespace

TEST(DropWindow, ShapeFollowsThePictureOutline)
{
    struct Case {
        const char* what;
        QStringList picture;
        QStringList shape;
    };
    // The bottom-right pixel decides what counts as background. In the third case it is black, so
    // white and red are both inside and the last row "..#" becomes "xx.". In "one pixel" the sole
    // pixel is its own background, which leaves nothing.
    const Case cases[] = {
        {"runs end at the background and at the row's end",
         {".##..", "....#", "#.#.#", "....."},
         {".xx..", "....x", "x.x.x", "....."}},
        {"background colour inside the drawing leaves a hole",
         {"#####.", "#...#.", "#####.", "......"},
         {"xxxxx.", "x...x.", "xxxxx.", "......"}},
        {"the bottom-right colour is the background, whatever it is",
         {"o..", ".o.", "..#"},
         {"xxx", "xxx", "xx."}},
        {"several colours are all inside", {"#o#o", "...."}, {"xxxx", "...."}},
        {"all background gives nothing", {"###", "###"}, {"...", "..."}},
        {"one pixel", {"#"}, {"."}},
    };
    for (const Case& c : cases) {
        const QImage img = Picture(c.picture);
        EXPECT_EQ(Rows(TCaptionDlg::ShapeOf(img), img.width(), img.height()), c.shape) << c.what;
    }
    // A null image has no bottom-right pixel to read and must still give an empty region.
    EXPECT_TRUE(TCaptionDlg::ShapeOf(QImage()).isEmpty());
    EXPECT_TRUE(TCaptionDlg::ShapeOf(Picture({"..", ".."})).isEmpty());
}

TEST(DropWindow, LooksFollowTheSessionAndShapeTheWindow)
{
    TCaptionDlg dlg;
    const QScreen* s = QGuiApplication::primaryScreen();
    // The horizontal place is counted from the full screen width, the vertical one from the height
    // left free by panels. With a screen 1920 wide and 1040 available rows this gives (1875, 989).
    EXPECT_EQ(dlg.pos(), QPoint(s->geometry().width() - 43 - 2, s->availableGeometry().height() - 41 - 10));
    EXPECT_TRUE(dlg.windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    // Both looks are set on one dialog, so the second pass also shows that picture, mask and drop
    // target are replaced when the state changes.
    for (bool connected : {false, true}) {
        const QImage pic = TCaptionDlg::Picture(connected).toImage();
        ASSERT_EQ(pic.size(), QSize(41, 41));
        dlg.SetConnected(connected);
        EXPECT_EQ(dlg.Connected(), connected);
        EXPECT_EQ(dlg.acceptDrops(), connected); // the drop target only while connected
        EXPECT_EQ(dlg.size(), QSize(41, 41));
        EXPECT_EQ(dlg.mask(), TCaptionDlg::ShapeOf(pic));
        // These fixed points guard the comparison above, which would also hold if ShapeOf returned
        // an empty or full region for both sides.
        EXPECT_TRUE(dlg.mask().contains(QPoint(20, 20)));
        EXPECT_FALSE(dlg.mask().contains(QPoint(0, 0)));
        EXPECT_FALSE(dlg.mask().contains(QPoint(40, 40)));
        EXPECT_EQ(dlg.findChild<QLabel*>("ShapedForm")->pixmap().toImage(), pic);
    }
    // If the two pictures were equal, the loop could not tell whether the label had been switched.
    EXPECT_NE(TCaptionDlg::Picture(false).toImage(), TCaptionDlg::Picture(true).toImage());
}

TEST(DropWindow, LeftButtonDragsAndBringsTheMainWindowRightButtonDoesNot)
{
    TCaptionDlg dlg;
    dlg.move(300, 200);
    int shown = 0;
    dlg.OnShowMain = [&] { ++shown; };
    // The cursor grips the window 10 pixels right of and 10 below its corner at (300, 200). The
    // drag has to keep that offset.
    const QPoint start(310, 210);

    SendMouse(dlg, QEvent::MouseButtonPress, start, Qt::RightButton);
    SendMouse(dlg, QEvent::MouseMove, start + QPoint(30, 40), Qt::RightButton);
    SendMouse(dlg, QEvent::MouseButtonRelease, start + QPoint(30, 40), Qt::RightButton);
    EXPECT_EQ(dlg.pos(), QPoint(300, 200));
    EXPECT_EQ(shown, 0);

    SendMouse(dlg, QEvent::MouseButtonPress, start, Qt::LeftButton);
    EXPECT_EQ(shown, 1);
    // Two moves show that the place follows the cursor and is not summed up from distances. The
    // last cursor position is (250, 227), less the grip of 10 and 10 makes (240, 217). Adding both
    // distances to the starting place would give (190, 224).
    SendMouse(dlg, QEvent::MouseMove, start + QPoint(-50, 7), Qt::LeftButton);
    SendMouse(dlg, QEvent::MouseMove, start + QPoint(-60, 17), Qt::LeftButton);
    EXPECT_EQ(dlg.pos(), QPoint(240, 217));
    SendMouse(dlg, QEvent::MouseButtonRelease, start + QPoint(-60, 17), Qt::LeftButton);
    // The release must end the drag. If it were still on, this move would take the window back to
    // (300, 200).
    SendMouse(dlg, QEvent::MouseMove, start, Qt::NoButton);
    EXPECT_EQ(dlg.pos(), QPoint(240, 217));

    auto* menu = dlg.findChild<QMenu*>("PopupMenu1");
    ASSERT_NE(menu, nullptr);
    // Separators are written as "-", so their place among the entries is compared too.
    QStringList texts;
    for (QAction* a : menu->actions())
        texts << (a->isSeparator() ? QString("-") : a->text());
    EXPECT_EQ(texts, QStringList({"Show FTP Scheduler", "Hide FTP Scheduler", "-", "Options", "How to use", "About"}));
}

namespace flow {

class DropTest : public MainFlowTest {
protected:
    // The server must already be started, as its port is read here. A failed ASSERT leaves just
    // this helper and the calling test goes on.
    void ConnectTo(const PyFtpdServer& server)
    {
        OpenWindow();
        QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
        // The session and the drop window are both waited for, because Drop() is refused until the
        // window itself has been told of the connection.
        ASSERT_TRUE(PumpUntil([this] { return W().RuzIveDarezi().Connected() && W().CaptionDlg().Connected(); },
                              10000));
        // The tests compare uploaded bytes exactly, which a text transfer with its line end
        // conversion could spoil.
        A("BinaryAction")->trigger();
    }
    static void Put(const QString& path, const QByteArray& bytes)
    {
        // Parent folders are made on the way, so "tree/deeper/deep.dat" needs no preparation. An
        // existing file is replaced, and the file is closed on return, before an upload reads it.
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Drags `urls` over the drop window and lets them go, as a file manager
    // does. Returns whether the window took the drag.
    bool Drop(const QList<QUrl>& urls)
    {
        // The events keep just a pointer to this data, which is gone when the function returns. An
        // upload that starts later has to work from its own copy of the addresses.
        QMimeData data;
        data.setUrls(urls);
        TCaptionDlg& dlg = W().CaptionDlg();
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data,
                              Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&dlg, &enter);
        // Sending events directly goes around Qt's own check of acceptDrops, so it is made here by
        // hand.
        if (!enter.isAccepted() || !dlg.acceptDrops())
            return false;
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction | Qt::MoveAction | Qt::LinkAction, &data, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(&dlg, &drop);
        return drop.isAccepted();
    }
    QStringList Stored() const
    {
        QStringList out;
        // Reads the names from the logged commands in the order they were sent. "> STOR " is 7
        // characters long, so "> STOR one.dat" yields "one.dat".
        for (const QString& l : Log())
            if (l.contains("> STOR "))
                out << l.mid(l.indexOf("> STOR ") + 7);
        return out;
    }
    int Shows(const char* dialog) const
    {
        int n = 0;
        // The comparison adds 1 for a matching caption and 0 otherwise.
        for (const auto& a : Prompt.Asked)
            n += a.Caption == dialog;
        return n;
    }
};

TEST_F(DropTest, FilesAndAFolderGoUpInDropOrder)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir local;
    // The four contents differ in length, so files stored under each other's names cannot compare
    // equal.
    const QByteArray one = RandomBytes(300000, 1), two = RandomBytes(17, 2), inner = RandomBytes(70000, 3),
                     deep = RandomBytes(5, 4);
    Put(local.filePath("two.dat"), two);
    Put(local.filePath("tree/inner.dat"), inner);
    Put(local.filePath("tree/deeper/deep.dat"), deep);
    Put(local.filePath("one.dat"), one);
    ConnectTo(server);
    QWidget* status = Child<QWidget>(Window.get(), "StatusForm");
    bool statusSeen = false;
    // The status window may appear and vanish inside one PumpUntil call, so a timer samples it
    // while events are processed.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] { statusSeen = statusSeen || status->isVisible(); });
    watch.start(1);

    // The web address stands between good items to show that refusing it does not stop one.dat,
    // which comes after it.
    ASSERT_TRUE(Drop({QUrl::fromLocalFile(local.filePath("two.dat")), QUrl::fromLocalFile(local.filePath("tree")),
                      QUrl("https://example.com/three.dat"), QUrl::fromLocalFile(local.filePath("one.dat"))}));
    EXPECT_TRUE(Stored().isEmpty()); // the upload runs once the drag is over
    // one.dat is dropped last, so once it is listed the items before it have been dealt with.
    ASSERT_TRUE(PumpUntil([&] { return Names().contains("one.dat"); }, 20000));

    // Within a dropped folder the subfolder goes first: deep.dat is sent before inner.dat. The
    // names carry no path, so the remote directory is changed before a file is stored.
    EXPECT_QEQ(Stored(), QStringList({"two.dat", "deep.dat", "inner.dat", "one.dat"}));
    EXPECT_EQ(ReadBytes(server.Root() + "/two.dat"), two);
    EXPECT_EQ(ReadBytes(server.Root() + "/tree/inner.dat"), inner);
    EXPECT_EQ(ReadBytes(server.Root() + "/tree/deeper/deep.dat"), deep);
    EXPECT_EQ(ReadBytes(server.Root() + "/one.dat"), one);
    EXPECT_FALSE(QFile::exists(server.Root() + "/three.dat"));
    ASSERT_FALSE(Prompt.Asked.isEmpty()); // the refused address, once
    EXPECT_QEQ(Prompt.Asked.last().Kind, "message");
    EXPECT_TRUE(Prompt.Asked.last().Text.contains("https://example.com/three.dat"));
    EXPECT_EQ(Shows("Error!"), 1);
    EXPECT_TRUE(statusSeen);
    EXPECT_FALSE(status->isVisible());
    // Uploading the tree went down two levels. The session must be back where it started, or
    // one.dat would have landed inside the tree.
    EXPECT_QEQ(W().RuzIveDarezi().HostDirName(), "/");
    EXPECT_TRUE(Names().contains("tree"));
}

TEST_F(DropTest, OverwriteAllAnsweredOnceCoversTheWholeDrop)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    // Two files clash and c.dat does not, so asking per clash would show the question twice.
    Put(server.Root() + "/a.dat", "old a");
    Put(server.Root() + "/b.dat", "old b");
    QTemporaryDir local;
    for (const char* n : {"a.dat", "b.dat", "c.dat"})
        Put(local.filePath(n), QByteArray("new ") + n);
    ConnectTo(server);
    ASSERT_TRUE(PumpUntil([&] { return Names().contains("b.dat"); }, 5000));
    // The answer is prepared before the drop, since the question comes up while the later
    // PumpUntil runs.
    Prompt.AnswerDialog(true, {{TMessageBForm::ButtonName(oaOverwriteAll), true}});

    ASSERT_TRUE(Drop({QUrl::fromLocalFile(local.filePath("a.dat")), QUrl::fromLocalFile(local.filePath("b.dat")),
                      QUrl::fromLocalFile(local.filePath("c.dat"))}));
    ASSERT_TRUE(PumpUntil([&] { return Names().contains("c.dat"); }, 10000));
    EXPECT_EQ(Shows("MessageBForm"), 1);
    for (const char* n : {"a.dat", "b.dat", "c.dat"})
        EXPECT_EQ(ReadBytes(server.Root() + "/" + n), QByteArray("new ") + n) << n;
}

TEST_F(DropTest, IgnoredWhileDisconnectedOrBusy)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QTemporaryDir local;
    Put(local.filePath("x.dat"), "x");
    // One address would be uploaded and the other refused with a message, so a drop that is not
    // ignored leaves a trace either way.
    const QList<QUrl> urls{QUrl::fromLocalFile(local.filePath("x.dat")), QUrl("ftp://elsewhere/y")};

    OpenWindow();
    EXPECT_FALSE(Drop(urls)); // no drop target while disconnected
    // Calling the handler directly passes over the drop target's own refusal and tests the check
    // behind it.
    W().CaptionDlg().DropFileTarget1Drop(urls);
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    ConnectTo(server);
    // Connecting may have asked something already, so the count is compared with this value and
    // not with zero.
    const qsizetype asked = Prompt.Asked.size();
    ISessionHost& host = W();
    // Marks the session as busy without moving any data. EndTransfers must follow, or the session
    // would stay busy for the rest of the test.
    ASSERT_TRUE(host.BeginTransfers(0, 0)); // another transfer command runs
    W().CaptionDlg().DropFileTarget1Drop(urls);
    host.EndTransfers();
    EXPECT_EQ(Prompt.Asked.size(), asked);
    EXPECT_TRUE(Stored().isEmpty());
    EXPECT_FALSE(QFile::exists(server.Root() + "/x.dat"));

    W().QuitButtonClick();
    // Events run during this wait, so an earlier drop that had been put off instead of ignored
    // could start here and show in the last check of Stored().
    ASSERT_TRUE(PumpUntil([&] { return !W().CaptionDlg().Connected(); }, 3000));
    EXPECT_FALSE(Drop(urls));
    EXPECT_TRUE(Stored().isEmpty());
}

TEST_F(MainFlowTest, DropWindowSchedulerAndTimerFollowTheWindow)
{
    TFTPMainForm& w = OpenWindow();
    EXPECT_TRUE(w.CaptionDlg().isVisible());
    EXPECT_TRUE(w.ScheduleTimer().isActive());
    EXPECT_EQ(w.ScheduleTimer().interval(), 5000);
    w.CaptionDlg().move(123, 234);
    w.ShedulerForm().resize(610, 420);
    w.ShedulerForm().move(33, 44);
    auto* menu = w.CaptionDlg().findChild<QMenu*>("PopupMenu1");
    menu->findChild<QAction*>("ShowFTPSheduler1")->trigger();
    EXPECT_TRUE(w.ShedulerForm().isVisible());
    menu->findChild<QAction*>("Hide1")->trigger();
    EXPECT_FALSE(w.ShedulerForm().isVisible());
    w.Action("FTPSchedulerAction")->trigger();
    EXPECT_TRUE(w.ShedulerForm().isVisible());
    w.ShedulerForm().close(); // closing only hides it
    EXPECT_FALSE(w.ShedulerForm().isVisible());
    // The places are looked up after closing, when they have been written to the settings. The
    // second window below then has to read them back.
    CloseWindow();
    EXPECT_QEQ(Setting("CaptionDlg.Left"), QString("123"));
    EXPECT_QEQ(Setting("CaptionDlg.Top"), QString("234"));
    EXPECT_QEQ(Setting("ShedulerWidth"), QString("610"));
    EXPECT_QEQ(Setting("ShedulerLeft"), QString("33"));
    EXPECT_FALSE(Setting("ShedulerCollectHeight").isEmpty());

    TFTPMainForm& again = OpenWindow();
    EXPECT_EQ(again.CaptionDlg().pos(), QPoint(123, 234));
    EXPECT_EQ(again.ShedulerForm().size(), QSize(610, 420));
}

TEST_F(MainFlowTest, TrayIconFollowsTheOptionAtStartAndAfterTheOptionsDialog)
{
    // The option is written before the window opens because the first check is about the value
    // read at start.
    WriteSetting("TrayBar", "1");
    TFTPMainForm& w = OpenWindow();
    EXPECT_QEQ(w.CoolTrayIcon().toolTip(), "Zar AVA Ruvude ZO");
    EXPECT_FALSE(w.CoolTrayIcon().icon().isNull());
    EXPECT_TRUE(w.CoolTrayIcon().MinimizeToTray());
    // The answer comes first because trigger() returns after the dialog has closed, and the result
    // is checked straight away.
    Prompt.AnswerDialog(true, {{"TrayBarCB", false}});
    A("OptionsAction")->trigger();
    EXPECT_FALSE(w.CoolTrayIcon().MinimizeToTray());
    // The drop window's menu opens the same dialog; Cancel keeps the choice too.
    Prompt.AnswerDialog(false, {{"TrayBarCB", true}});
    w.CaptionDlg().findChild<QAction*>("Options1")->trigger();
    EXPECT_TRUE(w.CoolTrayIcon().MinimizeToTray());
    CloseWindow();
    EXPECT_QEQ(Setting("TrayBar"), "1");
    WriteSetting("TrayBar", "0");
    EXPECT_FALSE(OpenWindow().CoolTrayIcon().MinimizeToTray());
}

// The tray and the window manager show the program's own icon, with nothing
// of the drop window's key colour around it.
TEST_F(MainFlowTest, TrayAndWindowShowTheProgramsIconOnATransparentGround)
{
    TFTPMainForm& w = OpenWindow();
    const QImage drop = TCaptionDlg::Picture(true).toImage();
    // This corner is the pixel that ShapeOf takes as background, so the key colour is read from
    // the picture and not repeated here.
    const QRgb key = drop.pixel(drop.width() - 1, drop.height() - 1);
    for (const auto& [what, icon] : {std::pair{"tray", w.CoolTrayIcon().icon()}, std::pair{"window", w.windowIcon()}}) {
        ASSERT_FALSE(icon.isNull()) << what;
        for (int size : {16, 22, 32, 48}) {
            // Format_ARGB32 holds plain colour values. In a premultiplied format, half transparent
            // pixels would be darkened and could not be compared with the key.
            const QImage image = icon.pixmap(size, size).toImage().convertToFormat(QImage::Format_ARGB32);
            ASSERT_FALSE(image.isNull()) << what << " " << size;
            EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << what << " " << size;
            // Alpha is set to full on both sides so that colour alone is compared. Fully
            // transparent pixels are left out, since their colour cannot be seen, while a faint
            // fringe of the key colour still counts.
            int keyed = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    keyed += (image.pixel(x, y) | 0xff000000) == (key | 0xff000000) && qAlpha(image.pixel(x, y)) > 0;
            EXPECT_EQ(keyed, 0) << what << " " << size;
        }
    }
}

TEST_F(MainFlowTest, HowToUseTellsTheUserWhenNoBrowserStarts)
{
    TFTPMainForm& w = OpenWindow();
    const int before = int(Prompt.Asked.size());
    QList<QUrl> opened;
    {
        Platform::TUrlRecorder failing(false);
        w.CaptionDlg().findChild<QAction*>("Help1")->trigger();
        // Copied out because the recorder ends with this block, before the working one takes its
        // place.
        opened = failing.Opened;
    }
    ASSERT_EQ(opened.size(), 1);
    ASSERT_EQ(Prompt.Asked.size(), before + 1);
    EXPECT_TRUE(Prompt.Asked.back().Text.startsWith("No web browser could be started"));
    // The message carries the address, so the user can still open the page by hand.
    EXPECT_TRUE(Prompt.Asked.back().Text.contains(opened[0].toString())) << Prompt.Asked.back().Text.toStdString();

    Platform::TUrlRecorder working;
    A("HelpAction")->trigger();
    EXPECT_EQ(working.Opened.size(), 1);
    EXPECT_EQ(Prompt.Asked.size(), before + 1) << "a browser that starts needs no word";
}

TEST_F(MainFlowTest, MinimisingHidesToTheTrayOnlyWhereThereIsOne)
{
    struct Case {
        bool option, tray, hidden;
    };
    for (const Case c : {Case{true, true, true}, Case{true, false, false}, Case{false, true, false}}) {
        TFTPMainForm& w = OpenWindow();
        // Replaces the question to the desktop, so the result does not depend on where the test
        // runs.
        w.CoolTrayIcon().TrayAvailable = [&] { return c.tray; };
        w.CoolTrayIcon().SetMinimizeToTray(c.option);
        w.showMinimized();
        // Where hiding is expected the wait ends as soon as it happens. Otherwise 200 ms give the
        // window time to hide wrongly. The return value is not needed, as the next check reads the
        // state itself.
        PumpUntil([&] { return !w.isVisible(); }, c.hidden ? 3000 : 200);
        EXPECT_EQ(w.isVisible(), !c.hidden) << c.option << c.tray;
        EXPECT_TRUE(w.isMinimized() || !w.isVisible());
        // One click has to bring the window back from both states, hidden in the tray and plainly
        // minimised.
        w.CoolTrayIcon().CoolTrayIconClick();
        EXPECT_TRUE(w.isVisible());
        EXPECT_FALSE(w.isMinimized());
    }
}

} // namespace flow
