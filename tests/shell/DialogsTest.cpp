// The shell's dialogs driven as a user would: buttons clicked, keys typed,
// questions answered through the scripted prompt, files checked on disk.

#include "AboutForm.h"
#include "Centre.h"
#include "ConnWizardForm.h"
#include "ConnectForm.h"
#include "CustomizeToolbarForm.h"
#include "Options.h"
#include "EasyForm.h"
#include "LoadingForm.h"
#include "OptionForm.h"
#include "ProgramFolder.h"
#include "Prompt.h"
#include "TextFile.h"
#include "TipsOfDayForm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

namespace {

template <class T>
T* Child(QWidget& root, const char* name)
{
    T* w = root.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no " << name << " in " << root.objectName().toStdString();
    return w;
}

void Click(QWidget& root, const char* name)
{
    auto* b = Child<QAbstractButton>(root, name);
    ASSERT_NE(b, nullptr);
    b->click();
}

// Types text into a widget key by key, as the keyboard would.
void Type(QWidget& w, const QString& text)
{
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&w, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(&w, &release);
    }
}

void PressKey(QWidget& w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(&w, &press);
}

QString File(const char* name) { return Platform::ProgramFile(QString::fromLatin1(name)); }

QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Installs a scripted prompt for one test and puts the Qt one back after it.
struct ScriptedPromptScope {
    TScriptedPrompt prompt;
    ScriptedPromptScope() { IPrompt::SetInstance(&prompt); }
    ~ScriptedPromptScope() { IPrompt::SetInstance(nullptr); }
};

} // namespace

// ---------------------------------------------------------------- centring

