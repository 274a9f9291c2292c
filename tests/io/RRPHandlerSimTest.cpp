// A firmware update end to end: the serial link on a pseudo-terminal to the
// simulated node 5, whose loader checks the image with its own checksum and
// reboots; the handler ticks on a manual clock that also moves the node's.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/post.hpp>

#include "IOContextFixture.h"
#include "ManualTimerQueue.h"
#include "PtyNodeLink.h"
#include "RRPRunSupport.h"
#include "data/FlashAPI.h"
#include "data/Strings.h"
#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/TavorinAPI.h"
#include "io/SerialHandler.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"

namespace tavorin {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::eventually;
using test::kHangGuard;

constexpr unsigned kRRPHandlerSimNode = 5;

sim::NodeIdentity Identity(std::uint8_t patch)
{
    sim::FirmwareIdentity firmware;
    firmware.hardwareID = 11;
    firmware.firmwareID = 2;
    firmware.revision = 0;
    firmware.pcaNumber = 0x123456;
    firmware.version = {0, 11, patch};
    return sim::NodeIdentity::Firmware(firmware, kRRPHandlerSimNode);
}

// Counts the reprogramming answers and node 5's version answers the link
// delivered; the gateway's are not the node's.
class AnswerCounter : public test::UpdateRecorder {
public:
    void ReceivedServiceResponse(const std::wstring& source, unsigned node,
                                 const std::shared_ptr<ServiceResponse>& response) const override
    {
        test::UpdateRecorder::ReceivedServiceResponse(source, node, response);
        if (std::dynamic_pointer_cast<RRPResponse>(response)) {
            ++replies;
        } else if (const auto version = std::dynamic_pointer_cast<ServiceResponseGetVersion>(response);
                   version && node == kRRPHandlerSimNode) {
            const std::lock_guard<std::mutex> lock(versionMutex);
            lastVersion = version->GetVersionString();
            ++versions;
        }
    }
    // The firmware version of the last version answer.
    std::wstring LastVersion() const
    {
        const std::lock_guard<std::mutex> lock(versionMutex);
        return lastVersion;
    }
    void StatusUpdate(const std::wstring& /*source*/, bool connected, const std::wstring& text) const override
    {
        if (connected) {
            ++opened;
        } else if (text == kStatusReconnecting) {
            ++reconnecting;
        } else {
            ++closed;
        }
    }
    void ProgressUpdate(const std::wstring& /*source*/, unsigned /*node*/, ProgressUpdateType type, int /*percentage*/,
                        const std::wstring& text) const override
    {
        if (type != PROGRESS_UPLOAD) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(versionMutex);
            uploadTexts.push_back(text);
        }
        if (text.find(L":Finished.:") != std::wstring::npos) {
            ++uploaded;
        }
    }
    // The upload reports, "<remote>:<state>:<local>", in order.
    std::vector<std::wstring> UploadTexts() const
    {
        const std::lock_guard<std::mutex> lock(versionMutex);
        return uploadTexts;
    }
    mutable std::atomic<std::size_t> uploaded{0};
    mutable std::atomic<std::size_t> opened{0};
    mutable std::atomic<std::size_t> reconnecting{0};
    // Links lost, and links that did not open.
    mutable std::atomic<std::size_t> closed{0};
    mutable std::atomic<std::size_t> replies{0};
    mutable std::atomic<std::size_t> versions{0};

private:
    mutable std::mutex versionMutex;
    mutable std::wstring lastVersion;
    mutable std::vector<std::wstring> uploadTexts;
};

class RRPHandlerSim : public test::IOContextTest {
protected:
    // Node 5 behind a gateway, on the gateway's link.
    virtual bool Routed() const { return false; }
    // A gateway on the line, node 5 beside it or behind it.
    virtual bool Gateway() const { return Routed(); }
    virtual std::uint32_t ReconnectInterval() const { return 0; }
    // The patch level node 5 runs after its reboot.
    virtual std::uint8_t PatchAfterReboot() const { return 3; }
    // The update file gives a boot time of 2 s.
    virtual std::uint64_t BootTimeMs() const { return 2000; }

    void SetUp() override
    {
        RRPHandler::SetTimerQueue(ticks);
        link = std::make_unique<test::PtyNodeLink>();
        settings.firmwareFile = (dir.Path() / "update.fwu").wstring();
        test::WriteBytes(settings.firmwareFile, test::WithMagic(test::ExampleFwuBody()));
        terminal = std::make_shared<sim::PtyTransport>((dir.Path() / "node").string());

        sim::SimDevice::Options options;
        options.clock = [this] { return deviceNow.load(); };
        // Its data let the link find the node and ask for its version.
        options.streamAtOnce = true;
        device = std::make_unique<sim::SimDevice>(options);
        sim::SimNodeSpec node = test::PtyNodeSpec(kRRPHandlerSimNode);
        node.identity = Identity(1);
        node.identityAfterReboot = Identity(PatchAfterReboot());
        node.bootTimeMs = BootTimeMs();
        if (Gateway()) {
            sim::SimNodeSpec gateway;
            gateway.address = 0x8001;
            gateway.identity = sim::NodeIdentity::Gateway(1);
            gateway.config = node.config;
            device->AddNode(gateway);
            node.routed = Routed();
        }
        device->AddNode(node);
        BeforeOpen();
        ASSERT_TRUE(link->Open(*device, terminal, answers, ReconnectInterval()));
        port = link->Port();
    }

