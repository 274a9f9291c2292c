// Node commands of the main window reaching a simulated gateway with node 5
// on a pseudo-terminal through the real library, and the node's answers
// coming back to the log pane: a configuration store, a flash format and
// the node clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include "data/command/FlashCommands.h"
#include "data/command/ServiceCommands.h"
#include "dll/ConnectionSettings.h"
#include "dll/TavorinAPI.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "teds/LocalZone.h"
#include "wx/app/GuiListener.h"
#include "wx/support/NodeCommandsFixture.h"
#include "wx/support/SimGatewayKit.h"

namespace studio::test {
namespace {

constexpr unsigned kMainFrameCommandsSimGateway = 0x8001;
// The computer's time (the window's clock) and the nodes' own time.
constexpr std::int64_t kComputerTime = 1700000300;
constexpr std::uint64_t kNodeTimeMs = 1700000000000ULL;

class CommandsOnSim : public NodeCommandsTest {
protected:
    void SetUp() override
    {
        NodeCommandsTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        install = std::make_unique<GuiLibraryInstall>(recording);
        settings.autoUpdate = false;
        settings.syncRTCthreshold = 0;
        clock->SetSeconds(kComputerTime);
        device = MakeStreamingGateway(kMainFrameCommandsSimGateway, {5}, 32, nullptr, [this] { return nodeTimeMs.load(); });
        device->Attach(terminal);
        simPort = wxString::FromUTF8(terminal->SlavePath());
        settings.portStates[simPort] = PORT_OPEN;
        MakeFrame();
        listener = frame->GetGuiListener();
        tavorin::ConnectionAddListener(listener, L"");
        ASSERT_TRUE(OpenSimLink(simPort));
        opened = true;
        // Selected before the nodes announce themselves: a selection forgets them.
        frame->SelectConnection({simPort, "", 0, 1}, false);
        Pump();
        ASSERT_TRUE(StreamUntil([this] { return frame->NodeToStr(5, simPort, 0) == "Node 5"; }));
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            ReleaseSimLink(simPort, opened, listener, *device);
            Pump();
        }
        install.reset();
        NodeCommandsTest::TearDown();
    }
    bool StreamUntil(const std::function<bool()>& done) { return studio::test::StreamUntil(*device, done); }
    bool Logged(LogLevels level, const std::string& text)
    {
        const Lines lines = NewLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(level, text)) != lines.end();
    }
    // The last request of that group and type node 5 received (the library
    // sets the clocks itself when the link opens).
    std::optional<tavorin::sim::FlashRecord> Request(unsigned group, unsigned type) const
    {
        std::optional<tavorin::sim::FlashRecord> last;
        for (const tavorin::sim::FlashRecord& record : device->CommandRecords()) {
            if (record.address == 5 && record.request.GetGroup() == group && record.request.GetType() == type) {
                last = record;
            }
        }
        return last;
    }

    std::shared_ptr<RecordingGuiLibrary> recording = std::make_shared<RecordingGuiLibrary>();
    std::unique_ptr<GuiLibraryInstall> install;
    const std::shared_ptr<tavorin::sim::PtyTransport> terminal = std::make_shared<tavorin::sim::PtyTransport>();
    std::atomic<std::uint64_t> nodeTimeMs{kNodeTimeMs};
    std::unique_ptr<tavorin::sim::SimDevice> device;
    std::shared_ptr<GuiListener> listener;
    wxString simPort;
    bool opened = false;
};

TEST_F(CommandsOnSim, StoreFormatAndClockReachTheNodeAndItsAnswersTheLogPane)
{
    const tavorin::test::LocalZone utc("UTC0");
    MarkLog();
    frame->SendConfigStore(5, simPort);
    ASSERT_TRUE(StreamUntil([this] { return Logged(LOGLEVEL_OK, "Node 5: Sensor configuration stored permanently."); }));
    EXPECT_TRUE(Request(1, tavorin::ServiceStoreConfig).has_value());

    EXPECT_EQ(frame->SendLoggingFormat(5, simPort, tavorin::FilesystemFAT16), "");
    ASSERT_TRUE(StreamUntil([this] { return Request(2, tavorin::FlashFormat).has_value(); }));
    const std::vector<std::uint8_t> format = Request(2, tavorin::FlashFormat)->request.GetBytes();
    EXPECT_EQ(std::vector<std::uint8_t>(format.begin() + 3, format.end()), std::vector<std::uint8_t>{0x05});

    wxCommandEvent none;
    frame->OnRTCset(none);
    const auto setTo = [this] {
        const auto set = Request(1, tavorin::ServiceSetRTC);
        return set ? dynamic_cast<const tavorin::ServiceSetRTCRequest&>(*set->request.GetCommand()).timestamp : 0U;
    };
    EXPECT_TRUE(StreamUntil([&] { return setTo() == static_cast<std::uint32_t>(kComputerTime); }))
        << "the computer's time";

    // The node now keeps the computer's time; the answer to the query within 4 s is written.
    MarkLog();
    frame->OnRTCget(none);
    ASSERT_TRUE(StreamUntil([this] {
        return Logged(LOGLEVEL_INFO, "Node 5, received RTC timestamp: 1700000300 (2023-11-14 22:18:20)");
    }));
}

}  // namespace
}  // namespace studio::test
