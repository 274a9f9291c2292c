// Transfer queues and the registry against the scripted node: its answers
// routed through the registry as the link's receive path hands them over,
// a storage of named files it reads from and writes to, a manual clock for
// data pauses and a probe into the queues.
#pragma once

#include <gtest/gtest.h>

#include <boost/thread/thread.hpp>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FlashTransferSupport.h"
#include "data/FlashAPI.h"
#include "data/FlashAction.h"
#include "dll/LogSettings.h"
#include "support/TempDir.h"

namespace tavorin {

// Looks into the registered queues and wakes their watch threads.
class FlashQueueProbe {
public:
    static std::shared_ptr<FlashAction> Queue(const std::wstring& source, unsigned node)
    {
        const std::lock_guard<std::mutex> lock(FlashAPI::flashMutex);
        const auto link = FlashAPI::flashActions.find(source);
        if (link == FlashAPI::flashActions.end()) {
            return nullptr;
        }
        const auto found = link->second.find(node);
        return found == link->second.end() ? nullptr : found->second;
    }
    // The states of the queue's items, in queue order.
    static std::vector<FlashItemState> States(const std::wstring& source, unsigned node)
    {
        std::vector<FlashItemState> states;
        if (const auto queue = Queue(source, node)) {
            const std::lock_guard<std::mutex> lock(queue->queueMutex);
            for (const auto& item : queue->queue) {
                states.push_back(item->GetState());
            }
        }
        return states;
    }
    // Ends the watch thread's current sleep: one more pass.
    static void Wake(const std::wstring& source, unsigned node)
    {
        if (const auto queue = Queue(source, node)) {
            const std::lock_guard<std::mutex> lock(queue->threadMutex);
            if (queue->watchThread) {
                queue->watchThread->interrupt();
            }
        }
    }
    // Waits (a hang guard only) until the queue's states satisfy `done`.
    template <class Condition>
    static bool WaitForStates(const std::wstring& source, unsigned node, Condition done)
    {
        const auto deadline = std::chrono::steady_clock::now() + test::kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done(States(source, node))) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }
};

namespace test {

// A system clock that moves only when told and counts how often it is read.
class ManualSystemClock {
public:
    std::chrono::system_clock::time_point Now()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            ++reads;
        }
        changed.notify_all();
        const std::lock_guard<std::mutex> lock(mutex);
        return now;
    }
    void Advance(std::chrono::milliseconds step)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        now += step;
    }
    std::uint64_t Reads() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return reads;
    }
    // Waits until the clock was read this many times in all.
    bool WaitForReads(std::uint64_t count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, kHangGuard, [&] { return reads >= count; });
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::chrono::system_clock::time_point now{std::chrono::hours(24 * 365 * 50)};
    std::uint64_t reads = 0;
};

// Short waits everywhere, the watch thread included, except for the answer
// to a step: the queue's node always answers, and an answer that a loaded
// machine delays past a short wait would be sent for again.
inline FlashTimings QueueTimings(const std::shared_ptr<ManualSystemClock>& clock)
{
    FlashTimings timings = ShortTimings();
    timings.stepWait = kHangGuard;
    timings.watchPass = std::chrono::milliseconds(1);
    timings.transmitSlice = std::chrono::milliseconds(1);
    timings.transmitRecheck = std::chrono::milliseconds(2);
    timings.transmitAttempt = std::chrono::milliseconds(10);
    timings.removeAllPoll = std::chrono::milliseconds(1);
    if (clock) {
        timings.clock = [clock] { return clock->Now(); };
    }
    return timings;
}

// Node files in blocks of 1000; uploads kept per node and name.
class QueueFixture : public StorageFixture {
protected:
    static constexpr std::size_t kBlock = 1000;

    QueueFixture() : clock(std::make_shared<ManualSystemClock>())
    {
        files[L"A.LOG"] = Pattern(10000, 7);
        files[L"B.LOG"] = Pattern(2000, 3);
        files[L"CONFIG.CFG"] = Pattern(3000, 5);
        List({FlashFileItem(L"A.LOG", 10000), FlashFileItem(L"B.LOG", 2000), FlashFileItem(L"CONFIG.CFG", 3000)});
        FlashAPI::SetTimings(QueueTimings(clock));
        node.RouteThroughRegistry(kPort);
        node.SetScript([this](const SentCommand& sent) { return Answer(sent); });
    }

    ~QueueFixture() override
    {
        // Whatever a test left running winds up quickly.
        FlashAPI::SetTimings(QueueTimings(nullptr));
        for (const unsigned id : {kStorageNode, kStorageNode + 1}) {
            FlashQueueProbe::Wake(kPort, id);
        }
        EXPECT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
        EXPECT_TRUE(node.Drain());
        for (const unsigned id : {kStorageNode, kStorageNode + 1}) {
            FlashAPI::TryRemove(kPort, id);
        }
        node.SetScript({});
    }

    static Bytes Pattern(std::size_t size, unsigned seed)
    {
        Bytes bytes(size);
        for (std::size_t at = 0; at < size; ++at) {
            bytes[at] = static_cast<std::uint8_t>(at * seed + at / 253);
        }
        return bytes;
    }

