/*
 * Turns the song table or a given list of songs into typed rows and serves them to whichever of
 * two scroll lists is in use. loadSongList builds the rows itself, with a chapter row first;
 * loadSongs takes its caller's songs and sets customRows_ so later changes to the player's songs
 * don't replace them. Both store the rows in _data, pick the scroller and reload it, and the list
 * asks back by index for the row count, sizes and views.
 */
#include "game/song/UISongLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/song/GunMySongs.h"
#include "game/song/GunMySongsHeader.h"
#include "game/song/GunSongChapter.h"
#include "game/song/UISongItem.h"
#include "game/table/GunSongTable.h"

ENGINE_COMPONENT(UISongLayer);

void UISongLayer::Configure(const engine::Props& p) {
    LayerBase::Configure(p);
    demo_songItem = p.String("demo_songItem", demo_songItem);
    demo_chapter = p.String("demo_chapter", demo_chapter);
    demo_over_chapter = p.String("demo_over_chapter", demo_over_chapter);
    demo_mySongsHeader = p.String("demo_mySongsHeader", demo_mySongsHeader);
}

void UISongLayer::Awake() {
    LayerBase::Awake();
    songListContent = FindChild<engine::ScrollList>("songListContent");
    songListOverContent = FindChild<engine::ScrollList>("songListOverContent");
    songListContent->SetDataSource(this);
    songListOverContent->SetDataSource(this);
    scroller = songListContent;
    engine::Time::SetTargetFrameRate(60);
    // The tables are loaded by now: the player's own songs can take their place beside them.
    GunMySongs::Publish();
}

void UISongLayer::OnEnable() {
    LayerBase::OnEnable();
    // Stars and unlock state may have changed while the page was hidden; the first time there is
    // nothing to refresh yet.
    if (enabledOnce_ && scroller) scroller->RefreshActiveCellViews();
    enabledOnce_ = true;
    // A song added or removed shows at once, where the player was in the list.
    mySongsChanged_ = engine::Messages::Subscribe("MySongsChanged", [this](const engine::Message&) {
        // The result's list keeps its order; a list of someone else's rows (the search) is theirs.
        if (IsResultList() || customRows_ || !scroller) return;
        // The position is read before the reload and set after it, as the reload is asked for the
        // start of the list.
        const float at = scroller->scrollPosition();
        BuildRows();
        scroller->ReloadData(0);
        scroller->SetScrollPosition(at);
    });
}

void UISongLayer::OnDisable() {
    mySongsChanged_.Reset();
}

void UISongLayer::loadSongList(const std::string& from) {
    // Set before the reload, because rows read curFrom through their parent to decide which
    // buttons to show.
    curFrom = from;
    customRows_ = false;
    BuildRows();
    scroller->ReloadData(0);

    const int last = GunGameData::LastSongPlayId();
    if (const SongData* song = GunSongTable::Instance()->GetDataBySongId(last)) {
        if (auto* audio = GunAudioScript::getAudioScript())
            audio->TryPlay(last, song->mp3_start, song->mp3_end, {});
    }
}

void UISongLayer::BuildRows() {
    _data.clear();
    std::vector<const SongData*> songs;
    GunSongTable::Instance()->GetSongDatas(songs);
    _data.emplace_back(SongChapterData{});
    // Two table songs and one of the player's own give five rows here: chapter, two songs, header,
    // own song. The header stays even when the player has no songs.
    if (!IsResultList()) {
        for (const SongData* s : songs) _data.emplace_back(s);
        _data.emplace_back(MySongsHeaderData{});
        for (const SongData* s : GunSongTable::Instance()->GetPlayerSongs()) _data.emplace_back(s);
        songListContent->gameObject()->SetActive(true);
        songListOverContent->gameObject()->SetActive(false);
        scroller = songListContent;
    } else {
        // Locked songs first, in table order, to invite the next unlock; then the songs already
        // open, newest first.
        std::vector<const SongData*> sorted;
        // Walking backwards and putting locked songs in front restores their table order while
        // open ones stay reversed: A locked, B open, C locked, D open gives A, C, D, B.
        for (auto it = songs.rbegin(); it != songs.rend(); ++it) {
            if (GunGameData::GetLocalSongData((*it)->id).isUnlock != 1)
                sorted.insert(sorted.begin(), *it);
            else
                sorted.push_back(*it);
        }
        for (const SongData* s : sorted) _data.emplace_back(s);
        songListOverContent->gameObject()->SetActive(true);
        songListContent->gameObject()->SetActive(false);
        scroller = songListOverContent;
    }
}

void UISongLayer::loadSongs(const std::vector<const SongData*>& songs, const std::string& from) {
    curFrom = from;
    customRows_ = true;
    // Only song rows, no chapter or header; an empty vector gives an empty list.
    _data.assign(songs.begin(), songs.end());
    songListContent->gameObject()->SetActive(true);
    songListOverContent->gameObject()->SetActive(false);
    scroller = songListContent;
    scroller->ReloadData(0);
}

int UISongLayer::GetNumberOfCells(engine::ScrollList&) {
    return static_cast<int>(_data.size());
}

float UISongLayer::GetCellViewSize(engine::ScrollList&, int dataIndex) {
    const Row& row = _data[static_cast<size_t>(dataIndex)];
    if (std::holds_alternative<SongChapterData>(row)) return IsResultList() ? kOverChapterSize : kHomeChapterSize;
    if (std::holds_alternative<MySongsHeaderData>(row)) return kMySongsHeaderSize;
    return kSongSize;
}

// Finds the cell's View among its children, or makes one from the template. A cell can be reused
// for different row types, so it may hold a child of more than one kind; those of other types are
// hidden and kept for later. Null if the template can't be loaded or holds no View.
template <class View>
View* UISongLayer::ViewIn(engine::GameObject* cell, const std::string& templatePath) {
    View* found = nullptr;
    for (int i = 0; i < cell->transform()->childCount(); ++i) {
        engine::GameObject* child = cell->transform()->GetChild(i)->gameObject();
        View* view = child->GetComponent<View>();
        child->SetActive(view != nullptr);
        if (view) found = view;
    }
    if (found) return found;
    auto tmpl = engine::Resources::LoadTemplate(templatePath);
    if (!tmpl) return nullptr;
    engine::GameObject* made = engine::Instantiate(tmpl, cell->transform());
    return made ? made->GetComponent<View>() : nullptr;
}

void UISongLayer::SetCellView(engine::ScrollList& list, engine::GameObject* cell, int dataIndex) {
    const Row& row = _data[static_cast<size_t>(dataIndex)];
    if (std::holds_alternative<SongChapterData>(row)) {
        const std::string& path = &list == songListOverContent ? demo_over_chapter : demo_chapter;
        if (auto* chapter = ViewIn<GunSongChapter>(cell, path)) chapter->InitChapter();
        return;
    }
    if (std::holds_alternative<MySongsHeaderData>(row)) {
        ViewIn<GunMySongsHeader>(cell, demo_mySongsHeader);
        return;
    }
    // Just song rows are left here, so std::get finds its type. Index 1 is the first song, right
    // below the chapter row, and gets the effect on the result list.
    if (auto* item = ViewIn<UISongItem>(cell, demo_songItem))
        item->InitData(std::get<const SongData*>(row), this, IsResultList() && dataIndex == 1);
}
