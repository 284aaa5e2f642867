/*
 * Loads what a song needs and then swaps itself for the play scene. Init() starts the loads, each
 * of which adds its share to curProgress when it is done; Update() draws the sum and at 100 starts
 * loadAssets(), which leads to EnterGame(). EnterGame() checks a pending replay, may send a
 * practice's music to the worker and be called again with the result, then closes the layer and
 * makes the scene. A failed load or a refused replay ends in Failed(), which stops the bar and
 * opens the way back.
 */
#include "game/playflow/GameLoadLayer.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/assets/Template.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/Mp3Stream.h"
#include "engine/audio/stretch/TimeStretcher.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/StaticState.h"
#include "engine/core/Time.h"
#include "engine/core/Worker.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/base/GunGlobalFunc.h"
#include "game/base/PoolManager.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunNodeTable.h"
#include "game/play/GunPlayPools.h"
#include "game/replay/GunReplay.h"
#include "game/table/GunSongTable.h"
#include "game/table/SongData.h"
#include "game/ui/GunLayerManager.h"
#include "game/ui/GunTipWindow.h"

ENGINE_COMPONENT(GameLoadLayer);

engine::Ref<GameLoadLayer> GameLoadLayer::s_instance;
std::string GameLoadLayer::s_lastFailure;
namespace {
// The constant exists only for its initialiser, which registers the reset; its value is not read.
[[maybe_unused]] const bool kLastFailureReset =
    engine::OnStaticReset([] { GameLoadLayer::s_lastFailure.clear(); });
}  // namespace

namespace {
constexpr float kBarWidth = 605;
constexpr float kBarHeight = 21;

}  // namespace

void GameLoadLayer::Awake() {
    LayerBase::Awake();
    s_instance = engine::Ref(this);
    progress_front = FindChild<engine::RectTransform>("progress_bg/progress_front");
    text_progress = FindChild<engine::Text>("text_progress");
    _backBtn = FindChild<engine::Button>("_backBtn");
    _backBtn->onClick.AddListener([this] { BackToMain(); });
    // Hidden until ShowBackBtn(), so a load that goes well cannot be left halfway by this button.
    _backBtn->gameObject()->SetActive(false);
    engine::EventSystem::current().multiTouchEnabled = false;
    if (engine::GameObject* pref = GunLayerManager::prefCamera()) pref->SetActive(false);
    if (engine::Canvas* high = GunLayerManager::highCanvas()) high->gameObject()->SetActive(true);
}

void GameLoadLayer::Init(int songId_, const std::string& from_) {
    GunAudioScript* audio = GunAudioScript::getAudioScript();
    audio->ClearAuidoMemory();
    // Emptied before PreLoad() and OnNodeData() fill the play's pools for this song.
    PoolManager::Clear();

    from = from_;
    songId = songId_;
    songData = GunSongTable::Instance()->GetDataBySongId(songId);
    // Progress and isUpdate are set before a load is asked for. An unknown song fails inside this
    // very call, and setting isUpdate after that would start the stopped bar again.
    curProgress = 0;
    isUpdate = true;
    StartRoutine(PreLoad());

    const AnalyticProps json{{"type", "json"}, {"ID", songId}};
    AnalyticDataHelper::Track(EventName::load_begin, json);
    // The callbacks may come after the layer is gone, so they hold this reference and test it
    // instead of using a bare `this`.
    engine::Ref<GameLoadLayer> self(this);
    if (!songData) {
        // A song the table does not know has no beat map to ask for; it fails like a missing one.
        OnNodeData(nullptr, "no song " + std::to_string(songId));
    } else {
        GunNodeTable::Instance()->GetNodeData(songData->configNote,
                                              [self](std::vector<NodeData>* nodes, const std::string& error) {
                                                  if (self) self->OnNodeData(nodes, error);
                                              });
    }

    AnalyticDataHelper::Track(EventName::load_begin, AnalyticProps{{"type", "mp3"}, {"ID", songId}});
    audio->playMusicByDownFile(
        std::to_string(songId), false,
        [self](bool ok, std::string error) {
            if (self) self->OnAudio(ok, error);
        },
        nullptr);
}

