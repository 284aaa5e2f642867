/*
 * Keeps one process-wide table from type name to factory function. Register fills it while
 * libraries load; Create looks a name up, runs its factory and stamps the new component with the
 * registered name.
 */
#include "engine/assets/ComponentRegistry.h"

#include <map>

#include "engine/core/Assert.h"
#include "engine/core/Component.h"

namespace engine {
namespace {
std::map<std::string, ComponentRegistry::Factory, std::less<>>& Table() {
    // Built on first use, because static initialisers in different files run in no fixed order,
    // and never freed.
    static auto* t = new std::map<std::string, ComponentRegistry::Factory, std::less<>>;
    return *t;
}
}  // namespace

bool ComponentRegistry::Register(const char* name, Factory factory) {
    // Two types under one name would leave templates building whichever registered last.
    auto [it, added] = Table().try_emplace(name, factory);
    ENGINE_ASSERT(added, "two component types registered under one name");
    if (!added) it->second = factory;
    return true;
}

std::unique_ptr<Component> ComponentRegistry::Create(std::string_view name) {
    auto& t = Table();
    auto it = t.find(name);
    if (it == t.end()) return nullptr;
    std::unique_ptr<Component> c = it->second();
    // Borrows the map's own key: entries are never erased, so the pointer outlives the component.
    c->registeredName_ = it->first.c_str();
    return c;
}

bool ComponentRegistry::Has(std::string_view name) { return Table().count(name) > 0; }

std::vector<std::string> ComponentRegistry::Names() {
    std::vector<std::string> names;
    for (auto& [k, v] : Table()) names.push_back(k);
    return names;
}

}  // namespace engine
