// File transfers end to end: the serial link on a pseudo-terminal to the
// simulated node 5, whose storage holds the files; the node's listing reaches
// the link's transformer through a listing request, the transfers go
// through the library's flash functions.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "data/FlashAPI.h"
#include "data/FlashAction.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TavorinConfig.h"
#include "data/TransformSample.h"
#include "data/command/FlashCommands.h"
#include "dll/ConnectionSettings.h"
#include "dll/LogSettings.h"
#include "dll/TavorinAPI.h"
#include "io/ConnectionHandler.h"
#include "PtyNodeLink.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "tests/data/ScriptedStorageNode.h"
#include "support/TempDir.h"
#include "tests/support/Eventually.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::eventually;
using test::kHangGuard;

constexpr unsigned kFlashTransferSimNode = 5;

Bytes pattern(std::size_t size, unsigned seed)
{
    Bytes bytes(size);
    for (std::size_t at = 0; at < size; ++at) {
        bytes[at] = static_cast<std::uint8_t>(at * seed + at / 251);
    }
    return bytes;
}

class FlashTransferSim : public ::testing::Test {
protected:
    FlashTransferSim() : terminal(std::make_shared<sim::PtyTransport>()) {}

    ~FlashTransferSim() override
    {
        if (ticker.joinable()) {
            ticking = false;
            ticker.join();
        }
        if (device) {
            device->StopRunning();
        }
        link.Close();
    }

    // A node that answers at once is asked again after half a second, and a
    // file of another kind than ".LOG" whose data pause for a second gets
    // its gaps read again.
    static void ShortenWaits()
    {
        FlashTimings timings = FlashAPI::Timings();
        timings.stepWait = 500ms;
        FlashAPI::SetTimings(timings);
        FlashAPI::flashTimeoutMillis = 20000;
    }

    // Node 5 with its files, on the terminal; the link opened on it,
    // through the reliable transport when asked, as a serial link does by
    // default.
    void Start(const std::function<void(sim::SimStorage&)>& faults = {},
               const std::function<void(sim::SimFaults&)>& lineFaults = {}, bool reliable = false)
    {
        sim::SimDevice::Options options;
        options.seed = 48;
        options.echoConfigWrites = true;
        // Its data let the link find the node and ask for its configuration.
        options.streamAtOnce = true;
        options.record = true;
        device = std::make_unique<sim::SimDevice>(options);
        // Some 25 frames a second when streaming.
        sim::SimNodeSpec node = test::PtyNodeSpec(kFlashTransferSimNode);
        node.identity = sim::NodeIdentity::Node(32, kFlashTransferSimNode);
        node.channels = {{0, Channel(16, 3, CONFIG_ACCEL)}};
        node.files = {{"A.LOG", logFile, 100, 110, 120},
                      {"CONFIG.CFG", configFile, 200, 210, 220},
                      {"BIG.DAT", bigFile, 300, 310, 320}};
        node.flashBlock = 1000;
        device->AddNode(node);
        if (faults) {
            faults(device->Storage(kFlashTransferSimNode));
        }
        if (lineFaults) {
            lineFaults(device->Faults());
        }
        ASSERT_TRUE(link.Open(*device, terminal, progress, 0, reliable));
        port = link.Port();
    }

    // The device's late answers go out as they fall due.
    void TickDevice()
    {
        ticking = true;
        ticker = std::thread([this] {
            while (ticking) {
                device->Tick();
                std::this_thread::sleep_for(5ms);
            }
        });
    }

    // The node's listing reaches the link's transformer.
    bool List() { return List(L"BIG.DAT", bigFile.size()); }
    // With the file of that size in it.
    bool List(const std::wstring& name, std::size_t size)
    {
        const auto listed = [this, &name, size] {
            const auto transformer = ConnectionHandler::getTransformer(port);
            return transformer &&
                   transformer->getFlashItem(kFlashTransferSimNode, L"A.LOG").filesize == logFile.size() &&
                   transformer->getFlashItem(kFlashTransferSimNode, name).filesize == size;
        };
        const auto deadline = std::chrono::steady_clock::now() + kHangGuard;
        while (std::chrono::steady_clock::now() < deadline) {
            // Sent again until the link is open and the answer is in.
            SendCommand(port, TavorinCommands(std::make_shared<FlashListExRequest>()), kFlashTransferSimNode);
            const auto retry = std::chrono::steady_clock::now() + 500ms;
            while (std::chrono::steady_clock::now() < retry) {
                if (listed()) {
                    return true;
                }
                std::this_thread::yield();
            }
        }
        return false;
    }

