#include "game/settings/GunOffsetCalibration.h"

#include <algorithm>
#include <cmath>

#include "engine/assets/ComponentRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/GameObject.h"
#include "engine/text/Format.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "game/audio/GunAudioScript.h"
#include "game/data/GunGameData.h"
#include "game/language/GunLanguagesTable.h"

ENGINE_COMPONENT(GunOffsetCalibration);
ENGINE_COMPONENT(GunTapArea);

namespace {
// A short wooden click: a decaying tone, the count-in ones lower and louder.
void AddClick(std::vector<float>& pcm, double at, bool accent) {
    constexpr int kRate = engine::AudioClip::kRate;
    const double pitch = accent ? 1000 : 1600, gain = accent ? 0.8 : 0.6;
    const auto start = static_cast<size_t>(at * kRate);
    // Each click lasts 30 ms, by which time the decay has brought it to about 0.5% of its starting
    // level, so the cut leaves no audible step. The samples are interleaved stereo, hence two
    // slots per frame, and the bound keeps the right-hand slot inside the buffer.
    for (size_t i = 0; i < static_cast<size_t>(0.03 * kRate) && (start + i) * 2 + 1 < pcm.size(); ++i) {
        const double t = static_cast<double>(i) / kRate;
        const auto v = static_cast<float>(gain * std::exp(-t * 180) * std::sin(2 * M_PI * pitch * t));
        pcm[(start + i) * 2] = pcm[(start + i) * 2 + 1] = v;
    }
}
}  // namespace

std::shared_ptr<const engine::AudioClip> GunOffsetCalibration::ClickTrack() {
    // Built on first use and shared by every later run.
    static const std::shared_ptr<const engine::AudioClip> track = [] {
        const int clicks = kCountIn + kTaps;
        // With 20 clicks this is 0.5 + 0.6 * 20 + 0.6 = 13.1 s. The last click falls at 11.9 s,
        // which leaves 1.2 s for a late tap on it before the player stops.
        const double length = ClickTime(clicks) + kBeat;
        std::vector<float> pcm(static_cast<size_t>(length * engine::AudioClip::kRate) * 2, 0.f);
        for (int i = 0; i < clicks; ++i) AddClick(pcm, ClickTime(i), i < kCountIn);
        return engine::AudioClip::FromPcm("click track", pcm, 2, engine::AudioClip::kRate);
    }();
    return track;
}

std::optional<int> GunOffsetCalibration::MedianMs(std::vector<double> offsets) {
    if (offsets.empty()) return std::nullopt;
    std::sort(offsets.begin(), offsets.end());
    const size_t n = offsets.size();
    // The median keeps one stray tap from shifting the result: 0.03, 0.04, 0.05 and 0.10 s give 45
    // ms, where the mean would give 55. The list is taken by value, so sorting leaves the caller's
    // order alone.
    const double median = n % 2 ? offsets[n / 2] : (offsets[n / 2 - 1] + offsets[n / 2]) / 2;
    return static_cast<int>(std::lround(median * 1000));
}

void GunOffsetCalibration::Awake() {
    auto* go = engine::GameObject::Create("clickPlayer", transform());
    _player = go->AddComponent<engine::AudioSource>();
    // The clicks stand in for a song: they sound at the music volume, whatever the effects' is.
    _player->SetCategory(engine::AudioCategory::Music);
    _progress = FindChild<engine::Text>("content/progress");
    _resultText = FindChild<engine::Text>("content/result");
    _apply = FindChild<engine::Button>("content/btn_apply");
    _beat = FindChild<engine::Transform>("content/beat");
    FindChild<GunTapArea>("tapArea")->onTap = [this](float age) { Tap(age); };
    _apply->onClick.AddListener([this] { Apply(); });
    FindChild<engine::Button>("content/btn_again")->onClick.AddListener([this] { Begin(); });
    FindChild<engine::Button>("content/btn_close")->onClick.AddListener([this] { Close(); });
}

