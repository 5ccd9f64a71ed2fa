// The dialer window and the NetworkManager layer against python3-dbusmock's
// NetworkManager on a private bus; the in-memory layer the scheduler's tests
// use; the status texts.

#include "DialStatus.h"
#include "InternetForm.h"
#include "MemoryDialup.h"
#include "NetworkManagerDialup.h"
#include "NmMock.h"
#include "Prompt.h"
#include "TestSupport.h"

#include <QAction>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUuid>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Builds the nested map in which NetworkManager describes one profile: a "connection" group with
// id, type and a fresh uuid, plus one group named by credSetting that holds cred.
// Profile("Mobile", "gsm", "gsm", {...}) gives the groups "connection" and "gsm". The uuid is new
// on each call, so two profiles with the same id stay distinct.
TNMSettings Profile(const QString& id, const QString& type, const QString& credSetting = QString(),
                    const QVariantMap& cred = {})
{
    TNMSettings s;
    s["connection"] = QVariantMap{{"id", id}, {"type", type}, {"uuid", QUuid::createUuid().toString(QUuid::WithoutBraces)}};
    // A profile without credentials, such as "Wired", must not get a group with an empty name;
    // cred is ignored in that case.
    if (!credSetting.isEmpty())
        s[credSetting] = cred;
    return s;
}

QStringList Texts(const QListWidget& list)
{
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << list.item(i)->text();
    return out;
}

// Returns the texts of one top-level row, column by column. topLevelItem gives null for a row that
// does not exist, and the loop tests the item first, so a missing row reads as an empty list and
// shows up as a plain mismatch in the caller.
QStringList Row(const QTreeWidget& tree, int row)
{
    QStringList out;
    const QTreeWidgetItem* item = tree.topLevelItem(row);
    for (int c = 0; item && c < tree.columnCount(); ++c)
        out << item->text(c);
    return out;
}

// Keeps only the message boxes out of everything the scripted prompt was asked, in the order they
// came. Input boxes and dialogs are left out, so a test can expect "no message" even when another
// kind of prompt was answered.
QStringList MessagesAsked(const TScriptedPrompt& prompt)
{
    QStringList out;
    for (const auto& a : prompt.Asked)
        if (a.Kind == "message")
            out << a.Text;
    return out;
}

// Holds what the window tests share: a scripted prompt in place of real message boxes, the form,
// and lookups of its widgets by object name. A test calls Open with its dial-up layer first; the
// lookups work on the form that Open creates.
class WindowTest : public ::testing::Test {
protected:
    // Both instances are static pointers to objects that belong to a single test. Clearing them
    // keeps the next test from reaching an object that is gone.
    void TearDown() override
    {
        IPrompt::SetInstance(nullptr);
        IDialup::SetInstance(nullptr);
    }

    void Open(IDialup& dialup)
    {
        // The prompt goes in before the form exists, because opening the window can already show a
        // message, as it does when NetworkManager is not running.
        IPrompt::SetInstance(&Prompt);
        Form = std::make_unique<TInternetForm>(nullptr, &dialup);
        Form->show();
    }
    // Finds a child by object name and by type, so the name must belong to a widget of type T. A
    // lookup that finds nothing is recorded as a failure together with the name.
    template <class T> T& W(const char* name)
    {
        T* w = Form->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return *w;
    }
    QPushButton& B(const char* name) { return W<QPushButton>(name); }
    QString Status() { return W<QLabel>("lblStatus").text(); }
    QColor StatusColour() { return W<QLabel>("lblStatus").palette().color(QPalette::WindowText); }
    // Makes the entry current as a user would, so that the form reacts to the change of selection.
    // The ASSERT leaves only this helper, not the test that called it.
    void Select(const QString& entry)
    {
        auto& list = W<QListWidget>("lstEntries");
        // The match is on the whole text, so "Home DSL" does not find "Home DSL 2". Exactly one
        // hit is required, which also catches an entry that is listed twice.
        const auto found = list.findItems(entry, Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1) << entry.toStdString();
        list.setCurrentItem(found.first());
    }

    TScriptedPrompt Prompt;
    // Declared after Prompt, so it is destroyed before it.
    std::unique_ptr<TInternetForm> Form;
};

