// The fill-loss window end to end: the simulated gateway with nodes 5 and 6
// on a pseudo-terminal behind the real library, a recording of the logging
// dialog that loses frames on the way, its gaps filled from the nodes' flash
// and the filled log exported; a fill stopped by the user and one whose port
// closes; and four plain nodes on a line that loses answers too, as users
// meet them, with the live view afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/timer.h>

#include "data/BinaryFiller.h"
#include "data/ChannelSpec.h"
#include "data/DataBuffer.h"
#include "data/FlashAPI.h"
#include "data/SampleLoss.h"
#include "data/TavorinConfig.h"
#include "data/command/LoggingCommands.h"
#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/GyroConfig.h"
#include "data/config/LoggingConfig.h"
#include "data/config/RadioConfig.h"
#include "dll/LogSettings.h"
#include "dll/StreamListener.h"
#include "dll/TavorinAPI.h"
#include "io/AsyncThread.h"
#include "io/ConnectionHandler.h"
#include "io/logger/LogReader.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "tests/data/LossyLineFill.h"
#include "tests/data/SimFillNode.h"
#include "tests/io/ManualTimerQueue.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiListener.h"
#include "wx/controls/LegendListCtrl.h"
#include "wx/controls/MathPlot.h"
#include "wx/controls/PiecesBar.h"
#include "wx/files/LogAnalyzerThread.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/transfers/LoggingOnSimFixture.h"

namespace studio::test {
namespace {

constexpr std::int64_t kCreated = 1700000000;
constexpr std::uint32_t kSlots = 40;
// The nodes' first frame is their 8th radio cycle; node 6 sends in the slot
// after node 5's.
constexpr std::uint32_t kFirst = 8 * kSlots;
constexpr std::uint32_t kFrames = 500;
const std::vector<unsigned> kFillOnSimNodes{5, 6};

std::uint32_t FrameOf(unsigned node, std::uint32_t index) { return kFirst + index * kSlots + (node - 5); }

// Node 5 loses every 7th frame on the way, node 6 its 300th to 399th.
bool Lost(unsigned node, std::uint32_t frame)
{
    const std::uint32_t index = frame / kSlots - 8;
    return node == 5 ? index % 7 == 6 : index >= 300 && index < 400;
}

// The last frame of each node the link has handed its listeners.
class LastFrames : public tavorin::StreamListener {
public:
    explicit LastFrames(tavorin::sim::SimDevice& sim) : device(sim) {}
    void Received(const std::wstring& /*source*/, const std::vector<std::uint8_t>& bytes) const override
    {
        const std::lock_guard<std::mutex> lock(mutex);
        for (auto& [node, record] : awaited) {
            if (record == bytes) {
                seen[node] = true;
            }
        }
    }
    void Await(unsigned node, std::uint32_t frame)
    {
        auto record = device.FrameRecord(node, frame);
        const std::lock_guard<std::mutex> lock(mutex);
        awaited[node] = std::move(record);
        seen[node] = false;
    }
    bool AllSeen() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return std::all_of(seen.begin(), seen.end(), [](const auto& entry) { return entry.second; });
    }

private:
    tavorin::sim::SimDevice& device;
    mutable std::mutex mutex;
    std::map<unsigned, std::vector<std::uint8_t>> awaited;
    mutable std::map<unsigned, bool> seen;
};

// Node 5 keeps the reads of its fetch unanswered: held on the job's own
// thread as it reports the fetch's start, before the first read goes out.
class HoldFetch : public tavorin::StreamListener {
public:
    explicit HoldFetch(tavorin::sim::SimDevice& sim) : device(sim) {}
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, tavorin::ProgressUpdateType /*type*/,
                        int /*percentage*/, const std::wstring& text) const override
    {
        if (text == L"Requesting samples from Node 5.") {
            device.HoldLogging(5, tavorin::LoggingReadRange, true);
        }
    }

private:
    tavorin::sim::SimDevice& device;
};

