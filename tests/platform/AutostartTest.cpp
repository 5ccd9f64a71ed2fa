/*
 * Covers where autostart shortcuts go, how they are named and what their desktop files contain.
 * CreateShortcut takes a program and a wished link path, picks a free name and reports it through
 * its last argument, which the tests compare with the expected path. The folder depends on
 * XDG_CONFIG_HOME, state shared by the whole process, so a test that changes it has to put it
 * back.
 */
#include "Autostart.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
QString ReadText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ASSERT_TRUE needs a function returning void and leaves only this helper: the failure is
// recorded, but the calling test goes on.
void Touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}
} // namespace

TEST(Autostart, FoldersFollowXdgVariables)
{
    // The test expects an absolute path in this variable at the start.
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartFolder(), config + "/autostart");
    EXPECT_EQ(Platform::StartupShortcutPath(), config + "/autostart/Ruz IVE Darezi.desktop");

    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    // The XDG rules accept absolute paths only, so a relative value counts as unset and the
    // default under the home folder applies.
    qputenv("XDG_CONFIG_HOME", "relative/ignored");
    EXPECT_EQ(AutostartFolder(), QDir::homePath() + "/.config/autostart");
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(AutostartFolder(), QDir::homePath() + "/.config/autostart");
    qputenv("XDG_CONFIG_HOME", saved);
}

TEST(Autostart, ShortcutNamingFreeOrNumbered)
{
    struct Case {
        QStringList existing;
        const char* linkName;
        const char* expected;
    };
    // The lowest free number wins: with the plain name and (2) taken, the result is (1). A free
    // plain name is used even when (1) exists.
    const Case cases[] = {
        {{}, "Ruz IVE Darezi", "Ruz IVE Darezi.desktop"},
        {{"Ruz IVE Darezi.desktop"}, "Ruz IVE Darezi", "Ruz IVE Darezi(1).desktop"},
        {{"Ruz IVE Darezi.desktop", "Ruz IVE Darezi(1).desktop"}, "Ruz IVE Darezi", "Ruz IVE Darezi(2).desktop"},
        {{"Ruz IVE Darezi.desktop", "Ruz IVE Darezi(2).desktop"}, "Ruz IVE Darezi", "Ruz IVE Darezi(1).desktop"},
        {{"Ruz IVE Darezi(1).desktop"}, "Ruz IVE Darezi", "Ruz IVE Darezi.desktop"},
        // The extension of the link name is changed; a numbered name keeps the whole link name.
        {{}, "tool.exe", "tool.desktop"},
        {{"tool.desktop"}, "tool.exe", "tool.exe(1).desktop"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        for (const QString& e : c.existing)
            Touch(dir.filePath(e));
        QString created;
        ASSERT_TRUE(CreateShortcut("/opt/RovEVU/RovEVU", dir.filePath(c.linkName), &created)) << c.expected;
        EXPECT_EQ(created, dir.filePath(c.expected));
        EXPECT_TRUE(QFile::exists(created));
        // One file more than before shows that no existing shortcut was overwritten or removed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), c.existing.size() + 1) << c.expected;
    }
}

TEST(Autostart, DeleteThenCreateReplacesTheStartupShortcut)
{
    // SaveSettings with "Autorun" on, twice: the second close replaces the shortcut.
    const QString link = AutostartFolder() + "/" + Platform::StartupShortcutName;
    for (int run = 0; run < 2; ++run) {
        // In the first round there may be nothing to remove, and the result is ignored. Without
        // this step the second round would find the name taken and create "(1)".
        QFile::remove(Platform::StartupShortcutPath());
        QString created;
        ASSERT_TRUE(CreateShortcut("/opt/RovEVU/RovEVU", link, &created));
        EXPECT_EQ(created, Platform::StartupShortcutPath());
    }
    EXPECT_EQ(QDir(AutostartFolder()).entryList(QDir::Files), QStringList{"Ruz IVE Darezi.desktop"});
    QFile::remove(Platform::StartupShortcutPath());
}

TEST(Autostart, DesktopFileContent)
{
    QTemporaryDir dir;
    QString created;
    // The folder "sub" does not exist yet, so CreateShortcut has to make it. The space in the
    // program path shows that Exec is quoted while Path is not.
    ASSERT_TRUE(CreateShortcut("/opt/Rov EVU/RovEVU", dir.filePath("sub/Ruz IVE Darezi"), &created));
    EXPECT_EQ(ReadText(created), "[Desktop Entry]\n"
                                 "Type=Application\n"
                                 "Name=Ruz IVE Darezi\n"
                                 "Exec=\"/opt/Rov EVU/RovEVU\"\n"
                                 "Path=/opt/Rov EVU\n"
                                 "Terminal=false\n");
}

TEST(Autostart, ExecQuotingFollowsTheDesktopEntryRules)
{
    struct Case {
        const char* program;
        const char* exec;
    };
    // Two layers apply in turn: quoting for Exec, then escaping for a string value. For /a$b the
    // first gives \$ and the second \\$. A percent sign is doubled because a single one starts a
    // field code.
    const Case cases[] = {
        {"/usr/bin/RovEVU", R"("/usr/bin/RovEVU")"},
        {"/a b/x", R"("/a b/x")"},
        {"/a\"b", R"("/a\\"b")"},      // \" then the string escape of the backslash
        {"/a$b", R"("/a\\$b")"},
        {"/a`b", R"("/a\\`b")"},
        {"/a\\b", R"("/a\\\\b")"},     // four backslashes for one
        {"/100%/x", R"("/100%%/x")"},
        {"/a'b;c&d", R"("/a'b;c&d")"}, // reserved but safe inside double quotes
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::DesktopExecValue(QString::fromUtf8(c.program)), QString::fromUtf8(c.exec)) << c.program;
    // Only the string layer here: no quotes are added, and the newline and tab become two visible
    // characters each.
    EXPECT_EQ(Platform::DesktopStringValue("a\\b\nc\td"), "a\\\\b\\nc\\td");
}
