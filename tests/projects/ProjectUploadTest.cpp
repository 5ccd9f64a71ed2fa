#include "FakeFtpServer.h"
#include "ProgramFolder.h"
#include "ProjectUpload.h"
#include "ProjectsFile.h"
#include "PyFtpdServer.h"
#include "SessionTestHost.h"
#include "VsftpdServer.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

// Every file goes up as binary, as the options' "Binary" choice would have it.
struct ProjectHost : SessionTestHost {
    void ChooseTransferType(const QString&) override
    {
        Ftp.SetBinary(true);
        Ftp.TypeSet();
    }
};

// A local site and a project of it: a.txt at the top, f/b.txt, g/c.txt.
struct LocalSite {
    QTemporaryDir dir;
    QStandardItemModel model;
    QStandardItem* project = nullptr;

    explicit LocalSite(const QString& projectName)
    {
        Write("a.txt", RandomBytes(3000, 1));
        Write("f/b.txt", RandomBytes(100, 2));
        Write("g/c.txt", RandomBytes(70000, 3));
        const QByteArray data = projectName.toUtf8() + "\r\n\ta.txt (" + Path("a.txt").toUtf8() + ")\r\n\tf\r\n\t\tb.txt (" +
                                Path("f/b.txt").toUtf8() + ")\r\n\tg\r\n\t\tc.txt (" + Path("g/c.txt").toUtf8() + ")\r\n";
        QString error;
        ProjectsFile::Read(data, model, error);
        project = model.item(0);
        QFile::remove(TProjectUpload::StatusPagePath(projectName));
    }
    QString Path(const QString& rel) const { return dir.path() + "/" + rel; }
    void Write(const QString& rel, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(Path(rel)).path());
        WriteFile(Path(rel), bytes);
    }
    // Dates the file back by `days`, as an edit on an earlier day would.
    void Age(const QString& rel, int days)
    {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime));
    }
    QString Entry(const QString& rel) const
    {
        const QFileInfo fi(Path(rel));
        return TProjectUpload::EntryLine(Path(rel), fi.lastModified(), fi.size());
    }
    void SetTime(const QString& rel, const QDateTime& t)
    {
        QFile f(Path(rel));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(t, QFileDevice::FileModificationTime));
    }
};

