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

#include "data/FlashAPI.h"
#include "data/command/FlashCommands.h"
#include "support/TempDir.h"
#include "teds/LocalZone.h"
#include "wx/files/ExportRequests.h"
#include "wx/files/ConvertDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/transfers/DownloadDialog.h"
#include "wx/transfers/DownloadOnSimFixture.h"

namespace studio::test {
namespace {

// Reads the recorded request types in order: status requests first, then a close, then the list
// request directly behind it.
TEST_F(DownloadOnSim, TheNodesStatusThenCloseAndListFillTheView)
{
    const std::vector<unsigned> types = FlashRequests();
    // Status, close and list make three requests at least, and the assert also stops an empty
    // vector from reaching front().
    ASSERT_GE(types.size(), 3u);
    EXPECT_EQ(types.front(), tavorin::FlashStatus);
    const auto close = std::find(types.begin(), types.end(), static_cast<unsigned>(tavorin::FlashClose));
    ASSERT_NE(close, types.end());
    // Keeps close[1] below inside the vector when the close is the last request recorded so far.
    ASSERT_NE(close + 1, types.end());
    EXPECT_EQ(close[1], static_cast<unsigned>(tavorin::FlashListEx)) << "the list follows the close";
    // More than one status request may come before the close, so their number is left open and
    // only their type is checked.
    EXPECT_TRUE(std::all_of(types.begin(), close, [](unsigned type) { return type == tavorin::FlashStatus; }));

    EXPECT_EQ(Cell("LOG00002.LOG", 1), "1,0 KB");
    // The size is cut after one decimal, not rounded: 10000 bytes are 9.77 KB and show as 9,7
    // rather than 9,8.
    EXPECT_EQ(Cell("LOG00012.LOG", 1), "9,7 KB");
    EXPECT_EQ(Cell("BIG.LOG", 1), "1,5 MB");
    EXPECT_EQ(Cell("DATA.TXT", 1), "0 B");
    EXPECT_EQ(Cell("LOG00012.LOG", 2), "2023-11-14 22:13:20");
    EXPECT_TRUE(Wait([this] { return State() == "OK"; })) << State();
    // The total is shown in MB even at 1 GB: 2^30 bytes divided by 2^20 give 1024.
    EXPECT_EQ(dynamic_cast<wxStaticText*>(dialog->FindWindow("import_down_memory_total"))->GetLabel(), "1024 MB");
}

TEST_F(DownloadOnSim, ADownloadWritesTheLogAndQueuesItsExport)
{
    // The path that the pattern set below must expand to: {id} becomes 5 and {name} becomes
    // LOG00012, without the file's own extension.
    const wxString target = wxString(folder.Path().string()) + "/5-LOG00012.tvlog";
    // ChangeValue sets the text without sending a text event, so no handler for typed input runs
    // here.
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow("import_down_dest_textbox"))
        ->ChangeValue(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    // Has to be set before Start is pressed, since the finished download is expected to leave an
    // export request in the queue.
    frame->GetConfig().downloadConvert = true;
    // The queued export stays in the queue until the test looks at it.
    frame->GetConvertDialog(true)->SetManualTicks(true);
    // Auto-numbering always adds a number, even to a free name.
    dynamic_cast<wxChoice*>(dialog->FindWindow("import_down_exist_behaviour"))->SetStringSelection("Overwrite");
    SelectFile("LOG00012.LOG");
    PressButton(dialog, "import_down_start");
    // Either state is right here, because a short transfer may already be over when the press
    // returns.
    EXPECT_TRUE(dialog->IsDownloadActive() || Cell("LOG00012.LOG", 4) == "Finished.");
    ASSERT_TRUE(Wait([this] { return Cell("LOG00012.LOG", 4) == "Finished."; })) << Cell("LOG00012.LOG", 4);
    EXPECT_EQ(Cell("LOG00012.LOG", 3), "100%");
    // The cell's text and the end of the download are waited for separately, and the Pump after
    // them handles events still queued before the log is read.
    ASSERT_TRUE(Wait([this] { return !dialog->IsDownloadActive(); }));
    Pump();
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Downloading 'LOG00012.LOG' from Node 5 to '" + target + "'..."));
    EXPECT_TRUE(Logged(LOGLEVEL_INFO, "Downloading 'LOG00012.LOG' from Node 5 to '" + target + "' finished."));

    // Binary mode keeps the bytes as they are on disk. If the file can't be opened, the vector
    // stays empty and the size check stops the test.
    std::ifstream in(target.ToStdString(), std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // 5 bytes of signature plus 10000 bytes of file data. The check keeps begin() + 5 and end() -
    // 10000 in range and apart from each other; what lies between them may have any length.
    ASSERT_GE(written.size(), 10005u);
    EXPECT_EQ(std::string(written.begin(), written.begin() + 5), "TVLOG");
    const std::vector<std::uint8_t> expected = DownloadSimBytes(10000);
    // Compares from the end of the file, so the test doesn't depend on how long the part before
    // the data is.
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), written.end() - 10000));

