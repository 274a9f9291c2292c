// A listener that waits for a replay's "stopped" status.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>

#include "dll/StreamListener.h"

namespace tavorin::bench {

class EndOfReplay : public StreamListener {
public:
    void StatusUpdate(const std::wstring& /*source*/, bool connected, const std::wstring& text) const override
    {
        if (!connected && text == L"stopped") {
            const std::lock_guard<std::mutex> lock(mutex);
            ended = true;
            changed.notify_all();
        }
    }
    void Wait() const
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return ended; });
        ended = false;
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable bool ended = false;
};

}  // namespace tavorin::bench
