// The download dialog on the real library and a simulated gateway with
// node 5 on a pseudo-terminal, its file table seeded and its flash status
// set; the sim's clock runs ahead on the test's word, so that delayed
// answers come when the test says.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>

#include <wx/choice.h>
#include <wx/timer.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include "data/FlashAPI.h"
#include "data/command/FlashCommands.h"
#include "support/TempDir.h"
#include "teds/LocalZone.h"
#include "wx/app/CallJournal.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/SimGatewayKit.h"
#include "wx/transfers/DownloadDialog.h"

namespace studio::test {

constexpr unsigned kDownloadGateway = 0x8001;
constexpr std::uint32_t kDownloadSimCreated = 1700000000;
// A delay the sim's answers wait out only when the test lets its clock run ahead.
constexpr std::uint64_t kDownloadSimAnHour = 3600000;

inline std::vector<std::uint8_t> DownloadSimBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

class DownloadOnSim : public SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        previousTimings = tavorin::FlashAPI::Timings();
        tavorin::FlashTimings timings = previousTimings;
        timings.stepSlice = std::chrono::milliseconds(5);
        timings.stepWait = std::chrono::milliseconds(500);
        timings.downloadSlice = std::chrono::milliseconds(5);
        timings.watchPass = std::chrono::milliseconds(10);
        tavorin::FlashAPI::SetTimings(timings);

