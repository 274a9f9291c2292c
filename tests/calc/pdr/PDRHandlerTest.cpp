// Dead reckoning per source: handlers made by batches, the step log, the
// listeners, removal with the preserve interval, and the tavorin::pdr
// functions.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "WalkSamples.h"
#include "calc/orientation/OrientationFilter.h"
#include "calc/pdr/PDRHandler.h"
#include "data/TavorinConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"
#include "support/LogCapture.h"
#include "support/SourceNodeTable.h"
#include "support/TempDir.h"

namespace tavorin {
namespace {

using Batch = std::shared_ptr<std::vector<Sample>>;
using StepRecord = std::shared_ptr<pdr::PDRStep>;

// Keeps the arguments of each call so that a test can check them once the delivery has returned.
// StepDetected is const in the interface, so the list has to be mutable.
class Recorder : public pdr::PDRListener {
public:
    struct Call {
        std::wstring source;
        unsigned int node;
        StepRecord step;
    };
    void StepDetected(const std::wstring& source, unsigned int node, const StepRecord& step) const override
    {
        calls.push_back({source, node, step});
    }
    // Guarded by the listeners' lock while steps arrive.
    mutable std::vector<Call> calls;
};

// Its error text "x" comes back in the log line that AThrowingListenerDoesNotStopTheNext counts.
class Thrower : public pdr::PDRListener {
public:
    void StepDetected(const std::wstring&, unsigned int, const StepRecord&) const override
    {
        throw std::runtime_error("x");
    }
};

// The three-step walk with a forward push in every swing, so that steps move.
Batch walkBatch()
{
    // Each call builds its own vector, so the change below stays within one delivery.
    auto samples = std::make_shared<std::vector<Sample>>(test::ThreeStepWalk());
    for (Sample& sample : *samples) {
        // A nonzero first gyro value picks out the swing samples; the others keep their
        // acceleration.
        if (sample.gyro[0] != 0.0) {
            sample.accel[0] = 2.0;
        }
    }
    return samples;
}
// A delivery without samples is enough to have the handler of a source made, and no step reaches
// the listeners.
Batch emptyBatch() { return std::make_shared<std::vector<Sample>>(); }

// Builds one configuration that holds just a global rate. The cast narrows to 16 bits, so a rate
// above 65535 would wrap; the tests use 100 and 200.
std::shared_ptr<std::vector<TavorinConfig>> globalRate(unsigned int rate)
{
    auto global = std::make_shared<GlobalSamplingConfig>();
    global->freq = static_cast<std::uint16_t>(rate);
    TavorinConfig config;
    config.AddConfig(global);
    return std::make_shared<std::vector<TavorinConfig>>(1, config);
}

// Calls the static entry point directly, so the batch arrives whether or not the listener is
// registered. Without configurations the delivery says nothing about the rate.
void deliver(const std::wstring& source, unsigned int node, const Batch& samples,
             const std::shared_ptr<std::vector<TavorinConfig>>& configurations = nullptr)
{
    PDRHandler::OnReceived(source, node, configurations, nullptr, samples);
}

// Looks the source up with find, because operator[] would insert an empty entry. The returned
// pointer shares ownership, so the handler outlives the lock and even its removal from the map.
std::shared_ptr<PDRHandler> handlerOf(const std::wstring& source)
{
    const std::lock_guard<std::mutex> lock(PDRHandler::pdrHandlersMutex);
    const auto found = PDRHandler::handlers.find(source);
    return found == PDRHandler::handlers.end() ? nullptr : found->second;
}

// The handlers, settings, clock and listeners are static state shared by all tests in the process,
// so the fixture resets them both before and after each test.
class PDRHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        reset();
        // Time comes from the fixture's own counter, so a test can let an interval pass without
        // waiting. The lambda holds this, so TearDown has to take it off before the fixture is
        // destroyed.
        PDRHandler::SetClock([this] { return std::chrono::system_clock::time_point(std::chrono::seconds(now.load())); });
        pdr::AddListener(recorder);
    }
    void TearDown() override
    {
        pdr::RemoveListener(recorder);
        reset();
        PDRHandler::SetClock(nullptr);
    }
    // Disabling comes first, as it drops the handlers that were made from the old settings. The
    // settings lock is taken after that call, not around it.
    static void reset()
    {
        pdr::Enable(false);
        const std::lock_guard<std::mutex> lock(PDRHandler::pdrSettingsMutex);
        PDRHandler::pdrSettings.clear();
        PDRHandler::pdrLogSettings.clear();
        PDRHandler::defaultPdrSettings = pdr::PDRSettings();
    }
    // Starts from default settings and stores the result under node 0, the entry that serves all
    // nodes of the source without one of their own. A second call for a source replaces the whole
    // entry; it does not add to the first.
    static void setSettings(const std::wstring& source, const std::function<void(pdr::PDRSettings&)>& change)
    {
        pdr::PDRSettings settings;
        change(settings);
        pdr::SetSettings(settings, source, 0);
    }

