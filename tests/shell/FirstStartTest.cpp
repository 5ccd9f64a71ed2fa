// A first start from a build: the tips and pictures the build puts next to
// the program are found even with a fresh program folder, the tips window
// comes up by itself, and every shortcut runs exactly one command.

#include "MainFlowFixture.h"

#include "ConnWizardForm.h"
#include "TextFile.h"

#include <QMap>

using namespace flow;

TEST_F(MainFlowTest, FirstStartShowsARealTipFromTheFilesNextToTheProgram)
{
    // The program folder is an empty temp folder; the build's copies are used.
    ASSERT_FALSE(QFile::exists(File("ftptips.dat")));
    const QString shipped = QCoreApplication::applicationDirPath() + "/ftptips.dat";
    ASSERT_TRUE(QFile::exists(shipped));
    const QByteArray bytes = ReadBytes(shipped);
    EXPECT_GE(bytes.count("\r\n"), 12);
    EXPECT_EQ(bytes.count('\n'), bytes.count("\r\n")); // every line ends with CR LF
    for (const QString& line : TextFile::ReadLines(shipped))
        EXPECT_GT(line.size(), 20) << line.toStdString();

    WriteSetting("ShowTipsOfDay", "1");
    QString tip;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        tip = Child<QLabel>(&d, "TipLabel")->text();
        d.reject();
        return d.result();
    });
    OpenWindow();
    ASSERT_TRUE(PumpUntil([&] { return Prompt.Asked.size() == 1; }, 5000));
    EXPECT_QEQ(Prompt.Asked[0].Caption, "TipsOfDayForm");
    EXPECT_TRUE(TextFile::ReadLines(shipped).contains(tip)) << tip.toStdString();

    // The wizard's picture is found the same way; a copy in the program
    // folder would win.
    TConnWizardForm wizard;
    wizard.LoadPicture();
    auto* picture = Child<QLabel>(&wizard, "Image1");
    EXPECT_FALSE(picture->pixmap().isNull());
}

TEST_F(MainFlowTest, NoTwoCommandsShareAShortcut)
{
    TFTPMainForm& w = OpenWindow();
    QMap<QString, QString> taken;
    for (QAction* a : w.Actions()) {
        if (a->shortcut().isEmpty())
            continue;
        const QString key = a->shortcut().toString();
        EXPECT_FALSE(taken.contains(key)) << key.toStdString() << ": " << taken.value(key).toStdString() << " and "
                                          << a->objectName().toStdString();
        taken.insert(key, a->objectName());
    }
    EXPECT_QEQ(taken.value("Alt+F4"), "ExitAction");
    EXPECT_QEQ(taken.value("Alt+F5"), "AsReportAction");
}
