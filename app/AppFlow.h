// What a headless autoplay run does between start-up and exit: waits for the main screen (the
// tutorial and its result come first on a fresh profile; the result is left by its back button,
// a rating prompt closed, a house ad closed once watched), then, when a song was asked for, enters it from
// the song list the way a player would (or, given a replay, watches it), waits for the play to end and the
// main screen to return, and declares the run done. Polled once per frame by the app's loop. Main thread
// only.
#pragma once
#include <filesystem>
#include <optional>
#include <string>

#include "engine/core/Clock.h"

class AppFlow {
public:
    enum class State { WaitMain, EnterSong, WaitLeave, WaitBack, Done, Failed };

    explicit AppFlow(std::optional<int> song, std::filesystem::path replay = {})
        : song_(song), replay_(std::move(replay)) {}

    // One look at the game after a frame; `gameSeconds` is the run's game time so far.
    void Poll(double gameSeconds);
    State state() const { return state_; }
    bool finished() const { return state_ == State::Done || state_ == State::Failed; }
    const std::string& failure() const { return failure_; }

    // A step that has not moved on for this long fails the run. Wall time, through engine::Clock:
    // a headless run steps game time as fast as it can, far ahead of the start-up's file reads
    // and a download on a busy machine.
    static constexpr double kStepLimit = 600;
    static constexpr double kLeaveLimit = 30;
    // How long the result screen stays (game time) before the run goes back to the list.
    static constexpr double kResultLinger = 5;
    // Wall seconds before a song row whose press changed nothing is pressed again.
    static constexpr double kRetryPress = 1;

private:
    void Fail(std::string why);
    void To(State next, double gameSeconds);
    bool PressSongRow();
    void LeaveResult(double now);
    static void ContinueGuide();
    static void CloseHouseAd();
    static bool AdShowing();

    std::optional<int> song_;
    std::filesystem::path replay_;
    State state_ = State::WaitMain;
    double since_ = -1;    // wall seconds at which the current step began
    bool played_ = false;  // the asked-for song reached its result screen
    std::string failure_;
    double resultSeen_ = -1;
    engine::DateTime pressedAt_;
};
