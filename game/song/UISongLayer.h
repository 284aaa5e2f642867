// The song list: the main screen's home page and the list inside the result screen. A recycling
// list whose first row is the chapter card and whose other rows are songs, in table order at home
// and locked-first on the result screen; at home the player's own songs follow under their
// "My songs" header, which also shows how an import goes. Made by its host screen as a child page, owned by its
// object. Main thread only.
#pragma once
#include <string>
#include <variant>
#include <vector>

#include "engine/messages/Messages.h"
#include "engine/ui/ScrollList.h"
#include "game/ui/LayerBase.h"

class SongData;

// The chapter card's place in the row list.
struct SongChapterData {};
// The "My songs" header's place.
struct MySongsHeaderData {};

class UISongLayer : public LayerBase, public engine::IScrollListDataSource {
public:
    using Row = std::variant<SongChapterData, const SongData*, MySongsHeaderData>;

    // Row templates, by resource path (the template may set them).
    std::string demo_songItem = "Prefabs/Items/UISongItem";
    std::string demo_chapter = "Prefabs/Items/GunSongChapter";
    std::string demo_over_chapter = "Prefabs/Items/GunSongOverChapter";
    std::string demo_mySongsHeader = "Prefabs/Items/GunMySongsHeader";
    engine::ScrollList* songListContent = nullptr;
    engine::ScrollList* songListOverContent = nullptr;
    std::string curFrom;
    std::vector<Row> _data;
    engine::ScrollList* scroller = nullptr;

    static constexpr float kHomeChapterSize = 408;
    static constexpr float kOverChapterSize = 107;
    static constexpr float kSongSize = 161;
    static constexpr float kMySongsHeaderSize = 150;

    void loadSongList(const std::string& from);
    // Only `songs`, in their order, without the chapter card and without a preview starting (the
    // search's results); rows as in the list.
    void loadSongs(const std::vector<const SongData*>& songs, const std::string& from);
    // Rows redraw themselves whenever the list refreshes them; nothing to do per song.
    void updateSongItem(int songId) { (void)songId; }

    int GetNumberOfCells(engine::ScrollList& list) override;
    float GetCellViewSize(engine::ScrollList& list, int dataIndex) override;
    void SetCellView(engine::ScrollList& list, engine::GameObject* cell, int dataIndex) override;

    bool IsResultList() const { return curFrom == "settlement_play"; }

protected:
    void Configure(const engine::Props& props) override;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    void BuildRows();
    // A cell holds at most one view of each row kind, made on first need from its template;
    // the other kind's view is hidden while this one shows.
    template <class View>
    View* ViewIn(engine::GameObject* cell, const std::string& templatePath);
    bool enabledOnce_ = false;
    bool customRows_ = false;  // rows given by loadSongs, not built from the tables
    engine::Subscription mySongsChanged_;
};
