#include "game/resource/GunResourceManager.h"

#include <fstream>
#include <sstream>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "game/resource/GunConsts.h"

ENGINE_COMPONENT(GunResourceManager);

std::string GunResourceManager::StoredName(std::string_view file) {
    const size_t slash = file.rfind('/');
    const std::string_view folder = slash == std::string_view::npos ? std::string_view{} : file.substr(0, slash + 1);
    const std::string_view last = slash == std::string_view::npos ? file : file.substr(slash + 1);
    return std::string(folder) + GunConsts::GetBase64Name(last);
}

std::optional<std::string> GunResourceManager::LoadText(std::string_view file) const {
    std::string name(file);
    if (!name.ends_with(".txt")) name += ".txt";
    auto it = loadedTexts.find(StoredName(name));
    if (it == loadedTexts.end()) return std::nullopt;
    return it->second;
}

int GunResourceManager::LoadPlainTables(const std::filesystem::path& folder) {
    int count = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".txt") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        loadedTexts[StoredName(GunConsts::ResTables + "/" + entry.path().filename().string())] = ss.str();
        ++count;
    }
    if (ec) engine::Log::Error("tables folder " + folder.string() + ": " + ec.message());
    return count;
}
