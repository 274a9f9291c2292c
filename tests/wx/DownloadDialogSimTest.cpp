// The download dialog on the real library and a simulated gateway with
// node 5 on a pseudo-terminal: the node's status and file list, a download
// into a local log with its export, and a format.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "DialogTestKit.h"
#include "data/FlashAPI.h"
#include "data/command/FlashCommands.h"
#include "support/TempDir.h"
#include "teds/LocalZone.h"
#include "wx/ConvertDialog.h"
#include "wx/DownloadDialog.h"
#include "wx/SimGatewayKit.h"

namespace studio::test {
namespace {

constexpr unsigned kDownloadGateway = 0x8001;
// Unix seconds, equal to 2023-11-14 22:13:20 UTC, the date expected in the file list.
constexpr std::uint32_t kDownloadSimCreated = 1700000000;

// Makes file content that can be computed again for comparison. Byte 1 is 7, and byte 251 is 1757
// + 1 = 1758, which is 222 after the cut to eight bits. Without the i / 251 term the content would
// repeat every 256 bytes, and a block written at the wrong place could go unnoticed.
std::vector<std::uint8_t> DownloadSimBytes(std::size_t size)
{
    std::vector<std::uint8_t> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    }
    return bytes;
}

// Brings up the gateway, the frame, the link and the dialog in that order, so that each test
// starts with the four files of node 5 listed. Tests act on the dialog's controls and check both
// sides: what the dialog shows and which flash requests the device recorded.
class DownloadOnSim : public SimBackedFrame {
protected:
    void SetUp() override
    {
        SimBackedFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        // The timings are shared by the whole process, so the old ones are kept for TearDown. The
        // short slices keep the tests quick.
        previousTimings = tavorin::FlashAPI::Timings();
        tavorin::FlashTimings timings = previousTimings;
        timings.stepSlice = std::chrono::milliseconds(5);
        timings.stepWait = std::chrono::milliseconds(500);
        timings.downloadSlice = std::chrono::milliseconds(5);
        timings.watchPass = std::chrono::milliseconds(10);
        tavorin::FlashAPI::SetTimings(timings);

        auto made = MakeStreamingGateway(kDownloadGateway, {5});
        const auto file = [](const char* name, std::size_t size) {
            return tavorin::sim::SimFile{name, DownloadSimBytes(size), kDownloadSimCreated, kDownloadSimCreated,
                                         kDownloadSimCreated};
        };
        // The sizes cover the units of the size column: exactly 1 KB, a fraction that does not
        // come out even, 1.5 MB (1572864 = 1.5 * 1048576) and an empty file.
        made->Storage(5).Seed(file("LOG00002.LOG", 1024));
        made->Storage(5).Seed(file("LOG00012.LOG", 10000));
        made->Storage(5).Seed(file("BIG.LOG", 1572864));
        made->Storage(5).Seed(file("DATA.TXT", 0));
        tavorin::sim::SimFlashStatus status;
        // 2^30 bytes, which the dialog shows as 1024 MB; half of it is free.
        status.memorySize = std::uint64_t{1} << 30;
        status.freeMemorySize = std::uint64_t{512} << 20;
        made->SetFlashStatus(5, status);
        // The gateway is handed over here, so its files and status must be set before; later code
        // reaches it through `device`.
        AttachAndMakeFrame(std::move(made), true);
        Pump();
        settings.portStates[port] = PORT_OPEN;
        ASSERT_TRUE(OpenSimLink(port));
        // Set only once the link is open, since a failed assertion leaves SetUp early and TearDown
        // passes this on when it releases the link.
        opened = true;
        frame->SelectConnection({port, "", 0, 1}, false);
        // The node must be known before the dialog is made for it.
        ASSERT_TRUE(StreamUntil(*device, [this] { return frame->GetDeviceInfo(port, 5).GetNodeID() == 5; }))
            << "node 5 known by its serial number";
        dialog = frame->GetDownloadDialog(true).get();
        dialog->Show();
        ASSERT_TRUE(Wait([this] { return List().GetItemCount() == 4; }))
            << "the node's four files; state " << State() << ", " << FlashRequests().size() << " flash requests";
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            // The link is released and the remaining events are handled while the frame still
            // exists.
            ReleaseSimLink(port, opened, listener, *device);
            Pump();
        }
        // A skipped set-up never saved the timings; restoring them then would overwrite the real
        // ones with default values.
        if (!IsSkipped()) {
            tavorin::FlashAPI::SetTimings(previousTimings);
        }
        SimBackedFrame::TearDown();
    }
    bool Wait(const std::function<bool()>& done) { return StreamUntil(*device, done); }
    wxListCtrl& List() { return *dialog->GetFileList(); }
    wxString Cell(const wxString& file, int column)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, 0) == file) {
                return List().GetItemText(row, column);
            }
        }
        // A text no cell contains, so that a failed comparison tells a missing row from an empty
        // cell.
        return "<no row>";
    }
    void SelectFile(const wxString& file)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            // Each row is set, not just the wanted one, so an earlier selection is cleared.
            List().SetItemState(row, List().GetItemText(row, 0) == file ? wxLIST_STATE_SELECTED : 0,
                                wxLIST_STATE_SELECTED);
        }
        // Called directly so that the buttons match the new selection before a test presses one.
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
    std::string LogText()
    {
        std::string text;
        for (const auto& line : frame->GetLogLines()) {
            text += std::to_string(line.first) + " " + line.second.ToStdString() + "\n";
        }
        return text;
    }
    // Looks once without handling events; wrap it in Wait for a line that is still to come.
    bool Logged(LogLevels level, const wxString& text)
    {
        const auto lines = frame->GetLogLines();
        return std::find(lines.begin(), lines.end(), std::make_pair(level, text)) != lines.end();
    }

    // Pins the local time zone to UTC, so that the dates in the list do not depend on the machine.
    tavorin::test::LocalZone utc{"UTC0"};
    tavorin::test::TempDir folder;
    tavorin::FlashTimings previousTimings;
    // Not owned: the frame holds the dialog, so this is valid only as long as the frame keeps it.
    DownloadDialog* dialog = nullptr;
    bool opened = false;
};

