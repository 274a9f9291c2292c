/*
 * Runs callbacks after a delay on a Boost.Asio context, and builds on that a single restartable
 * wait whose completion receives an error code. The queue keeps its callbacks in a map behind a
 * mutex, and whichever of firing or cancelling removes an entry first settles its fate.
 * OneShotTimer schedules a wrapper on any TimerQueue and uses a generation number to ignore
 * wrappers of replaced waits. Ended waits are reported through the queue itself, after the timer's
 * lock is released.
 */
#include "io/TimerQueue.h"

#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/system/error_code.hpp>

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
        // Cancelling ends the Asio wait early, but its handler still runs with an error code.
        // Since the entry is gone by then, that handler finds nothing to do.
        found->second.timer->cancel();
        // The callback is moved out so that the caller runs it after the lock is released; it may
        // then schedule or cancel on this queue.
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
    // A handler may already hold the shared state when the queue goes; with the map emptied, its
    // Take() fails.
    pending->entries.clear();
}

TimerQueue::Id AsioTimerQueue::Schedule(std::chrono::milliseconds delay, Callback callback)
{
    auto timer = std::make_shared<boost::asio::steady_timer>(context, delay);
    Id id = 0;
    {
        const std::lock_guard<std::mutex> lock(pending->mutex);
        id = pending->nextId++;
        // The entry must be in the map before the wait starts, or a delay of 0 could fall due and
        // find no callback to run.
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

struct OneShotTimer::State {
    std::mutex mutex;
    std::optional<TimerQueue::Id> id;
    // Owned by the queue's callback only: a queue that drops a callback
    // releases whatever the completion holds.
    std::weak_ptr<Completion> completion;
    // Tells a wait that fell due from one that was replaced meanwhile.
    std::uint64_t generation = 0;
};

OneShotTimer::OneShotTimer(std::shared_ptr<TimerQueue> queue)
    : queue(std::move(queue)), state(std::make_shared<State>())
{
}

OneShotTimer::~OneShotTimer()
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    // The pending callback is cancelled without the "aborted" report that Cancel() would queue.
    if (state->id) {
        queue->Cancel(*state->id);
    }
}

namespace {

void completeAborted(TimerQueue& queue, std::shared_ptr<OneShotTimer::Completion> aborted)
{
    if (aborted) {
        queue.Schedule(std::chrono::milliseconds(0), [aborted = std::move(aborted)] {
            (*aborted)(boost::system::error_code(boost::asio::error::operation_aborted));
        });
    }
}

}  // namespace

std::shared_ptr<OneShotTimer::Completion> OneShotTimer::takePending()
{
    if (!state->id) {
        return nullptr;
    }
    // The completion is locked before the queue cancels: the queue's callback holds the only
    // lasting reference, so afterwards the weak pointer could be empty.
    auto pending = state->completion.lock();
    const bool cancelled = queue->Cancel(*state->id);
    state->id.reset();
    state->completion.reset();
    // If wait A was set under generation 0, replacing it makes the number 1 and the new wait
    // captures 1. A late callback of A then compares 0 with 1 and returns.
    ++state->generation;
    return cancelled ? pending : nullptr;
}

void OneShotTimer::Wait(std::chrono::milliseconds delay, Completion completion)
{
    auto owned = std::make_shared<Completion>(std::move(completion));
    std::shared_ptr<Completion> aborted;
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        aborted = takePending();
        state->completion = owned;
        const std::uint64_t generation = state->generation;
        // Scheduled under the state's lock, so a callback that fires at once on another thread
        // waits until the id is stored. The queue must therefore not run callbacks inside
        // Schedule().
        state->id = queue->Schedule(delay, [weak = std::weak_ptr<State>(state), generation, owned] {
            const auto current = weak.lock();
            if (!current) {
                return;
            }
            {
                const std::lock_guard<std::mutex> lock(current->mutex);
                if (current->generation != generation) {
                    return;
                }
                current->id.reset();
                current->completion.reset();
                ++current->generation;
            }
            (*owned)(boost::system::error_code());
        });
    }
    completeAborted(*queue, std::move(aborted));
}

bool OneShotTimer::Cancel()
{
    std::shared_ptr<Completion> aborted;
    {
        const std::lock_guard<std::mutex> lock(state->mutex);
        aborted = takePending();
    }
    // Read before the move on the next line empties the pointer.
    const bool wasPending = aborted != nullptr;
    completeAborted(*queue, std::move(aborted));
    return wasPending;
}

bool OneShotTimer::Pending() const
{
    const std::lock_guard<std::mutex> lock(state->mutex);
    return state->id.has_value();
}

}  // namespace tavorin
