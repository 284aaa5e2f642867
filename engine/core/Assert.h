// Contracts checked in debug builds. A broken one prints what was expected, why it matters and
// where, then stops the process on the spot, so the fault is found where it happens rather than
// frames later. Release builds (NDEBUG) skip the check: every ENGINE_ASSERT is followed by the safe
// fallback they take instead (return, clamp, ignore), written right after it. Any thread.
#pragma once

namespace engine::detail {
[[noreturn]] void AssertFailed(const char* condition, const char* message, const char* file, int line);
}

#ifdef NDEBUG
#define ENGINE_ASSERT(condition, message) ((void)0)
#else
#define ENGINE_ASSERT(condition, message) \
    ((condition) ? (void)0 : ::engine::detail::AssertFailed(#condition, message, __FILE__, __LINE__))
#endif
