// Digests and the content cipher: MD5 as lowercase hex (content file names), SHA-1 as Base64
// (manifest hashes) and AES-128-CBC with PKCS#7 padding (tables and beat maps). Built on OpenSSL's
// EVP interface, kept out of this header. Stateless; any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine {

// 32 lowercase hexadecimal digits.
std::string Md5Hex(std::span<const uint8_t> data);
std::string Md5Hex(std::string_view text);
// 28 characters (20 digest bytes in standard Base64 with padding).
std::string Sha1Base64(std::span<const uint8_t> data);
std::string Sha1Base64(std::string_view text);

// SHA-1 over bytes that arrive in pieces (a download as it streams to disk); the result equals
// Sha1Base64 of all the pieces joined. One owner at a time; any thread.
class Sha1Stream {
public:
    Sha1Stream();
    ~Sha1Stream();
    Sha1Stream(const Sha1Stream&) = delete;
    Sha1Stream& operator=(const Sha1Stream&) = delete;
    void Update(std::span<const uint8_t> data);
    // Ends the stream; the next Update starts a new one.
    std::string FinalBase64();
    void Reset();

private:
    void* ctx_;  // EVP_MD_CTX
};

// Key and IV are both `key16`. Empty input enciphers to one whole padding block.
std::vector<uint8_t> Aes128CbcEncrypt(std::span<const uint8_t> plain, std::span<const uint8_t, 16> key16,
                                      std::span<const uint8_t, 16> iv16);
// Nothing when the input is not a whole number of blocks or the padding is wrong.
std::optional<Bytes> Aes128CbcDecrypt(std::span<const uint8_t> cipher, std::span<const uint8_t, 16> key16,
                                      std::span<const uint8_t, 16> iv16);

}  // namespace engine
