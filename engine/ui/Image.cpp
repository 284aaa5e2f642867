/*
 * Gives an image its sprite and reads its settings from a template. Configure lets Graphic read
 * the shared settings first, then turns names into enum values and loads the sprite through
 * SetSprite. Unknown names and missing sprites throw ContentError, while keys left out keep the
 * current values.
 */
#include "engine/ui/Image.h"

#include "engine/anim/AnimatedAlpha.h"
#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/Props.h"
#include "engine/core/Errors.h"
#include "engine/core/Log.h"

ENGINE_COMPONENT_AS(engine::Image, Image);
// Hands out a pointer to the colour's own alpha, so a write through it changes what EffectiveAlpha
// returns; null when the object has no Image.
static const bool imageFades = engine::RegisterAnimatedAlpha(engine::kAlphaImage, [](engine::GameObject& g) {
    auto* image = g.GetComponent<engine::Image>();
    return image ? &image->color.a : nullptr;
});

namespace engine {

bool Image::SetSprite(const std::string& atlasPath, const std::string& name) {
    // Cleared before loading, so a missing atlas leaves no old picture behind.
    sprite.reset();
    auto atlas = SpriteAtlas::Load(atlasPath);
    if (!atlas) return false;
    sprite = atlas->GetSprite(name);
    return sprite != nullptr;
}

void Image::SetNativeSize() {
    auto* rt = rectTransform();
    // Without a sprite the rectangle keeps its size.
    if (sprite && rt) rt->SetSizeDelta(sprite->size());
}

// The match is exact and case-sensitive: "Sliced" is accepted, "sliced" throws.
static Image::Type ParseType(const std::string& s, const Props& p) {
    if (s == "Simple") return Image::Type::Simple;
    if (s == "Sliced") return Image::Type::Sliced;
    if (s == "Tiled") return Image::Type::Tiled;
    if (s == "Filled") return Image::Type::Filled;
    throw ContentError(p.context() + ": unknown image type '" + s + "'");
}

static Image::FillMethod ParseFill(const std::string& s, const Props& p) {
    if (s == "Horizontal") return Image::FillMethod::Horizontal;
    if (s == "Vertical") return Image::FillMethod::Vertical;
    if (s == "Radial90") return Image::FillMethod::Radial90;
    if (s == "Radial180") return Image::FillMethod::Radial180;
    if (s == "Radial360") return Image::FillMethod::Radial360;
    throw ContentError(p.context() + ": unknown fill method '" + s + "'");
}

// "sprite": "name" with "atlas": "Atlas/common", "imageType": "Filled"; a missing sprite is a content error
// so a broken template is caught by the template test, not on a player's screen.
void Image::Configure(const Props& p) {
    Graphic::Configure(p);
    if (p.Has("imageType")) type = ParseType(p.String("imageType"), p);
    if (p.Has("fillMethod")) fillMethod = ParseFill(p.String("fillMethod"), p);
    // Held to 0..1 as in SetFillAmount, so a template's 1.4 becomes 1.
    fillAmount = Clamp01(p.Float("fillAmount", fillAmount));
    fillOrigin = p.Int("fillOrigin", fillOrigin);
    fillClockwise = p.Bool("fillClockwise", fillClockwise);
    preserveAspect = p.Bool("preserveAspect", preserveAspect);
    mirrorsWithLayout = p.Bool("mirrorsWithLayout", mirrorsWithLayout);
    if (p.Has("sprite")) {
        std::string atlas = p.String("atlas");
        std::string name = p.String("sprite");
        // By the time this throws, the settings above are already applied and the old sprite is
        // gone.
        if (!SetSprite(atlas, name)) {
            throw ContentError(p.context() + ": no sprite '" + name + "' in atlas '" + atlas + "'");
        }
    }
}

}  // namespace engine