    const std::shared_ptr<ConvertDialog>& convert = frame->GetConvertDialog(false);
    ASSERT_NE(convert, nullptr);
    // An assert and not an expectation, because the next line reads element 0.
    ASSERT_EQ(ExportRequests(*convert).size(), 1u);
    EXPECT_EQ(ExportRequests(*convert)[0], std::make_pair(target, false));
    // The settings keep the pattern with its placeholders, not the path it expanded to for this
    // one file.
    EXPECT_EQ(frame->GetConfig().downloadDest, wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    EXPECT_EQ(frame->GetConfig().downloadExists, 0u);
    SaveScreenshot(dialog, "download-finished");
}

// Follows a format from the question through the request and its answer to a new status request,
// and checks the file system asked for.
TEST_F(DownloadOnSim, FormatSendsFat32AndTheAnswerAsksForTheStatusAgain)
{
    // Set before the press: the question is asked and answered while the press is handled, which
    // is why questions can be read right after it.
    answer = wxYES;
    // The number of requests sent so far serves as the start index for the search below, so
    // nothing from opening the dialog can match.
    const size_t before = FlashRequests().size();
    PressButton(dialog, "import_down_format");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "This will remove all files on Node 5. Are you sure you want to continue?");
    ASSERT_TRUE(Wait([this] { return Logged(LOGLEVEL_OK, "Formatting Node 5 successful."); })) << LogText();
    EXPECT_TRUE(Logged(LOGLEVEL_OK, "Formatting Node 5..."));
    // The new status request is sent with the answer's handling; the sim has it a little later.
    const std::size_t format = AwaitFlashRequest(tavorin::FlashFormat, before);
    ASSERT_NE(format, kNoRequest);
    // Searching from the index after the format leaves out every earlier status request; only one
    // sent later counts.
    ASSERT_NE(AwaitFlashRequest(tavorin::FlashStatus, format + 1), kNoRequest);
    // Address and type are tested before the cast, which would throw std::bad_cast for another
    // kind of request. The inner format is the request itself and hides the index of the same
    // name.
    for (const auto& record : device->FlashRecords()) {
        if (record.address == 5 && record.request.GetType() == tavorin::FlashFormat) {
            const auto& format = dynamic_cast<const tavorin::FlashFormatRequest&>(*record.request.GetCommand());
            EXPECT_TRUE(format.formatData);
            // The flag is the choice between the two file systems: false asks for FAT32, and the
            // expert test below expects true for FAT16.
            EXPECT_FALSE(format.formatAsFAT16);
        }
    }
    EXPECT_EQ(dialog->GetInfoBarText(), "Formatting Node 5 successful.");
}

// Files the sim was asked to open, in order.
std::vector<std::wstring> DownloadSimOpened(const std::vector<tavorin::sim::FlashRecord>& opens)
{
    std::vector<std::wstring> names;
    for (const auto& record : opens) {
        // The cast to a reference throws std::bad_cast for any other request, so callers pass only
        // records of type FlashOpen.
        names.push_back(dynamic_cast<const tavorin::FlashOpenRequest&>(*record.request.GetCommand()).filename);
    }
    return names;
}

