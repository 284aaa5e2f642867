// Buffers that are written whole right after they are made (a file read, deciphered content, a
// decoded song): a vector whose resize leaves plain elements uninitialised, so no time goes to
// clearing memory about to be overwritten; and, for large ones, ways past the cost of first touch,
// where every 4 KB page takes a kernel fault that costs about as much as writing it: asking for
// 2 MB pages, and mapping pages on a thread of its own while a slow writer fills the buffer.
// Any thread.
#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    DefaultInitAllocator(const DefaultInitAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

template <class T>
using UninitializedVector = std::vector<T, DefaultInitAllocator<T>>;
using Bytes = UninitializedVector<uint8_t>;

// The whole file in one read into an uninitialised buffer (its pages mapped ahead of the read when
// it is large); nothing when it cannot be opened. Something other than a plain file is read to its
// end.
std::optional<Bytes> ReadFileBytes(const std::filesystem::path& file);
// The whole file as text, its bytes as they are; nothing when it cannot be opened.
std::optional<std::string> ReadFileText(const std::filesystem::path& file);

// Asks the kernel for 2 MB pages over a large buffer not yet touched: a few dozen faults instead of
// thousands, and as much less to tear down. Only a hint; small buffers are left alone.
void AskForLargePages(void* data, size_t size);

// Asks for large pages and maps the pages of [data, data + size) on a worker thread while the
// caller writes the buffer from the start, so a slow writer (a decoder) finds them there already. The
// contents are not touched. Small buffers, and kernels that cannot (before Linux 5.14), are left to fault as
// they are written. Waits for the worker when it goes; one owner, on the thread that made it.
class FaultInAhead {
public:
    FaultInAhead(void* data, size_t size);
    ~FaultInAhead();
    FaultInAhead(const FaultInAhead&) = delete;
    FaultInAhead& operator=(const FaultInAhead&) = delete;

private:
    std::thread worker_;
};

}  // namespace engine