    // Logging on: the download pauses a node that sends live data.
    LogWriterSettings Download(const std::string& name) const
    {
        LogWriterSettings settings;
        settings.fileSettings.enableLogging = true;
        settings.fileSettings.logfile = (dir.Path() / name).wstring();
        settings.fileSettings.existBehaviour = EXIST_OVERWRITE;
        return settings;
    }

    std::vector<std::wstring> States(const std::wstring& remote) const
    {
        std::vector<std::wstring> states;
        for (const auto& text : progress->Texts()) {
            if (text.rfind(remote + L":", 0) == 0) {
                const auto from = remote.size() + 1;
                states.push_back(text.substr(from, text.find(L':', from) - from));
            }
        }
        return states;
    }

    // Waits until that many transfers of the remote name ended.
    bool WaitForEnd(const std::wstring& remote, std::size_t ends = 1) const
    {
        return progress->WaitFor([&](const auto& reports) {
            return static_cast<std::size_t>(std::count_if(reports.begin(), reports.end(), [&](const auto& report) {
                       return report.text.rfind(remote + L":Finished.:", 0) == 0 ||
                              report.text.rfind(remote + L":Aborted.:", 0) == 0;
                   })) >= ends;
        });
    }

    // Uploads the bytes under the remote name; its states once it ended and
    // its queue is gone (none when it never ended).
    std::vector<std::wstring> Upload(const std::wstring& remote, const Bytes& bytes) const
    {
        if (!FlashAPI::UploadFileStart(port, kFlashTransferSimNode, L"", remote, bytes) || !WaitForEnd(remote) ||
            !FlashAction::WaitForWatchThreads(0, kHangGuard)) {
            return {};
        }
        return States(remote);
    }

    // The node's file of that name, once the device no longer streams.
    Bytes Stored(const std::string& name) const
    {
        device->StopRunning();
        const sim::SimFile* file = device->Storage(kFlashTransferSimNode).Find(name);
        return file != nullptr ? file->bytes : Bytes{};
    }

    // The flash commands of a type the node received.
    std::size_t Received(unsigned type) const
    {
        const auto records = device->FlashRecords();
        return static_cast<std::size_t>(std::count_if(records.begin(), records.end(), [type](const auto& record) {
            return record.request.GetType() == type;
        }));
    }

    // The listings the node was asked for while the last upload wrote:
    // after its create, before its first close.
    std::size_t ListingsWhileWriting() const
    {
        const auto records = device->FlashRecords();
        const auto ofType = [](unsigned type) {
            return [type](const auto& record) { return record.request.GetType() == type; };
        };
        const auto created = std::find_if(records.rbegin(), records.rend(), ofType(FlashCreate)).base();
        const auto closed = std::find_if(created, records.end(), ofType(FlashClose));
        return static_cast<std::size_t>(std::count_if(created, closed, ofType(FlashListEx)));
    }

    // The file's size in the link's cached listing.
    std::uint32_t CachedSize(const std::wstring& remote) const
    {
        const auto transformer = ConnectionHandler::getTransformer(port);
        return transformer ? transformer->getFlashItem(kFlashTransferSimNode, remote).filesize : 0;
    }

    // Downloads the remote file with the size the link's cached listing
    // gives it, no listing asked for first; the bytes behind the log's
    // records, once the download ended "Finished.". `ends`: the transfers
    // of that name ended by then, this one included.
    Bytes DownloadUnlisted(const std::wstring& remote, const std::string& local, std::size_t size,
                           std::size_t ends) const
    {
        if (!DownloadFlashStart(port, kFlashTransferSimNode, remote, Download(local)) || !WaitForEnd(remote, ends) ||
            States(remote).back() != L"Finished." || !FlashAction::WaitForWatchThreads(0, kHangGuard)) {
            return {};
        }
        return Downloaded(dir.Path() / local, size);
    }