// Runs the window on the real NetworkManager layer, with the mock service behind it. SetUp stores
// seven profiles; two of them, "Wired" and "BT net", are no dial-up entries and must stay out of
// the list.
class NmWindowTest : public WindowTest {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so the tests use the mock
        // without checking it again.
        ASSERT_TRUE(Mock.Ok());
        // The object path is kept because it stays the same when the profile is renamed, so a test
        // can still read the stored settings back.
        Dsl = Mock.AddProfile(Profile("Home DSL", "pppoe", "pppoe",
                                      {{"username", "alice"}, {"password", "s3cret"}, {"service", "isp"}}));
        Mock.AddProfile(Profile("Wired", "802-3-ethernet"));
        Mock.AddProfile(Profile("Mobile", "gsm", "gsm", {{"username", "bob"}, {"apn", "internet"}}));
        TNMSettings bt = Profile("BT phone", "bluetooth", "gsm", {{"username", "phone"}});
        // Both Bluetooth profiles have the same connection type. Only this inner type tells them
        // apart: "dun" is listed, "panu" is not.
        bt["bluetooth"] = QVariantMap{{"type", "dun"}};
        Mock.AddProfile(bt);
        TNMSettings pan = Profile("BT net", "bluetooth");
        pan["bluetooth"] = QVariantMap{{"type", "panu"}};
        Mock.AddProfile(pan);
        TNMSettings vpn = Profile("Office VPN", "vpn", "vpn", {{"user-name", "carol"}});
        // A VPN profile keeps its password in a nested string map instead of a plain key of its
        // group, so reading and writing it takes another route than pppoe and gsm.
        vpn["vpn"]["secrets"] = QVariant::fromValue(TNMStringMap{{"password", "v-pass"}});
        vpn["vpn"]["data"] = QVariant::fromValue(TNMStringMap{{"remote", "vpn.example.org"}});
        Vpn = Mock.AddProfile(vpn);
        // The last argument makes GetSecrets fail for this profile, which gives "Get params" an
        // error to report.
        Mock.AddProfile(Profile("Agent kept", "pppoe", "pppoe", {{"username", "eve"}}), true);
        // The empty second argument means that there is no desktop connection editor, so Create
        // and Edit use the form's own dialog.
        Nm = std::make_unique<TNetworkManagerDialup>(Mock.Bus(), QString());
        Open(*Nm);
    }

    // Declared before Nm, so the private bus outlives the layer that talks over it.
    TNmMock Mock;
    QString Dsl;
    QString Vpn;
    std::unique_ptr<TNetworkManagerDialup> Nm;
};

} // namespace

// The expected list follows the order in which SetUp added the profiles, with the Ethernet and the
// Bluetooth network profile left out. The first entry is selected without a click, which is why
// the entry buttons are already enabled.
TEST_F(NmWindowTest, ListsTheDialupProfilesAndSelectsTheFirst)
{
    EXPECT_EQ(Form->windowTitle(), "Ror Adidovez Idevuv");
    EXPECT_EQ(W<QTabWidget>("PageControl").currentIndex(), 0);
    EXPECT_EQ(Texts(W<QListWidget>("lstEntries")), QStringList({"Home DSL", "Mobile", "BT phone", "Office VPN", "Agent kept"}));
    EXPECT_EQ(W<QLabel>("grpSelectedEntry").text(), "Selected entry: Home DSL");
    for (const char* b : {"btnEditEntry", "btnRenameEntry", "btnDeleteEntry", "btnGetParams"})
        EXPECT_TRUE(B(b).isEnabled()) << b;
    // Nothing dialled yet: no user name, no connection.
    EXPECT_FALSE(B("DialButton").isEnabled());
    EXPECT_FALSE(B("btnHangup").isEnabled());
    EXPECT_EQ(W<QTreeWidget>("lvConnections").topLevelItemCount(), 0);
    EXPECT_TRUE(Prompt.Asked.isEmpty());
}

TEST_F(NmWindowTest, GetParamsReadsUserNameAndStoredSecret)
{
    struct {
        const char* Entry;
        const char* User;
        const char* Password;
    } cases[] = {{"Home DSL", "alice", "s3cret"}, {"Mobile", "bob", ""}, {"Office VPN", "carol", "v-pass"},
                 {"BT phone", "phone", ""}};
    auto& user = W<QLineEdit>("txtUserName");
    auto& password = W<QLineEdit>("txtPassword");
    for (const auto& c : cases) {
        Select(c.Entry);
        // Planted so that an entry without a stored password, such as "Mobile", must empty the
        // field. Otherwise the password of one entry could be dialled with another.
        password.setText("left over");
        B("btnGetParams").click();
        EXPECT_EQ(user.text(), c.User) << c.Entry;
        EXPECT_EQ(password.text(), c.Password) << c.Entry;
    }
    // The field stays masked after the stored password has been put into it.
    EXPECT_EQ(password.echoMode(), QLineEdit::Password);
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    // A user name enables Dial and Set params; erasing it disables both.
    EXPECT_TRUE(B("DialButton").isEnabled());
    EXPECT_TRUE(B("btnSetParams").isEnabled());
    user.clear();
    EXPECT_FALSE(B("DialButton").isEnabled());
    EXPECT_FALSE(B("btnSetParams").isEnabled());

    Select("Agent kept");
    B("btnGetParams").click();
    // The comparison is with the whole list, so the failure has to be reported once and nothing
    // else may be.
    EXPECT_EQ(MessagesAsked(Prompt),
              QStringList{"Get dial params failed: NetworkManager cannot give the secrets of this connection"});
    EXPECT_TRUE(user.text().isEmpty());
}

