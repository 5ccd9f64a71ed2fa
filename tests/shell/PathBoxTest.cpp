// The path boxes of both panes: Enter goes to exactly the text typed, even
// when it begins a folder of the box's history; that folder is only offered.

#include "MainFlowFixture.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QTest>

using namespace flow;

namespace {

class PathBoxTest : public MainFlowTest {
protected:
    // Types `text` into the box as keys, after emptying it.
    void Type(QComboBox* box, const QString& text)
    {
        // The box's line edit takes its completer when it gets the focus.
        QApplication::setActiveWindow(&W());
        box->setFocus(Qt::OtherFocusReason);
        QApplication::processEvents();
        ASSERT_TRUE(box->lineEdit()->hasFocus());
        box->lineEdit()->clear();
        QTest::keyClicks(box, text);
    }
    static bool Offered(QComboBox* box, const QString& entry)
    {
        QCompleter* c = box->completer();
        if (!c || !c->popup() || !c->popup()->isVisible())
            return false;
        for (int r = 0; r < c->completionModel()->rowCount(); ++r)
            if (c->completionModel()->index(r, 0).data().toString() == entry)
                return true;
        return false;
    }
};

} // namespace

TEST_F(PathBoxTest, RemoteEnterGoesToTheTypedPrefixNotTheHistoryEntry)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    ASSERT_TRUE(QDir(server.Root()).mkpath("m2/images/sub dir"));
    ASSERT_TRUE(QDir(server.Root()).mkpath("M2x"));
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    auto* box = Child<QComboBox>(&w, "PathComboBox");
    ASSERT_NE(box, nullptr);

    Type(box, "/m2/images/sub dir");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(S(w.RuzIveDarezi().HostDirName()), "/m2/images/sub dir");
    Type(box, "/");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(S(w.RuzIveDarezi().HostDirName()), "/");

    // A prefix of a history entry, and one that differs from an entry only
    // in case: offered where it fits, never filled in.
    struct Case {
        const char* typed;
        bool offered;
    };
    for (const Case& c : {Case{"/m2", true}, Case{"/M2x", false}}) {
        Type(box, c.typed);
        EXPECT_EQ(S(box->lineEdit()->text()), c.typed);
        EXPECT_EQ(Offered(box, "/m2/images/sub dir"), c.offered) << c.typed;
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(S(w.RuzIveDarezi().HostDirName()), c.typed);
    }

    // Picking the offered entry goes there, once.
    Type(box, "/m2/");
    ASSERT_TRUE(Offered(box, "/m2/images/sub dir"));
    const qsizetype cwds = Log().count("Message > CWD /m2/images/sub dir");
    QTest::keyClick(box->completer()->popup(), Qt::Key_Down);
    QTest::keyClick(box->completer()->popup(), Qt::Key_Return);
    EXPECT_EQ(S(w.RuzIveDarezi().HostDirName()), "/m2/images/sub dir");
    EXPECT_EQ(Log().count("Message > CWD /m2/images/sub dir"), cwds + 1);
}

TEST_F(PathBoxTest, LocalEnterGoesToTheTypedPrefixNotTheHistoryEntry)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    ASSERT_TRUE(QDir(d).mkpath("m2/images/sub dir"));
    TFTPMainForm& w = OpenWindow();
    auto* box = Child<QComboBox>(&w, "DriveBox");
    ASSERT_NE(box, nullptr);

    Type(box, d + "/m2/images/sub dir");
    QTest::keyClick(box, Qt::Key_Return);
    ASSERT_EQ(S(w.LocalFolder()), S(d + "/m2/images/sub dir"));

    Type(box, d + "/m2");
    EXPECT_EQ(S(box->lineEdit()->text()), S(d + "/m2"));
    EXPECT_TRUE(Offered(box, d + "/m2/images/sub dir"));
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(S(w.LocalFolder()), S(d + "/m2"));
}
