// The song loading screen: fetches the beat map (40), the song audio (30) and fills the play's
// object pools (30), then starts the play scene a second after the bar reaches 100. A failed
// beat map or audio says so on the bar, shows the back button and sends the player back to the
// main screen 5 s later.
// Opened by GunGlobalFunc::EnterGame, closes itself. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "game/beatmap/NodeData.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class RectTransform;
class Text;
}  // namespace engine
class SongData;

class GameLoadLayer : public LayerBase {
public:
    static engine::Ref<GameLoadLayer> s_instance;
    // Why the last song that could not be loaded failed (empty until one fails): what a headless
    // run reports when it exits.
    static std::string s_lastFailure;

    void Init(int songId, const std::string& from);
    // Shows the back button and goes back to the main screen after 5 s (once, however many
    // loads failed).
    void ShowBackBtn();
    void BackToMain();

    float curProgress = 0;
    bool isUpdate = false;
    int songId = 0;
    const SongData* songData = nullptr;
    std::string from;

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void OnNodeData(std::vector<NodeData>* nodes, const std::string& error);
    void OnAudio(bool ok, const std::string& error);
    engine::Routine PreLoad();
    engine::Routine loadAssets();
    engine::Routine BackAfterDelay();
    void EnterGame();
    void Failed(const std::string& what, const std::string& error);

    engine::RectTransform* progress_front = nullptr;
    engine::Text* text_progress = nullptr;
    engine::Button* _backBtn = nullptr;
    std::vector<NodeData>* _nodeDatas = nullptr;  // the beat-map table's list, handed to the play
    bool _isEnterScheduled = false;
    bool _stretched = false;  // a practice's music was stretched for it
    bool _isBackScheduled = false;
};
