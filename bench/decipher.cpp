// The content cipher as whole processes: shooter-bench-decipher (a 64 MB file read and deciphered
// into a new buffer with the game's own cipher code) beside `openssl enc -d -aes-128-cbc` on the same file
// into /dev/null, alternating, nine runs each. The file is made by our own Encryption::Encrypt.
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/WholeProcess.h"
#include "game/resource/Encryption.h"
#include "tests/support/Harness.h"

int main() {
    constexpr size_t kBytes = 64u << 20;
    const std::string key = "bench-cipher-key";  // 16 bytes: the whole text is the key
    testing_support::TempDir work;
    const auto file = work / "content.bin";
    {
        std::vector<uint8_t> plain(kBytes);
        std::mt19937_64 rng(3);
        for (size_t i = 0; i + 8 <= plain.size(); i += 8) {
            const uint64_t v = rng();
            std::copy_n(reinterpret_cast<const uint8_t*>(&v), 8,
                        plain.begin() + static_cast<std::ptrdiff_t>(i));
        }
        const auto cipher = Encryption::Encrypt(plain, key);
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(cipher.data()), static_cast<std::streamsize>(cipher.size()));
    }
    std::string hex;
    for (uint8_t b : Encryption::GetRijndaelManaged(key)) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", b);
        hex += two;
    }
    bench::Series ours("shooter-bench-decipher"), cli("openssl enc -d -aes-128-cbc");
    bench::TimeSideBySide(
        ours, {(testing_support::BuildDir() / "bin/shooter-bench-decipher").string(), key, file.string()},
        cli,
        {"openssl", "enc", "-d", "-aes-128-cbc", "-K", hex, "-iv", hex, "-in", file.string(), "-out",
         "/dev/null"},
        9);
    bench::PrintSideBySide("AES-128-CBC decipher of 64 MB", ours, cli, 1.20);
    return ours.failed || cli.failed ? 1 : 0;
}
