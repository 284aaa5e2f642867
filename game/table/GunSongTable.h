// The song table ("songTable") and the built-in tutorial song 1008, which always replaces a file
// row of that id; beside them the player's own songs, found by id like any other but listed
// apart (they are in no chapter and count no stars). A process-wide singleton created on first
// use; main thread only.
#pragma once
#include <memory>
#include <vector>

#include "game/table/GunTableManager.h"
#include "game/table/KeyedRows.h"
#include "game/table/SongData.h"

class GunSongTable : public GunTableManager<SongData, GunSongTable> {
public:
    static constexpr const char* kTableName = "songTable";
    static constexpr int GuideSongId = 1008;

    GunSongTable();

    // The built-in record for GuideSongId, else the file's row; null when absent.
    const SongData* GetDataBySongId(int songId) const;
    int GetSongCount() const { return _songDatas.Count(); }
    // Every row in file order, the built-in guide record in place of a row 1008.
    void GetSongDatas(std::vector<const SongData*>& songDatas) const;

    static const SongData& GuideSong();

    // The player's own songs, in the order they were added (game/song/GunMySongs publishes them).
    // A record handed out stays valid for the process, even once its song is removed: a screen
    // may still hold it.
    void SetPlayerSongs(std::vector<SongData> songs);
    std::vector<const SongData*> GetPlayerSongs() const;

protected:
    void OnItemsLoaded() override;

private:
    KeyedRows<SongData> _songDatas;
    std::vector<std::unique_ptr<SongData>> _playerSongs, _retiredPlayerSongs;
};
