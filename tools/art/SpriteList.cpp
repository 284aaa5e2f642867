// Sprite list format, one sprite per line ('#' starts a comment, blank lines are skipped):
//
//     name  size  shape  key=value ...
//
//   name   the sprite name, letter for letter as code and templates ask for it.
//   size   "WxH" or "N" (square), pixels.
//   shape  the drawing recipe (see Shapes.cpp: circle, heart, key, star, gun, frame, ...).
//   key=value  recipe settings, most often colours: fill=, fill2= (gradient bottom), stroke=,
//          detail=. A colour is "#RRGGBB[AA]", a palette name ("gold", "red", ...), a rarity
//          index ("1".."6"), "auto" (picked from the family member) or "$column" (the cell of the
//          family's table row, e.g. fill=$fireColor).
//
// A family is one line that makes many sprites: a name containing {sources|fallback}, e.g.
//
//     frame_{gunTable.color+charmTable.color|1..6}  128  frame  fill=auto
//     {gunTable.skinId|6006_handgun1,6007_handgun2}  160x128  gun  accent=$color
//
// Sources are "<table file without .txt>.<column>" joined by '+'; their values (first
// occurrence wins) replace the braces. When a source table does not exist, the comma list after
// '|' is added ("a..b" is an integer range), so the art builds before the tables do and a
// sprite never disappears because one of two tables is still missing.
#include "tools/art/SpriteList.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>

#include "engine/core/Bytes.h"

