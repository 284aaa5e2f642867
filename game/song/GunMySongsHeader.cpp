/*
 * Feeds the header row from the song importer: Awake finds the views and hands button clicks to
 * the importer, and Update polls its status and redraws on a difference. The importer holds the
 * state; the row keeps only a copy of what it last drew.
 */
#include "game/song/GunMySongsHeader.h"

#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/language/GunLanguagesTable.h"
#include "game/song/GunSongImporter.h"

ENGINE_COMPONENT(GunMySongsHeader);

void GunMySongsHeader::Awake() {
    statusTxt = FindChild<engine::Text>("statusTxt");
    plainBeatBtn = FindChild<engine::Button>("plainBeatBtn");
    plainBeatBtn->onClick.AddListener([] {
        if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
        GunSongImporter::AcceptPlainBeat();
    });
    replaceBtn = FindChild<engine::Button>("replaceBtn");
    replaceBtn->onClick.AddListener([] {
        if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
        GunSongImporter::AcceptReplace();
    });
}

void GunMySongsHeader::OnDestroy() {
    plainBeatBtn->onClick.RemoveAllListeners();
    replaceBtn->onClick.RemoveAllListeners();
}

std::string GunMySongsHeader::StatusText() {
    return StatusText(GunSongImporter::Current());
}

// A running import comes first, then the last outcome with its file name, then the hint. "Song
// added" is no outcome to report, so after a success the line returns to the hint.
std::string GunMySongsHeader::StatusText(const GunSongImporter::Status& st) {
    const GunLanguagesTable* lang = GunLanguagesTable::Instance();
    if (st.busy) {
        // Rounded down, so 0.996 reads 99 and 100 appears only once progress reaches 1.
        const int percent = static_cast<int>(std::floor(st.progress * 100));
        std::string line = lang->Name("Importing song", st.file, percent);
        if (st.queued > 0) line += " " + lang->Name("Import queue", st.queued);
        return line;
    }
    if (!st.lastKey.empty() && st.lastKey != "Song added")
        return lang->Name(st.lastKey) + " (" + st.lastFile + ")";
    return lang->Name("My songs hint");
}

void GunMySongsHeader::Update() {
    // The line is put together again only when what it tells has changed.
    const GunSongImporter::Status st = GunSongImporter::Current();
    const int percent = static_cast<int>(std::floor(st.progress * 100));
    // Compares the whole percent, not the raw progress: going from 0.471 to 0.478 redraws nothing.
    // OnEnable clears shownOnce_, which forces one redraw even when the status is unchanged.
    const bool same = shownOnce_ && st.busy == shown_.busy && st.file == shown_.file &&
                      percent == shownPercent_ && st.queued == shown_.queued &&
                      st.lastKey == shown_.lastKey && st.lastFile == shown_.lastFile &&
                      st.offerPlainBeat == shown_.offerPlainBeat && st.offerReplace == shown_.offerReplace;
    if (same) return;
    shown_ = st;
    shownPercent_ = percent;
    shownOnce_ = true;
    statusTxt->SetText(StatusText(st));
    plainBeatBtn->gameObject()->SetActive(st.offerPlainBeat);
    replaceBtn->gameObject()->SetActive(st.offerReplace);
}
