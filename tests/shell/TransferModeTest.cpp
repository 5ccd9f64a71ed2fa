// The per-file choice of binary or ASCII, checked on the wire.
#include "FakeFtpServer.h"
#include "Ftpcli.h"
#include "TestSupport.h"
#include "TransferMode.h"

#include <gtest/gtest.h>

TEST(TransferMode, ExtensionOfTheLastPathComponent)
{
    const std::pair<QString, QString> cases[] = {
        {"index.htm", ".HTM"}, {"INDEX.HTM", ".HTM"}, {"archive.tar.gz", ".GZ"}, {"README", ""},
        {"dir.d/README", ""},  {"/a/b/c.Txt", ".TXT"}, {".profile", ".PROFILE"}, {"trailing.", "."},
    };
    for (const auto& [name, ext] : cases)
        EXPECT_EQ(TTransferMode::Extension(name), ext) << name.toStdString();
}

TEST(TransferMode, AutoChoiceFromTheLists)
{
    const QStringList binary = {".ZIP", ".HTM"};
    const QStringList ascii = {".HTM", ".TXT", ".CSS"};
    const std::pair<QString, bool> cases[] = {
        {"a.zip", true}, {"a.txt", false}, {"A.TXT", false}, {"a.htm", true}, // in both lists: binary wins
        {"a.html", true}, {"README", true}, {"x.css.gz", true},
    };
    for (const auto& [name, wantBinary] : cases)
        EXPECT_EQ(TTransferMode::WantsBinary(name, binary, ascii), wantBinary) << name.toStdString();
}

// TYPE goes out only when the rule says so: in Auto mode on a change of type,
// with "ASCII" chosen before every file, with "Binary" chosen only when the
// engine is not binary yet.
TEST(TransferMode, TypeIsSentOnlyWhenNeeded)
{
    FakeFtpServer server;
    ASSERT_TRUE(server.Start());
    server.AddLoginReplies();
    TFtpClient ftp;
    ftp.SetHostName("127.0.0.1");
    ftp.SetPort(QString::number(server.Port()));
    ftp.SetUserName("u");
    ftp.SetPassWord("p");
    ftp.SetTimeout(5);
    ASSERT_TRUE(ftp.Connect());
    const QStringList ascii = {".TXT"};
    int helperCalls = 0;
    auto helper = [&](bool ok) {
        ++helperCalls;
        return ok;
    };
    auto typesSent = [&] {
        int n = 0;
        for (const QByteArray& c : server.Commands())
            n += c.startsWith("TYPE");
        return n;
    };

    TTransferMode mode;
    mode.Auto = true;
    ftp.SetBinary(true);
    ChooseTransferType(ftp, mode, "a.txt", {}, ascii, helper);
    ChooseTransferType(ftp, mode, "b.txt", {}, ascii, helper);
    ChooseTransferType(ftp, mode, "c.bin", {}, ascii, helper);
    EXPECT_EQ(typesSent(), 2); // to ASCII once, back to binary once
    EXPECT_TRUE(ftp.Binary());

    mode.Auto = false;
    mode.BinaryChecked = false;
    ChooseTransferType(ftp, mode, "a.bin", {}, ascii, helper);
    ChooseTransferType(ftp, mode, "b.bin", {}, ascii, helper);
    EXPECT_EQ(typesSent(), 4); // ASCII chosen: before every file
    EXPECT_FALSE(ftp.Binary());

    mode.BinaryChecked = true;
    ChooseTransferType(ftp, mode, "a.txt", {}, ascii, helper);
    ChooseTransferType(ftp, mode, "b.txt", {}, ascii, helper);
    EXPECT_EQ(typesSent(), 5); // Binary chosen: only when not binary yet
    EXPECT_EQ(helperCalls, 5);
    EXPECT_EQ(server.NextCommand(2000), "USER u");
    EXPECT_TRUE(server.Commands().contains("TYPE A"));
    EXPECT_TRUE(server.Commands().contains("TYPE I"));
}