// Takes the beat map's result: a list on success, null with the reason in `error` on failure. An
// empty list calls this again with null, so that tracking and the message go through the one
// failure path.
void GameLoadLayer::OnNodeData(std::vector<NodeData>* nodes, const std::string& error) {
    // A beat map with no entries has no end to play to; it fails like a missing one.
    if (nodes && nodes->empty()) {
        // Shown here because the failure path below shows its own tip only for a song the table
        // does not know.
        GunTipWindow::Show("Songs not ready");
        OnNodeData(nullptr, "empty beat map: " + (songData ? songData->configNote : std::to_string(songId)));
        return;
    }
    if (nodes) {
        AnalyticDataHelper::Track(EventName::load_success, AnalyticProps{{"type", "json"}, {"ID", songId}});
        // A pointer to the list, not a copy: the list must stay valid until EnterGame() hands it
        // to the scene.
        _nodeDatas = nodes;
        // The pools grow to what this beat map can have out at once, so no template is built
        // during the play.
        GunPlayPools::FillPools(
            GunPlayPools::Plan(*nodes, songData ? songData->diamond : 0, songData ? songData->bpm : 0));
        curProgress += 40;
        return;
    }
    AnalyticDataHelper::Track(EventName::load_fail,
                              AnalyticProps{{"type", "json"}, {"ID", songId}, {"error_code", error}});
    // The beat-map loader has already shown "Songs not ready" for a file it could not read; a
    // song missing from the table reaches here without it.
    if (!songData) GunTipWindow::Show("Songs not ready");
    Failed("beat map", error);
}

// The common end of every failure. A pending replay or practice is dropped so that it does not
// attach itself to the next song entered. If two loads fail, s_lastFailure keeps the later one.
void GameLoadLayer::Failed(const std::string& what, const std::string& error) {
    GunGameScene::pendingWatch = nullptr;
    GunGameScene::pendingPractice.reset();
    s_lastFailure =
        "song " + std::to_string(songId) + ": the " + what + " could not be loaded (" + error + ")";
    engine::Log::Error("GameLoadLayer: " + s_lastFailure);
    // The bar stops where it is and says why, and the way back is offered at once.
    isUpdate = false;
    // Stays on the bar because Update() writes the percentage only while isUpdate is set.
    text_progress->text = GunLanguagesTable::Instance()->Name("Songs not ready");
    ShowBackBtn();
}

void GameLoadLayer::OnAudio(bool ok, const std::string& error) {
    if (ok) {
        AnalyticDataHelper::Track(EventName::load_success, AnalyticProps{{"type", "mp3"}, {"ID", songId}});
        // Loading starts the song; it waits silent until the player taps start.
        GunAudioScript::getAudioScript()->pauseMusic();
        curProgress += 30;
        return;
    }
    AnalyticDataHelper::Track(EventName::load_fail,
                              AnalyticProps{{"type", "mp3"}, {"ID", songId}, {"error_code", error}});
    // Without its audio the bar would never fill; leave the way a missing beat map does.
    GunTipWindow::Show("Songs not ready");
    Failed("song audio", error);
}

// Its share comes a second after the base pools are filled, which also sets the shortest loading
// time: with both other loads done the bar still waits at 40 + 30 = 70.
engine::Routine GameLoadLayer::PreLoad() {
    GunPlayPools::FillPools(GunPlayPools::Base());
    co_await engine::Seconds(1);
    curProgress += 30;
}

void GameLoadLayer::Update() {
    if (!isUpdate) return;
    // Clearing isUpdate stops the following frames, but this one runs on, so the full bar is drawn
    // and the entry is scheduled.
    if (curProgress >= 100) {
        curProgress = 100;
        isUpdate = false;
    }
    text_progress->text = engine::text::Format("loading..{0}%", curProgress);
    // curProgress is a float, so the division keeps its fraction: 70 gives 0.7 * 605 = 423.5 wide.
    progress_front->SetSizeDelta({curProgress / 100 * kBarWidth, kBarHeight});
    if (curProgress >= 100 && !_isEnterScheduled) {
        _isEnterScheduled = true;
        StartRoutine(loadAssets());
    }
}

engine::Routine GameLoadLayer::loadAssets() {
    co_await engine::Seconds(1);
    EnterGame();
}

