/*
 * Finds songs by id in three sources, in this order: the built-in guide record, the rows of the
 * loaded table, then the player's own songs. The index holds pointers into mItemArray, so it has
 * to be refilled after each load. Player songs live in separate heap records, which keeps their
 * addresses stable while the list around them is replaced.
 */
#include "game/table/GunSongTable.h"

#include <algorithm>

namespace {
SongData MakeGuideSong() {
    SongData s;
    s.id = GunSongTable::GuideSongId;
    s.name = "First Light";
    s.singer = "Shooter Academy";
    s.difficluty = 1;
    s.unlockType = 0;
    s.unlockNum = 0;
    s.isLocal = 0;
    s.tag = 1;
    s.configNote = "1008";
    s.speed = 6.0f;
    s.hp = 3;
    s.mp3_start = 0.0f;
    s.mp3_end = 15.0f;
    s.diamond = 3;
    s.bpm = 192;
    return s;
}
}  // namespace

const SongData& GunSongTable::GuideSong() {
    static const SongData guide = MakeGuideSong();
    return guide;
}

GunSongTable::GunSongTable() {
    OnItemsLoaded();
}

void GunSongTable::OnItemsLoaded() {
    _songDatas.Clear();
    for (const SongData& row : mItemArray) _songDatas.Set(row.id, &row);
}

const SongData* GunSongTable::GetDataBySongId(int songId) const {
    if (songId == GuideSongId) return &GuideSong();
    if (const SongData* row = _songDatas.Find(songId)) return row;
    for (const auto& own : _playerSongs)
        if (own->id == songId) return own.get();
    return nullptr;
}

void GunSongTable::SetPlayerSongs(std::vector<SongData> songs) {
    std::vector<std::unique_ptr<SongData>> now;
    for (SongData& s : songs) {
        // Entries already moved into `now` are null, hence the check; a second song with the same
        // id in one call therefore gets a record of its own.
        auto same = std::find_if(_playerSongs.begin(), _playerSongs.end(),
                                 [&](const auto& old) { return old && old->id == s.id; });
        // Overwriting the record in place keeps its address, so a holder of the pointer sees the
        // new values.
        if (same != _playerSongs.end()) {
            **same = std::move(s);
            now.push_back(std::move(*same));
        } else {
            now.push_back(std::make_unique<SongData>(std::move(s)));
        }
    }
    // What is still non-null was not in the new list; it is kept rather than freed, but lookups no
    // longer reach it.
    for (auto& gone : _playerSongs)
        if (gone) _retiredPlayerSongs.push_back(std::move(gone));
    _playerSongs = std::move(now);
}

std::vector<const SongData*> GunSongTable::GetPlayerSongs() const {
    std::vector<const SongData*> out;
    for (const auto& s : _playerSongs) out.push_back(s.get());
    return out;
}

void GunSongTable::GetSongDatas(std::vector<const SongData*>& songDatas) const {
    songDatas.clear();
    for (const auto& [id, row] : _songDatas) songDatas.push_back(id == GuideSongId ? &GuideSong() : row);
}
