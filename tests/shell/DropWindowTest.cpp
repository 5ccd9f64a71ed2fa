// The drop window and the scheduler window as far as the main window uses
// them: the connected look, the saved places, and the schedule timer.
#include "CaptionDlg.h"
#include "MainFlowFixture.h"
#include "ShedulerUnit.h"

#include <QImage>
#include <QTimer>

TEST(DropWindow, ShapeFollowsThePictureOutline)
{
    // Background is the bottom-right pixel; runs of other pixels make the shape.
    QImage img(5, 3, QImage::Format_RGB32);
    img.fill(Qt::white);
    img.setPixel(1, 0, qRgb(0, 0, 0));
    img.setPixel(2, 0, qRgb(0, 0, 0));
    img.setPixel(4, 1, qRgb(0, 0, 0)); // a run open at the end of its row
    const QRegion r = TCaptionDlg::ShapeOf(img);
    EXPECT_TRUE(r.contains(QPoint(1, 0)));
    EXPECT_TRUE(r.contains(QPoint(2, 0)));
    EXPECT_FALSE(r.contains(QPoint(3, 0)));
    EXPECT_TRUE(r.contains(QPoint(4, 1)));
    EXPECT_FALSE(r.contains(QPoint(4, 2)));
    EXPECT_TRUE(TCaptionDlg::ShapeOf(QImage()).isEmpty());
}

TEST(DropWindow, AcceptsDropsOnlyWhileConnected)
{
    TCaptionDlg dlg;
    EXPECT_FALSE(dlg.acceptDrops());
    dlg.SetConnected(true);
    EXPECT_TRUE(dlg.acceptDrops());
    EXPECT_TRUE(dlg.Connected());
    dlg.SetConnected(false);
    EXPECT_FALSE(dlg.acceptDrops());
}

namespace flow {

TEST_F(MainFlowTest, DropWindowSchedulerAndTimerFollowTheWindow)
{
    TFTPMainForm& w = OpenWindow();
    EXPECT_TRUE(w.CaptionDlg().isVisible());
    EXPECT_TRUE(w.ScheduleTimer().isActive());
    EXPECT_EQ(w.ScheduleTimer().interval(), 5000);
    w.CaptionDlg().move(123, 234);
    w.ShedulerForm().resize(610, 420);
    w.ShedulerForm().move(33, 44);
    w.Action("FTPSchedulerAction")->trigger();
    EXPECT_TRUE(w.ShedulerForm().isVisible());
    w.ShedulerForm().close(); // closing only hides it
    EXPECT_FALSE(w.ShedulerForm().isVisible());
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

TEST_F(MainFlowTest, DropWindowShowsTheSession)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    TFTPMainForm& w = OpenWindow();
    EXPECT_FALSE(w.CaptionDlg().Connected());
    QObject& f = w.ConnectForm();
    f.findChild<QLineEdit*>("HostEdit")->setText("127.0.0.1");
    f.findChild<QLineEdit*>("PortEdit")->setText(QString::number(server.Port()));
    f.findChild<QLineEdit*>("NameEdit")->setText(PyFtpdServer::User());
    f.findChild<QLineEdit*>("PassEdit")->setText(PyFtpdServer::Password());
    f.findChild<QLineEdit*>("RemoteDirEdit")->setText("");
    w.RuzIveDarezi().SetTimeout(10);
    w.ConnectWithDialogFields();
    EXPECT_TRUE(w.CaptionDlg().Connected());
    w.QuitButtonClick();
    EXPECT_TRUE(PumpUntil([&] { return !w.CaptionDlg().Connected(); }, 3000));
}

} // namespace flow