// Each round queues its answer before the click, because the question is asked while the click is
// being handled. The result is then read back from the mock and not from the form's fields.
TEST_F(NmWindowTest, SetParamsStoresUserAndPasswordAndKeepsAStoredPassword)
{
    Select("Home DSL");
    W<QLineEdit>("txtUserName").setText("alice2");
    W<QLineEdit>("txtPassword").setText("n3w");
    Prompt.AnswerMessage(mrYes);
    B("btnSetParams").click();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Text, "Save parameters for entry Home DSL?");
    EXPECT_EQ(Prompt.Asked[0].Caption, "Ror Adidovez Idevuv");
    TNMSettings s = Mock.Settings(Dsl);
    EXPECT_EQ(s["pppoe"]["username"].toString(), "alice2");
    EXPECT_EQ(s["pppoe"]["password"].toString(), "n3w");
    // The form has no field for the service, so finding it intact shows that the update kept the
    // settings it does not know about.
    EXPECT_EQ(s["pppoe"]["service"].toString(), "isp");

    // An empty password field keeps the stored password.
    W<QLineEdit>("txtUserName").setText("alice3");
    W<QLineEdit>("txtPassword").clear();
    Prompt.AnswerMessage(mrYes);
    B("btnSetParams").click();
    s = Mock.Settings(Dsl);
    EXPECT_EQ(s["pppoe"]["username"].toString(), "alice3");
    // Still the password stored in the first round: the empty field was not written over it.
    EXPECT_EQ(s["pppoe"]["password"].toString(), "n3w");

    // "No" stores nothing.
    W<QLineEdit>("txtUserName").setText("mallory");
    Prompt.AnswerMessage(mrNo);
    B("btnSetParams").click();
    EXPECT_EQ(Mock.Settings(Dsl)["pppoe"]["username"].toString(), "alice3");
    // All three queued answers were used, so the third click did ask and the "No" is what kept the
    // profile unchanged.
    EXPECT_EQ(Prompt.Unanswered(), 0);

    // A VPN keeps its user name and password in its own places, and the
    // rest of its data survives the update.
    Select("Office VPN");
    W<QLineEdit>("txtUserName").setText("carol2");
    W<QLineEdit>("txtPassword").setText("v-pass2");
    Prompt.AnswerMessage(mrYes);
    B("btnSetParams").click();
    const TNMSettings v = Mock.Settings(Vpn);
    EXPECT_EQ(v["vpn"]["user-name"].toString(), "carol2");
    // The remote address sits in the nested data map, beside the values that were changed. Losing
    // it would leave a VPN with nowhere to connect to.
    EXPECT_EQ(qdbus_cast<TNMStringMap>(v["vpn"]["data"]).value("remote"), "vpn.example.org");
    TDialParams p{"Office VPN", {}, {}};
    bool stored = false;
    // The password is read through the layer, which also shows that a later "Get params" finds it
    // where the update put it. The layer returns 0 for success.
    ASSERT_EQ(Nm->GetEntryDialParams(p, stored), 0);
    EXPECT_EQ(p.Password, "v-pass2");
}

// Follows one connection through its life. The click activates the profile in the mock, the
// reported state reaches the label and the list, a signal moves it to connected, and hanging up
// empties both the service's list and the window's.
TEST_F(NmWindowTest, DialShowsEachStateAndHangUpEndsTheConnection)
{
    // The mock's activation takes the first device when it is given none. This one supplies the
    // "ethernet" and "ppp0" expected in the row below.
    Mock.AddDevice();
    Select("Home DSL");
    B("btnGetParams").click();
    B("DialButton").click();
    // The state may arrive after the click has returned, so the test waits up to five seconds for
    // it and prints the last status when it does not come.
    ASSERT_TRUE(PumpUntil([&] { return Status() == "Connecting device"; }, 5000)) << Status().toStdString();
    EXPECT_EQ(StatusColour(), QColor(Qt::blue));
    const QStringList active = Mock.ActivePaths();
    ASSERT_EQ(active.size(), 1);
    auto& list = W<QTreeWidget>("lvConnections");
    EXPECT_EQ(Row(list, 0), QStringList({"Home DSL", "ethernet", "ppp0", "Connecting device"}));
    EXPECT_TRUE(B("btnHangup").isEnabled());

    // The path comes from the service's own list of active connections, so the signal is sent from
    // the object that the window is following.
    Mock.EmitActiveState(active[0], 2, 1);
    ASSERT_TRUE(PumpUntil([&] { return Status() == "Connected"; }, 5000)) << Status().toStdString();
    EXPECT_EQ(StatusColour(), QColor(Qt::blue));

    B("btnHangup").click();
    EXPECT_TRUE(Mock.ActivePaths().isEmpty());
    // The list is read again a second later.
    ASSERT_TRUE(PumpUntil([&] { return list.topLevelItemCount() == 0; }, 3000));
    EXPECT_FALSE(B("btnHangup").isEnabled());
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    // "Disconnect internet" with nothing to hang up.
    Form->HangUpButtonClick();
    EXPECT_EQ(MessagesAsked(Prompt), QStringList{"No internet connection"});
}