class FillLossOnSim : public LoggingSimLinkTest {
protected:
    void SetUp() override
    {
        LoggingSimLinkTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The nodes' answers to switching their transmission come at once;
        // the waits for them need not be long.
        tavorin::FlashTimings timings;
        timings.transmitSlice = std::chrono::milliseconds(5);
        timings.transmitRecheck = std::chrono::milliseconds(20);
        timings.transmitAttempt = std::chrono::milliseconds(1000);
        tavorin::FlashAPI::SetTimings(timings);
        settings.loggingDest = Tmp() + "/walk.tvlog";
        settings.loggingFillLoss = true;
        settings.loggingConvert = true;
        settings.convertFormat = "CSV";
        MakeDevice();
        lastFrames = std::make_shared<LastFrames>(*device);
        StartOnSimLink(lastFrames);
        ASSERT_FALSE(HasFatalFailure());
        FillLoss().SetManualTicks(true);
        // Fill-in needs the nodes' identities, and the log their records.
        const std::vector<unsigned> nodes = Nodes();
        ASSERT_TRUE(StreamUntil([this, &nodes] {
            return std::all_of(nodes.begin(), nodes.end(), [this](unsigned node) {
                return frame->GetDeviceInfo(simPort, node).hardwareID != 0 &&
                       tavorin::GetDeviceInfo(simPort.ToStdWstring(), node).GetNodeID() != 0;
            });
        })) << "the gateway's nodes";
    }
    void TearDown() override
    {
        // A test that failed midway may leave a job running on the device.
        tavorin::BinaryFiller::RemoveAll();
        if (frame != nullptr) {
            if (hold) {
                tavorin::ConnectionRemoveListener(hold, L"");
            }
            tavorin::ConnectionRemoveListener(lastFrames, L"");
        }
        StopOnSimLink();
        tavorin::FlashAPI::SetTimings(tavorin::FlashTimings());
        LoggingSimLinkTest::TearDown();
    }

    virtual std::vector<unsigned> Nodes() const { return kFillOnSimNodes; }

