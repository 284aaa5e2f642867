// Replays a fuzz target's seeds plus a fixed batch of mutations of them, so every parser of outside
// input gets a short, repeatable run inside the ordinary test suite (the real fuzzing is ./dev fuzz).
// Arguments are seed folders or files; a target with its own mutator (content behind the cipher)
// mutates through it, as libFuzzer would.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" __attribute__((weak)) size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t maxSize,
                                                                unsigned seed);

namespace {
std::mt19937 rng(20261222);  // fixed, so a failure here reproduces

void Edit(std::vector<uint8_t>& m) {
    const unsigned kind = rng() % 4;
    if (kind == 0 && !m.empty()) {
        m[rng() % m.size()] = static_cast<uint8_t>(rng());
    } else if (kind == 1) {
        m.insert(m.begin() + static_cast<long>(m.empty() ? 0 : rng() % m.size()),
                 static_cast<uint8_t>(rng()));
    } else if (kind == 2 && !m.empty()) {
        m.erase(m.begin() + static_cast<long>(rng() % m.size()));
    } else if (!m.empty()) {
        m.resize(rng() % m.size());  // truncation: the common way real files break
    }
}

std::vector<uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// libFuzzer's mutator as a target's own mutator calls it: a few random edits within maxSize.
extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize) {
    std::vector<uint8_t> m(data, data + size);
    const int edits = 1 + static_cast<int>(rng() % 8);
    for (int e = 0; e < edits; ++e) Edit(m);
    m.resize(std::min(m.size(), maxSize));
    if (!m.empty()) std::memcpy(data, m.data(), m.size());
    return m.size();
}

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path seeds = argv[i];
        if (std::filesystem::is_regular_file(seeds)) {
            inputs.push_back(ReadFile(seeds));
        } else if (std::filesystem::is_directory(seeds)) {
            for (const auto& e : std::filesystem::recursive_directory_iterator(seeds))
                if (e.is_regular_file()) inputs.push_back(ReadFile(e.path()));
        } else {
            std::fprintf(stderr, "fuzz smoke: no seeds at %s\n", argv[i]);
            return 1;
        }
    }
    inputs.emplace_back();  // the empty input always runs
    const size_t seeds = inputs.size();
    for (size_t round = 0; round < 2000; ++round) {
        std::vector<uint8_t> m = inputs[rng() % seeds];
        const size_t size = m.size();
        m.resize(size + 64);  // room to grow, as libFuzzer gives
        m.resize(LLVMFuzzerCustomMutator
                     ? LLVMFuzzerCustomMutator(m.data(), size, m.size(), static_cast<unsigned>(rng()))
                     : LLVMFuzzerMutate(m.data(), size, m.size()));
        inputs.push_back(std::move(m));
    }
    for (const auto& in : inputs) LLVMFuzzerTestOneInput(in.data(), in.size());
    std::printf("fuzz smoke: %zu inputs (%zu seeds)\n", inputs.size(), seeds - 1);
    return 0;
}
