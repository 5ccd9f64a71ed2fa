/*
 * Checks how a file extension becomes a type, a description, an icon and an open command. The
 * usual path is SetExtension, then ReadAssociation, then the getters, which show the result of
 * that last read. The two static parsers for command lines and desktop files are tested on plain
 * text, and the last test runs the whole path against xdg-mime. Open commands are remembered
 * beyond a single object, so that test has to forget them before and after it changes the
 * environment.
 */
#include "ShellExt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(ShellExtTest, KnownExtensionGivesTypeAndDescription)
{
    TShellExt ext;
    // The case of the extension must not matter: both spellings give the same type.
    for (const char* e : {".txt", ".TXT"}) {
        ext.SetExtension(QString::fromUtf8(e));
        EXPECT_TRUE(ext.ReadAssociation());
        EXPECT_EQ(ext.ExtDescription(), QStringLiteral("text/plain")) << e;
        EXPECT_FALSE(ext.FileDescription().isEmpty()) << e;
        EXPECT_FALSE(ext.OpenWithMe());
    }
}

TEST(ShellExtTest, UnknownOrEmptyExtensionGivesEmptyTexts)
{
    TShellExt ext;
    // Sets an icon first, so that the null icon after the first read shows that reading clears the
    // old one.
    ext.SetIcon(QIcon(QPixmap(8, 8)));
    // Besides an unknown extension these are malformed ones: empty, a dot alone, no dot, a slash
    // inside. ReadAssociation still returns true, so a caller has to look at the texts to see that
    // nothing was found.
    for (const char* e : {".zzqqxxunknown", "", ".", "txt", ".t/xt"}) {
        ext.SetExtension(QString::fromUtf8(e));
        EXPECT_TRUE(ext.ReadAssociation()) << e;
        EXPECT_TRUE(ext.ExtDescription().isEmpty()) << e;
        EXPECT_TRUE(ext.FileDescription().isEmpty()) << e;
        EXPECT_TRUE(ext.Icon().isNull()) << e;
        EXPECT_TRUE(ext.OpenWith().isEmpty()) << e;
        EXPECT_TRUE(ext.ParamString().isEmpty()) << e;
        EXPECT_FALSE(ext.OpenWithMe()) << e;
    }
}

TEST(ShellExtTest, OpenWithSetterRules)
{
    TShellExt ext;
    EXPECT_EQ(ext.OpenWith(), QStringLiteral("[Self]"));
    EXPECT_TRUE(ext.OpenWithMe());
    EXPECT_EQ(ext.IconIndex(), 0);

    ext.SetOpenWith(QStringLiteral("/usr/bin/other")); // ignored while OpenWithMe is true
    EXPECT_EQ(ext.OpenWith(), QStringLiteral("[Self]"));

    ext.SetOpenWithMe(false);
    EXPECT_EQ(ext.OpenWith(), QStringLiteral("[Self]")); // clearing the flag leaves the text
    ext.SetOpenWith(QStringLiteral("/usr/bin/other"));
    EXPECT_EQ(ext.OpenWith(), QStringLiteral("/usr/bin/other"));

    // Setting the flag puts the program's own path in place of the text and locks it again. The
    // path then stays until the flag is cleared, here by the read below.
    ext.SetOpenWithMe(true);
    EXPECT_EQ(ext.OpenWith(), QCoreApplication::applicationFilePath());
    ext.SetOpenWith(QStringLiteral("/usr/bin/other"));
    EXPECT_EQ(ext.OpenWith(), QCoreApplication::applicationFilePath());

    ext.SetExtension(QStringLiteral(".zzqqxxunknown"));
    ext.ReadAssociation(); // clears OpenWithMe
    ext.SetOpenWith(QStringLiteral("/usr/bin/third"));
    EXPECT_EQ(ext.OpenWith(), QStringLiteral("/usr/bin/third"));
}

// The last test uses this type too, with the extension in cmd instead of a command.
struct SplitCase {
    const char* cmd;
    const char* openWith;
    const char* params;
};

