/*
 * Keeps a process-wide registry of handlers under message names and calls them when a message is
 * posted. Subscribe files an entry under a fresh id, and the returned Subscription holds that id
 * with a weak reference to the registry. Post walks the entries while Reset merely empties them,
 * so indices hold until the outermost delivery sweeps the empty ones out.
 */
#include "engine/messages/Messages.h"

#include <unordered_map>
#include <vector>

namespace engine {

namespace {
// Hashes string_view, so Post can look up a name without building a std::string.
struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace

struct Subscription::State {
    struct Entry {
        uint64_t id;
        std::shared_ptr<Messages::Handler> handler;  // shared so a delivery in flight keeps it alive
    };
    std::unordered_map<std::string, std::vector<Entry>, NameHash, std::equal_to<>> byName;
    std::unordered_map<uint64_t, std::string> nameOf;
    uint64_t nextId = 1;
    int delivering = 0;
};

namespace {
std::shared_ptr<Subscription::State>& GlobalState() {
    static auto* s = new std::shared_ptr<Subscription::State>(std::make_shared<Subscription::State>());
    return *s;
}
}  // namespace

// any_cast matches the exact type: an unsigned 7 yields `fallback`.
int Message::Int(int fallback) const {
    if (auto p = std::any_cast<int>(&data)) return *p;
    if (auto p = std::any_cast<long>(&data)) return static_cast<int>(*p);
    if (auto p = std::any_cast<long long>(&data)) return static_cast<int>(*p);
    return fallback;
}

// Zeroing the source's id makes its later Reset a no-op.
Subscription::Subscription(Subscription&& o) noexcept : state_(std::move(o.state_)), id_(o.id_) { o.id_ = 0; }

Subscription& Subscription::operator=(Subscription&& o) noexcept {
    if (this != &o) {
        // Drops the subscription held so far; otherwise its handler would stay registered with no
        // owner.
        Reset();
        state_ = std::move(o.state_);
        id_ = o.id_;
        o.id_ = 0;
    }
    return *this;
}

void Subscription::Reset() {
    if (!id_) return;
    if (auto s = state_.lock()) {
        auto it = s->nameOf.find(id_);
        if (it != s->nameOf.end()) {
            auto& list = s->byName[it->second];
            for (auto& e : list) {
                if (e.id == id_) e.handler.reset();  // removed from the list after delivery ends
            }
            if (s->delivering == 0) std::erase_if(list, [](auto& e) { return !e.handler; });
            s->nameOf.erase(it);
        }
    }
    id_ = 0;
}

Subscription Messages::Subscribe(std::string name, Handler handler) {
    auto& s = GlobalState();
    uint64_t id = s->nextId++;
    s->nameOf[id] = name;
    s->byName[name].push_back({id, std::make_shared<Handler>(std::move(handler))});
    return Subscription(s, id);
}

void Messages::Post(std::string_view name, const Object* sender, std::any data) {
    auto s = GlobalState();
    auto it = s->byName.find(name);
    if (it == s->byName.end()) return;
    auto& list = it->second;  // map nodes stay put when handlers subscribe to other names
    Message m{name, sender, std::move(data)};
    s->delivering++;
    // Only those subscribed when the message was posted hear it; entries are re-read by index
    // because handlers may subscribe (appending) while we walk.
    const size_t n = it->second.size();
    for (size_t i = 0; i < n; ++i) {
        // The copy keeps the function alive if it unsubscribes itself or the vector reallocates.
        // With n = 3, an entry appended by a handler sits at index 3 and is not reached.
        std::shared_ptr<Handler> h = list[i].handler;
        if (h) (*h)(m);
    }
    s->delivering--;
    if (s->delivering == 0) {
        // Sweeps every name, since handlers may have unsubscribed from other messages.
        for (auto& [key, list] : s->byName) std::erase_if(list, [](auto& e) { return !e.handler; });
    }
}

int Messages::SubscriberCount(std::string_view name) {
    auto& s = GlobalState();
    auto it = s->byName.find(name);
    if (it == s->byName.end()) return 0;
    int n = 0;
    // Entries emptied during a delivery don't count.
    for (auto& e : it->second) n += e.handler ? 1 : 0;
    return n;
}

}  // namespace engine