// Goes through the four outcomes of dialling in one run: stored values without a question, then
// typed values answered with No, Cancel and Yes. The number of stored profiles shows whether a
// copy was made.
TEST_F(NmWindowTest, DialUsesTheTypedUserAndPasswordAndSavesThemOnlyWhenAskedTo)
{
    Mock.AddDevice();
    // The starting count, seven here; later checks compare with it to see whether dialling added a
    // profile.
    const int profiles = Mock.ProfilePaths().size();
    auto& user = W<QLineEdit>("txtUserName");
    auto& password = W<QLineEdit>("txtPassword");
    // Ends whatever is active between two steps, so that each later count of one active connection
    // can only come from the dial just made.
    auto hangUp = [&] {
        for (const QString& a : Mock.ActivePaths())
            ASSERT_EQ(Nm->HangUp(a), deOk);
    };
    Select("Home DSL");

    // The stored values: the stored profile is dialled, nothing asked.
    B("btnGetParams").click();
    B("DialButton").click();
    EXPECT_TRUE(Prompt.Asked.isEmpty());
    EXPECT_EQ(Mock.ActivePaths().size(), 1);
    EXPECT_EQ(Mock.ProfilePaths().size(), profiles);
    hangUp();

    // Typed values, this time only: a volatile copy carries them, the stored
    // profile keeps its own, and the list still shows the entry once.
    user.setText("alice2");
    password.setText("typed-pw");
    Prompt.AnswerMessage(mrNo);
    B("DialButton").click();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_TRUE(Prompt.Asked[0].Text.contains("Home DSL")) << Prompt.Asked[0].Text.toStdString();
    EXPECT_EQ(Mock.ActivePaths().size(), 1);
    const QStringList paths = Mock.ProfilePaths();
    ASSERT_EQ(paths.size(), profiles + 1);
    // The newest profile comes last in the mock's list, so this is the copy made for this one
    // call.
    const TNMSettings once = Mock.Settings(paths.last());
    EXPECT_EQ(once["connection"]["id"].toString(), "Home DSL");
    // NetworkManager tells profiles apart by uuid, so a copy that shares its id with the stored
    // profile needs a uuid of its own.
    EXPECT_NE(once["connection"]["uuid"], Mock.Settings(Dsl)["connection"]["uuid"]);
    EXPECT_EQ(once["pppoe"]["username"].toString(), "alice2");
    EXPECT_EQ(once["pppoe"]["password"].toString(), "typed-pw");
    EXPECT_EQ(once["pppoe"]["service"].toString(), "isp");
    EXPECT_EQ(Mock.Settings(Dsl)["pppoe"]["username"].toString(), "alice");
    EXPECT_EQ(Mock.Settings(Dsl)["pppoe"]["password"].toString(), "s3cret");
    QStringList names;
    ASSERT_EQ(Nm->EnumEntries(names), deOk);
    // The copy has the same id as the stored profile, so a listing by id alone would give the
    // entry twice.
    EXPECT_EQ(names.count("Home DSL"), 1);
    hangUp();

    // Cancel: nothing dialled.
    Prompt.AnswerMessage(mrCancel);
    B("DialButton").click();
    EXPECT_TRUE(Mock.ActivePaths().isEmpty());

    // Saved first: the stored profile now holds them and is dialled itself.
    Prompt.AnswerMessage(mrYes);
    B("DialButton").click();
    EXPECT_EQ(Mock.Settings(Dsl)["pppoe"]["username"].toString(), "alice2");
    EXPECT_EQ(Mock.Settings(Dsl)["pppoe"]["password"].toString(), "typed-pw");
    EXPECT_EQ(Mock.ActivePaths().size(), 1);
    // Still one more than at the start: that is the copy from the "No" step, and saving first
    // added no other.
    EXPECT_EQ(Mock.ProfilePaths().size(), profiles + 1);
    EXPECT_EQ(Prompt.Unanswered(), 0);
}

