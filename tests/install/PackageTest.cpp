/*
 * Builds the Debian package in a temporary folder, inspects it with dpkg-deb, installs it under a
 * scratch root and starts the client from there. Each stage feeds the next, so a failed ASSERT
 * stops where later steps would have nothing to work on, while a failed EXPECT lets them go on.
 * The user's program folder is looked for in the data home that main sets up.
 */
#include "InstallTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The Debian package, built by CPack from this build: its contents, a dpkg
// installation into a scratch root, lintian, and the client it carries
// started through its own launcher.
TEST(DebianPackage, BuildsInstallsAndStarts)
{
    for (const char* tool : {"cpack", "dpkg", "dpkg-deb"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            GTEST_SKIP() << tool << " is missing";
    QTemporaryDir tmp;
    QString out;
    // absolutePath() drops the last path component: /b/package gives /b, the folder whose
    // CPackConfig.cmake is used.
    const QString build = QFileInfo(ROVEVU_PACKAGE_DIR).absolutePath();
    ASSERT_EQ(RunProgram("cpack", {"-G", "DEB", "--config", build + "/CPackConfig.cmake", "-B", tmp.filePath("pkg")},
                         &out, 240000),
              0)
        << out.toStdString();
    const QStringList debs = QDir(tmp.filePath("pkg")).entryList({"rovevu_*.deb"});
    ASSERT_EQ(debs.size(), 1) << out.toStdString();
    const QString deb = tmp.filePath("pkg/" + debs.first());

    ASSERT_EQ(RunProgram("dpkg-deb", {"-c", deb}, &out), 0);
    // The appended newline ties each match to the end of a listing line, so a longer path that
    // merely starts the same does not count.
    for (const char* path : {"./usr/bin/rovevu", "./usr/lib/rovevu/RovEVU", "./usr/lib/rovevu/DurEDADErudoz",
                             "./usr/share/applications/com.zaz.RovEVU.desktop",
                             "./usr/share/applications/com.zaz.DurEDADErudoz.desktop",
                             "./usr/share/icons/hicolor/scalable/apps/zaz-rovevu.svg",
                             "./usr/share/metainfo/com.zaz.RovEVU.metainfo.xml", "./usr/share/doc/rovevu/copyright"})
        EXPECT_TRUE(out.contains(QString(path) + '\n')) << path;
    ASSERT_EQ(RunProgram("dpkg-deb", {"-f", deb, "Depends"}, &out), 0);
    // A substring match, so a name with a suffix such as libssl3t64 passes too.
    for (const char* dep : {"libqt6widgets6", "libqt6network6", "libssl3"})
        EXPECT_TRUE(out.contains(dep)) << out.toStdString();

    // dpkg -i into a scratch root with a database of its own.
    const QString root = tmp.filePath("root");
    // dpkg needs this database layout. The empty status file means nothing is installed, so
    // --force-depends has to turn the unmet dependencies into warnings.
    ASSERT_TRUE(QDir().mkpath(root + "/var/lib/dpkg/info") && QDir().mkpath(root + "/var/lib/dpkg/updates"));
    ASSERT_TRUE(WriteAll(root + "/var/lib/dpkg/status", {}));
    ASSERT_EQ(RunProgram("dpkg", {"--root=" + root, "--force-depends", "--force-not-root", "-i", deb}, &out), 0)
        << out.toStdString();
    for (const char* desktop : {"com.zaz.RovEVU.desktop", "com.zaz.DurEDADErudoz.desktop"}) {
        QString report;
        EXPECT_TRUE(DesktopFileValid(root + "/usr/share/applications/" + desktop, report)) << report.toStdString();
    }

    if (!QStandardPaths::findExecutable("lintian").isEmpty()) {
        EXPECT_EQ(RunProgram("lintian", {"--fail-on", "error", "--allow-root", deb}, &out, 240000), 0)
            << out.toStdString();
    }

    // The launcher, pointed at the scratch root, gives the user a program
    // folder in the data home and starts the packaged client there.
    QString launcher = QString::fromUtf8(ReadAll(root + "/usr/bin/rovevu"));
    // replace() changes nothing when the text is absent, so these strings must match the
    // launcher's own assignments. The added quotes keep a root path with spaces one shell word.
    launcher.replace("lib=/usr/lib/rovevu", "lib='" + root + "/usr/lib/rovevu'");
    launcher.replace("share=/usr/share/rovevu", "share='" + root + "/usr/share/rovevu'");
    const QString script = tmp.filePath("rovevu");
    ASSERT_TRUE(WriteAll(script, launcher.toUtf8()));
    QFile(script).setPermissions(QFile(script).permissions() | QFileDevice::ExeOwner);
    const QString home = QProcessEnvironment::systemEnvironment().value("XDG_DATA_HOME") + "/Zaz/RovEVU";
    QString why;
    EXPECT_TRUE(ClientReachesLoadingOk(script, home + "/log.txt", why)) << why.toStdString();
    EXPECT_TRUE(QFileInfo(home + "/DurEDADErudoz").isSymLink());
}
