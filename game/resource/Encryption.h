// The content cipher: AES-128-CBC with PKCS#7 padding, key and IV both the first 16 UTF-8 bytes of
// the text key (zero-filled when shorter). Tables and beat maps are delivered this way. Stateless;
// any thread.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/core/Bytes.h"

class Encryption {
public:
    using Key = std::array<uint8_t, 16>;
    static Key GetRijndaelManaged(std::string_view secretKey);
    static std::vector<uint8_t> Encrypt(std::span<const uint8_t> plainBytes, std::string_view key);
    // Nothing when the data is not whole blocks or its padding is wrong.
    static std::optional<engine::Bytes> Decrypt(std::span<const uint8_t> encryptedData, std::string_view key);
    static std::vector<uint8_t> Encrypt(std::span<const uint8_t> plainBytes, const Key& cipher);
    static std::optional<engine::Bytes> Decrypt(std::span<const uint8_t> encryptedData, const Key& cipher);
};
