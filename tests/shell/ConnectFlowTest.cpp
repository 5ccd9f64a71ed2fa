// Getting connected as a new user does: failures that say why, Easy connect
// addresses with port and login, an address on the command line, the Add
// server wizard, and the folder tree kept per server.

#include "MainFlowFixture.h"

#include "EasyForm.h"
#include "RemoteSession.h"
#include "ServersFile.h"
#include "SiteManager.h"
#include "TestCertificate.h"
#include "TextFile.h"
#include "VsftpdServer.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTcpServer>

#include <stdexcept>

using namespace flow;

namespace {

// A loopback port nobody listens on.
quint16 ClosedPort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost);
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

} // namespace

// A connection that fails before any login says why, in a box as the login
// failures do, while the log keeps the engine's lines.
TEST_F(MainFlowTest, AFailedConnectionShowsItsCause)
{
    OpenWindow();
    // A refused port, after a refused login: the older reply must not be
    // given as the cause.
    FakeFtpServer fake;
    StartFake(fake, UnixLine(false, 1, "x"));
    fake.AddReply("PASS", "530 Authentication failed\r\n");
    QuickConnect("127.0.0.1", fake.Port(), "u", "wrong");
    ASSERT_FALSE(W().RuzIveDarezi().Connected());
    auto* pages = Child<QTabWidget>(&W(), "PageControl1");
    const auto page = [pages] { return pages->tabText(pages->currentIndex()); };
    EXPECT_QEQ(page(), "Messages"); // where the cause is

    const struct {
        QString Host;
        quint16 Port;
        const char* Cause;
    } cases[] = {{"127.0.0.1", ClosedPort(), "Connection refused"},
                 {"no-such-host.invalid", 21, "Host not found"}};
    for (const auto& c : cases) {
        Prompt.Clear();
        QuickConnect(c.Host, c.Port, "u", "p");
        ASSERT_EQ(Prompt.Asked.size(), 2) << c.Cause;
        EXPECT_QEQ(Prompt.Asked[1].Caption, "Error!");
        EXPECT_TRUE(Prompt.Asked[1].Text.contains(c.Cause)) << Prompt.Asked[1].Text.toStdString();
        EXPECT_TRUE(Prompt.Asked[1].Text.contains(c.Host)) << Prompt.Asked[1].Text.toStdString();
        EXPECT_FALSE(Prompt.Asked[1].Text.contains("530")) << Prompt.Asked[1].Text.toStdString();
        Settle(); // the engine posts its request-done notification
        const QStringList errors = Log().filter(QRegularExpression("^Error = "));
        ASSERT_FALSE(errors.isEmpty());
        EXPECT_TRUE(errors.last().contains(c.Cause)) << errors.last().toStdString();
        EXPECT_FALSE(W().RuzIveDarezi().Connected());
        EXPECT_QEQ(page(), "Messages");
    }

    // The site manager and Easy connect go the same way.
    Prompt.Clear();
    Prompt.AnswerDialog(true, {{"URLEdit", QString("ftp://127.0.0.1:%1/").arg(ClosedPort())}});
    A("ConnectAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_TRUE(Prompt.Asked[1].Text.contains("Connection refused")) << Prompt.Asked[1].Text.toStdString();
}

TEST(EasyAddress, PortUserAndPasswordComeFromTheAddress)
{
    const struct {
        const char* Url;
        const char* Host;
        const char* Port;
        const char* User; // nullptr: none given
        const char* Password;
        const char* Dir;
    } cases[] = {
        {"ftp://host.example/pub/", "host.example", "", nullptr, nullptr, "pub/"},
        {"ftp://host.example:2121/pub/dir", "host.example", "2121", nullptr, nullptr, "pub/dir"},
        {"ftp://bob:s3cret@host.example/", "host.example", "", "bob", "s3cret", ""},
        {"ftp://bob@host.example:21/a.txt", "host.example", "21", "bob", nullptr, ""},
        {"ftp://b%40b:p%3Aw%2F@127.0.0.1:990/my%20dir/", "127.0.0.1", "990", "b@b", "p:w/", "my dir/"},
        {"ftp://[::1]:2121/x", "::1", "2121", nullptr, nullptr, "x"},
        {"host.example:2121", "host.example", "2121", nullptr, nullptr, ""},
    };
    for (const auto& c : cases) {
        const TEasyForm::TAddress a = TEasyForm::ParseUrl(c.Url);
        EXPECT_QEQ(a.Host, QString(c.Host)) << c.Url;
        EXPECT_QEQ(a.Port, QString(c.Port)) << c.Url;
        EXPECT_EQ(a.HasUser, c.User != nullptr) << c.Url;
        EXPECT_QEQ(a.User, QString(c.User ? c.User : "")) << c.Url;
        EXPECT_EQ(a.HasPassword, c.Password != nullptr) << c.Url;
        EXPECT_QEQ(a.Password, QString(c.Password ? c.Password : "")) << c.Url;
        EXPECT_QEQ(a.RemoteDir, QString(c.Dir)) << c.Url;
    }
    for (const char* bad : {"ftp://host:port/", "ftp://host:70000/", "ftp://host:-1/"})
        EXPECT_THROW(TEasyForm::ParseUrl(bad), std::invalid_argument) << bad;
}

// Easy connect against a real server: the port of the address is used, the
// login of the address wins over the fields, and the pre-filled user is the
// lower-case "anonymous" that servers comparing case accept.
TEST_F(MainFlowTest, EasyConnectTakesPortAndLoginFromTheAddress)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QDir(server.Root()).mkpath("pub/many");
    TFTPMainForm& w = OpenWindow();
    EXPECT_QEQ(Child<QLineEdit>(&w.EasyForm(), "NameEdit")->text(), "anonymous");
    Prompt.AnswerDialog(true, {{"URLEdit", QString("ftp://%1:%2@127.0.0.1:%3/pub/many")
                                               .arg(PyFtpdServer::User(), PyFtpdServer::Password())
                                               .arg(server.Port())},
                               {"NameEdit", "someone"},
                               {"PassEdit", "else"}});
    A("ConnectAction")->trigger();
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    EXPECT_QEQ(w.RuzIveDarezi().HostDirName(), "/pub/many");
    EXPECT_QEQ(w.RuzIveDarezi().Port(), QString::number(server.Port()));
    EXPECT_QEQ(Prompt.Asked.size(), 1);
    // The folder tree holds the folder as the server names it, not the
    // address's relative path cut at its first letter.
    const QStandardItem* root = w.Session().RemoteDirTree()->item(0);
    ASSERT_TRUE(root);
    QStringList top;
    for (int r = 0; r < root->rowCount(); ++r)
        top << root->child(r)->text();
    EXPECT_QEQ(top.join(','), "pub");
}

