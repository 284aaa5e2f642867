// shooter-bench-decode FILE: decodes one MP3 with the engine's decoder (what AudioClip::DecodeMp3
// runs for a song) and prints its length in samples; exits 1 with the reason when it is not a
// playable MP3. Timed as a whole process beside `mpg123 -q -w /dev/null FILE`.
#include <cstdio>
#include <string>

#include "engine/audio/Mp3.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: shooter-bench-decode FILE\n");
        return 2;
    }
    const auto bytes = engine::ReadFileBytes(argv[1]);
    if (!bytes) {
        std::fprintf(stderr, "shooter-bench-decode: cannot read %s\n", argv[1]);
        return 1;
    }
    engine::Mp3Pcm pcm;
    std::string why;
    if (!engine::DecodeMp3Pcm(*bytes, pcm, &why)) {
        std::fprintf(stderr, "shooter-bench-decode: %s: %s\n", argv[1], why.c_str());
        return 1;
    }
    std::printf("%zu\n", pcm.samples.size());
    return 0;
}
