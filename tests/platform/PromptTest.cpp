/*
 * Tests the layer through which the program asks its questions: IPrompt::Instance() returns the
 * installed prompt, or the Qt one when none is set. TScriptedPrompt takes answers from a queue,
 * matches them by kind and records each question in Asked. Dialogs are really shown, filled by
 * object name and then accepted or rejected, for which TTestDialog serves as the subject. The last
 * test drives the real message box with key events. An installed prompt must be removed before it
 * is destroyed, since Instance() refers to that very object.
 */
#include "Prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// A small stand-in for the program's dialogs: named fields, a show counter,
// and an accept() that may refuse.
class TTestDialog : public QDialog {
public:
    // The object names matter: scripted answers find the fields by them. Both radio buttons have
    // the same parent, which makes them exclude each other.
    TTestDialog()
    {
        setObjectName("ConnectForm");
        setWindowTitle("Connect");
        auto* layout = new QVBoxLayout(this);
        Host = new QLineEdit(this);
        Host->setObjectName("HostEdit");
        Passive = new QCheckBox("Passive", this);
        Passive->setObjectName("PassiveCheckBox");
        NoCase = new QRadioButton("No case filename", this);
        NoCase->setObjectName("NoCaseButton");
        NoCase->setChecked(true);
        Lower = new QRadioButton("Lowercase filename", this);
        Lower->setObjectName("LowerCaseButton");
        Group = new QComboBox(this);
        Group->setObjectName("GroupComboBox");
        Group->addItems({"Web", "Work"});
        Count = new QSpinBox(this);
        Count->setObjectName("CountSpin");
        Count->setRange(0, 100);
        // The casts give the braced list a single element type; without them the loop would not
        // compile.
        for (QWidget* w : {(QWidget*)Host, (QWidget*)Passive, (QWidget*)NoCase, (QWidget*)Lower, (QWidget*)Group,
                           (QWidget*)Count})
            layout->addWidget(w);
        // clicked is emitted by a click but not by setChecked(), so the counter tells the two ways
        // of changing the box apart.
        QObject::connect(Passive, &QCheckBox::clicked, this, [this] { ++PassiveClicks; });
    }
    void accept() override
    {
        // Counted before the refusal, so refused attempts show up as well.
        ++AcceptCalls;
        if (RefuseAccept) {
            // Asks through the installed prompt while the dialog is still open, which makes this a
            // nested question. Returning without QDialog::accept() leaves the dialog open.
            IPrompt::Instance().MessageBox("Host name empty", "Error!");
            return;
        }
        QDialog::accept();
    }

    // Child widgets of the dialog, deleted together with it.
    QLineEdit* Host;
    QCheckBox* Passive;
    QRadioButton* NoCase;
    QRadioButton* Lower;
    QComboBox* Group;
    QSpinBox* Count;
    int Shows = 0;
    int AcceptCalls = 0;
    int PassiveClicks = 0;
    bool RefuseAccept = false;

protected:
    void showEvent(QShowEvent* e) override
    {
        // A count of zero proves that the dialog was never put on screen.
        ++Shows;
        QDialog::showEvent(e);
    }
};

// Installs a scripted prompt for one test.
struct ScriptedFixture : ::testing::Test {
    // GoogleTest builds a new fixture for each test, so the queue and the record start empty.
    TScriptedPrompt Prompt;
    void SetUp() override { IPrompt::SetInstance(&Prompt); }
    // Runs before the fixture and its Prompt are destroyed, so Instance() does not keep a dangling
    // pointer.
    void TearDown() override { IPrompt::SetInstance(nullptr); }
};
} // namespace

TEST(Prompt, InstanceIsTheQtPromptUnlessOneIsInstalled)
{
    EXPECT_NE(dynamic_cast<TQtPrompt*>(&IPrompt::Instance()), nullptr);
    TScriptedPrompt scripted;
    IPrompt::SetInstance(&scripted);
    EXPECT_EQ(&IPrompt::Instance(), &scripted);
    // Has to happen while scripted still exists; from here on the Qt prompt answers again.
    IPrompt::SetInstance(nullptr);
    EXPECT_NE(dynamic_cast<TQtPrompt*>(&IPrompt::Instance()), nullptr);
}

