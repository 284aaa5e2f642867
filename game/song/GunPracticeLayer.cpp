/*
 * Lets the player pick a section, a speed and looping, then starts the song with them. Open shows
 * the layer and Init asks for the song's notes, whose callback fills the sections. Each control
 * changes a field and calls Refresh, which redraws the panel from the fields. OnStart packs them
 * into the pending practice and enters the game.
 */
#include "game/song/GunPracticeLayer.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunNodeTable.h"
#include "game/settings/GunSetLayer.h"
#include "game/table/GunSongTable.h"
#include "game/table/SongData.h"
#include "game/ui/GunLayerManager.h"

ENGINE_COMPONENT(GunPracticeLayer);

namespace {
void ButtonSound() {
    if (auto* a = GunAudioScript::getAudioScript()) a->playSound_btn();
}
}  // namespace

// Null when the layer shown is not of this type. Init writes to the texts that Awake finds, so
// Awake must have run by the time ShowLayer returns.
GunPracticeLayer* GunPracticeLayer::Open(int songId) {
    auto* layer =
        dynamic_cast<GunPracticeLayer*>(GunLayerManager::ShowLayer(GunConsts::Layer::GunPracticeLayer));
    if (layer) layer->Init(songId);
    return layer;
}

void GunPracticeLayer::Awake() {
    LayerBase::Awake();
    text_song = FindChild<engine::Text>("panel/text_song");
    text_section = FindChild<engine::Text>("panel/text_section");
    speedSlider = FindChild<engine::Slider>("panel/speedRow/slider");
    speedValue = FindChild<engine::Text>("panel/speedRow/value");
    btn_loop = FindChild<engine::Button>("panel/btn_loop");
    btn_start = FindChild<engine::Button>("panel/btn_start");
    FindChild<engine::Button>("panel/btn_prev")->onClick.AddListener([this] { Step(-1); });
    FindChild<engine::Button>("panel/btn_next")->onClick.AddListener([this] { Step(1); });
    // Steps of 5 %: the speeds a player compares, and what the label says.
    speedSlider->onValueChanged.AddListener([this](float v) {
        // 0.87 gives 17.4, rounded to 17, so 0.85. With speed_ at 0.85, a nudge to 0.86 also
        // rounds to 0.85 and is pushed on to 0.90.
        float step = std::round(v * 20.f) / 20.f;
        // A nudge smaller than a step (a key on the focused slider) still moves it one.
        if (step == speed_ && v != speed_) step = speed_ + (v > speed_ ? 0.05f : -0.05f);
        // The push can overshoot: from 1 it gives 1.05, which the clamp brings back.
        speed_ = std::clamp(step, 0.5f, 1.f);
        Refresh();
    });
    btn_loop->onClick.AddListener([this] {
        ButtonSound();
        loop_ = !loop_;
        Refresh();
    });
    btn_start->onClick.AddListener([this] { OnStart(); });
    FindChild<engine::Button>("panel/btn_close")->onClick.AddListener([this] {
        ButtonSound();
        Close();
    });
    // The handler captures this, so OnDestroy drops the subscription before the layer goes.
    languageSub_ =
        engine::Messages::Subscribe("RefreshLanguage", [this](const engine::Message&) { Refresh(); });
}

void GunPracticeLayer::OnDestroy() {
    languageSub_.Reset();
    LayerBase::OnDestroy();
}

// Clearing the sections first makes Refresh show "..." and disable Start until the notes arrive;
// for a song missing from the table it stays so. Speed and loop keep their values.
void GunPracticeLayer::Init(int songId) {
    songId_ = songId;
    const SongData* song = GunSongTable::Instance()->GetDataBySongId(songId);
    text_song->SetText(song ? song->name : std::string());
    sections_.clear();
    section_ = 0;
    Refresh();
    if (!song) return;
    engine::Ref<GunPracticeLayer> self(this);
    GunNodeTable::Instance()->GetNodeData(song->configNote,
                                          [self](std::vector<NodeData>* nodes, const std::string&) {
                                              // The notes may come after the layer has gone, so
                                              // the Ref is tested before any field is touched.
                                              if (!self || !nodes || nodes->empty()) return;
                                              self->sections_ = GunGameScene::Sections(*nodes);
                                              self->end_ = nodes->back().time;
                                              self->Refresh();
                                          });
}

void GunPracticeLayer::Step(int by) {
    if (sections_.empty()) return;
    ButtonSound();
    const int n = static_cast<int>(sections_.size());
    // Wraps both ways. C++ keeps the sign in %, so with n = 5, stepping back from 0 gives -1, then
    // 4 once n is added.
    section_ = ((section_ + by) % n + n) % n;
    Refresh();
}

void GunPracticeLayer::Refresh() {
    const int n = static_cast<int>(sections_.size());
    if (n == 0) {
        text_section->SetText("...");
    } else {
        // Whole seconds, fraction dropped: 83.7 becomes 83 and reads 1:23.
        const int at = static_cast<int>(sections_[static_cast<size_t>(section_)]);
        text_section->SetText(engine::text::Format("{0}/{1}  {2}:{3:D2}", section_ + 1, n, at / 60, at % 60));
    }
    btn_start->interactable = n > 0;
    // Set without notifying, or the slider's listener would call Refresh again.
    speedSlider->SetValueWithoutNotify(speed_);
    speedValue->SetText(engine::text::Format("{0}%", static_cast<int>(std::lround(speed_ * 100))));
    GunSetLayer::ShowSwitch(btn_loop, loop_);
}

void GunPracticeLayer::OnStart() {
    if (sections_.empty()) return;
    ButtonSound();
    const size_t i = static_cast<size_t>(section_);
    GunPractice practice;
    practice.from = sections_[i];
    // A section ends where the next begins, the last one at the final note. With starts 0, 30, 62
    // and end_ 90, index 1 plays 30 to 62 and index 2 plays 62 to 90.
    practice.to = i + 1 < sections_.size() ? sections_[i + 1] : end_;
    practice.speed = speed_;
    practice.loop = loop_;
    GunGameScene::pendingPractice = practice;
    // Copied before Close, so nothing after it reads the layer's fields.
    const int id = songId_;
    Close();
    GunGlobalFunc::EnterGame(id, "practice");
}