    // Faults of the node are set here, before any traffic flows.
    virtual void BeforeOpen() {}

    void TearDown() override
    {
        FlashAPI::RemoveAll(L"");
        RRPHandler::RemoveAll();
        ticks->DropAll();
        RRPHandler::SetTimerQueue(nullptr);
        link.reset();
        test::IOContextTest::TearDown();
    }

    std::size_t Answered() const
    {
        std::size_t answered = 0;
        for (const auto& record : device->LoaderRecords()) {
            answered += record.reply ? 1 : 0;
        }
        return answered;
    }

    std::uint32_t UnlocksReceived() const
    {
        const auto records = device->LoaderRecords();
        return static_cast<std::uint32_t>(std::count_if(records.begin(), records.end(), [](const auto& record) {
            return record.type == sim::LoaderMessage::UnlockFlash;
        }));
    }

    // The loader message the handler waits to have answered in its state.
    static std::optional<sim::LoaderMessage> AwaitedLoaderMessage(std::uint32_t state)
    {
        switch (state) {
        case RRPHandler::StateLocked: return sim::LoaderMessage::LockFlash;
        case RRPHandler::StateTargetSet: return sim::LoaderMessage::SetTarget;
        case RRPHandler::StateSending: return sim::LoaderMessage::FirmwareData;
        case RRPHandler::StateChecking: return sim::LoaderMessage::VerifyCRC;
        case RRPHandler::StateLoading: return sim::LoaderMessage::RunLoader;
        default: return std::nullopt;
        }
    }

    // One tick of the handler and of the node; then what the node answered
    // has reached the handler. A request still on its way to the node is
    // waited for first: the manual clock would otherwise run the handler's
    // step time-out down while a busy machine delays the terminal.
    void Tick()
    {
        if (const auto handler = RRPHandler::Find(port, kRRPHandlerSimNode)) {
            // The version question goes the same way as a loader request,
            // until the run itself has the answer: the link's own questions
            // are answered too, before or while the run registers.
            if (handler->state == RRPHandler::StateAsked) {
                ASSERT_TRUE(eventually([&] {
                    return handler->state != RRPHandler::StateAsked || handler->stepCountdown.load() > 0;
                })) << "the run never had the node's answer to its version question";
            }
            if (handler->state == RRPHandler::StateUnlocking) {
                // Every UNLOCK this run sent so far, the one sent again too.
                const std::uint32_t sent = handler->unlockAttempts;
                ASSERT_TRUE(eventually([&] { return UnlocksReceived() - unlocksBeforeRun >= sent; }))
                    << "the node never received UNLOCK " << sent;
            } else if (const auto awaited = AwaitedLoaderMessage(handler->state)) {
                ASSERT_TRUE(eventually([&] {
                    const auto records = device->LoaderRecords();
                    return !records.empty() && records.back().type == *awaited;
                })) << "the node never received the handler's request in state " << handler->state;
            }
        }
        AdvanceHandler();
        if (!holdNode) {
            device->Tick();
        }
        device->Step(1);
        ASSERT_TRUE(eventually([&] { return answers->replies.load() >= Answered(); }));
        RunOn(AsyncThread::GetIOContext(ContextType::Listen));
    }

    // 200 ms more on the handler's and the node's clock.
    void AdvanceHandler()
    {
        AdvanceClock(200ms);
        deviceNow += 200;
    }

    // The handler's clock alone, on the Serial thread where its waits run.
    void AdvanceClock(std::chrono::milliseconds by)
    {
        std::promise<void> done;
        boost::asio::post(AsyncThread::GetIOContext(ContextType::Serial), [&] {
            ticks->Advance(by);
            done.set_value();
        });
        ASSERT_EQ(done.get_future().wait_for(kHangGuard), std::future_status::ready);
    }

    // One tick of the handler alone, while the node is out of reach.
    void TickAlone()
    {
        AdvanceHandler();
        RunOn(AsyncThread::GetIOContext(ContextType::Listen));
    }

    // The rebooted node's version answer has reached the listeners.
    bool RebootedVersionIn() const { return answers->LastVersion().find(L"0.11.3") != std::wstring::npos; }

    // Starts the run once the link has found node 5 and had its version.
    std::shared_ptr<RRPHandler> StartRun()
    {
        EXPECT_TRUE(eventually([&] { return answers->opened.load() > 0 && answers->versions.load() > 0; }));
        unlocksBeforeRun = UnlocksReceived();
        FirmwareReprogram(port, kRRPHandlerSimNode, settings);
        const auto handler = RRPHandler::Find(port, kRRPHandlerSimNode);
        if (handler) {
            handler->WaitForWorker();
        }
        return handler;
    }

