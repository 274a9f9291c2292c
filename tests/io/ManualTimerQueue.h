// Timers on a clock that only the test advances: callbacks run on the
// advancing thread, in order of their due time, then of scheduling. Links
// arm timers from their own threads too, so the queue is guarded.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <utility>

#include "io/TimerQueue.h"

namespace tavorin::test {

class ManualTimerQueue : public TimerQueue {
public:
    Id Schedule(std::chrono::milliseconds delay, Callback callback) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const Id id = nextId++;
        pending.emplace(Key{now + delay, id}, std::move(callback));
        return id;
    }

    bool Cancel(Id id) override
    {
        Callback dropped;
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
            if (entry->first.second == id) {
                dropped = std::move(entry->second);
                pending.erase(entry);
                return true;
            }
        }
        return false;
    }

    // Moves the clock on, running every callback that falls due on the way
    // (also those scheduled by callbacks) at its own time, without the lock.
    void Advance(std::chrono::milliseconds by)
    {
        std::unique_lock<std::mutex> lock(mutex);
        const auto until = now + by;
        while (!pending.empty() && pending.begin()->first.first <= until) {
            const auto first = pending.begin();
            now = first->first.first;
            Callback due = std::move(first->second);
            pending.erase(first);
            lock.unlock();
            due();
            due = nullptr;
            lock.lock();
        }
        now = until;
    }

    // Drops every pending callback unrun; what they hold goes with them.
    void DropAll()
    {
        std::map<Key, Callback> dropped;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            dropped.swap(pending);
        }
    }

    std::chrono::milliseconds Now() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return now;
    }
    std::size_t PendingCount() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return pending.size();
    }

private:
    using Key = std::pair<std::chrono::milliseconds, Id>;
    mutable std::mutex mutex;
    std::chrono::milliseconds now{0};
    Id nextId = 1;
    std::map<Key, Callback> pending;
};

}  // namespace tavorin::test
