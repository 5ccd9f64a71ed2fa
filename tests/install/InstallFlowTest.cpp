/*
 * Drives the installer window through whole installations and removals in real folders, and
 * through the cases where it has to refuse. TInstaller answers the questions from a script and
 * notes the start of the client instead of performing it; the tests then compare the files on disk
 * with the archive, which they read separately through libzip. The user's menu folders are common
 * to the tests, so a test that installs there also has to uninstall: the damaged-archive test
 * relies on finding no menu file.
 */
#include "DesktopMenu.h"
#include "InstallForm.h"
#include "InstallList.h"
#include "InstallSettings.h"
#include "InstallTestSupport.h"
#include "LibraryCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <zip.h>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

// One installer window with scripted answers and the real archive.
struct TInstaller {
    // Declared before Form so that it outlives the window that was given its address.
    TScriptPrompt Prompt;
    TInstallForm Form;
    QStringList Started;

    // The settings that steer the window are made before FormShow, and the folder goes in last so
    // that anything FormShow puts into the field is overwritten.
    explicit TInstaller(const QString& folder, const QStringList& args = {})
    {
        Form.SetPrompt(&Prompt);
        // The user's own menu folders (temp folders of this run), even when the tests run as root.
        Form.SetMenuRoots(DesktopMenu::UserRoots());
        Form.SetArguments(args);
        Form.SetInstallerPath(ROVEVU_INSTALLER);
        Form.Zipper().SetZipName(ROVEVU_INSTALL_ARCHIVE);
        // Notes the command instead of starting the client, and reports success. It captures this,
        // so an instance has to stay where it was built.
        Form.StartProgram = [this](const QString& program, const QString& dir) {
            Started << program + " in " + dir;
            return true;
        };
        Form.FormShow();
        Form.findChild<QLineEdit*>("EditDir")->setText(folder);
    }
    // Widgets are found by object name, and findChild gives null for an unknown one, so renaming a
    // widget in the form breaks these lookups.
    QString Step() const { return Form.findChild<QLabel*>("llStepInfo")->text(); }
    QPushButton* Button(const char* name) const { return Form.findChild<QPushButton*>(name); }
};

QStringList ArchiveEntries()
{
    int code = 0;
    zip_t* z = zip_open(ROVEVU_INSTALL_ARCHIVE, ZIP_RDONLY, &code);
    QStringList names;
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names << QString::fromUtf8(zip_get_name(z, i, 0));
    zip_discard(z);
    return names;
}

QByteArray ArchiveBytes(const QString& name)
{
    int code = 0;
    zip_t* z = zip_open(ROVEVU_INSTALL_ARCHIVE, ZIP_RDONLY, &code);
    QByteArray out;
    zip_stat_t st;
    if (z && zip_stat(z, name.toUtf8().constData(), 0, &st) == 0) {
        out.resize(qsizetype(st.size));
        zip_file_t* f = zip_fopen(z, name.toUtf8().constData(), 0);
        // A short read clears the buffer, so part of an entry is never returned. An empty result
        // therefore stands for an absent or unreadable entry as well as for one of no length.
        if (!f || zip_fread(f, out.data(), st.size) != zip_int64_t(st.size))
            out.clear();
        if (f)
            zip_fclose(f);
    }
    if (z)
        zip_discard(z);
    return out;
}

} // namespace