// An address on the command line opens Easy connect with it, its password
// masked in the password field, not readable in the address; OK connects.
TEST_F(MainFlowTest, AddressOnTheCommandLineOpensEasyConnect)
{
    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    const QString url = QString("ftp://%1:%2@127.0.0.1:%3/")
                            .arg(PyFtpdServer::User(), PyFtpdServer::Password())
                            .arg(server.Port());
    QStringList shown;
    bool masked = false;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        for (const char* f : {"URLEdit", "NameEdit", "PassEdit"})
            shown << Child<QLineEdit>(&d, f)->displayText();
        masked = Child<QLineEdit>(&d, "PassEdit")->echoMode() == QLineEdit::Password;
        d.accept();
        return int(QDialog::Accepted);
    });
    TFTPMainForm& w = OpenWindow({url});
    ASSERT_TRUE(PumpUntil([&] { return w.RuzIveDarezi().Connected(); }, 10000));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_QEQ(shown[0], QString("ftp://127.0.0.1:%1/").arg(server.Port()));
    EXPECT_QEQ(shown[1], PyFtpdServer::User());
    EXPECT_FALSE(shown.join(' ').contains(PyFtpdServer::Password()));
    EXPECT_TRUE(masked);
    ASSERT_EQ(Prompt.Asked.size(), 1);
    EXPECT_QEQ(Prompt.Asked[0].Caption, "EasyForm");
}