TEST_F(NmWindowTest, DialThatFailsToLogInShowsTheReasonInRed)
{
    Mock.AddDevice();
    Select("Mobile");
    B("btnGetParams").click();
    B("DialButton").click();
    // Any status will do here. Waiting for it makes sure that the dial is under way before the
    // failure is signalled.
    ASSERT_TRUE(PumpUntil([&] { return !Status().isEmpty(); }, 5000));
    const QStringList active = Mock.ActivePaths();
    ASSERT_EQ(active.size(), 1);
    Mock.EmitActiveState(active[0], 4, 10); // deactivated: login failed
    ASSERT_TRUE(PumpUntil([&] { return Status() == "Login failed"; }, 5000)) << Status().toStdString();
    // Red is for a failed attempt; the states on the way to a connection and "Connected" itself
    // are blue.
    EXPECT_EQ(StatusColour(), QColor(Qt::red));
}

TEST_F(NmWindowTest, RenameKeepsThePasswordAndRefusesUnsafeNames)
{
    // An empty answer and refused names change nothing.
    for (const QString& answer : {QString(), QString("a/b"), QString("two\nlines")}) {
        // Forgets the questions of the previous round, so the count below covers this answer
        // alone.
        Prompt.Clear();
        Select("Home DSL");
        Prompt.AnswerInput(true, answer);
        B("btnRenameEntry").click();
        EXPECT_EQ(Mock.Settings(Dsl)["connection"]["id"].toString(), "Home DSL");
        // An empty answer counts as giving up and is passed over in silence, while a refused name
        // gets exactly one message.
        EXPECT_EQ(MessagesAsked(Prompt).size(), answer.isEmpty() ? 0 : 1) << answer.toStdString();
    }
    // This message comes from the last round, the name with the line break.
    EXPECT_EQ(Prompt.Asked.last().Text, "Rename failed: the name must not hold a line break or \"/\".");

    Prompt.Clear();
    Select("Home DSL");
    Prompt.AnswerInput(true, "Home DSL 2");
    B("btnRenameEntry").click();
    // Only the input box was shown, so a rename that works adds no message of its own.
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Caption, "Rename entry");
    EXPECT_EQ(Prompt.Asked[0].Text, "Enter new entry name");
    EXPECT_EQ(W<QListWidget>("lstEntries").item(0)->text(), "Home DSL 2");
    const TNMSettings s = Mock.Settings(Dsl);
    EXPECT_EQ(s["connection"]["id"].toString(), "Home DSL 2");
    // Only the id may change. A rename that dropped the password would leave an entry that can no
    // longer log in.
    EXPECT_EQ(s["pppoe"]["password"].toString(), "s3cret");
    EXPECT_EQ(s["pppoe"]["username"].toString(), "alice");
}

// The question is answered with No first and Yes second, so the entry must survive the first click
// and go with the second.
TEST_F(NmWindowTest, DeleteAsksFirst)
{
    Select("Mobile");
    Prompt.AnswerMessage(mrNo);
    B("btnDeleteEntry").click();
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_EQ(Prompt.Asked[0].Text, "Mobile connection will be removed: Are you sure?");
    EXPECT_EQ(Prompt.Asked[0].Caption, "Ruz IVE Darezi");
    EXPECT_TRUE(Texts(W<QListWidget>("lstEntries")).contains("Mobile"));

    Select("Mobile");
    Prompt.AnswerMessage(mrYes);
    B("btnDeleteEntry").click();
    QStringList names;
    ASSERT_EQ(Nm->EnumEntries(names), 0);
    EXPECT_EQ(names, QStringList({"Home DSL", "BT phone", "Office VPN", "Agent kept"}));
    // The window has to agree with the service after the deletion, in content and in order.
    EXPECT_EQ(Texts(W<QListWidget>("lstEntries")), names);
}

