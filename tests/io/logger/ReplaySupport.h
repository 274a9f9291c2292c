// Replays under test: a manual clock that any thread may use and that
// records every wait, a pause that records its steps instead of sleeping,
// a listener that records what reaches it on the Listen thread, and logs
// of one node whose records hold a chosen number of samples.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>

#include "data/DataBuffer.h"
#include "data/ServiceMessage.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "io/logger/LogReader.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/IOContextFixture.h"
#include "tests/io/headers/NodeFrames.h"

namespace tavorin::test {

using Ms = std::chrono::milliseconds;

// Timers on a clock only the test moves; callbacks run on the thread that
// moves it, outside the clock's lock, so they may schedule and cancel.
class ReplayClock : public TimerQueue {
public:
    Id Schedule(Ms delay, Callback callback) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const Id id = nextId++;
        pending.emplace(Key{now + delay, id}, std::move(callback));
        delays.push_back(delay);
        return id;
    }

    bool Cancel(Id id) override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto entry = pending.begin(); entry != pending.end(); ++entry) {
            if (entry->first.second == id) {
                pending.erase(entry);
                return true;
            }
        }
        return false;
    }

    // Runs the first callback due within `by`, moving the clock to its
    // time; false when none is due.
    bool RunNext(Ms by = Ms(0))
    {
        Callback due;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            if (pending.empty() || pending.begin()->first.first > now + by) {
                return false;
            }
            now = pending.begin()->first.first;
            due = std::move(pending.begin()->second);
            pending.erase(pending.begin());
        }
        due();
        return true;
    }

    // Runs every callback due within `by`, also those scheduled meanwhile;
    // returns how many ran.
    int Advance(Ms by)
    {
        Ms until;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            until = now + by;
        }
        int ran = 0;
        while (RunNextUntil(until)) {
            ++ran;
        }
        const std::lock_guard<std::mutex> lock(mutex);
        now = std::max(now, until);
        return ran;
    }

    // The clock's time as the replay's pacing reads it.
    std::chrono::steady_clock::time_point Now() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::chrono::steady_clock::time_point(now);
    }
    // Moves the clock without running what falls due: time a tick spends.
    void Pass(Ms spent)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        now += spent;
    }

    std::vector<Ms> Delays() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return delays;
    }
    std::size_t PendingCount() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return pending.size();
    }
    // Drops every pending callback unrun.
    void DropAll()
    {
        std::map<Key, Callback> dropped;
        const std::lock_guard<std::mutex> lock(mutex);
        dropped.swap(pending);
    }

private:
    bool RunNextUntil(Ms until)
    {
        Ms by;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            by = until - now;
        }
        return RunNext(by);
    }

    using Key = std::pair<Ms, Id>;
    mutable std::mutex mutex;
    Ms now{0};
    Id nextId = 1;
    std::map<Key, Callback> pending;
    std::vector<Ms> delays;
};

// The pauses of a tick: each step recorded with the samples the source's
// node had received by then. Held, a pause waits until the tick is
// interrupted (bounded by the hang guard) and says so first.
class RecordingPause {
public:
    struct Step {
        Ms length;
        unsigned long received = 0;
    };

    RecordingPause(std::wstring source, unsigned node) : source(std::move(source)), node(node) {}

    ReplayEnvironment Environment(const std::shared_ptr<ReplayClock>& clock)
    {
        return {clock, [this](Ms step, const ReplayInterrupt& interrupt) { Pause(step, interrupt); }};
    }

    void Hold(bool on)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        hold = on;
    }
    // Waits until a held pause has begun.
    bool WaitUntilPausing()
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [this] { return pausing; });
    }
    std::vector<Step> Steps() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return steps;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        steps.clear();
    }

private:
    void Pause(Ms step, const ReplayInterrupt& interrupt)
    {
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(source, node, lost, received);
        bool held = false;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            steps.push_back({step, received});
            held = hold;
            pausing = pausing || hold;
        }
        changed.notify_all();
        if (held) {
            EXPECT_TRUE(interrupt.WaitFor(std::chrono::duration_cast<Ms>(kHangGuard)));
        }
    }

    const std::wstring source;
    const unsigned node;
    mutable std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    bool pausing = false;
    std::vector<Step> steps;
};

// One call that reached a listener.
struct ReplayEvent {
    enum Kind { Status, Progress, Service, Received };
    Kind kind = Status;
    std::wstring source;
    unsigned node = 0;
    bool connected = false;
    std::wstring text;
    ProgressUpdateType type = PROGRESS_DOWNLOAD;
    int percent = -1;
    std::size_t samples = 0;
    std::size_t configs = 0;
    std::size_t commands = 0;
    std::shared_ptr<ServiceResponse> response;
    std::shared_ptr<std::vector<Sample>> sampleVector;
};

