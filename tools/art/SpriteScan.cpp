/*
 * Collects sprite references by searching C++ source as plain text and template JSON as a parsed
 * tree. ScanTree walks both folders, hands each file's text to ScanCode or ScanTemplate and joins
 * the results into one list. ScanCode finds calls by name, has CallLiterals split their arguments,
 * and takes the atlas from the call itself or from what precedes it on the line. Names put
 * together at run time are left out rather than guessed. Nothing is kept between calls except a
 * constant lookup table.
 */
#include "tools/art/SpriteScan.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Bytes.h"

namespace art {
namespace {

// The string literals of one call's arguments, argument by argument, from `open` (the '('). A
// literal joined to something with '+', or a last argument that holds no literal at all
// (`SetSprite("Atlas/songIcon", std::to_string(id))`), names a sprite built at run time:
// families cover those, so the call counts as dynamic. A last argument may hold several
// literals (`on ? "btn_on" : "btn_off"`): each is a name the call may ask for.
std::vector<std::vector<std::string>> CallLiterals(const std::string& t, size_t open, bool& dynamic) {
    // One empty argument exists from the start, so args.back() is valid even for `GetSprite()`.
    std::vector<std::vector<std::string>> args(1);
    int depth = 0;
    dynamic = false;
    bool argOther = false;  // the current top-level argument holds more than literals
    for (size_t i = open; i < t.size(); ++i) {
        char c = t[i];
        // The '(' at `open` takes depth from 0 to 1, so commas split arguments only at depth 1. In
        // `SetSprite("Atlas/gun", f(a, b))` the comma inside f stays within the second argument.
        if (c == '(') {
            if (depth++ > 0) argOther = true;
        } else if (c == ')') {
            if (--depth == 0) break;
        } else if (c == ',' && depth == 1) {
            args.emplace_back();
            argOther = false;
        } else if (c == '"') {
            std::string lit;
            for (++i; i < t.size() && t[i] != '"'; ++i) {
                // The backslash is dropped and the character after it kept, so an escaped quote
                // does not end the literal.
                if (t[i] == '\\' && i + 1 < t.size()) ++i;
                lit += t[i];
            }
            size_t next = t.find_first_not_of(" \t\r\n", i + 1);
            if (next != std::string::npos && t[next] == '+') dynamic = true;
            args.back().push_back(lit);
        } else if (c == '+') {
            // A '+' outside a literal marks the whole call, even from an earlier argument or a
            // nested expression.
            dynamic = true;
        } else if (!std::isspace(static_cast<unsigned char>(c)) && c != '?' && c != ':') {
            argOther = true;
        }
    }
    // argOther was reset at the last top-level comma, so it speaks for the last argument only. `on
    // ? "a" : "b"` sets it through `on`, but the literals keep the call readable.
    if (argOther && args.back().empty()) dynamic = true;
    return args;
}

// A "sprite" that is not a string is ignored, and a missing or non-string "atlas" leaves the
// reference's atlas empty. The walk goes on below an object that gave a reference, since its
// children may name sprites too.
void Walk(const nlohmann::json& j, const std::string& file, std::vector<SpriteRef>& out) {
    if (j.is_object()) {
        auto s = j.find("sprite");
        if (s != j.end() && s->is_string()) {
            auto a = j.find("atlas");
            out.push_back(
                {a != j.end() && a->is_string() ? a->get<std::string>() : "", s->get<std::string>(), file});
        }
        for (auto& [k, v] : j.items()) Walk(v, file, out);
    } else if (j.is_array()) {
        for (auto& v : j) Walk(v, file, out);
    }
}

}  // namespace

// The match is exact, case included. Paths do not follow from the accessor names (getAtlas_key
// gives Atlas/keyCollectLayer), so a new accessor needs its own row.
std::string AtlasOfAccessor(const std::string& accessor) {
    static const std::map<std::string, std::string> paths = {{"getAtlas_main", "Atlas/main"},
                                                             {"getAtlas_common", "Atlas/common"},
                                                             {"getAtlas_set", "Atlas/setLayer"},
                                                             {"getAtlas_shop", "Atlas/shop"},
                                                             {"getAtlas_songicon", "Atlas/songIcon"},
                                                             {"getAtlas_character", "Atlas/character"},
                                                             {"getAtlas_GameUILayer", "Atlas/gameUILayer"},
                                                             {"getAtlas_DailyLoginLayer", "Atlas/dailyLogin"},
                                                             {"getAtlas_gun", "Atlas/gun"},
                                                             {"getAtlas_gunFire", "Atlas/gunFire"},
                                                             {"getAtlas_charm", "Atlas/charm"},
                                                             {"getAtlas_key", "Atlas/keyCollectLayer"}};
    auto it = paths.find(accessor);
    return it == paths.end() ? "" : it->second;
}

std::vector<SpriteRef> ScanCode(const std::string& t, const std::string& file) {
    std::vector<SpriteRef> out;
    // One pass per call name, so references come out grouped by call, not in source order. Each
    // search resumes just past the '(', which also finds a call nested in another's arguments.
    for (const char* call : {"GetSprite(", "SetSprite("}) {
        const size_t len = std::char_traits<char>::length(call);
        for (size_t at = t.find(call); at != std::string::npos; at = t.find(call, at + len)) {
            // Only a call, not a longer name ending the same way (TryGetSprite is not ours to judge).
            if (at > 0 && (std::isalnum(static_cast<unsigned char>(t[at - 1])) || t[at - 1] == '_')) continue;
            size_t lineStart = t.rfind('\n', at);
            lineStart = lineStart == std::string::npos ? 0 : lineStart + 1;
            std::string before = t.substr(lineStart, at - lineStart);
            if (before.find("//") != std::string::npos) continue;
            bool dynamic = false;
            auto args = CallLiterals(t, at + len - 1, dynamic);
            if (args.back().empty() || dynamic) continue;
            SpriteRef ref;
            // In `SetSprite("Atlas/gun", "x")` the next-to-last argument names the atlas. Two
            // literals there mean a choice made at run time, so neither is taken.
            if (args.size() >= 2 && args[args.size() - 2].size() == 1) ref.atlas = args[args.size() - 2][0];
            if (ref.atlas.empty()) {
                // The atlas the sprite is taken from, named earlier on the same line.
                size_t acc = before.rfind("getAtlas_");
                if (acc != std::string::npos) {
                    // rfind picks the accessor nearest the call. For
                    // `getAtlas_set()->GetSprite("x")` the name stops at the '(' and gives
                    // Atlas/setLayer.
                    size_t end = before.find_first_not_of(
                        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_", acc);
                    ref.atlas = AtlasOfAccessor(before.substr(acc, end - acc));
                }
                size_t lit = before.rfind("\"Atlas/");
                if (ref.atlas.empty() && lit != std::string::npos) {
                    // Takes the text between the quotes: with lit at 5 and the closing quote at
                    // 15, 15 - 5 - 1 = 9 characters, as in Atlas/gun.
                    ref.atlas = before.substr(lit + 1, before.find('"', lit + 1) - lit - 1);
                }
            }
            size_t line = 1 + std::count(t.begin(), t.begin() + static_cast<long>(at), '\n');
            ref.where = file + ":" + std::to_string(line);
            for (const std::string& name : args.back()) {
                ref.name = name;
                out.push_back(ref);
            }
        }
    }
    return out;
}

std::vector<SpriteRef> ScanTemplate(const std::string& json, const std::string& file) {
    // With exceptions turned off, a syntax error comes back as a discarded value, which is then
    // reported with the file's name.
    auto doc = nlohmann::json::parse(json, nullptr, false);
    if (doc.is_discarded()) throw std::runtime_error(file + ": not JSON");
    std::vector<SpriteRef> out;
    Walk(doc, file, out);
    return out;
}

// A folder that does not exist adds nothing. References follow the directory iteration order,
// which the standard leaves unspecified, so sort them where order matters.
std::vector<SpriteRef> ScanTree(const std::filesystem::path& codeDir,
                                const std::filesystem::path& templatesDir) {
    namespace fs = std::filesystem;
    std::vector<SpriteRef> out;
    auto add = [&](std::vector<SpriteRef> refs) { out.insert(out.end(), refs.begin(), refs.end()); };
    if (fs::is_directory(codeDir)) {
        for (auto& e : fs::recursive_directory_iterator(codeDir)) {
            auto ext = e.path().extension();
            if (e.is_regular_file() && (ext == ".h" || ext == ".cpp"))
                add(ScanCode(engine::ReadFileText(e.path()).value_or(""), e.path().string()));
        }
    }
    if (fs::is_directory(templatesDir)) {
        // The explicit iterator is needed for disable_recursion_pending(), which keeps the walk
        // out of a folder named Atlas at whatever depth.
        for (auto it = fs::recursive_directory_iterator(templatesDir);
             it != fs::recursive_directory_iterator(); ++it) {
            if (it->is_directory() && it->path().filename() == "Atlas") {
                it.disable_recursion_pending();
                continue;
            }
            if (it->is_regular_file() && it->path().extension() == ".json") {
                // Text that could not be read becomes "", which is not valid JSON, so ScanTemplate
                // throws and the whole scan ends. An unreadable source file above merely adds no
                // references.
                add(ScanTemplate(engine::ReadFileText(it->path()).value_or(""), it->path().string()));
            }
        }
    }
    return out;
}

}  // namespace art
