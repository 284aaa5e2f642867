// The small file layer of the content cache: packaged and writable roots, whole-file reads, and
// writes, deletes and renames that log instead of throwing. Roots are set once at start-up by the
// app (or a test). Main thread only, except where a function says otherwise (the download
// receiver's network thread uses the file operations on its own files).
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class FileUtility {
public:
    static inline const std::string AssetsFolderName = "Assets";

    // Where the game keeps its data unless told otherwise: $XDG_DATA_HOME/shooter, else
    // ~/.local/share/shooter, else shooter-data in the working directory. The game and its tools
    // that read or write that data agree on it through here.
    static std::filesystem::path DefaultDataDir();

    // The packaged content tree and the app's persistent data directory.
    static void SetStreamingAssetsRoot(std::filesystem::path root);
    static void SetPersistentRoot(std::filesystem::path root);

    static std::string GetStreamingAssetsFilePath(std::string_view assetPath);
    static std::string GetWritablePath(std::string_view relativeFilePath);
    static std::string GetPersistentPath();

    // Nothing for an empty path or a missing file; relative paths are under GetWritablePath.
    static std::optional<std::vector<uint8_t>> LoadFile(std::string_view filePath, bool isAbsolutePath);
    static void DeleteFile(std::string_view filePath, bool isAbsolutePath);
    static void CheckFileAndCreateDirWhenNeeded(std::string_view filePath);
    static bool SafeWriteAllBytes(std::string_view outFile, std::span<const uint8_t> outBytes);
    static bool SafeWriteAllText(std::string_view outFile, std::string_view outText);
    // Writes beside the target, flushes it to disk, renames it over the target and flushes the
    // folder: a crash or a power cut at any moment leaves either the old file or the new one,
    // never a torn mix or an empty file. Manifests are saved this way.
    static bool SafeReplaceAllText(std::string_view outFile, std::string_view outText);
    // The same on the writer thread, so the frame never waits for a disk flush. Writes of one
    // file land in the order asked, and a newer text of a file still waiting replaces the older
    // one. Any thread.
    static void ReplaceAllTextInBackground(std::string outFile, std::string outText);
    // Returns once every background write asked for so far has landed. Any thread.
    static void FlushBackgroundWrites();
    // fsync of an open file, and of the folder holding `filePath` (what makes a rename durable).
    static bool SyncFd(int fd);
    static void SyncDirectoryOf(std::string_view filePath);
    static void DeleteDirectory(std::string_view dirPath);
    static bool SafeDeleteFile(std::string_view filePath);
    static bool SafeRenameFile(std::string_view sourceFileName, std::string_view destFileName);
};
