// shooter-bench-decipher KEY FILE: reads one content file and deciphers it into a new buffer as the
// game deciphers its content (Encryption::Decrypt: AES-128-CBC with PKCS#7 padding, key and IV
// from the text KEY), and prints the plain size; exits 1 when the file does not decipher. Timed
// as a whole process beside `openssl enc -d -aes-128-cbc -K HEX -iv HEX -in FILE -out /dev/null`.
#include <cstdio>

#include "engine/core/Bytes.h"
#include "game/resource/Encryption.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: shooter-bench-decipher KEY FILE\n");
        return 2;
    }
    auto bytes = engine::ReadFileBytes(argv[2]);
    if (!bytes) {
        std::fprintf(stderr, "shooter-bench-decipher: cannot read %s\n", argv[2]);
        return 1;
    }
    const auto plain = Encryption::Decrypt(*bytes, argv[1]);
    if (!plain) {
        std::fprintf(stderr, "shooter-bench-decipher: %s does not decipher with that key\n", argv[2]);
        return 1;
    }
    std::printf("%zu\n", plain->size());
    return 0;
}
