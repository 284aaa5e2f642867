// The game in a real window under Xvfb, a 1280 x 720 landscape one on a 1920 x 1080 desktop with a
// window manager, its frames paced by real time and its sound through SDL's device, played as a
// person would: by the keyboard (keys through the X server's own input path) or by a gamepad
// (SDL's virtual one), from the main screen through the menus to a song's result, never touching
// the mouse; and the merge board's guns picked up and dropped the same two ways. And a play when
// the player switches to another program: it holds on the pause screen with the music silent in
// the mixed sound SDL writes out, and goes on only from there.
#include <SDL.h>

#include <X11/keysym.h>

#include <cmath>
#include <fstream>

#include "engine/audio/AudioSystem.h"
#include "engine/autoplay/AutoplayBot.h"
#include "engine/core/Clock.h"
#include "engine/input/Input.h"
#include "engine/sdl/Frontend.h"
#include "engine/sdl/SdlAudioDevice.h"
#include "engine/ui/Button.h"
#include "engine/ui/Focus.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Selectable.h"
#include "game/audio/GunAudioScript.h"
#include "game/composition/GunCompositionItem.h"
#include "game/composition/GunCompositionLayer.h"
#include "game/data/GunGameData.h"
#include "game/play/GunGameScene.h"
#include "game/play/GunGameUILayer.h"
#include "game/playflow/GameOverLayer.h"
#include "game/playflow/GameReliveLayer.h"
#include "game/playflow/GunAutoplaySource.h"
#include "game/song/UISongItem.h"
#include "game/song/UISongLayer.h"
#include "game/table/SongData.h"
#include "game/ui/GunBackKey.h"
#include "tests/e2e/HomeList.h"
#include "tests/game/boot/PackedGame.h"
#include "tests/support/XDisplay.h"

using namespace testing_support;
using Direction = engine::Focus::Direction;

// SDL's connection to the session bus (input methods, the screen saver) is libdbus's to free,
// and it never does.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

constexpr int kSong = 1;  // packaged with the game: no download on the way

class WindowedRunTest : public packed_test::PackedGameTest {
protected:
    void SetUp() override {
        PackedGameTest::SetUp();
        // Lead-ins, ads and the window's own timing run on the real clock here.
        engine::Clock::UseSystem();
        std::string error;
        x_ = XDisplay::Start(1920, 1080, &error);
        ASSERT_TRUE(x_) << error;
        setenv("SDL_VIDEODRIVER", "x11", 1);
        GunGameData::IsGuide(0);            // a profile past the tutorial
        GunGameData::GameSceneEnterCnt(5);  // and past the day's skin offer
    }
    void TearDown() override {
        if (bot_) engine::DestroyImmediate(bot_->gameObject());
        engine::AudioSystem::Instance().SetDevice(nullptr);
        engine::sdl::SetBackHandler(nullptr);
        frontend_.reset();
        if (pad_) SDL_JoystickClose(pad_);
        if (padIndex_ >= 0) SDL_JoystickDetachVirtual(padIndex_);
        x_.reset();
        PackedGameTest::TearDown();
    }

    // The window, its sound device and the first scene, as the app opens them.
    void Open(const char* audioDriver = "dummy") {
        setenv("SDL_AUDIODRIVER", audioDriver, 1);
        engine::sdl::WindowOptions o;
        o.width = 1280;
        o.height = 720;
        o.sizeGiven = true;
        o.softwareRenderer = true;
        std::string error;
        frontend_ = engine::sdl::Frontend::OpenWindow(o, &error);
        ASSERT_TRUE(frontend_) << error;
        ASSERT_TRUE(engine::SdlAudioDevice::Install()) << "no sound device";
        window_ = x_->FindWindow("Shooter");
        ASSERT_NE(window_, 0u) << "the game's window is not on the display";
        // Escape and the pad's B reach the game's back key, as the app wires them.
        engine::sdl::SetBackHandler([] { return GunBackKey::Back(); });
        ASSERT_TRUE(Boot());
    }

