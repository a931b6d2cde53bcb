#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

// Results of a simulated service waiting for their moment on the game clock. `Pump` delivers
// those due, in the order they were queued; whatever a delivery queues waits for a later pump,
// so nothing is ever delivered from inside the call that caused it. An empty or not-yet-due
// queue costs no allocation.
class SimQueue {
public:
    SimQueue() { events_.reserve(16); }
    void At(double due, std::function<void()> fn) { events_.push_back({due, next_++, std::move(fn)}); }
    bool empty() const { return events_.empty(); }
    size_t size() const { return events_.size(); }
    void Clear() { events_.clear(); }

    void Pump(double now) {
        if (events_.empty()) return;
        const uint64_t limit = next_;  // only what was queued before this pump
        for (;;) {
            size_t pick = events_.size();
            for (size_t i = 0; i < events_.size(); ++i) {
                const Event& e = events_[i];
                if (e.seq >= limit || e.due > now) continue;
                if (pick == events_.size() || e.due < events_[pick].due ||
                    (e.due == events_[pick].due && e.seq < events_[pick].seq))
                    pick = i;
            }
            if (pick == events_.size()) return;
            std::function<void()> fn = std::move(events_[pick].fn);
            events_.erase(events_.begin() + static_cast<std::ptrdiff_t>(pick));
            if (fn) fn();
        }
    }

private:
    struct Event {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    std::vector<Event> events_;
    uint64_t next_ = 0;
};
