// The set-up the screen tests share: the first scene's frame, the shipped tables and languages,
// the analytics captured from a started product-analytics front, and helpers to read which
// sound effects played and which tips showed. Main thread only.
#pragma once
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Text.h"
#include "game/analytics/AnalyticDataHelper.h"
#include "game/audio/GunAudioScript.h"
#include "game/language/GunLanguagesTable.h"
#include "tests/support/AnalyticsCapture.h"
#include "tests/support/Harness.h"
#include "tests/support/Pointer.h"
#include "tests/support/Tables.h"

namespace screens_test {

class ScreensTest : public testing_support::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        analytics_ = std::make_unique<testing_support::AnalyticsCapture>();
        ASSERT_GT(testing_support::LoadShippedTables(), 0);
        ASSERT_TRUE(testing_support::LoadMainScene());
        engine::GameObject::Create("Analytics")->AddComponent<AnalyticDataHelper>();
        GunLanguagesTable::Instance()->InitLanguage();
        GunAudioScript::getAudioScript();
        testing_support::StepFrames(1);
    }
    void TearDown() override {
        EngineTest::TearDown();
        analytics_.reset();
    }

    // Product-analytics event names tracked so far.
    std::vector<std::string> Events() const { return analytics_->Names("product", "track"); }

    // Names of the effect clips now loaded in the effect players ("Audios/soundeff/switch_page").
    static std::vector<std::string> PlayingSounds() {
        std::vector<std::string> out;
        for (engine::AudioSource* p : GunAudioScript::getAudioScript()->m_soundPlayer)
            if (p->isPlaying() && p->clip()) out.push_back(p->clip()->name());
        return out;
    }
    static void StopSounds() {
        for (engine::AudioSource* p : GunAudioScript::getAudioScript()->m_soundPlayer) p->Stop();
    }

    // What a language key reads as in the current language.
    static std::string Text(const std::string& key) { return GunLanguagesTable::Instance()->Name(key); }

    // Texts of the tips now on screen, oldest first.
    static std::vector<std::string> Tips() {
        std::vector<std::string> out;
        engine::GameObject* high = engine::GameObject::Find("Canvas_High");
        for (int i = 0; high && i < high->transform()->childCount(); ++i) {
            engine::Transform* t = high->transform()->GetChild(i);
            if (t->gameObject()->name() != "GunTipWindow") continue;
            if (auto* txt = t->Find("Text")->gameObject()->GetComponent<engine::Text>())
                out.push_back(txt->text);
        }
        return out;
    }

    std::unique_ptr<testing_support::AnalyticsCapture> analytics_;
};

}  // namespace screens_test