TEST(Centre, PositionOverTheMainWindowWithIntegerDivision)
{
    struct Case {
        QRect main;
        QSize dialog;
        QPoint expected;
    } cases[] = {
        {{10, 10, 625, 440}, {300, 200}, {10 + 325 / 2, 10 + 240 / 2}}, // odd difference: 162, 120
        {{0, 0, 100, 100}, {100, 100}, {0, 0}},
        {{100, 50, 200, 100}, {301, 151}, {50, 25}}, // larger dialog: -101/2 = -50, -51/2 = -25
        {{-300, 0, 600, 400}, {200, 100}, {-100, 150}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CentredPosition(c.main, c.dialog), c.expected) << c.main.x() << "," << c.main.width();
}

TEST(Centre, KeepsTheDialogOnTheScreen)
{
    const QRect screen(0, 0, 1024, 768);
    struct Case {
        QPoint pos;
        QSize size;
        QPoint expected;
    } cases[] = {
        {{100, 100}, {300, 200}, {100, 100}},  // inside: unchanged
        {{-20, -30}, {300, 200}, {0, 0}},      // title bar above the screen
        {{900, 700}, {300, 200}, {724, 568}},  // off the right and bottom
        {{-50, -50}, {2000, 1000}, {0, 0}},    // larger than the screen: top-left shows
    };
    for (const Case& c : cases)
        EXPECT_EQ(KeepOnScreen(c.pos, c.size, screen), c.expected);
}

TEST(Centre, DialogShownOverItsMainWindow)
{
    QWidget main;
    main.setGeometry(100, 80, 600, 420);
    main.show();
    TConnectForm form(&main);
    form.show();
    const QRect outer = main.frameGeometry();
    const QSize size = form.frameGeometry().size();
    EXPECT_EQ(form.frameGeometry().topLeft(),
              QPoint(outer.left() + (outer.width() - size.width()) / 2,
                     outer.top() + (outer.height() - size.height()) / 2));
}

// ---------------------------------------------------------------- server dialog

TEST(ConnectForm, StartsWithItsInitialValuesAndOpensOnTheFirstPage)
{
    TConnectForm form;
    EXPECT_EQ(form.windowTitle(), "Connect");
    EXPECT_EQ(Child<QLineEdit>(form, "NameEdit")->text(), "anonymous");
    EXPECT_EQ(Child<QLineEdit>(form, "PassEdit")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Child<QLineEdit>(form, "PortEdit")->text(), "ftp");
    EXPECT_TRUE(Child<QRadioButton>(form, "NoCaseButton")->isChecked());
    EXPECT_TRUE(Child<QRadioButton>(form, "AutoButton")->isChecked());
    auto* ok = Child<QPushButton>(form, "OkButton");
    EXPECT_EQ(ok->text(), "Connect");
    EXPECT_TRUE(ok->isDefault());

    // Left on the "Transfer" page with typed fields: the next showing is on
    // "Connect" again and the fields are kept.
    auto* pages = Child<QTabWidget>(form, "PageControl");
    form.show();
    pages->setCurrentIndex(2);
    form.SetHostName("ftp.example.org");
    form.hide();
    form.show();
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(pages->tabText(0), "Connect");
    EXPECT_EQ(form.HostName(), "ftp.example.org");
}

TEST(ConnectForm, CaseAndTransferTypeMapToTheRecordValues)
{
    TConnectForm form;
    struct Case {
        int set;
        const char* caseButton;
        int caseBack;
        const char* typeButton;
        int typeBack;
    } cases[] = {
        {0, "NoCaseButton", 0, "AutoButton", 0},
        {1, "UpperCaseButton", 1, "BinaryButton", 1},
        {2, "LowerCaseButton", 2, "ASCIIButton", 2},
        {7, "LowerCaseButton", 2, "ASCIIButton", 2}, // any other value: the third choice
    };
    for (const Case& c : cases) {
        form.SetNameCase(c.set);
        form.SetTransferType(c.set);
        EXPECT_TRUE(Child<QRadioButton>(form, c.caseButton)->isChecked()) << c.set;
        EXPECT_TRUE(Child<QRadioButton>(form, c.typeButton)->isChecked()) << c.set;
        EXPECT_EQ(form.NameCase(), c.caseBack);
        EXPECT_EQ(form.TransferType(), c.typeBack);
    }
    // What the user clicks is what the record gets.
    Click(form, "UpperCaseButton");
    Click(form, "BinaryButton");
    EXPECT_EQ(form.NameCase(), 1);
    EXPECT_EQ(form.TransferType(), 1);
}

// A login written into the host field never stays in the host text a record
// keeps: it moves to the user and masked password fields on OK.
TEST(ConnectForm, ALoginInTheHostFieldMovesToItsOwnFields)
{
    TConnectForm form;
    form.SetHostName("ftpes://bob:s%40cret@ftp.example.org:2121");
    form.SetUserName("anonymous");
    form.accept();
    EXPECT_EQ(form.HostName(), "ftpes://ftp.example.org:2121");
    EXPECT_EQ(form.UserName(), "bob");
    EXPECT_EQ(form.Password(), "s@cret");

    form.SetHostName("ftp.example.org"); // nothing to move
    form.accept();
    EXPECT_EQ(form.HostName(), "ftp.example.org");
    EXPECT_EQ(form.UserName(), "bob");
}

TEST(Dialogs, HelpAndLinkButtonsCallTheMainWindow)
{
    QList<int> pages;
    TConnectForm connect;
    connect.OnHelp = [&](int page) { pages << page; };
    TEasyForm easy;
    easy.OnHelp = [&](int page) { pages << page; };
    Click(connect, "HelpButton");
    Click(easy, "HelpButton");
    EXPECT_EQ(pages, (QList<int>{82, 44}));

    TAboutForm about;
    QStringList called;
    about.OnHomePage = [&] { called << "home"; };
    about.OnMail = [&] { called << "mail"; };
    Click(about, "HomePageButton");
    Click(about, "MailButton");
    EXPECT_EQ(called, (QStringList{"home", "mail"}));
    EXPECT_EQ(about.windowTitle(), "About Zar AVA Ruvude ZO");
    // The product by name, with its version.
    EXPECT_EQ(about.findChild<QLabel*>("ProductName")->text(), "Zar AVA Ruvude ZO");
    EXPECT_EQ(about.findChild<QLabel*>("Version")->text(), "Version 0.1");
}

// ---------------------------------------------------------------- easy connect

TEST(EasyForm, SplitUrl)
{
    struct Case {
        const char* url;
        const char* host;
        const char* dir;
    } cases[] = {
        {"ftp://ftp.example.org", "ftp.example.org", ""},                   // no path
        {"ftp://ftp.example.org/", "ftp.example.org", ""},
        {"ftp.example.org/pub/dir", "ftp.example.org", "pub/dir"},           // no "//"
        {"ftp.example.org", "ftp.example.org", ""},
        {"ftp://ftp.example.org/pub/dir/file.txt", "ftp.example.org", "pub/dir/"}, // file at the end
        {"ftp://ftp.example.org/pub/dir", "ftp.example.org", "pub/dir"},     // folder at the end
        {"ftp://ftp.example.org/pub/dir/", "ftp.example.org", "pub/dir/"},
        {"ftp://h/a/b/c/d", "h", "a/b/c/d"},                                 // several levels
        {"ftp://h/a.b/c/readme", "h", "a.b/c/readme"},                       // "." only matters in the last piece
        {"ftp://h/index.html", "h", ""},
        {"FTP://h//x", "h", "/x"},                                           // only the first "//" is the scheme
        {"ftp://", "", ""},
    };
    for (const Case& c : cases) {
        QString host = "old", dir = "old";
        TEasyForm::SplitUrl(QString::fromLatin1(c.url), host, dir);
        EXPECT_EQ(host, QString::fromLatin1(c.host)) << c.url;
        EXPECT_EQ(dir, QString::fromLatin1(c.dir)) << c.url;
    }
}

TEST(EasyForm, InitialFields)
{
    TEasyForm form;
    EXPECT_EQ(form.windowTitle(), "Easy connect");
    EXPECT_EQ(form.Url(), "ftp://");
    EXPECT_EQ(form.UserName(), "anonymous"); // servers that compare case accept only this
    EXPECT_EQ(form.Password(), "Anonymous");
    EXPECT_EQ(Child<QLineEdit>(form, "PassEdit")->echoMode(), QLineEdit::Password);
}

// A login in the address, given (command line) or typed, leaves the address
// field for the name and the masked password field; the rest stays as written.
TEST(EasyForm, LoginMovesIntoTheMaskedFields)
{
    const struct {
        const char* Url;
        const char* Shown;
        const char* User;
        const char* Password;
    } cases[] = {
        {"ftpes://bob:s3cret@host.example:2121/pub/", "ftpes://host.example:2121/pub/", "bob", "s3cret"},
        {"ftp://b%40b:p%3Aw@@h/", "ftp://h/", "b@b", "p:w@"},
        {"bob:pw@h/pub", "h/pub", "bob", "pw"},
        {"ftp://carol@h/", "ftp://h/", "carol", "Anonymous"}, // no password: the field's stays
        {"ftp://h/pub/", "ftp://h/pub/", "anonymous", "Anonymous"},
    };
    for (bool typed : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Url) + (typed ? " typed" : " given"));
            TEasyForm form;
            auto* url = Child<QLineEdit>(form, "URLEdit");
            if (typed) {
                url->setText(QString::fromLatin1(c.Url));
                Q_EMIT url->editingFinished();
            } else {
                form.SetUrl(QString::fromLatin1(c.Url));
            }
            EXPECT_EQ(url->text(), QString::fromLatin1(c.Shown));
            EXPECT_EQ(form.UserName(), QString::fromLatin1(c.User));
            EXPECT_EQ(form.Password(), QString::fromLatin1(c.Password));
            EXPECT_EQ(Child<QLineEdit>(form, "PassEdit")->echoMode(), QLineEdit::Password);
        }
    }
}