TEST(InstallFlow, InstallsRunsAndUninstallsKeepingTheUsersFiles)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("Zaz/Zar AVA Ruvude ZO");
    const QStringList entries = ArchiveEntries();
    ASSERT_TRUE(entries.contains("RovEVU") && entries.contains("DurEDADErudoz") && entries.contains("Install"))
        << entries.join(',').toStdString();
    {
        TInstaller in(dir);
        in.Prompt.Answers = {true};
        ASSERT_TRUE(in.Form.RunInstall()) << in.Prompt.Texts().join('\n').toStdString();
        EXPECT_EQ(in.Prompt.Texts(), QStringList{"Installation complete. Run Zar AVA Ruvude ZO?"});
        EXPECT_EQ(in.Started, QStringList{dir + "/RovEVU in " + dir});
        EXPECT_TRUE(in.Form.Committed());
    }

    // Every entry byte for byte, the installer copy, and the list of them.
    for (const QString& e : entries)
        EXPECT_EQ(ReadAll(dir + '/' + e), ArchiveBytes(e)) << e.toStdString();
    EXPECT_EQ(ReadAll(dir + "/RovEVU"), ReadAll(ROVEVU_CLIENT));
    EXPECT_EQ(ReadAll(dir + "/Install"), ReadAll(ROVEVU_INSTALLER));
    EXPECT_TRUE(QFileInfo(dir + "/RovEVU").isExecutable());
    // The list follows the order of the archive and ends each name with CR LF, the last one too.
    EXPECT_EQ(ReadAll(dir + "/install.dat"), (entries.join("\r\n") + "\r\n").toUtf8());

    // The menu group.
    const QString ftp = ReadAll(DesktopMenu::EntryFile(DesktopMenu::UserRoots(), "ftpclient"));
    EXPECT_TRUE(ftp.contains("Name=FTP Client\n"));
    // The program's path is quoted because it contains spaces. In the uninstall entry the argument
    // u stands outside the quotes, or it would be read as part of the file name.
    EXPECT_TRUE(ftp.contains("Exec=\"" + dir + "/RovEVU\"\n")) << ftp.toStdString();
    EXPECT_TRUE(ftp.contains("Path=" + dir + "\n"));
    EXPECT_TRUE(QString(ReadAll(DesktopMenu::EntryFile(DesktopMenu::UserRoots(), "htmleditor"))).contains("Name=HTML Editor\n"));
    EXPECT_TRUE(QString(ReadAll(DesktopMenu::EntryFile(DesktopMenu::UserRoots(), "uninstall"))).contains("Exec=\"" + dir + "/Install\" u\n"));
    for (const QString& f : DesktopMenu::Files(DesktopMenu::UserRoots())) {
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        if (f.endsWith(".desktop") || f.endsWith(".directory")) {
            QString report;
            EXPECT_TRUE(DesktopFileValid(f, report)) << f.toStdString() << ": " << report.toStdString();
        }
    }
    EXPECT_TRUE(QString(ReadAll(DesktopMenu::MenuFile(DesktopMenu::UserRoots()))).contains("<Name>Ruz IVE Darezi</Name>"));

    // The settings.
    EXPECT_EQ(InstallSettings::ProgramPath(), dir + "/RovEVU");
    EXPECT_EQ(InstallSettings::DisplayName(), "Zar AVA Ruvude ZO");
    EXPECT_EQ(InstallSettings::UninstallString(), dir + "/Install u");

    QString why;
    EXPECT_TRUE(ClientReachesLoadingOk(dir + "/RovEVU", dir + "/log.txt", why)) << why.toStdString();

    // Uninstall with the installed copy; a file of the user's stays.
    ASSERT_TRUE(WriteAll(dir + "/my notes.txt", "mine"));
    {
        TInstaller un(dir);
        un.Form.SetInstallerPath(dir + "/Install");
        // One answer is enough for two entries in Asked: the first is a question, the second only
        // a notice.
        un.Prompt.Answers = {true};
        un.Form.RunUninstall();
        ASSERT_EQ(un.Prompt.Asked.size(), 2);
        EXPECT_EQ(un.Prompt.Asked[0].Text, "You really want to remove Zar AVA Ruvude ZO?");
        EXPECT_EQ(un.Prompt.Asked[0].Caption, "Attention");
        // The notice goes on to name what was left behind, so only its start is compared. In the
        // next test nothing is left and the whole text must match.
        EXPECT_TRUE(un.Prompt.Asked[1].Text.startsWith("Uninstalling is completed."));
        EXPECT_EQ(un.Prompt.Asked[1].Caption, "Zar AVA Ruvude ZO!");
        EXPECT_TRUE(un.Prompt.Asked[1].Text.contains("my notes.txt"));
    }
    for (const QString& e : entries)
        EXPECT_FALSE(QFileInfo::exists(dir + '/' + e)) << e.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir + "/install.dat"));
    EXPECT_EQ(ReadAll(dir + "/my notes.txt"), "mine");
    for (const QString& f : DesktopMenu::Files(DesktopMenu::UserRoots()))
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_TRUE(InstallSettings::ProgramPath().isEmpty());
    EXPECT_TRUE(InstallSettings::UninstallString().isEmpty());
}

