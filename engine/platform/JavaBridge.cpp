/*
 * Links game code and a Java host in both directions. Outgoing calls go to the installed JavaHost,
 * or by default to a desktop one that logs the name and returns an empty result. Incoming messages
 * are queued by SendMessage under a mutex, and Deliver, an input-stage hook, later hands them to
 * the receivers on the named object.
 */
#include "engine/platform/JavaBridge.h"

#include <mutex>
#include <set>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"

namespace engine::platform {
namespace {

std::unique_ptr<JavaHost>& HostSlot() {
    static std::unique_ptr<JavaHost> host;
    return host;
}

void NoteUnavailable(const std::string& what) {
    // Each name is logged once, so a call repeated every frame does not flood the log.
    static std::set<std::string> seen;
    if (seen.insert(what).second) Log::Debug("Android host not available on this platform: " + what);
}

struct Pending {
    std::string object, method, message;
};
std::mutex& QueueLock() {
    static std::mutex m;
    return m;
}
std::vector<Pending>& Queue() {
    static std::vector<Pending> q;
    return q;
}

void Deliver() {
    std::vector<Pending> batch;
    {
        std::lock_guard lock(QueueLock());
        // Swapping under the lock lets receivers run without it. A receiver may call SendMessage,
        // which takes the same non-recursive mutex; its message waits for the next Deliver.
        batch.swap(Queue());
    }
    for (auto& p : batch) {
        GameObject* target = GameObject::Find(p.object);
        if (!target) {
            Log::Warning("SendMessage: no object named " + p.object + " for " + p.method);
            continue;
        }
        // Works on a copy of the list, so a receiver that adds a component does not upset the
        // loop.
        std::vector<Component*> comps;
        for (auto& c : target->components()) comps.push_back(c.get());
        bool handled = false;
        for (Component* c : comps) {
            auto* r = dynamic_cast<IHostMessageReceiver*>(c);
            // Inactive receivers do not count as handling the message, so an object with only
            // those gets the warning below.
            if (!r || !c->isActiveAndEnabled()) continue;
            handled = true;
            // One receiver's exception is logged, and the remaining receivers and messages still
            // get their turn.
            try {
                r->OnHostMessage(p.method, p.message);
            } catch (...) {
                Engine::LogException(c, p.method.c_str(), std::current_exception());
            }
        }
        if (!handled) Log::Warning("SendMessage: " + p.object + " has no receiver for " + p.method);
    }
}

// The frame hook that delivers host messages; installed from the main thread by the first use of
// the host (or the first message), never from a host thread.
void EnsurePump() {
    // The static initializer registers the hook once, however often this is called; a second hook
    // would run Deliver twice a frame.
    static const int hook = Engine::Instance().AddHook(FrameStage::Input, "HostMessages", Deliver);
    (void)hook;
}

}  // namespace

JavaHost& JavaHost::Current() {
    EnsurePump();
    auto& h = HostSlot();
    // Made on demand, so after Set with null the next call falls back to the desktop host.
    if (!h) h = std::make_unique<DesktopJavaHost>();
    return *h;
}

// Destroys the previous host, which ends references obtained from Current.
void JavaHost::Set(std::unique_ptr<JavaHost> host) {
    EnsurePump();
    HostSlot() = std::move(host);
}

JavaValue DesktopJavaHost::CallStatic(const std::string& className, const std::string& method,
                                      const std::vector<JavaValue>&) {
    NoteUnavailable(className + "." + method);
    return {};
}
JavaValue DesktopJavaHost::Call(JavaHandle, const std::string& method, const std::vector<JavaValue>&) {
    NoteUnavailable("<object>." + method);
    return {};
}
JavaValue DesktopJavaHost::GetStatic(const std::string& className, const std::string& field) {
    NoteUnavailable(className + "." + field);
    return {};
}
JavaHandle DesktopJavaHost::New(const std::string& className, const std::vector<JavaValue>&) {
    NoteUnavailable("new " + className);
    return {};
}

// Integers count as true when nonzero; other types, even the text "true", give false.
bool AsBool(const JavaValue& v) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    if (auto* i = std::get_if<int64_t>(&v)) return *i != 0;
    return false;
}
// A double is cut toward zero, 2.9 to 2 and -2.9 to -2. Text is not parsed, so "42" gives 0.
int64_t AsInt(const JavaValue& v) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* b = std::get_if<bool>(&v)) return *b ? 1 : 0;
    if (auto* d = std::get_if<double>(&v)) return static_cast<int64_t>(*d);
    return 0;
}
// Nothing is converted: the integer 5 gives an empty string, not "5".
std::string AsString(const JavaValue& v) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    return {};
}

// The object is looked up by name only at delivery, so it may be created after the message is
// sent. Messages keep their queue order.
void SendMessage(std::string objectName, std::string method, std::string message) {
    EnsurePump();
    std::lock_guard lock(QueueLock());
    Queue().push_back({std::move(objectName), std::move(method), std::move(message)});
}

}  // namespace engine::platform