    // A gateway that sends no data of its own, and the two nodes, each with
    // a flash log of every frame it makes, dated 5 s after the recording.
    virtual void MakeDevice()
    {
        tavorin::sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.echoConfigWrites = true;
        options.record = false;
        device = std::make_unique<tavorin::sim::SimDevice>(options);
        tavorin::sim::SimNodeSpec gateway = RadioGatewaySpec(kGateway);
        auto quiet = std::make_shared<tavorin::GlobalSamplingConfig>();
        quiet->transmitEnable = false;
        gateway.config.AddConfig(quiet);
        device->AddNode(gateway);
        tavorin::sim::FlashLog log;
        log.createTime = static_cast<std::uint32_t>(kCreated + 5);
        for (const unsigned address : kFillOnSimNodes) {
            tavorin::test::FillNode node;
            node.addr = address;
            node.serial = 0x0000000100000000ull + address;
            node.loggingType = 0;
            device->AddNode(tavorin::test::SimFillNode(node, address - 5));
            device->SetFlashLog(address, log);
        }
    }

    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }

    wxString Walk() const { return Tmp() + "/walk.tvlog"; }

    // Records walk.tvlog through the logging dialog while the nodes send
    // frames up to their `frames`th, those lost never reaching the link;
    // at the stop the popup is answered Continue, which queues the fill.
    void Record(std::uint32_t frames)
    {
        clock->SetSeconds(kCreated);
        for (const unsigned address : kFillOnSimNodes) {
            device->DropFrames(address, [address](std::uint32_t frame) { return Lost(address, frame); });
        }
        ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
        // The last frame of each node is never a lost one.
        for (const unsigned address : kFillOnSimNodes) {
            lastFrames->Await(address, FrameOf(address, frames - 1));
        }
        ASSERT_TRUE(PumpUntil([this] {
            device->Step(5);
            return lastFrames->AllSeen();
        })) << "the nodes' last frames";
        StopAndContinue();
    }
    // Stops the recording; the popup is answered Continue, which queues the fill.
    void StopAndContinue()
    {
        ModalAnswers answers;
        answers.Expect(
            ModalLoop<FillLossPopup>([](FillLossPopup& popup) { PressButton(&popup, "fill_loss_popup_continue"); }));
        ASSERT_TRUE(Dialog().SetLogging(simPort, false, LOGGING_UPDATE_USER));
        ASSERT_TRUE(PumpUntil([this] { return FillLoss().GetQueue().size() == 1; })) << "the recording queued";
    }

    void Tick()
    {
        wxTimer timer;
        wxTimerEvent tick(timer);
        FillLoss().OnFillLossTimer(tick);
        Pump();
    }
    // Ticks the window, the library's job going on meanwhile, until `done`.
    bool TickUntil(const std::function<bool()>& done)
    {
        return PumpUntil([&] {
            Tick();
            return done();
        });
    }
    // In the status list, or still with the running item.
    bool Said(const wxString& message)
    {
        const auto& queue = FillLoss().GetQueue();
        const std::vector<wxString> listed = StatusMessages();
        return (!queue.empty() && queue.front().messages.Index(message) != wxNOT_FOUND) ||
               std::find(listed.begin(), listed.end(), message) != listed.end();
    }
    std::vector<wxString> StatusMessages()
    {
        return ColumnTexts(*dynamic_cast<wxListCtrl*>(FillLoss().FindWindow("fill_loss_status_list")), 1);
    }
    wxString FillStatus()
    {
        return dynamic_cast<wxStaticText*>(FillLoss().FindWindow("fill_loss_status"))->GetLabel();
    }
    bool Logged(LogLevels level, const std::string& text)
    {
        const auto lines = NewLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(level, text)) != lines.end();
    }
    // Waits until the window's queue and the export after it are done.
    void ExpectExported()
    {
        ASSERT_TRUE(TickUntil([this] { return FillLoss().GetQueue().empty(); }));
        ASSERT_TRUE(PumpUntil([this] {
            const std::vector<wxString> details = StatusMessages();
            return !Convert().IsConvertActive() && !details.empty() && details.back() == "Exporting finished.";
        })) << ::testing::PrintToString(StatusMessages());
        EXPECT_FALSE(FillStatus().StartsWith("Exporting")) << "the fill's own outcome stays: " << FillStatus();
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(Tmp().ToStdString())) {
            files.push_back(entry.path().filename().string());
        }
        EXPECT_NE(std::find(files.begin(), files.end(), "walk_1.csv"), files.end()) << ::testing::PrintToString(files);
    }
    // The log replayed on request: per node, its samples in order.
    std::map<unsigned, std::vector<tavorin::Sample>> Replayed()
    {
        const std::wstring file = Walk().ToStdWstring();
        const auto timers = std::make_shared<tavorin::test::ManualTimerQueue>();
        EXPECT_TRUE(tavorin::LogReader::UpdateLogReader(tavorin::LogReaderSettings(file, 0, true, tavorin::LOG_FILE_TVLOG),
                                                        {timers, nullptr}));
        timers->Advance(std::chrono::milliseconds(0));
        std::map<unsigned, std::vector<tavorin::Sample>> samples;
        for (const unsigned address : Nodes()) {
            samples[address] = tavorin::DataBuffer::GetSamples(L"log:" + file, address, 1000000, false);
        }
        tavorin::LogReader::RemoveLogReader(file);
        return samples;
    }

    // What the replay window's analysis counts in the log, per node.
    std::map<unsigned, tavorin::SampleLoss> AnalysedLosses()
    {
        const AnalysisOptions options;
        LogAnalysis analysis(Walk().ToStdWstring(), options);
        for (const auto& [node, samples] : Replayed()) {
            for (const tavorin::Sample& sample : samples) {
                analysis.ProcessSample(node, sample);
            }
        }
        std::map<unsigned, tavorin::SampleLoss> losses;
        for (const auto& entry : analysis.Nodes()) {
            losses[entry.first] = entry.second.loss;
        }
        return losses;
    }
    // The same, all nodes together.
    std::uint64_t AnalysedLoss()
    {
        std::uint64_t lost = 0;
        for (const auto& entry : AnalysedLosses()) {
            lost += entry.second.lost;
        }
        return lost;
    }

    std::shared_ptr<LastFrames> lastFrames;
    std::shared_ptr<HoldFetch> hold;
};