    // Starts a run and ticks it, the node held on its line, until the node's
    // loader has answered RUN_LOADER; empty when it did not get there.
    std::shared_ptr<RRPHandler> RunUpToLoaderAnswer()
    {
        const auto handler = StartRun();
        holdNode = true;
        if (!handler || !TickUntil([&] { return handler->state == RRPHandler::StateLoading; }, 100)) {
            ADD_FAILURE() << "no RUN_LOADER, state " << (handler ? handler->state.load() : 0u);
            return nullptr;
        }
        const bool answered = eventually([&] {
            const auto records = device->LoaderRecords();
            return !records.empty() && records.back().type == sim::LoaderMessage::RunLoader &&
                   answers->replies.load() >= Answered();
        });
        if (!answered) {
            ADD_FAILURE() << "RUN_LOADER unanswered";
            return nullptr;
        }
        return handler;
    }

    template <class Condition>
    bool TickUntil(Condition done, unsigned limit)
    {
        for (unsigned tick = 0; tick < limit && !done(); ++tick) {
            Tick();
        }
        return done();
    }

    const std::shared_ptr<test::ManualTimerQueue> ticks = std::make_shared<test::ManualTimerQueue>();
    const std::shared_ptr<AnswerCounter> answers = std::make_shared<AnswerCounter>();
    std::atomic<std::uint64_t> deviceNow{1000};
    bool holdNode = false;
    std::uint32_t unlocksBeforeRun = 0;
    test::TempDir dir;
    std::unique_ptr<test::PtyNodeLink> link;
    FirmwareSettings settings;
    std::shared_ptr<sim::PtyTransport> terminal;
    std::unique_ptr<sim::SimDevice> device;
    std::wstring port;
};

TEST_F(RRPHandlerSim, TheNodeTakesTheImageRebootsAndAnswersWithItsNewVersion)
{
    const auto handler = StartRun();
    ASSERT_TRUE(handler);

    // The node leaves its line once the link is being closed for the
    // reboot (a link lost earlier ends the run), before the delay is over.
    holdNode = true;
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateDisconnecting; }, 100))
        << "state " << handler->state << ", " << device->LoaderRecords().size() << " loader messages";
    holdNode = false;
    Tick();
    ASSERT_TRUE(eventually([&] { return !ConnectionHandler::FindConnection(port); }));
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateBooting; }, 10));
    const auto records = device->LoaderRecords();
    std::vector<sim::LoaderMessage> types;
    for (const auto& record : records) {
        types.push_back(record.type);
    }
    EXPECT_EQ(types, (std::vector<sim::LoaderMessage>{sim::LoaderMessage::LockFlash, sim::LoaderMessage::SetTarget,
                                                       sim::LoaderMessage::FirmwareData, sim::LoaderMessage::VerifyCRC,
                                                       sim::LoaderMessage::RunLoader}));
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[2].payload, test::HexBytes("02123456 0000000C 08000000 DEADBEEF"));
    ASSERT_TRUE(records[3].reply);
    EXPECT_EQ(records[3].reply->type, sim::LoaderMessage::Return) << "the node's checksum accepts the image";
    EXPECT_EQ(records[3].reply->value, 1);
    EXPECT_FALSE(ConnectionHandler::FindConnection(port)) << "closed for the reboot";

    // Re-added at the same path once the boot time has been counted; the
    // node's version answer ends the wait.
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateReconnectWait; }, 30));
    EXPECT_TRUE(ConnectionHandler::FindConnection(port));
    // The node's data let the new link find it and ask for its version; the
    // ticks run faster than the link, the answer may be in already.
    device->Run(true);
    const bool answered = eventually([&] { return RebootedVersionIn(); });
    device->StopRunning();
    ASSERT_TRUE(answered);
    EXPECT_EQ(handler->state, RRPHandler::StateReconnectWait) << "answered within the wait";
    ASSERT_TRUE(TickUntil([&] { return !RRPHandler::Find(port, kRRPHandlerSimNode); }, 20));

    const auto reports = answers->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    EXPECT_EQ(reports.back().text, L"updated from 0.11.1 to 0.11.3");
    const auto versions = answers->Texts(7);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_NE(versions.front(), versions.back());
    EXPECT_NE(versions.back().find(L"0.11.3"), std::wstring::npos) << versions.back();
    EXPECT_EQ(answers->Texts(15).back(), L"OK");
    for (const auto& report : reports) {
        EXPECT_TRUE(report.success) << report.kind << ' ' << report.text;
    }
}

