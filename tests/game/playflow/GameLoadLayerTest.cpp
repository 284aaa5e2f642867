// The song loading screen: the bar's steps whichever load finishes first, the play scene a second
// after 100, and the way back to the main screen when the beat map or the audio cannot be had.
#include "game/playflow/GameLoadLayer.h"

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "game/base/GunGlobalFunc.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"
#include "game/play/GunGameScene.h"
#include "game/ui/GunLayerManager.h"
#include "tests/game/playflow/PlayFlowFixture.h"
#include "tests/support/AnalyticsCapture.h"

using namespace playflow_test;
using L = GunConsts::Layer;

namespace {

// Plays the song loading screen with its inputs held back, so that a test decides which load
// finishes first. The beat map waits at the test server, the decoded song waits in loader_, and
// the pools need only game time to pass. The two Deliver helpers stop the game clock while they
// wait in real time for the network or the decoder, so the seconds counted by the tests stay
// exact. EnterGame opens the screen; the helpers then read its bar, the main layer's entry and the
// recorded analytics calls.
class GameLoadLayerTest : public PlayFlowTest {
protected:
    void SetUp() override {
        PlayFlowTest::SetUp();
        StartAnalytics();
    }
    // Fetched afresh at each call because the layer goes away during a test; null is how the tests
    // see that it has closed.
    GameLoadLayer* Loader() { return GameLoadLayer::s_instance.get(); }
    std::string BarText() { return Loader()->FindChild<engine::Text>("text_progress")->text; }
    float BarWidth() {
        return Loader()->FindChild<engine::RectTransform>("progress_bg/progress_front")->sizeDelta().x;
    }
    // A layer may be absent from the map or have an empty entry there; both count as closed.
    bool MainOpen() {
        auto it = GunLayerManager::normalLayers.find(L::GunMainLayer);
        return it != GunLayerManager::normalLayers.end() && it->second;
    }
    // The beat map arrives over the network; the game clock stands still while it travels, so
    // the pools' second cannot slip in between.
    void DeliverBeatMap() {
        // Read before the stall is released, so that the first change of progress is proof that
        // the answer arrived. The request must already be stalled, or there is no change left to
        // wait for.
        const float before = Loader()->curProgress;
        engine::Time::SetTimeScale(0);
        server_.ReleaseStalls();
        ASSERT_TRUE(StepUntilReal([&] { return Loader()->curProgress != before; }));
        engine::Time::SetTimeScale(1);
    }
    // The song is decoded on a worker thread; once it is, the gate hands the answer over.
    void DeliverAudio() {
        engine::Time::SetTimeScale(0);
        // Progress cannot serve as the signal here, as the bar moves only after Release; a
        // non-empty held list shows that decoding is done.
        ASSERT_TRUE(StepUntilReal([&] { return !loader_->held.empty(); }));
        engine::Time::SetTimeScale(1);
        loader_->Release();
        StepFrames(1);
    }
    std::vector<std::string> FailedTypes() const {
        std::vector<std::string> types;
        for (const AnalyticsCall& call : analytics_.calls)
            if (call.kind == "track" && call.name == "load_fail")
                types.push_back(FindProp(call, "type")->ToText());
        // Two loads can fail in either order, so sorting lets the result be compared with a fixed
        // list such as json, mp3.
        std::sort(types.begin(), types.end());
        return types;
    }
    AnalyticsCapture analytics_;
};

TEST_F(GameLoadLayerTest, BarStepsWhicheverLoadFinishesFirstAndThePlayStartsASecondAfter100) {
    enum Event { Json, Mp3, Pools };
    struct Case {
        const char* name;
        int song;
        std::vector<Event> order;
        std::vector<std::string> texts;  // after each event
    };
    // The beat map is worth 40, the audio 30 and the pools 30, and the bar shows the sum: beat
    // map, pools, audio reads 40, 70, 100, while audio, pools, beat map reads 30, 60, 100.
    const Case cases[] = {
        {"audio first", 5, {Mp3, Pools, Json}, {"loading..30%", "loading..60%", "loading..100%"}},
        {"beat map first", 6, {Json, Pools, Mp3}, {"loading..40%", "loading..70%", "loading..100%"}},
        {"pools first", 7, {Pools, Json, Mp3}, {"loading..30%", "loading..70%", "loading..100%"}},
        {"beat map then audio", 8, {Json, Mp3, Pools}, {"loading..40%", "loading..70%", "loading..100%"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The stall must be set before EnterGame, which sends the request; otherwise the beat map
        // could arrive ahead of its turn.
        server_.SetFault(NotePath(std::to_string(c.song)), HttpServer::Fault::Stall);
        const float entered = engine::Time::time();
        GunGlobalFunc::EnterGame(c.song, "test");
        ASSERT_TRUE(Loader());
        StepFrames(1);
        EXPECT_EQ(BarText(), "loading..0%");
        EXPECT_EQ(BarWidth(), 0);
        for (size_t i = 0; i < c.order.size(); ++i) {
            switch (c.order[i]) {
                case Json:
                    DeliverBeatMap();
                    break;
                case Mp3:
                    DeliverAudio();
                    break;
                case Pools:
                    // Steps only what is left until 1.05 s after entry, so the pools are ready at
                    // the same moment however many frames the earlier deliveries took.
                    StepSeconds(entered + 1.05f - engine::Time::time());
                    break;
            }
            if (i + 1 < c.order.size()) {
                EXPECT_EQ(BarText(), c.texts[i]);
            } else {
                StepFrames(1);
                EXPECT_EQ(BarText(), c.texts[i]);
            }
        }
        EXPECT_FLOAT_EQ(BarWidth(), 605);
        EXPECT_FALSE(GunGameScene::instance);
        // The two steps bracket the wait: no play scene at 0.9 s after 100, and one by about 1.05
        // s.
        StepSeconds(0.9f);
        EXPECT_FALSE(GunGameScene::instance) << "the play starts a full second after 100";
        EXPECT_TRUE(Loader());
        StepSeconds(0.15f);
        ASSERT_TRUE(GunGameScene::instance);
        EXPECT_FALSE(Loader());
        EXPECT_EQ(GunGameScene::instance->songId, c.song);
        EXPECT_EQ(GunGameScene::instance->EnterType(), "test");
        // Taken before the exit, since a preview load begun by the main screen shows only as a
        // higher count. Waiting without one would time out.
        const int loadsBefore = loader_->loads;
        GunGameScene::instance->GameExit(L::GunMainLayer);
        StepFrames(2);
        // The main screen previews the last song; its answer must not pass for the next case's.
        if (loader_->loads > loadsBefore) {
            ASSERT_TRUE(StepUntilReal([&] { return !loader_->held.empty(); }));
            loader_->Release();
            StepFrames(1);
        }
        server_.ClearFaults();
    }
    // Four songs give eight events, two for each song.
    EXPECT_EQ(analytics_.Count("product", "load_begin"), 8);
    EXPECT_EQ(analytics_.Count("product", "load_success"), 8);
    EXPECT_EQ(analytics_.Count("product", "load_fail"), 0);
}

TEST_F(GameLoadLayerTest, MissingBeatMapOrAudioShowsTheTipAndGoesBackToMainAfterFiveSeconds) {
    struct Case {
        const char* name;
        int song;
        bool missingBeatMap;
        bool missingAudio;
        std::vector<std::string> failed;
    };
    // Nothing is staged for the last case: song 9's beat map arrives but is empty, and that is
    // reported as a json failure too.
    const Case cases[] = {
        {"no beat map on the server", 5, true, false, {"json"}},
        {"audio that cannot be loaded", 6, false, true, {"mp3"}},
        {"neither", 7, true, true, {"json", "mp3"}},
        {"a beat map with no entries", 9, false, false, {"json"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnalyticsCapture& analytics = analytics_;
        // Emptied for each case, or FailedTypes would still count the failures of the case before.
        analytics.calls.clear();
        const std::string id = std::to_string(c.song);
        const auto mp3 = data_ / "res/Songs" / (id + ".mp3");
        if (c.missingBeatMap) server_.SetFault(NotePath(id), HttpServer::Fault::NotFound);
        // The file is not put back, so a case that removes audio needs a song no later case plays.
        if (c.missingAudio) std::filesystem::remove(mp3);
        // Nothing in this test calls Release, so the gate has to let audio answers straight
        // through.
        loader_->hold = false;
        GunLayerManager::ShowLayer(L::GunMainLayer);
        StepFrames(1);
        GunGlobalFunc::EnterGame(c.song, "songlist");
        EXPECT_FALSE(MainOpen()) << "entering a song closes the main screen";
        const float entered = engine::Time::time();
        // With the clock stopped, the failures arrive at practically the moment of entry, and the
        // five seconds can be measured from there.
        engine::Time::SetTimeScale(0);
        ASSERT_TRUE(StepUntilReal([&] { return FailedTypes().size() == c.failed.size(); }));
        engine::Time::SetTimeScale(1);
        EXPECT_EQ(FailedTypes(), c.failed);
        const AnalyticsCall* fail = analytics.Last("product", "load_fail");
        ASSERT_TRUE(fail);
        EXPECT_TRUE(FindProp(*fail, "error_code"));
        EXPECT_TRUE(engine::GameObject::Find("Canvas_High/GunTipWindow")) << "the tip \"Songs not ready\"";
        // The screen itself says so and offers the way back at once.
        ASSERT_TRUE(Loader());
        engine::Transform* back = Loader()->transform()->Find("_backBtn");
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->gameObject()->activeSelf());
        EXPECT_EQ(
            Loader()->transform()->Find("text_progress")->gameObject()->GetComponent<engine::Text>()->text,
            GunLanguagesTable::Instance()->Name("Songs not ready"));
        EXPECT_NE(GameLoadLayer::s_lastFailure.find("song " + id + ": the "), std::string::npos)
            << GameLoadLayer::s_lastFailure;

        // Checked at 4.8 s and again at 5.2 s after entry, on either side of the five-second
        // return.
        StepSeconds(entered + 4.8f - engine::Time::time());
        EXPECT_TRUE(Loader());
        EXPECT_FALSE(MainOpen());
        StepSeconds(0.4f);
        EXPECT_FALSE(Loader());
        EXPECT_TRUE(MainOpen());
        EXPECT_FALSE(GunGameScene::instance);
        // Longer than another five-second wait, so a timer started by the second failure in the
        // "neither" case would have run out by now.
        StepSeconds(6);
        EXPECT_TRUE(MainOpen()) << "a second failure does not leave twice";
    }
}

TEST_F(GameLoadLayerTest, EnterGameWhileASongLoadsOnlyRemembersTheSong) {
    GunGlobalFunc::EnterGame(1, "a");
    GameLoadLayer* first = Loader();
    ASSERT_TRUE(first);
    GunGlobalFunc::EnterGame(5, "b");
    EXPECT_EQ(Loader(), first);
    // The running load keeps song 1 while the remembered id moves on to 5, and the single audio
    // load shows that the second call started nothing.
    EXPECT_EQ(first->songId, 1);
    EXPECT_EQ(GunGameData::LastSongPlayId(), 5);
    EXPECT_EQ(loader_->loads, 1);
}

}  // namespace
