/*
 * Keeps a material's colours and floats in two maps by name and fills them from content. Reading
 * an absent name returns a default and adds no entry, so HasProperty is the way to tell a default
 * from a stored value.
 */
#include "engine/scene/Material.h"

#include "engine/assets/Props.h"

namespace engine {

bool Material::HasProperty(std::string_view p) const {
    return colors_.count(p) || floats_.count(p);
}

Color Material::GetColor(std::string_view p) const {
    auto it = colors_.find(p);
    return it == colors_.end() ? Color::White() : it->second;
}

void Material::SetColor(std::string_view p, Color c) {
    colors_.insert_or_assign(std::string(p), c);
}

float Material::GetFloat(std::string_view p) const {
    auto it = floats_.find(p);
    return it == floats_.end() ? 0.f : it->second;
}

void Material::SetFloat(std::string_view p, float v) {
    floats_.insert_or_assign(std::string(p), v);
}

std::shared_ptr<Material> Material::FromProps(const Props& p) {
    auto m = std::make_shared<Material>();
    m->name = p.String("name");
    m->shader = p.String("shader");
    Props colors = p.Child("colors");
    // Every key present is taken over, so content can introduce property names without a change
    // here.
    for (auto& k : colors.Keys()) m->SetColor(k, colors.GetColor(k));
    Props floats = p.Child("floats");
    for (auto& k : floats.Keys()) m->SetFloat(k, floats.Float(k));
    return m;
}

}  // namespace engine
