// Plays named states of an animation controller: Play("show") starts a state from its beginning
// (or at a given normalised time), `speed` scales it (0 freezes it), and the current state's name
// and normalised time can be read. State lengths and looping come from the template:
//   { "type": "Animator", "states": [ { "name": "show", "length": 0.5, "loop": false } ],
//     "defaultState": "idle" }
// A state may also key its object's look over its time, as time (seconds), value pairs:
//   "alpha": [0, 0,  0.1, 1,  0.4, 0], "scale": [0, 1.4,  0.2, 1]
// alpha goes to the object's canvas group, or else its sprite or image colour (AnimatedAlpha.h);
// scale is uniform.
// Advances in the Animation stage on scaled time. Owned by its GameObject. Main thread only.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Component.h"

namespace engine {

struct AnimatorStateInfo {
    std::string name;
    float length = 0;
    bool loop = false;
    float normalizedTime = 0;  // 0 at the start; passes 1 at the end (keeps counting when looping)
    bool IsName(const std::string& n) const { return name == n; }
};

class Animator : public Component {
public:
    float speed = 1;

    // False (and a warning) when there is no such state.
    bool Play(const std::string& state, int layer = -1, float normalizedTime = 0);
    bool HasState(const std::string& state) const;
    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer = 0) const;
    // The current state has played to its end (never for looping states).
    bool IsFinished() const;
    void AddState(std::string name, float length, bool loop = false);

    void Advance(float dt);

protected:
    void Configure(const Props& props) override;
    void OnEnable() override;
    void OnDisable() override;

private:
    using Keys = std::vector<std::pair<float, float>>;
    struct State {
        std::string name;
        float length;
        bool loop;
        Keys alpha, scale;
    };
    void ApplyKeys() const;
    const State* Find(const std::string& name) const;
    std::vector<State> states_;
    std::string defaultState_;
    int current_ = -1;
    float time_ = 0;
};

}  // namespace engine
