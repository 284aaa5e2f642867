// A material: a shader name and named colour (and float) properties such as "_Color" or
// "_TintColor". Renderers share one from content or own a copy (Renderer::material()).
// Shared through shared_ptr by the renderers that use it. Main thread only.
#pragma once
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Math.h"

namespace engine {

class Props;

class Material {
public:
    std::string name;
    std::string shader;

    bool HasProperty(std::string_view property) const;
    Color GetColor(std::string_view property) const;  // white when absent
    void SetColor(std::string_view property, Color c);
    float GetFloat(std::string_view property) const;  // 0 when absent
    void SetFloat(std::string_view property, float v);
    // The main colour, "_Color".
    Color color() const { return GetColor("_Color"); }
    void SetMainColor(Color c) { SetColor("_Color", c); }

    // { "name": ..., "shader": ..., "colors": { "_Color": "#FFFFFF" }, "floats": { "_Glow": 1 } }
    static std::shared_ptr<Material> FromProps(const Props& props);

private:
    std::map<std::string, Color, std::less<>> colors_;
    std::map<std::string, float, std::less<>> floats_;
};

}  // namespace engine