TEST(InstallFlow, ReinstallReplacesTheMenuAndAnEmptiedFolderGoes)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("twice");
    for (int round = 0; round < 2; ++round) {
        TInstaller in(dir);
        in.Prompt.Answers = {false}; // do not start the client
        // The second round runs the copy in the folder, as the menu would.
        if (round == 1)
            in.Form.SetInstallerPath(dir + "/Install");
        ASSERT_TRUE(in.Form.RunInstall()) << in.Prompt.Texts().join('\n').toStdString();
        EXPECT_TRUE(in.Started.isEmpty());
    }
    // In the second round the source and the target are one file. A copy that opened its target
    // for writing first would empty the source, and this comparison would show it.
    EXPECT_EQ(ReadAll(dir + "/Install"), ReadAll(ROVEVU_INSTALLER)) << "installing from the copy keeps it whole";
    // Two rounds still leave three entries, so the second installation replaced those of the first
    // and added none.
    EXPECT_EQ(QDir(DesktopMenu::DataHome() + "/applications/zaz").entryList(QDir::Files).size(), 3);

    // Log files the client wrote, a hostile line in the list: all the same
    // nothing outside the folder goes.
    ASSERT_TRUE(WriteAll(tmp.filePath("outside.txt"), "keep"));
    QStringList listed;
    ASSERT_TRUE(InstallList::Read(dir, listed));
    QString error;
    // The first added name resolves to the file beside the program folder, the second does not
    // exist and the third is the folder itself. None of them may stop the removal or lead it
    // beyond the folder.
    ASSERT_TRUE(InstallList::Write(dir, listed + QStringList{"../outside.txt", "missing.dat", "."}, error));
    TInstaller un(dir);
    un.Form.SetInstallerPath(dir + "/Install");
    un.Prompt.Answers = {true};
    un.Form.RunUninstall();
    EXPECT_EQ(ReadAll(tmp.filePath("outside.txt")), "keep");
    EXPECT_FALSE(QFileInfo::exists(dir)) << FilesUnder(dir).join(',').toStdString();
    ASSERT_EQ(un.Prompt.Asked.size(), 2);
    EXPECT_EQ(un.Prompt.Asked[1].Text, "Uninstalling is completed.");
}

