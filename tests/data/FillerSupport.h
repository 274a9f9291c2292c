// Loss filling under test: logs of nodes with a chosen frame step whose data
// records carry a whole frame of samples, a listener that records the jobs'
// reports, and readers of the logs the merge writes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "data/BinaryFiller.h"
#include "data/BinaryReader.h"
#include "data/FlashFile.h"
#include "data/LibraryServices.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "data/command/LoggingCommands.h"
#include "data/config/LoggingConfig.h"
#include "dll/StreamListener.h"
#include "io/ConnectionHandler.h"
#include "support/FakeLink.h"
#include "support/FillerPeer.h"
#include "support/LogFixture.h"
#include "support/TempDir.h"
#include "tests/data/TransformSampleNodes.h"
#include "tests/io/headers/NodeFrames.h"

namespace tavorin::test {

using Bytes = std::vector<std::uint8_t>;
constexpr auto kFillHangGuard = std::chrono::seconds(30);
// A frame of node 12 and its frame step (40 slots).
constexpr std::uint32_t kFrame = 10012;
constexpr std::uint32_t kStep = 40;
// Short names for the frame tables the tests write out.
constexpr std::uint32_t F = kFrame;
constexpr std::uint32_t s = kStep;

struct FillReport {
    ProgressUpdateType type = PROGRESS_FILL_LOSS_ANALYSIS;
    unsigned node = 0;
    int count = 0;
    std::wstring text;

    bool operator==(const FillReport& other) const
    {
        return type == other.type && node == other.node && count == other.count && text == other.text;
    }
};

inline std::ostream& operator<<(std::ostream& out, const FillReport& report)
{
    return out << report.type << "/" << report.node << "/" << report.count << "/"
               << std::string(report.text.begin(), report.text.end());
}

// A node's read answer: the status, then the payload.
inline TavorinCommands readAnswer(std::uint8_t status, const Bytes& payload)
{
    Bytes bytes{status};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return TavorinCommands(
        std::make_shared<LoggingReadRangeResponse>(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
}

// Every loss-filling report of every source, in order; a hook may act on
// each on the reporting thread.
class FillListener : public StreamListener {
public:
    void ProgressUpdate(const std::wstring& source, unsigned node, ProgressUpdateType type, int count,
                        const std::wstring& text) const override
    {
        if (type != PROGRESS_FILL_LOSS_ANALYSIS && type != PROGRESS_FILL_LOSS_REQUEST &&
            type != PROGRESS_FILL_LOSS_MERGE) {
            return;
        }
        const FillReport report{type, node, count, text};
        std::function<void(const std::wstring&, const FillReport&)> hook;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            reports[source].push_back(report);
            hook = onReport;
        }
        changed.notify_all();
        if (hook) {
            hook(source, report);
        }
    }

    std::vector<FillReport> Of(const std::wstring& source) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = reports.find(source);
        return found == reports.end() ? std::vector<FillReport>() : found->second;
    }
    void Clear()
    {
        const std::lock_guard<std::mutex> lock(mutex);
        reports.clear();
    }
    // The reports of the source once `jobs` jobs reported their last one.
    std::vector<FillReport> WaitEnd(const std::wstring& source, std::size_t jobs = 1) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        const bool ended = changed.wait_for(lock, kFillHangGuard, [&] {
            const auto found = reports.find(source);
            return found != reports.end() &&
                   std::size_t(std::count_if(found->second.begin(), found->second.end(), [](auto& r) {
                       return r.type == PROGRESS_FILL_LOSS_MERGE && r.node == 0 && r.count == 0 &&
                              (r.text.rfind(L"Finished", 0) == 0 || r.text == L"Aborted." ||
                               r.text.rfind(L"Failed: ", 0) == 0);
                   })) >= jobs;
        });
        EXPECT_TRUE(ended) << "no end reported";
        return reports[source];
    }
    // The reports of the source once one with the text came.
    std::vector<FillReport> WaitFor(const std::wstring& source, const std::wstring& text) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, kFillHangGuard, [&] {
            const auto& list = reports[source];
            return std::any_of(list.begin(), list.end(), [&](const FillReport& r) { return r.text == text; });
        })) << "no report";
        return reports[source];
    }
    void SetHook(std::function<void(const std::wstring&, const FillReport&)> hook)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        onReport = std::move(hook);
    }

