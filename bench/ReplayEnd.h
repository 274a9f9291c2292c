// Listeners that wait for the end of a job reported to them.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "dll/StreamListener.h"

namespace tavorin::bench {

// Wait returns once Ended was called since the last Wait returned.
class EndSignal : public StreamListener {
public:
    void Wait() const
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return ended; });
        ended = false;
    }

protected:
    void Ended() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ended = true;
        changed.notify_all();
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable bool ended = false;
};

// A replay's "stopped" status.
class EndOfReplay : public EndSignal {
public:
    void StatusUpdate(const std::wstring& /*source*/, bool connected, const std::wstring& text) const override
    {
        if (!connected && text == L"stopped") {
            Ended();
        }
    }
};

}  // namespace tavorin::bench
