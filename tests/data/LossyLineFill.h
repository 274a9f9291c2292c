// Loss filling through the simulated device on a pseudo-terminal, on a line
// that loses frames: the job's time paced by the line, and the checks of a
// filled log against the recording and the nodes' flash.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <boost/asio/post.hpp>
#include <boost/thread/thread.hpp>

#include "data/FillClock.h"
#include "data/SampleLoss.h"
#include "data/Strings.h"
#include "dll/StreamListener.h"
#include "io/AsyncThread.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "tests/data/FillerSupport.h"
#include "tests/io/logger/TvlogSupport.h"

namespace tavorin::test {

// Runs once every handler queued on the context before has run.
inline bool RunOn(ContextType type, std::chrono::steady_clock::time_point deadline)
{
    const auto ran = std::make_shared<std::promise<void>>();
    auto done = ran->get_future();
    boost::asio::post(AsyncThread::GetIOContext(type), [ran] { ran->set_value(); });
    return done.wait_until(deadline) == std::future_status::ready;
}

// Until every command the link wrote has reached the device (a write that
// finds the port busy waits for a timer of its own), nothing is on the line
// either way, the device is done with what it read and the link has handled
// what it read; the limit only guards against a hang.
inline bool SettleLine(sim::PtyTransport& terminal, const std::function<bool()>& delivered)
{
    const auto deadline = std::chrono::steady_clock::now() + kFillHangGuard;
    // The link tells its listeners of a command before it writes it.
    if (!RunOn(ContextType::Listen, deadline)) {
        return false;
    }
    for (;;) {
        while (!delivered() || !terminal.Settled()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        const auto traffic = terminal.Traffic();
        if (!RunOn(ContextType::Serial, deadline)) {
            return false;
        }
        if (terminal.Settled() && terminal.Traffic() == traffic) {
            return true;
        }
    }
}

// The commands the links write, counted as they tell their listeners.
class WrittenCommands : public StreamListener {
public:
    void SendCommand(const std::wstring& /*source*/, unsigned /*node*/,
                     const std::shared_ptr<TavorinCommands>& /*commands*/) const override
    {
        ++commands;
    }
    std::size_t CommandsWritten() const { return commands; }

    // Every command written has reached a node of the device.
    bool DeliveredTo(const sim::SimDevice& device) const { return device.CommandsReceived() >= CommandsWritten(); }

private:
    mutable std::atomic<std::size_t> commands{0};
};

// Time moves only by the job's sleeps and waits, at once, and only once
// the line has settled: a wait that runs out then is one whose answer is not
// on its way, however slow the machine. Lost answers cost no real time.
class LinePacedClock : public FillClock {
public:
    LinePacedClock(sim::PtyTransport& terminal, std::function<bool()> delivered)
        : terminal(terminal), delivered(std::move(delivered))
    {
    }

    TimePoint Now() const override
    {
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(
            std::chrono::milliseconds(ScaledFillClock::kStart + elapsed.load())));
    }
    void Sleep(std::chrono::milliseconds length) const override
    {
        SettleLine(terminal, delivered);
        boost::this_thread::interruption_point();
        elapsed += length.count();
        boost::this_thread::yield();
    }
    void Wait(std::condition_variable&, std::unique_lock<std::mutex>& lock,
              std::chrono::milliseconds length) const override
    {
        // The answers take the lock on the link's thread, which settling
        // waits for; the caller looks for them again on return.
        lock.unlock();
        SettleLine(terminal, delivered);
        elapsed += length.count();
        lock.lock();
    }
    std::chrono::milliseconds Elapsed() const { return std::chrono::milliseconds(elapsed.load()); }

private:
    sim::PtyTransport& terminal;
    const std::function<bool()> delivered;
    mutable std::atomic<std::int64_t> elapsed{0};
};

// Per node, the frames of its data records from `first` on.
inline std::map<unsigned, std::set<std::uint32_t>> NodeFrames(const ReadBack& log, std::uint32_t first)
{
    std::map<unsigned, std::set<std::uint32_t>> frames;
    for (std::size_t k = 0; k < log.frames.size(); ++k) {
        if (log.frames[k] >= first) {
            frames[log.nodes[k]].insert(log.frames[k]);
        }
    }
    return frames;
}

// The records of the filled log that the recording lacks, in their order.
inline std::vector<std::size_t> AddedRecords(const ReadBack& before, const ReadBack& after)
{
    std::multiset<Bytes> recorded(before.records.begin(), before.records.end());
    std::vector<std::size_t> added;
    for (std::size_t k = 0; k < after.records.size(); ++k) {
        const auto kept = recorded.find(after.records[k]);
        if (kept == recorded.end()) {
            added.push_back(k);
        } else {
            recorded.erase(kept);
        }
    }
    return added;
}

// The filled log holds the recording's bytes in their order with whole
// records between them, each the record the node's flash reader rebuilds of
// its frame; returns how many were added. Records are told by their
// whole-record framing, which damage in the recording does not shift.
inline std::size_t ExpectRecordingKeptInOrder(const std::wstring& file, const Bytes& recorded, sim::SimDevice& device)
{
    const std::filesystem::path copy = std::filesystem::path(file + L".recorded");
    {
        std::ofstream out(copy, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(recorded.data()), static_cast<std::streamsize>(recorded.size()));
    }
    const ReadBack before = readBack(copy.wstring(), true);
    std::filesystem::remove(copy);
    const ReadBack after = readBack(file, true);
    std::vector<Bytes> added;
    for (const std::size_t k : AddedRecords(before, after)) {
        EXPECT_EQ(after.records[k], device.FrameRecord(after.nodes[k], after.frames[k]))
            << after.nodes[k] << "/" << after.frames[k];
        added.push_back(after.records[k]);
    }
    ExpectRecordingKeptWith(recorded, fileBytes(std::filesystem::path(file)), added);
    return added.size();
}

// Checks the filled log against the recorded one: every recorded record is
// in it byte for byte, and all that is new are the frames the recording
// lacked, each the record the node's flash reader rebuilds, making every
// node's frames run `step` apart from its first recorded to its last where
// the nodes log to `flash`. Returns the frames restored.
inline std::uint64_t ExpectRecordsKeptAndGapsRestored(const ReadBack& before, const ReadBack& after,
                                                     sim::SimDevice& device, const std::vector<unsigned>& nodes,
                                                     std::uint32_t first, std::uint32_t step, bool flash)
{
    std::multiset<Bytes> added(after.records.begin(), after.records.end());
    for (const auto& record : before.records) {
        const auto kept = added.find(record);
        if (kept == added.end()) {
            ADD_FAILURE() << "a recorded record was changed or lost";
            return 0;
        }
        added.erase(kept);
    }
    for (std::size_t k = 0; k < after.frames.size(); ++k) {
        if (after.frames[k] >= first) {
            EXPECT_EQ(after.records[k], device.FrameRecord(after.nodes[k], after.frames[k]))
                << after.nodes[k] << "/" << after.frames[k];
        }
    }
    const auto recorded = NodeFrames(before, first);
    const auto filled = NodeFrames(after, first);
    std::uint64_t restored = 0;
    for (const unsigned node : nodes) {
        SCOPED_TRACE(node);
        if (recorded.count(node) == 0 || filled.count(node) == 0) {
            ADD_FAILURE() << "no frames of the node";
            continue;
        }
        const std::uint32_t from = *recorded.at(node).begin();
        const std::uint32_t to = *recorded.at(node).rbegin();
        std::set<std::uint32_t> whole;
        for (std::uint32_t frame = from; frame <= to; frame += step) {
            whole.insert(frame);
        }
        const auto& now = filled.at(node);
        const std::set<std::uint32_t> inRange(now.lower_bound(from), now.upper_bound(to));
        EXPECT_EQ(inRange, flash ? whole : recorded.at(node));
        restored += inRange.size() - recorded.at(node).size();
    }
    EXPECT_EQ(added.size(), restored) << "nothing but the lacking frames added";
    return restored;
}

// The share of a node's samples still missing as the job reports it: a
// loss too small to show is never said to be none.
inline double ReportedShare(const SampleLoss& loss)
{
    return loss.lost != 0 && loss.Share() <= 0.01 ? 0.01 : loss.Share();
}

// What the job must say after filling: the samples filled and, per node left
// with some, why, all counted by the replay before and after. Frames of one
// sample at a rate that asks for two lose one between frames that follow
// one another; without flash logs nothing comes back.
inline std::wstring FillSummary(const std::map<unsigned, SampleLoss>& before,
                                const std::map<unsigned, SampleLoss>& after, bool lostBetweenFrames, bool flash)
{
    std::uint64_t lost = 0;
    std::uint64_t left = 0;
    std::wstring named;
    for (const auto& [node, loss] : after) {
        lost += before.at(node).lost;
        left += loss.lost;
        if (loss.lost == 0) {
            continue;
        }
        std::set<std::wstring> reasons;
        if (lostBetweenFrames) {
            reasons.insert(L"lost between frames that follow one another");
        }
        if (!flash) {
            reasons.insert(L"no flash file of the recording found (no file)");
        }
        std::wstring why;
        for (const auto& reason : reasons) {
            why += (why.empty() ? L"" : L", ") + reason;
        }
        named += (named.empty() ? L"" : L"; ") + std::wstring(L"Node ") + std::to_wstring(node) + L": " +
                 std::to_wstring(loss.lost) + (loss.lost == 1 ? L" sample in " : L" samples in ") +
                 std::to_wstring(loss.gaps) + (loss.gaps == 1 ? L" gap (" : L" gaps (") + why + L")";
    }
    return std::to_wstring(lost - left) + L" of " + std::to_wstring(lost) + L" samples filled" +
           (left == 0 ? L"." : L"; " + std::to_wstring(left) + L" could not be recovered: " + named + L".");
}

}  // namespace tavorin::test
