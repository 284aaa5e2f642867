// Content by resource path: "Prefabs/Layers/GunMainLayer" names a file under one of the resource
// roots (first root that has it wins) with an extension the asset kind allows. Loaded assets are
// cached and shared; UnloadUnusedAssets drops the ones nobody else holds. Modules register loaders
// for their own asset kinds (audio clips, sprite atlases). Main thread only.
#pragma once
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Bytes.h"

namespace engine {

class Template;

struct TextAsset {
    std::string path;
    std::string text;
};

class Resources {
public:
    static void AddRoot(std::filesystem::path root);
    static void SetRoots(std::vector<std::filesystem::path> roots);
    static const std::vector<std::filesystem::path>& Roots();

    // The file behind a resource path, trying each extension in turn (".json", ".txt", ...).
    static std::optional<std::filesystem::path> Find(std::string_view path,
                                                     std::initializer_list<std::string_view> extensions);
    // The whole file in one read, into memory left uninitialised until the read fills it.
    static std::optional<Bytes> ReadBytes(const std::filesystem::path& file);

    // Null (and an error logged) when missing or broken.
    static std::shared_ptr<const Template> LoadTemplate(std::string_view path);
    // ".txt", ".json", ".tsv" or ".bytes"; null when missing.
    static std::shared_ptr<const TextAsset> LoadText(std::string_view path);

    template <class T>
    using Loader = std::function<std::shared_ptr<T>(std::string_view path)>;
    template <class T>
    static void RegisterLoader(Loader<T> loader) {
        RegisterErased(typeid(T), [loader](std::string_view p) -> std::shared_ptr<void> { return loader(p); });
    }
    // A cached asset of kind T; null when missing or when no loader for T is registered.
    template <class T>
    static std::shared_ptr<T> Load(std::string_view path) {
        return std::static_pointer_cast<T>(LoadErased(typeid(T), path));
    }

    // Resource paths (without extension) of every file under `folder` with `extension`, in all
    // roots, sorted and without duplicates.
    static std::vector<std::string> List(std::string_view folder, std::string_view extension);

    static void UnloadUnusedAssets();
    static void ClearCache();

private:
    static void RegisterErased(std::type_index type, std::function<std::shared_ptr<void>(std::string_view)> loader);
    static std::shared_ptr<void> LoadErased(std::type_index type, std::string_view path);
};

}  // namespace engine