// ---------------------------------------------------------------- connection wizard

TEST(ConnWizardForm, NextBackAndFinish)
{
    TConnWizardForm wizard;
    wizard.SetGroups({"Work", "Home"});
    auto* next = Child<QPushButton>(wizard, "NextBtn");
    wizard.show();
    EXPECT_EQ(wizard.CurrentPage(), 0);
    EXPECT_EQ(next->text(), "Next >>");
    EXPECT_EQ(Child<QComboBox>(wizard, "GroupComboBox")->currentText(), "Work");

    Click(wizard, "BackBtn"); // page 1: nothing
    EXPECT_EQ(wizard.CurrentPage(), 0);
    Click(wizard, "NextBtn");
    EXPECT_EQ(wizard.CurrentPage(), 1);
    EXPECT_EQ(next->text(), "Next >>");
    Click(wizard, "NextBtn");
    EXPECT_EQ(wizard.CurrentPage(), 2);
    EXPECT_EQ(next->text(), "Finish");
    Click(wizard, "BackBtn");
    EXPECT_EQ(wizard.CurrentPage(), 1);
    EXPECT_EQ(next->text(), "Next >>");
    EXPECT_FALSE(wizard.Finished());

    Child<QLineEdit>(wizard, "LabelEdit")->setText("My Site");
    Child<QLineEdit>(wizard, "ServerNameEdit")->setText("ftp://ftp.example.org");
    Child<QLineEdit>(wizard, "UserNameEdit")->setText("joe");
    Child<QLineEdit>(wizard, "PassEdit")->setText("secret");
    Child<QComboBox>(wizard, "GroupComboBox")->setCurrentIndex(1);
    Click(wizard, "NextBtn");
    Click(wizard, "NextBtn");
    EXPECT_TRUE(wizard.Finished());
    EXPECT_EQ(wizard.result(), QDialog::Accepted);
    EXPECT_FALSE(wizard.isVisible());
    const TConnWizardValues v = wizard.Values();
    EXPECT_EQ(v.Caption, "My Site");
    EXPECT_EQ(v.HostName, "ftp://ftp.example.org");
    EXPECT_EQ(v.UserName, "joe");
    EXPECT_EQ(v.Password, "secret");
    EXPECT_EQ(v.Group, "Home");

    // The next run starts over on page 1, not finished, with the first group
    // chosen and the texts kept; Cancel leaves it unfinished.
    wizard.show();
    EXPECT_EQ(wizard.CurrentPage(), 0);
    EXPECT_FALSE(wizard.Finished());
    EXPECT_EQ(wizard.Values().Group, "Work");
    EXPECT_EQ(wizard.Values().Caption, "My Site");
    Click(wizard, "CancelBtn");
    EXPECT_FALSE(wizard.Finished());
    EXPECT_EQ(wizard.result(), QDialog::Rejected);
}

TEST(ConnWizardForm, AnonymousFillsTheLoginUntilTheUserEditsIt)
{
    TConnWizardForm wizard;
    wizard.MailAddress = [] { return QStringLiteral("me@example.org"); };
    wizard.show();
    Click(wizard, "NextBtn");
    auto* anonim = Child<QPushButton>(wizard, "AnonimButton");
    auto* user = Child<QLineEdit>(wizard, "UserNameEdit");
    auto* pass = Child<QLineEdit>(wizard, "PassEdit");
    ASSERT_TRUE(anonim->isCheckable());

    for (QLineEdit* edited : {user, pass}) {
        anonim->click();
        EXPECT_TRUE(anonim->isChecked()) << "filling the fields must not release the button";
        EXPECT_EQ(user->text(), "anonymous");
        EXPECT_EQ(pass->text(), "me@example.org");
        edited->setFocus();
        Type(*edited, "x");
        EXPECT_FALSE(anonim->isChecked()) << edited->objectName().toStdString();
    }
    // Released by hand, the fields stay as they are.
    anonim->click();
    anonim->click();
    EXPECT_FALSE(anonim->isChecked());
    EXPECT_EQ(user->text(), "anonymous");
}

TEST(ConnWizardForm, ShowPasswordTogglesTheMask)
{
    TConnWizardForm wizard;
    wizard.show();
    auto* pass = Child<QLineEdit>(wizard, "PassEdit");
    auto* show = Child<QPushButton>(wizard, "ShowPassButton");
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
    show->click();
    EXPECT_TRUE(show->isChecked());
    EXPECT_EQ(pass->echoMode(), QLineEdit::Normal);
    show->click();
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);

    // Left shown at the end of a run, it is masked again at the next.
    show->click();
    wizard.hide();
    wizard.show();
    EXPECT_FALSE(show->isChecked());
    EXPECT_EQ(pass->echoMode(), QLineEdit::Password);
}