// Root installs for every user: the menu goes where every desktop reads it,
// everything is readable by all whatever the umask, and the uninstaller
// takes the menu away again.
TEST(InstallFlow, AnInstallationForAllUsersServesEveryDesktop)
{
    EXPECT_EQ(DesktopMenu::DefaultRoots().Data, geteuid() == 0 ? "/usr/local/share" : DesktopMenu::DataHome());
    EXPECT_EQ(DesktopMenu::DefaultRoots().Config, geteuid() == 0 ? "/etc/xdg" : DesktopMenu::ConfigHome());
    EXPECT_EQ(DesktopMenu::DefaultRoots().AllUsers, geteuid() == 0);

    QTemporaryDir tmp;
    const QString dir = tmp.filePath("opt/Zaz/Zar AVA Ruvude ZO");
    // The system-wide folders are imitated under the temporary folder, so this part needs no root
    // rights and touches no real menu.
    const DesktopMenu::TRoots system{tmp.filePath("usr/local/share"), tmp.filePath("etc/xdg"), true};
    // This mask strips all rights of group and others, turning the usual 0666 of a new file into
    // 0600. Files readable by all must then have had their rights set by the installer.
    const mode_t oldMask = umask(077);
    {
        TInstaller in(dir);
        in.Form.SetMenuRoots(system);
        in.Prompt.Answers = {false};
        const bool installed = in.Form.RunInstall();
        // The mask belongs to the whole process and a failing ASSERT_TRUE leaves the test at once,
        // so it is put back before the result is checked.
        umask(oldMask);
        ASSERT_TRUE(installed) << in.Prompt.Texts().join('\n').toStdString();
    }
    const auto readableByAll = [](const QString& path) {
        return (QFileInfo(path).permissions() & QFileDevice::ReadOther) != 0;
    };
    for (const QString& f : DesktopMenu::Files(system)) {
        ASSERT_TRUE(QFileInfo::exists(f)) << f.toStdString();
        EXPECT_TRUE(readableByAll(f)) << f.toStdString();
        // A readable file is still out of reach if a folder above it cannot be entered, so each
        // parent is checked up to the temporary folder. The added slash stops the walk there,
        // because QTemporaryDir makes that folder for its owner alone.
        for (QString d = QFileInfo(f).absolutePath(); d.startsWith(tmp.path() + "/"); d = QFileInfo(d).absolutePath())
            EXPECT_TRUE(QFileInfo(d).permissions() & QFileDevice::ExeOther) << d.toStdString();
    }
    EXPECT_TRUE(DesktopMenu::MenuFile(system).startsWith(tmp.filePath("etc/xdg/menus/applications-merged/")));
    EXPECT_TRUE(DesktopMenu::EntryFile(system, "ftpclient").startsWith(tmp.filePath("usr/local/share/applications/")));
    for (const QString& f : DesktopMenu::Files(DesktopMenu::UserRoots()))
        EXPECT_FALSE(QFileInfo::exists(f)) << "in the installer's own home: " << f.toStdString();
    for (const QString& f : QStringList{"RovEVU", "DurEDADErudoz", "Install", "install.dat", "ftptips.dat"})
        EXPECT_TRUE(readableByAll(dir + '/' + f)) << f.toStdString();
    EXPECT_TRUE(QFileInfo(dir + "/RovEVU").permissions() & QFileDevice::ExeOther);
    EXPECT_TRUE(QFileInfo(dir).permissions() & QFileDevice::ExeOther);

    // Started by a user who cannot write the program folder, the client keeps
    // its data in a folder of the user's own, the first-start files copied.
    const QString own = DesktopMenu::DataHome() + "/Zaz/RovEVU";
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
                                   QFileDevice::ExeOther);
    // Permission bits do not hold root back. If the probe can still be created, the immutable
    // attribute is tried; for an ordinary user the open fails first and chattr never runs.
    const bool immutable = QFile(dir + "/probe").open(QIODevice::WriteOnly) &&
                           QFile::remove(dir + "/probe") && QProcess::execute("chattr", {"+i", dir}) == 0;
    // A second probe decides by what is really possible, since chattr may fail on some file
    // systems. If it succeeds it leaves its file behind, which the other branch removes.
    if (!QFile(dir + "/probe").open(QIODevice::WriteOnly)) {
        QString why;
        EXPECT_TRUE(ClientReachesLoadingOk(dir + "/RovEVU", own + "/log.txt", why)) << why.toStdString();
        EXPECT_EQ(ReadAll(own + "/ftptips.dat"), ReadAll(dir + "/ftptips.dat"));
        EXPECT_FALSE(QFileInfo::exists(dir + "/log.txt"));
    } else {
        QFile::remove(dir + "/probe");
        std::fprintf(stderr, "note: the program folder could not be made read-only; the per-user folder went untried\n");
    }
    // An immutable folder refuses changes of rights and removals, so the attribute has to go
    // before the lines below.
    if (immutable)
        QProcess::execute("chattr", {"-i", dir});
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir(own).removeRecursively();

    TInstaller un(dir);
    // TInstaller has set the user's own menu folders, so the roots used for the installation have
    // to be given again for its menu files to be found.
    un.Form.SetMenuRoots(system);
    un.Form.SetInstallerPath(dir + "/Install");
    un.Prompt.Answers = {true};
    un.Form.RunUninstall();
    for (const QString& f : DesktopMenu::Files(system))
        EXPECT_FALSE(QFileInfo::exists(f)) << f.toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir));
}