// Every way an address reaches the session keeps its scheme: "ftp://" logs
// in, "ftpes://" asks AUTH TLS first and never sends the login to a server
// that refuses it, "ftps://" talks TLS from the first byte, and a scheme the
// program does not speak reaches no server at all. After a failure the
// Messages page, where the cause is, is in front.
TEST_F(MainFlowTest, EveryWayInKeepsTheSchemeOfTheAddress)
{
    enum TEntry { enEasy, enCommandLine, enQuick, enPathBox };
    const char* entryNames[] = {"Easy connect", "command line", "Quick connect", "path box"};
    const struct {
        const char* Scheme;
        TFtpTlsMode Mode;
    } schemes[] = {{"ftp", ftpTlsNone}, {"ftpes", ftpTlsExplicit}, {"ftps", ftpTlsImplicit}, {"sftp", ftpTlsNone}};
    for (int entry = enEasy; entry <= enPathBox; ++entry) {
        for (const auto& sc : schemes) {
            const QString scheme = QString::fromLatin1(sc.Scheme);
            SCOPED_TRACE(std::string(entryNames[entry]) + ", " + sc.Scheme);
            FakeFtpServer target;
            StartFake(target, UnixLine(false, 1, "x"));
            target.AddReply("AUTH", "500 Command \"AUTH\" not understood.\r\n");
            const QString url = QString("%1://bob:s3cret@127.0.0.1:%2/").arg(scheme).arg(target.Port());
            FakeFtpServer home;
            Prompt.Clear();
            if (entry == enCommandLine) {
                Prompt.AnswerDialog(true); // OK on the address as given
                OpenWindow({url});
            } else {
                OpenWindow();
            }
            if (entry == enEasy) {
                Prompt.AnswerDialog(true, {{"URLEdit", url}});
                A("ConnectAction")->trigger();
            } else if (entry == enQuick) {
                QuickConnect(url, 21, "field", "fieldpw");
            } else if (entry == enPathBox) {
                StartFake(home, UnixLine(false, 1, "y"));
                QuickConnect("127.0.0.1", home.Port(), "u", "p");
                ASSERT_TRUE(W().RuzIveDarezi().Connected());
                auto* box = Child<QComboBox>(&W(), "PathComboBox");
                box->lineEdit()->selectAll();
                box->lineEdit()->insert(url);
                PressKey(box, Qt::Key_Return);
            }
            const auto messageAsked = [&] {
                for (const auto& q : Prompt.Asked)
                    if (q.Kind == "message")
                        return true;
                return false;
            };
            ASSERT_TRUE(PumpUntil(
                [&] { return messageAsked() || (W().RuzIveDarezi().Connected() && target.ConnectionCount() > 0); },
                10000));
            if (scheme == "ftps") // the hello may still be on its way when the client has given up
                PumpUntil([&] { return !target.ControlBytes().isEmpty(); }, 2000);
            const QByteArray bytes = target.ControlBytes();
            if (scheme == "ftp") {
                ASSERT_TRUE(W().RuzIveDarezi().Connected());
                ASSERT_FALSE(target.Commands().isEmpty());
                EXPECT_QEQ(target.Commands().first(), "USER bob");
                continue;
            }
            // (From the path box a refused address leaves the session open as it was.)
            EXPECT_FALSE(W().RuzIveDarezi().Connected() && target.ConnectionCount() > 0);
            EXPECT_FALSE(bytes.contains("s3cret"));
            EXPECT_FALSE(bytes.contains("USER"));
            EXPECT_FALSE(bytes.contains("PASS"));
            Settle();
            auto* pages = Child<QTabWidget>(&W(), "PageControl1");
            EXPECT_QEQ(pages->tabText(pages->currentIndex()), "Messages");
            ASSERT_TRUE(messageAsked());
            const QString said = Prompt.Asked.last().Text;
            if (scheme == "ftpes") {
                EXPECT_QEQ(target.Commands(), QList<QByteArray>({"AUTH TLS"}));
                EXPECT_TRUE(said.contains("refused TLS")) << said.toStdString();
            } else if (scheme == "ftps") {
                EXPECT_TRUE(bytes.startsWith("\x16\x03")) << bytes.left(16).toHex().toStdString(); // a TLS hello
            } else {
                EXPECT_EQ(target.ConnectionCount(), 0);
                EXPECT_TRUE(said.contains("\"sftp://\"")) << said.toStdString();
                EXPECT_TRUE(LogHas(said));
            }
            if (scheme != "sftp") {
                EXPECT_EQ(W().RuzIveDarezi().TlsMode(), sc.Mode);
            }
        }
    }

    // Without a port, "ftps://" goes to port 990.
    Prompt.Clear();
    Prompt.AnswerDialog(true, {{"URLEdit", "ftps://127.0.0.1/"}});
    A("ConnectAction")->trigger();
    ASSERT_EQ(Prompt.Asked.size(), 2);
    EXPECT_TRUE(Prompt.Asked[1].Text.startsWith("Can't connect to 127.0.0.1 (port 990)"))
        << Prompt.Asked[1].Text.toStdString();
}

