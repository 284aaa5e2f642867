/*
 * Turns a text key into a 16-byte cipher key and runs AES in either direction with it; the
 * text-key overloads only convert and forward.
 */
#include "game/resource/Encryption.h"

#include <algorithm>

#include "engine/crypto/Crypto.h"

Encryption::Key Encryption::GetRijndaelManaged(std::string_view secretKey) {
    Key key{};
    // A 20-byte key loses its last 4 bytes; a 10-byte one keeps 6 zeros at the end.
    std::copy_n(secretKey.begin(), std::min<size_t>(secretKey.size(), key.size()), key.begin());
    return key;
}

std::vector<uint8_t> Encryption::Encrypt(std::span<const uint8_t> plainBytes, std::string_view key) {
    return Encrypt(plainBytes, GetRijndaelManaged(key));
}

std::optional<engine::Bytes> Encryption::Decrypt(std::span<const uint8_t> encryptedData, std::string_view key) {
    return Decrypt(encryptedData, GetRijndaelManaged(key));
}

std::vector<uint8_t> Encryption::Encrypt(std::span<const uint8_t> plainBytes, const Key& cipher) {
    return engine::Aes128CbcEncrypt(plainBytes, cipher, cipher);
}

std::optional<engine::Bytes> Encryption::Decrypt(std::span<const uint8_t> encryptedData, const Key& cipher) {
    return engine::Aes128CbcDecrypt(encryptedData, cipher, cipher);
}
