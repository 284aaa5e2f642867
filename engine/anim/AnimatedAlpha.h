// What an Animator's "alpha" keys fade. The animator sits below the types it fades (canvas groups,
// images, sprite renderers), so the modules that own them each register a finder for their own
// type with a rank; the animator fades the first one its object has, lowest rank first. Finders
// register while libraries load; lookups are main thread only.
#pragma once

namespace engine {

class GameObject;

// The alpha an animator sets on `object`, or null when the object has no component of that type.
using AlphaFinder = float* (*)(GameObject& object);

// Ranks of the engine's own faded types: a canvas group fades a whole subtree, so it wins over the
// object's own colour.
enum AlphaRank : int { kAlphaCanvasGroup = 0, kAlphaSpriteRenderer = 1, kAlphaImage = 2 };

bool RegisterAnimatedAlpha(int rank, AlphaFinder finder);
// The alpha of the first registered type `object` has, or null.
float* FindAnimatedAlpha(GameObject& object);

}  // namespace engine
