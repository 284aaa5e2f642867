/*
 * Filters songs by name or singer and hands the matches to a UISongLayer nested under the results
 * node. Awake sets up the nested list and runs the first search; after that typing, or a
 * MySongsChanged message while the page is enabled, runs Search again, which works out the full
 * result each time.
 */
#include "game/song/SearchLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/messages/Messages.h"
#include "engine/text/CaseFold.h"
#include "engine/ui/InputField.h"
#include "game/song/UISongLayer.h"
#include "game/table/GunSongTable.h"
#include "game/table/SongData.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(SearchLayer);

std::vector<const SongData*> SearchLayer::Find(const std::string& query) {
    std::vector<const SongData*> songs, found;
    GunSongTable::Instance()->GetSongDatas(songs);
    for (const SongData* own : GunSongTable::Instance()->GetPlayerSongs()) songs.push_back(own);
    // A song that matches by both name and singer is still added once.
    for (const SongData* s : songs)
        if (engine::text::ContainsFolded(s->name, query) || engine::text::ContainsFolded(s->singer, query))
            found.push_back(s);
    return found;
}

void SearchLayer::Awake() {
    LayerBase::Awake();
    s_instance = engine::Ref(this);
    inputField = FindChild<engine::InputField>("inputField");
    emptyHint = FindChild<engine::GameObject>("emptyHint");
    auto* results = FindChild<engine::Transform>("results");
    songLayer = engine::Ref(
        dynamic_cast<UISongLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::UISongLayer, results)));
    inputField->onValueChanged.AddListener([this](const std::string& query) { Search(query); });
    Search(inputField->text());
}

void SearchLayer::OnEnable() {
    LayerBase::OnEnable();
    // A player who opens the search means to type.
    if (inputField) inputField->ActivateInputField();
    // A song the player adds or removes meanwhile is found, or gone, at once.
    mySongsChanged_ = engine::Messages::Subscribe("MySongsChanged", [this](const engine::Message&) {
        if (inputField) Search(inputField->text());
    });
}

void SearchLayer::OnDisable() {
    mySongsChanged_.Reset();
}

void SearchLayer::OnDestroy() {
    // Clears the shared reference only if it still names this page, so an older page going away
    // can't wipe a newer one's.
    if (s_instance.get() == this) s_instance.reset();
    LayerBase::OnDestroy();
}

void SearchLayer::Search(const std::string& query) {
    const std::vector<const SongData*> found = Find(query);
    if (songLayer) songLayer->loadSongs(found, "search");
    // Set even without a list, and hidden again as soon as one song matches.
    emptyHint->SetActive(found.empty());
}
