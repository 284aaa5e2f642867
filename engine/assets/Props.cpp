/*
 * Reads typed settings out of a borrowed JSON object. The getters share one path: Find looks the
 * key up, an absent key yields the caller's fallback (or an empty list), a value of an accepted
 * type is converted, and anything else goes to Wrong, which throws a ContentError with the
 * context, the key and the offending JSON. Child and List return further views into the same
 * document and pass the context on, so nested errors carry the same prefix.
 */
#include "engine/assets/Props.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "engine/core/Errors.h"

namespace engine {
using json = nlohmann::json;

namespace {
// Undoes the type erasure that keeps the JSON library out of the header; a null pointer stays
// null, which the getters rely on to spot absent keys.
const json* J(const void* p) { return static_cast<const json*>(p); }

// Returns false rather than throwing, so each caller can report its own key and wording. Array
// channels are taken as they are, without clamping, and a missing fourth one means opaque: [1, 0,
// 0] gives red with alpha 1.
bool ToColor(const json& v, Color& out) {
    if (v.is_string()) return Color::TryParseHex(v.get<std::string>(), out);
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (auto& c : v) {
            if (!c.is_number()) return false;
        }
        out = Color(v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.f);
        return true;
    }
    return false;
}
}  // namespace

// Null means absent, and so does any lookup in an invalid view or a node that is not an object. A
// key whose value is JSON null is present: it gives a real pointer, so the getters reject it
// instead of using the fallback.
const void* Props::Find(std::string_view key) const {
    if (!node_ || !J(node_)->is_object()) return nullptr;
    auto it = J(node_)->find(key);
    return it == J(node_)->end() ? nullptr : &*it;
}

// Call it only for a key that is present, because it looks the value up again and dereferences it.
// It never returns, which is why the getters can end on it without a return statement.
void Props::Wrong(std::string_view key, const char* want) const {
    throw ContentError((context_.empty() ? std::string() : context_ + ": ") + "setting '" + std::string(key) +
                       "' should be " + want + ", is " + J(Find(key))->dump());
}

bool Props::Has(std::string_view key) const { return Find(key) != nullptr; }

std::vector<std::string> Props::Keys() const {
    std::vector<std::string> keys;
    if (node_ && J(node_)->is_object()) {
        for (auto& [k, v] : J(node_)->items()) keys.push_back(k);
    }
    return keys;
}

bool Props::Bool(std::string_view key, bool fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    if (v->is_boolean()) return v->get<bool>();
    // Whole numbers serve as flags too: 0 is false and any other integer true. A float such as 1.0
    // is refused.
    if (v->is_number_integer()) return v->get<int64_t>() != 0;
    Wrong(key, "true or false");
}

int64_t Props::Int64(std::string_view key, int64_t fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    if (v->is_number_integer()) return v->get<int64_t>();
    if (v->is_number_float()) {
        // "3.0" or "1e3" is a whole number too; one that no 64-bit integer holds is not one.
        const double d = v->get<double>();
        // The range test has to come before the cast, as converting a double that does not fit is
        // undefined behaviour. The upper bound is exclusive because 2^63 itself is one past the
        // largest int64_t. So 1e3 gives 1000, while 2.5 and 1e19 fall through to the error.
        if (d >= -0x1p63 && d < 0x1p63 && d == std::trunc(d)) return static_cast<int64_t>(d);
    }
    Wrong(key, "an integer");
}

int Props::Int(std::string_view key, int fallback) const { return static_cast<int>(Int64(key, fallback)); }

double Props::Double(std::string_view key, double fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    if (v->is_number()) return v->get<double>();
    Wrong(key, "a number");
}

float Props::Float(std::string_view key, float fallback) const { return static_cast<float>(Double(key, fallback)); }

std::string Props::String(std::string_view key, std::string_view fallback) const {
    auto* v = J(Find(key));
    if (!v) return std::string(fallback);
    if (v->is_string()) return v->get<std::string>();
    Wrong(key, "a text");
}

