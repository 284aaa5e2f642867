// The "My songs" header row of the home song list: its title, a line that tells how an import
// goes (or how to bring songs in), and the offer of a plain-beat map for a song without a beat.
// A recycled view owned by the list's cell; it follows the importer every frame it is shown.
// Main thread only.
#pragma once
#include <string>

#include "engine/core/Component.h"
#include "game/song/GunSongImporter.h"

namespace engine {
class Button;
class Text;
}  // namespace engine

class GunMySongsHeader : public engine::Component {
public:
    engine::Text* statusTxt = nullptr;
    engine::Button* plainBeatBtn = nullptr;
    engine::Button* replaceBtn = nullptr;  // shown in the place of plainBeatBtn: one offer at a time

    // The status line as it reads now, or for `status`.
    static std::string StatusText();
    static std::string StatusText(const GunSongImporter::Status& status);

protected:
    void Awake() override;
    void Update() override;
    void OnDestroy() override;
    void OnEnable() override { shownOnce_ = false; }  // the language may have changed meanwhile

private:
    GunSongImporter::Status shown_;
    int shownPercent_ = -1;
    bool shownOnce_ = false;
};