TEST_F(DownloadOnSim, TheNodesStatusThenCloseAndListFillTheView)
{
    const std::vector<unsigned> types = FlashRequests();
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), tavorin::FlashStatus);
    const auto close = std::find(types.begin(), types.end(), static_cast<unsigned>(tavorin::FlashClose));
    ASSERT_NE(close, types.end());
    // Guards the read of close[1] below.
    ASSERT_NE(close + 1, types.end());
    EXPECT_EQ(close[1], static_cast<unsigned>(tavorin::FlashListEx)) << "the list follows the close";
    // The status may be asked more than once, but nothing else may come before the first close.
    EXPECT_TRUE(std::all_of(types.begin(), close, [](unsigned type) { return type == tavorin::FlashStatus; }));

    EXPECT_EQ(Cell("LOG00002.LOG", 1), "1,0 KB");
    // 10000 / 1024 is 9.77; the expected text is cut after one decimal, not rounded to 9,8.
    EXPECT_EQ(Cell("LOG00012.LOG", 1), "9,7 KB");
    EXPECT_EQ(Cell("BIG.LOG", 1), "1,5 MB");
    EXPECT_EQ(Cell("DATA.TXT", 1), "0 B");
    EXPECT_EQ(Cell("LOG00012.LOG", 2), "2023-11-14 22:13:20");
    EXPECT_TRUE(Wait([this] { return State() == "OK"; })) << State();
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog->FindWindow("import_down_memory_total"))->GetLabel(), "1024 MB");
}