TEST_F(NmWindowTest, CreateAndEditWithTheOwnDialogWithoutADesktopEditor)
{
    // A name with "/" is refused in the dialog itself.
    Prompt.AnswerDialog(true, {{"EntryNameEdit", "bad/name"}});
    B("btnCreateEntry").click();
    EXPECT_EQ(MessagesAsked(Prompt), QStringList{"Enter a name without line breaks or \"/\"."});

    Prompt.Clear();
    Prompt.AnswerDialog(true, {{"EntryNameEdit", "New DSL"},
                               {"EntryUserEdit", "dave"},
                               {"EntryPasswordEdit", "pw1"},
                               {"EntryServiceEdit", "svc"}});
    B("btnCreateEntry").click();
    EXPECT_TRUE(MessagesAsked(Prompt).isEmpty());
    EXPECT_TRUE(Texts(W<QListWidget>("lstEntries")).contains("New DSL"));
    const QString created = Mock.ProfilePaths().last();
    // This profile was added by the window and not by AddProfile, so it has no GetSecrets answer
    // yet. It must get one before the password is read back below.
    Mock.AnswerSecretsAsNm(created);
    const TNMSettings c = Mock.Settings(created);
    EXPECT_EQ(c["connection"]["type"].toString(), "pppoe");
    EXPECT_EQ(c["pppoe"]["service"].toString(), "svc");
    TDialParams p{"New DSL", {}, {}};
    bool stored = false;
    ASSERT_EQ(Nm->GetEntryDialParams(p, stored), 0);
    EXPECT_EQ(p.UserName, "dave");
    EXPECT_EQ(p.Password, "pw1");
    EXPECT_TRUE(stored);

    // Edit shows the stored password as a placeholder only, and an empty
    // password field keeps it.
    Prompt.Clear();
    Select("Home DSL");
    // The callback works on the open dialog, so it can look at what was loaded before it changes
    // anything. Fields it does not fill keep the values of the stored profile.
    Prompt.AnswerDialogWith([](QDialog& dlg) {
        auto* pass = dlg.findChild<QLineEdit*>("EntryPasswordEdit");
        EXPECT_TRUE(pass->text().isEmpty());
        EXPECT_EQ(dlg.findChild<QLineEdit*>("EntryServiceEdit")->text(), "isp");
        TScriptedPrompt::FillField(dlg, "EntryNameEdit", "DSL");
        TScriptedPrompt::FillField(dlg, "EntryUserEdit", "al");
        dlg.accept();
        return int(dlg.result());
    });
    B("btnEditEntry").click();
    EXPECT_TRUE(MessagesAsked(Prompt).isEmpty());
    const TNMSettings s = Mock.Settings(Dsl);
    EXPECT_EQ(s["connection"]["id"].toString(), "DSL");
    EXPECT_EQ(s["pppoe"]["username"].toString(), "al");
    // The dialog was accepted with an empty password field, and the stored password is still
    // there.
    EXPECT_EQ(s["pppoe"]["password"].toString(), "s3cret");
    EXPECT_EQ(W<QListWidget>("lstEntries").item(0)->text(), "DSL");
}

// Checks that a missing service is reported and not waited for, first through the window and then
// through direct calls to the layer.
TEST(NmMissingTest, TheWindowOpensAndSaysSoWithoutWaiting)
{
    // A bus without NetworkManager: the connection itself works, but nobody owns the service name.
    TNmMock bus(false);
    ASSERT_TRUE(bus.Ok());
    TNetworkManagerDialup nm(bus.Bus(), QString());
    TScriptedPrompt prompt;
    IPrompt::SetInstance(&prompt);
    // Started before the window opens, so the limit at the end covers the form's calls as well as
    // the direct ones.
    QElapsedTimer t;
    t.start();
    {
        // Lives in an inner block, so the form is gone before the layer is called directly and
        // before the prompt is taken away.
        TInternetForm form(nullptr, &nm);
        form.show();
        // Said once, with what to install or start.
        EXPECT_EQ(MessagesAsked(prompt), QStringList{TInternetForm::NoServiceText()});
        EXPECT_TRUE(TInternetForm::NoServiceText().contains("network-manager") &&
                    TInternetForm::NoServiceText().contains("systemctl start NetworkManager"));
        EXPECT_EQ(form.findChild<QLabel*>("lblStatus")->text(), "NetworkManager is not running, so there are no "
                                                                "dial-up connections to list or dial.");
        EXPECT_FALSE(form.findChild<QPushButton*>("btnEditEntry")->isEnabled());
        form.HangUpButtonClick();
        EXPECT_EQ(MessagesAsked(prompt).last(), "No internet connection");
    }
    QString handle;
    // The allowed wait of 10000 ms is longer than the 5000 ms limit checked below, so a dial that
    // waited it out would fail the test.
    EXPECT_EQ(nm.DialAndWait({"Home DSL", "u", "p"}, handle, 10000), deNoService);
    EXPECT_EQ(nm.HangUp("/org/freedesktop/NetworkManager/ActiveConnection/0"), deNoService);
    EXPECT_LT(t.elapsed(), 5000); // no D-Bus call waits for its time-out
    IPrompt::SetInstance(nullptr);
}

