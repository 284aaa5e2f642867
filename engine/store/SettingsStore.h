// The persistent key → value store behind the player's profile: int, float and string values
// under string keys, in an SQLite file (WAL journal, synchronous NORMAL). Every set is one
// autocommit write, so a value is safe the moment Set returns, even if the process is killed.
// WAL checkpoints run on a worker thread with its own connection, never inside a set, so a set
// never stalls a frame. A get of a key stored with another type answers the fallback.
// `Current()` is the store the game uses; the app opens it in the data directory. Main thread only.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class SettingsStore {
public:
    // Opens (creating if needed) the store file. Throws std::runtime_error when it cannot.
    static std::unique_ptr<SettingsStore> Open(const std::filesystem::path& file);
    // A store that lives only in memory, for tests that ask for one.
    static std::unique_ptr<SettingsStore> OpenInMemory();
    ~SettingsStore();

    // The process-wide store. Until one is installed a fresh in-memory store serves (and says so in
    // the log), so nothing crashes before the app has set up its data directory.
    static SettingsStore& Current();
    static void SetCurrent(std::unique_ptr<SettingsStore> store);

    int GetInt(std::string_view key, int fallback = 0);
    float GetFloat(std::string_view key, float fallback = 0);
    std::string GetString(std::string_view key, std::string_view fallback = {});
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    bool HasKey(std::string_view key);
    void DeleteKey(std::string_view key);

    // Copies the write-ahead log into the database now (a quiet moment, such as between songs).
    void Checkpoint();
    const std::filesystem::path& file() const;

private:
    struct Impl;
    explicit SettingsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