TEST(ConnWizardForm, NewGroupAsksAndCallsBack)
{
    ScriptedPromptScope scope;
    QStringList tree{"Work", "Home"};
    QStringList created;
    TConnWizardForm wizard;
    // The main window's way: the callback appends the folder and refills.
    wizard.SetGroups(tree);
    wizard.OnNewGroup = [&](const QString& caption) {
        created << caption;
        tree << caption;
        wizard.SetGroups(tree);
    };
    wizard.show();
    auto* combo = Child<QComboBox>(wizard, "GroupComboBox");
    EXPECT_FALSE(combo->isEditable());

    scope.prompt.AnswerInput(true, "Friends");
    Click(wizard, "NewGroupButton");
    ASSERT_EQ(scope.prompt.Asked.size(), 1);
    EXPECT_EQ(scope.prompt.Asked[0].Kind, "input");
    EXPECT_EQ(scope.prompt.Asked[0].Caption, "New Folder");
    EXPECT_EQ(scope.prompt.Asked[0].Text, "Enter new floder name");
    EXPECT_EQ(created, QStringList{"Friends"});
    EXPECT_EQ(combo->count(), 3);
    EXPECT_EQ(combo->currentText(), "Friends");

    // Cancelled: nothing is made.
    scope.prompt.AnswerInput(false);
    Click(wizard, "NewGroupButton");
    EXPECT_EQ(created, QStringList{"Friends"});
    EXPECT_EQ(combo->count(), 3);

    // The other way: a Groups callback the wizard asks for the list.
    TConnWizardForm asking;
    QStringList folders{"A"};
    asking.Groups = [&] { return folders; };
    asking.OnNewGroup = [&](const QString& caption) { folders << caption; };
    asking.show();
    scope.prompt.AnswerInput(true, "B");
    Click(asking, "NewGroupButton");
    auto* askingCombo = Child<QComboBox>(asking, "GroupComboBox");
    EXPECT_EQ(askingCombo->count(), 2);
    EXPECT_EQ(askingCombo->currentText(), "B");
    EXPECT_EQ(scope.prompt.Unanswered(), 0);
}

TEST(ConnWizardForm, PictureIsReadAtEachShowing)
{
    const QString path = File("l.dat");
    QFile::remove(path);
    // Without a copy in the program folder, the one next to the program is shown.
    const QSize shipped = QImage(QCoreApplication::applicationDirPath() + "/l.dat").size();
    ASSERT_FALSE(shipped.isEmpty());
    TConnWizardForm wizard;
    auto* picture = Child<QLabel>(wizard, "Image1");
    wizard.show();
    EXPECT_EQ(picture->pixmap().size(), shipped);

    QImage image(40, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(path, "PNG")); // any format Qt reads, whatever the name
    wizard.hide();
    wizard.show();
    EXPECT_EQ(picture->pixmap().size(), QSize(40, 120));

    QFile::remove(path);
    wizard.hide();
    wizard.show();
    EXPECT_EQ(picture->pixmap().size(), shipped);
}

// ---------------------------------------------------------------- options

class OptionFormTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QFile::remove(File("Binare.lst"));
        QFile::remove(File("ascii.lst"));
    }
    void TearDown() override { SetUp(); }
    ScriptedPromptScope scope;
    TOptions options;
};

QStringList Entries(TOptionForm& form, const char* list)
{
    QStringList out;
    auto* w = Child<QListWidget>(form, list);
    for (int i = 0; i < w->count(); ++i)
        out << w->item(i)->text();
    return out;
}

TEST_F(OptionFormTest, AddNormalisesTheExtension)
{
    TOptionForm form(options);
    struct Case {
        const char* typed;
        const char* stored;
    } cases[] = {
        {"htm", ".HTM"}, {".htm", ".HTM"}, {".", "."}, {"", "."},
        {"Tar.gz", ".TAR.GZ"}, {"jpg2", ".JPG2"}, {"\xc3\xa4x", ".\xc3\xa4X"}, // only a-z change
    };
    QStringList expected;
    for (const Case& c : cases) {
        scope.prompt.AnswerInput(true, QString::fromUtf8(c.typed));
        Click(form, "BinaryAddButton");
        expected << QString::fromUtf8(c.stored);
        EXPECT_EQ(TOptions::NormaliseExtension(QString::fromUtf8(c.typed)), QString::fromUtf8(c.stored));
    }
    EXPECT_EQ(Entries(form, "BinaryListBox"), expected);
    EXPECT_TRUE(Entries(form, "ASCIIListBox").isEmpty());
    for (const TScriptedPrompt::TAsked& q : scope.prompt.Asked) {
        EXPECT_EQ(q.Caption, "Enter extension");
        EXPECT_EQ(q.Text, "These files will be sent as binary type.");
    }

    // The ASCII list has its own prompt; duplicates are not refused; Cancel adds nothing.
    scope.prompt.Clear();
    scope.prompt.AnswerInput(true, "txt");
    scope.prompt.AnswerInput(true, "TXT");
    scope.prompt.AnswerInput(false, "htm");
    Click(form, "ASCIIAddButton");
    Click(form, "ASCIIAddButton");
    Click(form, "ASCIIAddButton");
    EXPECT_EQ(Entries(form, "ASCIIListBox"), (QStringList{".TXT", ".TXT"}));
    ASSERT_EQ(scope.prompt.Asked.size(), 3);
    EXPECT_EQ(scope.prompt.Asked[0].Text, "These files will be sent as ASCII.");
    EXPECT_EQ(scope.prompt.Unanswered(), 0);
    // Nothing reaches the options before "OK".
    EXPECT_TRUE(options.BinaryList.isEmpty());
    EXPECT_TRUE(options.AsciiList.isEmpty());
}

