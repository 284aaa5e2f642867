/*
 * Builds detached GameObject trees from parsed JSON nodes and then hands them to the scene.
 * Instantiating a template, cloning an object and loading a scene all go through
 * Instantiator::Build, which obtains an object for a node and lets Apply write the node's settings
 * and recurse into its children. Broken content is reported by exceptions, which the public
 * functions catch, log and turn into null or false before the scene is touched. Each object is
 * given its node together with the document that owns it, which is what makes cloning possible
 * later.
 */
#include "engine/assets/Template.h"

#include <nlohmann/json.hpp>

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Resources.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine {
using json = nlohmann::json;

// Works on one document: a node passed to Build must lie inside doc_, because SetSource pairs a
// raw pointer to the node with doc_ as its owner. A pointer into another document could dangle
// once that document is released.
class Instantiator {
public:
    Instantiator(std::shared_ptr<const void> doc, std::string path) : doc_(std::move(doc)), path_(std::move(path)) {}

    std::unique_ptr<GameObject> Build(const json& node, int depth) {
        if (depth > 32) throw ContentError("template " + path_ + ": templates nest too deep (a cycle?)");
        if (!node.is_object()) throw ContentError("template " + path_ + ": a node is not a JSON object");
        std::unique_ptr<GameObject> go;
        auto ref = node.find("template");
        if (ref != node.end()) {
            if (!ref->is_string()) throw ContentError("template " + path_ + ": 'template' must be a resource path");
            auto inner = Resources::LoadTemplate(ref->get<std::string>());
            if (!inner) throw ContentError("template " + path_ + ": no template '" + ref->get<std::string>() + "'");
            // The referenced template gets its own Instantiator, so its objects are paired with
            // the inner document and its errors name the inner path.
            Instantiator sub(inner->doc_, inner->path_);
            go = sub.Build(*static_cast<const json*>(inner->doc_.get()), depth + 1);
        } else {
            go = GameObject::CreateDetached(node.value("name", std::string("GameObject")));
            go->SetSource(doc_, &node);
            go->SetSourceTemplate(path_);
        }
        // For a node with "template" this is the second Apply on the same object: the first ran
        // inside sub.Build with the inner root. Only keys present in this node are written, so the
        // others keep the inner values, while components and children are appended.
        Apply(*go, node);
        return go;
    }

private:
    std::string Where(const GameObject& go) const { return "template " + path_ + ", object " + go.name(); }

    void Apply(GameObject& go, const json& node) {
        Props p(&node, Where(go));
        if (node.contains("name")) go.SetName(p.String("name"));
        if (node.contains("tag")) go.SetTag(p.String("tag"));
        // Handled before position, rotation and scale, so that those are written to whichever
        // transform the object has after this block.
        if (node.contains("rect")) {
            Props rect = p.Child("rect");
            if (!dynamic_cast<Transform*>(go.transform()) || !ComponentRegistry::Has("RectTransform")) {
                throw ContentError(Where(go) + ": 'rect' needs the RectTransform component type");
            }
            // An instance of a template may already have a RectTransform from the inner root; it
            // is then configured again instead of being added twice.
            if (go.transform()->TypeName() != "RectTransform") {
                go.AddComponent(ComponentRegistry::Create("RectTransform"));
            }
            static_cast<Component*>(go.transform())->Configure(rect);
        }
        if (node.contains("position")) go.transform()->SetLocalPosition(p.GetVec3("position"));
        if (node.contains("rotation")) go.transform()->SetLocalEulerAngles(p.GetVec3("rotation"));
        // A single number scales all axes alike: 0.5 becomes (0.5, 0.5, 0.5).
        if (auto s = node.find("scale"); s != node.end()) {
            if (s->is_number()) {
                float k = s->get<float>();
                go.transform()->SetLocalScale({k, k, k});
            } else {
                go.transform()->SetLocalScale(p.GetVec3("scale"));
            }
        }
        if (auto comps = node.find("components"); comps != node.end()) {
            if (!comps->is_array()) throw ContentError(Where(go) + ": 'components' must be a list");
            for (auto& entry : *comps) AddComponent(go, entry);
        }
        if (auto kids = node.find("children"); kids != node.end()) {
            if (!kids->is_array()) throw ContentError(Where(go) + ": 'children' must be a list");
            for (auto& child : *kids) {
                std::unique_ptr<GameObject> c = Build(child, 0);
                // Taken before the call because c gives up ownership in it, and the child is
                // handed its own owning pointer.
                GameObject* raw = c.get();
                raw->AttachTo(&go, nullptr, std::move(c));
            }
        }
        // Sets the field directly instead of calling SetActive, since the tree is still detached
        // and under construction. Without the key the flag keeps its value, which may come from an
        // inner template.
        if (node.contains("active")) go.activeSelf_ = p.Bool("active", true);
    }

    void AddComponent(GameObject& go, const json& entry) {
        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) {
            throw ContentError(Where(go) + ": a component entry needs a \"type\"");
        }
        std::string type = entry["type"].get<std::string>();
        std::unique_ptr<Component> c = ComponentRegistry::Create(type);
        if (!c) throw ContentError(Where(go) + ": unknown component type '" + type + "'");
        if (dynamic_cast<Transform*>(c.get())) {
            throw ContentError(Where(go) + ": transforms are set with 'rect', not as a component");
        }
        // The owner is set before Configure so that a component can reach its object while reading
        // settings. At that point components_ holds the entries listed earlier, but not this one
        // or later ones.
        c->gameObject_ = &go;
        c->Configure(Props(&entry, Where(go) + ", component " + type));
        if (entry.contains("enabled")) c->enabled_ = Props(&entry, Where(go)).Bool("enabled", true);
        go.components_.push_back(std::move(c));
    }

    std::shared_ptr<const void> doc_;
    std::string path_;
};

