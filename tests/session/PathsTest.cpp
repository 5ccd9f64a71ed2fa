/*
 * Pins down the Paths helpers with tables of input and expected result. The first test covers
 * joining and comparing remote folders, where an empty path counts as the root. The second covers
 * which names are accepted as they are and how others are rewritten for local use.
 */
#include "Paths.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::string S(const QString& s) { return s.toStdString(); }

TEST(PathsTest, JoinTrimAndParent)
{
    const std::vector<std::pair<std::pair<const char*, const char*>, const char*>> joins = {
        {{"", "a"}, "/a"},       {{"/", "a"}, "/a"},           {{"/x", "a"}, "/x/a"},
        {{"/x/", "a"}, "/x/a"},  {{"/tmp/l", "f.txt"}, "/tmp/l/f.txt"},
    };
    for (const auto& [in, want] : joins)
        EXPECT_EQ(S(Paths::Join(in.first, in.second)), want) << in.first << " + " << in.second;
    EXPECT_EQ(S(Paths::Parent("/x/y/")), "/x");
    EXPECT_EQ(S(Paths::Parent("/x")), "/");
    EXPECT_EQ(S(Paths::Parent("/")), "/");
    // With no slash to cut at, the parent falls back to the root.
    EXPECT_EQ(S(Paths::Parent("DISK:[DIR]")), "/");
    EXPECT_EQ(S(Paths::Trimmed("")), "/");
    EXPECT_EQ(S(Paths::Trimmed("/a//")), "/a");
    EXPECT_TRUE(Paths::SameFolder("/a/", "/a"));
    EXPECT_TRUE(Paths::SameFolder("", "/"));
    EXPECT_FALSE(Paths::SameFolder("/a", "/A"));
}

TEST(PathsTest, SafeNames)
{
    // Only the exact names "." and ".." are refused for their dots. The NUL cases are joined from
    // pieces because a plain C string would end at the NUL.
    const std::vector<std::pair<QString, bool>> cases = {
        {QStringLiteral("report.txt"), true},
        {QStringLiteral("my folder"), true},
        {QStringLiteral("..."), true},
        {QStringLiteral("..a"), true},
        {QStringLiteral(".hidden"), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("../etc"), false},
        {QStringLiteral("/etc"), false},
        {QStringLiteral("a") + QChar(0) + QStringLiteral("b"), false},
        {QStringLiteral("a") + QChar(0), false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(Paths::IsSafeName(name), safe) << S(name);
    EXPECT_EQ(S(Paths::SafeLocalName("../a:b\\c*.htm")), ".._a_b_c_.htm");
    EXPECT_EQ(S(Paths::SafeLocalName("..")), "_");
}

} // namespace
