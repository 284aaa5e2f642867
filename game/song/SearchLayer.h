// The main screen's search tab: a box the player types into and, below it, the songs whose title or
// artist holds what was typed (any case, any script), each row as in the song list and working the
// same (play, unlock, preview). Every song shows while the box is empty; a line says so when
// nothing matches. The player's own songs are searched too. The box takes the keyboard when the tab
// opens. A page of the main screen (made once, then shown and hidden). Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/messages/Messages.h"
#include "game/ui/LayerBase.h"

namespace engine {
class GameObject;
class InputField;
}  // namespace engine
class SongData;
class UISongLayer;

class SearchLayer : public LayerBase {
public:
    static inline engine::Ref<SearchLayer> s_instance;

    engine::InputField* inputField = nullptr;
    engine::GameObject* emptyHint = nullptr;
    engine::Ref<UISongLayer> songLayer;

    // The songs of the song table, in its order, then the player's own, whose name or singer holds
    // `query`.
    static std::vector<const SongData*> Find(const std::string& query);
    void Search(const std::string& query);

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    engine::Subscription mySongsChanged_;
};
