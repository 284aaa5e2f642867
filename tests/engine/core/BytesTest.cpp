// Buffers made for writing whole: a file read in one go, whatever its size or kind, and the pages
// of a large buffer mapped on a worker while it is written, never touching what was written.
#include "engine/core/Bytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <random>

#include "tests/support/Harness.h"

namespace {

std::vector<uint8_t> Random(size_t n, unsigned seed) {
    std::vector<uint8_t> v(n);
    std::mt19937 rng(seed);
    for (auto& b : v) b = static_cast<uint8_t>(rng());
    return v;
}

}  // namespace

// From nothing to past the size that is read into large pages; as bytes and as text alike.
TEST(BytesTest, AFileIsReadWholeWhateverItsSize) {
    testing_support::TempDir dir;
    for (size_t n : {size_t{0}, size_t{1}, size_t{65536}, size_t{65537}, (size_t{12} << 20) + 3}) {
        const auto want = Random(n, static_cast<unsigned>(n));
        const auto file = dir / ("f" + std::to_string(n));
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(want.data()), static_cast<std::streamsize>(n));
        const auto got = engine::ReadFileBytes(file);
        ASSERT_TRUE(got) << n;
        EXPECT_TRUE(std::equal(got->begin(), got->end(), want.begin(), want.end())) << n;
        const auto text = engine::ReadFileText(file);
        ASSERT_TRUE(text) << n;
        EXPECT_TRUE(std::equal(text->begin(), text->end(), want.begin(), want.end(), [](char c, uint8_t b) {
            return static_cast<uint8_t>(c) == b;
        })) << n;
    }
    EXPECT_FALSE(engine::ReadFileBytes(dir / "missing"));
    EXPECT_FALSE(engine::ReadFileText(dir / "missing"));
}

// A file that says it is empty but is not (the kernel's own files) is read to its end.
TEST(BytesTest, AFileThatReportsNoSizeIsReadToItsEnd) {
    const auto got = engine::ReadFileBytes("/proc/self/status");
    ASSERT_TRUE(got);
    const std::string text(got->begin(), got->end());
    EXPECT_NE(text.find("Name:"), std::string::npos);
    EXPECT_NE(text.find("VmRSS"), std::string::npos);
}

// The worker maps pages behind and ahead of a writer that is filling the buffer at the same time
// (slowly at first, then in bursts): every byte written is there afterwards.
TEST(BytesTest, PagesMappedWhileTheBufferIsWrittenKeepWhatWasWritten) {
    constexpr size_t kSize = size_t{40} << 20;
    engine::Bytes buffer(kSize);
    {
        engine::FaultInAhead pages(buffer.data(), buffer.size());
        for (size_t at = 0; at < kSize;) {
            const size_t step = at < (size_t{1} << 20) ? 4096 : size_t{3} << 20;
            const size_t n = std::min(step, kSize - at);
            for (size_t i = at; i < at + n; ++i) buffer[i] = static_cast<uint8_t>(i * 2654435761u >> 24);
            at += n;
        }
    }
    size_t wrong = 0;
    for (size_t i = 0; i < kSize; ++i) wrong += buffer[i] != static_cast<uint8_t>(i * 2654435761u >> 24);
    EXPECT_EQ(wrong, 0u);
}