    // The downloaded bytes behind the log's own records.
    Bytes Downloaded(const std::filesystem::path& file, std::size_t size) const
    {
        std::ifstream written(file, std::ios::binary);
        const Bytes log((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
        return log.size() < size ? Bytes{} : Bytes(log.end() - static_cast<long>(size), log.end());
    }

    const Bytes logFile = pattern(10000, 7);
    const Bytes configFile = pattern(5000, 5);
    const Bytes bigFile = pattern(200000, 11);
    test::PtyNodeLink link;
    const std::shared_ptr<sim::PtyTransport> terminal;
    std::unique_ptr<sim::SimDevice> device;
    std::wstring port;
    test::TempDir dir;
    const std::shared_ptr<test::ProgressRecorder> progress = std::make_shared<test::ProgressRecorder>();
    std::atomic<bool> ticking{false};
    std::thread ticker;
};

TEST_F(FlashTransferSim, ADownloadedLogHoldsTheNodesFileAndAnUploadReachesIt)
{
    Start();
    ASSERT_TRUE(List());
    ASSERT_TRUE(DownloadFlashStart(port, kFlashTransferSimNode, L"A.LOG", Download("a.tvlog")));
    ASSERT_TRUE(WaitForEnd(L"A.LOG"));
    auto states = States(L"A.LOG");
    ASSERT_GE(states.size(), 3u);
    EXPECT_EQ(states.front(), L"Queued.");
    EXPECT_EQ(states[1], L"Starting...");
    EXPECT_EQ(states.back(), L"Finished.");
    for (std::size_t at = 2; at + 1 < states.size(); ++at) {
        EXPECT_EQ(states[at], L"Downloading...");
    }
    std::ifstream written(dir.Path() / "a.tvlog", std::ios::binary);
    const Bytes log((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    ASSERT_GT(log.size(), logFile.size());
    EXPECT_TRUE(std::equal(logFile.begin(), logFile.end(), log.end() - static_cast<long>(logFile.size())));

    const Bytes firmware = pattern(5000, 13);
    const auto uploading = Upload(L"FW.BIN", firmware);
    ASSERT_FALSE(uploading.empty());
    EXPECT_EQ(uploading.back(), L"Finished.");
    EXPECT_EQ(Stored("FW.BIN"), firmware);
}

// A node that stops sending after three of five blocks is asked for the
// rest from where it stopped; one that cannot seek ends the download with
// the bytes it lacks named, its file closed.
TEST_F(FlashTransferSim, ANodeThatStallsIsAskedForTheRest)
{
    ShortenWaits();
    Start([](sim::SimStorage& storage) { storage.Faults().stallAfter = 3; });
    ASSERT_TRUE(List());
    ASSERT_TRUE(DownloadFlashStart(port, kFlashTransferSimNode, L"CONFIG.CFG", Download("c.tvlog")));
    ASSERT_TRUE(WaitForEnd(L"CONFIG.CFG"));
    EXPECT_EQ(States(L"CONFIG.CFG").back(), L"Finished.");
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
    EXPECT_EQ(Received(FlashSeek), 1u);
    EXPECT_EQ(Downloaded(dir.Path() / "c.tvlog", configFile.size()), configFile);
}

TEST_F(FlashTransferSim, ANodeThatStallsAndCannotSeekEndsIncomplete)
{
    ShortenWaits();
    Start([](sim::SimStorage& storage) {
        storage.Faults().stallAfter = 3;
        storage.Faults().refuseNth[FlashSeek] = 1;
    });
    ASSERT_TRUE(List());
    ASSERT_TRUE(DownloadFlashStart(port, kFlashTransferSimNode, L"CONFIG.CFG", Download("c.tvlog")));
    ASSERT_TRUE(WaitForEnd(L"CONFIG.CFG"));
    EXPECT_EQ(States(L"CONFIG.CFG").back(), L"Aborted.");
    const auto texts = progress->Texts();
    EXPECT_NE(std::find_if(texts.begin(), texts.end(),
                           [](const std::wstring& text) {
                               return text.rfind(L"CONFIG.CFG:Incomplete download: 2000 bytes missing.:", 0) == 0;
                           }),
              texts.end());
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
    EXPECT_TRUE(eventually([&] { return Received(FlashClose) >= 1; }, kHangGuard));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() / "c.tvlog"));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() / "c.incomplete.tvlog"));
}

struct LossyLineCase {
    const char* name;
    unsigned dropEvery;
    unsigned corruptEvery;
};

class LossyDownload : public FlashTransferSim, public testing::WithParamInterface<LossyLineCase> {};

