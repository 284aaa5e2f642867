// The shooter command line. Every flag the game understands is listed in Usage().
#pragma once
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

struct AppOptions {
    bool headless = false;
    std::filesystem::path dataDir;                    // --data-dir; default $XDG_DATA_HOME/shooter
    std::filesystem::path settingsFile;               // --settings; default <packaged>/settings.json
    std::filesystem::path packagedDir;                // --content; default beside the executable
    std::vector<std::filesystem::path> resourceDirs;  // --resources (repeatable)
    std::optional<int> frames;                        // --frames N: stop after N frames
    std::optional<double> seconds;                    // --seconds S: stop after S seconds of game time
    std::string logLevel = "info";                    // --log-level
    bool autoplay = false;                            // --autoplay [ACC]: the bot plays every song
    std::optional<float> autoplayAccuracy;            // ACC, 0..1: the share of blocks the bot aims for
    bool relive = false;                              // --relive: the bot takes the relive offer (by ad)
    std::optional<int> song;                          // --song ID: after the tutorial, play this song too
    std::filesystem::path replay;                     // --replay FILE: watch this kept run, print its result
    std::string contentServer;                        // --content-server URL: overrides the settings file
    std::string eventsUrl;                            // --events-url URL: where analytics events go
    bool ads = true;                                  // --no-ads: no ad network at all
    std::filesystem::path screenshot;         // --screenshot FILE: PNG of the frame at --seconds, off-screen
    std::optional<std::pair<int, int>> size;  // --size WxH: the window's or the screenshot's size
    bool fullscreen = false;                  // --fullscreen: the window starts fullscreen
    int stepHz = 60;                          // --step-hz N: fixed steps per second of game time
    bool help = false;
};

// Parses argv; on a bad command line returns false and sets `error`.
bool ParseOptions(int argc, char** argv, AppOptions& out, std::string& error);
std::string Usage();
