// Device queries and the hit vibration, per platform. getInstance() makes the platform's own
// variant on first use: GunPlatform_Android on a phone, GunPlatform_PC on the desktop (whose
// answers are the fixed PC values). Process-wide; main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

class GunPlatformUtil {
public:
    virtual ~GunPlatformUtil() = default;
    static GunPlatformUtil* getInstance();
    // Replaces the instance (tests); null lets getInstance make the platform's own again.
    static void SetInstance(std::unique_ptr<GunPlatformUtil> instance);

    int64_t totalRam = 0;

    virtual void init() {}
    virtual void vibrate(int /*time*/) {}
    virtual int64_t getTotalRam() { return 8000000000LL; }
    virtual std::string getCountryZipCode() { return "US"; }
    virtual std::string getCPUInfo() { return "0_0"; }
    virtual std::string getDeviceModel() { return "unknown"; }
    virtual int getApiLevel() { return 0; }
    virtual void getREADPHONESTATE() {}
    virtual bool checkREADPHONESTATE() { return true; }

protected:
    static inline std::unique_ptr<GunPlatformUtil> s_instance;
};

class GunPlatform_Android : public GunPlatformUtil {
public:
    // Vibration::Vibrate(time), 40 ms for 0; errors are logged.
    void vibrate(int time) override;
    int64_t getTotalRam() override { return 2000000000LL; }
    std::string getCPUInfo() override { return "0-0"; }
    std::string getDeviceModel() override { return "unknown-android"; }
    bool checkREADPHONESTATE() override { return false; }
};

class GunPlatform_PC : public GunPlatformUtil {
public:
    void init() override;
    int64_t getTotalRam() override;
    std::string getCPUInfo() override { return "4-1300000"; }
    std::string getDeviceModel() override { return "PC"; }
    int getApiLevel() override { return 30; }
    bool checkREADPHONESTATE() override { return false; }
};