// The node's answers cross a line that loses or damages some of them: the
// download ends with the node's file byte for byte, never "Finished." with
// gaps.
TEST_P(LossyDownload, EndsWithTheNodesFileByteForByte)
{
    const LossyLineCase& row = GetParam();
    ShortenWaits();
    Start({}, [&row](sim::SimFaults& faults) {
        auto& answers = faults.At(sim::Direction::Send, sim::FrameKind::Command);
        answers.dropEvery = row.dropEvery;
        answers.corruptEvery = row.corruptEvery;
    });
    ASSERT_TRUE(List());
    ASSERT_TRUE(DownloadFlashStart(port, kFlashTransferSimNode, L"BIG.DAT", Download("big.tvlog")));
    ASSERT_TRUE(WaitForEnd(L"BIG.DAT"));
    EXPECT_EQ(States(L"BIG.DAT").back(), L"Finished.");
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
    EXPECT_GT(Received(FlashSeek), 0u);
    EXPECT_EQ(Downloaded(dir.Path() / "big.tvlog", bigFile.size()), bigFile);
}

// Every fourth answer of the node is damaged on the line, write answers
// too: a write is never sent twice blindly, so the node's file is the image
// byte for byte.
TEST_F(FlashTransferSim, AnUploadOverALineThatDamagesAnswersWritesEachBlockOnce)
{
    ShortenWaits();
    Start({}, [](sim::SimFaults& faults) { faults.At(sim::Direction::Send, sim::FrameKind::Command).corruptEvery = 4; });
    ASSERT_TRUE(List());
    const Bytes image = pattern(60000, 17);
    const auto uploading = Upload(L"IMAGE.BIN", image);
    ASSERT_FALSE(uploading.empty());
    EXPECT_EQ(uploading.back(), L"Finished.");
    EXPECT_EQ(Stored("IMAGE.BIN"), image);
}

class LossyUpload : public FlashTransferSim, public testing::WithParamInterface<LossyLineCase> {};

// Every frame the node sends crosses the faulty line, transport
// acknowledgements and command answers alike: a lost write answer is
// settled by the size the node lists, and the upload goes on from there.
// The node's file is the image byte for byte, and so is its download, made
// with no listing first: the partial sizes listed during the upload are
// not what the link's cached listing keeps.
TEST_P(LossyUpload, EndsWithTheImageByteForByte)
{
    const LossyLineCase& row = GetParam();
    ShortenWaits();
    Start({},
          [&row](sim::SimFaults& faults) {
              auto& sent = faults.At(sim::Direction::Send);
              sent.dropEvery = row.dropEvery;
              sent.corruptEvery = row.corruptEvery;
          },
          true);
    ASSERT_TRUE(List());
    // Twelve blocks: at least one write answer is lost on either line.
    const Bytes image = pattern(24400, 17);
    const auto uploading = Upload(L"IMAGE.BIN", image);
    ASSERT_FALSE(uploading.empty());
    EXPECT_EQ(uploading.back(), L"Finished.");
    EXPECT_GT(ListingsWhileWriting(), 0u);
    // Sizes tell no block from another: the node's file was read back.
    EXPECT_GT(Received(FlashRead), 0u);
    EXPECT_EQ(CachedSize(L"IMAGE.BIN"), image.size());

    EXPECT_EQ(DownloadUnlisted(L"IMAGE.BIN", "image.tvlog", image.size(), 2), image);
    EXPECT_EQ(Stored("IMAGE.BIN"), image);
}

INSTANTIATE_TEST_SUITE_P(Lines, LossyUpload,
                         testing::Values(LossyLineCase{"EveryTenthFrameLost", 10, 0},
                                         LossyLineCase{"EveryFifteenthFrameDamaged", 0, 15}),
                         [](const testing::TestParamInfo<LossyLineCase>& info) { return std::string(info.param.name); });

// The node refuses the fourth write: the upload ends and says how much of
// the image the node lists under its name after the close.
TEST_F(FlashTransferSim, AFailedUploadNamesThePartialCopyTheNodeKeeps)
{
    Start([](sim::SimStorage& storage) { storage.Faults().refuseNth[FlashWrite] = 4; });
    ASSERT_TRUE(List());
    const Bytes image = pattern(60000, 17);
    const auto states = Upload(L"IMAGE.BIN", image);
    ASSERT_GE(states.size(), 4u);
    EXPECT_EQ(std::vector<std::wstring>(states.end() - 4, states.end()),
              (std::vector<std::wstring>{L"Error writing remote file.", L"Aborting...",
                                         L"A partial copy of 6099 bytes is left on the node.", L"Aborted."}));
    EXPECT_EQ(Stored("IMAGE.BIN"), Bytes(image.begin(), image.begin() + 6099));
}