private:
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::map<std::wstring, std::vector<FillReport>> reports;
    std::function<void(const std::wstring&, const FillReport&)> onReport;
};

inline std::vector<FillReport> Select(const std::vector<FillReport>& reports, ProgressUpdateType type,
                                      const std::wstring& text)
{
    std::vector<FillReport> selected;
    for (const auto& report : reports) {
        if (report.type == type && report.text == text) {
            selected.push_back(report);
        }
    }
    return selected;
}

inline bool Has(const std::vector<FillReport>& reports, const FillReport& wanted)
{
    return std::find(reports.begin(), reports.end(), wanted) != reports.end();
}

// Some report begins with the text.
inline bool HasStart(const std::vector<FillReport>& reports, const std::wstring& start)
{
    return std::any_of(reports.begin(), reports.end(),
                       [&](const FillReport& report) { return report.text.rfind(start, 0) == 0; });
}

// One node of a log: its identity and timing.
struct FillNode {
    unsigned addr = 12;
    std::uint64_t serial = 0x0000000100000000ull + 12;
    unsigned slots = 40;
    unsigned freq = 200;
    // Samples per frame: freq * slots / 2000 keeps the frames' timing whole.
    unsigned frameSize = 4;
    std::uint32_t hardware = 11;
    // A logging record of this type when not negative.
    int loggingType = -1;
};

inline std::shared_ptr<TavorinConfig> fillConfig(const FillNode& node)
{
    auto config = radioConfig(node.slots);
    config->AddConfig(globalRecord(node.freq, node.frameSize));
    auto triple = std::make_shared<GenericSensorConfig>(CONFIG_TRIPLE_AXIS);
    auto accelerometer = std::make_shared<TripleAxisConfig>(0, 1, 0);
    accelerometer->samplingChannel = 2;
    triple->descriptors = {accelerometer};
    config->AddConfig(triple);
    if (node.loggingType >= 0) {
        auto logging = std::make_shared<LoggingConfig>();
        logging->type = static_cast<std::uint32_t>(node.loggingType);
        config->AddConfig(logging);
    }
    return config;
}

inline std::vector<std::uint32_t> steps(std::uint32_t first, std::uint32_t step, std::uint32_t count)
{
    std::vector<std::uint32_t> frames;
    for (std::uint32_t k = 0; k < count; ++k) {
        frames.push_back(first + k * step);
    }
    return frames;
}

// A log built record by record; each data record carries one frame's samples.
class FillLog {
public:
    static LogWriterSourceInfo Info(std::int64_t createDate = 1700000000, const std::wstring& description = L"walk")
    {
        LogWriterSourceInfo info;
        info.createDate = createDate;
        info.description = description;
        return info;
    }

    explicit FillLog(const LogWriterSourceInfo& info = Info()) : fixture(info) {}

    // Node 12 with the frames F, F+s, F+5s ... F+9s: F+2s to F+4s are lost.
    static FillLog ThreeLost()
    {
        FillLog log;
        log.Node(FillNode{}).Frames(12, {kFrame, kFrame + kStep}).Frames(12, steps(kFrame + 5 * kStep, kStep, 5));
        return log;
    }

    FillLog& Node(const FillNode& node)
    {
        LogFixtureNode records;
        records.node = node.addr;
        records.version = versionResponse(node.hardware).GetRawData();
        records.serial = serialResponse(node.serial).GetRawData();
        records.config = *fillConfig(node);
        fixture.Node(records);
        nodes[node.addr] = node;
        return *this;
    }
    FillLog& Frames(unsigned addr, const std::vector<std::uint32_t>& frames)
    {
        for (const std::uint32_t frame : frames) {
            fixture.Raw(Record(addr, frame));
        }
        return *this;
    }
    FillLog& Raw(const Bytes& bytes)
    {
        fixture.Raw(bytes);
        return *this;
    }
    std::wstring Write(const std::filesystem::path& path) const
    {
        fixture.Write(path);
        return path.wstring();
    }
    // The node's data record of frame sn, with `marker` in its samples.
    Bytes Record(unsigned addr, std::uint32_t sn, std::uint8_t marker = 0) const
    {
        return ConnectionHandler::CreateFlashDumpStr(addr, sn, false, QDP, Items(addr, marker));
    }
    // The data items of the node's records: one frame of samples.
    Bytes Items(unsigned addr, std::uint8_t marker = 0) const
    {
        const FillNode& node = nodes.at(addr);
        TransformSample scratch(L"scratch", CONNECTION_UNKNOWN);
        scratch.updateConfig(addr, fillConfig(node));
        const auto map = scratch.getChannelMap(addr);
        const unsigned samples = node.freq * node.slots / 2000;
        Bytes items = channelBlock(map->begin()->first, map->begin()->second.Size(), samples);
        items.back() = static_cast<std::uint8_t>(items.back() + marker);
        return items;
    }