    // Frames at the pace of real time, the window's events first, as the app's loop runs them.
    template <class Pred>
    bool RunUntil(Pred pred, float realSeconds) {
        double last = engine::Clock::SteadySeconds();
        return FramesUntilReal(
            pred,
            [&](float) {
                frontend_->PumpEvents();
                const double now = engine::Clock::SteadySeconds();
                engine::Engine::Instance().Step(static_cast<float>(std::min(0.1, now - last)));
                last = now;
                SDL_Delay(8);
            },
            realSeconds);
    }
    void RunFor(float realSeconds) {
        RunUntil([] { return false; }, realSeconds);
    }

    static bool Live(const std::string& path) {
        engine::GameObject* go = engine::GameObject::Find(path);
        return go && go->activeInHierarchy();
    }
    static GunGameScene* Scene() { return GunGameScene::instance.get(); }
    static bool Playing() { return Scene() && Scene()->gameState == GunGameScene::eGameState::Gaming; }

    // The play button of the song's row among the rows in sight (the list is not scrolled for it).
    static engine::Selectable* PlayButtonOf(int songId) {
        UISongLayer* list = e2e_test::HomeList();
        for (int i = 0; list && i <= list->scroller->EndDataIndex(); ++i) {
            engine::GameObject* cell = list->scroller->GetCellViewAtDataIndex(i);
            for (int c = 0; cell && c < cell->transform()->childCount(); ++c) {
                auto* row = cell->transform()->GetChild(c)->gameObject()->GetComponent<UISongItem>();
                if (row && row->songData && row->songData->id == songId) return row->playBtn;
            }
        }
        return nullptr;
    }

    // Moves the focus toward `target` one press at a time, the way a player steers it by eye.
    bool FocusOn(engine::Selectable* target, const std::function<void(Direction)>& press) {
        for (int i = 0; i < 30 && target; ++i) {
            engine::Focus& focus = engine::Focus::current();
            if (focus.focused() == target && focus.shown()) return true;
            Direction d = Direction::Down;
            if (focus.focused() && focus.shown()) {
                const engine::Vec2 from = engine::EventSystem::ScreenPointOf(*focus.focused()->gameObject());
                const engine::Vec2 to = engine::EventSystem::ScreenPointOf(*target->gameObject());
                const engine::Vec2 v = to - from;
                d = std::fabs(v.y) > std::fabs(v.x) ? (v.y > 0 ? Direction::Up : Direction::Down)
                                                    : (v.x > 0 ? Direction::Right : Direction::Left);
            }
            engine::Selectable* before = focus.focused();
            press(d);
            RunUntil([&] { return focus.focused() != before; }, 1);
        }
        return false;
    }

    // The keyboard's side of a player's hands.
    void Keys(Direction d) {
        static const unsigned long keys[] = {XK_Up, XK_Down, XK_Left, XK_Right};
        x_->Tap(keys[static_cast<int>(d)]);
    }
    // The pad's: a virtual game controller SDL sees attached.
    void AttachPad() {
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = "virtual pad";
        padIndex_ = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(padIndex_, 0) << SDL_GetError();
        pad_ = SDL_JoystickOpen(padIndex_);
        ASSERT_TRUE(pad_) << SDL_GetError();
        ASSERT_TRUE(RunUntil([] { return engine::input::Input::current().padAttached(); }, 5));
    }
    void PadTap(SDL_GameControllerButton b) {
        SDL_JoystickSetVirtualButton(pad_, b, SDL_PRESSED);
        RunFor(0.05f);
        SDL_JoystickSetVirtualButton(pad_, b, SDL_RELEASED);
        RunFor(0.05f);
    }
    void PadDirection(Direction d) {
        static const SDL_GameControllerButton buttons[] = {
            SDL_CONTROLLER_BUTTON_DPAD_UP, SDL_CONTROLLER_BUTTON_DPAD_DOWN, SDL_CONTROLLER_BUTTON_DPAD_LEFT,
            SDL_CONTROLLER_BUTTON_DPAD_RIGHT};
        PadTap(buttons[static_cast<int>(d)]);
    }