        auto made = MakeStreamingGateway(kDownloadGateway, simNodes, 32, nullptr, [this] {
            return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now().time_since_epoch())
                                                  .count()) +
                   simAheadMs.load();
        });
        made->Storage(5).Seed(SimFile("LOG00002.LOG", 1024));
        made->Storage(5).Seed(SimFile("LOG00012.LOG", 10000));
        made->Storage(5).Seed(SimFile("BIG.LOG", 1572864));
        made->Storage(5).Seed(SimFile("DATA.TXT", 0));
        for (const unsigned node : simNodes) {
            made->SetFlashStatus(node, HalfFull());
        }
        AttachAndMakeFrame(std::move(made), true);
        // The window's start-up pass would mark the terminal, which no port
        // scan lists, not connected; the tests advance the clock themselves.
        const_cast<wxTimer*>(frame->GetTimer())->Stop();
        Pump();
        settings.portStates[port] = PORT_OPEN;
        ASSERT_TRUE(OpenSimLink(port));
        opened = true;
        frame->SelectConnection({port, "", 0, 1}, false);
        if (!showWithNode) {
            return;
        }
        ASSERT_TRUE(StreamUntil(*device, [this] { return frame->GetDeviceInfo(port, 5).GetNodeID() == 5; }))
            << "node 5 known by its serial number";
        ShowOnNode5(4);
    }
    // Shows the window with node 5 picked and its `files` rows, once every
    // answer of the node reached it.
    void ShowOnNode5(int files)
    {
        PickNode5();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(Wait([&] { return List().GetItemCount() == files; }))
            << "the node's files; state " << State() << ", " << FlashRequests().size() << " flash requests";
        // The node may have been asked for its status twice (the choice filled,
        // then node 5 picked), and each status answer brings a list request:
        // until every answer of the node reached the dialog, so that none lands
        // after a test's own refresh.
        ASSERT_TRUE(Wait([this] { return !dialog->HasQueuedListRequests() && AnswersShown() == AnswersSent(); }))
            << AnswersShown() << " of " << AnswersSent() << " flash answers shown";
    }
    // Shows the window and picks node 5 in its choice.
    void PickNode5()
    {
        dialog = frame->GetDownloadDialog(true).get();
        dialog->Show();
        // Gateways come first in the node choice, and the first entry is
        // selected when nothing is: whether that is the gateway or node 5
        // depends on whose identity the window had learned when the choice
        // was first filled. The test picks node 5 as a user would.
        ASSERT_TRUE(Wait([this] { return Listed(5); })) << "node 5 in the choice";
        if (dialog->GetDestID() != 5) {
            SelectNode(5);
        }
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            ReleaseSimLink(port, opened, listener, *device);
            Pump();
        }
        if (!IsSkipped()) {
            tavorin::FlashAPI::SetTimings(previousTimings);
        }
        SimBackedFrame::TearDown();
    }
    static tavorin::sim::SimFile SimFile(const std::string& name, std::size_t size)
    {
        return {name, DownloadSimBytes(size), kDownloadSimCreated, kDownloadSimCreated, kDownloadSimCreated};
    }
    // 1 GiB of FAT32 with half of it free.
    static tavorin::sim::SimFlashStatus HalfFull()
    {
        tavorin::sim::SimFlashStatus status;
        status.memorySize = std::uint64_t{1} << 30;
        status.freeMemorySize = std::uint64_t{512} << 20;
        return status;
    }
    // Runs the event loop and the sim's due answers until `done` holds.
    bool Wait(const std::function<bool()>& done)
    {
        return StreamUntil(*device, [&] {
            device->Tick();
            return done();
        });
    }
    // Lets the sim's clock run ahead, so that answers delayed that long come.
    void SimAhead(std::uint64_t milliseconds) { simAheadMs += milliseconds; }
    // Asks for the node's status again as the Refresh button does, and
    // waits until the sim has a status request from then on.
    void RefreshNode()
    {
        const std::size_t before = FlashRequests().size();
        PressButton(dialog, "import_down_refresh");
        ASSERT_NE(AwaitFlashRequest(tavorin::FlashStatus, before), kNoRequest);
    }
    static constexpr std::size_t kNoRequest = static_cast<std::size_t>(-1);
    // Where the first flash request of the type node 5 received from the
    // `from`-th on stands among FlashRequests(); kNoRequest when none.
    std::size_t FlashRequestAt(unsigned type, std::size_t from) const
    {
        const std::vector<unsigned> types = FlashRequests();
        for (std::size_t index = from; index < types.size(); ++index) {
            if (types[index] == type) {
                return index;
            }
        }
        return kNoRequest;
    }
    // The same once it came; when it never does, the test fails naming the
    // types that did.
    std::size_t AwaitFlashRequest(unsigned type, std::size_t from)
    {
        std::size_t at = kNoRequest;
        if (!Wait([&] { return (at = FlashRequestAt(type, from)) != kNoRequest; })) {
            ADD_FAILURE() << "no flash request of type " << type << " from the " << from
                          << "th on; types: " << testing::PrintToString(FlashRequests());
        }
        return at;
    }
    FlashInfo& Node5() { return dialog->GetFlashInfo()[port][5]; }
    bool Listed(unsigned node)
    {
        const std::vector<unsigned>& nodes = dialog->GetNodeIds();
        return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
    }
    // Picks the node in the node choice, as the user does.
    void SelectNode(unsigned node)
    {
        const std::vector<unsigned>& nodes = dialog->GetNodeIds();
        const auto found = std::find(nodes.begin(), nodes.end(), node);
        ASSERT_NE(found, nodes.end());
        auto* choice = dynamic_cast<wxChoice*>(dialog->FindWindow("import_down_node"));
        choice->SetSelection(static_cast<int>(found - nodes.begin()));
        wxCommandEvent select(wxEVT_CHOICE, choice->GetId());
        select.SetEventObject(choice);
        select.SetInt(choice->GetSelection());
        choice->GetEventHandler()->ProcessEvent(select);
    }
    wxString Label(const char* name) { return dynamic_cast<wxStaticText*>(dialog->FindWindow(name))->GetLabel(); }
    std::vector<wxString> Names() { return ColumnTexts(List(), 0); }
    unsigned LinesWith(LogLevels level, const wxString& text)
    {
        const auto lines = frame->GetLogLines();
        return static_cast<unsigned>(std::count(lines.begin(), lines.end(), std::make_pair(level, text)));
    }
    // The flash requests of the type node 5 received.
    std::vector<tavorin::sim::FlashRecord> Requests(unsigned type) const
    {
        std::vector<tavorin::sim::FlashRecord> found;
        for (const auto& record : device->FlashRecords()) {
            if (record.address == 5 && record.request.GetType() == type) {
                found.push_back(record);
            }
        }
        return found;
    }
    wxListCtrl& List() { return *dialog->GetFileList(); }
    wxString Cell(const wxString& file, int column)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, 0) == file) {
                return List().GetItemText(row, column);
            }
        }
        return "<no row>";
    }
    void SelectFile(const wxString& file)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            List().SetItemState(row, List().GetItemText(row, 0) == file ? wxLIST_STATE_SELECTED : 0,
                                wxLIST_STATE_SELECTED);
        }
        dialog->UpdateDownloadGUIItems();
    }
    wxString State() { return dynamic_cast<wxStaticText*>(dialog->FindWindow("import_down_sdcard_state"))->GetLabel(); }
    // The flash requests node 5 received, by type.
    std::vector<unsigned> FlashRequests() const
    {
        std::vector<unsigned> types;
        for (const auto& record : device->FlashRecords()) {
            if (record.address == 5) {
                types.push_back(record.request.GetType());
            }
        }
        return types;
    }
    // The flash answers node 5 sent, and those the dialog was handed.
    std::size_t AnswersSent() const
    {
        std::size_t count = 0;
        for (const auto& record : device->FlashRecords()) {
            count += record.address == 5 ? record.answers.size() : 0;
        }
        return count;
    }
    std::size_t AnswersShown() const
    {
        const wxString call = "DownloadDialog::OnCommandUpdate(" + port + ", 5, ";
        const std::vector<wxString> entries = CallJournal::Get().Entries();
        return static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(), [&](const wxString& entry) { return entry.StartsWith(call); }));
    }
    std::string LogText()
    {
        std::string text;
        for (const auto& line : frame->GetLogLines()) {
            text += std::to_string(line.first) + " " + line.second.ToStdString() + "\n";
        }
        return text;
    }
    bool Logged(LogLevels level, const wxString& text)
    {
        const auto lines = frame->GetLogLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(level, text)) != lines.end();
    }

    tavorin::test::LocalZone utc{"UTC0"};
    tavorin::test::TempDir folder;
    // False: the set-up ends with the connection selected, no node known
    // yet and the dialog not shown.
    bool showWithNode = true;
    // The gateway's nodes; node 5 comes first.
    std::vector<unsigned> simNodes{5};
    tavorin::FlashTimings previousTimings;
    std::atomic<std::uint64_t> simAheadMs{0};
    DownloadDialog* dialog = nullptr;
    bool opened = false;
};

}  // namespace studio::test