// Space (and with it the pad's A) is a tap only while the clicks are measured; before and after,
// they press the panel's buttons as anywhere else, so the result can be applied without a pointer.
void GunOffsetCalibration::ListenForTaps(bool on) {
    auto& events = engine::EventSystem::current();
    if (on && !_keyListener) {
        _keyListener = events.AddKeyListener([this](engine::Key key, float age) {
            if (key == engine::Key::Space) Tap(age);
        });
    } else if (!on && _keyListener) {
        events.RemoveKeyListener(_keyListener);
        _keyListener = 0;
    }
}

void GunOffsetCalibration::OnDisable() {
    ListenForTaps(false);
    _player->Stop();
    _running = false;
}

void GunOffsetCalibration::Begin() {
    gameObject()->SetActive(true);
    // A preview of the song list would play over the clicks.
    if (auto* audio = GunAudioScript::getAudioScript()) audio->StopTryPlay();
    _offsets.clear();
    _tapped.clear();
    _result.reset();
    _player->SetClip(ClickTrack());
    _player->Play();
    _running = true;
    ListenForTaps(true);
    _apply->gameObject()->SetActive(false);
    _resultText->SetText("");
    ShowProgress();
}

void GunOffsetCalibration::Tap(float age) {
    if (!_running || !_player->isPlaying()) return;
    // Where the listener was in the track when the finger came down: what the device says is
    // heard now, less the time since the tap. How far that lies from the nearest click is how
    // much later than the device's estimate the player hears.
    const double heard = _player->heardTime() - age;
    // A tap heard at 3.55 s gives 3.05 / 0.6 = 5.08, so click 5, which lies at 3.5 s: the offset
    // is +0.05 s. Rounding to the nearest click limits offsets to about 0.3 s either way.
    const int click = static_cast<int>(std::lround((heard - kLead) / kBeat));
    if (click < kCountIn || click >= kCountIn + kTaps) return;
    // The first tap on a click counts; later ones on the same click are ignored.
    if (std::find(_tapped.begin(), _tapped.end(), click) != _tapped.end()) return;
    _tapped.push_back(click);
    _offsets.push_back(heard - ClickTime(click));
    ShowProgress();
    if (static_cast<int>(_offsets.size()) == kTaps) Finish();
}

void GunOffsetCalibration::Update() {
    if (!_running) return;
    // The mark pulses for a tenth of a second on every click, as heard.
    const double heard = _player->heardTime();
    // The 0.02 shift makes the last 20 ms before a click come out negative: 0.59 s after the lead
    // gives -0.01 and no pulse, 0.65 s gives 0.05 and a pulse.
    const double sinceClick = std::fmod(std::max(0.0, heard - kLead + 0.02), kBeat) - 0.02;
    const float scale = heard >= kLead && sinceClick >= 0 && sinceClick < 0.1 ? 1.3f : 1.f;
    _beat->SetLocalScale({scale, scale, 1});
    if (!_player->isPlaying()) Finish();
}

void GunOffsetCalibration::Finish() {
    _running = false;
    ListenForTaps(false);
    _player->Stop();
    _beat->SetLocalScale({1, 1, 1});
    GunLanguagesTable* lang = GunLanguagesTable::Instance();
    if (static_cast<int>(_offsets.size()) < kFewestTaps) {
        _resultText->SetText(lang->Name("too_few_taps"));
        return;
    }
    const int ms =
        std::clamp(*MedianMs(_offsets), -GunGameData::kMaxAudioOffsetMs, GunGameData::kMaxAudioOffsetMs);
    _result = ms;
    _resultText->SetText(lang->Name("offset_result", engine::text::Format(ms > 0 ? "+{0}" : "{0}", ms)));
    _apply->gameObject()->SetActive(true);
}

void GunOffsetCalibration::ShowProgress() {
    _progress->SetText(engine::text::Format("{0} / {1}", static_cast<int>(_offsets.size()), kTaps));
}

void GunOffsetCalibration::Apply() {
    if (!_result) return;
    GunGameData::AudioOffsetMs(*_result);
    if (auto* audio = GunAudioScript::getAudioScript()) audio->playSound_btn();
    Close();
}

void GunOffsetCalibration::Close() {
    gameObject()->SetActive(false);
    // Called after the panel is switched off, and after Apply has stored the value, so the owner
    // reads the new offset.
    if (onClosed) onClosed();
}