TEST(InstallFlow, WizardPagesButtonsAndClosing)
{
    QTemporaryDir tmp;
    TInstaller in(tmp.filePath("w"));
    EXPECT_EQ(in.Form.windowTitle(), "Install Zar AVA Ruvude ZO");
    EXPECT_EQ(in.Form.size(), QSize(464, 322));
    EXPECT_FALSE(in.Form.windowIcon().isNull());
    EXPECT_EQ(in.Step(), "Welcome to Zar AVA Ruvude ZO Installation");
    EXPECT_FALSE(in.Button("BackButton")->isEnabled());
    in.Button("NextButton")->click();
    EXPECT_EQ(in.Step(), "Select directory");
    EXPECT_EQ(in.Button("NextButton")->text(), "Copy >>");
    EXPECT_TRUE(in.Button("BackButton")->isEnabled());
    in.Button("BackButton")->click();
    EXPECT_EQ(in.Step(), "Welcome to Zar AVA Ruvude ZO Installation");
    EXPECT_EQ(in.Button("NextButton")->text(), "Next >>");

    // The folder browser: a choice replaces the folder, cancelling keeps it.
    auto* edit = in.Form.findChild<QLineEdit*>("EditDir");
    // Only one folder is scripted, so the second click finds none and counts as a cancel.
    in.Prompt.Folders = {tmp.filePath("chosen")};
    in.Button("BrowseDirButton")->click();
    EXPECT_EQ(edit->text(), tmp.filePath("chosen"));
    in.Button("BrowseDirButton")->click();
    EXPECT_EQ(edit->text(), tmp.filePath("chosen"));
    EXPECT_EQ(in.Prompt.Asked.last().Caption, "Select Directory");

    // Before anything happened, closing asks; Cancel keeps the window.
    in.Form.show();
    in.Prompt.Answers = {false};
    EXPECT_FALSE(in.Form.close());
    EXPECT_EQ(in.Prompt.Asked.last().Text, "Do you really want to exit?");
    EXPECT_EQ(in.Prompt.Asked.last().Caption, "Attention");
    in.Prompt.Answers = {true};
    EXPECT_TRUE(in.Form.close());

    // "U" is not "u": the wizard, no question; "u" asks, and Cancel removes nothing.
    TInstaller upper(tmp.filePath("w"), {"U"});
    // The uninstall question comes through the event loop, so events are run before counting. The
    // upper-case argument gets the same treatment, or its empty list would prove nothing.
    QCoreApplication::processEvents();
    EXPECT_TRUE(upper.Prompt.Asked.isEmpty());
    TInstaller lower(tmp.filePath("w"), {"u"});
    lower.Prompt.Answers = {false};
    QCoreApplication::processEvents();
    ASSERT_EQ(lower.Prompt.Asked.size(), 1);
    EXPECT_EQ(lower.Prompt.Asked[0].Text, "You really want to remove Zar AVA Ruvude ZO?");

    // A relative folder is not taken.
    TInstaller relative("relative/folder");
    relative.Button("NextButton")->click();
    relative.Button("NextButton")->click();
    EXPECT_EQ(relative.Step(), "Select directory");
    EXPECT_FALSE(QFileInfo::exists("relative"));
}