Vec2 Props::GetVec2(std::string_view key, Vec2 fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    if (v->is_array() && v->size() == 2 && (*v)[0].is_number() && (*v)[1].is_number()) {
        return {(*v)[0].get<float>(), (*v)[1].get<float>()};
    }
    Wrong(key, "[x, y]");
}

Vec3 Props::GetVec3(std::string_view key, Vec3 fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    // Two numbers are enough, with z becoming 0: [4, 5] reads as (4, 5, 0).
    if (v->is_array() && (v->size() == 2 || v->size() == 3)) {
        bool ok = true;
        for (auto& c : *v) ok = ok && c.is_number();
        if (ok) return {(*v)[0].get<float>(), (*v)[1].get<float>(), v->size() == 3 ? (*v)[2].get<float>() : 0.f};
    }
    Wrong(key, "[x, y, z]");
}

Color Props::GetColor(std::string_view key, Color fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    Color c;
    if (ToColor(*v, c)) return c;
    Wrong(key, "a colour (\"#RRGGBB[AA]\" or [r, g, b, a])");
}

Rect Props::GetRect(std::string_view key, Rect fallback) const {
    auto* v = J(Find(key));
    if (!v) return fallback;
    if (v->is_array() && v->size() == 4) {
        bool ok = true;
        for (auto& c : *v) ok = ok && c.is_number();
        if (ok) return {(*v)[0].get<float>(), (*v)[1].get<float>(), (*v)[2].get<float>(), (*v)[3].get<float>()};
    }
    Wrong(key, "[x, y, width, height]");
}

std::vector<int> Props::IntList(std::string_view key) const {
    std::vector<int> out;
    auto* v = J(Find(key));
    if (!v) return out;
    if (!v->is_array()) Wrong(key, "a list of integers");
    for (auto& e : *v) {
        // Stricter than Int64: a whole number written as a float, such as 3.0, is refused here.
        // One bad element rejects the whole list.
        if (!e.is_number_integer()) Wrong(key, "a list of integers");
        out.push_back(e.get<int>());
    }
    return out;
}

std::vector<float> Props::FloatList(std::string_view key) const {
    std::vector<float> out;
    auto* v = J(Find(key));
    if (!v) return out;
    if (!v->is_array()) Wrong(key, "a list of numbers");
    for (auto& e : *v) {
        if (!e.is_number()) Wrong(key, "a list of numbers");
        out.push_back(e.get<float>());
    }
    return out;
}

std::vector<std::string> Props::StringList(std::string_view key) const {
    std::vector<std::string> out;
    auto* v = J(Find(key));
    if (!v) return out;
    if (!v->is_array()) Wrong(key, "a list of texts");
    for (auto& e : *v) {
        if (!e.is_string()) Wrong(key, "a list of texts");
        out.push_back(e.get<std::string>());
    }
    return out;
}

std::vector<Color> Props::ColorList(std::string_view key) const {
    std::vector<Color> out;
    auto* v = J(Find(key));
    if (!v) return out;
    if (!v->is_array()) Wrong(key, "a list of colours");
    for (auto& e : *v) {
        Color c;
        // The error names the list's key and prints the entire list, not just the element that
        // failed.
        if (!ToColor(e, c)) Wrong(key, "a list of colours");
        out.push_back(c);
    }
    return out;
}

Props Props::Child(std::string_view key) const {
    auto* v = J(Find(key));
    // An invalid view still answers every getter with its fallback, so callers can read through an
    // optional section without testing for it first.
    if (!v) return Props({}, context_);
    if (!v->is_object()) Wrong(key, "an object");
    return Props(v, context_);
}

std::vector<Props> Props::List(std::string_view key) const {
    std::vector<Props> out;
    auto* v = J(Find(key));
    if (!v) return out;
    if (!v->is_array()) Wrong(key, "a list of objects");
    for (auto& e : *v) {
        if (!e.is_object()) Wrong(key, "a list of objects");
        // Each view points at an element inside the document, so the list is valid only as long as
        // the document stays alive and unchanged.
        out.emplace_back(&e, context_);
    }
    return out;
}

// An invalid view prints the same text as a JSON null.
std::string Props::Dump() const { return node_ ? J(node_)->dump() : "null"; }

}  // namespace engine
