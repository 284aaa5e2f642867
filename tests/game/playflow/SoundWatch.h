// Hears what the effect players start: each frame's poll notes every effect that began playing
// since the last one, with the frame it was heard in. Main thread only.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "game/audio/GunAudioScript.h"
#include "tests/support/Harness.h"

namespace playflow_test {

class SoundWatch {
public:
    struct Heard {
        std::string name;  // the effect's name without its folder ("revive_count")
        int frame;
    };

    void Poll() {
        GunAudioScript* audio = GunAudioScript::getAudioScript();
        for (engine::AudioSource* p : audio->m_soundPlayer) {
            auto clip = p->clip();
            Last& last = last_[p];
            const std::string name = clip ? clip->name() : std::string();
            const bool started =
                p->isPlaying() && (!last.playing || name != last.name || p->time() < last.time);
            if (started) heard.push_back({Short(name), engine::Time::frameCount()});
            last = {p->isPlaying(), name, p->time()};
        }
    }
    // Steps `frames` frames, listening after each.
    void Step(int frames) {
        for (int i = 0; i < frames; ++i) {
            testing_support::StepFrames(1);
            Poll();
        }
    }
    int Count(const std::string& name) const {
        int n = 0;
        for (const Heard& h : heard) n += h.name == name;
        return n;
    }
    std::vector<int> Frames(const std::string& name) const {
        std::vector<int> f;
        for (const Heard& h : heard)
            if (h.name == name) f.push_back(h.frame);
        return f;
    }

    std::vector<Heard> heard;

private:
    struct Last {
        bool playing = false;
        std::string name;
        float time = 0;
    };
    static std::string Short(const std::string& name) {
        std::string s = name.substr(name.find_last_of('/') + 1);
        if (auto dot = s.rfind('.'); dot != std::string::npos) s.resize(dot);
        return s;
    }
    std::map<engine::AudioSource*, Last> last_;
};

}  // namespace playflow_test