namespace art {
namespace {

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            out.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n"), b = s.find_last_not_of(" \t\r\n");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

struct Member {
    std::string value;
    const Table* table = nullptr;
    size_t row = 0;
};

std::vector<std::string> ExpandFallback(const std::string& list, const std::string& where) {
    std::vector<std::string> out;
    for (auto& item : Split(list, ',')) {
        std::string t = Trim(item);
        if (t.empty()) continue;
        size_t dots = t.find("..");
        if (dots == std::string::npos) {
            out.push_back(t);
            continue;
        }
        try {
            int a = std::stoi(t.substr(0, dots)), b = std::stoi(t.substr(dots + 2));
            if (b < a || b - a > 10000) throw ListError(where + ": bad range '" + t + "'");
            for (int i = a; i <= b; ++i) out.push_back(std::to_string(i));
        } catch (const std::logic_error&) {
            throw ListError(where + ": bad range '" + t + "'");
        }
    }
    return out;
}

}  // namespace

std::string Recipe::Param(const std::string& key, const std::string& fallback) const {
    auto it = params.find(key);
    return it == params.end() ? fallback : it->second;
}

float Recipe::Number(const std::string& key, float fallback) const {
    auto it = params.find(key);
    if (it == params.end()) return fallback;
    try {
        return std::stof(it->second);
    } catch (const std::logic_error&) {
        return fallback;
    }
}

int Table::Column(const std::string& name) const {
    auto it = std::find(columns.begin(), columns.end(), name);
    return it == columns.end() ? -1 : static_cast<int>(it - columns.begin());
}

Table ReadTable(const std::filesystem::path& file) {
    Table t;
    std::ifstream in(file, std::ios::binary);
    if (!in) return t;
    std::string line;
    bool header = true;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (header) {
            if (line.size() >= 3 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
            t.columns = Split(line, '\t');
            header = false;
            continue;
        }
        if (Trim(line).empty()) continue;
        t.rows.push_back(Split(line, '\t'));
    }
    return t;
}

SpriteList ParseSpriteList(const std::string& text, const std::string& atlas, const std::string& source,
                           const std::filesystem::path& tablesDir) {
    SpriteList list;
    list.atlas = atlas;
    std::map<std::string, Table> tables;  // stable addresses for Member::table
    std::set<std::string> seen;
    std::istringstream in(text);
    std::string line;
    for (int lineNo = 1; std::getline(in, line); ++lineNo) {
        const std::string where = source + ":" + std::to_string(lineNo);
        if (auto hash = line.find('#'); hash != std::string::npos) {
            // A colour value also starts with '#': only a '#' at a word start opens a comment.
            bool comment = hash == 0 || line[hash - 1] == ' ' || line[hash - 1] == '\t';
            if (comment) line.erase(hash);
        }
        std::istringstream words(line);
        std::vector<std::string> tok;
        for (std::string w; words >> w;) tok.push_back(w);
        if (tok.empty()) continue;
        if (tok.size() < 3) throw ListError(where + ": expected 'name size shape [key=value ...]'");

        Recipe base;
        base.shape = tok[2];
        const std::string& size = tok[1];
        try {
            size_t x = size.find('x');
            std::string w = size.substr(0, x), h = x == std::string::npos ? w : size.substr(x + 1);
            size_t usedW = 0, usedH = 0;
            base.width = std::stoi(w, &usedW);
            base.height = std::stoi(h, &usedH);
            if (usedW != w.size() || usedH != h.size()) throw std::invalid_argument(size);
        } catch (const std::logic_error&) {
            throw ListError(where + ": bad size '" + size + "'");
        }
        if (base.width < 1 || base.height < 1 || base.width > 2048 || base.height > 2048) {
            throw ListError(where + ": size '" + size + "' out of 1..2048");
        }
        for (size_t i = 3; i < tok.size(); ++i) {
            size_t eq = tok[i].find('=');
            if (eq == std::string::npos || eq == 0)
                throw ListError(where + ": expected key=value, got '" + tok[i] + "'");
            base.params[tok[i].substr(0, eq)] = tok[i].substr(eq + 1);
        }

        std::vector<Member> members;
        std::string prefix = tok[0], suffix;
        size_t open = tok[0].find('{');
        if (open != std::string::npos) {
            size_t close = tok[0].find('}', open);
            if (close == std::string::npos) throw ListError(where + ": unclosed '{' in '" + tok[0] + "'");
            prefix = tok[0].substr(0, open);
            suffix = tok[0].substr(close + 1);
            std::string body = tok[0].substr(open + 1, close - open - 1);
            size_t bar = body.find('|');
            std::string sources = body.substr(0, bar);
            std::set<std::string> have;
            bool tableMissing = false;
            for (auto& src : Split(sources, '+')) {
                if (Trim(src).empty()) continue;
                size_t dot = src.find('.');
                if (dot == std::string::npos)
                    throw ListError(where + ": source '" + src + "' is not table.column");
                std::string file = src.substr(0, dot), column = src.substr(dot + 1);
                auto it = tables.find(file);
                if (it == tables.end())
                    it = tables.emplace(file, ReadTable(tablesDir / (file + ".txt"))).first;
                const Table& t = it->second;
                if (t.columns.empty()) {
                    tableMissing = true;
                    continue;
                }
                int c = t.Column(column);
                if (c < 0) throw ListError(where + ": table '" + file + "' has no column '" + column + "'");
                for (size_t r = 0; r < t.rows.size(); ++r) {
                    if (static_cast<size_t>(c) >= t.rows[r].size()) continue;
                    std::string v = Trim(t.rows[r][c]);
                    if (!v.empty() && have.insert(v).second) members.push_back({v, &t, r});
                }
            }
            if ((tableMissing || members.empty()) && bar != std::string::npos) {
                for (auto& v : ExpandFallback(body.substr(bar + 1), where)) {
                    if (have.insert(v).second) members.push_back({v, nullptr, 0});
                }
            }
            if (members.empty()) throw ListError(where + ": family '" + tok[0] + "' has no members");
        } else {
            members.push_back({"", nullptr, 0});
        }

        for (size_t m = 0; m < members.size(); ++m) {
            Recipe r = base;
            r.member = members[m].value;
            r.index = static_cast<int>(m);
            r.name = prefix + members[m].value + suffix;
            for (auto& [key, value] : r.params) {
                if (value.size() < 2 || value[0] != '$') continue;
                // Without a table row the value falls back to the family member's own colour.
                std::string cell = "auto";
                if (const Table* t = members[m].table) {
                    int c = t->Column(value.substr(1));
                    if (c >= 0 && static_cast<size_t>(c) < t->rows[members[m].row].size()) {
                        cell = Trim(t->rows[members[m].row][c]);
                    }
                }
                value = cell;
            }
            if (!seen.insert(r.name).second)
                throw ListError(where + ": sprite '" + r.name + "' listed twice");
            list.sprites.push_back(std::move(r));
        }
    }
    return list;
}

std::vector<SpriteList> LoadSpriteLists(const std::filesystem::path& listsDir,
                                        const std::filesystem::path& tablesDir) {
    std::vector<std::filesystem::path> files;
    for (auto& e : std::filesystem::directory_iterator(listsDir)) {
        if (e.is_regular_file() && e.path().extension() == ".txt") files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    std::vector<SpriteList> lists;
    for (auto& f : files) {
        lists.push_back(
            ParseSpriteList(engine::ReadFileText(f).value_or(""), f.stem().string(), f.string(), tablesDir));
    }
    return lists;
}

}  // namespace art
