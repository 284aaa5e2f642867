/*
 * Turns the command line into an AppOptions and supplies the help text. The parser walks the
 * arguments once from left to right; a shared lambda fetches a flag's value and moves the walk
 * past it, and numeric values go through strict whole-string converters before their range is
 * checked. It stops at the first argument it can't take and leaves a message in the caller's error
 * string. Paths, URLs and the log level are stored as given, so a bad one shows up only when
 * RunApp uses it.
 */
#include "app/Options.h"

#include <charconv>
#include <cstring>

namespace {
// The whole string must be a number: parsing has to end on the terminating zero, so "12" passes
// while "12x", " 12", "+12" and an empty string fail, as does a value too large for int. With
// "12x" out already holds 12, so callers must test the result before they use it.
bool ToInt(const char* s, int& out) {
    auto r = std::from_chars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}
// Same rule as ToInt. from_chars ignores the locale, so "0.5" reads the same on every machine.
bool ToDouble(const char* s, double& out) {
    auto r = std::from_chars(s, s + std::strlen(s), out);
    return r.ec == std::errc() && *r.ptr == '\0';
}
}  // namespace

// The defaults quoted here are plain text and live elsewhere in code: RunScreenshot, for one,
// falls back to 540x960 and 1 second. Change both together.
std::string Usage() {
    return "usage: shooter [flags]\n"
           "  --headless            run without a window or sound device\n"
           "  --data-dir DIR        where the profile and the download cache live\n"
           "                        (default $XDG_DATA_HOME/shooter or ~/.local/share/shooter)\n"
           "  --settings FILE       build settings (default: settings.json of the packaged content)\n"
           "  --content DIR         the packaged content tree (default: the installed one, or\n"
           "                        packaged/ of the build tree the binary was built in)\n"
           "  --resources DIR       an extra resource root searched before the built-in ones\n"
           "  --frames N            quit after N frames\n"
           "  --seconds S           quit after S seconds of game time\n"
           "  --log-level L         debug, info, warning, error or off (default info)\n"
           "  --autoplay [ACC]      the autoplay bot plays (what ./dev run does without a display);\n"
           "                        ACC (0..1) is how many blocks it aims to hit, default all\n"
           "  --relive              the bot accepts the relive offer (through the rewarded ad)\n"
           "  --song ID             after start-up (and the tutorial) enter song ID from the song\n"
           "                        list, downloading it when it is not packaged; exit once back\n"
           "  --replay FILE         after start-up watch the replay FILE (a .shrp file of the data\n"
           "                        directory's replays/), print its result line and exit once back;\n"
           "                        exits 1 with the reason when it does not read or its song or beat\n"
           "                        map changed\n"
           "  --content-server URL  where missing songs are downloaded from (overrides settings)\n"
           "  --events-url URL      upload analytics events to this events endpoint\n"
           "                        (overrides settings; ./dev events starts a local one)\n"
           "  --no-ads              no ads: rewards are granted at once (every run, headless too,\n"
           "                        shows the house ads otherwise; a run driven by --autoplay or\n"
           "                        --song closes each one as a player would)\n"
           "  --screenshot FILE     draw off-screen and write the frame at --seconds S (default 1) as PNG;\n"
           "                        the run is stepped (game time and the clock in fixed steps, every\n"
           "                        transfer and decode waited for), so the same flags give the same\n"
           "                        picture; no ads\n"
           "  --step-hz N           fixed steps per second of game time for a headless run or a\n"
           "                        screenshot (default 60)\n"
           "  --size WxH            window or screenshot size in points (default 540x960, or the\n"
           "                        window as it was left; a window is shrunk to fit the display)\n"
           "  --fullscreen          start in desktop fullscreen (F11 or Alt+Enter switches it)\n"
           "  --help                this text\n";
}