TEST_F(ScriptedFixture, AnswersInOrderAndRecordsEveryQuestion)
{
    Prompt.AnswerMessage(mrOk);
    Prompt.AnswerInput(true, "My folder");
    // One kind of answer serves the open, save and folder questions alike, so these three are used
    // up in the order in which the questions come.
    Prompt.AnswerFile("/tmp/a.txt");
    Prompt.AnswerFile("/tmp/b.txt");
    Prompt.AnswerFile("/tmp");
    Prompt.AnswerMessage(mrNo);

    IPrompt& p = IPrompt::Instance();
    EXPECT_EQ(p.MessageBox("Do you really want to delete selected server - \"x\"", "Ruz IVE Darezi!", mbOkCancel), mrOk);
    QString value = "initial";
    EXPECT_TRUE(p.InputBox("New Folder", "Enter new floder name", value));
    EXPECT_EQ(value, "My folder");
    EXPECT_EQ(p.OpenFileName("Open", "/", "*"), "/tmp/a.txt");
    EXPECT_EQ(p.SaveFileName("Save", "/", "*"), "/tmp/b.txt");
    EXPECT_EQ(p.FolderName("Folder", "/"), "/tmp");
    EXPECT_EQ(p.MessageBox("Quit?", "Ruz IVE Darezi!", mbYesNo), mrNo);

    // The indexing below relies on six entries, hence ASSERT.
    ASSERT_EQ(Prompt.Asked.size(), 6);
    const char* kinds[] = {"message", "input", "open", "save", "folder", "message"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(Prompt.Asked[i].Kind, kinds[i]);
        EXPECT_TRUE(Prompt.Asked[i].Answered);
    }
    EXPECT_EQ(Prompt.Asked[0].Caption, "Ruz IVE Darezi!");
    EXPECT_EQ(Prompt.Asked[0].Text, "Do you really want to delete selected server - \"x\"");
    EXPECT_EQ(Prompt.Asked[1].Caption, "New Folder");
    EXPECT_EQ(Prompt.Asked[1].Text, "Enter new floder name");
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(ScriptedFixture, UnansweredQuestionsGetCancel)
{
    IPrompt& p = IPrompt::Instance();
    EXPECT_EQ(p.MessageBox("Have not selected group", "Error!"), mrCancel);
    QString value = "initial";
    EXPECT_FALSE(p.InputBox("New Folder", "Enter new floder name", value));
    // Cancelling must not clear or change the caller's initial text.
    EXPECT_EQ(value, "initial");
    EXPECT_EQ(p.OpenFileName("Open", "/", "*"), QString());
    EXPECT_EQ(p.SaveFileName("Save", "/", "*"), QString());
    EXPECT_EQ(p.FolderName("Folder", "/"), QString());
    TTestDialog d;
    // Without a scripted answer the dialog is rejected straight away, not even shown, so a test
    // cannot hang in a modal loop.
    EXPECT_EQ(p.ExecModal(d), QDialog::Rejected);
    EXPECT_EQ(d.Shows, 0);
    // Five plain questions and one dialog went without an answer.
    EXPECT_EQ(Prompt.Unanswered(), 6);
    ASSERT_EQ(Prompt.Asked.size(), 6);
    EXPECT_EQ(Prompt.Asked[0].Text, "Have not selected group");
    EXPECT_EQ(Prompt.Asked[5].Kind, "dialog");
    EXPECT_FALSE(Prompt.Asked[5].Answered);
}

TEST_F(ScriptedFixture, AnswerOfAnotherKindWaitsForItsQuestion)
{
    // The answer at the front is for a message, so the input question gets Cancel and leaves it in
    // the queue; the message box that follows then takes it. That makes one unanswered question
    // out of two.
    Prompt.AnswerMessage(mrYes);
    QString value;
    EXPECT_FALSE(IPrompt::Instance().InputBox("New Folder", "Enter new floder name", value)); // not a message
    EXPECT_EQ(IPrompt::Instance().MessageBox("Sure?", "Ruz IVE Darezi!", mbYesNo), mrYes);
    EXPECT_EQ(Prompt.Unanswered(), 1);
    EXPECT_FALSE(Prompt.Asked[0].Answered);
    EXPECT_TRUE(Prompt.Asked[1].Answered);
}

TEST_F(ScriptedFixture, InputCancelLeavesTheValue)
{
    Prompt.AnswerInput(false, "ignored");
    QString value = "initial";
    EXPECT_FALSE(IPrompt::Instance().InputBox("New Folder", "Enter new floder name", value));
    EXPECT_EQ(value, "initial");
    // A scripted Cancel is an answer too and is not counted as missing.
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(ScriptedFixture, DialogFieldsAreFilledThenAccepted)
{
    TTestDialog d;
    // The type of the value goes with the widget: text, bool, entry text or number. A name that is
    // not found is noted in MissingFields but does not stop the dialog from being accepted.
    Prompt.AnswerDialog(true, {{"HostEdit", "ftp.example.org"},
                               {"PassiveCheckBox", true},
                               {"LowerCaseButton", true},
                               {"GroupComboBox", "Work"},
                               {"CountSpin", 42},
                               {"NoSuchField", "x"}});
    EXPECT_EQ(IPrompt::Instance().ExecModal(d), QDialog::Accepted);
    EXPECT_EQ(d.Host->text(), "ftp.example.org");
    EXPECT_TRUE(d.Passive->isChecked());
    EXPECT_EQ(d.PassiveClicks, 1); // clicked as by a user
    EXPECT_TRUE(d.Lower->isChecked());
    // Checking the other button cleared this one, although the script does not mention it.
    EXPECT_FALSE(d.NoCase->isChecked()); // same exclusive group
    EXPECT_EQ(d.Group->currentText(), "Work");
    EXPECT_EQ(d.Count->value(), 42);
    EXPECT_EQ(d.Shows, 1);
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Kind, "dialog");
    // For a dialog the caption holds the object name and the text holds the window title.
    EXPECT_EQ(Prompt.Asked[0].Caption, "ConnectForm");
    EXPECT_EQ(Prompt.Asked[0].Text, "Connect");
    EXPECT_EQ(Prompt.Asked[0].MissingFields, QStringList{"NoSuchField"});
}

TEST_F(ScriptedFixture, DialogRejectedKeepsFilledFields)
{
    TTestDialog d;
    // A stale result must not leak through: ExecModal has to report this rejection and not the
    // earlier Accepted.
    d.setResult(QDialog::Accepted); // from an earlier use
    Prompt.AnswerDialog(false, {{"HostEdit", "typed"}});
    EXPECT_EQ(IPrompt::Instance().ExecModal(d), QDialog::Rejected);
    EXPECT_EQ(d.Host->text(), "typed");
    // Rejecting bypasses accept(), so its checks do not run.
    EXPECT_EQ(d.AcceptCalls, 0);
    EXPECT_TRUE(Prompt.Asked[0].MissingFields.isEmpty());
}

TEST_F(ScriptedFixture, DialogThatRefusesToCloseAnswersRejectedAndQuestionsInsideAreRecordedAfterIt)
{
    TTestDialog d;
    d.RefuseAccept = true;
    // The dialog answer is used first. Filling the field and calling accept() then raises the
    // nested message, which takes the second answer.
    Prompt.AnswerDialog(true, {{"HostEdit", ""}});
    Prompt.AnswerMessage(mrOk);
    // The script wanted Accepted, but accept() refused, so the outcome is Rejected and the dialog
    // is closed all the same.
    EXPECT_EQ(IPrompt::Instance().ExecModal(d), QDialog::Rejected);
    EXPECT_EQ(d.AcceptCalls, 1);
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(Prompt.Asked.size(), 2);
    // The dialog is recorded before it is filled, so it precedes the message raised inside it.
    EXPECT_EQ(Prompt.Asked[0].Kind, "dialog");
    EXPECT_EQ(Prompt.Asked[1].Kind, "message");
    EXPECT_EQ(Prompt.Asked[1].Text, "Host name empty");
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(ScriptedFixture, DialogWithCallbackSeesTheShownDialog)
{
    TTestDialog d;
    bool sawVisible = false;
    // The callback runs while the dialog is visible, and the value it returns becomes the result
    // of ExecModal. It captures local variables by reference, so it has to run within this test.
    Prompt.AnswerDialogWith([&](QDialog& dialog) {
        sawVisible = dialog.isVisible();
        TScriptedPrompt::FillField(dialog, "HostEdit", "h");
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(IPrompt::Instance().ExecModal(d), QDialog::Accepted);
    EXPECT_TRUE(sawVisible);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.Host->text(), "h");
}

TEST(Prompt, FillFieldRules)
{
    TTestDialog d;
    EXPECT_FALSE(TScriptedPrompt::FillField(d, "Missing", 1));
    // A list that cannot be edited refuses text it does not contain and keeps its selection, here
    // the first entry.
    EXPECT_FALSE(TScriptedPrompt::FillField(d, "GroupComboBox", "Not an entry"));
    EXPECT_EQ(d.Group->currentText(), "Web");
    // A number selects by index from zero, so 1 means "Work".
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "GroupComboBox", 1));
    EXPECT_EQ(d.Group->currentText(), "Work");
    // Once editable, the box accepts text that is not among its entries.
    d.Group->setEditable(true);
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "GroupComboBox", "Typed"));
    EXPECT_EQ(d.Group->currentText(), "Typed");
    // Unchecking and a checked box that is disabled.
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "PassiveCheckBox", true));
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "PassiveCheckBox", false));
    EXPECT_FALSE(d.Passive->isChecked());
    // A click has no effect on a disabled box, so its state has to be set directly. The click
    // count therefore stays at 2, from checking and unchecking before.
    d.Passive->setEnabled(false);
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "PassiveCheckBox", true));
    EXPECT_TRUE(d.Passive->isChecked());
    EXPECT_EQ(d.PassiveClicks, 2);
    // A push button is clicked for true.
    auto* ok = new QPushButton("OK", &d);
    ok->setObjectName("OkButton");
    int clicks = 0;
    QObject::connect(ok, &QPushButton::clicked, [&] { ++clicks; });
    // False still counts as a field that was found and handled, but it does not press the button.
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "OkButton", false));
    EXPECT_EQ(clicks, 0);
    EXPECT_TRUE(TScriptedPrompt::FillField(d, "OkButton", true));
    EXPECT_EQ(clicks, 1);
    // The root itself by its name.
    EXPECT_FALSE(TScriptedPrompt::FillField(d, "ConnectForm", 1)); // a QDialog is no field
}

