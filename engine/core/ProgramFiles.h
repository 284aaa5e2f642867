// Where a program of the game finds its own read-only files: the build tree it was built in (with
// the sources beside it), or the tree it was installed into, found relative to the executable
// first (a moved or unpacked install still works), then a packaged/ tree beside a copied bin/,
// then the install at the prefix it was built for. Plain functions over the filesystem, safe on
// any thread; the layout the build compiled in is read once.
#pragma once
#include <filesystem>

namespace engine {

struct ProgramFiles {
    enum class Kind {
        BuildTree,  // run from the build's bin/: `root` is the build tree, `sources` the source tree
        Installed,  // `root` is the installed data directory (<prefix>/share/games/shooter)
        Beside,     // a copied bin/ (packaged/ beside it, or no install at all): the executable's parent
    };
    Kind kind = Kind::Beside;
    std::filesystem::path root;
    std::filesystem::path sources;  // empty unless kind is BuildTree: an install never reads them
};

// What the build compiled in: its bin/ and source tree, and where an install keeps its data, both
// relative to the installed executables' directory and as the absolute path under the prefix.
struct ProgramLayout {
    std::filesystem::path buildBinDir;
    std::filesystem::path sourceDir;
    std::filesystem::path binToData;
    std::filesystem::path prefixData;
    static const ProgramLayout& Built();
};

// The directory of the running executable (symlinks resolved), or of argv0 when /proc is missing.
std::filesystem::path ExecutableDir(const char* argv0);

ProgramFiles FindProgramFiles(const std::filesystem::path& exeDir,
                              const ProgramLayout& layout = ProgramLayout::Built());

}  // namespace engine