// An address typed into the remote path box connects with no session open too.
TEST_F(MainFlowTest, AnAddressInThePathBoxConnectsWhileDisconnected)
{
    FakeFtpServer target;
    StartFake(target, UnixLine(false, 1, "x"));
    OpenWindow();
    ASSERT_FALSE(W().RuzIveDarezi().Connected());
    auto* box = Child<QComboBox>(&W(), "PathComboBox");
    box->lineEdit()->selectAll();
    box->lineEdit()->insert(QString("ftp://bob:s3cret@127.0.0.1:%1/").arg(target.Port()));
    PressKey(box, Qt::Key_Return);
    ASSERT_TRUE(PumpUntil([&] { return W().RuzIveDarezi().Connected() && !target.Commands().isEmpty(); }, 10000));
    EXPECT_QEQ(target.Commands().first(), "USER bob");
}

// With no group yet, Finish is refused and the wizard stays open with what
// was typed; a group made there takes the server. The next wizard starts empty.
TEST_F(MainFlowTest, WizardRefusalKeepsItsInputAndEachWizardStartsEmpty)
{
    TFTPMainForm& w = OpenWindow();
    TSiteManager& sm = w.SiteManager();
    ASSERT_EQ(sm.Model()->rowCount(), 0);
    QStringList refusals;
    bool stayedOpen = false;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        TScriptedPrompt::FillField(d, "LabelEdit", "Mine");
        TScriptedPrompt::FillField(d, "ServerNameEdit", "127.0.0.1");
        TScriptedPrompt::FillField(d, "NextBtn", true);
        TScriptedPrompt::FillField(d, "UserNameEdit", "bob");
        TScriptedPrompt::FillField(d, "PassEdit", "pw");
        TScriptedPrompt::FillField(d, "NextBtn", true);
        TScriptedPrompt::FillField(d, "NextBtn", true); // Finish without a group
        stayedOpen = d.result() != QDialog::Accepted;
        EXPECT_QEQ(Child<QLineEdit>(&d, "ServerNameEdit")->text(), "127.0.0.1");
        TScriptedPrompt::FillField(d, "NewGroupButton", true);
        TScriptedPrompt::FillField(d, "NextBtn", true);
        return d.result();
    });
    Prompt.AnswerMessage(mrOk);          // "Have not selected group"
    Prompt.AnswerInput(true, "Servers"); // the new group
    A("AddServerWizAction")->trigger();
    EXPECT_TRUE(stayedOpen);
    ASSERT_GE(Prompt.Asked.size(), 2);
    EXPECT_QEQ(Prompt.Asked[1].Text, "Have not selected group");
    EXPECT_QEQ(Prompt.Asked[1].Caption, "Error!");
    ASSERT_EQ(sm.Model()->rowCount(), 1);
    ASSERT_EQ(sm.Model()->item(0)->rowCount(), 1);
    const TServerInfo added = TSiteManager::Info(sm.Model()->item(0)->child(0));
    EXPECT_QEQ(added.HostName, "127.0.0.1");
    EXPECT_QEQ(added.UserName, "bob");
    EXPECT_TRUE(added.Passive);

    // A second wizard: every field empty, so typing is not appended.
    QStringList texts;
    Prompt.AnswerDialogWith([&](QDialog& d) {
        for (const char* f : {"LabelEdit", "ServerNameEdit", "UserNameEdit", "PassEdit"})
            texts << Child<QLineEdit>(&d, f)->text();
        d.reject();
        return d.result();
    });
    A("AddServerWizAction")->trigger();
    EXPECT_QEQ(texts, QStringList({"", "", "", ""}));
}