TEST_F(WindowTest, EmptyPhonebookLeavesTheEntryCommandsDisabled)
{
    TMemoryDialup mem;
    Open(mem);
    EXPECT_EQ(W<QLabel>("grpSelectedEntry").text(), "Selected entry");
    for (const char* b : {"btnEditEntry", "btnRenameEntry", "btnDeleteEntry", "btnGetParams", "DialButton"})
        EXPECT_FALSE(B(b).isEnabled()) << b;
    EXPECT_TRUE(Prompt.Asked.isEmpty());

    // A later refresh disables only Edit and Get params before listing.
    mem.Entries.append({"Dial A", "pppoe", "u", "p", true, {}});
    // The entry was put straight into the layer, so the form is told to read the list again.
    Form->btnGetEntriesClick();
    for (const char* b : {"btnEditEntry", "btnRenameEntry", "btnDeleteEntry", "btnGetParams"})
        EXPECT_TRUE(B(b).isEnabled()) << b;
    mem.Entries.clear();
    Form->btnGetEntriesClick();
    EXPECT_FALSE(B("btnEditEntry").isEnabled());
    EXPECT_FALSE(B("btnGetParams").isEnabled());
    EXPECT_TRUE(B("btnRenameEntry").isEnabled());
    EXPECT_TRUE(B("btnDeleteEntry").isEnabled());
    EXPECT_EQ(W<QLabel>("grpSelectedEntry").text(), "Selected entry"); // no entry left to act on
}

// Uses the in-memory layer because it records its calls, so the test sees exactly what was
// dialled, with which user and in which order.
TEST_F(WindowTest, TheLabelAndTheButtonsFollowTheSelectedEntry)
{
    TMemoryDialup mem;
    mem.Entries.append({"Dial A", "pppoe", "ua", "pa", true, {}});
    mem.Entries.append({"Dial B", "pppoe", "ub", "pb", true, {}});
    Open(mem);
    auto& label = W<QLabel>("grpSelectedEntry");
    EXPECT_EQ(label.text(), "Selected entry: Dial A");
    Select("Dial B");
    EXPECT_EQ(label.text(), "Selected entry: Dial B");
    B("btnGetParams").click();
    EXPECT_EQ(W<QLineEdit>("txtUserName").text(), "ub");

    // What the user typed is what is dialled with; a difference from the
    // stored values is saved only on Yes.
    struct TCase {
        const char* User;
        TMsgResult Answer; // mrNone: not asked
        // The expected calls in order: on Yes the values have to be stored before the dial.
        QStringList Calls;
    };
    const TCase cases[] = {
        {"ub", mrNone, {"Dial(Dial B,ub)"}},
        {"typed", mrNo, {"Dial(Dial B,typed)"}},
        {"typed", mrCancel, {}},
        {"typed", mrYes, {"SetEntryDialParams(Dial B,typed)", "Dial(Dial B,typed)"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.User) + " " + std::to_string(int(c.Answer)));
        // Answering Yes writes the typed user into the entry. Resetting it lets each case start
        // from the same stored values, whatever ran before.
        mem.Entries[1].UserName = "ub";
        W<QLineEdit>("txtUserName").setText(c.User);
        // The same as the stored password, so only the user name decides whether the form asks.
        W<QLineEdit>("txtPassword").setText("pb");
        Prompt.Clear();
        if (c.Answer != mrNone)
            Prompt.AnswerMessage(c.Answer);
        mem.Calls.clear();
        B("DialButton").click();
        // The form makes other calls to the layer as well; only dialling and storing matter here,
        // so the rest are filtered out.
        QStringList made;
        for (const QString& call : mem.Calls)
            if (call.startsWith("Dial(") || call.startsWith("SetEntryDialParams("))
                made << call;
        EXPECT_EQ(made, c.Calls);
        EXPECT_EQ(Prompt.Asked.size(), c.Answer == mrNone ? 0 : 1);
        // An answer left over would mean that the expected question was never asked.
        EXPECT_EQ(Prompt.Unanswered(), 0);
    }
}

// Takes the blocking dial through its endings: connected, failed with a reason, given up after the
// time limit, and refused at the start.
TEST(MemoryDialupTest, DialAndWaitEndsConnectedFailedOrTimedOut)
{
    TMemoryDialup mem;
    mem.Entries.append({"Dial A", "pppoe", "u", "p", true, {}});
    QString handle;
    EXPECT_EQ(mem.DialAndWait({"Dial A", "u", "p"}, handle, 5000), 0);
    ASSERT_EQ(mem.Connections.size(), 1);
    EXPECT_EQ(mem.Connections[0].Handle, handle);

    // Each script step is a state and an error code. The second step carries an error, and that
    // code becomes the result of the dial.
    mem.DialScript = {{dsOpenPort, 0}, {dsAuthenticate, DialReasonBase + 10}};
    EXPECT_EQ(mem.DialAndWait({"Dial A", "u", "p"}, handle, 5000), DialReasonBase + 10);
    EXPECT_EQ(mem.ErrorText(DialReasonBase + 10), "Login failed");

    // The script stops before a final state, so only the 50 ms limit can end the wait.
    mem.DialScript = {{dsOpenPort, 0}};
    mem.Calls.clear();
    EXPECT_EQ(mem.DialAndWait({"Dial A", "u", "p"}, handle, 50), deTimeout);
    // An attempt that runs out of time is hung up, so no half-made connection stays behind. The
    // handle is filled in even then.
    EXPECT_EQ(mem.Calls.last(), "HangUp(" + handle + ")");

    // Makes the dial call itself fail, so its code comes back without any state being played.
    mem.Fail["Dial"] = deNoService;
    EXPECT_EQ(mem.DialAndWait({"Dial A", "u", "p"}, handle, 5000), deNoService);
}