// The real message box: Enter presses the default button the caller names,
// Escape cancels.
TEST(Prompt, QtMessageBoxEnterPressesTheNamedDefault)
{
    // Return and the keypad's Enter are separate key codes, so both appear. The last row names No
    // as default and still expects Cancel, because Escape ignores the default.
    const struct {
        TMsgResult Default;
        int Key;
        TMsgResult Want;
    } cases[] = {
        {mrNo, Qt::Key_Return, mrNo},
        {mrCancel, Qt::Key_Return, mrCancel},
        {mrYes, Qt::Key_Enter, mrYes},
        {mrNo, Qt::Key_Escape, mrCancel},
    };
    TQtPrompt prompt;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Key);
        // MessageBox blocks in its own event loop, so the key press has to come from a timer that
        // fires inside that loop.
        QTimer press;
        press.setInterval(10);
        QObject::connect(&press, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // The box may not be up yet at this tick; the timer simply tries again 10 ms later.
            if (!box)
                return;
            // Stopped before the key is sent, so that a later tick cannot press a second time.
            press.stop();
            QKeyEvent down(QEvent::KeyPress, c.Key, Qt::NoModifier);
            // Goes to the widget with the focus, as a real key press would, or to the box itself
            // when nothing has it. sendEvent delivers at once, so an event on the stack is enough.
            QApplication::sendEvent(box->focusWidget() ? box->focusWidget() : box, &down);
        });
        press.start();
        EXPECT_EQ(prompt.MessageBox("Go on?", "Unknown certificate", mbYesNoCancel, miQuestion, c.Default), c.Want);
    }
}
