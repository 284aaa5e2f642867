/*
 * Wraps OpenSSL for MD5 and SHA-1 digests, given as hex or Base64 text, and for AES-128 in CBC
 * mode. One-shot hashes go through Digest, while Sha1Stream keeps a context that takes data in
 * pieces and starts a new message after construction, Reset or FinalBase64. Both cipher directions
 * share Run, which reports failure as nullopt.
 */
#include "engine/crypto/Crypto.h"

#include <openssl/evp.h>

#include <memory>
#include <type_traits>

namespace engine {

namespace {
std::vector<uint8_t> Digest(const EVP_MD* md, std::span<const uint8_t> data) {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(data.data(), data.size(), out, &len, md, nullptr);
    // len is set by the digest: 16 bytes for MD5, 20 for SHA-1.
    return std::vector<uint8_t>(out, out + len);
}

std::span<const uint8_t> AsBytes(std::string_view s) {
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The cipher writes every byte of `out` it keeps, so the buffer starts uninitialised, in large
// pages when it is large.
template <class Buffer>
std::optional<Buffer> Run(bool encrypt, std::span<const uint8_t> in, std::span<const uint8_t, 16> key,
                          std::span<const uint8_t, 16> iv) {
    // Padded CBC output is a nonzero multiple of 16 bytes, since even empty plaintext gets a full
    // padding block.
    if (!encrypt && (in.empty() || in.size() % 16 != 0)) return std::nullopt;
    CipherCtx ctx(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!ctx ||
        EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, key.data(), iv.data(), encrypt ? 1 : 0) != 1)
        return std::nullopt;
    // Padding adds 1 to 16 bytes when encrypting: 20 bytes become 32, and 16 also become 32. The
    // resize below cuts off what was not used.
    Buffer out(in.size() + 16);
    constexpr bool fresh = std::is_same_v<Buffer, Bytes>;  // a std::vector has written its zeros already
    AskForLargePages(out.data(), fresh ? out.size() : 0);
    int n = 0, tail = 0;
    if (EVP_CipherUpdate(ctx.get(), out.data(), &n, in.data(), static_cast<int>(in.size())) != 1)
        return std::nullopt;
    // This step handles the last block: for 32 bytes of ciphertext holding 20 of plaintext, Update
    // gives 16 and Final gives 4.
    if (EVP_CipherFinal_ex(ctx.get(), out.data() + n, &tail) != 1) return std::nullopt;  // bad padding
    out.resize(static_cast<size_t>(n + tail));
    return out;
}
}  // namespace

std::string Md5Hex(std::span<const uint8_t> data) {
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (uint8_t b : Digest(EVP_md5(), data)) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

std::string Md5Hex(std::string_view text) {
    return Md5Hex(AsBytes(text));
}

std::string Sha1Base64(std::span<const uint8_t> data) {
    auto d = Digest(EVP_sha1(), data);
    // Four characters for every three bytes, rounded up: 20 bytes give 28. EVP_EncodeBlock also
    // writes a closing zero, which lands on the string's own terminator.
    std::string out(4 * ((d.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d.data(), static_cast<int>(d.size()));
    return out;
}

std::string Sha1Base64(std::string_view text) {
    return Sha1Base64(AsBytes(text));
}

namespace {
std::string Base64(std::span<const uint8_t> d) {
    std::string out(4 * ((d.size() + 2) / 3), '\0');
    EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), d.data(), static_cast<int>(d.size()));
    return out;
}
}  // namespace

Sha1Stream::Sha1Stream() : ctx_(EVP_MD_CTX_new()) {
    Reset();
}
Sha1Stream::~Sha1Stream() {
    EVP_MD_CTX_free(static_cast<EVP_MD_CTX*>(ctx_));
}

void Sha1Stream::Reset() {
    EVP_DigestInit_ex(static_cast<EVP_MD_CTX*>(ctx_), EVP_sha1(), nullptr);
}

void Sha1Stream::Update(std::span<const uint8_t> data) {
    EVP_DigestUpdate(static_cast<EVP_MD_CTX*>(ctx_), data.data(), data.size());
}

std::string Sha1Stream::FinalBase64() {
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_DigestFinal_ex(static_cast<EVP_MD_CTX*>(ctx_), out, &len);
    // A finalised context takes no more data until it is initialised again.
    Reset();
    return Base64({out, len});
}

std::vector<uint8_t> Aes128CbcEncrypt(std::span<const uint8_t> plain, std::span<const uint8_t, 16> key16,
                                      std::span<const uint8_t, 16> iv16) {
    auto r = Run<std::vector<uint8_t>>(true, plain, key16, iv16);
    // An empty result means failure, as padding makes real ciphertext at least 16 bytes long.
    return r ? std::move(*r) : std::vector<uint8_t>{};
}

std::optional<Bytes> Aes128CbcDecrypt(std::span<const uint8_t> cipher, std::span<const uint8_t, 16> key16,
                                      std::span<const uint8_t, 16> iv16) {
    // The result stays optional because a valid message may decrypt to zero bytes, which must
    // differ from failure.
    return Run<Bytes>(false, cipher, key16, iv16);
}

}  // namespace engine