TEST_F(OptionFormTest, DeleteRemovesTheSelectedEntryOnly)
{
    options.BinaryList = {".EXE", ".ZIP", ".GZ"};
    TOptionForm form(options);
    form.show();
    auto* list = Child<QListWidget>(form, "BinaryListBox");
    list->clearSelection();
    Click(form, "BinaryDeleteButton"); // nothing selected: nothing happens
    EXPECT_EQ(Entries(form, "BinaryListBox").size(), 3);
    list->setCurrentRow(1);
    Click(form, "BinaryDeleteButton");
    EXPECT_EQ(Entries(form, "BinaryListBox"), (QStringList{".EXE", ".GZ"}));
    Click(form, "OkButton");
    EXPECT_EQ(options.BinaryList, (QStringList{".EXE", ".GZ"}));
}

TEST_F(OptionFormTest, OkWritesTheListsWithCrLf)
{
    TOptionForm form(options);
    int closed = 0;
    form.OnClosed = [&] { ++closed; };
    options.LoadLists(); // no files yet: empty lists
    EXPECT_TRUE(options.BinaryList.isEmpty());
    form.show();
    EXPECT_TRUE(Entries(form, "BinaryListBox").isEmpty());
    scope.prompt.AnswerInput(true, "exe");
    scope.prompt.AnswerInput(true, "zip");
    scope.prompt.AnswerInput(true, "htm");
    Click(form, "BinaryAddButton");
    Click(form, "BinaryAddButton");
    Click(form, "ASCIIAddButton");
    Click(form, "OkButton");
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(ReadBytes(File("Binare.lst")), QByteArray(".EXE\r\n.ZIP\r\n"));
    EXPECT_EQ(ReadBytes(File("ascii.lst")), QByteArray(".HTM\r\n"));
    EXPECT_EQ(options.BinaryList, (QStringList{".EXE", ".ZIP"}));
    EXPECT_EQ(options.AsciiList, QStringList{".HTM"});

    // Through the prompt seam, as the main window opens it: the dialog shows
    // the options as they are now.
    options.AsciiList = {".TXT"};
    scope.prompt.AnswerDialog(true);
    EXPECT_EQ(IPrompt::Instance().ExecModal(form), QDialog::Accepted);
    EXPECT_EQ(ReadBytes(File("ascii.lst")), QByteArray(".TXT\r\n"));
    EXPECT_EQ(closed, 2);
}

TEST_F(OptionFormTest, CancelRestoresTheListsButKeepsTheOtherFields)
{
    TextFile::WriteLines(File("Binare.lst"), {".EXE", ".ZIP"});
    TextFile::WriteLines(File("ascii.lst"), {".TXT"});
    TOptionForm form(options);
    options.LoadLists();
    EXPECT_EQ(options.BinaryList, (QStringList{".EXE", ".ZIP"}));
    EXPECT_EQ(options.AsciiList, QStringList{".TXT"});
    int closed = 0;
    form.OnClosed = [&] { ++closed; };

    struct Way {
        const char* name;
        std::function<void(TOptionForm&)> cancel;
    } ways[] = {
        {"Cancel button", [](TOptionForm& f) { Click(f, "CancelButton"); }},
        {"Escape", [](TOptionForm& f) { PressKey(f, Qt::Key_Escape); }},
        {"window closed", [](TOptionForm& f) { f.close(); }},
    };
    int n = 0;
    for (const Way& way : ways) {
        form.show();
        EXPECT_EQ(Entries(form, "BinaryListBox"), (QStringList{".EXE", ".ZIP"})) << way.name;
        Child<QLineEdit>(form, "ProxyEdit")->setText(QStringLiteral("proxy%1:8080").arg(n));
        scope.prompt.AnswerInput(true, "iso");
        Click(form, "BinaryAddButton");
        Child<QListWidget>(form, "ASCIIListBox")->setCurrentRow(0);
        Click(form, "ASCIIDeleteButton");
        EXPECT_EQ(Entries(form, "BinaryListBox").size(), 3);
        way.cancel(form);
        EXPECT_FALSE(form.isVisible()) << way.name;
        EXPECT_EQ(options.BinaryList, (QStringList{".EXE", ".ZIP"})) << way.name;
        EXPECT_EQ(options.AsciiList, QStringList{".TXT"}) << way.name;
        EXPECT_EQ(Entries(form, "BinaryListBox"), (QStringList{".EXE", ".ZIP"})) << way.name;
        EXPECT_EQ(options.Proxy, QStringLiteral("proxy%1:8080").arg(n)) << way.name;
        EXPECT_EQ(closed, ++n) << way.name;
    }
    // The files themselves were not touched.
    EXPECT_EQ(ReadBytes(File("Binare.lst")), QByteArray(".EXE\r\n.ZIP\r\n"));
}