TEST(DialStatusTextTest, StatesErrorsAndUnknownStates)
{
    TMemoryDialup mem;
    // Covers values at the edges of the known states, such as 21 with a text and 22 without one.
    // The last row has an error beside state 8192: the error's text replaces "Connected".
    const struct {
        int State;
        int Error;
        QString Text;
    } cases[] = {{0, 0, "Opening port"},
                 {9, 0, "Authentication: change password"},
                 {21, 0, "Logging on network"},
                 {22, 0, ""},
                 {4096, 0, "Interactive"},
                 {4099, 0, "Password expired"},
                 {8192, 0, "Connected"},
                 {8193, 0, "Disconnected"},
                 {8194, 0, ""},
                 {8192, DialReasonBase + 6, "The connection attempt timed out"}};
    for (const auto& c : cases)
        EXPECT_EQ(DialStatusText(mem, c.State, c.Error), c.Text) << c.State;
    // The text for a service error is limited to 100 characters.
    EXPECT_LE(DialStatusText(mem, 0, deServiceError).size(), 100);
}

TEST_F(WindowTest, MainWindowCommandsOpenTheWindowAndHangUp)
{
    TMemoryDialup mem;
    mem.Entries.append({"Dial A", "pppoe", "u", "p", true, {}});
    // Attach is given no dial-up layer, so the shared instance has to be set before it is called.
    IDialup::SetInstance(&mem);
    IPrompt::SetInstance(&Prompt);
    QWidget main;
    QAction connectAction(&main), disconnectAction(&main);
    TInternetForm* form = TInternetForm::Attach(main, connectAction, disconnectAction);

    connectAction.trigger();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(connectAction.isChecked());
    EXPECT_EQ(form->findChild<QListWidget*>("lstEntries")->count(), 1);

    disconnectAction.trigger();
    EXPECT_EQ(MessagesAsked(Prompt), QStringList{"No internet connection"});
    // The Disconnect command stays checked when there was nothing to hang up and is unchecked
    // after a hang-up that worked, as seen further down.
    EXPECT_TRUE(disconnectAction.isChecked());

    // A connection made meanwhile (by the scheduler, say) is found and hung up.
    QString handle;
    // Dialled on the layer directly, so the window has not been given the handle and must look the
    // connection up when asked to disconnect.
    ASSERT_EQ(mem.DialAndWait({"Dial A", "u", "p"}, handle, 5000), 0);
    disconnectAction.trigger();
    EXPECT_FALSE(disconnectAction.isChecked());
    EXPECT_TRUE(mem.Connections.isEmpty());
    EXPECT_EQ(mem.Calls.last(), "HangUp(" + handle + ")");
    // Still the one message from the first attempt: the hang-up that worked said nothing.
    EXPECT_EQ(MessagesAsked(Prompt).size(), 1);
}

// Create only starts the outside editor and returns, so the form learns of a new profile from the
// service and not from a dialog result.
TEST(NmEditorTest, TheListFollowsWhatTheDesktopEditorSaves)
{
    TNmMock mock;
    ASSERT_TRUE(mock.Ok());
    mock.AddProfile(Profile("Home DSL", "pppoe", "pppoe", {{"username", "alice"}}));
    // Any program that starts stands in for the editor here.
    TNetworkManagerDialup nm(mock.Bus(), "/bin/true");
    TScriptedPrompt prompt;
    IPrompt::SetInstance(&prompt);
    TInternetForm form(nullptr, &nm);
    form.show();
    auto& list = *form.findChild<QListWidget*>("lstEntries");
    ASSERT_EQ(list.count(), 1);

    form.findChild<QPushButton*>("btnCreateEntry")->click();
    // Added behind the form's back, as an editor in another process would do it. The list has to
    // grow from one entry to two without a click.
    mock.AddProfile(Profile("Saved by the editor", "gsm", "gsm", {{"username", "x"}}));
    EXPECT_TRUE(PumpUntil([&] { return list.count() == 2; }, 5000));
    EXPECT_TRUE(prompt.Asked.isEmpty());
    // An empty hook converts to false, so this shows that it was cleared after its one use.
    EXPECT_FALSE(nm.OnEntriesChanged) << "the hook is one-shot";
    IPrompt::SetInstance(nullptr);
}
