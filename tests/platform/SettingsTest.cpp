/*
 * Checks how TSettings turns stored text into integers, booleans and strings, where its file lies,
 * and how the program folder is chosen. The tests write through one object, then read back through
 * the same object, a fresh one or the raw file. They share one settings file under
 * XDG_CONFIG_HOME, so the tests that loop over a table remove their key at the end.
 * XDG_CONFIG_HOME and ROVEVU_HOME must be set before the run: the tests that depend on them stop
 * at once otherwise.
 */
#include "ProgramFolder.h"
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <climits>

TEST(Settings, FileLivesInXdgConfigHomeAsIni)
{
    const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    ASSERT_FALSE(config.isEmpty());
    EXPECT_EQ(TSettings::FilePath(), config + "/Zaz/FTP Client.ini");
    EXPECT_EQ(TSettings::Folder(), config + "/Zaz");
}

TEST(Settings, MissingValuesReadAsTheirDefaults)
{
    TSettings s;
    EXPECT_FALSE(s.Contains("NeverWritten"));
    EXPECT_EQ(s.ReadInteger("NeverWritten", 625), 625);
    EXPECT_TRUE(s.ReadBool("NeverWritten", true));
    EXPECT_FALSE(s.ReadBool("NeverWritten", false));
    EXPECT_EQ(s.ReadString("NeverWritten", "c:\\"), "c:\\");
}

TEST(Settings, IntegerIsStrictDecimalElseDefault)
{
    struct Case {
        const char* stored;
        int expected;
    };
    // No valid entry in the table equals 625, so a fallback cannot pass for a parsed number. A
    // lenient parser that took 12 from "12px" or 31 from "0x1F" would fail.
    const int def = 625;
    const Case cases[] = {
        {"12", 12},          {"0", 0},           {"-5", -5},          {"007", 7},
        {"2147483647", INT_MAX}, {"-2147483648", INT_MIN},
        {"2147483648", def}, {"-2147483649", def}, {"99999999999999999999", def},
        {"", def},           {" 12", def},       {"12 ", def},        {"+12", def},
        {"12px", def},       {"abc", def},       {"0x1F", def},       {"$1F", def},
        {"1.5", def},        {"1e3", def},       {"-", def},          {"--1", def},
        {"\xd9\xa1\xd9\xa2", def}, // Arabic-Indic digits one, two
    };
    TSettings s;
    for (const Case& c : cases) {
        s.WriteString("Width", QString::fromUtf8(c.stored));
        EXPECT_EQ(s.ReadInteger("Width", def), c.expected) << "stored \"" << c.stored << "\"";
    }
    s.Remove("Width");
}

TEST(Settings, BoolIsOneOrZeroElseDefault)
{
    // Each text is read with both defaults. A pair 0, 1 means the result followed the default, so
    // the text was not recognised: "true" reads as false with default false and as true with
    // default true.
    struct Case {
        const char* stored;
        int ifDefFalse, ifDefTrue;
    };
    const Case cases[] = {
        {"1", 1, 1},    {"0", 0, 0},     {"", 0, 1},     {"true", 0, 1}, {"false", 0, 1},
        {" 1", 0, 1},   {"1 ", 0, 1},    {"2", 0, 1},    {"-1", 0, 1},   {"01", 0, 1},
    };
    TSettings s;
    for (const Case& c : cases) {
        s.WriteString("Autorun", c.stored);
        EXPECT_EQ(s.ReadBool("Autorun", false), bool(c.ifDefFalse)) << "stored \"" << c.stored << "\"";
        EXPECT_EQ(s.ReadBool("Autorun", true), bool(c.ifDefTrue)) << "stored \"" << c.stored << "\"";
    }
    s.Remove("Autorun");
}

TEST(Settings, ValuesAreStoredAsStringsInGroupOption)
{
    {
        TSettings s;
        s.WriteInteger("Heigth", 440);
        s.WriteInteger("Left", -7);
        s.WriteBool("TB4Visible", false);
        s.WriteBool("TB1Visible", true);
        s.WriteString("Mail", "user@example.org");
        s.Sync();
    }
    QFile f(TSettings::FilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains("[Option]"));
    EXPECT_TRUE(text.contains("Heigth=440"));
    EXPECT_TRUE(text.contains("Left=-7"));
    EXPECT_TRUE(text.contains("TB4Visible=0"));
    EXPECT_TRUE(text.contains("TB1Visible=1"));
    EXPECT_TRUE(text.contains("Mail=user@example.org"));

    TSettings again; // a second object sees the same values
    // Each default differs from the stored value, so a silent fallback would show: Left would read
    // 10 instead of -7.
    EXPECT_EQ(again.ReadString("Heigth", ""), "440");
    EXPECT_EQ(again.ReadInteger("Left", 10), -7);
    EXPECT_FALSE(again.ReadBool("TB4Visible", true));
    EXPECT_TRUE(again.ReadBool("TB1Visible", false));
}

TEST(Settings, StringsSurviveSpecialCharacters)
{
    // Several of these carry meaning in INI syntax, such as the semicolon, the equals sign, the
    // brackets and the newline, so they must be escaped on writing and restored on reading.
    const QString values[] = {"c:\\", "a, b", "x=y", "; not a comment", "ünï €", "\"quoted\"", "",
                              "[Option]", "line\nbreak"};
    TSettings s;
    for (const QString& v : values) {
        s.WriteString("FilePath", v);
        s.Sync();
        EXPECT_EQ(TSettings().ReadString("FilePath", "default"), v);
    }
    s.Remove("FilePath");
}

TEST(ProgramFolder, RovevuHomeOverridesTheExecutablesFolder)
{
    const QByteArray saved = qgetenv("ROVEVU_HOME");
    ASSERT_FALSE(saved.isEmpty());
    EXPECT_EQ(Platform::ProgramFolder(), QString::fromLocal8Bit(saved));
    EXPECT_EQ(Platform::ProgramFile("Servers.dat"), QString::fromLocal8Bit(saved) + "/Servers.dat");

    qputenv("ROVEVU_HOME", "");
    EXPECT_EQ(Platform::ProgramFolder(), QCoreApplication::applicationDirPath());
    qunsetenv("ROVEVU_HOME");
    EXPECT_EQ(Platform::ProgramFolder(), QCoreApplication::applicationDirPath());
    // The environment belongs to the whole process; without this, code that runs later would look
    // for program files beside the executable.
    qputenv("ROVEVU_HOME", saved);
}
