/*
 * Checks that TOptions survives a trip to the settings store and back, that bad stored values turn
 * into defaults, and that the file lists travel separately through LoadLists and SaveLists. The
 * tests that load settings call ClearSettings first, because the store outlives a test and
 * leftovers would change what the next one reads. Store and Stored open a TSettings of their own,
 * so they handle the raw text beside what TOptions makes of it.
 */
#include "Options.h"

#include "ProgramFolder.h"
#include "Settings.h"
#include "TextFile.h"

#include <QFile>
#include <QSettings>

#include <gtest/gtest.h>

namespace {

void ClearSettings()
{
    // These names must match the store TSettings opens, or the tests would load values left from
    // before.
    QSettings s(QSettings::IniFormat, QSettings::UserScope, "Zaz", "FTP Client");
    s.clear();
    s.sync();
}

QString Stored(const QString& key)
{
    TSettings s;
    // The marker keeps a key that was never written apart from one saved as empty text.
    return s.ReadString(key, "<missing>");
}

void Store(const QString& key, const QString& value)
{
    TSettings s;
    s.WriteString(key, value);
    s.Sync();
}

// Every setting the options keep, as the settings file writes it.
const char* const Keys[] = {"Mail",     "Proxy",        "Autorun",         "PreviewFiles",
                            "TrayBar",  "Minimized",    "KeepTimes",       "ConnectSound",
                            "DisconnectSound", "TransferSound", "Alwas", "AlwasRun", "AlwasUpload",
                            "SizeCheck", "TempUpload", "KeepAlive", "ReconnectTries"};

} // namespace

TEST(Options, FirstStartDefaults)
{
    ClearSettings();
    TOptions o;
    // Both fields start away from their defaults, so the comparison fails if Load leaves a field
    // alone when its key is absent.
    o.Mail.clear();
    o.PreviewFiles = false;
    TSettings s;
    o.Load(s);
    EXPECT_TRUE(o == TOptions());
    EXPECT_EQ(o.Mail, "guest@rovevu.example");
    EXPECT_TRUE(o.PreviewFiles);
    EXPECT_EQ(o.ConnectSound, "Connect.wav");
    EXPECT_EQ(o.DisconnectSound, "disconnect.wav");
    EXPECT_EQ(o.TransferSound, "Transfer.wav");
    EXPECT_TRUE(o.DblClick == (TDblClickChoice{false, true, false}));
    EXPECT_TRUE(o.SizeCheck);
    EXPECT_FALSE(o.TempUpload);
    EXPECT_EQ(o.KeepAlive, 0);
    EXPECT_EQ(o.ReconnectTries, 3);
}

TEST(Options, SavedAsTheSettingsFileHoldsThem)
{
    ClearSettings();
    TOptions o;
    o.Mail = "me@example.org";
    o.Proxy = "proxy:3128";
    o.AutoRun = true;
    o.PreviewFiles = false;
    o.TrayBar = true;
    o.Minimized = true;
    o.KeepTimes = true;
    o.ConnectSound = "/s/c.wav";
    o.DisconnectSound = "/s/d.wav";
    o.TransferSound = "/s/t.wav";
    // The keys are not in brace order: these values are stored as Alwas 1, AlwasRun 1 and
    // AlwasUpload 0.
    o.DblClick = {true, false, true};
    o.SizeCheck = false;
    o.TempUpload = true;
    o.KeepAlive = 90;
    o.ReconnectTries = 0;
    o.BinaryList = {".EXE"}; // not a setting
    {
        TSettings s;
        o.Save(s);
        s.Sync();
    }
    const char* const expected[] = {"me@example.org", "proxy:3128", "1", "0", "1", "1", "1", "/s/c.wav",
                                    "/s/d.wav",       "/s/t.wav",   "1", "1", "0", "0", "1", "90", "0"};
    // Keys and expected are paired by index, 17 entries each, so a new setting goes at the same
    // place in both.
    for (size_t i = 0; i < std::size(Keys); ++i)
        EXPECT_EQ(Stored(Keys[i]), expected[i]) << Keys[i];

    TOptions back;
    TSettings s;
    back.Load(s);
    o.BinaryList.clear();
    EXPECT_TRUE(back == o);
}

TEST(Options, DamagedFlagsReadAsTheirDefaults)
{
    ClearSettings();
    for (const char* key : {"Autorun", "PreviewFiles", "TrayBar", "Minimized", "KeepTimes", "Alwas", "AlwasRun",
                            "AlwasUpload", "SizeCheck", "TempUpload", "KeepAlive", "ReconnectTries"})
        Store(key, "yes");
    // These replace the "yes" stored above, so Load meets numbers here: -5 has to come back as 0,
    // and 11 as 3.
    Store("KeepAlive", "-5");
    Store("ReconnectTries", "11");
    TOptions o;
    TSettings s;
    o.Load(s);
    EXPECT_TRUE(o == TOptions());
}

TEST(Options, ListsLiveInTheirOwnFiles)
{
    const QString binary = Platform::ProgramFile("Binare.lst");
    const QString ascii = Platform::ProgramFile("ascii.lst");
    QFile::remove(binary);
    QFile::remove(ascii);
    TOptions o;
    o.BinaryList = {".OLD"};
    o.LoadLists(); // missing files: empty lists
    EXPECT_TRUE(o.BinaryList.isEmpty());
    EXPECT_TRUE(o.AsciiList.isEmpty());

    o.BinaryList = {".EXE", ".ZIP"};
    o.AsciiList = {".HTM"};
    EXPECT_TRUE(o.SaveLists().isEmpty());
    // Opened without QIODevice::Text, so the CR LF line ends are compared as they lie on disk.
    QFile f(binary);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(".EXE\r\n.ZIP\r\n"));
    TOptions back;
    back.LoadLists();
    EXPECT_EQ(back.BinaryList, o.BinaryList);
    EXPECT_EQ(back.AsciiList, o.AsciiList);
    QFile::remove(binary);
    QFile::remove(ascii);
}

TEST(Options, SoundFileByItsSettingName)
{
    TOptions o;
    o.ConnectSound = "c";
    o.DisconnectSound = "d";
    o.TransferSound = "t";
    EXPECT_EQ(o.SoundFile("ConnectSound"), "c");
    EXPECT_EQ(o.SoundFile("DisconnectSound"), "d");
    EXPECT_EQ(o.SoundFile("TransferSound"), "t");
    // "Mail" is a real setting but not a sound, so it yields an empty name.
    EXPECT_TRUE(o.SoundFile("Mail").isEmpty());
}
