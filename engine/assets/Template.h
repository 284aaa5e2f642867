// Templates: JSON object trees under assets/Resources, loaded by resource path without extension
// (Resources::LoadTemplate("Prefabs/Layers/GunMainLayer")) and instantiated into live objects.
//
// A node:
//   { "name": "topObj", "active": true, "tag": "Player",
//     "position": [x, y, z], "rotation": [x, y, z] (Euler degrees), "scale": [x, y, z] or a number,
//     "rect": { ...RectTransform settings... },
//     "components": [ { "type": "Text", "enabled": true, ...settings of that component... } ],
//     "children": [ node, ... ],
//     "template": "Prefabs/Games/Key" }
// A node with "template" is an instance of that template: its own name, active, tag, position,
// rotation, scale and rect override the other template's root, and its components and children
// are added after the other template's.
// Instantiated objects remember their template node, so Instantiate(object) clones them.
// Main thread only.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/assets/Props.h"

namespace engine {

class GameObject;
class Transform;

class Template {
public:
    // Parses JSON text; null (and `error` set) when it is not a valid template.
    static std::shared_ptr<const Template> Parse(std::string_view json, std::string path, std::string* error = nullptr);
    ~Template();

    const std::string& path() const { return path_; }
    std::string name() const;  // the root node's name
    Props root() const;

    // Builds the whole tree, components constructed and configured, in no scene. Throws
    // ContentError when the template is broken (unknown component type, bad setting).
    std::unique_ptr<GameObject> Build() const;

private:
    friend class Instantiator;
    Template() = default;
    std::string path_;
    std::shared_ptr<const void> doc_;  // nlohmann::json
};

// A live copy of `tmpl` under `parent` (or at the root of the active scene), awake and enabled as
// the template says. `beforeAwake` sees the built tree before any of its components wakes. A broken
// template is logged and gives null.
GameObject* Instantiate(const Template& tmpl, Transform* parent = nullptr,
                        const std::function<void(GameObject&)>& beforeAwake = {});
GameObject* Instantiate(const std::shared_ptr<const Template>& tmpl, Transform* parent = nullptr,
                        const std::function<void(GameObject&)>& beforeAwake = {});
// Replaces the active scene by the template at `path`: its root stands for the scene, its
// children become the scene's root objects. False (logged) when the template is missing or broken.
bool LoadScene(std::string_view path);
// A new copy of an instantiated object, rebuilt from its template node, with the original's name,
// active flag and local position, rotation and scale. Objects built in code cannot be cloned (null).
GameObject* Instantiate(const GameObject& original, Transform* parent = nullptr);

}  // namespace engine