TEST_F(OptionFormTest, ShowsAndKeepsEveryField)
{
    options.Mail = "me@example.org";
    options.Proxy = "proxy:3128";
    options.AutoRun = true;
    options.PreviewFiles = false;
    options.TrayBar = true;
    options.Minimized = true;
    options.ConnectSound = "/s/c.wav";
    options.DisconnectSound = "/s/d.wav";
    options.TransferSound = "/s/t.wav";
    options.BinaryList = {".EXE"};
    options.AsciiList = {".TXT"};
    const TOptions before = options;
    TOptionForm form(options);
    form.show();
    EXPECT_EQ(Child<QLineEdit>(form, "MailEdit")->text(), "me@example.org");
    EXPECT_EQ(Child<QLineEdit>(form, "ProxyEdit")->text(), "proxy:3128");
    EXPECT_TRUE(Child<QCheckBox>(form, "AutoRunCB")->isChecked());
    EXPECT_EQ(Child<QCheckBox>(form, "AutoRunCB")->text(), "Autorun program when I log in");
    EXPECT_FALSE(Child<QCheckBox>(form, "PreviewFilesCB")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(form, "TrayBarCB")->isChecked());
    EXPECT_TRUE(Child<QCheckBox>(form, "MinimizedCB")->isChecked());
    EXPECT_EQ(Child<QLineEdit>(form, "ConnectSound")->text(), "/s/c.wav");
    EXPECT_EQ(Child<QLineEdit>(form, "DisconnectSound")->text(), "/s/d.wav");
    EXPECT_EQ(Child<QLineEdit>(form, "TransferSound")->text(), "/s/t.wav");
    EXPECT_EQ(Entries(form, "BinaryListBox"), QStringList{".EXE"});
    Click(form, "OkButton");
    EXPECT_TRUE(options == before) << "an untouched dialog changes nothing";

    // Each control lands in its own field, by either button.
    for (const char* button : {"OkButton", "CancelButton"}) {
        SCOPED_TRACE(button);
        form.show();
        Child<QLineEdit>(form, "MailEdit")->setText(QString("you@example.org ") + button);
        Child<QCheckBox>(form, "AutoRunCB")->setChecked(false);
        Child<QCheckBox>(form, "PreviewFilesCB")->setChecked(true);
        Child<QCheckBox>(form, "TrayBarCB")->setChecked(false);
        Child<QCheckBox>(form, "MinimizedCB")->setChecked(false);
        Child<QLineEdit>(form, "DisconnectSound")->setText(button);
        Click(form, button);
        EXPECT_EQ(options.Mail, QString("you@example.org ") + button);
        EXPECT_EQ(options.Proxy, "proxy:3128");
        EXPECT_FALSE(options.AutoRun);
        EXPECT_TRUE(options.PreviewFiles);
        EXPECT_FALSE(options.TrayBar);
        EXPECT_FALSE(options.Minimized);
        EXPECT_EQ(options.ConnectSound, "/s/c.wav");
        EXPECT_EQ(options.DisconnectSound, button);
        options = before;
    }
}

TEST_F(OptionFormTest, ExplorerPageEditsTheDoubleClickChoice)
{
    TDblClickChoice& shared = options.DblClick;
    shared = TDblClickChoice{true, false, true};

    TOptionForm form(options);
    auto* upload = Child<QRadioButton>(form, "UploadRadioButton");
    auto* execute = Child<QRadioButton>(form, "ExecuteRadioButton");
    auto* always = Child<QCheckBox>(form, "AlwaysDo");
    form.show();
    EXPECT_TRUE(execute->isChecked());
    EXPECT_FALSE(upload->isChecked());
    EXPECT_TRUE(always->isChecked());
    EXPECT_TRUE(shared.AlwaysDo && !shared.Upload && shared.Run) << "showing must not change it";

    upload->click();
    EXPECT_TRUE(shared.AlwaysDo);
    EXPECT_TRUE(shared.Upload);
    EXPECT_FALSE(shared.Run);
    always->click();
    EXPECT_FALSE(shared.AlwaysDo);
    EXPECT_TRUE(shared.Upload);

    // Changed elsewhere (the double-click dialog) while hidden: shown anew.
    form.hide();
    shared = TDblClickChoice{true, false, true};
    form.show();
    EXPECT_TRUE(execute->isChecked());
    EXPECT_TRUE(always->isChecked());
    Click(form, "CancelButton");
    EXPECT_TRUE(shared.AlwaysDo && shared.Run) << "Cancel keeps the choice";
}

TEST_F(OptionFormTest, SoundButtonPutsTheChosenPath)
{
    options.ConnectSound = "Connect.wav";
    options.TransferSound = "Transfer.wav";
    TOptionForm form(options);
    form.show();
    scope.prompt.AnswerFile("/usr/share/sounds/ring.wav");
    Click(form, "ConnectSoundButton");
    EXPECT_EQ(Child<QLineEdit>(form, "ConnectSound")->text(), "/usr/share/sounds/ring.wav");
    ASSERT_EQ(scope.prompt.Asked.size(), 1);
    EXPECT_EQ(scope.prompt.Asked[0].Kind, "open");

    scope.prompt.AnswerFile(QString()); // cancelled
    Click(form, "TransferSoundButton");
    EXPECT_EQ(Child<QLineEdit>(form, "TransferSound")->text(), "Transfer.wav");
    Click(form, "OkButton");
    EXPECT_EQ(options.ConnectSound, "/usr/share/sounds/ring.wav");
    EXPECT_EQ(options.TransferSound, "Transfer.wav");
}

// ---------------------------------------------------------------- tips of the day

TEST(TipsOfDayForm, IndexRules)
{
    struct Case {
        int index, count, shown, next;
    } cases[] = {
        {0, 5, 0, 1},   {3, 5, 3, 4},  {4, 5, 4, 0}, // the last wraps to the first
        {5, 5, 0, 1},   {14, 5, 0, 1},               // past the end: the first tip
        {0, 1, 0, 0},   {0, 0, 0, 0},  {14, 0, 0, 0}, // one tip, no tips
        {-1, 3, 0, 1},                               // never below the first
    };
    for (const Case& c : cases) {
        const int shown = TTipsOfDayForm::ShownTipIndex(c.index, c.count);
        EXPECT_EQ(shown, c.shown) << c.index << " of " << c.count;
        EXPECT_EQ(TTipsOfDayForm::NextTipIndex(shown, c.count), c.next) << c.index << " of " << c.count;
    }
}

