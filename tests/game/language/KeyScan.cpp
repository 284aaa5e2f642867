/*
 * Collects language keys, and label texts without a key, by reading source, template and table
 * files from disk. Each scan lists files by extension through Files, loads them whole with Read,
 * and appends a KeyUse per hit with the place it was found. Code is matched with regular
 * expressions, templates are walked recursively as JSON, and tables are split into lines and
 * tab-separated cells. Nothing is shared between scans, and repeated keys stay in the result as
 * separate uses.
 */
#include "tests/game/language/KeyScan.h"

#include <fstream>
#include <regex>
#include <sstream>

#include <nlohmann/json.hpp>

namespace lang_test {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps carriage returns, which ScanTables strips itself. A file that cannot be opened
// reads as an empty string.
std::string Read(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A root that is not a directory gives an empty list rather than an error. Extensions are compared
// exactly, with the leading dot.
std::vector<fs::path> Files(const fs::path& root, std::initializer_list<const char*> extensions) {
    std::vector<fs::path> out;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return out;
    for (const auto& e : fs::recursive_directory_iterator(root, ec)) {
        if (!e.is_regular_file()) continue;
        for (const char* ext : extensions)
            if (e.path().extension() == ext) out.push_back(e.path());
    }
    return out;
}

// Turns the source spelling of a literal into the key it stands for: \n and \t become control
// characters, and \" becomes a plain quote. A lone backslash at the end is kept.
std::string Unescape(const std::string& literal) {
    std::string out;
    for (size_t i = 0; i < literal.size(); ++i) {
        if (literal[i] == '\\' && i + 1 < literal.size()) {
            const char c = literal[++i];
            out += c == 'n' ? '\n' : c == 't' ? '\t' : c;
        } else {
            out += literal[i];
        }
    }
    return out;
}

// Descends through every object and array except "components", so a label is found at whatever
// depth it is nested. `where` stays the file name on the way down; the object's own name is added
// when a key is recorded.
void ScanObject(const nlohmann::json& node, const std::string& where, std::vector<KeyUse>& out) {
    if (node.is_array()) {
        for (const auto& child : node) ScanObject(child, where, out);
        return;
    }
    if (!node.is_object()) return;
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        const nlohmann::json* label = nullptr;
        std::string widgetText;
        for (const auto& c : *comps) {
            if (!c.is_object()) continue;
            if (c.value("type", "") == "GunLocalizationText")
                label = &c;
            else if (c.contains("text") && c["text"].is_string())
                widgetText = c["text"].get<std::string>();
        }
        if (label) {
            std::string key = label->contains("key") && (*label)["key"].is_string()
                                  ? (*label)["key"].get<std::string>()
                                  : "";
            // With several text components on the object, the last string read is the one used
            // here. If that is empty too, nothing is recorded.
            if (key.empty()) key = widgetText;
            if (!key.empty()) out.push_back({key, where + " (" + node.value("name", "?") + ")"});
        }
    }
    for (const auto& [name, value] : node.items())
        if (name != "components") ScanObject(value, where, out);
}

// Digits, blanks, punctuation and the multiplication mark (x, X, ×) are figures; anything else
// reads as a word.
bool HasWords(const std::string& text) {
    // The whole string must match, so one other character makes it words: "x0" is a figure, "Lv 3"
    // is not. An empty string matches as well. The multiplication mark is spelled as its two UTF-8
    // bytes because the expression works on single chars.
    static const std::regex figure(R"(^(?:[\s0-9.,:;%+\-/()|!?#*xX]|\xC3\x97)*$)");
    return !std::regex_match(text, figure);
}

// Unlike ScanObject this follows just "children", which lets it build the object's path: a "title"
// under a root "panel" is reported as /panel/title.
void ScanLabels(const nlohmann::json& node, const std::string& where, const std::string& path,
                std::vector<KeyUse>& out) {
    if (node.is_array()) {
        for (const auto& child : node) ScanLabels(child, where, path, out);
        return;
    }
    if (!node.is_object()) return;
    const std::string here = path + "/" + node.value("name", "?");
    if (auto comps = node.find("components"); comps != node.end() && comps->is_array()) {
        bool keyed = false;
        std::string text;
        for (const auto& c : *comps) {
            if (!c.is_object()) continue;
            if (c.value("type", "") == "GunLocalizationText") keyed = true;
            if (c.value("type", "") == "Text" && c.contains("text") && c["text"].is_string())
                text = c["text"].get<std::string>();
        }
        if (!keyed && HasWords(text)) out.push_back({text, where + " " + here});
    }
    if (auto kids = node.find("children"); kids != node.end()) ScanLabels(*kids, where, here, out);
}

// With keepEmpty a blank cell holds its place, so indexes still match columns: "a\t\tb" gives "a",
// "", "b", and without it "a", "b". A trailing tab adds no last empty cell.
std::vector<std::string> SplitTabs(const std::string& line, bool keepEmpty) {
    std::vector<std::string> cells;
    std::stringstream ss(line);
    std::string cell;
    while (std::getline(ss, cell, '\t'))
        if (keepEmpty || !cell.empty()) cells.push_back(cell);
    return cells;
}

}  // namespace