    LogFixture fixture;
    std::map<unsigned, FillNode> nodes;
};

// The frame numbers of a written log's records in order (0 for a record
// without one), and its raw records.
struct ReadBack {
    std::vector<std::uint32_t> frames;
    // The node each record names.
    std::vector<unsigned> nodes;
    std::vector<Bytes> records;
};

// By the replay's framing, or only the whole records, which damage in the
// log does not shift.
inline ReadBack readBack(const std::wstring& file, bool wholeRecords = false)
{
    ReadBack result;
    BinaryReader reader(file, true);
    TransformSample transformer(file, CONNECTION_UNKNOWN);
    Bytes record;
    std::uint64_t skipped = 0;
    const auto next = [&] {
        return wholeRecords ? reader.ReadWholeRecord(record, skipped) : reader.ReadSegment(record, true, skipped);
    };
    while (next()) {
        const FlashFile decoded(record, 4, transformer, 0);
        result.frames.push_back(decoded.sn);
        result.nodes.push_back(decoded.nodeID);
        result.records.push_back(record);
    }
    return result;
}

// The filled log is the recorded one with whole records put between its
// bytes: every added record is in it once, and taking them out gives back
// every byte of the recording in its order.
inline void ExpectRecordingKeptWith(const Bytes& recorded, const Bytes& filled, const std::vector<Bytes>& added)
{
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    for (const Bytes& record : added) {
        const auto found = std::search(filled.begin(), filled.end(), record.begin(), record.end());
        if (found == filled.end()) {
            ADD_FAILURE() << "an added record is not in the filled log";
            return;
        }
        const auto at = static_cast<std::size_t>(found - filled.begin());
        EXPECT_EQ(std::search(found + 1, filled.end(), record.begin(), record.end()), filled.end())
            << "added once, at " << at;
        spans.emplace_back(at, record.size());
    }
    std::sort(spans.begin(), spans.end());
    Bytes rest;
    std::size_t from = 0;
    for (const auto& [at, length] : spans) {
        if (at < from) {
            ADD_FAILURE() << "added records overlap at " << at;
            return;
        }
        rest.insert(rest.end(), filled.begin() + static_cast<std::ptrdiff_t>(from),
                    filled.begin() + static_cast<std::ptrdiff_t>(at));
        from = at + length;
    }
    rest.insert(rest.end(), filled.begin() + static_cast<std::ptrdiff_t>(from), filled.end());
    EXPECT_EQ(rest.size(), recorded.size());
    const auto differ = std::mismatch(rest.begin(), rest.end(), recorded.begin(), recorded.end());
    EXPECT_TRUE(differ.first == rest.end() && differ.second == recorded.end())
        << "the recording's bytes differ from byte " << (differ.second - recorded.begin());
}

// Every job gone, settings at their defaults and the scaled clock in use.
class FillerTest : public testing::Test {
protected:
    void SetUp() override
    {
        previousClock = BinaryFiller::SetClock(clock);
        ConnectionHandler::AddListener(L"", listener);
    }
    void TearDown() override
    {
        BinaryFiller::RemoveAll();
        ConnectionHandler::RemoveListener(L"", listener);
        BinaryFiller::SetClock(previousClock);
        BinaryFiller::setKeepBackup(false);
        BinaryFiller::setChangeNoSlots(0);
        BinaryFiller::setEnableStatistics(true);
    }
    std::wstring PathOf(const std::string& name) const { return (dir.Path() / name).wstring(); }
    // An idle job that has analysed the log, written under the name.
    std::shared_ptr<BinaryFiller> Analyzed(const FillLog& log, const std::string& name = "walk.tvlog")
    {
        file = log.Write(dir.Path() / name);
        auto job = FillerPeer::Idle(file, L"COM7");
        FillerPeer(*job).Analyze();
        return job;
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    const TempDir dir;
    const std::shared_ptr<FillListener> listener = std::make_shared<FillListener>();
    const std::shared_ptr<ScaledFillClock> clock = std::make_shared<ScaledFillClock>();
    std::shared_ptr<const FillClock> previousClock;
    std::wstring file;
};

// The serial ports and the nodes' identities on them as a test scripts
// them; commands and connections go to the registry as in the library, and
// a node model may answer each command sent at once, on the sending thread.
class ScriptedServices : public LibraryServices {
public:
    using CommandHook = std::function<void(const std::wstring& port, const TavorinCommands& command, unsigned node)>;

