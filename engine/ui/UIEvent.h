// A list of listeners a widget calls when something happens to it (a click, a value change).
// Screens add listeners when they bind their widgets and remove them by the id AddListener gave.
// Owned by the widget. Main thread only; a listener may add or remove listeners while it runs.
#pragma once
#include <functional>
#include <utility>
#include <vector>

namespace engine {

template <class... Args>
class UIEvent {
public:
    using Listener = std::function<void(Args...)>;

    int AddListener(Listener fn) {
        listeners_.push_back({++nextId_, std::move(fn)});
        return nextId_;
    }
    void RemoveListener(int id) {
        for (auto& l : listeners_) {
            if (l.id == id) l.id = 0;
        }
        Compact();
    }
    void RemoveAllListeners() {
        for (auto& l : listeners_) l.id = 0;
        Compact();
    }
    int listenerCount() const {
        int n = 0;
        for (auto& l : listeners_) n += l.id != 0;
        return n;
    }
    // Listeners added during the call wait for the next one; removed ones are skipped at once.
    void Invoke(Args... args) {
        ++invoking_;
        size_t count = listeners_.size();
        for (size_t i = 0; i < count; ++i) {
            if (listeners_[i].id == 0) continue;
            Listener fn = listeners_[i].fn;  // the listener may remove itself
            fn(args...);
        }
        --invoking_;
        Compact();
    }

private:
    struct Entry {
        int id;
        Listener fn;
    };
    void Compact() {
        if (invoking_) return;
        std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
    }
    std::vector<Entry> listeners_;
    int nextId_ = 0;
    int invoking_ = 0;
};

}  // namespace engine
