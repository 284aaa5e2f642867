/*
 * Checks the digests and the AES-128-CBC cipher against fixed answers and against each other. The
 * one-shot SHA-1 is pinned to a known vector first, then serves as the measure for the streamed
 * one. The cipher is tested by round trip, then with input that decryption must refuse by
 * returning an empty result. Random data comes from fixed seeds, so a failure repeats on the next
 * run.
 */
#include "engine/crypto/Crypto.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Views the characters as bytes without copying, so the text must outlive the span; the string
// literals passed here do.
std::span<const uint8_t> B(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Serves as both key and initialization vector in these tests, since both are 16 bytes long.
const std::array<uint8_t, 16> kKey = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0, 0, 0, 0, 0, 0, 0, 0};

TEST(CryptoTest, DigestsMatchKnownVectors) {
    EXPECT_EQ(engine::Md5Hex(std::string_view()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(engine::Md5Hex(std::string_view("abc")), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(engine::Sha1Base64(std::string_view("abc")), "qZk+NkcGgWq6PiVxeFDCbJzQ2J0=");
    // A SHA-1 digest has 20 bytes, which Base64 writes as 28 characters including the padding.
    EXPECT_EQ(engine::Sha1Base64(std::string_view()).size(), 28u);
}

TEST(CryptoTest, StreamedSha1EqualsTheDigestOfTheWholeWhateverThePieces) {
    std::mt19937 rng(5);
    std::vector<uint8_t> bytes(200000);
    for (auto& b : bytes) b = static_cast<uint8_t>(rng());
    engine::Sha1Stream stream;
    // One stream serves all rounds, so FinalBase64 must leave it ready for a new message. Round 0
    // feeds everything at once; round 2, for example, feeds pieces of 1 to 14000 bytes. The + 1
    // keeps a piece from being empty, which would make no progress.
    for (int round = 0; round < 4; ++round) {
        std::span<const uint8_t> rest(bytes);
        while (!rest.empty()) {
            const size_t n =
                std::min<size_t>(rest.size(), round == 0 ? rest.size() : rng() % (round * 7000) + 1);
            stream.Update(rest.first(n));
            rest = rest.subspan(n);
        }
        EXPECT_EQ(stream.FinalBase64(), engine::Sha1Base64(bytes)) << "round " << round;
    }
    stream.Update(B("abc"));
    stream.Reset();
    EXPECT_EQ(stream.FinalBase64(), engine::Sha1Base64(std::string_view()));
}

// The plain text comes back whole; the large size takes the buffer made in large pages.
TEST(CryptoTest, RoundTripsEveryLengthAroundTheBlockSize) {
    std::mt19937 rng(7);
    for (size_t n : {size_t{0}, size_t{1}, size_t{15}, size_t{16}, size_t{17}, size_t{31}, size_t{32}, size_t{1000},
                     (size_t{9} << 20) + 5}) {
        std::vector<uint8_t> plain(n);
        for (auto& b : plain) b = static_cast<uint8_t>(rng());
        auto c = engine::Aes128CbcEncrypt(plain, kKey, kKey);
        // Padding adds at least one byte, so a full block grows by another: 15 bytes give 16, but
        // 16 give 32, and empty input gives 16.
        EXPECT_EQ(c.size(), (n / 16 + 1) * 16) << n;
        auto back = engine::Aes128CbcDecrypt(c, kKey, kKey);
        ASSERT_TRUE(back) << n;
        EXPECT_TRUE(std::equal(back->begin(), back->end(), plain.begin(), plain.end())) << n;
    }
}

TEST(CryptoTest, BadLengthOrPaddingIsAnErrorNotACrash) {
    auto c = engine::Aes128CbcEncrypt(B("hello"), kKey, kKey);
    EXPECT_FALSE(engine::Aes128CbcDecrypt(std::span(c).first(15), kKey, kKey));
    // Empty input is refused too, since even an empty plain text encrypts to one block.
    EXPECT_FALSE(engine::Aes128CbcDecrypt({}, kKey, kKey));
    auto other = kKey;
    other[0] = 'z';
    // A wrong key almost always leaves invalid padding; with this key and text it does.
    EXPECT_FALSE(engine::Aes128CbcDecrypt(c, other, other));
}

}  // namespace
