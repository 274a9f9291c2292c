// Timers on a clock that only the test advances: callbacks run on the
// test's thread, in order of their due time, then of scheduling.
#pragma once

#include <chrono>
#include <map>
#include <utility>

#include "io/TimerQueue.h"

namespace tavorin::test {

class ManualTimerQueue : public TimerQueue {
public:
    Id Schedule(std::chrono::milliseconds delay, Callback callback) override
    {
        const Id id = nextId++;
        pending.emplace(Key{now + delay, id}, std::move(callback));
        return id;
    }

    bool Cancel(Id id) override
    {
        for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
            if (entry->first.second == id) {
                pending.erase(entry);
                return true;
            }
        }
        return false;
    }

    // Moves the clock on, running every callback that falls due on the way
    // (also those scheduled by callbacks) at its own time.
    void Advance(std::chrono::milliseconds by)
    {
        const auto until = now + by;
        while (!pending.empty() && pending.begin()->first.first <= until) {
            const auto first = pending.begin();
            now = first->first.first;
            Callback due = std::move(first->second);
            pending.erase(first);
            due();
        }
        now = until;
    }

    // Drops every pending callback unrun; what they hold goes with them.
    void DropAll()
    {
        auto dropped = std::move(pending);
        pending.clear();
    }

    std::chrono::milliseconds Now() const { return now; }
    std::size_t PendingCount() const { return pending.size(); }

private:
    using Key = std::pair<std::chrono::milliseconds, Id>;
    std::chrono::milliseconds now{0};
    Id nextId = 1;
    std::map<Key, Callback> pending;
};

}  // namespace tavorin::test
