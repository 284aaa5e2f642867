// What several fuzz targets share: the build settings of this build tree's packed content (found
// beside the binary as the game finds them, so enciphered seeds and the content key agree), and a
// mutator that works on what the content cipher hides. Header-only; a target is one process that
// calls into it from one thread.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

#include "engine/core/Log.h"
#include "engine/platform/BuildSettings.h"
#include "game/base/GunConsts.h"
#include "game/resource/Encryption.h"
#include "game/resource/GunResourceManager.h"

// libFuzzer's own mutator (the smoke driver of the test build brings one too).
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

namespace fuzz_support {

// bin/../packaged: where the pack tool put this build tree's content.
inline std::filesystem::path PackagedDir() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    return self.parent_path().parent_path() / "packaged";
}

// Makes the packed settings.json the build settings (once per process), with the log kept off
// the console (a fuzz run logs every refused input). Without packed content a target would fuzz
// with the wrong key, so it stops at once and says so.
inline void UsePackagedSettings() {
    static const bool done = [] {
        engine::Log::SetConsole(false);
        const auto file = PackagedDir() / "settings.json";
        try {
            engine::BuildSettings::SetCurrent(engine::BuildSettings::Load(file));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "fuzz: %s (pack the content of this build tree first)\n", e.what());
            std::exit(2);
        }
        if (GunConsts::EncryptionKey().empty()) {
            std::fprintf(stderr, "fuzz: %s holds no content key\n", file.string().c_str());
            std::exit(2);
        }
        return true;
    }();
    (void)done;
}

// Mutates enciphered content by deciphering it, mutating the text and enciphering the result with
// the content key, so the fuzzer explores the parsers behind the cipher and not only the
// decipher's refusals. Now and then (and for bytes that do not decipher) the raw bytes are
// mutated instead, which keeps broken padding and cut blocks in the mix.
inline size_t MutateBehindCipher(uint8_t* data, size_t size, size_t maxSize, unsigned seed) {
    constexpr size_t kBlock = 16;
    UsePackagedSettings();  // the smoke driver mutates before it runs anything
    const auto plain = seed % 8 == 0 || maxSize < kBlock
                           ? std::nullopt
                           : GunResourceManager::DecipherText(std::span<const uint8_t>(data, size));
    if (!plain) return LLVMFuzzerMutate(data, size, maxSize);
    // PKCS#7 always adds 1..16 bytes, so this much text still fits in maxSize once enciphered.
    const size_t maxPlain = maxSize / kBlock * kBlock - 1;
    std::vector<uint8_t> text(std::max(maxPlain, plain->size()));
    std::memcpy(text.data(), plain->data(), plain->size());
    const size_t n = LLVMFuzzerMutate(text.data(), std::min(plain->size(), maxPlain), maxPlain);
    const auto cipher =
        Encryption::Encrypt(std::span<const uint8_t>(text.data(), n), GunConsts::EncryptionKey());
    if (cipher.size() > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
    std::memcpy(data, cipher.data(), cipher.size());
    return cipher.size();
}

}  // namespace fuzz_support
