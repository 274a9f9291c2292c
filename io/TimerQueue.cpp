#include "io/TimerQueue.h"

#include <map>
#include <mutex>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>

namespace tavorin {

struct AsioTimerQueue::Pending {
    struct Entry {
        std::shared_ptr<boost::asio::steady_timer> timer;
        Callback callback;
    };

    // Takes the entry out; the one who takes it decides whether it runs.
    bool Take(Id id, Callback* callback)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = entries.find(id);
        if (found == entries.end()) {
            return false;
        }
        found->second.timer->cancel();
        if (callback != nullptr) {
            *callback = std::move(found->second.callback);
        }
        entries.erase(found);
        return true;
    }

    std::mutex mutex;
    Id nextId = 1;
    std::map<Id, Entry> entries;
};

AsioTimerQueue::AsioTimerQueue(boost::asio::io_context& context)
    : context(context), pending(std::make_shared<Pending>())
{
}

AsioTimerQueue::~AsioTimerQueue()
{
    const std::lock_guard<std::mutex> lock(pending->mutex);
    for (auto& entry : pending->entries) {
        entry.second.timer->cancel();
    }
    pending->entries.clear();
}

TimerQueue::Id AsioTimerQueue::Schedule(std::chrono::milliseconds delay, Callback callback)
{
    auto timer = std::make_shared<boost::asio::steady_timer>(context, delay);
    Id id = 0;
    {
        const std::lock_guard<std::mutex> lock(pending->mutex);
        id = pending->nextId++;
        pending->entries.emplace(id, Pending::Entry{timer, std::move(callback)});
    }
    // The wait holds the timer; the queue's state only weakly, so a wait
    // that falls due after the queue has gone does nothing.
    timer->async_wait([timer, id, weak = std::weak_ptr<Pending>(pending)](const boost::system::error_code&) {
        const auto state = weak.lock();
        Callback due;
        if (state && state->Take(id, &due) && due) {
            due();
        }
    });
    return id;
}

bool AsioTimerQueue::Cancel(Id id)
{
    return pending->Take(id, nullptr);
}

}  // namespace tavorin