std::vector<KeyUse> ScanCode(const fs::path& root) {
    // Group 1 is the literal's body, where an escaped quote does not end it. The match is on text
    // alone: the receiver's type is not checked, and a key passed through a variable is not seen.
    static const std::regex patterns[] = {
        std::regex(R"((?:->|\.)\s*(?:Name|GetItem|ChangeKey)\s*\(\s*"((?:[^"\\]|\\.)*)\")"),
        std::regex(R"(GunTipWindow\s*::\s*(?:Instance\s*\(\s*\)\s*->\s*)?Show\s*\(\s*"((?:[^"\\]|\\.)*)\")"),
        std::regex(R"(\bLangKey\s*\(\s*"((?:[^"\\]|\\.)*)\")"),
    };
    std::vector<KeyUse> out;
    for (const auto& file : Files(root, {".cpp", ".h"})) {
        const std::string text = Read(file);
        for (const auto& re : patterns)
            for (auto it = std::sregex_iterator(text.begin(), text.end(), re); it != std::sregex_iterator();
                 ++it)
                out.push_back({Unescape((*it)[1].str()), file.string()});
    }
    return out;
}

std::vector<KeyUse> ScanTemplates(const fs::path& root) {
    std::vector<KeyUse> out;
    for (const auto& file : Files(root, {".json"})) {
        // With exceptions turned off, malformed JSON comes back as a discarded value and the file
        // is skipped.
        const auto doc = nlohmann::json::parse(Read(file), nullptr, false);
        if (!doc.is_discarded()) ScanObject(doc, file.string(), out);
    }
    return out;
}

std::vector<KeyUse> ScanUnkeyedLabels(const fs::path& root) {
    std::vector<KeyUse> out;
    for (const auto& file : Files(root, {".json"})) {
        const auto doc = nlohmann::json::parse(Read(file), nullptr, false);
        if (!doc.is_discarded()) ScanLabels(doc, file.string(), "", out);
    }
    return out;
}

std::vector<KeyUse> ScanTables(const fs::path& folder) {
    std::vector<KeyUse> out;
    for (const auto& file : Files(folder, {".txt"})) {
        if (file.stem() == "Languages") continue;
        std::stringstream ss(Read(file));
        std::string line;
        std::vector<std::string> lines;
        while (std::getline(ss, line, '\n')) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Blank lines are dropped here, so the line number reported below counts non-blank
            // lines: the header is 1 and the first row (i = 1) is 2.
            if (!line.empty()) lines.push_back(line);
        }
        if (lines.empty()) continue;
        const auto header = SplitTabs(lines[0], false);
        for (size_t col = 0; col < header.size(); ++col) {
            if (header[col] != "des") continue;
            for (size_t i = 1; i < lines.size(); ++i) {
                const auto cells = SplitTabs(lines[i], true);
                if (col < cells.size() && !cells[col].empty())
                    out.push_back({cells[col], file.filename().string() + " line " + std::to_string(i + 1)});
            }
        }
    }
    return out;
}

}  // namespace lang_test