TEST_F(RRPHandlerSim, AFileOnlyComponentIsUploadedAndTheNodeRebootsToUseIt)
{
    FirmwareUpdateFile file = test::ExampleUpdate();
    file.targets[0]->imageFile = std::make_shared<HexFile>();
    auto binary = std::make_shared<BinaryFile>();
    binary->name = "FW.BIN";
    binary->data.assign(5000, 0);
    for (std::size_t at = 0; at < binary->data.size(); ++at) {
        binary->data[at] = static_cast<std::uint8_t>(at * 13 + at / 251);
    }
    file.targets[0]->binaryFile = binary;
    test::WriteBytes(settings.firmwareFile, test::FwuBytes(file));
    const auto handler = StartRun();
    ASSERT_TRUE(handler);

    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateUploading; }, 100));
    // The upload runs on the transfer threads, in real time.
    ASSERT_TRUE(eventually([&] { return answers->uploaded.load() > 0; }));
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateBooting; }, 20));
    EXPECT_TRUE(device->LoaderRecords().empty()) << "no image over the reprogramming protocol";
    const sim::SimFile* uploaded = device->Storage(kRRPHandlerSimNode).Find("FW.BIN");
    ASSERT_NE(uploaded, nullptr);
    EXPECT_EQ(uploaded->bytes, binary->data);
    const auto transfer = answers->Texts(14);
    ASSERT_GE(transfer.size(), 2u);
    EXPECT_EQ(transfer[transfer.size() - 2], L"100%");
    EXPECT_EQ(transfer.back(), L"OK");
    bool reboot = false;
    for (const auto& [node, command] : answers->Sent()) {
        reboot = reboot || (node == kRRPHandlerSimNode && std::dynamic_pointer_cast<ServiceRebootRequest>(command.GetCommand()));
    }
    EXPECT_TRUE(reboot);
    EXPECT_FALSE(ConnectionHandler::FindConnection(port)) << "closed for the reboot";
}

// Node 5 on its own line; its answers to an upload's writes wait until its
// clock has moved 600 ms on, so an upload to it lasts some ticks.
class RRPHandlerSimBusyNode : public RRPHandlerSim {
protected:
    static constexpr std::uint64_t kWriteAnswerMs = 600;

    void BeforeOpen() override
    {
        device->Storage(kRRPHandlerSimNode).Faults().delayMs[FlashWrite] = kWriteAnswerMs;
    }

    void SetUp() override
    {
        // The transfers wait for answers on a clock that stands: the node
        // answers as the ticks move its clock, however busy the machine.
        saved = FlashAPI::Timings();
        FlashTimings standing = saved;
        standing.stepClock = [at = std::chrono::steady_clock::now()] { return at; };
        FlashAPI::SetTimings(standing);
        RRPHandlerSim::SetUp();
    }

    void TearDown() override
    {
        RRPHandlerSim::TearDown();
        FlashAPI::SetTimings(saved);
    }

    // Starts the upload once the link is open, and returns once its first
    // write has reached the node.
    void StartUpload()
    {
        ASSERT_TRUE(eventually([&] { return answers->opened.load() > 0 && answers->versions.load() > 0; }));
        ASSERT_TRUE(FlashAPI::UploadFileStart(port, kRRPHandlerSimNode, L"", L"DATA.BIN", data));
        ASSERT_TRUE(eventually([&] { return !FlashRequests(FlashWrite).empty(); }));
    }

    // Where the flash requests of that type are among all the node received.
    std::vector<std::size_t> FlashRequests(unsigned type) const
    {
        std::vector<std::size_t> places;
        const auto records = device->FlashRecords();
        for (std::size_t at = 0; at < records.size(); ++at) {
            if (records[at].request.GetType() == type) {
                places.push_back(at);
            }
        }
        return places;
    }

    // Whether the node holds back its answer to the upload's last write:
    // the upload writes one block at a time.
    bool WriteAnswerHeld() const
    {
        const auto records = device->FlashRecords();
        const auto last = std::find_if(records.rbegin(), records.rend(),
                                       [](const auto& record) { return record.request.GetType() == FlashWrite; });
        return last != records.rend() && last->time + kWriteAnswerMs > deviceNow.load();
    }

    // Ticks until the upload ended, each tick once the upload waits for the
    // node's answer; false when it did not end, or when the run left its
    // queue while a transfer of the node was pending.
    bool TickUntilUploaded(const std::shared_ptr<RRPHandler>& handler)
    {
        for (unsigned tick = 0; tick < 200; ++tick) {
            const bool waiting = eventually([&] { return answers->uploaded.load() > 0 || WriteAnswerHeld(); });
            // The state first: a run past its queue keeps new transfers off.
            const std::uint32_t now = handler->state;
            if (now > RRPHandler::StateQueued && now < RRPHandler::StateDone &&
                FlashAPI::TransfersPending(port, kRRPHandlerSimNode)) {
                ADD_FAILURE() << "the run went on to state " << now << " while the upload ran";
                return false;
            }
            if (answers->uploaded.load() > 0) {
                return true;
            }
            if (!waiting) {
                return false;
            }
            Tick();
        }
        return false;
    }

    // The upload's own states, in order.
    std::vector<std::wstring> UploadStates(const std::wstring& remote) const
    {
        std::vector<std::wstring> states;
        for (const auto& text : answers->UploadTexts()) {
            if (text.rfind(remote + L":", 0) == 0) {
                const auto from = remote.size() + 1;
                states.push_back(text.substr(from, text.find(L':', from) - from));
            }
        }
        return states;
    }

    const Bytes data = [] {
        Bytes bytes(20000);
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            bytes[at] = static_cast<std::uint8_t>(at * 7 + at / 251);
        }
        return bytes;
    }();
    FlashTimings saved;
};