    // The bot's hands on the keys (both pairs: Left for the left hand's moves, D for the right)
    // or on the stick, sent as a player's would be.
    void StartBot(std::function<void(float)> hands, bool stick) {
        engine::GameObject* go = engine::GameObject::Create("Autoplay");
        engine::Engine::Instance().MarkPersistent(go);
        bot_ = go->AddComponent<engine::autoplay::AutoplayBot>();
        bot_->tapsButtons = false;
        bot_->analogHold = stick;
        bot_->holdOutput = std::move(hands);
        bot_->SetSource(&source_);
    }
    void KeyHands(float hold) {
        const int want = hold < 0 ? -1 : hold > 0 ? 1 : 0;
        if (want == keyHeld_) return;
        if (keyHeld_ != 0) x_->Key(keyHeld_ < 0 ? XK_Left : XK_d, false);
        if (want != 0) x_->Key(want < 0 ? XK_Left : XK_d, true);
        keyHeld_ = want;
    }
    void StickHands(float hold) {
        // The stick's travel past its dead zone, as the game reads it.
        const float axis = hold == 0
                               ? 0.f
                               : std::copysign(engine::input::Input::kDeadZone +
                                                   (1 - engine::input::Input::kDeadZone) * std::fabs(hold),
                                               hold);
        SDL_JoystickSetVirtualAxis(pad_, SDL_CONTROLLER_AXIS_LEFTX,
                                   static_cast<Sint16>(axis * SDL_JOYSTICK_AXIS_MAX));
    }

    // Up to the main screen, the day's login offer put away by `back`.
    void ReachTheMainScreen(const std::function<void()>& back) {
        ASSERT_TRUE(RunUntil([] { return Live("Canvas/SafeArea/GunMainLayer"); }, 120)) << "no main screen";
        RunFor(1);
        if (Live("Canvas_High/UIDailyLoginLayer")) {
            back();
            ASSERT_TRUE(RunUntil([] { return !Live("Canvas_High/UIDailyLoginLayer"); }, 5));
        }
    }

    // From the main screen to a running play of the song, by the player's own presses: `back`
    // puts the day's login offer away, `direction` moves the focus, `confirm` presses.
    void EnterThePlay(const std::function<void()>& back, const std::function<void(Direction)>& direction,
                      const std::function<void()>& confirm) {
        ASSERT_NO_FATAL_FAILURE(ReachTheMainScreen(back));
        engine::Selectable* play = nullptr;
        ASSERT_TRUE(RunUntil([&] { return (play = PlayButtonOf(kSong)) != nullptr; }, 10));
        ASSERT_TRUE(FocusOn(play, direction)) << "the focus never reached the song's play button";
        confirm();
        ASSERT_TRUE(RunUntil([] { return Live("Canvas/SafeArea/GunGameUILayer/readyPanel/btn_start"); }, 60))
            << "the song did not open";
        RunFor(0.5f);
        confirm();  // "Tap to play", the ready screen's main button
        ASSERT_TRUE(RunUntil(Playing, 5)) << "the play did not start";
    }

    // Until the result screen, then what the play scored.
    void PlayToTheResult() {
        ASSERT_TRUE(RunUntil([] { return static_cast<bool>(GameOverLayer::s_instance); }, 150))
            << "no result screen";
        const auto& play = GunGameScene::lastPlay;
        EXPECT_EQ(play.songId, kSong);
        EXPECT_TRUE(play.finished);
        EXPECT_EQ(play.stars, 3) << play.perfect << " perfect, " << play.good << " good, " << play.miss
                                 << " missed";
        EXPECT_EQ(play.miss, 0);
        EXPECT_EQ(mousePresses_, 0) << "the mouse was never touched";
    }
    // The loudest sample the sound card was fed between two sizes of the captured mix (32-bit float
    // stereo, as SDL's disk driver writes it).
    static float LoudestBetween(const std::filesystem::path& mix, uintmax_t from, uintmax_t to) {
        std::ifstream raw(mix, std::ios::binary);
        raw.seekg(static_cast<std::streamoff>(from - from % 8));
        std::vector<float> samples((to - from) / sizeof(float));
        raw.read(reinterpret_cast<char*>(samples.data()),
                 static_cast<std::streamsize>(samples.size() * sizeof(float)));
        float loudest = 0;
        for (float v : samples) loudest = std::max(loudest, std::fabs(v));
        return loudest;
    }