TEST(ShellExtTest, SplitOpenCommand)
{
    // A quoted program ends at the closing quote, or at the end of the text if there is none.
    // Quotes around the parameters go only when they enclose a single one: "%f" "%g" keeps them,
    // since taking off the outer pair would leave a broken %f" "%g.
    const std::vector<SplitCase> cases = {
        {"editor.exe %1", "editor.exe", "%1"},
        {"vim %F", "vim", "%F"},
        {"vim", "vim", ""},
        {"prog  -a  %U", "prog", " -a  %U"}, // cut at the first space only
        {"\"/opt/My Editor/ed\" \"%1\"", "/opt/My Editor/ed", "%1"},
        {"\"/opt/My Editor/ed\" %U", "/opt/My Editor/ed", "%U"},
        {"\"/opt/My Editor/ed\" --new \"%f\"", "/opt/My Editor/ed", "--new \"%f\""},
        {"\"/opt/My Editor/ed\" \"%f\" \"%g\"", "/opt/My Editor/ed", "\"%f\" \"%g\""},
        {"\"/opt/My Editor/ed\"", "/opt/My Editor/ed", ""},
        {"\"/opt/unclosed quote", "/opt/unclosed quote", ""},
        {"\"\"", "", ""},
        {"", "", ""},
    };
    for (const SplitCase& c : cases) {
        // Both start with old text, so a case that leaves an output untouched instead of emptying
        // it fails.
        QString openWith = QStringLiteral("stale"), params = QStringLiteral("stale");
        TShellExt::SplitOpenCommand(QString::fromUtf8(c.cmd), openWith, params);
        EXPECT_EQ(openWith, QString::fromUtf8(c.openWith)) << c.cmd;
        EXPECT_EQ(params, QString::fromUtf8(c.params)) << c.cmd;
    }
}

TEST(ShellExtTest, ExecLineOfDesktopFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.desktop"));
    WriteFile(path, "# Exec=comment\n"
                    "[Desktop Action other]\n"
                    "Exec=not-this\n"
                    "[Desktop Entry]\n"
                    "Name=App\n"
                    "Exec[de]=nicht-das %F\n"
                    "Executable=no\n"
                    "Exec = \"/opt/An App/run\"\\s--x\\\\y %F\r\n"
                    "Exec=second\n");
    EXPECT_EQ(TShellExt::ExecLineOf(path), QStringLiteral("\"/opt/An App/run\" --x\\y %F"));
    EXPECT_TRUE(TShellExt::ExecLineOf(dir.filePath(QStringLiteral("missing.desktop"))).isEmpty());
}

// The open command comes from the default application that xdg-mime names,
// found among the applications folders of the data folders. (xdg-mime only
// accepts an application whose program is on PATH, hence cat and sh.)
TEST(ShellExtTest, OpenCommandOfTheDefaultApplication)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xdg-mime")).isEmpty())
        GTEST_SKIP() << "xdg-mime is not installed";

    QTemporaryDir data;
    // A null value means the variable was not set. The end of the test then removes it again
    // instead of leaving it set but empty.
    const QByteArray oldDataHome = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.path().toLocal8Bit());
    const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Without this variable the path below would become "/mimeapps.list", in the root of the file
    // system.
    ASSERT_FALSE(configHome.isEmpty());
    const QString mimeapps = configHome + QStringLiteral("/mimeapps.list");
    // The entry for text/html lists two applications, and the first one is to be used. The
    // editor's name has no file of its own: "rovevutest-editor.desktop" must be found as
    // rovevutest/editor.desktop.
    WriteFile(mimeapps, "[Default Applications]\n"
                        "text/plain=rovevutest-editor.desktop\n"
                        "text/html=rovevutest-viewer.desktop;other.desktop;\n");
    // A vendor prefix may be a subfolder of applications/.
    WriteFile(data.filePath(QStringLiteral("applications/rovevutest/editor.desktop")),
              "[Desktop Entry]\nType=Application\nName=Editor\nExec=cat --number %F\n");
    WriteFile(data.filePath(QStringLiteral("applications/rovevutest-viewer.desktop")),
              "[Desktop Entry]\nType=Application\nName=Viewer\nExec=sh -c true %U\n");
    // An earlier read of ".txt" in this process may have been remembered and would hide the files
    // just written.
    TShellExt::ForgetOpenCommands();

    const std::vector<SplitCase> cases = {
        {".txt", "cat", "--number %F"},
        {".html", "sh", "-c true %U"},
    };
    TShellExt ext;
    for (const SplitCase& c : cases) {
        ext.SetExtension(QString::fromUtf8(c.cmd));
        ASSERT_TRUE(ext.ReadAssociation());
        EXPECT_FALSE(ext.ExtDescription().isEmpty()) << c.cmd;
        EXPECT_EQ(ext.OpenWith(), QString::fromUtf8(c.openWith)) << c.cmd;
        EXPECT_EQ(ext.ParamString(), QString::fromUtf8(c.params)) << c.cmd;
    }

    // The list, the variable and the remembered commands are all put back, so that later reads do
    // not get "cat" and "sh" from this test.
    QFile::remove(mimeapps);
    if (oldDataHome.isNull())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", oldDataHome);
    TShellExt::ForgetOpenCommands();
}

} // namespace