// Two servers on one host keep their own folder trees; port 21 keeps the
// plain host name. The tree follows renames and deletes on the server.
TEST_F(MainFlowTest, FolderTreePerPortFollowsRenamesAndDeletes)
{
    EXPECT_QEQ(QFileInfo(TRemoteSession::TreeFileName("h", "21")).fileName(), "h.dls");
    EXPECT_QEQ(QFileInfo(TRemoteSession::TreeFileName("h", "ftp")).fileName(), "h.dls");
    EXPECT_QEQ(QFileInfo(TRemoteSession::TreeFileName("h", "2121")).fileName(), "h_2121.dls");

    PyFtpdServer server;
    ASSERT_TRUE(server.Start());
    QDir root(server.Root());
    root.mkdir("old");
    root.mkdir("gone");
    root.mkdir("kept");
    TFTPMainForm& w = OpenWindow();
    QuickConnect("127.0.0.1", server.Port(), PyFtpdServer::User(), PyFtpdServer::Password());
    ASSERT_TRUE(w.RuzIveDarezi().Connected());
    QStringList before = TreePaths();
    before.sort();
    EXPECT_QEQ(before, QStringList({"/", "/gone", "/kept", "/old"}));

    // Renamed through the window, deleted behind its back: both follow.
    ASSERT_GE(RowOf("old"), 0);
    W().SelectRemoteRows({RowOf("old")});
    Prompt.AnswerInput(true, "new");
    A("RenameAction")->trigger();
    ASSERT_TRUE(root.rmdir("gone"));
    A("GetDirAction")->trigger();
    QStringList paths = TreePaths();
    paths.sort();
    EXPECT_QEQ(paths, QStringList({"/", "/kept", "/new"}));

    A("DisconnectAction")->trigger();
    const QString file = TRemoteSession::TreeFileName("127.0.0.1", QString::number(server.Port()));
    EXPECT_TRUE(QFileInfo(file).fileName().endsWith(QString("_%1.dls").arg(server.Port())));
    EXPECT_TRUE(TextFile::ReadLines(file).contains("\tnew"));
    EXPECT_FALSE(QFile::exists(File("127.0.0.1.dls")));
}

// Easy connect reaches real TLS servers: explicit TLS forced by the server
// and TLS from the first byte. The certificate question's Enter answer
// ("this connection only") is the one given; nothing is stored for good.
TEST_F(MainFlowTest, EasyConnectSpeaksTlsWithRealServers)
{
    SKIP_WITHOUT_VSFTPD();
    TestCertificate cert;
    ASSERT_TRUE(cert.Make());
    for (const bool implicit : {false, true}) {
        SCOPED_TRACE(implicit ? "ftps" : "ftpes");
        VsftpdServer server;
        server.SetTls(cert.CertFile(), cert.KeyFile(), implicit);
        ASSERT_TRUE(server.Start());
        WriteFile(server.UploadDir() + "/seen.txt", "x");
        TFTPMainForm& w = OpenWindow();
        Prompt.Clear();
        Prompt.AnswerDialog(true, {{"URLEdit", QString("%1://localhost:%2/pub/")
                                                   .arg(implicit ? "ftps" : "ftpes")
                                                   .arg(server.Port())},
                                   {"NameEdit", VsftpdServer::User()},
                                   {"PassEdit", VsftpdServer::Password()}});
        Prompt.AnswerMessage(mrNo);
        A("ConnectAction")->trigger();
        ASSERT_TRUE(w.RuzIveDarezi().Connected()) << Log().join('\n').toStdString();
        EXPECT_EQ(w.RuzIveDarezi().TlsMode(), implicit ? ftpTlsImplicit : ftpTlsExplicit);
        ASSERT_GE(RowOf("seen.txt"), 0);
        // Copy URL keeps the scheme, so the address pasted back speaks TLS again.
        W().SelectRemoteRows({RowOf("seen.txt")});
        A("CopyURLAction")->trigger();
        const QString copied = QApplication::clipboard()->text();
        EXPECT_TRUE(copied.startsWith(implicit ? "ftps://localhost/" : "ftpes://localhost/")) << copied.toStdString();
        EXPECT_TRUE(copied.endsWith("/seen.txt")) << copied.toStdString();
        ASSERT_EQ(Prompt.Asked.size(), 2);
        EXPECT_QEQ(Prompt.Asked[1].Caption, "Unknown certificate");
        EXPECT_EQ(Prompt.Asked[1].Default, mrNo);
        EXPECT_TRUE(LogHas("Message > PROT P"));
        EXPECT_QEQ(QSettings(QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client")
                       .childGroups()
                       .filter("TrustedCertificates"),
                   QStringList());
    }
}