// An update started on node 5 while an upload to it runs waits for the
// upload's end before it touches the node, refuses a further upload
// meanwhile with words, and counts only its own steps: the upload ends
// finished with the node's copy whole, the update with the file's version.
TEST_F(RRPHandlerSimBusyNode, AnUpdateWaitsForTheNodesUploadAndCountsOnlyItsOwnProgress)
{
    StartUpload();
    const auto handler = StartRun();
    ASSERT_TRUE(handler);
    EXPECT_FALSE(FlashAPI::UploadFileStart(port, kRRPHandlerSimNode, L"", L"LATE.BIN", data));
    EXPECT_EQ(FlashAPI::StartRefusal(port, kRRPHandlerSimNode),
              L"the node's firmware is being updated; start the transfer again once the update has ended");

    ASSERT_TRUE(TickUntilUploaded(handler)) << "state " << handler->state;
    EXPECT_TRUE(device->LoaderRecords().empty()) << "nothing sent to the loader during the upload";
    const auto states = UploadStates(L"DATA.BIN");
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), L"Finished.");
    EXPECT_TRUE(UploadStates(L"LATE.BIN").empty());

    // On as an update alone: the node keeps its line until it is closed.
    holdNode = true;
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateDisconnecting; }, 100))
        << "state " << handler->state;
    holdNode = false;
    Tick();
    ASSERT_TRUE(eventually([&] { return !ConnectionHandler::FindConnection(port); }));
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateBooting; }, 10));
    // Read while the node is away from its line.
    const sim::SimFile* copy = device->Storage(kRRPHandlerSimNode).Find("DATA.BIN");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->bytes, data);
    EXPECT_EQ(device->Storage(kRRPHandlerSimNode).Find("LATE.BIN"), nullptr);

    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateReconnectWait; }, 30));
    device->Run(true);
    const bool answered = eventually([&] { return RebootedVersionIn(); });
    device->StopRunning();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(TickUntil([&] { return !RRPHandler::Find(port, kRRPHandlerSimNode); }, 20));

    const auto reports = answers->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    EXPECT_EQ(reports.back().text, L"updated from 0.11.1 to 0.11.3");
    EXPECT_EQ(answers->Texts(14), (std::vector<std::wstring>{L"Waiting for the node's uploads and downloads to end",
                                                             L"100%", L"CRC valid", L"OK"}));
    for (const auto& report : reports) {
        EXPECT_TRUE(report.success) << report.kind << ' ' << report.text;
        EXPECT_EQ(report.text.find(L"DATA.BIN"), std::wstring::npos) << report.kind << ' ' << report.text;
    }
    EXPECT_EQ(FlashAPI::StartRefusal(port, kRRPHandlerSimNode), L"") << "transfers start again after the update";
}

// A reset to defaults formats the node's flash only once the upload to it
// has ended; it is refused to start another one meanwhile.
TEST_F(RRPHandlerSimBusyNode, AResetFormatsOnlyOnceTheNodesUploadEnded)
{
    settings.firmwareFile.clear();
    settings.resetDefaults = true;
    StartUpload();
    const auto handler = StartRun();
    ASSERT_TRUE(handler);
    EXPECT_FALSE(FlashAPI::UploadFileStart(port, kRRPHandlerSimNode, L"", L"LATE.BIN", data));

    ASSERT_TRUE(TickUntilUploaded(handler)) << "state " << handler->state;
    EXPECT_EQ(UploadStates(L"DATA.BIN").back(), L"Finished.");
    EXPECT_TRUE(FlashRequests(FlashFormat).empty()) << "no format while the upload ran";
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateResetting; }, 20));
    // The node's answer to the format moves the run on.
    ASSERT_TRUE(eventually([&] { return handler->stepCountdown.load() > 0; }));
    ASSERT_TRUE(TickUntil([&] { return !RRPHandler::Find(port, kRRPHandlerSimNode); }, 20))
        << "state " << handler->state;
    const auto formats = FlashRequests(FlashFormat);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_GT(formats.front(), FlashRequests(FlashClose).back()) << "formatted after the upload closed its file";
    EXPECT_EQ(answers->Texts(17), std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(FlashAPI::StartRefusal(port, kRRPHandlerSimNode), L"");
}

struct OwnLineCase {
    const char* name;
    std::uint8_t patchAfter;
    std::uint64_t bootTimeMs;
    bool updated;
    std::wstring outcome;
};

void PrintTo(const OwnLineCase& row, std::ostream* out) { *out << row.name; }

// Node 5 on its own line, a gateway beside it (not routing it), as a
// simulated node started with --gateway and one --node: its loader reboots
// it at once, and its line drops while the update still waits out the
// loader's answer.
class RRPHandlerSimOwnLine : public RRPHandlerSim, public ::testing::WithParamInterface<OwnLineCase> {
protected:
    bool Gateway() const override { return true; }
    std::uint8_t PatchAfterReboot() const override { return GetParam().patchAfter; }
    std::uint64_t BootTimeMs() const override { return GetParam().bootTimeMs; }
};