TEST_F(FillLossOnSim, ARecordingsGapsAreFilledFromTheNodesFlashThenExported)
{
    Record(kFrames);
    const std::uint64_t lost = AnalysedLoss();
    ASSERT_GT(lost, 0u);
    MarkLog();
    Tick();
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'walk.tvlog'..."));
    EXPECT_FALSE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER)) << "the port is still filling";
    EXPECT_EQ(Dialog().GetInfoBarText(), "Fill-loss is still active!");
    ExpectExported();
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'walk.tvlog' finished."));

    const auto& rows = FillLoss().GetPiecesBar()->GetRows();
    ASSERT_EQ(rows.size(), 2u);
    for (size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(rows[row].label, wxString::Format("%u", kFillOnSimNodes[row]));
        EXPECT_TRUE(std::all_of(rows[row].states.begin(), rows[row].states.end(),
                                [](wxPiecesState state) { return state == wxPIECES_GREEN; }));
    }
    const std::vector<wxString> messages = StatusMessages();
    const auto at = [&messages](const wxString& text) {
        return std::find(messages.begin(), messages.end(), text) - messages.begin();
    };
    ASSERT_LT(at("Finished."), static_cast<long>(messages.size())) << ::testing::PrintToString(messages);
    EXPECT_EQ(at("Filling walk.tvlog..."), 0);
    EXPECT_LT(at("Detected Node 5."), at("Finished."));
    EXPECT_LT(at("Detected Node 6."), at("Finished."));
    // Every sample the replay's analysis counted lost came back.
    const wxString summary = wxString::Format("%llu of %llu samples filled.", static_cast<unsigned long long>(lost),
                                              static_cast<unsigned long long>(lost));
    EXPECT_LT(at(summary), at("Finished.")) << ::testing::PrintToString(messages);
    EXPECT_EQ(AnalysedLoss(), 0u);

    // Replayed, the filled log has no sample with a loss, and more than
    // 100 frames of each node.
    const auto replayed = Replayed();
    for (const unsigned address : kFillOnSimNodes) {
        SCOPED_TRACE(address);
        const auto& samples = replayed.at(address);
        const std::uint32_t perFrame = device->Config(address).GetGlobalSamplingConfig().frameSize;
        EXPECT_GT(samples.size(), 100u * perFrame);
        EXPECT_TRUE(std::none_of(samples.begin(), samples.end(),
                                 [](const tavorin::Sample& sample) { return sample.lostSamples != 0; }));
    }
}

TEST_F(FillLossOnSim, AFillStartedByHandOnTheLogStillBeingRecordedIsRefusedBeforeAnyNodeIsTold)
{
    clock->SetSeconds(kCreated);
    device->DropFrames(6, [](std::uint32_t frame) { return frame % 3 == 0; });
    ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
    ASSERT_TRUE(PumpUntil([this] {
        device->Step(5);
        return tavorin::ConnectionHandler::IsRecordingTo(Walk().ToStdWstring());
    })) << "the recording under way";
    const std::size_t logging = device->LoggingRecords().size();
    const wxString walk = Walk();
    FillLoss().SetSources(wxArrayString(1, &walk));
    MarkLog();
    PressButton(&FillLoss(), "fill_loss_start");
    ASSERT_TRUE(TickUntil([this] { return FillLoss().GetQueue().empty(); }));
    const wxString words = "'walk.tvlog' is still being recorded; fill it when the recording has ended";
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, ("Filling sample loss of 'walk.tvlog' failed: " + words).ToStdString()));
    EXPECT_EQ(FillStatus(), "Failed: " + words);
    EXPECT_FALSE(Said("Stopping logging on Node 6...")) << ::testing::PrintToString(StatusMessages());
    EXPECT_EQ(device->LoggingRecords().size(), logging) << "no node was told to stop or close";
    EXPECT_TRUE(tavorin::ConnectionHandler::IsRecordingTo(Walk().ToStdWstring())) << "the recording goes on";

    // The recording's end queues its fill as ever.
    StopAndContinue();
}

// Once the nodes hold their first read, the fetch is under way: the window's
// stop, or its port closing, ends the item with the library's "Aborted."
// before the window's own countdown would; the export still follows.
class FillLossOnSimAborted : public FillLossOnSim, public testing::WithParamInterface<bool> {};

