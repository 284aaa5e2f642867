// Names of the content groups, version files and content folders, the screens (Layer), and how a
// content file name is hashed into the name stored on disk and on the server. The app version
// and the cipher key come from the build settings file. Read-only after start-up; main thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class GunConsts {
public:
    // Every screen and pop-up; the enumerator's name is also its template's name under
    // "Prefabs/Layers/". 23 is not used.
    enum class Layer : int32_t {
        GunLoadLayer = 0,
        GunMainLayer = 1,
        ShopLayer = 2,
        ShopGameLayer = 3,
        GunGameUILayer = 4,
        GunLanguageLayer = 5,
        ReviewLayer = 6,
        GunSetLayer = 7,
        GameLoadLayer = 8,
        GameOverLayer = 9,
        GunGamePauseLayer = 10,
        GameReliveLayer = 11,
        ActivityLayer = 12,
        UISongLayer = 13,
        SearchLayer = 14,
        GunRewardLayer = 15,
        GunSpecialRewardLayer = 16,
        GuideLayer = 17,
        AdiWaitingLayer = 18,
        GunRateLayer = 19,
        UIDailyLoginLayer = 20,
        WelComeLayer = 21,
        GunKeyCollectLayer = 22,
        GMLayer = 24,
        GameTipLayer = 25,
        GunCompositionLayer = 26,
        GunIllustratedLayer = 27,
        GunAccessLayer = 28,
        GunPracticeLayer = 29,
    };
    // "GunMainLayer" for Layer::GunMainLayer; "" for a value that names no layer.
    static std::string_view LayerName(Layer layer);
    static const std::vector<Layer>& AllLayers();

    // "_" + the app version without dots: version 1.2.3 gives "_123".
    static std::string RES_VER();
    static std::string RES_GROUP_CONFIG();  // "config" + RES_VER
    static inline const std::string RES_GROUP_RES = "resources";
    static std::string FILE_VERSION();  // "allver{0}.ver.txt" with RES_VER
    static inline const std::string SongPath = "Songs";
    static inline const std::string NotePath = "Notes";
    static inline const std::string ImagePath = "Images";
    static inline const std::string ResTables = "Tables";
    static inline const std::string SoundPath = "Sounds/SoundFx";
    // The content cipher key: a build setting, identical to the key the pack tool used.
    static std::string EncryptionKey();
    static constexpr int64_t graphic_high_ram = 4500000000LL;
    static constexpr int64_t graphic_mid_ram = 2500000000LL;

    static std::string GetSongPath(std::string_view file);   // Songs/<file>.mp3
    static std::string GetNotePath(std::string_view file);   // Notes/<file>.json
    static std::string GetImagePath(std::string_view file);  // Images/<file>.png
    // Lowercase hex MD5 of the UTF-8 bytes, despite the name.
    static std::string GetBase64Name(std::string_view input);
};