// The drop is the expected reboot: after the file's boot time the link is
// opened again, until the node is back, and the node's version decides: "OK"
// with the file's version, or a failure naming the version it runs instead.
TEST_P(RRPHandlerSimOwnLine, TheLineLostToTheLoadersRebootIsFollowedAndTheVersionDecides)
{
    const OwnLineCase& row = GetParam();
    // The node's loader has answered RUN_LOADER and reboots at its next tick.
    const auto handler = RunUpToLoaderAnswer();
    ASSERT_TRUE(handler);
    ASSERT_EQ(handler->state, RRPHandler::StateLoading);
    const std::size_t versionsBefore = answers->versions.load();
    const std::size_t openedBefore = answers->opened.load();
    const std::size_t closedBefore = answers->closed.load();
    device->Tick();
    ASSERT_TRUE(eventually([&] { return handler->state != RRPHandler::StateLoading; }));
    EXPECT_EQ(handler->state, RRPHandler::StateDisconnecting) << "the line's loss is the reboot";
    EXPECT_FALSE(ConnectionHandler::FindConnection(port));
    ASSERT_TRUE(eventually([&] { return answers->closed.load() > closedBefore; })) << "the loss is told";
    // A node slower than the file's boot time stays off its line while the
    // link opened again after that time tries to open.
    const bool late = row.bootTimeMs > 2000;
    holdNode = late;

    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateReconnectWait; }, 30))
        << "state " << handler->state;
    EXPECT_TRUE(ConnectionHandler::FindConnection(port)) << "opened again";
    if (late) {
        holdNode = false;
        // The node is back 2 s after the first try; the link tries again.
        ASSERT_TRUE(TickUntil([&] { return handler->waitCounter >= 20; }, 20));
        EXPECT_FALSE(device->Rebooting(kRRPHandlerSimNode));
    }
    ASSERT_TRUE(eventually([&] { return answers->opened.load() > openedBefore; }, kHangGuard));
    EXPECT_EQ(answers->closed.load(), closedBefore + 1) << "openings that failed while the node was away are not told";
    device->Run(true);
    const bool answered = eventually([&] { return answers->versions.load() > versionsBefore; });
    device->StopRunning();
    ASSERT_TRUE(answered);
    ASSERT_TRUE(TickUntil([&] { return !RRPHandler::Find(port, kRRPHandlerSimNode); }, 20));

    EXPECT_EQ(answers->Texts(16).empty(), row.updated) << testing::PrintToString(answers->Texts(16));
    const auto updates = answers->Texts(15);
    EXPECT_EQ(std::count(updates.begin(), updates.end(), L"OK"), row.updated ? 1 : 0);
    const auto reports = answers->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    EXPECT_EQ(reports.back().success, row.updated);
    EXPECT_EQ(reports.back().text, row.outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, RRPHandlerSimOwnLine,
    ::testing::Values(OwnLineCase{"Updated", 3, 2000, true, L"updated from 0.11.1 to 0.11.3"},
                      // Not on its line yet when the link is first opened again.
                      OwnLineCase{"BackLate", 3, 4000, true, L"updated from 0.11.1 to 0.11.3"},
                      OwnLineCase{"Unchanged", 1, 2000, false,
                                  L"update from 0.11.1 to 0.11.3 failed: Reprogramming failed (17): the node still "
                                  L"runs 0.11.1 after its reboot, not 0.11.3"},
                      // Back with a version that is not the file's.
                      OwnLineCase{"OtherVersion", 4, 2000, false,
                                  L"update from 0.11.1 to 0.11.3 failed: Reprogramming failed (17): the node runs "
                                  L"0.11.4 after its reboot, not 0.11.3"}),
    [](const auto& info) { return std::string(info.param.name); });

// Node 5 on its own line, back from its reboot 25 s after it left, long
// after the run has given up on it; its link asks for reconnects each second.
class RRPHandlerSimSlowReboot : public RRPHandlerSim {
protected:
    std::uint32_t ReconnectInterval() const override { return 1; }
    std::uint64_t BootTimeMs() const override { return 25000; }

    void TearDown() override
    {
        if (replacedFactory) {
            ConnectionHandler::SetLinkFactory(CONNECTION_SERIAL, std::move(previousFactory));
        }
        // Stopped before their clock's waits are dropped: a write racing the
        // stop may still arm a retry, which holds its link until it runs.
        for (const auto& made : *madeOnClock) {
            if (const auto held = made.lock()) {
                held->Disconnect(false, false);
            }
        }
        ticks->DropAll();
        RRPHandlerSim::TearDown();
    }

    // Links made from now on keep their time on the handler's clock.
    void LinksOnTheHandlersClock()
    {
        previousFactory = ConnectionHandler::SetLinkFactory(
            CONNECTION_SERIAL, [clock = ticks, made = madeOnClock](
                                   const ConnectionSettings& settings) -> std::shared_ptr<QDPConnection> {
                auto link = QDPConnection::Make<SerialHandler>(settings, LinkEnvironment{clock});
                made->push_back(link);
                return link;
            });
        replacedFactory = true;
    }

    ConnectionHandler::LinkFactory previousFactory;
    bool replacedFactory = false;
    // Made on the Serial thread while the test waits for it, read at the end.
    const std::shared_ptr<std::vector<std::weak_ptr<QDPConnection>>> madeOnClock =
        std::make_shared<std::vector<std::weak_ptr<QDPConnection>>>();
};