class RecordingListener : public StreamListener {
public:
    void StatusUpdate(const std::wstring& source, bool connected, const std::wstring& text) const override
    {
        ReplayEvent event;
        event.kind = ReplayEvent::Status;
        event.source = source;
        event.connected = connected;
        event.text = text;
        Add(std::move(event));
    }
    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int percent,
                        const std::wstring& text) const override
    {
        ReplayEvent event;
        event.kind = ReplayEvent::Progress;
        event.source = source;
        event.node = node;
        event.type = type;
        event.percent = percent;
        event.text = text;
        Add(std::move(event));
    }
    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        ReplayEvent event;
        event.kind = ReplayEvent::Service;
        event.source = source;
        event.node = node;
        event.response = response;
        Add(std::move(event));
    }
    void Received(const std::wstring& source, unsigned node,
                  const std::shared_ptr<std::vector<TavorinConfig>>& configurations,
                  const std::shared_ptr<std::vector<TavorinCommands>>& commands,
                  const std::shared_ptr<std::vector<Sample>>& samples) const override
    {
        ReplayEvent event;
        event.kind = ReplayEvent::Received;
        event.source = source;
        event.node = node;
        event.samples = samples ? samples->size() : 0;
        event.configs = configurations ? configurations->size() : 0;
        event.commands = commands ? commands->size() : 0;
        event.sampleVector = samples;
        Add(std::move(event));
    }

    // Every call queued on the Listen thread so far has arrived.
    std::vector<ReplayEvent> Events() const
    {
        FlushListen();
        const std::lock_guard<std::mutex> lock(mutex);
        return events;
    }
    std::vector<ReplayEvent> Take()
    {
        FlushListen();
        const std::lock_guard<std::mutex> lock(mutex);
        auto taken = std::move(events);
        events.clear();
        return taken;
    }

    // Called first on the Listen thread for every event, if set.
    std::function<void(const ReplayEvent&)> onEvent;

private:
    static void FlushListen()
    {
        std::promise<void> ran;
        auto done = ran.get_future();
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Listen), [&ran] { ran.set_value(); });
        EXPECT_EQ(done.wait_for(kHangGuard), std::future_status::ready) << "the Listen thread did not run";
    }

    void Add(ReplayEvent event) const
    {
        if (onEvent) {
            onEvent(event);
        }
        const std::lock_guard<std::mutex> lock(mutex);
        events.push_back(std::move(event));
    }

    mutable std::mutex mutex;
    mutable std::vector<ReplayEvent> events;
};

// Records of one node: its identification and accelerometer configuration,
// then data records whose sample counts the test chooses.
class NodeLog {
public:
    static constexpr unsigned kNode = 5;

    explicit NodeLog(const LogWriterSourceInfo& info = LogFixture::EmptyInfo()) : NodeLog(info, kNode) {}
    // The same for another node.
    NodeLog(const LogWriterSourceInfo& info, unsigned identified) : fixture(info), identified(identified)
    {
        LogFixtureNode node;
        node.node = identified;
        node.version = versionResponse(11).GetRawData();
        node.config = *accelerometerConfig();
        fixture.Node(node);
        TransformSample scratch(L"scratch", CONNECTION_UNKNOWN);
        scratch.updateConfig(identified, accelerometerConfig());
        const auto map = scratch.getChannelMap(identified);
        EXPECT_TRUE(map && !map->empty());
        channel = map->begin()->first;
        sampleSize = map->begin()->second.Size();
    }

    // One data record of `count` samples, in blocks that fit a length byte.
    NodeLog& Data(unsigned count, unsigned node = kNode)
    {
        const unsigned perBlock = (255 - 2) / sampleSize;
        std::vector<std::uint8_t> items;
        for (unsigned left = count; left > 0;) {
            const unsigned now = std::min(left, perBlock);
            const auto block = channelBlock(channel, sampleSize, now);
            items.insert(items.end(), block.begin(), block.end());
            left -= now;
        }
        fixture.Data(node, ++frame, items);
        return *this;
    }
    NodeLog& Records(unsigned records, unsigned count)
    {
        for (unsigned r = 0; r < records; ++r) {
            Data(count, identified);
        }
        return *this;
    }
    NodeLog& Raw(const std::vector<std::uint8_t>& bytes)
    {
        fixture.Raw(bytes);
        return *this;
    }
    std::wstring Write(const std::filesystem::path& path) const
    {
        fixture.Write(path);
        return path.wstring();
    }

    LogFixture fixture;
    unsigned identified = kNode;
    unsigned channel = 0;
    unsigned sampleSize = 1;
    unsigned frame = 0;
};

// A queue that, like an I/O context that has already taken a due wait out,
// cannot cancel: its callbacks run whenever the test says.
class LateQueue : public TimerQueue {
public:
    Id Schedule(Ms /*delay*/, Callback callback) override
    {
        callbacks.push_back(std::move(callback));
        return callbacks.size();
    }
    bool Cancel(Id /*id*/) override { return false; }
    std::vector<Callback> callbacks;
};

// Every replay and every context gone after each test.
class ReplayTest : public IOContextTest {
protected:
    void TearDown() override
    {
        LogReader::RemoveAll();
        clock->DropAll();
        IOContextTest::TearDown();
    }

    LogReaderSettings Settings(const std::wstring& file, std::uint32_t readInterval, bool autoRead = true) const
    {
        return LogReaderSettings(file, readInterval, autoRead, LOG_FILE_TVLOG);
    }

    // Samples the node has received in the source's buffer so far.
    static unsigned long Received(const std::wstring& source, unsigned node = NodeLog::kNode)
    {
        unsigned long lost = 0;
        unsigned long received = 0;
        DataBuffer::GetStats(source, node, lost, received);
        return received;
    }

    const TempDir dir;
    const std::shared_ptr<ReplayClock> clock = std::make_shared<ReplayClock>();
};

}  // namespace tavorin::test