// Runs once from loadAssets(), and a second time from the worker's callback when the music had to
// be stretched. Everything above Close() must therefore bear being run twice.
void GameLoadLayer::EnterGame() {
    // A replay is watched only over the beat map it was played on.
    if (GunGameScene::pendingWatch && _nodeDatas) {
        const std::string name = songData ? songData->name : std::string();
        if (auto reason =
                WhyNotWatchable(*GunGameScene::pendingWatch, songData ? &name : nullptr, _nodeDatas)) {
            GunGameScene::pendingWatch = nullptr;
            GunTipWindow::Show(GunLanguagesTable::Instance()->Name("replay_outdated"));
            // The layer is still open at this point, so the message and the back button have a
            // place to show.
            Failed("replay", *reason);
            return;
        }
    }
    // Practice below full speed plays the music stretched to the speed, its pitch kept: done on
    // the worker, then the play is made.
    if (GunGameScene::pendingPractice && GunGameScene::pendingPractice->speed < 1 && !_stretched) {
        auto* audio = GunAudioScript::getAudioScript();
        std::shared_ptr<const engine::AudioClip> clip =
            audio && audio->m_musicPlayer ? audio->m_musicPlayer->clip() : nullptr;
        if (clip) {
            // Set before the job starts. The practice is still pending with the same speed on the
            // second pass, so without this flag the music would be stretched again and the play
            // never made.
            _stretched = true;
            const double speed = GunGameScene::pendingPractice->speed;
            engine::Ref<GameLoadLayer> self(this);
            // The job uses only the clip and speed it captured, nothing of the layer; the shared
            // pointer keeps the clip alive even if the player lets go of it meanwhile.
            engine::Worker::Instance().Run<std::shared_ptr<const engine::AudioClip>>(
                [clip, speed] {
                    // A song streamed from its MP3 is decoded whole for the stretcher first.
                    std::shared_ptr<const engine::AudioClip> pcm = clip;
                    if (clip->streamed() && clip->mp3()) {
                        std::string error;
                        const auto& bytes = clip->mp3()->bytes;
                        pcm = engine::AudioClip::DecodeMp3(
                            std::span<const uint8_t>(bytes.data(), bytes.size()), clip->name(), &error);
                    }
                    return pcm ? std::shared_ptr<const engine::AudioClip>(
                                     engine::TimeStretcher::Stretch(*pcm, speed))
                               : clip;
                },
                [self](std::shared_ptr<const engine::AudioClip> slow) {
                    if (!self) return;
                    auto* a = GunAudioScript::getAudioScript();
                    if (slow && a && a->m_musicPlayer) {
                        a->m_musicPlayer->SetClip(slow);
                        // Paused again after the swap, so that the stretched clip waits for the
                        // start as the first one did.
                        a->pauseMusic();
                    }
                    self->EnterGame();
                });
            return;
        }
    }
    // songId, from and _nodeDatas are still read after this call, so closing must not destroy the
    // layer before this function returns.
    Close();
    auto tmpl = engine::Resources::LoadTemplate("Prefabs/Scene/Scene1");
    engine::GameObject* sceneObj = tmpl ? engine::Instantiate(tmpl) : nullptr;
    GunGameScene* scene = sceneObj ? sceneObj->GetComponent<GunGameScene>() : nullptr;
    if (!scene || !_nodeDatas) {
        engine::Log::Error("GameLoadLayer: the play scene Prefabs/Scene/Scene1 could not be made");
        // This layer is already closed, so without the main screen the player would be left with
        // nothing to act on.
        GunLayerManager::ShowLayer(GunConsts::Layer::GunMainLayer);
        return;
    }
    scene->Init(songId, *_nodeDatas, from);
}

void GameLoadLayer::ShowBackBtn() {
    // Keeps a second failure from starting a second countdown.
    if (_isBackScheduled) return;
    _isBackScheduled = true;
    _backBtn->gameObject()->SetActive(true);
    StartRoutine(BackAfterDelay());
}

engine::Routine GameLoadLayer::BackAfterDelay() {
    co_await engine::Seconds(5);
    BackToMain();
}

// Reached by the button and by the countdown, whichever comes first.
void GameLoadLayer::BackToMain() {
    if (!s_instance) return;
    isUpdate = false;
    Close();
    GunLayerManager::ShowLayer(GunConsts::Layer::GunMainLayer);
    // Drops what was pooled for a play that will not start.
    PoolManager::Clear();
    GunGlobalFunc::HideBanner();
}

void GameLoadLayer::OnDestroy() {
    // The routines and the click listener use this object directly, so both must be gone before it
    // is.
    StopAllRoutines();
    _backBtn->onClick.RemoveAllListeners();
    LayerBase::OnDestroy();
}