TEST_P(FillLossOnSimAborted, AFetchEndedByTheUserOrThePortIsAbortedAndStillExported)
{
    const bool closePort = GetParam();
    hold = std::make_shared<HoldFetch>(*device);
    tavorin::ConnectionAddListener(hold, L"");
    Record(150);
    MarkLog();
    ASSERT_TRUE(TickUntil([this] { return Said("Requesting samples from Node 5."); }))
        << ::testing::PrintToString(StatusMessages());
    if (closePort) {
        settings.portStates[simPort] = PORT_NOT_CONNECTED;
        CloseSimLink(simPort);
        opened = false;
    } else {
        PressButton(&FillLoss(), "fill_loss_stop");
    }
    Tick();
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Aborting filling sample loss of 'walk.tvlog'..."));
    ASSERT_TRUE(PumpUntil([this] { return FillLoss().GetQueue().front().state == FillLossDone; }));
    EXPECT_GT(FillLoss().GetQueue().front().abortTicks, 0) << "ended by the library's word";
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Filling sample loss of 'walk.tvlog' aborted."));
    device->HoldLogging(5, tavorin::LoggingReadRange, false);
    ExpectExported();
}

INSTANTIATE_TEST_SUITE_P(Endings, FillLossOnSimAborted, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "port_closed" : "stopped");
                         });

// The fill as users meet it: four plain nodes behind the gateway in one
// radio slot, made from the text forms of their records, counting their
// samples, sampling at 100 Hz and logging to flash from 20 s before the
// recording, on a line that loses every 10th frame the device sends of each
// kind, answers too. The job's time is paced by the line, so that lost
// answers cost no real time; the nodes go on counting frames while the fill
// has their transmission off, as real nodes do.
const std::vector<unsigned> kLossyLineNodes{5, 6, 7, 8};
// 20 s of a 50 frames per second radio cycle.
constexpr std::uint32_t kHeadStartFrames = 1000;
constexpr std::uint32_t kLossyLineFrames = 150;
constexpr unsigned kSampleNumbers = 5;

// A node's records, each from its own text form, in the container's text
// form as simnode takes it.
tavorin::TavorinConfig UsersNodeConfig(unsigned frameSize)
{
    tavorin::TavorinConfig config;
    config.AddConfig(std::make_shared<tavorin::RadioConfig>(std::wstring(L"RadioConfig")));
    config.AddConfig(std::make_shared<tavorin::GlobalSamplingConfig>(
        L"GlobalSamplingConfig --freq=100 --frameSize=" + std::to_wstring(frameSize)));
    config.AddConfig(std::make_shared<tavorin::AccelConfig>(std::wstring(L"AccelConfig")));
    config.AddConfig(std::make_shared<tavorin::AccelConfigExt>(std::wstring(L"AccelConfigExt --samplingChannel=0")));
    config.AddConfig(std::make_shared<tavorin::CompassConfig>(std::wstring(L"CompassConfig")));
    config.AddConfig(std::make_shared<tavorin::GyroConfig>(std::wstring(L"GyroConfig")));
    config.AddConfig(std::make_shared<tavorin::LoggingConfig>(std::wstring(L"LoggingConfig --type=0")));
    return tavorin::TavorinConfig(config.ToString());
}

class FillLossOnSimLossyLine : public FillLossOnSim, public testing::WithParamInterface<unsigned> {
protected:
    std::vector<unsigned> Nodes() const override { return kLossyLineNodes; }

