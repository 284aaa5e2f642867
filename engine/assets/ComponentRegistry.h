// Component types by name, so templates can say { "type": "GunGameUILayer" }. Each type
// registers itself with one line beside its class: ENGINE_COMPONENT(GunGameUILayer); engine
// types in a namespace use ENGINE_COMPONENT_AS(engine::Text, Text). Registration happens while
// libraries load; lookups are main thread only.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;

class ComponentRegistry {
public:
    using Factory = std::unique_ptr<Component> (*)();
    static bool Register(const char* name, Factory factory);
    // A new component of that type (its TypeName() is `name`), or null when the name is unknown.
    static std::unique_ptr<Component> Create(std::string_view name);
    static bool Has(std::string_view name);
    static std::vector<std::string> Names();
};

}  // namespace engine

#define ENGINE_REGISTRY_CONCAT2(a, b) a##b
#define ENGINE_REGISTRY_CONCAT(a, b) ENGINE_REGISTRY_CONCAT2(a, b)
#define ENGINE_COMPONENT_AS(Type, Name)                                                              \
    static const bool ENGINE_REGISTRY_CONCAT(engineComponentRegistered_, __LINE__) =                \
        ::engine::ComponentRegistry::Register(#Name, []() -> std::unique_ptr<::engine::Component> { \
            return std::unique_ptr<::engine::Component>(new Type());                              \
        })
#define ENGINE_COMPONENT(Type) ENGINE_COMPONENT_AS(Type, Type)
