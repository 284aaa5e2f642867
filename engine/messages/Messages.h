// Publish/subscribe by message name. Screens subscribe when created or shown and let the
// returned `Subscription` go when destroyed or hidden. Delivery is synchronous, in subscription
// order; a handler may unsubscribe itself or others, or subscribe new handlers, while a message is
// being delivered (new handlers first hear the next message). Main thread only.
#pragma once
#include <any>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

class Object;

struct Message {
    std::string_view name;
    const Object* sender = nullptr;
    std::any data;  // e.g. a song id (int) for "UpdateTryPlaySong"

    // The data as an int when it holds an integer, else `fallback`.
    int Int(int fallback = 0) const;
};

class Subscription {
public:
    Subscription() = default;
    Subscription(Subscription&& o) noexcept;
    Subscription& operator=(Subscription&& o) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }
    void Reset();
    explicit operator bool() const { return id_ != 0; }

    struct State;  // the registry, defined in Messages.cpp

private:
    friend class Messages;
    Subscription(std::weak_ptr<State> state, uint64_t id) : state_(std::move(state)), id_(id) {}
    std::weak_ptr<State> state_;
    uint64_t id_ = 0;
};

class Messages {
public:
    using Handler = std::function<void(const Message&)>;

    [[nodiscard]] static Subscription Subscribe(std::string name, Handler handler);
    static void Post(std::string_view name, const Object* sender = nullptr, std::any data = {});
    static int SubscriberCount(std::string_view name);
};

}  // namespace engine