// The caller passes an empty error: the numeric flags add their own message only when none is
// there yet. On false, o keeps whatever the earlier arguments set. A flag given twice takes its
// last value, except --resources, which adds up.
bool ParseOptions(int argc, char** argv, AppOptions& o, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument whatever it looks like, so "--data-dir --headless" names a
        // directory "--headless". At the end of the line it sets error and returns null without
        // moving i.
        auto value = [&](const char* flag) -> const char* {
            if (i + 1 >= argc) {
                error = std::string(flag) + " needs a value";
                return nullptr;
            }
            // Moves i onto the value, so the loop's own increment lands on the next flag.
            return argv[++i];
        };
        if (a == "--headless") {
            o.headless = true;
        } else if (a == "--help" || a == "-h") {
            // Parsing goes on after this, so a bad flag later on the line still makes the call
            // fail.
            o.help = true;
        } else if (a == "--data-dir") {
            const char* v = value("--data-dir");
            if (!v) return false;
            o.dataDir = v;
        } else if (a == "--settings") {
            const char* v = value("--settings");
            if (!v) return false;
            o.settingsFile = v;
        } else if (a == "--content") {
            const char* v = value("--content");
            if (!v) return false;
            o.packagedDir = v;
        } else if (a == "--resources") {
            const char* v = value("--resources");
            if (!v) return false;
            // Order matters: WireGame puts these roots ahead of the built-in ones in the order
            // given.
            o.resourceDirs.emplace_back(v);
        } else if (a == "--frames") {
            const char* v = value("--frames");
            int n = 0;
            // Zero is allowed: RunFrames then returns before its first step. The null test must
            // come first, as ToInt would read through the pointer.
            if (!v || !ToInt(v, n) || n < 0) {
                // A missing value has already left "needs a value" in error; this keeps that more
                // exact message.
                if (error.empty()) error = "--frames needs a whole number of frames";
                return false;
            }
            o.frames = n;
        } else if (a == "--seconds") {
            const char* v = value("--seconds");
            double s = 0;
            if (!v || !ToDouble(v, s) || s < 0) {
                if (error.empty()) error = "--seconds needs a number of seconds";
                return false;
            }
            o.seconds = s;
        } else if (a == "--log-level") {
            const char* v = value("--log-level");
            if (!v) return false;
            // Not checked here: RunApp parses the name and exits with code 2 when it is unknown.
            o.logLevel = v;
        } else if (a == "--autoplay") {
            o.autoplay = true;
            double acc = 0;
            // The accuracy is optional, so the next argument is only peeked at and is consumed
            // below if it is a number. In "--autoplay --song 5" the peek fails on "--song", which
            // is left for the next pass; "--autoplay 1.5" is a number and is refused for its
            // range.
            if (i + 1 < argc && ToDouble(argv[i + 1], acc)) {
                if (acc < 0 || acc > 1) {
                    error = "--autoplay accuracy must be between 0 and 1";
                    return false;
                }
                o.autoplayAccuracy = static_cast<float>(acc);
                ++i;
            }
        } else if (a == "--relive") {
            o.relive = true;
        } else if (a == "--song") {
            const char* v = value("--song");
            int n = 0;
            if (!v || !ToInt(v, n) || n <= 0) {
                if (error.empty()) error = "--song needs a song id";
                return false;
            }
            o.song = n;
        } else if (a == "--replay") {
            const char* v = value("--replay");
            if (!v) return false;
            o.replay = v;
        } else if (a == "--content-server") {
            const char* v = value("--content-server");
            if (!v) return false;
            o.contentServer = v;
        } else if (a == "--events-url") {
            const char* v = value("--events-url");
            if (!v) return false;
            o.eventsUrl = v;
        } else if (a == "--clickhouse") {
            // The game sends no SQL any more, so a database address has nothing to take.
            error =
                "--clickhouse is gone: the game posts its events to an events endpoint (--events-url URL)";
            return false;
        } else if (a == "--fullscreen") {
            o.fullscreen = true;
        } else if (a == "--no-ads") {
            o.ads = false;
        } else if (a == "--step-hz") {
            const char* v = value("--step-hz");
            int n = 0;
            // The rate becomes a divisor (one step is 1 / stepHz seconds), so zero must not get
            // through; these bounds keep a step between 0.001 and 0.1 s.
            if (!v || !ToInt(v, n) || n < 10 || n > 1000) {
                if (error.empty()) error = "--step-hz needs a step rate between 10 and 1000";
                return false;
            }
            o.stepHz = n;
        } else if (a == "--screenshot") {
            const char* v = value("--screenshot");
            if (!v) return false;
            o.screenshot = v;
        } else if (a == "--size") {
            const char* v = value("--size");
            if (!v) return false;
            const std::string text = v;
            const size_t x = text.find('x');
            int w = 0, h = 0;
            // For "540x960" x is 3, giving "540" and "960". The npos test comes first because the
            // substr calls rely on a found separator. "x960" fails on its empty left half and
            // "540x960x2" on the trailing "x2"; a capital X is not accepted.
            if (x == std::string::npos || !ToInt(text.substr(0, x).c_str(), w) ||
                !ToInt(text.substr(x + 1).c_str(), h) || w < 64 || h < 64 || w > 8192 || h > 8192) {
                error = "--size needs WIDTHxHEIGHT, e.g. 540x960 (64 to 8192 each)";
                return false;
            }
            o.size = std::pair{w, h};
        } else {
            // Stray words without dashes end up here too, since no positional arguments are taken.
            error = "unknown flag " + a;
            return false;
        }
    }
    return true;
}