// The run ends as a failure, and the link, which was open before it, goes
// on reconnecting as its settings ask: it is open and the node answers
// within a few seconds of its return. Its failed openings meanwhile are not
// told, so its loss is told once.
TEST_F(RRPHandlerSimSlowReboot, TheLinkReconnectsWhenTheNodeIsBackAfterTheRunGaveUp)
{
    const auto handler = RunUpToLoaderAnswer();
    ASSERT_TRUE(handler);
    const std::size_t openedBefore = answers->opened.load();
    const std::size_t closedBefore = answers->closed.load();
    // The node leaves its line; the link, asked to, tries to follow it.
    device->Tick();
    ASSERT_TRUE(eventually([&] { return answers->reconnecting.load() > 0; }));
    holdNode = false;
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateBooting; }, 20))
        << "state " << handler->state;
    EXPECT_FALSE(ConnectionHandler::FindConnection(port)) << "closed for the reboot";
    ASSERT_TRUE(eventually([&] { return answers->closed.load() > closedBefore; })) << "the loss is told";
    LinksOnTheHandlersClock();

    ASSERT_TRUE(TickUntil([&] { return !RRPHandler::Find(port, kRRPHandlerSimNode); }, 90));
    EXPECT_EQ(answers->Texts(16),
              std::vector<std::wstring>{
                  L"Reprogramming timeout (17): the node did not answer within 10 s after its boot time of 2 s"});
    EXPECT_FALSE(answers->Reports().back().success);
    ASSERT_TRUE(device->Rebooting(kRRPHandlerSimNode));
    EXPECT_TRUE(ConnectionHandler::FindConnection(port)) << "kept while the node is away";
    EXPECT_EQ(answers->opened.load(), openedBefore);
    EXPECT_EQ(answers->closed.load(), closedBefore + 1) << "openings that failed during the run are not told";

    // On to the node's return; the link's next attempt opens it.
    ASSERT_TRUE(TickUntil([&] { return !device->Rebooting(kRRPHandlerSimNode); }, 80));
    const auto returned = ticks->Now();
    ASSERT_TRUE(TickUntil([&] { return answers->opened.load() > openedBefore; }, 10)) << "never reconnected";
    EXPECT_LE(ticks->Now() - returned, 1200ms) << "the link's reconnect interval is 1 s";
    // The node answers what is sent now, with no wait of the link's but the
    // retry of a write that found the line busy.
    const std::size_t versionsBefore = answers->versions.load();
    ASSERT_TRUE(SendServiceRequest(port, ServiceRequest(SERVICE_DEVICE, 3, SERVICE_VERSION_1, {}), kRRPHandlerSimNode));
    ASSERT_TRUE(eventually(
        [&] {
            if (ticks->PendingCount() > 0) {
                AdvanceClock(SerialHandler::kWriteRetry);
            }
            RunOn(AsyncThread::GetIOContext(ContextType::Listen));
            return answers->versions.load() > versionsBefore;
        },
        kHangGuard));
    EXPECT_TRUE(RebootedVersionIn());
    EXPECT_EQ(answers->closed.load(), closedBefore + 1) << "the loss is told once";
}

struct RoutedCase {
    const char* name;
    std::uint64_t bootTimeMs;
    // The state the node's version answer finds the run in.
    std::uint32_t answeredIn;
};

void PrintTo(const RoutedCase& row, std::ostream* out) { *out << row.name; }

class RRPHandlerSimRouted : public RRPHandlerSim, public ::testing::WithParamInterface<RoutedCase> {
protected:
    bool Routed() const override { return true; }
    std::uint64_t BootTimeMs() const override { return GetParam().bootTimeMs; }
};

// The gateway's link stays; the node, cleared from it, is found anew by its
// data and asked for its version by the link. A node back within the file's
// boot time answers before the run's wait has begun, a slower one within
// the wait; either answer ends the run a second later.
TEST_P(RRPHandlerSimRouted, TheGatewaysLinkStaysAndTheNodeIsFoundAnew)
{
    const RoutedCase& row = GetParam();
    const auto handler = StartRun();
    ASSERT_TRUE(handler);
    const std::size_t opened = answers->opened.load();
    ASSERT_TRUE(TickUntil([&] { return handler->state == row.answeredIn; }, 200))
        << "state " << handler->state << ", " << device->LoaderRecords().size() << " loader messages";
    EXPECT_TRUE(ConnectionHandler::FindConnection(port));
    EXPECT_EQ(answers->opened.load(), opened) << "never closed nor opened again";
    if (row.answeredIn == RRPHandler::StateReconnectWait) {
        EXPECT_TRUE(device->Rebooting(kRRPHandlerSimNode)) << "silent when the wait begins";
        ASSERT_TRUE(TickUntil([&] { return !device->Rebooting(kRRPHandlerSimNode); }, 30));
    }
    // No tick until the answer is in: the run stays in its state.
    device->Run(true);
    const bool answered = eventually([&] { return RebootedVersionIn(); });
    device->StopRunning();
    ASSERT_TRUE(answered);
    EXPECT_EQ(handler->state, row.answeredIn);
    ASSERT_TRUE(TickUntil([&] { return !RRPHandler::Find(port, kRRPHandlerSimNode); }, 20));
    EXPECT_TRUE(ConnectionHandler::FindConnection(port));
    EXPECT_EQ(answers->opened.load(), opened);
    const auto reports = answers->Reports();
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.back().kind, 18u);
    EXPECT_EQ(reports.back().text, L"updated from 0.11.1 to 0.11.3");
    const auto versions = answers->Texts(7);
    ASSERT_EQ(versions.size(), 2u);
    EXPECT_NE(versions.back().find(L"0.11.3"), std::wstring::npos) << "the rebooted node's answer: " << versions.back();
    EXPECT_EQ(answers->Texts(15).back(), L"OK");
    EXPECT_TRUE(answers->Texts(16).empty());
}

