// A read-only view of one JSON object of content: a component's template entry, a section of the
// build settings. Typed getters take a default for absent keys; a key present with the wrong type
// is a ContentError naming the key. The view borrows its document: keep the owner (Template,
// BuildSettings) alive while using it. Main thread only unless its owner says otherwise.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

class Props {
public:
    Props() = default;
    // `node` is a `const nlohmann::json*`; only the assets module builds views.
    explicit Props(const void* node, std::string context = {}) : node_(node), context_(std::move(context)) {}

    bool valid() const { return node_ != nullptr; }
    bool Has(std::string_view key) const;
    std::vector<std::string> Keys() const;

    bool Bool(std::string_view key, bool fallback = false) const;
    int Int(std::string_view key, int fallback = 0) const;
    int64_t Int64(std::string_view key, int64_t fallback = 0) const;
    float Float(std::string_view key, float fallback = 0) const;
    double Double(std::string_view key, double fallback = 0) const;
    std::string String(std::string_view key, std::string_view fallback = {}) const;
    Vec2 GetVec2(std::string_view key, Vec2 fallback = {}) const;
    Vec3 GetVec3(std::string_view key, Vec3 fallback = {}) const;
    // "#RRGGBB", "#RRGGBBAA" or [r, g, b, a] with channels 0..1.
    Color GetColor(std::string_view key, Color fallback = Color::White()) const;
    Rect GetRect(std::string_view key, Rect fallback = {}) const;  // [x, y, width, height]

    std::vector<int> IntList(std::string_view key) const;
    std::vector<float> FloatList(std::string_view key) const;
    std::vector<std::string> StringList(std::string_view key) const;
    std::vector<Color> ColorList(std::string_view key) const;

    // A nested object (invalid view when absent) and an array of objects.
    Props Child(std::string_view key) const;
    std::vector<Props> List(std::string_view key) const;

    std::string Dump() const;  // the JSON text, for logs
    const void* node() const { return node_; }
    const std::string& context() const { return context_; }

private:
    const void* Find(std::string_view key) const;
    [[noreturn]] void Wrong(std::string_view key, const char* want) const;
    const void* node_ = nullptr;
    std::string context_;
};

}  // namespace engine