    // Logging on writes the log; it also asks for the pause of live data,
    // which a node not known to transmit does not need.
    LogWriterSettings DownloadSettings(const std::wstring& name, bool enableLogging = true) const
    {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = enableLogging;
        settings.fileSettings.logfile = (dir.Path() / name).wstring();
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
        return settings;
    }

    // Stops a read of that file after this many blocks.
    void StallAfter(const std::wstring& name, std::size_t blocks)
    {
        const std::lock_guard<std::mutex> lock(storeMutex);
        stallAfter[name] = blocks;
    }
    // The blocks of the file from this one on, as data responses.
    std::vector<NodeAction> BlocksFrom(const std::wstring& name, std::size_t first) const
    {
        const std::lock_guard<std::mutex> lock(storeMutex);
        return BlocksLocked(files.at(name), first, files.at(name).size() / kBlock + 1);
    }
    Bytes Uploaded(unsigned id, const std::wstring& name) const
    {
        const std::lock_guard<std::mutex> lock(storeMutex);
        const auto found = uploaded.find({id, name});
        return found == uploaded.end() ? Bytes() : found->second;
    }

    // The reports of one remote file, as "text (percent)".
    std::vector<std::wstring> Of(const std::wstring& remote) const
    {
        std::vector<std::wstring> texts;
        for (const auto& report : progress->Reports()) {
            if (report.text.compare(0, remote.size() + 1, remote + L":") == 0) {
                texts.push_back(report.text + L" (" + std::to_wstring(report.percent) + L")");
            }
        }
        return texts;
    }

    bool WaitForEnd(const std::wstring& remote) const
    {
        return progress->WaitFor([&](const auto& reports) {
            for (const auto& report : reports) {
                if (report.text.compare(0, remote.size() + 1, remote + L":") == 0 &&
                    (report.text.find(L":Finished.:") != std::wstring::npos ||
                     report.text.find(L":Aborted.:") != std::wstring::npos)) {
                    return true;
                }
            }
            return false;
        });
    }

    TempDir dir;
    std::shared_ptr<ManualSystemClock> clock;

    // The node's storage answering one command.
    NodeAnswer Answer(const SentCommand& sent)
    {
        const std::lock_guard<std::mutex> lock(storeMutex);
        std::wstring& open = opened[sent.node];
        switch (sent.Type()) {
        case FlashOpen:
            open = sent.As<FlashOpenRequest>().filename;
            return NodeAnswer{{NodeAction::Ack(FlashOpen, files.count(open) != 0)}};
        case FlashCreate:
            open = sent.As<FlashCreateRequest>().filename;
            uploaded[{sent.node, open}].clear();
            return NodeAnswer{{NodeAction::Ack(FlashCreate, true)}};
        case FlashWrite: {
            const auto& data = sent.As<FlashWriteRequest>().data;
            Bytes& target = uploaded[{sent.node, open}];
            target.insert(target.end(), data.begin(), data.end());
            return NodeAnswer{{NodeAction::Ack(FlashWrite, true)}};
        }
        case FlashRead: {
            const auto found = files.find(open);
            if (found == files.end()) {
                return NodeAnswer{};
            }
            const auto stall = stallAfter.find(open);
            return NodeAnswer{BlocksLocked(found->second, 0,
                                           stall == stallAfter.end() ? found->second.size() : stall->second)};
        }
        case FlashClose:
            return NodeAnswer{{NodeAction::Ack(FlashClose, true)}};
        case FlashSeek:
            // This node cannot seek: a download's gaps end it as incomplete.
            return NodeAnswer{{NodeAction::Ack(FlashSeek, false)}};
        case FlashListEx: {
            std::vector<FlashFileItem> listed;
            for (const auto& [name, bytes] : files) {
                listed.emplace_back(name, static_cast<std::uint32_t>(bytes.size()));
            }
            for (const auto& [key, bytes] : uploaded) {
                if (key.first == sent.node) {
                    listed.emplace_back(key.second, static_cast<std::uint32_t>(bytes.size()));
                }
            }
            return NodeAnswer{{NodeAction::Listing(std::move(listed))}};
        }
        default:
            return NodeAnswer{};
        }
    }

private:
    static std::vector<NodeAction> BlocksLocked(const Bytes& file, std::size_t first, std::size_t last)
    {
        std::vector<NodeAction> blocks;
        for (std::size_t index = first; index < last && index * kBlock < file.size(); ++index) {
            const std::size_t from = index * kBlock;
            const std::size_t length = std::min(kBlock, file.size() - from);
            blocks.push_back(NodeAction::Block(static_cast<std::uint32_t>(from),
                                               Bytes(file.begin() + static_cast<long>(from),
                                                     file.begin() + static_cast<long>(from + length))));
        }
        return blocks;
    }

    mutable std::mutex storeMutex;
    std::map<std::wstring, Bytes> files;
    std::map<std::wstring, std::size_t> stallAfter;
    std::map<unsigned, std::wstring> opened;
    std::map<std::pair<unsigned, std::wstring>, Bytes> uploaded;
};

}  // namespace test
}  // namespace tavorin