struct UploadStopCase {
    const char* name;
    // Stops the upload of that name on the port.
    std::function<void(const std::wstring& port, const std::wstring& remote)> stop;
    // Whether the node can still be asked for the size it keeps.
    bool linkStays;
};

void PrintTo(const UploadStopCase& row, std::ostream* out) { *out << row.name; }

class StoppedUpload : public FlashTransferSim, public testing::WithParamInterface<UploadStopCase> {};

// The user stops a running upload, or closes its link: it reads as a stop,
// no write or close error, and the partial copy has the size the node
// lists, or an unknown size when the link is gone.
TEST_P(StoppedUpload, ReadsAsAStopWithThePartialCopy)
{
    const UploadStopCase& row = GetParam();
    // Slow writes: the stop comes while most of the image is still to go.
    Start([](sim::SimStorage& storage) { storage.Faults().delayMs[FlashWrite] = 100; });
    TickDevice();
    ASSERT_TRUE(List());
    const Bytes image = pattern(60000, 17);
    ASSERT_TRUE(FlashAPI::UploadFileStart(port, kFlashTransferSimNode, L"", L"IMAGE.BIN", image));
    ASSERT_TRUE(progress->WaitFor([](const auto& reports) {
        return std::any_of(reports.begin(), reports.end(), [](const auto& report) {
            return report.text.rfind(L"IMAGE.BIN:Uploading...:", 0) == 0 && report.percent > 0;
        });
    }));
    row.stop(port, L"IMAGE.BIN");
    ASSERT_TRUE(WaitForEnd(L"IMAGE.BIN"));
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
    const auto states = States(L"IMAGE.BIN");
    ASSERT_GE(states.size(), 4u);
    const std::size_t kept = Stored("IMAGE.BIN").size();
    EXPECT_GT(kept, 0u);
    EXPECT_LT(kept, image.size());
    const std::wstring partial = row.linkStays
                                     ? L"A partial copy of " + std::to_wstring(kept) + L" bytes is left on the node."
                                     : L"A partial copy of unknown size is left on the node.";
    EXPECT_EQ(std::vector<std::wstring>(states.end() - 4, states.end()),
              (std::vector<std::wstring>{L"Stopped.", L"Aborting...", partial, L"Aborted."}));
    for (const std::wstring& state : states) {
        EXPECT_EQ(state.rfind(L"Error", 0), std::wstring::npos) << utils::wstr2str(state);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Stops, StoppedUpload,
    testing::Values(UploadStopCase{"Stop",
                                   [](const std::wstring& port, const std::wstring& remote) {
                                       ASSERT_TRUE(FlashAPI::UploadFileStop(port, kFlashTransferSimNode, remote));
                                   },
                                   true},
                    UploadStopCase{"Disconnect",
                                   [](const std::wstring& port, const std::wstring&) {
                                       ASSERT_TRUE(ConnectionRemove(port));
                                   },
                                   false}),
    [](const testing::TestParamInfo<UploadStopCase>& info) { return std::string(info.param.name); });

// A longer file uploaded over one the link has listed: its download, with
// no listing first, holds all of it.
TEST_F(FlashTransferSim, AFileUploadedOverAListedOneIsDownloadedWhole)
{
    ShortenWaits();
    Start();
    ASSERT_TRUE(List(L"CONFIG.CFG", configFile.size()));
    const Bytes longer = pattern(configFile.size() + 2500, 19);
    const auto uploading = Upload(L"CONFIG.CFG", longer);
    ASSERT_FALSE(uploading.empty());
    EXPECT_EQ(uploading.back(), L"Finished.");
    EXPECT_EQ(DownloadUnlisted(L"CONFIG.CFG", "config.tvlog", longer.size(), 2), longer);
}

// Another link stopped before; the node confirms the close 0.45 s after it
// was asked: the upload waits for that answer and ends well.
TEST_F(FlashTransferSim, ACloseTheNodeConfirmsLateIsNoError)
{
    FlashAPI::RemoveAll(L"OTHER");
    Start([](sim::SimStorage& storage) { storage.Faults().delayMs[FlashClose] = 450; });
    TickDevice();
    ASSERT_TRUE(List());
    const auto uploading = Upload(L"FW.BIN", pattern(5000, 13));
    ASSERT_FALSE(uploading.empty());
    EXPECT_EQ(uploading.back(), L"Finished.");
    const auto texts = progress->Texts();
    EXPECT_EQ(std::count(texts.begin(), texts.end(), L"FW.BIN:Error closing remote file.:"), 0);
    EXPECT_EQ(Received(FlashClose), 1u);
}

INSTANTIATE_TEST_SUITE_P(Lines, LossyDownload,
                         testing::Values(LossyLineCase{"EveryAnswer17Lost", 17, 0},
                                         LossyLineCase{"EveryAnswer13Damaged", 0, 13}),
                         [](const testing::TestParamInfo<LossyLineCase>& info) { return std::string(info.param.name); });

// At each report the node is asked for three more data frames, then the
// data frames it sent so far are counted.
class DataFrameCounter : public StreamListener {
public:
    explicit DataFrameCounter(sim::SimDevice& device) : device(device) {}

    void ProgressUpdate(const std::wstring&, unsigned, ProgressUpdateType, int, const std::wstring& text) const override
    {
        device.Step(3);
        const std::lock_guard<std::mutex> lock(mutex);
        counts[text.substr(0, text.find(L':', text.find(L':') + 1))] = DataFrames(device);
    }

    std::size_t At(const std::wstring& remoteAndState) const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        const auto found = counts.find(remoteAndState);
        return found == counts.end() ? 0 : found->second;
    }

    static std::size_t DataFrames(const sim::SimDevice& device)
    {
        const auto frames = device.Frames();
        return static_cast<std::size_t>(std::count_if(frames.begin(), frames.end(), [](const sim::SimFrame& frame) {
            return frame.direction == sim::Direction::Send && frame.kind == sim::FrameKind::Data;
        }));
    }

private:
    sim::SimDevice& device;
    mutable std::mutex mutex;
    mutable std::map<std::wstring, std::size_t> counts;
};