    void CountMousePresses() {
        engine::input::Input::current().AddListener([this](const engine::input::Sample& s, double) {
            mousePresses_ += s.kind == engine::input::Sample::Kind::PointerDown;
        });
    }

    std::unique_ptr<XDisplay> x_;
    std::unique_ptr<engine::sdl::Frontend> frontend_;
    unsigned long window_ = 0;
    GunAutoplaySource source_;
    engine::autoplay::AutoplayBot* bot_ = nullptr;
    SDL_Joystick* pad_ = nullptr;
    int padIndex_ = -1;
    int mousePresses_ = 0;
    int keyHeld_ = 0;
};

TEST_F(WindowedRunTest, AWholePlayByTheKeyboardReachesThreeStars) {
    ASSERT_NO_FATAL_FAILURE(Open());
    CountMousePresses();
    ASSERT_NO_FATAL_FAILURE(EnterThePlay([&] { x_->Tap(XK_Escape); }, [&](Direction d) { Keys(d); },
                                         [&] { x_->Tap(XK_Return); }));
    StartBot([&](float hold) { KeyHands(hold); }, false);
    ASSERT_NO_FATAL_FAILURE(PlayToTheResult());
}

TEST_F(WindowedRunTest, AWholePlayByAGamepadReachesThreeStars) {
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(AttachPad());
    CountMousePresses();
    ASSERT_NO_FATAL_FAILURE(EnterThePlay([&] { PadTap(SDL_CONTROLLER_BUTTON_B); },
                                         [&](Direction d) { PadDirection(d); },
                                         [&] { PadTap(SDL_CONTROLLER_BUTTON_A); }));
    StartBot([&](float hold) { StickHands(hold); }, true);
    ASSERT_NO_FATAL_FAILURE(PlayToTheResult());
}

// Two pairs of level-1 guns merged on the board, one pair by the keyboard and one by a pad: the
// focus goes to the gun tab and in, a press picks a gun up (it shows lifted), the focus is moved
// onto its partner, a press drops it there. The pad's B puts a gun picked up back.
TEST_F(WindowedRunTest, GunsMergeOnTheBoardByTheKeyboardAndByAGamepad) {
    GunGameData::DefaultGunSet(1);  // the board as laid here, no starting guns over it
    const int levels[] = {1, 1, 1, 1, 3};
    for (int slot = 0; slot < 5; ++slot) GunGameData::SetCompositionData(slot, levels[slot]);
    GunGameData::CurMaxGunLv(3);
    ASSERT_NO_FATAL_FAILURE(Open());
    ASSERT_NO_FATAL_FAILURE(AttachPad());
    CountMousePresses();
    auto keys = [&](Direction d) { Keys(d); };
    auto pad = [&](Direction d) { PadDirection(d); };
    ASSERT_NO_FATAL_FAILURE(ReachTheMainScreen([&] { x_->Tap(XK_Escape); }));
    auto* tab = engine::GameObject::Find("Canvas/SafeArea/GunMainLayer/bottomTrans/btn_gun");
    ASSERT_TRUE(tab);
    ASSERT_TRUE(FocusOn(tab->GetComponent<engine::Selectable>(), keys)) << "the gun tab out of reach";
    x_->Tap(XK_Return);
    const char* const kBoard = "Canvas/SafeArea/GunMainLayer/childRoot/GunCompositionLayer";
    ASSERT_TRUE(RunUntil([&] { return Live(kBoard); }, 5)) << "the board did not open";
    RunFor(0.5f);
    auto* board = engine::GameObject::Find(kBoard)->GetComponent<GunCompositionLayer>();
    ASSERT_TRUE(board);

    auto merge = [&](int from, int onto, const std::function<void(Direction)>& direction,
                     const std::function<void()>& confirm) {
        ASSERT_TRUE(FocusOn(board->item(from)->pressBtn, direction)) << "slot " << from << " out of reach";
        confirm();
        ASSERT_TRUE(RunUntil([&] { return board->heldItem() == board->item(from); }, 2))
            << "the press did not pick up the gun of slot " << from;
        EXPECT_GT(board->item(from)->itemRT->localScale().x, 1.05f) << "the held gun shows lifted";
        ASSERT_TRUE(FocusOn(board->item(onto)->pressBtn, direction)) << "slot " << onto << " out of reach";
        confirm();
        ASSERT_TRUE(RunUntil([&] { return GunGameData::GetCompositionData(onto) == 2; }, 2))
            << "the drop on slot " << onto << " merged nothing";
        EXPECT_EQ(GunGameData::GetCompositionData(from), -1);
        EXPECT_EQ(board->heldItem(), nullptr);
    };
    {
        SCOPED_TRACE("keyboard");
        ASSERT_NO_FATAL_FAILURE(merge(0, 1, keys, [&] { x_->Tap(XK_Return); }));
    }
    {
        SCOPED_TRACE("gamepad");
        // B puts a gun picked up back, and leaves the player on the board.
        ASSERT_TRUE(FocusOn(board->item(2)->pressBtn, pad));
        PadTap(SDL_CONTROLLER_BUTTON_A);
        ASSERT_TRUE(RunUntil([&] { return board->heldItem() != nullptr; }, 2));
        PadTap(SDL_CONTROLLER_BUTTON_B);
        ASSERT_TRUE(RunUntil([&] { return board->heldItem() == nullptr; }, 2));
        EXPECT_TRUE(Live(kBoard));
        EXPECT_EQ(GunGameData::GetCompositionData(2), 1);
        ASSERT_NO_FATAL_FAILURE(merge(2, 3, pad, [&] { PadTap(SDL_CONTROLLER_BUTTON_A); }));
    }
    EXPECT_EQ(GunGameData::GetCompositionData(4), 3) << "the gun not pressed stays";
    EXPECT_EQ(mousePresses_, 0) << "the mouse was never touched";
}