    void MakeDevice() override
    {
        tavorin::sim::SimDevice::Options options;
        options.streamAtOnce = true;
        options.echoConfigWrites = true;
        options.record = false;
        device = std::make_unique<tavorin::sim::SimDevice>(options);
        tavorin::sim::SimNodeSpec gateway;
        gateway.address = kGateway;
        gateway.identity = tavorin::sim::NodeIdentity::Gateway(1);
        auto quiet = std::make_shared<tavorin::GlobalSamplingConfig>();
        quiet->transmitEnable = false;
        gateway.config.AddConfig(quiet);
        device->AddNode(gateway);
        tavorin::sim::FlashLog log;
        log.createTime = static_cast<std::uint32_t>(kCreated - 20);
        for (const unsigned address : kLossyLineNodes) {
            tavorin::sim::SimNodeSpec node;
            node.address = address;
            node.identity = tavorin::sim::NodeIdentity::Firmware(tavorin::sim::FirmwareIdentity(), address);
            node.config = UsersNodeConfig(GetParam());
            device->AddNode(node);
            device->SetFlashLog(address, log);
        }
        device->Step(kHeadStartFrames);
        device->Faults().At(tavorin::sim::Direction::Send).dropEvery = 10;
        // Counted from the link's first command on.
        tavorin::ConnectionAddListener(written, L"");
    }
    void SetUp() override
    {
        FillLossOnSim::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The link has the counting nodes log by sample numbers; their flash follows.
        ASSERT_TRUE(StreamUntil([this] {
            return std::all_of(kLossyLineNodes.begin(), kLossyLineNodes.end(), [this](unsigned node) {
                return device->Config(node).GetLoggingConfig().type == kSampleNumbers;
            });
        }));
        paced = std::make_shared<tavorin::test::LinePacedClock>(*terminal,
                                                                [this] { return written->DeliveredTo(*device); });
        previousFillClock = tavorin::BinaryFiller::SetClock(paced);
        const auto transformer = tavorin::ConnectionHandler::getTransformer(simPort.ToStdWstring());
        ASSERT_TRUE(transformer);
        transformer->setClock([clock = paced] { return clock->Now(); });
    }
    void TearDown() override
    {
        tavorin::BinaryFiller::RemoveAll();
        if (paced) {
            tavorin::BinaryFiller::SetClock(previousFillClock);
        }
        tavorin::ConnectionRemoveListener(written, L"");
        FillLossOnSim::TearDown();
    }

    // Records the frames each node sends in `frames` radio cycles, those
    // lost on the line never reaching the log, and stops once the link has
    // handled the rest and the log has them.
    void RecordOnTheLine(std::uint32_t frames)
    {
        clock->SetSeconds(kCreated);
        ASSERT_TRUE(Dialog().SetLogging(simPort, true, LOGGING_UPDATE_USER));
        device->Step(frames);
        ASSERT_TRUE(Settled());
        StopAndContinue();
        ASSERT_TRUE(tavorin::test::RunOn(tavorin::ContextType::Logging,
                                         std::chrono::steady_clock::now() + tavorin::test::kFillHangGuard))
            << "the log closed";
    }
    bool Settled() { return tavorin::test::SettleLine(*terminal, [this] { return written->DeliveredTo(*device); }); }

    // Every sample the library handed out for the node after the first
    // `from` has a point at its time in each cell that shows a value of it,
    // and there are such cells.
    bool PlottedSince(unsigned node, std::size_t from)
    {
        const std::vector<tavorin::Sample>& samples = recording->returnedSamples[node];
        const int layer = frame->GetLayerIndex(node);
        const auto& cells = frame->GetPlotSeries();
        if (layer < 0 || samples.size() <= from) {
            return false;
        }
        std::size_t shown = 0;
        for (std::size_t cell = 0; cell < cells.size() && cell < settings.graphTypes.size(); ++cell) {
            if (static_cast<std::size_t>(layer) >= cells[cell].size() || cells[cell][layer] == nullptr) {
                continue;
            }
            const mpFXYVector& series = *cells[cell][layer];
            std::set<double> times;
            for (unsigned long index = 0; index < series.GetDataSize(); ++index) {
                if (!std::isnan(series.GetY(index))) {
                    times.insert(series.GetX(index));
                }
            }
            for (auto sample = samples.begin() + static_cast<std::ptrdiff_t>(from); sample != samples.end(); ++sample) {
                double value = 0;
                if (!tavorin::DataGetValue(*sample, settings.graphTypes[cell], value)) {
                    continue;
                }
                if (times.count(sample->timestamp) == 0) {
                    return false;
                }
                ++shown;
            }
        }
        return shown != 0;
    }

    const std::shared_ptr<tavorin::test::WrittenCommands> written = std::make_shared<tavorin::test::WrittenCommands>();
    std::shared_ptr<tavorin::test::LinePacedClock> paced;
    std::shared_ptr<const tavorin::FillClock> previousFillClock;
};

