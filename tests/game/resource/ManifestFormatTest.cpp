/*
 * Feeds literal manifest texts to the parsers and checks the fields that come back. Two formats
 * are covered: a group manifest, whose flag says whether file lines carry a state code, and a
 * version list of groups. A malformed header or line makes the result empty, while an unsafe file
 * name is merely set aside.
 */
#include "game/resource/ManifestFormat.h"

#include <gtest/gtest.h>

namespace {

TEST(ManifestFormatTest, GroupManifestAcceptsBarAndAtAlikeWithBomAndCrLf) {
    // The first text has a UTF-8 byte order mark, CRLF endings and a blank line. Its last hex
    // escape ends at V because V is no hex digit; a header starting with A to F would be swallowed
    // by it.
    for (const char* text : {"\xEF\xBB\xBFVer:3|FileCount:2\r\nA/a|h1|10\r\n\r\nb|h2|20\r\n",
                             "Ver:3|FileCount:2\nA/a@h1@10\nb|h2@20\n"}) {
        auto m = manifest::ParseGroupManifest(text, false);
        ASSERT_TRUE(m) << text;
        EXPECT_EQ(m->ver, 3);
        EXPECT_EQ(m->fileCount, 2);
        ASSERT_EQ(m->files.size(), 2u);
        EXPECT_EQ(m->files[0].name, "A/a");
        EXPECT_EQ(m->files[0].hash, "h1");
        EXPECT_EQ(m->files[1].size, 20);
    }
}

TEST(ManifestFormatTest, StoredLinesNeedTheirStateCode) {
    auto ok = manifest::ParseGroupManifest("Ver:1|FileCount:2\na|h|1|18\nb|h|2|2\n", true);
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->files[0].code, 18);
    EXPECT_EQ(ok->files[1].code, 2);
    EXPECT_FALSE(manifest::ParseGroupManifest("Ver:1|FileCount:1\na|h|1\n", true));
    // The flag is false, so the missing state code is allowed and the non-numeric version alone
    // causes the failure.
    EXPECT_FALSE(manifest::ParseGroupManifest("Ver:x|FileCount:1\na|h|1\n", false));
}

TEST(ManifestFormatTest, NamesThatLeaveTheGroupFolderAreRefused) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"Songs/a.mp3", true},  {"a", true},          {"../x", false},        {"Songs/../../x", false},
        {"/etc/passwd", false}, {"..\\..\\x", false}, {"Songs\\a.mp3", true}, {"a//b", false},
        {"./a", false},         {"", false},          {"C:\\x", false}};
    for (const auto& c : cases) EXPECT_EQ(manifest::IsSafeEntryName(c.name), c.safe) << c.name;
    // One bad name does not fail the parse: it goes to refused, while the other entry is kept with
    // its backslash turned into a slash.
    auto m = manifest::ParseGroupManifest("Ver:1|FileCount:2\n../../evil|h|1\nSongs\\ok|h|1\n", false);
    ASSERT_TRUE(m);
    ASSERT_EQ(m->files.size(), 1u);
    EXPECT_EQ(m->files[0].name, "Songs/ok");
    EXPECT_EQ(m->refused, std::vector<std::string>{"../../evil"});
}

TEST(ManifestFormatTest, VersionListReadsGroupsInOrder) {
    auto l = manifest::ParseVersionList("Ver:7\nconfig_100|abc=|12\nresources|def=|4\n");
    ASSERT_TRUE(l);
    EXPECT_EQ(l->ver, 7);
    ASSERT_EQ(l->groups.size(), 2u);
    EXPECT_EQ(l->groups[1].name, "resources");
    EXPECT_EQ(l->groups[1].count, 4);
    EXPECT_FALSE(manifest::ParseVersionList("Ver:7\nbroken line\n"));
}

}  // namespace