// The player switches to another program mid-play: the play holds on the pause screen at once,
// no heart is lost however long the player stays away, and the mixed sound is silent from then
// on; back in the window it waits on the pause screen, and the resume's lead-in brings it back.
// With the settings switch off, the play goes on behind the other window.
TEST_F(WindowedRunTest, AnotherWindowTakingTheKeyboardHoldsThePlayAndSilencesTheMusic) {
    const std::filesystem::path mix = data_.path() / "mix.raw";
    setenv("SDL_DISKAUDIOFILE", mix.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Open("disk"));
    ASSERT_NO_FATAL_FAILURE(EnterThePlay([&] { x_->Tap(XK_Escape); }, [&](Direction d) { Keys(d); },
                                         [&] { x_->Tap(XK_Return); }));
    StartBot([&](float hold) { KeyHands(hold); }, false);
    ASSERT_TRUE(RunUntil([] { return Scene() && Scene()->musicPlayTime > 4; }, 20));
    ASSERT_TRUE(GunAudioScript::getAudioScript()->m_musicPlayer->isPlaying());
    const int hearts = GunGameUILayer::s_instance->curHp;

    x_->FocusAnotherWindow();
    ASSERT_TRUE(RunUntil([] { return Scene()->gameState == GunGameScene::eGameState::Pause; }, 3))
        << "the play went on behind the other window";
    EXPECT_TRUE(Live("Canvas_High/GunGamePauseLayer"));
    RunFor(1);  // the pause's click and what the device still held play out
    const auto silentFrom = std::filesystem::file_size(mix);
    const float clock = Scene()->musicPlayTime;
    RunFor(3);
    const auto silentTo = std::filesystem::file_size(mix);
    EXPECT_EQ(Scene()->gameState, GunGameScene::eGameState::Pause);
    EXPECT_FLOAT_EQ(Scene()->musicPlayTime, clock);
    EXPECT_EQ(GunGameUILayer::s_instance->curHp, hearts) << "no heart lost while away";
    EXPECT_FALSE(GunAudioScript::getAudioScript()->m_musicPlayer->isPlaying());
    // The sound card was fed all along, with silence: 32-bit float stereo samples.
    ASSERT_GT(silentTo, silentFrom + 44100 * 8) << "the device stopped being fed";
    EXPECT_LT(LoudestBetween(mix, silentFrom, silentTo), 1e-4f)
        << "the music played on behind the other window";

    x_->TakeBack(window_);
    RunFor(1);
    EXPECT_EQ(Scene()->gameState, GunGameScene::eGameState::Pause) << "back on the pause screen, not playing";
    EXPECT_TRUE(Live("Canvas_High/GunGamePauseLayer"));
    x_->Tap(XK_Return);  // resume: the pause screen's main button
    ASSERT_TRUE(RunUntil([] { return Scene()->InLeadIn(); }, 2));
    ASSERT_TRUE(RunUntil(Playing, 6)) << "the lead-in did not bring the play back";
    EXPECT_TRUE(GunAudioScript::getAudioScript()->m_musicPlayer->isPlaying());

    GunGameData::PauseOnFocusLoss(false);
    x_->FocusAnotherWindow();
    RunFor(2);
    EXPECT_TRUE(Playing()) << "switched off: the play goes on behind the other window";
    EXPECT_TRUE(GunAudioScript::getAudioScript()->m_musicPlayer->isPlaying());
}

