// The persistent store behind the player's profile: typed values, persistence across reopen, and
// no lost or torn value when the process is killed in the middle of writing.
#include <csignal>
#include <random>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

#include "engine/store/SettingsStore.h"
#include "tests/support/Harness.h"

using namespace engine;
using testing_support::TempDir;

TEST(SettingsStore, ValuesKeepTheirTypeAndAWrongTypeReadsTheFallback) {
    auto s = SettingsStore::OpenInMemory();
    s->SetInt("KetCount", 3);
    s->SetFloat("MusicVolume", 0.25f);
    s->SetString("FirstPlayDate", "3/15/2026");
    EXPECT_EQ(s->GetInt("KetCount"), 3);
    EXPECT_FLOAT_EQ(s->GetFloat("MusicVolume", 1), 0.25f);
    EXPECT_EQ(s->GetString("FirstPlayDate"), "3/15/2026");
    EXPECT_EQ(s->GetInt("MusicVolume", -1), -1);
    EXPECT_EQ(s->GetString("KetCount", "none"), "none");
    EXPECT_FLOAT_EQ(s->GetFloat("FirstPlayDate", 9), 9);
    EXPECT_EQ(s->GetInt("missing", 42), 42);
    s->SetString("KetCount", "now text");  // a key may change type
    EXPECT_EQ(s->GetString("KetCount"), "now text");
    EXPECT_TRUE(s->HasKey("KetCount"));
    s->DeleteKey("KetCount");
    EXPECT_FALSE(s->HasKey("KetCount"));
}

TEST(SettingsStore, ValuesSurviveReopenAndUnicodeKeysAndTexts) {
    TempDir dir;
    const auto file = dir / "settings.sqlite";
    {
        auto s = SettingsStore::Open(file);
        s->SetString("12", "12_1_3_900");
        s->SetString("名字", "العربية ✓");
        s->SetFloat("f", -1.5e-7f);
        s->SetInt("big", 2147483647);
    }
    auto s = SettingsStore::Open(file);
    EXPECT_EQ(s->GetString("12"), "12_1_3_900");
    EXPECT_EQ(s->GetString("名字"), "العربية ✓");
    EXPECT_FLOAT_EQ(s->GetFloat("f"), -1.5e-7f);
    EXPECT_EQ(s->GetInt("big"), 2147483647);
}

TEST(SettingsStore, OpeningSomethingThatIsNotAStoreIsAClearError) {
    TempDir dir;
    testing_support::WriteFile(dir / "settings.sqlite", std::string(4096, 'x'));
    EXPECT_THROW(
        {
            auto s = SettingsStore::Open(dir / "settings.sqlite");
            s->GetInt("a");
        },
        std::runtime_error);
    EXPECT_THROW(SettingsStore::Open(dir / "no" / "such" / "\0dir"), std::runtime_error);
}

// A child writes an increasing counter under several keys as fast as it can and tells the parent
// after each round; the parent kills it at a random moment. Every key must then hold the last
// round reported or the one in flight, never an older or a torn value.
TEST(SettingsStore, KilledWriterLosesNothingThatWasCommitted) {
    constexpr int kKeys = 5;
    std::mt19937 rng(std::random_device{}());
    for (int attempt = 0; attempt < 3; ++attempt) {
        TempDir dir;
        const auto file = dir / "settings.sqlite";
        int fds[2];
        ASSERT_EQ(pipe(fds), 0);
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(fds[0]);
            auto s = SettingsStore::Open(file);
            for (int i = 1;; ++i) {
                for (int k = 0; k < kKeys; ++k) s->SetInt("counter" + std::to_string(k), i);
                s->SetString("text", "round " + std::to_string(i));
                if (write(fds[1], &i, sizeof i) != sizeof i) _exit(1);
            }
        }
        close(fds[1]);
        std::this_thread::sleep_for(std::chrono::milliseconds(50 + rng() % 250));
        kill(pid, SIGKILL);
        int last = 0, v;
        while (read(fds[0], &v, sizeof v) == sizeof v) last = v;
        close(fds[0]);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status));
        ASSERT_GT(last, 0) << "the writer never got going";

        auto s = SettingsStore::Open(file);
        int previous = s->GetInt("counter0", -1);
        EXPECT_TRUE(previous == last || previous == last + 1) << previous << " vs " << last;
        for (int k = 1; k < kKeys; ++k) {
            const int value = s->GetInt("counter" + std::to_string(k), -1);
            EXPECT_TRUE(value == previous || value == previous - 1) << "key " << k << ": " << value;
            EXPECT_GE(value, last);
            previous = value;
        }
        const std::string text = s->GetString("text");
        EXPECT_TRUE(text == "round " + std::to_string(last) || text == "round " + std::to_string(last + 1)) << text;
    }
}