    // Seconds since the clock's epoch. Atomic, because the clock can be read on a delivering
    // thread.
    std::atomic<long long> now{1'700'000'000};
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();
};

// Tries both ways in, the static entry point and the listener object, since the listener can be
// called while it is not registered.
TEST_F(PDRHandlerTest, DisabledMakesNoHandler)
{
    deliver(L"off", 5, walkBatch(), globalRate(100));
    PDRHandler::steamListener->Received(L"off", 5, nullptr, nullptr, walkBatch());
    EXPECT_EQ(handlerOf(L"off"), nullptr);
    EXPECT_TRUE(recorder->calls.empty());
    EXPECT_FALSE(ConnectionHandler::HasDefaultListener(PDRHandler::steamListener));
}

// Sends the batch through the registered listener object, the way a connection or a log reader
// would, and not through deliver().
TEST_F(PDRHandlerTest, EveryCompletedStepReachesTheListeners)
{
    pdr::Enable(true);
    EXPECT_TRUE(ConnectionHandler::HasDefaultListener(PDRHandler::steamListener));
    EXPECT_TRUE(LogReader::HasDefaultListener(PDRHandler::steamListener));
    PDRHandler::steamListener->Received(L"walk", 5, nullptr, nullptr, walkBatch());
    ASSERT_EQ(recorder->calls.size(), 3U);
    const double times[] = {6.41, 7.26, 8.105};
    // No settings are stored, so the track starts at zero and each location must equal the sum of
    // the displacements up to that step.
    Coordinate position;
    for (std::size_t i = 0; i < 3; ++i) {
        const auto& call = recorder->calls[i];
        EXPECT_EQ(call.source, L"walk");
        EXPECT_EQ(call.node, 5U);
        EXPECT_NEAR(call.step->timestamp, times[i], 1e-9);
        position = position + call.step->displacement;
        EXPECT_DOUBLE_EQ(call.step->location.x, position.x);
        EXPECT_DOUBLE_EQ(call.step->location.y, position.y);
    }
    // Disabling must drop the handlers and also take the listener off both the connections and the
    // log reader.
    pdr::Enable(false);
    EXPECT_EQ(handlerOf(L"walk"), nullptr);
    EXPECT_FALSE(ConnectionHandler::HasDefaultListener(PDRHandler::steamListener));
    EXPECT_FALSE(LogReader::HasDefaultListener(PDRHandler::steamListener));
}

// Settings outlive the disabling, tracks do not. Each walk gives three steps, so calls[0] and
// calls[3] are the first steps of the two walks, and both must start from posX 4.
TEST_F(PDRHandlerTest, EnableAgainStartsEveryTrackAfresh)
{
    setSettings(L"again", [](pdr::PDRSettings& s) { s.posX = 4.0; });
    pdr::Enable(true);
    deliver(L"again", 5, walkBatch());
    pdr::Enable(false);
    pdr::Enable(true);
    deliver(L"again", 5, walkBatch());
    ASSERT_EQ(recorder->calls.size(), 6U);
    const auto& first = *recorder->calls[0].step;
    EXPECT_DOUBLE_EQ(first.location.x, 4.0 + first.displacement.x);
    EXPECT_EQ(recorder->calls[3].step->location.x, first.location.x);
}

// Three walks give nine steps. The first delivery names no rate and 200 then counts as unchanged,
// so calls[3] goes on from calls[2]. The rate of 100 differs, so calls[6] starts again from posX 2
// and lands exactly where calls[0] did.
TEST_F(PDRHandlerTest, ANewGlobalRateStartsANewTrack)
{
    setSettings(L"rate", [](pdr::PDRSettings& s) { s.posX = 2.0; });
    pdr::Enable(true);
    deliver(L"rate", 5, walkBatch());
    deliver(L"rate", 5, walkBatch(), globalRate(200));
    deliver(L"rate", 5, walkBatch(), globalRate(100));
    ASSERT_EQ(recorder->calls.size(), 9U);
    // The same rate keeps the track; a new one starts again at the start position.
    const auto& calls = recorder->calls;
    EXPECT_DOUBLE_EQ(calls[3].step->location.x, calls[2].step->location.x + calls[3].step->displacement.x);
    // Makes sure that the walk moves along x; with no net movement, a continued track and a
    // restarted one would look the same here.
    EXPECT_NE(calls[3].step->location.x, calls[0].step->location.x);
    EXPECT_EQ(calls[6].step->location.x, calls[0].step->location.x);
    EXPECT_DOUBLE_EQ(calls[0].step->location.x, 2.0 + calls[0].step->displacement.x);
}

// The empty batch makes the handler while the defaults still hold, so posX 100 comes too late for
// it. The limit of 50 lies between the two start positions, 0 and 100, and leaves room for the
// steps' own displacement.
TEST_F(PDRHandlerTest, SettingsReachARunningSourceOnlyThroughReset)
{
    pdr::Enable(true);
    deliver(L"running", 5, emptyBatch());
    setSettings(L"running", [](pdr::PDRSettings& s) { s.posX = 100.0; });
    deliver(L"running", 5, walkBatch());
    ASSERT_EQ(recorder->calls.size(), 3U);
    EXPECT_LT(recorder->calls[0].step->location.x, 50.0);
    pdr::Reset(L"running", 0);
    deliver(L"running", 5, walkBatch());
    ASSERT_EQ(recorder->calls.size(), 6U);
    EXPECT_GT(recorder->calls[3].step->location.x, 50.0);
}

// The interval and the clock's advance are both in seconds. sameHandler tells whether the delivery
// after the advance must find the old handler.
struct PreserveCase {
    const char* name;
    std::uint32_t preserveInterval;
    long long laterSeconds;
    bool sameHandler;
};

class PDRHandlerRemove : public PDRHandlerTest, public testing::WithParamInterface<PreserveCase> {};

// With an interval of 60, a source that returns after 30 seconds gets its old handler back, and
// after 90 seconds a new one. With an interval of 0 the handler is gone as soon as the status
// update returns.
TEST_P(PDRHandlerRemove, KeepsTheTracksForThePreserveInterval)
{
    const auto& param = GetParam();
    const std::uint32_t interval = param.preserveInterval;
    setSettings(L"kept", [interval](pdr::PDRSettings& s) { s.preserveInterval = interval; });
    pdr::Enable(true);
    deliver(L"kept", 5, emptyBatch());
    // Holding this pointer keeps the old handler alive, so a new one cannot get the same address
    // and pass for it in the last check.
    const auto before = handlerOf(L"kept");
    PDRHandler::steamListener->StatusUpdate(L"kept", false, L"");
    // The clock has not moved yet, so the handler must still be in the map in the "After" case
    // too.
    EXPECT_EQ(handlerOf(L"kept") != nullptr, interval != 0);
    now += param.laterSeconds;
    deliver(L"kept", 5, emptyBatch());
    EXPECT_EQ(handlerOf(L"kept") == before, param.sameHandler);
}

INSTANTIATE_TEST_SUITE_P(PDRHandlerTest, PDRHandlerRemove,
                         testing::Values(PreserveCase{"NoInterval", 0, 0, false},
                                         PreserveCase{"Within", 60, 30, true},
                                         PreserveCase{"After", 60, 90, false}),
                         [](const testing::TestParamInfo<PreserveCase>& info) { return info.param.name; });

// An empty resetSource stands for every source. estimatorKept tells whether the orientation filter
// must still be the same object after the reset.
struct ResetCase {
    const char* name;
    const wchar_t* resetSource;
    std::uint32_t preserveInterval;
    bool estimatorKept;
};

class PDRReset : public PDRHandlerTest, public testing::WithParamInterface<ResetCase> {};

// A reset restarts the track in all three cases, but the estimator depends on the case. Naming the
// source drops it with an interval of 0 and keeps it with 30; the empty source drops it in spite
// of the 30.
TEST_P(PDRReset, DropsPipelinesAndTheSourcesEstimators)
{
    const auto& param = GetParam();
    const std::uint32_t interval = param.preserveInterval;
    setSettings(L"reset", [interval](pdr::PDRSettings& s) {
        s.preserveInterval = interval;
        s.posX = 7.0;
    });
    pdr::Enable(true);
    deliver(L"reset", 5, walkBatch());
    const auto estimator = OrientationAlgorithmImpl::getFilter(L"reset", 5, false);
    ASSERT_TRUE(estimator);
    pdr::Reset(param.resetSource, 0);
    EXPECT_EQ(OrientationAlgorithmImpl::getFilter(L"reset", 5, false) == estimator, param.estimatorKept);
    deliver(L"reset", 5, walkBatch());
    ASSERT_EQ(recorder->calls.size(), 6U);
    // calls[3] is the first step after the reset. It must match calls[0] exactly, even where the
    // estimator was kept.
    EXPECT_EQ(recorder->calls[3].step->location.x, recorder->calls[0].step->location.x);
}

INSTANTIATE_TEST_SUITE_P(PDRHandlerTest, PDRReset,
                         testing::Values(ResetCase{"Source", L"reset", 0, false},
                                         ResetCase{"SourceWithInterval", L"reset", 30, true},
                                         ResetCase{"EverySource", L"", 30, false}),
                         [](const testing::TestParamInfo<ResetCase>& info) { return info.param.name; });

// The thrower is added twice, yet three steps must log three errors and not six: a listener
// registered again is still called once per step. For the same reason one RemoveListener is
// enough.
TEST_F(PDRHandlerTest, AThrowingListenerDoesNotStopTheNext)
{
    const auto thrower = std::make_shared<Thrower>();
    pdr::AddListener(thrower);
    pdr::AddListener(thrower);
    pdr::Enable(true);
    test::LogCapture log(0);
    deliver(L"throw", 5, walkBatch());
    pdr::RemoveListener(thrower);
    EXPECT_EQ(recorder->calls.size(), 3U);
    std::size_t errors = 0;
    for (const auto& text : log.Texts()) {
        errors += text == "PDRStep error=x" ? 1 : 0;
    }
    EXPECT_EQ(errors, 3U);
}

// ---- The step log ----

std::vector<std::string> linesOf(const std::filesystem::path& file)
{
    // A file that cannot be opened gives an empty list, which the callers' size check then
    // reports.
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// The step log files in the folder, by name.
std::map<std::string, std::vector<std::string>> stepLogs(const std::filesystem::path& folder)
{
    std::map<std::string, std::vector<std::string>> logs;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // Step logs are told from the ordinary log in the same folder by this part of their name.
        if (name.find("-pdr") != std::string::npos) {
            logs[name] = linesOf(entry.path());
        }
    }
    return logs;
}

// Appending matters for the "Reopened" case: the second writer must add to the first one's file
// for both legends to be found there.
LogWriterSettings csvLog(const std::filesystem::path& folder, bool perNode)
{
    LogWriterSettings settings;
    settings.fileSettings.enableLogging = true;
    settings.fileSettings.logfile = (folder / "walk.csv").wstring();
    settings.fileSettings.logFileType = LOG_FILE_CSV;
    settings.fileSettings.existBehaviour = EXIST_APPEND;
    settings.csvSettings.perNode = perNode;
    return settings;
}

// legendsPerFile counts the writers that opened the file, so it is 2 where the log is opened
// again.
struct StepLogCase {
    const char* name;
    bool perNode;
    std::vector<unsigned int> nodes;
    bool reopen;
    std::size_t files;
    std::size_t legendsPerFile;
};

class PDRStepLog : public PDRHandlerTest, public testing::WithParamInterface<StepLogCase> {};

// Each walk gives three steps. "SharedFile" thus expects 3 * 1 * 2 steps and one legend, 7 lines;
// "Reopened" expects 3 * 2 * 1 steps and two legends, 8 lines; "FilePerNode" expects 4 lines in
// each of its two files.
TEST_P(PDRStepLog, WritesTheLegendOncePerFileAndWriter)
{
    const auto& param = GetParam();
    test::TempDir folder;
    // The CSV writer opens a node's file only for the nodes its source lists.
    std::vector<test::TableNode> listed;
    for (unsigned int node : param.nodes) {
        listed.push_back({node, node});
    }
    const test::SourceNodeTable table(L"logged", listed);
    setSettings(L"logged", [](pdr::PDRSettings& s) { s.enableLogging = true; });
    pdr::Enable(true);
    const LogWriterSettings settings = csvLog(folder.Path(), param.perNode);
    EXPECT_FALSE(PDRHandler::UpdateLogging(L"logged", settings)) << "no handler yet";
    // UpdateLogging needs a handler for the source. The empty batch makes one without adding a
    // step that would upset the line counts.
    deliver(L"logged", param.nodes.front(), emptyBatch());
    ASSERT_TRUE(PDRHandler::UpdateLogging(L"logged", settings));
    const int rounds = param.reopen ? 2 : 1;
    for (int round = 0; round < rounds; ++round) {
        if (round > 0) {
            // After the reset, logging is set up anew before the next walk, and this second writer
            // puts its own legend into the file.
            pdr::Reset(L"logged", 0);
            ASSERT_TRUE(PDRHandler::UpdateLogging(L"logged", settings));
        }
        for (unsigned int node : param.nodes) {
            deliver(L"logged", node, walkBatch());
        }
    }
    pdr::Enable(false);  // closes the step log

    const auto logs = stepLogs(folder.Path());
    ASSERT_EQ(logs.size(), param.files);
    const std::size_t stepsPerFile = 3 * rounds * (param.perNode ? 1 : param.nodes.size());
    for (const auto& [name, lines] : logs) {
        ASSERT_EQ(lines.size(), stepsPerFile + param.legendsPerFile) << name;
        EXPECT_EQ(lines[0], PDRHandler::CreatePDRLegend()) << name;
        std::size_t legends = 0;
        for (const auto& line : lines) {
            legends += line == PDRHandler::CreatePDRLegend() ? 1 : 0;
        }
        EXPECT_EQ(legends, param.legendsPerFile) << name;
    }
    // With a single file the lines follow the order of the listener calls, so the first line after
    // the legend and the last line can be compared with the recorder. Files per node split that
    // order.
    if (!param.perNode) {
        const auto& lines = logs.begin()->second;
        EXPECT_EQ(lines[1], recorder->calls[0].step->ToString());
        EXPECT_EQ(lines.back(), recorder->calls.back().step->ToString());
    }
}

INSTANTIATE_TEST_SUITE_P(PDRHandlerTest, PDRStepLog,
                         testing::Values(StepLogCase{"OneNode", false, {5}, false, 1, 1},
                                         StepLogCase{"FilePerNode", true, {5, 6}, false, 2, 1},
                                         StepLogCase{"SharedFile", false, {5, 6}, false, 1, 1},
                                         StepLogCase{"Reopened", false, {5}, true, 1, 2}),
                         [](const testing::TestParamInfo<StepLogCase>& info) { return info.param.name; });

// Logging is enabled and a handler exists, so what stands in the way is the empty source name in
// the first call and the log type in the second. The walk afterwards must not create a step log
// either.
TEST_F(PDRHandlerTest, NoStepLogWithoutSourceOrCSV)
{
    test::TempDir folder;
    setSettings(L"plain", [](pdr::PDRSettings& s) { s.enableLogging = true; });
    pdr::Enable(true);
    deliver(L"plain", 5, emptyBatch());
    LogWriterSettings settings = csvLog(folder.Path(), false);
    EXPECT_FALSE(PDRHandler::UpdateLogging(L"", settings));
    settings.fileSettings.logfile = (folder.Path() / "walk.tvlog").wstring();
    settings.fileSettings.logFileType = LOG_FILE_TVLOG;
    EXPECT_FALSE(PDRHandler::UpdateLogging(L"plain", settings));
    deliver(L"plain", 5, walkBatch());
    pdr::Enable(false);
    EXPECT_TRUE(stepLogs(folder.Path()).empty());
}

// ---- Threads ----

TEST_F(PDRHandlerTest, SourcesDeliverWhileTheFunctionsChangeThings)
{
    // How many steps arrive depends on the timing of the threads, so none are counted. The test
    // passes if all threads finish without a crash, a deadlock or an escaping exception.
    pdr::Enable(true);
    std::atomic<bool> done{false};
    std::vector<std::thread> sources;
    for (int s = 0; s < 3; ++s) {
        // Takes s by value, because the loop goes on changing it while the thread runs.
        sources.emplace_back([s] {
            const std::wstring name = L"busy" + std::to_wstring(s);
            for (int round = 0; round < 2; ++round) {
                deliver(name, 5, walkBatch());
            }
        });
    }
    std::thread changer([&done] {
        const auto extra = std::make_shared<Recorder>();
        for (int round = 0; !done; ++round) {
            pdr::AddListener(extra);
            // Even rounds reset one busy source, odd rounds reset all of them.
            pdr::Reset(round % 2 == 0 ? L"busy1" : L"", 0);
            pdr::PDRSettings settings;
            settings.posX = round;
            pdr::SetSettings(settings, L"busy2", 0);
            pdr::RemoveListener(extra);
            // Rounds 0, 5, 10 and so on disable the tracking, and the round after each enables it
            // again, so handlers are dropped and made while batches arrive.
            pdr::Enable(round % 5 != 0);
        }
    });
    for (auto& source : sources) {
        source.join();
    }
    // Set after the sources are joined, so the changer keeps working until the last delivery is
    // over. It must be joined too, as destroying a running std::thread ends the program.
    done = true;
    changer.join();
    SUCCEED();
}

}  // namespace
}  // namespace tavorin
