// Device changes a test hands to the hot-plug watcher's monitor loop in
// place of udev, or a set-up step that fails with its warning.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "wx/devices/ConnectionWatcher.h"

namespace studio::test {

class ScriptedDeviceEvents {
public:
    // The loop takes it at its next pass.
    void Hand(const std::string& action, const std::string& deviceNode)
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->queue.emplace_back(action, deviceNode);
        m_state->changed.notify_all();
    }
    // Open answers this warning; empty: the set-up succeeds.
    void FailOpen(const std::string& warning)
    {
        const std::lock_guard<std::mutex> lock(m_state->mutex);
        m_state->failure = warning;
    }
    // Blocks until the loop has taken everything handed so far (the time
    // limit only guards against a hang).
    bool WaitTaken() const
    {
        std::unique_lock<std::mutex> lock(m_state->mutex);
        return m_state->changed.wait_for(lock, std::chrono::seconds(60), [this] { return m_state->queue.empty(); });
    }
    DeviceEventSourceFactory Factory() const
    {
        return [state = m_state] { return std::make_unique<Source>(state); };
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<DeviceEventSource::Event> queue;
        std::string failure;
    };
    class Source : public DeviceEventSource {
    public:
        explicit Source(std::shared_ptr<State> state) : m_state(std::move(state)) {}
        std::string Open() override
        {
            const std::lock_guard<std::mutex> lock(m_state->mutex);
            return m_state->failure;
        }
        // Paced like the monitor's own wait.
        std::vector<Event> Wait() override
        {
            std::unique_lock<std::mutex> lock(m_state->mutex);
            m_state->changed.wait_for(lock, std::chrono::milliseconds(50), [this] { return !m_state->queue.empty(); });
            std::vector<Event> taken(m_state->queue.begin(), m_state->queue.end());
            m_state->queue.clear();
            m_state->changed.notify_all();
            return taken;
        }

    private:
        std::shared_ptr<State> m_state;
    };

    std::shared_ptr<State> m_state = std::make_shared<State>();
};

}  // namespace studio::test
