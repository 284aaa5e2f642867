// The bridge to the Android host: classes by name, static and instance calls by method name, and
// string messages the host sends to a named game object. A desktop build has no Android runtime,
// so the default host answers every call with "not available": no value, which reads as false,
// 0 or "" (and a null object); tests install a scripted host instead. Main thread only
// (SendMessage may be called from any thread once the host has been used on the main thread, which
// the game does at start-up; the message is delivered in the next frame).
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace engine::platform {

// A Java object on the host side, by an opaque id (0 = null).
struct JavaHandle {
    int64_t id = 0;
    explicit operator bool() const { return id != 0; }
};

using JavaValue =
    std::variant<std::monostate, bool, int64_t, double, std::string, JavaHandle, std::vector<int64_t>>;

class JavaHost {
public:
    virtual ~JavaHost() = default;
    // A monostate answer means "not available".
    virtual JavaValue CallStatic(const std::string& className, const std::string& method,
                                 const std::vector<JavaValue>& args) = 0;
    virtual JavaValue Call(JavaHandle object, const std::string& method,
                           const std::vector<JavaValue>& args) = 0;
    virtual JavaValue GetStatic(const std::string& className, const std::string& field) = 0;
    virtual JavaHandle New(const std::string& className, const std::vector<JavaValue>& args) = 0;

    static JavaHost& Current();
    // Null restores the desktop host.
    static void Set(std::unique_ptr<JavaHost> host);
};

// The desktop host: nothing is available; each first use of a class is logged once.
class DesktopJavaHost : public JavaHost {
public:
    JavaValue CallStatic(const std::string& className, const std::string& method,
                         const std::vector<JavaValue>& args) override;
    JavaValue Call(JavaHandle object, const std::string& method, const std::vector<JavaValue>& args) override;
    JavaValue GetStatic(const std::string& className, const std::string& field) override;
    JavaHandle New(const std::string& className, const std::vector<JavaValue>& args) override;
};

bool AsBool(const JavaValue& v);
int64_t AsInt(const JavaValue& v);
std::string AsString(const JavaValue& v);

class JavaObject {
public:
    JavaObject() = default;
    explicit JavaObject(JavaHandle handle) : handle_(handle) {}
    // A new instance of the class through its public constructor.
    template <class... Args>
    static JavaObject New(const std::string& className, Args&&... args) {
        return JavaObject(JavaHost::Current().New(className, {JavaValue(std::forward<Args>(args))...}));
    }
    bool IsNull() const { return !handle_; }
    JavaHandle handle() const { return handle_; }

    template <class... Args>
    JavaValue Call(const std::string& method, Args&&... args) const {
        return JavaHost::Current().Call(handle_, method, {JavaValue(std::forward<Args>(args))...});
    }
    template <class... Args>
    bool CallBool(const std::string& method, Args&&... args) const {
        return AsBool(Call(method, std::forward<Args>(args)...));
    }
    template <class... Args>
    JavaObject CallObject(const std::string& method, Args&&... args) const {
        JavaValue v = Call(method, std::forward<Args>(args)...);
        auto* h = std::get_if<JavaHandle>(&v);
        return JavaObject(h ? *h : JavaHandle{});
    }

private:
    JavaHandle handle_;
};

class JavaClass {
public:
    explicit JavaClass(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

    template <class... Args>
    JavaValue CallStatic(const std::string& method, Args&&... args) const {
        return JavaHost::Current().CallStatic(name_, method, {JavaValue(std::forward<Args>(args))...});
    }
    template <class... Args>
    bool CallStaticBool(const std::string& method, Args&&... args) const {
        return AsBool(CallStatic(method, std::forward<Args>(args)...));
    }
    template <class... Args>
    JavaObject CallStaticObject(const std::string& method, Args&&... args) const {
        JavaValue v = CallStatic(method, std::forward<Args>(args)...);
        auto* h = std::get_if<JavaHandle>(&v);
        return JavaObject(h ? *h : JavaHandle{});
    }
    JavaObject GetStaticObject(const std::string& field) const {
        JavaValue v = JavaHost::Current().GetStatic(name_, field);
        auto* h = std::get_if<JavaHandle>(&v);
        return JavaObject(h ? *h : JavaHandle{});
    }

private:
    std::string name_;
};

// Components on an object that the host addresses by name implement this; the host's message
// ("OnMsgCallback" with its text) arrives in the frame after it was sent.
class IHostMessageReceiver {
public:
    virtual ~IHostMessageReceiver() = default;
    virtual void OnHostMessage(const std::string& method, const std::string& message) = 0;
};

// Queues a message from the host for the object named `objectName` (a scene root or any active
// object). Messages for objects that do not exist are dropped with a warning, as on the phone.
void SendMessage(std::string objectName, std::string method, std::string message);

}  // namespace engine::platform