TEST_F(DownloadOnSim, ADownloadWritesTheLogAndQueuesItsExport)
{
    // What the pattern below gives for this file: {id} becomes 5 and {name} the file name without
    // its extension.
    const wxString target = wxString(folder.Path().string()) + "/5-LOG00012.tvlog";
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow("import_down_dest_textbox"))
        ->ChangeValue(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    frame->GetConfig().downloadConvert = true;
    // The library's auto-numbering names even a free file "_1".
    dynamic_cast<wxChoice*>(dialog->FindWindow("import_down_exist_behaviour"))->SetStringSelection("Overwrite");
    SelectFile("LOG00012.LOG");
    PressButton(dialog, "import_down_start");
    // With the short timings the download may already be over when the press returns, so either
    // state is accepted.
    EXPECT_TRUE(dialog->IsDownloadActive() || Cell("LOG00012.LOG", 4) == "Finished.");
    ASSERT_TRUE(Wait([this] { return Cell("LOG00012.LOG", 4) == "Finished."; })) << Cell("LOG00012.LOG", 4);
    EXPECT_EQ(Cell("LOG00012.LOG", 3), "100%");
    // The row can say "Finished." before the dialog ends the download as a whole, hence a second
    // wait.
    ASSERT_TRUE(Wait([this] { return !dialog->IsDownloadActive(); }));
    Pump();
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Downloading 'LOG00012.LOG' from Node 5 to '" + target + "'..."));
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Downloading 'LOG00012.LOG' from Node 5 to '" + target + "' finished."));

    std::ifstream in(target.ToStdString(), std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 5 bytes of signature and 10000 of content are the least a complete log can hold. This also
    // keeps the step back from the end below within the data.
    ASSERT_GE(written.size(), 10005u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "TVLOG");
    const std::vector<std::uint8_t> expected = DownloadSimBytes(10000);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.end() - 10000));

    // Asks for the dialog without creating it, so a non-null result means that the finished
    // download made it.
    const std::shared_ptr<ConvertDialog>& convert = frame->GetConvertDialog(false);
    ASSERT_NE(convert, nullptr);
    ASSERT_EQ(convert->convertRequests.size(), 1u);
    EXPECT_EQ(convert->convertRequests[0], std::make_pair(target, false));
    // The pattern is stored as typed, not the path it gave for this file.
    EXPECT_EQ(frame->GetConfig().downloadDest, wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    EXPECT_EQ(frame->GetConfig().downloadExists, 0u);
    SaveScreenshot(dialog, "download-finished");
}

TEST_F(DownloadOnSim, FormatSendsFat32AndTheAnswerAsksForTheStatusAgain)
{
    answer = wxYES;
    // Also the index of the first request sent after the press: the format is expected there and
    // the status right behind it.
    const size_t before = FlashRequests().size();
    PressButton(dialog, "import_down_format");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "This will remove all files on Node 5. Are you sure you want to continue?");
    ASSERT_TRUE(Wait([this] { return Logged(LOGLEVEL_OK, "Formatting Node 5 successful."); })) << LogText();
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Formatting Node 5..."));
    const std::vector<unsigned> types = FlashRequests();
    ASSERT_GT(types.size(), before + 1);
    EXPECT_EQ(types[before], static_cast<unsigned>(tavorin::FlashFormat));
    for (const auto& record : device->FlashRecords()) {
        if (record.address == 5 && record.request.GetType() == tavorin::FlashFormat) {
            // A cast to a reference throws if the command is of another type, so a wrong command
            // fails the test instead of being passed over.
            const auto& format = dynamic_cast<const tavorin::FlashFormatRequest&>(*record.request.GetCommand());
            EXPECT_TRUE(format.formatData);
            EXPECT_FALSE(format.formatAsFAT16);
        }
    }
    EXPECT_EQ(types[before + 1], static_cast<unsigned>(tavorin::FlashStatus));
    EXPECT_EQ(dialog->GetInfoBarText(), "Formatting Node 5 successful.");
}

}  // namespace
}  // namespace studio::test