class ProjectUploadTest : public PyFtpdTest {
protected:
    void SetUp() override
    {
        PyFtpdTest::SetUp();
        ASSERT_TRUE(Host.Connect(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    }
    QString Remote(const QString& rel) const { return Server.Root() + "/" + rel; }
    void ExpectSame(const LocalSite& site, const QString& local, const QString& remote)
    {
        EXPECT_EQ(ReadFile(Remote(remote)), ReadFile(site.Path(local))) << S(remote);
    }

    ProjectHost Host;
};

} // namespace

TEST_F(ProjectUploadTest, AllThenChangedThenUpdate)
{
    LocalSite site("Site one");
    TProjectUpload up(Host, *Host.Session);
    up.NameCase = [] { return 0; };

    // Upload all: the tree goes up whole, the page lists every file.
    QString page;
    ASSERT_TRUE(up.UploadProject(site.project, pmAll, &page));
    EXPECT_EQ(S(page), S(Platform::ProgramFile("Site one.htm")));
    ExpectSame(site, "a.txt", "a.txt");
    ExpectSame(site, "f/b.txt", "f/b.txt");
    ExpectSame(site, "g/c.txt", "g/c.txt");
    const QStringList full = {TProjectUpload::HeaderLine(), "<UL>", site.Entry("a.txt"), "<LI><H2>f</H2>", "<UL>",
                              site.Entry("f/b.txt"), "</UL>", "<LI><H2>g</H2>", "<UL>", site.Entry("g/c.txt"),
                              "</UL>", "</UL>"};
    EXPECT_EQ(ProjectsFile::ReadLines(page), full);
    EXPECT_TRUE(ReadFile(page).contains("Don''t delete this file!!!</H3><HR></center>\r\n<UL>\r\n"));
    EXPECT_TRUE(QRegularExpression("Date:\\d\\d\\D\\d\\d\\D\\d{4} \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Size:3000$")
                    .match(full[2])
                    .hasMatch())
        << S(full[2]);
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");

    // Nothing changed: nothing goes up (a.txt removed on the server stays
    // away), and the page keeps its entries.
    QFile::remove(Remote("a.txt"));
    ASSERT_TRUE(up.UploadProject(site.project, pmChanged, &page));
    EXPECT_FALSE(QFile::exists(Remote("a.txt")));
    EXPECT_EQ(ProjectsFile::ReadLines(page), full);

    // Edited after the upload on the same day (same size, a second later),
    // or to another size under the very time recorded: both go up again.
    // An untouched file does not.
    const QDateTime aTime = QFileInfo(site.Path("a.txt")).lastModified();
    const QDateTime bTime = QFileInfo(site.Path("f/b.txt")).lastModified();
    site.Write("a.txt", RandomBytes(3000, 7));
    site.SetTime("a.txt", aTime.addSecs(aTime.time() < QTime(23, 59, 58) ? 1 : -1));
    site.Write("f/b.txt", "new contents");
    site.SetTime("f/b.txt", bTime);
    QFile::remove(Remote("g/c.txt"));
    ASSERT_TRUE(up.UploadProject(site.project, pmChanged, &page));
    ExpectSame(site, "a.txt", "a.txt");
    ExpectSame(site, "f/b.txt", "f/b.txt");
    EXPECT_FALSE(QFile::exists(Remote("g/c.txt")));
    for (const char* f : {"a.txt", "f/b.txt", "g/c.txt"})
        EXPECT_TRUE(ProjectsFile::ReadLines(page).contains(site.Entry(f))) << f;

    // An entry that holds the date alone (as older pages do) tells too
    // little: the file goes up again.
    QStringList lines = ProjectsFile::ReadLines(page);
    for (QString& l : lines)
        if (l == site.Entry("g/c.txt"))
            l = "<LI>" + site.Path("g/c.txt") + " Date:" +
                TProjectUpload::DateText(QFileInfo(site.Path("g/c.txt")).lastModified().date());
    ASSERT_TRUE(ProjectsFile::WriteLines(page, lines));
    ASSERT_TRUE(up.UploadProject(site.project, pmChanged, &page));
    ExpectSame(site, "g/c.txt", "g/c.txt");

    // b.txt edited on an earlier day than its recorded upload counts as
    // changed too.
    site.Write("f/b.txt", "older contents");
    site.Age("f/b.txt", 3);
    ASSERT_TRUE(up.UploadProject(site.project, pmChanged, &page));
    ExpectSame(site, "f/b.txt", "f/b.txt");
    EXPECT_TRUE(ProjectsFile::ReadLines(page).contains(site.Entry("f/b.txt")));

    // A folder the server lacks: skipped by "changed only", created by
    // "update" under the name case, with its files.
    QDir(Remote("g")).removeRecursively();
    site.Age("g/c.txt", 5);
    ASSERT_TRUE(up.UploadProject(site.project, pmChanged, &page));
    EXPECT_FALSE(QFileInfo::exists(Remote("g")));
    EXPECT_FALSE(ProjectsFile::ReadLines(page).contains("<LI><H2>g</H2>"));
    up.NameCase = [] { return 1; };
    ASSERT_TRUE(up.UploadProject(site.project, pmUpdate, &page));
    ExpectSame(site, "g/c.txt", "G/C.TXT");
    EXPECT_TRUE(ProjectsFile::ReadLines(page).contains(site.Entry("g/c.txt")));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
}

TEST_F(ProjectUploadTest, StructureOnlyCreatesFoldersAndWritesNoPage)
{
    LocalSite site("Structure");
    WriteFile(TProjectUpload::StatusPagePath("Structure"), "old page\r\n");
    TProjectUpload up(Host, *Host.Session);
    EXPECT_FALSE(up.UploadProject(site.project, pmStructure));
    EXPECT_TRUE(QFileInfo(Remote("f")).isDir());
    EXPECT_TRUE(QFileInfo(Remote("g")).isDir());
    EXPECT_FALSE(QFile::exists(Remote("a.txt")));
    EXPECT_FALSE(QFile::exists(Remote("f/b.txt")));
    EXPECT_EQ(ReadFile(TProjectUpload::StatusPagePath("Structure")), QByteArray("old page\r\n"));
}

TEST_F(ProjectUploadTest, MissingFilesAndUnenterableFoldersAreSkipped)
{
    // "f" is a file on the server: the folder node cannot be entered, and its
    // file must go nowhere. A local file that has gone is reported.
    LocalSite site("Skips");
    WriteFile(Remote("f"), "a file, not a folder");
    QFile::remove(site.Path("a.txt"));
    TProjectUpload up(Host, *Host.Session);
    QString page;
    ASSERT_TRUE(up.UploadProject(site.project, pmAll, &page));
    EXPECT_TRUE(Host.LogHas("File not found: " + site.Path("a.txt")));
    EXPECT_TRUE(Host.LogHas("Folder /f could not be entered"));
    EXPECT_FALSE(QFile::exists(Remote("a.txt")));
    EXPECT_FALSE(QFile::exists(Remote("b.txt")));
    EXPECT_EQ(ReadFile(Remote("f")), QByteArray("a file, not a folder"));
    ExpectSame(site, "g/c.txt", "g/c.txt");
    const QStringList lines = ProjectsFile::ReadLines(page);
    EXPECT_FALSE(lines.join('\n').contains("a.txt"));
    EXPECT_FALSE(lines.contains("<LI><H2>f</H2>"));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
}

TEST_F(ProjectUploadTest, NamelessNodesSendNoCommand)
{
    // A nameless folder and a nameless file (as a damaged file or an old
    // edit may leave them): skipped with a line in the log, and no command
    // ever goes out without its name; the rest goes up.
    LocalSite site("Nameless");
    site.project->appendRow(ProjectNode::New(false, ""));
    site.project->child(site.project->rowCount() - 1)->appendRow(ProjectNode::New(true, "in.txt", site.Path("a.txt")));
    site.project->appendRow(ProjectNode::New(true, "", site.Path("a.txt")));
    TProjectUpload up(Host, *Host.Session);
    for (TProjectUploadMode mode : {pmStructure, pmAll, pmUpdate}) {
        Host.LogLines.clear();
        up.UploadProject(site.project, mode);
        static const QRegularExpression bare("^Message > (STOR|APPE|MKD|CWD|DELE|RNFR|RNTO|SIZE|MDTM|MFMT) *$");
        for (const QString& l : Host.LogLines)
            EXPECT_FALSE(bare.match(l).hasMatch()) << S(l) << " mode " << mode;
        EXPECT_TRUE(Host.LogHas("A project folder without a name is skipped")) << mode;
        EXPECT_EQ(Host.LogHas("A project file without a name is skipped: " + site.Path("a.txt")), mode != pmStructure);
    }
    ExpectSame(site, "f/b.txt", "f/b.txt");
    EXPECT_FALSE(QFile::exists(Remote("in.txt")));
    EXPECT_EQ(S(Host.Ftp.HostDirName()), "/");
}

TEST_F(ProjectUploadTest, StatusPageNameStaysInTheProgramFolder)
{
    EXPECT_EQ(S(TProjectUpload::StatusPagePath("../up/x")), S(Platform::ProgramFile(".._up_x.htm")));
    EXPECT_EQ(S(QFileInfo(TProjectUpload::StatusPagePath("a:b\\c")).fileName()), "a_b_c.htm");
}

TEST_F(ProjectUploadTest, StopAllEndsTheWalkAndKeepsTheOldPage)
{
    // "Stop All" pressed during the first file: nothing more goes up, the
    // walk comes back to where it started, and the page stays as it was.
    struct StoppingHost : ProjectHost {
        bool TransferFile(const TFileTransfer& t) override
        {
            const bool ok = ProjectHost::TransferFile(t);
            Stopped = true;
            return ok;
        }
        bool TransfersStopped() const override { return Stopped; }
        bool Stopped = false;
    };
    StoppingHost host;
    ASSERT_TRUE(host.Connect(Server.Port(), PyFtpdServer::User(), PyFtpdServer::Password()));
    LocalSite site("Stopped");
    WriteFile(TProjectUpload::StatusPagePath("Stopped"), "old page\r\n");
    TProjectUpload up(host, *host.Session);
    EXPECT_FALSE(up.UploadProject(site.project, pmAll));
    EXPECT_TRUE(QFile::exists(Remote("a.txt")));
    EXPECT_FALSE(QFile::exists(Remote("f/b.txt")));
    EXPECT_FALSE(QFile::exists(Remote("g/c.txt")));
    EXPECT_EQ(ReadFile(TProjectUpload::StatusPagePath("Stopped")), QByteArray("old page\r\n"));
    EXPECT_EQ(S(host.Ftp.HostDirName()), "/");
}

TEST(ProjectUploadVsftpd, UploadAllIntoTheCurrentFolder)
{
    VsftpdServer server;
    ASSERT_TRUE(server.Start());
    ProjectHost host;
    ASSERT_TRUE(host.Connect(server.Port(), "anonymous", "x@example.com", "/pub"));
    LocalSite site("Vsftpd site");
    TProjectUpload up(host, *host.Session);
    QString page;
    ASSERT_TRUE(up.UploadProject(site.project, pmUpdate, &page));
    for (const char* f : {"a.txt", "f/b.txt", "g/c.txt"})
        EXPECT_EQ(ReadFile(server.UploadDir() + "/" + f), ReadFile(site.Path(f))) << f;
    EXPECT_EQ(S(host.Ftp.HostDirName()), "/pub");
}

TEST(ProjectUploadHostile, AServerThatSaysYesButStaysGetsNoFiles)
{
    // CWD is answered 250 for every folder, but PWD always says "/": the
    // walk must not take that for the folder it asked for.
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    server.SetCloseAfterQuit(true);
    server.OnCommand = [&server](const QByteArray& line) {
        if (line.startsWith("CWD ") || line.startsWith("MKD ") || line == "CDUP") {
            server.Send(line.startsWith("MKD") ? "257 created\r\n" : "250 OK\r\n");
            return true;
        }
        if (line == "PWD") {
            server.Send("257 \"/\" is the current directory\r\n");
            return true;
        }
        return false;
    };
    FakeFtpServer::DownloadPlan listing;
    server.SetDownloadPlan("LIST", listing);
    SessionTestHost host;
    ASSERT_TRUE(host.Connect(server.Port(), "user", "pass"));

    QTemporaryDir dir;
    WriteFile(dir.path() + "/b.txt", "b");
    QStandardItemModel model;
    QString error;
    ProjectsFile::Read("Liar\r\n\tf\r\n\t\tb.txt (" + dir.path().toUtf8() + "/b.txt)\r\n", model, error);
    TProjectUpload up(host, *host.Session);
    up.UploadProject(model.item(0), pmAll);
    for (const QByteArray& c : server.Commands())
        EXPECT_FALSE(c.startsWith("STOR")) << c.constData();
    EXPECT_TRUE(host.LogHas("Folder /f could not be entered"));
}
