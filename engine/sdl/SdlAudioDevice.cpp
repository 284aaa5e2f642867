#include "engine/sdl/SdlAudioDevice.h"

#include <SDL.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "engine/audio/AudioSystem.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
constexpr int kBufferFrames = 512;
}

std::unique_ptr<SdlAudioDevice> SdlAudioDevice::Open(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = std::string("SDL audio: ") + SDL_GetError();
        return nullptr;
    }
    // The device object must exist before SDL may call back into it, so the callback's user
    // data is a holder filled in right after opening, while the device is still paused.
    auto holder = std::make_unique<SdlAudioDevice*>(nullptr);
    SDL_AudioSpec want{};
    SDL_AudioSpec got{};
    want.freq = AudioSystem::kRate;
    want.format = AUDIO_F32SYS;
    want.channels = AudioSystem::kChannels;
    want.samples = kBufferFrames;
    want.callback = [](void* user, Uint8* stream, int len) {
        SdlAudioDevice* self = *static_cast<SdlAudioDevice**>(user);
        if (self)
            Callback(self, stream, len);
        else
            SDL_memset(stream, 0, static_cast<size_t>(len));
    };
    want.userdata = holder.get();
    // SDL converts rate, format and channels to whatever the hardware wants (we always mix 44.1 kHz
    // float stereo), but the buffer is the driver's: its real size is what the latency rests on.
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_SAMPLES_CHANGE);
    if (id == 0) {
        if (error) *error = std::string("SDL audio: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    const char* driver = SDL_GetCurrentAudioDriver();
    std::string name = std::string("sdl:") + (driver ? driver : "?");
    char* deviceName = nullptr;
    SDL_AudioSpec hardware{};
    DeviceShape shape;
    shape.rate = AudioSystem::kRate;
    shape.callbackFrames = shape.deviceFrames = got.samples;
    shape.deviceRate = got.freq;
    if (SDL_GetDefaultAudioInfo(&deviceName, &hardware, 0) == 0) {
        if (deviceName) name += std::string(" '") + deviceName + "'";
        name += " (" + std::to_string(hardware.freq) + " Hz)";
        // The hardware's own rate: where it differs, SDL may resample on its way there (the
        // clock tells from the callbacks whether it does).
        if (hardware.freq > 0) shape.deviceRate = hardware.freq;
        SDL_free(deviceName);
    }
    std::unique_ptr<SdlAudioDevice> dev(new SdlAudioDevice(id, shape, name));
    *holder = dev.get();
    dev->holder_ = std::move(holder);
    return dev;
}

bool SdlAudioDevice::Install() {
    std::string error;
    auto device = Open(&error);
    if (!device) {
        Log::Warning("no audio device (" + error + "); playing silently");
        return false;
    }
    AudioSystem::Instance().SetDevice(std::move(device));
    return true;
}

SdlAudioDevice::SdlAudioDevice(uint32_t id, DeviceShape shape, std::string name)
    : id_(id), bufferFrames_(shape.callbackFrames), name_(std::move(name)), clock_(std::make_unique<DeviceClock>(shape)) {}

SdlAudioDevice::~SdlAudioDevice() {
    Stop();
    if (id_) {
        SDL_CloseAudioDevice(id_);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

double SdlAudioDevice::Now() {
    // The raw monotonic clock, not engine::Clock: the audio thread stamps the card's callbacks in
    // real time, and a test that sets or advances the game's clock must not move the card's position.
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

namespace {
std::string Ms(int64_t frames) {
    const long tenths = std::lround(static_cast<double>(frames) * 10000.0 / AudioSystem::kRate);
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " ms";
}
}  // namespace

void SdlAudioDevice::Start(AudioSystem& system) {
    startFrame_ = system.dspFrames();
    consumed_ = 0;
    system_ = &system;
    startedAt_ = Now();
    SDL_PauseAudioDevice(id_, 0);
    Log::Info("audio device " + name_ + ", " + std::to_string(bufferFrames_) +
              " frames per buffer; the player's audio offset covers what no layer reports");
}

void SdlAudioDevice::Stop() {
    if (!id_) return;
    SDL_PauseAudioDevice(id_, 1);
    // Taking the device lock waits for a callback that is running right now.
    SDL_LockAudioDevice(id_);
    system_ = nullptr;
    SDL_UnlockAudioDevice(id_);
}

int64_t SdlAudioDevice::HeardFrame() const {
    const double now = Now();
    // Two seconds in, the callbacks have shown how the device runs: said once.
    if (!measured_ && now - startedAt_ > 2 && clock_->callbackPeriod() > 0) {
        measured_ = true;
        const auto period = static_cast<int64_t>(std::lround(clock_->callbackPeriod() * AudioSystem::kRate));
        char rate[32];
        std::snprintf(rate, sizeof rate, "%.0f", clock_->rate());
        Log::Info("audio device " + name_ + ": callbacks every " + Ms(period) + ", output latency " +
                  Ms(clock_->latencyFrames()) + ", playing " + rate + " frames a second" +
                  (clock_->resampled() ? ", resampled by SDL" : ""));
    }
    return startFrame_ + clock_->HeardFrame(now);
}

void SdlAudioDevice::Callback(void* user, uint8_t* stream, int bytes) {
    auto* self = static_cast<SdlAudioDevice*>(user);
    const int frames = bytes / static_cast<int>(sizeof(float) * AudioSystem::kChannels);
    AudioSystem* system = self->system_.load();
    if (!system) {
        SDL_memset(stream, 0, static_cast<size_t>(bytes));
        return;
    }
    system->Mix(reinterpret_cast<float*>(stream), frames);
    const int64_t total = self->consumed_.fetch_add(frames) + frames;
    self->clock_->OnCallback(Now(), total);
}

}  // namespace engine
