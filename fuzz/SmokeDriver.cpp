// Replays a fuzz target's corpus plus a fixed batch of mutations of it, so every parser of outside
// input gets a short, repeatable run inside the ordinary test suite (the real fuzzing is ./dev fuzz).
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
    std::vector<std::vector<uint8_t>> inputs;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        for (const auto& e : std::filesystem::recursive_directory_iterator(argv[1])) {
            if (!e.is_regular_file()) continue;
            std::ifstream in(e.path(), std::ios::binary);
            inputs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    inputs.emplace_back();  // the empty input always runs
    const size_t seeds = inputs.size();
    std::mt19937 rng(20261222);  // fixed, so a failure here reproduces
    for (size_t round = 0; round < 2000; ++round) {
        std::vector<uint8_t> m = inputs[rng() % seeds];
        const int edits = 1 + static_cast<int>(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            const unsigned kind = rng() % 4;
            if (kind == 0 && !m.empty()) {
                m[rng() % m.size()] = static_cast<uint8_t>(rng());
            } else if (kind == 1) {
                m.insert(m.begin() + static_cast<long>(m.empty() ? 0 : rng() % m.size()), static_cast<uint8_t>(rng()));
            } else if (kind == 2 && !m.empty()) {
                m.erase(m.begin() + static_cast<long>(rng() % m.size()));
            } else if (!m.empty()) {
                m.resize(rng() % m.size());  // truncation: the common way real files break
            }
        }
        inputs.push_back(std::move(m));
    }
    for (const auto& in : inputs) LLVMFuzzerTestOneInput(in.data(), in.size());
    std::printf("fuzz smoke: %zu inputs (%zu from the corpus)\n", inputs.size(), seeds - 1);
    return 0;
}