INSTANTIATE_TEST_SUITE_P(Answered, RRPHandlerSimRouted,
                         ::testing::Values(RoutedCase{"BeforeTheWait", 2000, RRPHandler::StateReconnected},
                                           // Still silent when the link has been cleared of it.
                                           RoutedCase{"WithinTheWait", 6000, RRPHandler::StateReconnectWait}),
                         [](const auto& info) { return std::string(info.param.name); });

// The node refuses the image's checksum, so the flash is unlocked, and the
// UNLOCK answers go missing. One answer lost on the line costs one more
// UNLOCK and the run ends unlocked; a loader that never answers gets a few,
// each after its own time-out, and the user is told the flash may still be
// locked and what to do.
TEST_F(RRPHandlerSim, AnUnansweredUnlockIsSentAgainAndAStillSilentNodeIsReported)
{
    const struct {
        const char* name;
        bool silent;
        std::uint32_t unlocks;
        std::vector<std::wstring> failures;
    } rows[] = {
        {"one answer lost", false, 2, {}},
        {"never answered",
         true,
         RRPHandler::kUnlockAttempts,
         {L"Reprogramming timeout (19): flash may still be locked; power the node off and on, then run the update "
          L"again"}},
    };
    auto& loader = device->Loader(kRRPHandlerSimNode);
    unsigned run = 0;
    std::uint32_t unlocksBefore = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Set while no loader message flows: between the runs.
        loader.Faults(sim::LoaderMessage::VerifyCRC).refuseNth = ++run;
        auto& unlock = loader.Faults(sim::LoaderMessage::UnlockFlash);
        unlock.silent = row.silent;
        unlock.lostReplies = unlocksBefore + 1;
        answers->Clear();
        const auto handler = StartRun();
        ASSERT_TRUE(handler);
        ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateDone; }, 300))
            << "state " << handler->state;
        // The next tick hands the run's last reports over.
        Tick();
        EXPECT_EQ(UnlocksReceived() - unlocksBefore, row.unlocks);
        EXPECT_EQ(loader.Locked(), row.silent);
        EXPECT_EQ(answers->Texts(16), row.failures);
        unlocksBefore = UnlocksReceived();
    }
}

class RRPHandlerSimUnplugged : public RRPHandlerSim {
protected:
    std::uint32_t ReconnectInterval() const override { return 1; }
};

// The node is unplugged for 8 s right after its last data chunk was
// answered: the checksum request written meanwhile is lost, goes out again
// once the link is back, and the run goes on; the flash is never left
// locked.
TEST_F(RRPHandlerSimUnplugged, ARequestLostWhileTheLinkWasDownGoesOutAgain)
{
    const auto handler = StartRun();
    ASSERT_TRUE(handler);
    ASSERT_TRUE(TickUntil([&] { return handler->state == RRPHandler::StateSending; }, 100))
        << "state " << handler->state;
    ASSERT_TRUE(eventually([&] {
        const auto records = device->LoaderRecords();
        return !records.empty() && records.back().type == sim::LoaderMessage::FirmwareData &&
               records.back().reply.has_value() && answers->replies.load() >= Answered();
    }));

    terminal->Unplug();
    ASSERT_TRUE(eventually([&] { return answers->reconnecting.load() == 1; }));
    for (int tick = 0; tick < 40; ++tick) {
        TickAlone();
    }
    EXPECT_EQ(handler->state, RRPHandler::StateChecking);
    const std::size_t opened = answers->opened.load();
    terminal->Plug();
    ASSERT_TRUE(eventually([&] { return answers->opened.load() > opened; }, kHangGuard));
    // The node stays on its line until the link is closed for its reboot.
    holdNode = true;
    ASSERT_TRUE(TickUntil([&] { return handler->state >= RRPHandler::StateDisconnecting; }, 100))
        << "state " << handler->state;

    // The checksum request the link still held may follow its repetition:
    // the device answers both alike.
    std::vector<sim::LoaderMessage> types;
    for (const auto& record : device->LoaderRecords()) {
        if (types.empty() || types.back() != record.type) {
            types.push_back(record.type);
        }
    }
    EXPECT_EQ(types, (std::vector<sim::LoaderMessage>{sim::LoaderMessage::LockFlash, sim::LoaderMessage::SetTarget,
                                                       sim::LoaderMessage::FirmwareData, sim::LoaderMessage::VerifyCRC,
                                                       sim::LoaderMessage::RunLoader}));
    EXPECT_EQ(handler->state, RRPHandler::StateDisconnecting);
    EXPECT_TRUE(answers->Texts(16).empty());
}

}  // namespace
}  // namespace tavorin