// The player switches away the moment the play is lost: the music stops at once rather than
// playing on to the relive offer, the offer that comes up behind the other window holds its
// countdown with no tick sounding, and back in the window it counts on from where it stood and
// runs out to the result.
TEST_F(WindowedRunTest, LeftWhileDyingThePlayFallsSilentAndTheReliveOfferHolds) {
    const std::filesystem::path mix = data_.path() / "mix.raw";
    setenv("SDL_DISKAUDIOFILE", mix.c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(Open("disk"));
    ASSERT_NO_FATAL_FAILURE(EnterThePlay([&] { x_->Tap(XK_Escape); }, [&](Direction d) { Keys(d); },
                                         [&] { x_->Tap(XK_Return); }));
    StartBot([&](float hold) { KeyHands(hold); }, false);
    bot_->accuracy = 0;  // every block missed: the hearts run out
    ASSERT_TRUE(RunUntil([] { return Scene() && Scene()->gameState == GunGameScene::eGameState::Die; }, 90))
        << "the play was not lost";
    auto* music = GunAudioScript::getAudioScript()->m_musicPlayer;
    ASSERT_TRUE(music->isPlaying()) << "the music plays on into the death";
    ASSERT_FALSE(GameReliveLayer::s_instance);

    x_->FocusAnotherWindow();
    ASSERT_TRUE(RunUntil([&] { return !music->isPlaying(); }, 0.5f)) << "the music played on while dying";
    RunFor(1);  // what the device still held plays out
    const auto silentFrom = std::filesystem::file_size(mix);
    ASSERT_TRUE(RunUntil([] { return static_cast<bool>(GameReliveLayer::s_instance); }, 5))
        << "no relive offer";
    GameReliveLayer* offer = GameReliveLayer::s_instance.get();
    const float left = offer->restTime;
    RunFor(3);
    ASSERT_TRUE(GameReliveLayer::s_instance) << "the offer ran out behind the other window";
    EXPECT_FLOAT_EQ(offer->restTime, left) << "the countdown went on while away";
    const auto silentTo = std::filesystem::file_size(mix);
    ASSERT_GT(silentTo, silentFrom + 44100 * 8) << "the device stopped being fed";
    EXPECT_LT(LoudestBetween(mix, silentFrom, silentTo), 1e-4f) << "the play sounded behind the other window";

    x_->TakeBack(window_);
    ASSERT_TRUE(RunUntil([&] { return !GameReliveLayer::s_instance || offer->restTime < left - 0.5f; }, 3))
        << "the countdown did not go on with the window back";
    ASSERT_TRUE(RunUntil([] { return static_cast<bool>(GameOverLayer::s_instance); }, 8))
        << "the offer did not run out to the result";
    EXPECT_FALSE(GunGameScene::lastPlay.finished);
}

}  // namespace
