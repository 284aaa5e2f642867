// The game's single entry to content. This first form holds the in-memory text cache of the
// configuration tables under their stored (MD5) names and the synchronous table lookup the table
// parser uses; the content system that fills it at boot and the song and beat-map loads are built
// on top of it. A persistent singleton; main thread only.
#pragma once
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "game/platform/MonoSingleton.h"

class GunResourceManager : public MonoSingleton<GunResourceManager> {
public:
    // Deciphered texts by stored path ("Tables/<md5 of name.txt>", "Notes/<md5 of name.json>").
    std::map<std::string, std::string> loadedTexts;

    // A loaded table text: ".txt" is appended when missing and the last path element replaced by
    // its MD5, so "Tables/songTable" and "Tables/songTable.txt" find the same text. Nothing when
    // the table was not loaded.
    std::optional<std::string> LoadText(std::string_view file) const;

    // "a/b/name.ext" → "a/b/<md5 of name.ext>": how a logical content name is stored.
    static std::string StoredName(std::string_view file);

    // Puts every plain "<name>.txt" table of `folder` into the cache under its stored name, as the
    // boot's configuration load would after deciphering. Serves tests and tools that work on the
    // content sources directly; returns the number of tables read.
    int LoadPlainTables(const std::filesystem::path& folder);
};