TEST_P(FillLossOnSimLossyLine, EveryRecordStaysTheFlashFillsTheRestTheWindowTellsItTrueAndEveryNodeIsLiveAgain)
{
    const unsigned frameSize = GetParam();
    RecordOnTheLine(kLossyLineFrames);
    ASSERT_FALSE(HasFatalFailure());
    const tavorin::test::ReadBack before = tavorin::test::readBack(Walk().ToStdWstring());
    const std::map<unsigned, tavorin::SampleLoss> lostBefore = AnalysedLosses();

    // The nodes go on sampling while the fill runs.
    ASSERT_TRUE(PumpUntil([this] {
        device->Step(1);
        Tick();
        return FillLoss().GetQueue().empty();
    })) << ::testing::PrintToString(StatusMessages());
    ExpectExported();
    const tavorin::test::ReadBack after = tavorin::test::readBack(Walk().ToStdWstring());
    const std::map<unsigned, tavorin::SampleLoss> lostAfter = AnalysedLosses();

    const std::uint32_t step = device->Config(5).GetRadioConfig().nSlots;
    const std::uint64_t restored =
        tavorin::test::ExpectRecordsKeptAndGapsRestored(before, after, *device, kLossyLineNodes, kFirst, step, true);
    EXPECT_GT(restored, 0u) << "the line lost frames";

    // The window says what the replay's analysis counts: the fill's own
    // account in the Details and on the status line, and per node the share
    // filled, green only where nothing is missing.
    std::uint64_t lost = 0;
    std::uint64_t left = 0;
    for (const unsigned node : kLossyLineNodes) {
        lost += lostBefore.at(node).lost;
        left += lostAfter.at(node).lost;
    }
    EXPECT_EQ(lost - left, restored * frameSize) << "every restored sample counted, no other";
    EXPECT_EQ(left == 0, frameSize == 2) << "frames of one sample at 100 Hz lose one between them";
    const wxString summary = tavorin::test::FillSummary(lostBefore, lostAfter, frameSize == 1, true);
    const wxString outcome = left == 0 ? "Finished." : "Finished with samples missing.";
    const std::vector<wxString> messages = StatusMessages();
    EXPECT_NE(std::find(messages.begin(), messages.end(), summary), messages.end())
        << summary << "\n" << ::testing::PrintToString(messages);
    EXPECT_EQ(FillStatus(), outcome + " " + summary);
    const auto& rows = FillLoss().GetPiecesBar()->GetRows();
    ASSERT_EQ(rows.size(), kLossyLineNodes.size());
    for (const PieceBarItem& row : rows) {
        SCOPED_TRACE(row.id);
        const tavorin::SampleLoss& loss = lostAfter.at(row.id);
        EXPECT_EQ(row.text, wxString::Format("%.2f%%", 100 - tavorin::test::ReportedShare(loss)));
        const auto green = std::count(row.states.begin(), row.states.end(), wxPIECES_GREEN);
        EXPECT_EQ(green, loss.lost == 0 ? static_cast<long>(row.states.size()) : 0);
    }

    // Afterwards the live view shows every node again: each new sample of
    // each in its plots, and each in the legend.
    std::map<unsigned, std::size_t> mark;
    for (const unsigned node : kLossyLineNodes) {
        mark[node] = recording->returnedSamples[node].size();
    }
    ASSERT_TRUE(PumpUntil([&] {
        device->Step(5);
        return std::all_of(kLossyLineNodes.begin(), kLossyLineNodes.end(), [&](unsigned node) {
            return recording->returnedSamples[node].size() >= mark[node] + 50 * frameSize;
        });
    }));
    LegendListCtrl* legend = frame->GetLegend();
    for (const unsigned node : kLossyLineNodes) {
        SCOPED_TRACE(node);
        EXPECT_TRUE(PumpUntil([&] { return PlottedSince(node, mark[node]); }));
        EXPECT_GE(legend->GetItemIndex(node), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, FillLossOnSimLossyLine, testing::Values(2u, 1u),
                         [](const testing::TestParamInfo<unsigned>& info) {
                             return "frame_size_" + std::to_string(info.param);
                         });

}  // namespace
}  // namespace studio::test