TEST(TipsOfDayForm, ShowsTheFileAndSavesTheCheckOnClose)
{
    const QString path = File("ftptips.dat");
    ASSERT_TRUE(TextFile::WriteLines(path, {"tip one", "tip two", "tip three", "tip four", "tip five"}));
    TTipsOfDayForm form;
    EXPECT_EQ(form.windowTitle(), "Tips of day");
    QList<bool> saved;
    form.OnSaveShowTips = [&](bool show) { saved << show; };
    form.SetTipIndex(14);
    form.show();
    EXPECT_EQ(form.TipText(), "tip one");
    for (const char* expected : {"tip two", "tip three", "tip four", "tip five", "tip one"}) {
        Click(form, "NextButton");
        EXPECT_EQ(form.TipText(), expected);
    }
    auto* check = Child<QCheckBox>(form, "ShowNextTimeCheckBox");
    EXPECT_TRUE(check->isChecked());
    check->click();
    Click(form, "CloseButton");
    EXPECT_EQ(saved, QList<bool>{false});

    // The index goes on where it stopped, and the file is read anew.
    Click(form, "NextButton");
    ASSERT_TRUE(TextFile::WriteLines(path, {"a", "b", "c"}));
    form.show();
    EXPECT_EQ(form.TipText(), "b");
    PressKey(form, Qt::Key_Escape);
    EXPECT_EQ(saved, (QList<bool>{false, false}));

    ASSERT_TRUE(TextFile::WriteLines(path, {}));
    form.show();
    EXPECT_EQ(form.TipText(), "");
    Click(form, "NextButton");
    EXPECT_EQ(form.TipText(), "");
    form.close();
    QFile::remove(path);
}

// ---------------------------------------------------------------- splash

TEST(LoadingForm, FramelessPictureCentredOnTheScreen)
{
    TLoadingForm splash;
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    splash.ShowAndPaint();
    EXPECT_TRUE(splash.isVisible());
    EXPECT_EQ(splash.size(), QSize(400, 200));
    const QRect screen = splash.screen()->availableGeometry();
    EXPECT_EQ(splash.pos(), CentredPosition(screen, splash.size()));
    // Not a blank picture: the gradient and the name give many colours.
    const QImage image = splash.grab().toImage();
    EXPECT_NE(image.pixel(5, 100), image.pixel(395, 100));
}

// ---------------------------------------------------------------- toolbar customisation

class CustomizeToolbarTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* name : {"ConnectAction", "DisconnectAction", "DownloadAction", "UploadAction", "AboutAction"}) {
            auto* a = new QAction(QString::fromLatin1(name).remove("Action"), &window);
            a->setObjectName(QString::fromLatin1(name));
            all << a;
        }
        file = window.addToolBar("File");
        file->setObjectName("FileToolBar");
        file->addAction(all[0]);
        file->addAction(all[1]);
        file->addSeparator();
        file->addAction(all[2]);
        custom = window.addToolBar("Custom");
        custom->setObjectName("CustomToolBar");
        bars = {file, custom};
    }

    static QStringList Names(QToolBar* tb)
    {
        QStringList out;
        for (QAction* a : tb->actions())
            out << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return out;
    }

    QMainWindow window;
    QList<QAction*> all;
    QToolBar* file = nullptr;
    QToolBar* custom = nullptr;
    QList<QToolBar*> bars;
};

TEST_F(CustomizeToolbarTest, LayoutRoundTrip)
{
    const QByteArray layout = TCustomizeToolbarForm::SaveLayout(bars);
    const QStringList fileBefore = Names(file);

    // Rearranged, then restored: the same buttons in the same order.
    file->clear();
    file->addAction(all[4]);
    custom->addAction(all[3]);
    custom->addSeparator();
    ASSERT_TRUE(TCustomizeToolbarForm::RestoreLayout(bars, all, layout));
    EXPECT_EQ(Names(file), fileBefore);
    EXPECT_EQ(Names(file), (QStringList{"ConnectAction", "DisconnectAction", "-", "DownloadAction"}));
    EXPECT_TRUE(Names(custom).isEmpty());

    // And the other way round: a filled custom toolbar is kept too.
    custom->addAction(all[3]);
    custom->addSeparator();
    custom->addAction(all[4]);
    const QByteArray second = TCustomizeToolbarForm::SaveLayout(bars);
    custom->clear();
    ASSERT_TRUE(TCustomizeToolbarForm::RestoreLayout(bars, all, second));
    EXPECT_EQ(Names(custom), (QStringList{"UploadAction", "-", "AboutAction"}));
    EXPECT_EQ(Names(file), fileBefore);
}

