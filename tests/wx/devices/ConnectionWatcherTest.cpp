// The hot-plug watcher on scripted device changes: the refresh and the log
// line per add or remove, the labels of listed and vanished ports, device
// nodes kept as plain text, dropped actions, a failing set-up, a change
// that arrives after the watcher went, and the udev monitor itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "wx/devices/ConnectionDialog.h"
#include "wx/devices/ConnectionWatcher.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {
namespace {

using LogLine = std::pair<LogLevels, std::string>;

class ConnectionWatcherTest : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        library->serialPorts = {{L"/dev/ttyUSB0", L"FT232R USB UART"}};
        MakeFrame();
        watcher = frame->GetConnectionWatcher(true).get();
        // As the window's first timer pass does; refreshes count from here on.
        frame->GetConnectionDialog(true)->Initialize();
        Pump();
        logMark = frame->GetLogLines().size();
        library->calls.clear();
    }
    // The changes handed, then the lines they logged once the last one is in.
    std::vector<LogLine> Deliver(const std::vector<std::pair<std::string, std::string>>& changes, size_t lines)
    {
        for (const auto& [action, node] : changes) {
            deviceEvents.Hand(action, node);
        }
        EXPECT_TRUE(PumpUntil([&] { return frame->GetLogLines().size() >= logMark + lines; }));
        Pump();
        std::vector<LogLine> logged;
        const auto all = frame->GetLogLines();
        for (size_t index = logMark; index < all.size(); ++index) {
            logged.emplace_back(all[index].first, all[index].second.ToStdString());
        }
        logMark = all.size();
        return logged;
    }
    size_t Enumerations()
    {
        size_t count = 0;
        for (const wxString& call : library->calls) {
            count += call.StartsWith("GetSerialPortList") ? 1 : 0;
        }
        library->calls.clear();
        return count;
    }

    ConnectionWatcher* watcher = nullptr;
    size_t logMark = 0;
};

TEST_F(ConnectionWatcherTest, AddedAndRemovedPortsAreListedAndLogged)
{
    EXPECT_FALSE(watcher->IsWatching());
    EXPECT_EQ(Deliver({{"add", "/dev/ttyUSB0"}}, 1),
              (std::vector<LogLine>{{LOGLEVEL_INFO, "Device available: FT232R USB UART [/dev/ttyUSB0]"}}));
    EXPECT_EQ(Enumerations(), 1u);
    EXPECT_TRUE(watcher->IsWatching());
    EXPECT_EQ(frame->GetConnectionDialog(false)->GetConnectionInfo("/dev/ttyUSB0").portName, "/dev/ttyUSB0");

    // A vanished port keeps its record, so its label keeps the device name.
    library->serialPorts.clear();
    EXPECT_EQ(Deliver({{"remove", "/dev/ttyUSB0"}}, 1),
              (std::vector<LogLine>{{LOGLEVEL_INFO, "Device removed: FT232R USB UART [/dev/ttyUSB0]"}}));
    EXPECT_EQ(Enumerations(), 1u);
    EXPECT_EQ(Deliver({{"remove", "/dev/ttyACM7"}}, 1),
              (std::vector<LogLine>{{LOGLEVEL_INFO, "Device removed: /dev/ttyACM7"}}));
}

TEST_F(ConnectionWatcherTest, OtherActionsAreDroppedAndARemoveAlsoStartsWatching)
{
    EXPECT_EQ(Deliver({{"change", "/dev/ttyUSB0"}, {"bind", "/dev/ttyUSB0"}, {"remove", "/dev/ttyACM7"}}, 1),
              (std::vector<LogLine>{{LOGLEVEL_INFO, "Device removed: /dev/ttyACM7"}}));
    EXPECT_EQ(Enumerations(), 1u);
    EXPECT_TRUE(watcher->IsWatching());
}

TEST_F(ConnectionWatcherTest, DeviceNodesStayPlainText)
{
    tavorin::test::TempDir folder(true);
    EXPECT_EQ(Deliver({{"add", "/dev/ttyUSB9;touch x"}, {"add", "/dev/$(touch y)"}, {"add", "/dev/%s%n"}}, 3),
              (std::vector<LogLine>{{LOGLEVEL_INFO, "Device available: /dev/ttyUSB9;touch x"},
                                    {LOGLEVEL_INFO, "Device available: /dev/$(touch y)"},
                                    {LOGLEVEL_INFO, "Device available: /dev/%s%n"}}));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "x"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "y"));
}

TEST_F(ConnectionWatcherTest, AChangeArrivingAfterTheWatcherWentDoesNothing)
{
    deviceEvents.Hand("add", "/dev/ttyUSB0");
    ASSERT_TRUE(deviceEvents.WaitTaken());
    // Joins the thread, so the change has been posted by now.
    frame->GetConnectionWatcher(false).reset();
    Pump();
    EXPECT_EQ(frame->GetLogLines().size(), logMark);
    EXPECT_EQ(Enumerations(), 0u);
}

class ConnectionWatcherSetUp : public ScriptedMainFrameMade {};

TEST_F(ConnectionWatcherSetUp, AFailingMonitorEndsTheThreadWithAWarning)
{
    deviceEvents.FailOpen("Can't create udev_monitor");
    tavorin::test::LogCapture capture(0);
    auto failing = std::make_unique<ConnectionWatcher>(frame);
    EXPECT_FALSE(failing->IsWatching());
    failing.reset();
    const std::vector<std::string> texts = capture.Texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Can't create udev_monitor"), texts.end());
}

TEST_F(ConnectionWatcherSetUp, TheUdevMonitorStartsAndStops)
{
    const DeviceEventSourceFactory scripted = SetDeviceEventSourceFactory({});
    auto real = std::make_unique<ConnectionWatcher>(frame);
    EXPECT_FALSE(real->IsWatching());
    real.reset();
    SetDeviceEventSourceFactory(scripted);
}

}  // namespace
}  // namespace studio::test
