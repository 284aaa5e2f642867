// Where a program finds its read-only files: the build tree only from the build's own bin/ (and
// only then the sources), an install relative to the executable first and then at the prefix it
// was built for, and a copied bin/ with its packaged tree beside it reads that one.
#include "engine/core/ProgramFiles.h"

#include <gtest/gtest.h>

#include "tests/support/Harness.h"

namespace fs = std::filesystem;
using engine::ProgramFiles;

namespace {

struct Tree {
    testing_support::TempDir dir;
    engine::ProgramLayout layout;
    Tree() {
        layout = {dir / "build/bin", dir / "src", "../share/games/shooter", dir / "usr/share/games/shooter"};
        for (const char* d : {"build/bin", "src", "usr/games", "usr/share/games/shooter", "opt/games",
                              "opt/share/games/shooter", "copy/bin", "moved/bin", "moved/packaged"})
            fs::create_directories(dir / d);
        fs::create_directory_symlink(dir / "build/bin", dir / "link");
    }
};

TEST(ProgramFiles, EachLayoutFindsItsOwnFilesAndOnlyTheBuildTreeTheSources) {
    Tree t;
    const struct {
        const char* exeDir;
        ProgramFiles::Kind kind;
        const char* root;
        bool sources;
    } cases[] = {
        {"build/bin", ProgramFiles::Kind::BuildTree, "build", true},
        {"link", ProgramFiles::Kind::BuildTree, "build", true},  // the same directory by another name
        {"usr/games", ProgramFiles::Kind::Installed, "usr/share/games/shooter", false},
        {"opt/games", ProgramFiles::Kind::Installed, "opt/share/games/shooter", false},  // moved or unpacked
        {"copy/bin", ProgramFiles::Kind::Installed, "usr/share/games/shooter", false},   // the prefix's
        {"moved/bin", ProgramFiles::Kind::Beside, "moved", false},  // its own content beside it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exeDir);
        const ProgramFiles f = engine::FindProgramFiles(t.dir / c.exeDir, t.layout);
        EXPECT_EQ(f.kind, c.kind);
        EXPECT_EQ(f.root, t.dir / c.root);
        EXPECT_EQ(f.sources, c.sources ? t.dir / "src" : fs::path());
    }
}

TEST(ProgramFiles, WithNoInstallAnywhereTheFilesAreBesideTheBinary) {
    Tree t;
    fs::remove_all(t.dir / "usr");
    const ProgramFiles f = engine::FindProgramFiles(t.dir / "copy/bin", t.layout);
    EXPECT_EQ(f.kind, ProgramFiles::Kind::Beside);
    EXPECT_EQ(f.root, t.dir / "copy");
    EXPECT_TRUE(f.sources.empty());
}

TEST(ProgramFiles, ThisTestRunsFromTheBuildTreeItWasBuiltIn) {
    const ProgramFiles f = engine::FindProgramFiles(engine::ExecutableDir(nullptr));
    EXPECT_EQ(f.kind, ProgramFiles::Kind::BuildTree);
    EXPECT_TRUE(fs::equivalent(f.root, testing_support::BuildDir()));
    EXPECT_TRUE(fs::equivalent(f.sources, testing_support::SourceDir()));
}

}  // namespace