// Adds a start with several files at once to the fixture, for the tests that need more than one
// selected row.
class DownloadOnSimStarts : public DownloadOnSim {
protected:
    // Sets a valid destination and overwriting, selects exactly the rows named in files and
    // presses Start. A name without a row is passed over silently.
    void StartFiles(const std::vector<wxString>& files)
    {
        dynamic_cast<wxTextCtrl*>(dialog->FindWindow("import_down_dest_textbox"))
            ->ChangeValue(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
        dynamic_cast<wxChoice*>(dialog->FindWindow("import_down_exist_behaviour"))->SetStringSelection("Overwrite");
        for (long row = 0; row < List().GetItemCount(); ++row) {
            const bool wanted = std::find(files.begin(), files.end(), List().GetItemText(row, 0)) != files.end();
            // The mask names the selected bit, so a state of 0 clears it. Rows selected by an
            // earlier call are therefore dropped and don't start again.
            List().SetItemState(row, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
        // Brings the buttons in line with the new selection before Start is pressed.
        dialog->UpdateDownloadGUIItems();
        PressButton(dialog, "import_down_start");
    }
};

// Starts an empty file together with a small one; the small one's end marks the point where the
// open requests can be counted.
TEST_F(DownloadOnSimStarts, AnEmptyFileGetsItsStatusWithoutADownload)
{
    StartFiles({"DATA.TXT", "LOG00002.LOG"});
    // Read without waiting: the text is set while the press is handled, as no answer from the node
    // is needed for it.
    EXPECT_EQ(Cell("DATA.TXT", 4), "Empty file.");
    ASSERT_TRUE(Wait([this] { return Cell("LOG00002.LOG", 4) == "Finished."; })) << Cell("LOG00002.LOG", 4);
    // An open for DATA.TXT would show up as a second name here.
    EXPECT_EQ(DownloadSimOpened(Requests(tavorin::FlashOpen)), std::vector<std::wstring>{L"LOG00002.LOG"});
}

// Holds one transfer part-way, so that a second start and a stop both meet a file that is still
// active.
TEST_F(DownloadOnSimStarts, StartLeavesAnActiveFileAloneAndStopAbortsItAfterAStall)
{
    // Must be set before the start. The transfer then rests at 30% and can't finish between the
    // checks below.
    device->Storage(5).Faults().stallAfter = 3;
    StartFiles({"LOG00012.LOG"});
    ASSERT_TRUE(Wait([this] { return Cell("LOG00012.LOG", 3) == "30%"; })) << Cell("LOG00012.LOG", 3);
    EXPECT_TRUE(dialog->IsDownloadActive());
    // Formatting is barred while a download is active.
    EXPECT_FALSE(dynamic_cast<wxWindow*>(dialog->FindWindow("import_down_format"))->IsEnabled());

    // The second start names the active file again together with a new one; only the new one may
    // be opened.
    StartFiles({"LOG00012.LOG", "LOG00002.LOG"});
    std::vector<std::wstring> active = GetGuiLibrary().DownloadFlashGetActive(port.ToStdWstring(), 5);
    // Sorted so that the comparison doesn't depend on the order in which the library returns the
    // names.
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, (std::vector<std::wstring>{L"LOG00002.LOG", L"LOG00012.LOG"}));

    // Narrows the selection to the stalled file, because Stop acts on the selected rows and the
    // other download has to go on.
    SelectFile("LOG00012.LOG");
    EXPECT_TRUE(dynamic_cast<wxWindow*>(dialog->FindWindow("import_down_stop"))->IsEnabled());
    PressButton(dialog, "import_down_stop");
    ASSERT_TRUE(Wait([this] { return Cell("LOG00012.LOG", 4) == "Aborted."; })) << Cell("LOG00012.LOG", 4);
    EXPECT_TRUE(Logged(LOGLEVEL_ERROR, "Downloading 'LOG00012.LOG' from Node 5 aborted."));
    // The abort of one file frees the way for the next, which still runs to its end in spite of
    // the stall set above.
    ASSERT_TRUE(Wait([this] { return Cell("LOG00002.LOG", 4) == "Finished."; })) << Cell("LOG00002.LOG", 4);
    EXPECT_EQ(DownloadSimOpened(Requests(tavorin::FlashOpen)),
              (std::vector<std::wstring>{L"LOG00012.LOG", L"LOG00002.LOG"}))
        << "the active file is not opened again";
    ASSERT_TRUE(Wait([this] { return !dialog->IsDownloadActive(); }));
}

// Goes through the checks behind Start one after another and shows that none of the failures sends
// an open request.
TEST_F(DownloadOnSim, DestinationErrorsStartNothing)
{
    struct Case {
        wxString pattern;
        wxString message;
    };
    const wxString missing = wxString(folder.Path().string()) + "/missing";
    // A name that ends in a dot counts as empty, even with letters before it. The last case breaks
    // all three rules and fixes the order of the messages, joined by line breaks.
    const std::vector<Case> cases{
        {"abc.", "Empty filename!"},
        {"a*b.tvlog", "Invalid character(s) in filename!"},
        {missing + "/x.tvlog", "Directory does not exist!"},
        {missing + "/a*b.", "Empty filename!\nInvalid character(s) in filename!\nDirectory does not exist!"},
    };
    auto* destination = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("import_down_dest_textbox"));
    const wxColour red(255, 0, 0);
    // Taken before the first press, to compare with after all the cases.
    const wxString stored = frame->GetConfig().downloadDest;
    SelectFile("LOG00012.LOG");
    for (const Case& test : cases) {
        SCOPED_TRACE(test.pattern);
        destination->ChangeValue(test.pattern);
        PressButton(dialog, "import_down_start");
        EXPECT_EQ(dialog->GetInfoBarText(), test.message);
        EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        EXPECT_EQ(destination->GetBackgroundColour(), red);
        EXPECT_FALSE(dialog->IsDownloadActive());
    }
    EXPECT_EQ(frame->GetConfig().downloadDest, stored) << "settings are stored only after the checks pass";

    // A selected row whose file the node's record no longer holds.
    destination->ChangeValue(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    // Removes the node's record while its row stays selected. The destination is valid by now, so
    // only the missing file can stop the start.
    dialog->GetFlashInfo()[port].erase(5);
    PressButton(dialog, "import_down_start");
    EXPECT_EQ(dialog->GetInfoBarText(), "No flash file selected!");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    // The red of the last bad pattern has to be gone, since this error isn't about the
    // destination.
    EXPECT_NE(destination->GetBackgroundColour(), red);

    // No row selected: Start shows nothing.
    dialog->DismissInfoBar();
    SelectFile(wxString());
    PressButton(dialog, "import_down_start");
    // The bar was dismissed just before, so any text here would come from this press.
    EXPECT_EQ(dialog->GetInfoBarText(), wxString());

    // The link keeps the order: an open request would reach the sim before this status request.
    RefreshNode();
    EXPECT_TRUE(Requests(tavorin::FlashOpen).empty());
    EXPECT_FALSE(dialog->IsDownloadActive());
}

// Takes the dialog through an idle state, a running list, a running format and a closed link, and
// checks the buttons in each.
TEST_F(DownloadOnSim, ControlsFollowTheListTheFormatAndTheLink)
{
    // The result of FindWindow is used without a null check, so each name passed in must exist in
    // the dialog.
    const auto enabled = [this](const char* name) { return dialog->FindWindow(name)->IsEnabled(); };
    SelectFile("LOG00012.LOG");
    EXPECT_TRUE(enabled("import_down_start"));
    EXPECT_FALSE(enabled("import_down_stop"));
    for (const char* name : {"import_down_dest_textbox", "import_down_dest_button", "import_down_exist_behaviour",
                             "import_down_use_date"}) {
        EXPECT_TRUE(enabled(name)) << name;
    }

    // The list in two answers an hour apart: Start waits for the second.
    device->SetListEntries(5, 2);
    // Four files at two an answer make two answers. The hour between them holds the list half done
    // for as long as the test needs.
    device->Storage(5).Faults().spacingMs[tavorin::FlashListEx] = kDownloadSimAnHour;
    RefreshNode();
    dialog->FlushListRequests();
    ASSERT_TRUE(Wait([this] { return Node5().listedCount == 2 && List().GetItemCount() == 2; }));
    SelectFile(List().GetItemText(0, 0));
    EXPECT_FALSE(enabled("import_down_start")) << "the list is transferring";
    // Moves the simulated time on, so the second answer is due without a real wait.
    SimAhead(kDownloadSimAnHour);
    ASSERT_TRUE(Wait([this] { return !Node5().listRequested && List().GetItemCount() == 4; }));
    // Without this, later lists would be spaced an hour apart too.
    device->Storage(5).Faults().spacingMs.clear();
    SelectFile("LOG00012.LOG");
    EXPECT_TRUE(enabled("import_down_start"));

    // A format the node answers an hour later.
    device->Storage(5).Faults().delayMs[tavorin::FlashFormat] = kDownloadSimAnHour;
    answer = wxYES;
    PressButton(dialog, "import_down_format");
    // The flag is set as soon as the request is made, not when the node answers; the disabled
    // buttons below depend on it.
    ASSERT_TRUE(Node5().formatting);
    for (const char* name : {"import_down_refresh", "import_down_format", "import_down_start", "import_down_stop"}) {
        EXPECT_FALSE(enabled(name)) << name << " while formatting";
    }
    // The delay counts from the sim's receipt of the request.
    ASSERT_TRUE(Wait([this] { return !Requests(tavorin::FlashFormat).empty(); }));
    SimAhead(kDownloadSimAnHour);
    ASSERT_TRUE(Wait([this] { return Logged(LOGLEVEL_OK, "Formatting Node 5 successful."); })) << LogText();
    EXPECT_TRUE(enabled("import_down_refresh"));
    EXPECT_TRUE(enabled("import_down_format"));

    // The user closes the link.
    settings.portStates[port] = PORT_CLOSED_BY_USER;
    CloseSimLink(port);
    // Keeps the fixture's flag in step with the link, which was closed by hand here.
    opened = false;
    Pump();
    for (const char* name : {"import_down_node", "import_down_refresh", "import_down_format", "import_down_start",
                             "import_down_stop", "import_down_dest_textbox", "import_down_dest_button",
                             "import_down_exist_behaviour", "import_down_use_date", "import_down_convert_after_dl"}) {
        EXPECT_FALSE(enabled(name)) << name << " without a link";
    }
}

// A refused format has to end the formatting state and report an error, while the files stay on
// the node.
TEST_F(DownloadOnSim, ARefusedFormatFailsAndResetsTheRecordAllTheSame)
{
    // Refuses the first format request, the only one this test makes.
    device->Storage(5).Faults().refuseNth[tavorin::FlashFormat] = 1;
    answer = wxYES;
    PressButton(dialog, "import_down_format");
    ASSERT_TRUE(Wait([this] { return Logged(LOGLEVEL_ERROR, "Formatting Node 5 failed."); })) << LogText();
    EXPECT_EQ(dialog->GetInfoBarText(), "Formatting Node 5 failed.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    EXPECT_FALSE(Node5().formatting);
    // Files() is the sim's own storage and not the dialog's record, so it shows what is really
    // left on the node.
    EXPECT_EQ(device->Storage(5).Files().size(), 4u) << "the sim kept its files";
}

TEST_F(DownloadOnSim, ExpertFormatOffersTheFileSystemsAndSendsFat16)
{
    // These options bring up the choice of file system, which the plain format test above never
    // sees.
    frame->SetOptions(ReadCommandLine({L"-m", L"2"}, 0).options);
    std::vector<wxString> offered;
    // Puts a function in place of the popup menu. It notes the entries and returns index 0, which
    // picks FAT16; the former chooser is kept for restoring.
    const DownloadMenuChooser previous =
        SetDownloadMenuChooser([&](wxWindow*, const std::vector<wxString>& entries, const wxPoint&) {
            offered = entries;
            return 0;
        });
    answer = wxYES;
    PressButton(dialog, "import_down_format");
    // The lambda holds a reference to the local vector offered, so it must not stay installed
    // after the test returns.
    SetDownloadMenuChooser(previous);
    EXPECT_EQ(offered, (std::vector<wxString>{"FAT16", "FAT32"}));
    ASSERT_TRUE(Wait([this] { return Logged(LOGLEVEL_OK, "Formatting Node 5 successful."); })) << LogText();
    const auto formats = Requests(tavorin::FlashFormat);
    ASSERT_EQ(formats.size(), 1u);
    EXPECT_TRUE(dynamic_cast<const tavorin::FlashFormatRequest&>(*formats[0].request.GetCommand()).formatAsFAT16);
}

class DownloadOnSimTwoNodes : public DownloadOnSim {
protected:
    // Set in the constructor because gtest calls SetUp only after it, so both nodes are known by
    // then.
    DownloadOnSimTwoNodes() { simNodes = {5, 6}; }
};

// Formats node 6, switches to node 5 while the answer is still out, and checks that the late
// answer reports its result without touching node 5's view.
TEST_F(DownloadOnSimTwoNodes, TheFormatAnswerOfAnotherNodeLeavesTheSelectedNodesView)
{
    ASSERT_TRUE(Wait([this] { return Listed(6); }));
    SelectNode(6);
    // The first status of node 6 has to be in before the format, so the two exchanges don't mix.
    ASSERT_TRUE(Wait([this] { return !dialog->GetFlashInfo()[port][6].statusRequested; }));
    device->Storage(6).Faults().delayMs[tavorin::FlashFormat] = kDownloadSimAnHour;
    answer = wxYES;
    PressButton(dialog, "import_down_format");
    EXPECT_TRUE(Wait([this] { return Logged(LOGLEVEL_OK, "Formatting Node 6..."); })) << LogText();
    // The switch happens while the format is pending, thanks to the hour's delay.
    SelectNode(5);
    ASSERT_TRUE(Wait([this] { return List().GetItemCount() == 4 && State() == "OK"; })) << State();
    SimAhead(kDownloadSimAnHour);
    ASSERT_TRUE(Wait([this] { return Logged(LOGLEVEL_OK, "Formatting Node 6 successful."); })) << LogText();
    EXPECT_EQ(dialog->GetInfoBarText(), "Formatting Node 6 successful.");
    // The info bar speaks of node 6, yet the selection, the four rows and the state still belong
    // to node 5.
    EXPECT_EQ(dialog->GetDestID(), 5u);
    EXPECT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(State(), "OK");
}

}  // namespace
}  // namespace studio::test
