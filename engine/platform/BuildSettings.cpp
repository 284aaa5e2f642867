/*
 * Turns a JSON object into a settings object and holds one such object for the whole process. Load
 * passes the file's text to FromJson, which copies out the known text fields and keeps the parsed
 * document for Root and Section to read. Loading installs nothing: SetCurrent must run before
 * Current, which throws while the slot is empty.
 */
#include "engine/platform/BuildSettings.h"

#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/core/Bytes.h"

namespace engine {
using json = nlohmann::json;

namespace {
std::unique_ptr<BuildSettings>& Slot() {
    // Never deleted, so the settings stay readable while other statics are destroyed at exit.
    static auto* s = new std::unique_ptr<BuildSettings>;
    return *s;
}
}  // namespace

BuildSettings::~BuildSettings() = default;

std::unique_ptr<BuildSettings> BuildSettings::Load(const std::filesystem::path& file) {
    auto text = ReadFileText(file);
    if (!text) throw std::runtime_error("build settings: cannot read " + file.string());
    return FromJson(*text, file.string());
}

std::unique_ptr<BuildSettings> BuildSettings::FromJson(std::string_view text, std::string origin) {
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {  // a syntax error, or a number too large for any type
        throw std::runtime_error("build settings: " + origin + " is not valid JSON: " + e.what());
    }
    if (!doc.is_object()) throw std::runtime_error("build settings: " + origin + " must hold a JSON object");
    auto s = std::unique_ptr<BuildSettings>(new BuildSettings);
    s->origin_ = origin;
    // An absent optional key gives an empty string, but a present one must be a string: null or 5
    // throws even when optional. A required key set to "" passes.
    auto text_of = [&](const char* key, bool required) -> std::string {
        auto it = doc.find(key);
        if (it == doc.end()) {
            if (required) throw std::runtime_error("build settings: " + origin + " lacks \"" + key + "\"");
            return {};
        }
        if (!it->is_string()) throw std::runtime_error("build settings: \"" + std::string(key) + "\" in " + origin + " must be a text");
        return it->get<std::string>();
    };
    s->appVersion = text_of("appVersion", true);
    s->packageId = text_of("packageId", true);
    s->storeHost = text_of("storeHost", false);
    s->publisherSite = text_of("publisherSite", false);
    s->makerSite = text_of("makerSite", false);
    s->contentServerUrl = text_of("contentServerUrl", false);
    s->contentCipherKey = text_of("contentCipherKey", false);
    s->contentCaFile = text_of("contentCaFile", false);
    // Moved last, because text_of reads doc by reference.
    s->doc_ = std::make_shared<const json>(std::move(doc));
    return s;
}

const BuildSettings& BuildSettings::Current() {
    auto& slot = Slot();
    if (!slot) throw std::runtime_error("build settings: none loaded");
    return *slot;
}

bool BuildSettings::HasCurrent() { return Slot() != nullptr; }
// Destroys the previous settings, so references obtained from Current end here; null empties the
// slot.
void BuildSettings::SetCurrent(std::unique_ptr<BuildSettings> settings) { Slot() = std::move(settings); }

Props BuildSettings::Root() const { return Props(doc_.get(), "build settings " + origin_); }
Props BuildSettings::Section(std::string_view name) const { return Root().Child(name); }

}  // namespace engine
