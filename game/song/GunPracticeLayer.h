// Practice setup for one song, opened from its row: which section to start at (the song's start,
// then each colour change and star of its beat map), the speed (50-100 % in steps of 5, the music
// stretched with its pitch kept) and whether to loop the section; Start enters the song as
// practice (GunGameScene::pendingPractice), Close and the back key leave. A pop-up; main thread
// only.
#pragma once
#include <vector>

#include "engine/messages/Messages.h"
#include "game/ui/LayerBase.h"

namespace engine {
class Button;
class Slider;
class Text;
}  // namespace engine

class GunPracticeLayer : public LayerBase {
public:
    // Opens the panel for the song; its sections come once its beat map is read.
    static GunPracticeLayer* Open(int songId);

    engine::Text* text_song = nullptr;
    engine::Text* text_section = nullptr;
    engine::Text* speedValue = nullptr;
    engine::Slider* speedSlider = nullptr;
    engine::Button* btn_loop = nullptr;
    engine::Button* btn_start = nullptr;

    int songId() const { return songId_; }
    const std::vector<float>& sections() const { return sections_; }
    int section() const { return section_; }
    float speed() const { return speed_; }
    bool loop() const { return loop_; }
    void Step(int by);  // the section before or after
    void OnStart();
    void Refresh();

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    void Init(int songId);

    int songId_ = 0;
    std::vector<float> sections_;
    float end_ = 0;  // the song's last moment
    int section_ = 0;
    float speed_ = 1;
    bool loop_ = false;
    engine::Subscription languageSub_;
};
