#include "engine/core/ProgramFiles.h"

namespace fs = std::filesystem;

namespace engine {

namespace {

bool SameDir(const fs::path& a, const fs::path& b) {
    std::error_code ec;
    return !a.empty() && !b.empty() && fs::equivalent(a, b, ec);
}

bool IsDir(const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p, ec);
}

}  // namespace

const ProgramLayout& ProgramLayout::Built() {
    static const ProgramLayout layout{SHOOTER_BUILD_BIN_DIR, SHOOTER_SOURCE_DIR, SHOOTER_BIN_TO_DATA,
                                      SHOOTER_PREFIX_DATA};
    return layout;
}

fs::path ExecutableDir(const char* argv0) {
    std::error_code ec;
    fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) self = fs::absolute(argv0 ? argv0 : "", ec);
    return self.parent_path();
}

ProgramFiles FindProgramFiles(const fs::path& exeDir, const ProgramLayout& layout) {
    // The build's own bin/ is recognised by identity, not by what lies around it, so an install
    // never takes the source tree for its content however its directories happen to be named.
    if (SameDir(exeDir, layout.buildBinDir))
        return {ProgramFiles::Kind::BuildTree, layout.buildBinDir.parent_path(), layout.sourceDir};
    if (!layout.binToData.empty()) {
        const fs::path relocated = (exeDir / layout.binToData).lexically_normal();
        if (IsDir(relocated)) return {ProgramFiles::Kind::Installed, relocated, {}};
    }
    // A copied or moved build's bin/ with its packaged tree beside it keeps reading its own
    // content, even on a machine where the game is also installed.
    if (IsDir(exeDir.parent_path() / "packaged"))
        return {ProgramFiles::Kind::Beside, exeDir.parent_path(), {}};
    if (IsDir(layout.prefixData)) return {ProgramFiles::Kind::Installed, layout.prefixData, {}};
    return {ProgramFiles::Kind::Beside, exeDir.parent_path(), {}};
}

}  // namespace engine