TEST_F(FlashTransferSim, APausingDownloadStopsTheNodesDataUntilItFinished)
{
    Start();
    ASSERT_TRUE(eventually([&] {
        device->Step(1);
        const auto transformer = ConnectionHandler::getTransformer(port);
        return transformer && transformer->isTransmitting(kFlashTransferSimNode);
    }, kHangGuard));
    ASSERT_TRUE(List());
    const auto counter = std::make_shared<DataFrameCounter>(*device);
    ConnectionHandler::AddListener(L"", counter);
    ASSERT_TRUE(DownloadFlashStart(port, kFlashTransferSimNode, L"A.LOG", Download("p.tvlog")));
    ASSERT_TRUE(WaitForEnd(L"A.LOG"));
    ConnectionHandler::RemoveListener(L"", counter);
    EXPECT_EQ(States(L"A.LOG").back(), L"Finished.");
    // "Starting..." comes once the node confirmed the switch off.
    const std::size_t atStart = counter->At(L"A.LOG:Starting...");
    EXPECT_GT(atStart, 0u);
    EXPECT_EQ(counter->At(L"A.LOG:Finished."), atStart);
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
    EXPECT_TRUE(ConnectionHandler::getTransformer(port)->isTransmitting(kFlashTransferSimNode));
    device->Step(3);
    EXPECT_EQ(DataFrameCounter::DataFrames(*device), atStart + 3);
}

TEST_F(FlashTransferSim, StoppingTheLinkAbortsItsTransfers)
{
    Start([](sim::SimStorage& storage) { storage.Faults().stallAfter = 1; });
    ASSERT_TRUE(List());
    ASSERT_TRUE(DownloadFlashStart(port, kFlashTransferSimNode, L"A.LOG", Download("s.tvlog")));
    ASSERT_TRUE(progress->WaitFor([](const auto& reports) {
        return std::any_of(reports.begin(), reports.end(),
                           [](const auto& report) { return report.text.rfind(L"A.LOG:Downloading...:", 0) == 0; });
    }));
    // The link stops shortly after, on its own thread.
    ASSERT_TRUE(ConnectionRemove(port));
    ASSERT_TRUE(WaitForEnd(L"A.LOG"));
    EXPECT_EQ(States(L"A.LOG").back(), L"Aborted.");
    ASSERT_TRUE(FlashAction::WaitForWatchThreads(0, kHangGuard));
    EXPECT_TRUE(FlashAPI::PendingDownloads(port, kFlashTransferSimNode).empty());
    EXPECT_TRUE(FlashAPI::IsRemovingAll());
}

}  // namespace
}  // namespace tavorin