TEST(InstallFlow, DamagedArchiveOrMissingLibrariesInstallNothing)
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath("target");
    const QString hostile = tmp.filePath("hostile.dat");
    // From inside the target folder, ../x leads to a file x beside it, which is looked for below.
    ASSERT_TRUE(MakeZip(hostile, {{"RovEVU", "x"}, {"../x", "evil"}}));
    const QString truncated = tmp.filePath("truncated.dat");
    // A ZIP archive keeps its directory at the end, so cutting it down to the first 100000 bytes
    // takes that away.
    ASSERT_TRUE(WriteAll(truncated, ReadAll(ROVEVU_INSTALL_ARCHIVE).left(100000)));
    for (const QString& archive : {hostile, truncated}) {
        TInstaller in(dir);
        in.Form.Zipper().SetZipName(archive);
        EXPECT_FALSE(in.Form.RunInstall());
        ASSERT_EQ(in.Prompt.Asked.size(), 1);
        EXPECT_EQ(in.Prompt.Asked[0].Caption, "Error!");
        EXPECT_TRUE(in.Prompt.Asked[0].Text.contains(QFileInfo(archive).fileName())) << in.Prompt.Texts()[0].toStdString();
        EXPECT_FALSE(QFileInfo::exists(tmp.filePath("x")));
        EXPECT_TRUE(FilesUnder(dir).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(DesktopMenu::MenuFile(DesktopMenu::UserRoots())));
    }

    TInstaller in(dir);
    QStringList checked;
    in.Form.CheckLibraries = [&](const QStringList& programs) {
        for (const QString& p : programs)
            checked << QFileInfo(p).fileName();
        return QStringList{"libQt6Multimedia.so.6", "libfoo.so.1"};
    };
    in.Button("NextButton")->click();
    in.Button("NextButton")->click();
    checked.sort();
    EXPECT_EQ(checked, QStringList({"DurEDADErudoz", "Install", "RovEVU"}));
    ASSERT_EQ(in.Prompt.Asked.size(), 1);
    const QString text = in.Prompt.Asked[0].Text;
    EXPECT_TRUE(text.contains("sudo apt install libqt6multimedia6")) << text.toStdString();
    EXPECT_TRUE(text.contains("libfoo.so.1"));
    // The libraries are checked before anything is created, so not even the folder may exist.
    EXPECT_FALSE(QFileInfo::exists(dir));
    EXPECT_EQ(in.Step(), "Select directory");
    // isVisibleTo tells whether the button would appear if the form did, so the answer does not
    // depend on the window being on screen.
    EXPECT_TRUE(in.Button("NextButton")->isVisibleTo(&in.Form));
    EXPECT_FALSE(in.Form.Committed());
}

TEST(LibraryCheck, LddOutputAndPackages)
{
    const QString ldd = "\tlinux-vdso.so.1 (0x00007ffd)\n"
                        "\tlibQt6Widgets.so.6 => /lib/x86_64-linux-gnu/libQt6Widgets.so.6 (0x1)\n"
                        "\tlibQt6Multimedia.so.6 => not found\n"
                        "\tlibzip.so.4 => not found\n"
                        "\tlibQt6Multimedia.so.6 => not found\n";
    // The line without an arrow and the resolved one are skipped, and the library named twice is
    // given once, in order of first appearance.
    EXPECT_EQ(LibraryCheck::MissingInLddOutput(ldd), QStringList({"libQt6Multimedia.so.6", "libzip.so.4"}));
    const struct {
        const char* Library;
        const char* Package;
    } table[] = {{"libQt6PrintSupport.so.6", "libqt6printsupport6"}, {"libQt6Core.so.6", "libqt6core6"},
                 {"libcrypto.so.3", "libssl3"}, {"libgif.so.7", "libgif7"}, {"libzip.so.4", "libzip4"},
                 {"libunknown.so.2", ""}};
    // A package is not always named after its library: libcrypto.so.3 belongs to libssl3. An
    // unknown library gives an empty name.
    for (const auto& row : table)
        EXPECT_EQ(LibraryCheck::DebianPackage(row.Library), row.Package) << row.Library;
    // The programs as built resolve here.
    EXPECT_TRUE(LibraryCheck::Missing({ROVEVU_CLIENT, ROVEVU_INSTALLER}).isEmpty());
}

TEST(DesktopMenu, ExecArgumentsEscapeReservedCharacters)
{
    const struct {
        const char* Path;
        const char* Exec;
    } cases[] = {
        {"/opt/Zaz/Zar AVA Ruvude ZO/RovEVU", "\"/opt/Zaz/Zar AVA Ruvude ZO/RovEVU\""},
        {"/a\"b/$HOME/`x`", "\"/a\\\\\"b/\\\\$HOME/\\\\`x\\\\`\""},
        {"/100%/x", "\"/100%%/x\""},
        {"/back\\slash", "\"/back\\\\\\\\slash\""},
    };
    // Two layers of escaping meet here. Quoting puts a backslash before a double quote, backtick,
    // dollar sign or backslash, then the desktop file's string rules double each backslash. So a
    // quote becomes \\" and one backslash becomes four. A percent sign is doubled because a single
    // one would start a field code.
    for (const auto& c : cases)
        EXPECT_EQ(DesktopMenu::ExecArgument(c.Path), c.Exec) << c.Path;
}