Template::~Template() = default;

// Checks only the JSON syntax and that the root is an object. Unknown component types and bad
// settings surface later, as exceptions from Build.
std::shared_ptr<const Template> Template::Parse(std::string_view text, std::string path, std::string* error) {
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = "template " + path + " is not a JSON object";
        return nullptr;
    }
    // The constructor is private, so std::make_shared cannot be used here.
    auto t = std::shared_ptr<Template>(new Template);
    t->path_ = std::move(path);
    // Stored as shared_ptr<const void>, which still destroys the value as json and keeps the JSON
    // library out of the header.
    t->doc_ = std::make_shared<const json>(std::move(doc));
    return t;
}

std::string Template::name() const {
    auto& j = *static_cast<const json*>(doc_.get());
    return j.value("name", std::string("GameObject"));
}

Props Template::root() const { return Props(doc_.get(), "template " + path_); }

std::unique_ptr<GameObject> Template::Build() const {
    Instantiator in(doc_, path_);
    return in.Build(*static_cast<const json*>(doc_.get()), 0);
}

GameObject* Instantiate(const Template& tmpl, Transform* parent, const std::function<void(GameObject&)>& beforeAwake) {
    std::unique_ptr<GameObject> root;
    try {
        root = tmpl.Build();
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
    // Runs outside the try block, so an exception from the callback reaches the caller; the
    // unique_ptr then destroys the unattached tree.
    if (beforeAwake) beforeAwake(*root);
    return GameObject::Attach(std::move(root), parent, false);
}

GameObject* Instantiate(const std::shared_ptr<const Template>& tmpl, Transform* parent,
                        const std::function<void(GameObject&)>& beforeAwake) {
    if (!tmpl) return nullptr;
    return Instantiate(*tmpl, parent, beforeAwake);
}

bool LoadScene(std::string_view path) {
    auto tmpl = Resources::LoadTemplate(path);
    if (!tmpl) {
        Log::Error("LoadScene: no scene template " + std::string(path));
        return false;
    }
    std::unique_ptr<GameObject> root;
    try {
        // Built before ResetActiveScene, so a broken template leaves the current scene in place.
        root = tmpl->Build();
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return false;
    }
    Engine::Instance().ResetActiveScene(tmpl->name());
    // The template's root stands for the scene; its children become the scene's roots.
    while (root->childCount() > 0) root->child(0)->transform()->SetParent(nullptr, false);
    // The root object itself is not attached; it is destroyed on return, together with any
    // components placed on it.
    return true;
}

GameObject* Instantiate(const GameObject& original, Transform* parent) {
    if (!original.sourceNode()) {
        Log::Error("Instantiate: " + original.Path() + " was built in code and cannot be cloned");
        return nullptr;
    }
    std::unique_ptr<GameObject> copy;
    try {
        // Needs no Template object: the original supplies the document, the path for messages and
        // the node to build from.
        Instantiator in(original.sourceOwner(), original.sourceTemplate());
        copy = in.Build(*static_cast<const json*>(original.sourceNode()), 0);
    } catch (const std::exception& e) {
        Log::Error(e.what());
        return nullptr;
    }
    // These live values replace the ones Build read from the node. Everything else comes from the
    // node as written, so component settings changed at run time and children added later are not
    // carried over. All of it is done before Attach, so the copy enters the scene with its final
    // values.
    copy->SetName(original.name());
    copy->SetActive(original.activeSelf());
    copy->transform()->SetLocalPosition(original.transform()->localPosition());
    copy->transform()->SetLocalRotation(original.transform()->localRotation());
    copy->transform()->SetLocalScale(original.transform()->localScale());
    return GameObject::Attach(std::move(copy), parent, false);
}

}  // namespace engine
