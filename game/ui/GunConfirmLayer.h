// A question before an action that cannot be taken back (removing a song of one's own, paying
// diamonds, leaving chests with keys unused): the question, Cancel and the action's own button,
// over everything on "Canvas_High" ("Prefabs/Layers/GunConfirmLayer"). The action runs only on
// its button; Cancel, the back key and a new question close it without acting. At most one at a
// time. Owned by its GameObject. Main thread only.
#pragma once
#include <functional>
#include <string>

#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class GunConfirmLayer : public LayerBase {
public:
    static inline engine::Ref<GunConfirmLayer> s_instance;
    // Asks `question` (already in the player's language) with `confirm` on the action's button;
    // `onConfirm` runs after the question has closed. A question already open is cancelled first.
    // Null without a canvas or template (the action is then not taken).
    static GunConfirmLayer* Ask(const std::string& question, const std::string& confirm,
                                std::function<void()> onConfirm, std::function<void()> onCancel = {});
    void Confirm();
    void Cancel();
    // Not a screen of the layer manager: closing it changes none of the manager's state.
    void Close() override;

    engine::Text* txt_question = nullptr;
    engine::Text* txt_confirm = nullptr;
    engine::Button* btn_ok = nullptr;
    engine::Button* btn_cancel = nullptr;

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    std::function<void()> onConfirm_, onCancel_;
    bool answered_ = false;
};
