// A picture on a canvas: a sprite from an atlas (or a plain coloured rectangle when it has none),
// tinted by `color`, optionally filled only in part (horizontal, vertical or radial, the way a
// cooldown or progress ring is drawn). Owned by its GameObject. Main thread only.
#pragma once
#include <memory>
#include <string>

#include "engine/assets/SpriteAtlas.h"
#include "engine/ui/Graphic.h"

namespace engine {

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };
    enum class FillMethod { Horizontal, Vertical, Radial90, Radial180, Radial360 };

    std::shared_ptr<const Sprite> sprite;
    Type type = Type::Simple;
    FillMethod fillMethod = FillMethod::Radial360;
    float fillAmount = 1;  // 0..1, used when type is Filled
    int fillOrigin = 0;    // for radial fills: 0 bottom, 1 right, 2 top, 3 left
    bool fillClockwise = true;
    bool preserveAspect = false;
    // Art that points the way the text reads (an arrow, a badge's chevrons) turns round on a
    // right-to-left screen; pictures, logos and figures keep their look (the default).
    bool mirrorsWithLayout = false;

    // The sprite called `name` in the atlas at `atlasPath`; false (and the sprite cleared) when
    // either is missing.
    bool SetSprite(const std::string& atlasPath, const std::string& name);
    // Resizes the rectangle to the sprite's own size.
    void SetNativeSize();
    void SetFillAmount(float amount) { fillAmount = Clamp01(amount); }

protected:
    void Configure(const Props& props) override;
};

}  // namespace engine
