// One game per data directory: while one holds the directory, a second is refused with a message
// that names the directory; once the first is gone, the next one gets in.
#include "engine/platform/DataDirLock.h"

#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/Harness.h"

using engine::platform::DataDirLock;
using testing_support::TempDir;

TEST(DataDirLock, ASecondGameOnTheSameDirectoryIsRefusedUntilTheFirstIsGone) {
    TempDir dir;
    std::string why;
    auto first = DataDirLock::Acquire(dir.path(), &why);
    ASSERT_TRUE(first) << why;
    EXPECT_EQ(first->file(), dir / "shooter.lock");

    // Another process, as a second game would be.
    const pid_t pid = fork();
    if (pid == 0) {
        std::string childWhy;
        auto second = DataDirLock::Acquire(dir.path(), &childWhy);
        const bool named = childWhy.find("already running on the data directory " + dir.path().string()) !=
                           std::string::npos;
        _exit(!second && named ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the second game was not refused clearly";

    first.reset();
    EXPECT_TRUE(DataDirLock::Acquire(dir.path(), &why)) << why;
}

TEST(DataDirLock, ADirectoryThatCannotHoldTheLockIsNamed) {
    TempDir dir;
    std::string why;
    EXPECT_FALSE(DataDirLock::Acquire(dir / "missing", &why));
    EXPECT_NE(why.find((dir / "missing").string()), std::string::npos) << why;
}