    bool SendCommand(const std::wstring& port, const TavorinCommands& command, unsigned node) const override
    {
        const bool sent = LibraryServices::SendCommand(port, command, node);
        CommandHook hook;
        {
            const std::lock_guard<std::mutex> lock(mutex);
            hook = onCommand;
        }
        if (hook) {
            hook(port, command, node);
        }
        return sent;
    }
    void SetOnCommand(CommandHook hook)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        onCommand = std::move(hook);
    }
    std::map<std::wstring, std::wstring> GetSerialPortList() const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return ports;
    }
    DeviceInfo GetDeviceInfo(const std::wstring& source, unsigned node) const override
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            const auto found = devices.find({source, node});
            if (found != devices.end()) {
                return found->second;
            }
        }
        return LibraryServices::GetDeviceInfo(source, node);
    }
    void AddPort(const std::wstring& port)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        ports[port] = L"USB serial";
    }
    void SetDevice(const std::wstring& port, unsigned node, const DeviceInfo& device)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        devices.erase({port, node});
        devices.emplace(std::make_pair(port, node), device);
    }

private:
    mutable std::mutex mutex;
    std::map<std::wstring, std::wstring> ports;
    std::map<std::pair<std::wstring, unsigned>, DeviceInfo> devices;
    CommandHook onCommand;
};

// An idle job fetching from one node in frame mode through a fake link
// registered under the port, with the scripted library functions.
class NodeFillerTest : public FillerTest {
protected:
    // An empty log name gives walk.tvlog in the test's folder; the link is
    // a plain fake link unless given.
    NodeFillerTest(unsigned addr, std::wstring port, std::wstring logName = L"",
                   std::shared_ptr<FakeLink> given = nullptr)
        : addr(addr),
          port(std::move(port)),
          logName(std::move(logName)),
          link(given ? std::move(given) : FakeLink::Create(this->port))
    {
    }
    void SetUp() override
    {
        FillerTest::SetUp();
        previousServices = LibraryServices::Set(services);
        ASSERT_TRUE(ConnectionHandler::RegisterConnection(link));
        file = logName.empty() ? PathOf("walk.tvlog") : logName;
        job = FillerPeer::Idle(file, port);
        peer = std::make_unique<FillerPeer>(*job);
        RequestInfo& info = peer->Requests()[addr];
        info.nodeName = std::to_wstring(addr);
        info.flashInfo = FlashInfo{L"LOG0001.LOG", port, addr};
        info.sampleNumbers = false;
    }
    void TearDown() override
    {
        registered.reset();
        ConnectionHandler::RemoveConnection(port);
        LibraryServices::Set(previousServices);
        FillerTest::TearDown();
    }
    // Answers of the links reach the job from now on.
    void Register() { registered = FillerPeer::Register(file, job); }
    // The commands written to the link, in order.
    std::vector<TavorinCommands> Sent() const
    {
        std::vector<TavorinCommands> sent;
        for (const auto& write : link->Writes()) {
            if (write.kind == FakeLink::WriteKind::Command && write.command) {
                sent.push_back(*write.command);
            }
        }
        return sent;
    }

    const unsigned addr;
    const std::wstring port;
    const std::wstring logName;
    const std::shared_ptr<FakeLink> link;
    const std::shared_ptr<ScriptedServices> services = std::make_shared<ScriptedServices>();
    std::shared_ptr<const LibraryServices> previousServices;
    std::shared_ptr<BinaryFiller> job;
    std::unique_ptr<FillerPeer> peer;
    std::shared_ptr<void> registered;
};

}  // namespace tavorin::test