TEST_F(CustomizeToolbarTest, UnknownNamesAreSkippedAndDamagedBlobsChangeNothing)
{
    const QByteArray withUnknown = R"({"format":1,"toolbars":{"FileToolBar":["GoneAction","AboutAction","-"],)"
                                   R"("NoSuchToolBar":["ConnectAction"]}})";
    ASSERT_TRUE(TCustomizeToolbarForm::RestoreLayout(bars, all, withUnknown));
    EXPECT_EQ(Names(file), (QStringList{"AboutAction", "-"}));
    EXPECT_TRUE(Names(custom).isEmpty()) << "a toolbar not in the layout is left alone";

    const QStringList before = Names(file);
    const QByteArray good = TCustomizeToolbarForm::SaveLayout(bars);
    const QByteArray damaged[] = {
        QByteArray(),
        good.left(good.size() / 2),
        QByteArray("\x00\x01\x02garbage", 10),
        R"({"format":1,"toolbars":{"FileToolBar":["ConnectAction",7]}})",
        R"({"format":1,"toolbars":{"FileToolBar":"ConnectAction"}})",
        R"({"format":2,"toolbars":{}})",
        R"(["FileToolBar"])",
    };
    for (const QByteArray& blob : damaged) {
        EXPECT_FALSE(TCustomizeToolbarForm::RestoreLayout(bars, all, blob)) << blob.toStdString();
        EXPECT_EQ(Names(file), before);
    }
}

TEST_F(CustomizeToolbarTest, EditsApplyToTheToolbarAtOnce)
{
    TCustomizeToolbarForm form(bars, all, &window);
    EXPECT_EQ(form.windowTitle(), "Customize toolbar");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(form.isModal());
    window.show();
    form.show();
    EXPECT_EQ(form.CurrentToolbar(), 0);
    EXPECT_EQ(form.AvailableActions(), (QList<QAction*>{all[3], all[4]}));

    // Through the lists and buttons: add "Upload" after "Disconnect".
    auto* current = Child<QListWidget>(form, "CurrentList");
    auto* available = Child<QListWidget>(form, "AvailableList");
    current->setCurrentRow(1);
    available->setCurrentRow(0);
    Click(form, "AddButton");
    EXPECT_EQ(Names(file), (QStringList{"ConnectAction", "DisconnectAction", "UploadAction", "-", "DownloadAction"}));
    EXPECT_EQ(current->currentRow(), 2);
    EXPECT_EQ(form.AvailableActions(), QList<QAction*>{all[4]});

    Click(form, "MoveUpButton");
    EXPECT_EQ(Names(file), (QStringList{"ConnectAction", "UploadAction", "DisconnectAction", "-", "DownloadAction"}));
    Click(form, "MoveDownButton");
    Click(form, "MoveDownButton");
    EXPECT_EQ(Names(file), (QStringList{"ConnectAction", "DisconnectAction", "-", "UploadAction", "DownloadAction"}));
    Click(form, "MoveDownButton");
    Click(form, "MoveDownButton"); // already last
    EXPECT_EQ(Names(file), (QStringList{"ConnectAction", "DisconnectAction", "-", "DownloadAction", "UploadAction"}));
    Click(form, "AddSeparatorButton");
    EXPECT_EQ(Names(file).last(), "-");

    current->setCurrentRow(2);
    Click(form, "RemoveButton");
    current->setCurrentRow(0);
    Click(form, "RemoveButton");
    EXPECT_EQ(Names(file), (QStringList{"DisconnectAction", "DownloadAction", "UploadAction", "-"}));

    // The custom toolbar: shown by its check box, filled from the list.
    form.SelectToolbar(1);
    EXPECT_EQ(form.AvailableActions().size(), 5);
    auto* toolbars = Child<QListWidget>(form, "ToolbarList");
    custom->hide();
    EXPECT_EQ(toolbars->item(1)->checkState(), Qt::Unchecked);
    toolbars->item(1)->setCheckState(Qt::Checked);
    EXPECT_FALSE(custom->isHidden());
    toolbars->item(0)->setCheckState(Qt::Unchecked);
    EXPECT_TRUE(file->isHidden());
    EXPECT_TRUE(form.AddAction(all[4]));
    EXPECT_FALSE(form.AddAction(all[4])) << "a command is on a toolbar once";
    EXPECT_EQ(Names(custom), QStringList{"AboutAction"});
}

// ---------------------------------------------------------------- all dialogs

TEST(Dialogs, NamesTitlesAndDefaultButtons)
{
    struct Case {
        std::function<QDialog*()> make;
        const char* name;
        const char* title;
        const char* defaultButton;
    } cases[] = {
        {[] { return new TConnectForm; }, "ConnectForm", "Connect", "OkButton"},
        {[] { return new TEasyForm; }, "EasyForm", "Easy connect", "OkButton"},
        {[] { return new TConnWizardForm; }, "ConnWizardForm", "Connection wizard", "NextBtn"},
        {[] { static TOptions options; return new TOptionForm(options); }, "OptionForm", "FTP Client option", "OkButton"},
        {[] { return new TTipsOfDayForm; }, "TipsOfDayForm", "Tips of day", "CloseButton"},
        {[] { return new TAboutForm; }, "AboutForm", "About Zar AVA Ruvude ZO", "OkButton"},
        {[] { return new TCustomizeToolbarForm; }, "CustomizeToolbarForm", "Customize toolbar", "CloseButton"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<QDialog> d(c.make());
        EXPECT_EQ(d->objectName(), c.name);
        EXPECT_EQ(d->windowTitle(), c.title);
        auto* def = d->findChild<QPushButton*>(QString::fromLatin1(c.defaultButton));
        ASSERT_NE(def, nullptr) << c.name;
        EXPECT_TRUE(def->isDefault()) << c.name;
        // Every other push button leaves Enter to the default one.
        for (QPushButton* b : d->findChildren<QPushButton*>()) {
            if (b != def) {
                EXPECT_FALSE(b->isDefault() || b->autoDefault()) << c.name << " " << b->objectName().toStdString();
            }
        }
    }
}
