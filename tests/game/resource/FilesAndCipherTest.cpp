// Content names, the cache's file layer and the content cipher.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <random>

#include "engine/crypto/Crypto.h"
#include "engine/platform/BuildSettings.h"
#include "game/base/GunConsts.h"
#include "game/resource/Encryption.h"
#include "game/resource/FileUtility.h"
#include "tests/support/Harness.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;

// Checks how content and version names are built, that the cipher round-trips and turns down
// damaged input, and that the file helpers answer with a result instead of throwing. GunConsts
// takes the version and the key from the current build settings, so the version case calls
// UseVersion before it reads any name. The cipher cases need no settings, since they hand their
// key in directly. File cases work under data_, and the read and write case first makes it the
// persistent root so that relative paths resolve there.
class FilesAndCipherTest : public testing_support::EngineTest {
protected:
    // The version is pasted into the JSON unescaped, so it must hold no quote or backslash.
    void UseVersion(const std::string& version) {
        engine::BuildSettings::SetCurrent(engine::BuildSettings::FromJson(
            R"({"appVersion":")" + version + R"(","packageId":"t","contentCipherKey":"qwertyui"})", "test"));
    }
};

// Each kind is tried bare and with its extension already there; blind appending would turn
// "12.mp3" into Songs/12.mp3.mp3.
TEST_F(FilesAndCipherTest, ContentPathsGetTheirExtensionOnce) {
    struct Case {
        std::string got, want;
    } cases[] = {
        {GunConsts::GetSongPath("12"), "Songs/12.mp3"},
        {GunConsts::GetSongPath("12.mp3"), "Songs/12.mp3"},
        {GunConsts::GetNotePath("1008"), "Notes/1008.json"},
        {GunConsts::GetNotePath("7.json"), "Notes/7.json"},
        {GunConsts::GetImagePath("icon"), "Images/icon.png"},
        {GunConsts::GetImagePath("a.png"), "Images/a.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST_F(FilesAndCipherTest, StoredNamesAreTheLowercaseHexMd5OfTheName) {
    for (std::string name : {"", "12", "songTable.txt", "Ünïcode.json"}) {
        const std::string stored = GunConsts::GetBase64Name(name);
        EXPECT_EQ(stored, engine::Md5Hex(std::string_view(name))) << name;
        // An MD5 digest is 16 bytes, two hex digits each, whatever the length of the name.
        EXPECT_EQ(stored.size(), 32u);
        EXPECT_EQ(stored.find_first_not_of("0123456789abcdef"), std::string::npos) << stored;
    }
    EXPECT_EQ(GunConsts::GetBase64Name(""), "d41d8cd98f00b204e9800998ecf8427e");  // MD5 of no bytes
}

TEST_F(FilesAndCipherTest, AppVersionNamesTheConfigurationGroupAndTheVersionList) {
    struct Case {
        const char* version;
        const char* resVer;
        const char* config;
        const char* list;
    } cases[] = {{"2.0", "_20", "config_20", "allver_20.ver.txt"},
                 {"1.2.3", "_123", "config_123", "allver_123.ver.txt"},
                 {"10", "_10", "config_10", "allver_10.ver.txt"}};
    for (const auto& c : cases) {
        UseVersion(c.version);
        // The dots are dropped and an underscore put in front: "1.2.3" gives _123, which the group
        // and list names then end in or contain.
        EXPECT_EQ(GunConsts::RES_VER(), c.resVer);
        EXPECT_EQ(GunConsts::RES_GROUP_CONFIG(), c.config);
        EXPECT_EQ(GunConsts::FILE_VERSION(), c.list);
    }
    EXPECT_EQ(GunConsts::EncryptionKey(), "qwertyui");
}

TEST_F(FilesAndCipherTest, DecipherUndoesEncipherForAnyBytes) {
    // The fixed seed gives the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(11);
    for (size_t n : {0u, 1u, 15u, 16u, 17u, 4096u, 100001u}) {
        std::vector<uint8_t> plain(n);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        const auto cipher = Encryption::Encrypt(plain, "qwertyui");
        // Padding always adds 1 to 16 bytes: 15 bytes become 16, but 16 become 32, as a full block
        // gains another.
        EXPECT_EQ(cipher.size(), (n / 16 + 1) * 16) << n;  // the empty input is one padding block
        const auto back = Encryption::Decrypt(cipher, "qwertyui");
        ASSERT_TRUE(back) << n;
        EXPECT_EQ(std::vector<uint8_t>(back->begin(), back->end()), plain) << n;
    }
}

TEST_F(FilesAndCipherTest, KeyIsTheFirstSixteenBytesZeroFilled) {
    const std::vector<uint8_t> plain = {'t', 'a', 'b', 'l', 'e'};
    const auto shortKey = Encryption::GetRijndaelManaged("abc");
    // Three bytes are listed and the rest of the Key is zero, which is the filling expected for a
    // short key.
    EXPECT_EQ(shortKey, (Encryption::Key{'a', 'b', 'c'}));
    // A key past 16 bytes is cut: the tail plays no part.
    EXPECT_EQ(Encryption::Encrypt(plain, "0123456789abcdefXYZ"),
              Encryption::Encrypt(plain, "0123456789abcdef"));
    // Key and IV are the same bytes.
    const auto k = Encryption::GetRijndaelManaged("qwertyui");
    EXPECT_EQ(Encryption::Encrypt(plain, "qwertyui"), engine::Aes128CbcEncrypt(plain, k, k));
}

TEST_F(FilesAndCipherTest, DamagedCipherTextFailsInsteadOfCrashing) {
    const std::vector<uint8_t> plain(40, 'x');
    const auto good = Encryption::Encrypt(plain, "qwertyui");
    auto badPadding = good;
    // The 40 bytes encrypt to 48, still whole blocks, so length cannot give this case away.
    // Changing the last cipher byte scrambles the whole final block when deciphered, padding
    // included.
    badPadding.back() ^= 0x5a;
    const std::vector<std::vector<uint8_t>> cases = {
        {}, std::vector<uint8_t>(good.begin(), good.end() - 1), std::vector<uint8_t>(15, 0), badPadding};
    for (const auto& c : cases) EXPECT_FALSE(Encryption::Decrypt(c, "qwertyui")) << c.size();
}

TEST_F(FilesAndCipherTest, RenameReplacesTheTargetAndAMissingSourceChangesNothing) {
    const auto src = data_ / "a.temp", dst = data_ / "a";
    WriteFile(dst, "old");
    // A missing source counts as success, while an empty source path below is a failure.
    EXPECT_TRUE(FileUtility::SafeRenameFile((data_ / "missing").string(), dst.string()));
    EXPECT_EQ(ReadFile(dst), "old");
    EXPECT_FALSE(FileUtility::SafeRenameFile("", dst.string()));

    WriteFile(src, "new");
    // A read-only target must not stop the replacement.
    chmod(dst.c_str(), 0444);
    EXPECT_TRUE(FileUtility::SafeRenameFile(src.string(), dst.string()));
    EXPECT_EQ(ReadFile(dst), "new");
    EXPECT_FALSE(std::filesystem::exists(src));
}

TEST_F(FilesAndCipherTest, FileReadsAndWritesReportFailureInsteadOfThrowing) {
    FileUtility::SetPersistentRoot(data_.path());
    WriteFile(data_ / "rel/x.bin", "bytes");
    EXPECT_FALSE(FileUtility::LoadFile("", false));
    EXPECT_FALSE(FileUtility::LoadFile((data_ / "missing").string(), true));
    // Asserted, because the next line dereferences the result.
    ASSERT_TRUE(FileUtility::LoadFile("rel/x.bin", false));
    EXPECT_EQ(FileUtility::LoadFile("rel/x.bin", false)->size(), 5u);

    const std::vector<uint8_t> bytes = {1, 2, 3};
    // Neither deep nor deep/er exists yet, so the write has to create them.
    EXPECT_TRUE(FileUtility::SafeWriteAllBytes((data_ / "deep/er/f.bin").string(), bytes));
    EXPECT_EQ(ReadFile(data_ / "deep/er/f.bin"), std::string("\x01\x02\x03"));
    EXPECT_FALSE(FileUtility::SafeWriteAllBytes("", bytes));
    // A plain file where a directory should be: the write cannot happen.
    const std::string blocked = (data_ / "rel/x.bin/inside").string();
    EXPECT_FALSE(FileUtility::SafeWriteAllBytes(blocked, bytes));
    // Only the text up to the error is matched, since the reason after it comes from the system.
    EXPECT_TRUE(log_.Contains("SafeWriteAllBytes failed! path = " + blocked + " with err = "));
    EXPECT_FALSE(FileUtility::SafeReplaceAllText(blocked, "text"));

    // Deleting what is already gone counts as done.
    EXPECT_TRUE(FileUtility::SafeDeleteFile((data_ / "missing").string()));
    // A read-only file inside must not keep the directory from being removed.
    chmod((data_ / "deep/er/f.bin").c_str(), 0444);
    FileUtility::DeleteDirectory((data_ / "deep").string());
    EXPECT_FALSE(std::filesystem::exists(data_ / "deep"));
}

}  // namespace
