#include "engine/core/Bytes.h"

#include <sys/mman.h>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace engine {
namespace {
// Below this the faults cost less than starting a thread or splitting the kernel's mappings.
constexpr size_t kWorthIt = size_t{8} << 20;
constexpr uintptr_t kPage = 4096;
constexpr uintptr_t kStep = uintptr_t{1} << 20;
}  // namespace

void AskForLargePages(void* data, size_t size) {
    constexpr uintptr_t kLarge = uintptr_t{2} << 20;
    if (size < kWorthIt) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kLarge - 1) & ~(kLarge - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kLarge - 1);
    if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

FaultInAhead::FaultInAhead(void* data, size_t size) {
    AskForLargePages(data, size);
#ifdef MADV_POPULATE_WRITE
    if (size < kWorthIt) return;
    const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kPage - 1) & ~(kPage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kPage - 1);
    worker_ = std::thread([begin, end] {
        auto map = [](uintptr_t lo, uintptr_t hi) {
            return madvise(reinterpret_cast<void*>(lo), hi - lo, MADV_POPULATE_WRITE) == 0;
        };
        // Front to back, a step at a time: the worker soon runs ahead of a slow writer (a
        // decoder), and a step a fast one (a file read) has reached is mapped already and costs
        // the kernel a walk, not a fault.
        for (uintptr_t lo = begin; lo < end; lo += kStep)
            if (!map(lo, std::min(end, lo + kStep))) return;
    });
#else
    (void)data;
    (void)size;
#endif
}

FaultInAhead::~FaultInAhead() {
    if (worker_.joinable()) worker_.join();
}

std::optional<Bytes> ReadFileBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    Bytes data;
    if (!ec) {
        data.resize(static_cast<size_t>(size));
        AskForLargePages(data.data(), data.size());
        in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size()));
        data.resize(static_cast<size_t>(in.gcount()));
        if (in.gcount() == static_cast<std::streamsize>(size) &&
            in.peek() == std::ifstream::traits_type::eof())
            return data;
    }
    // Not a plain file, or one that changed as it was read: whatever it holds, to its end.
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) data.insert(data.end(), buf, buf + in.gcount());
    return data;
}

std::optional<std::string> ReadFileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return std::move(text).str();
}

}  // namespace engine
