// The download dialog on the scripted library with "Node 5" on an open
// port: the view of a node's flash, its list exchange, sorting, starting,
// stopping and following downloads, formatting, and missing controls.
#include <gtest/gtest.h>

#include <fstream>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/infobar.h>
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
#include "wx/support/NodeCommandsFixture.h"
#include "wx/transfers/DownloadDialog.h"

namespace studio::test {
namespace {

using DownloadBytes = std::vector<std::uint8_t>;

// A 64-bit constant, so that products such as 1024 * kDownloadMiB (1073741824) are computed in 64
// bits.
constexpr std::uint64_t kDownloadMiB = 1048576;
// Seconds since the epoch, which read 2023-11-14 22:13:20 in UTC. The date column is checked
// against that text, so this value and those strings must change together.
constexpr std::uint32_t kDownloadCreated = 1700000000;

// Puts one response into the container that OnCommandUpdate takes. The answer builders below all
// end here, so each answer carries exactly one command.
std::shared_ptr<tavorin::TavorinCommands> DownloadEnvelope(const std::shared_ptr<tavorin::TavorinCommand>& item)
{
    return std::make_shared<tavorin::TavorinCommands>(item);
}

// Takes free space rather than used space, because the dialog works out the used part itself. The
// file count matters beyond its label: it tells the dialog how many files to wait for before a
// listing counts as complete. The defaults, FAT32 and version 1, suit the tests that are not about
// the file system.
std::shared_ptr<tavorin::TavorinCommands> DownloadStatusAnswer(std::uint64_t total, std::uint64_t free, std::uint32_t files,
                                                       tavorin::FilesystemCode code = tavorin::FilesystemFAT32,
                                                       std::uint8_t version = 1)
{
    auto status = std::make_shared<tavorin::FlashStatusResponse>(L"FlashStatusResponse");
    status->memorySize = total;
    status->freeMemorySize = free;
    status->nFileSequences = files;
    status->code = code;
    status->version = version;
    return DownloadEnvelope(status);
}

// One response may hold just a part of the listing. Tests that deliver several of these in a row
// play a node that spreads its files over several messages.
std::shared_ptr<tavorin::TavorinCommands> DownloadListAnswer(const std::vector<tavorin::FlashFileItem>& files)
{
    auto list = std::make_shared<tavorin::FlashListExResponse>(L"FlashListExResponse");
    list->flashFile = files;
    return DownloadEnvelope(list);
}

std::shared_ptr<tavorin::TavorinCommands> DownloadFormatAnswer(bool result)
{
    auto format = std::make_shared<tavorin::FlashFormatResponse>(L"FlashFormatResponse");
    format->result = result;
    return DownloadEnvelope(format);
}

// Gives all three time fields the same value, so rows built here differ in name and size alone and
// it does not matter which of the times the date column shows.
tavorin::FlashFileItem DownloadFlashFile(const wchar_t* name, std::uint32_t size)
{
    return tavorin::FlashFileItem(name, size, kDownloadCreated, kDownloadCreated, kDownloadCreated);
}

// The sizes cover each unit of the size column: 0 gives "0 B", 1024 gives "1,0 KB", 10000 / 1024 =
// 9.77 is cut, not rounded, to "9,7 KB", and 1572864 is exactly 1.5 MiB. Two names carry numbers
// and two do not, which the sort tests need.
const std::vector<tavorin::FlashFileItem> kDownloadFourFiles{DownloadFlashFile(L"LOG00002.LOG", 1024), DownloadFlashFile(L"LOG00012.LOG", 10000),
                                                     DownloadFlashFile(L"BIG.LOG", 1572864), DownloadFlashFile(L"DATA.TXT", 0)};

// Fixture for the download dialog. A test calls Open, feeds answers with Deliver, stands in for
// the dialog's timer by calling FlushListRequests and RefreshFileList itself, and then reads
// controls, sent bytes and log lines. Time and traffic therefore move only when the test says so.
class DownloadView : public NodeCommandsTest {
protected:
    // The port is selected before the dialog is fetched, so the dialog finds a connection when it
    // is shown. Showing it can already send requests, which is why tests that count sent bytes
    // clear sentCommands after this call. The expert tests pass mode 2.
    DownloadDialog& Open(int mode = 0)
    {
        Make(mode);
        Select(kPort);
        dialog = frame->GetDownloadDialog(true).get();
        dialog->Show();
        Pump();
        return *dialog;
    }
    // Node 5's status answered and its four files listed.
    void ShowFourFiles()
    {
        Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 4));
        dialog->FlushListRequests();
        Deliver(DownloadListAnswer(kDownloadFourFiles));
    }
    // Hands the answer straight to the dialog's handler, as if it had come from the given node on
    // kPort. Needs dialog to be set, so Open or an equivalent comes first.
    void Deliver(const std::shared_ptr<tavorin::TavorinCommands>& answer, unsigned node = 5)
    {
        dialog->OnCommandUpdate(kPort, node, answer);
    }
    // Copies the bytes of all commands recorded since sentCommands was last cleared. Reading does
    // not consume them, so the counts in a test add up from one check to the next.
    std::vector<DownloadBytes> SentBytes() const
    {
        std::vector<DownloadBytes> sent;
        for (const SentCommand& command : library->sentCommands) {
            sent.push_back(command.bytes);
        }
        return sent;
    }
    // The dynamic_cast gives null both for a missing control and for one of another type. As a
    // reference cannot be null, the failure is recorded with the control's name and the exception
    // then ends the test.
    template <class Control>
    Control& Get(const char* name)
    {
        auto* control = dynamic_cast<Control*>(dialog->FindWindow(name));
        if (control == nullptr) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return *control;
    }
    wxString Text(const char* name) { return Get<wxStaticText>(name).GetLabel(); }
    wxListCtrl& List() { return *dialog->GetFileList(); }
    std::vector<wxString> Names() { return ColumnTexts(List(), 0); }
    // Finds the row by its name in column 0, so a check holds whatever the sort order is. The text
    // for a missing row differs from an empty cell, which some tests expect as a real value.
    wxString Cell(const wxString& file, int column)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            if (List().GetItemText(row, 0) == file) {
                return List().GetItemText(row, column);
            }
        }
        return "<no row>";
    }
    // Sets or clears the state of every row, so the selection afterwards is exactly the given
    // names and nothing is left from an earlier call. Names that are not listed are ignored. The
    // controls are then brought up to date by a direct call, because their enabled state depends
    // on the selection.
    void SelectFiles(const std::vector<wxString>& files)
    {
        for (long row = 0; row < List().GetItemCount(); ++row) {
            const bool wanted = std::find(files.begin(), files.end(), List().GetItemText(row, 0)) != files.end();
            List().SetItemState(row, wanted ? wxLIST_STATE_SELECTED : 0, wxLIST_STATE_SELECTED);
        }
        dialog->UpdateDownloadGUIItems();
    }
    // ChangeValue sets the text without sending a text event, unlike SetValue, so no handler for
    // typed input runs.
    void SetDestination(const wxString& pattern) { Get<wxTextCtrl>("import_down_dest_textbox").ChangeValue(pattern); }
    wxString InfoText() { return dialog->GetInfoBarText(); }
    bool Enabled(const char* name) { return Get<wxWindow>(name).IsEnabled(); }
    // Counts the lines that contain the text, whatever their level, so a test can check that a
    // message came once without spelling out the rest of the log.
    unsigned LinesWith(const std::string& text)
    {
        unsigned count = 0;
        for (const auto& line : NewLines()) {
            count += line.second.find(text) != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // Fixes the local time zone to UTC for the length of the test. Without it the date column
    // would follow the zone of the machine that runs the tests.
    tavorin::test::LocalZone utc{"UTC0"};
    tavorin::test::TempDir folder;
    // Not owned: the frame holds the dialog, and this is a plain pointer to it. It is null until
    // Open or the test itself sets it.
    DownloadDialog* dialog = nullptr;
};

// In the requests spelled out in this document the first byte equals the number of bytes in the
// whole command, here 3, and the third byte tells the requests apart.
const DownloadBytes kDownloadStatusRequest{0x03, 0xC2, 0x01};
const DownloadBytes kDownloadCloseRequest{0x03, 0xC2, 0x08};

// Follows one whole exchange: status request, status answer, close, list request, list answer. The
// close and the list request are held back when the status arrives and go out only with
// FlushListRequests.
TEST_F(DownloadView, SelectingTheNodeAsksForStatusThenClosesAndLists)
{
    Open();
    EXPECT_EQ(dialog->GetDestID(), 5u);
    // Opening may have sent requests of its own. Dropping them makes the exact comparison below
    // cover the selection alone.
    library->sentCommands.clear();
    wxCommandEvent select(wxEVT_CHOICE);
    dialog->OnNodeSelect(select);
    EXPECT_EQ(SentBytes(), std::vector<DownloadBytes>{kDownloadStatusRequest});
    EXPECT_EQ(Text("import_down_sdcard_state"), "Requesting info...");

    Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 4));
    EXPECT_EQ(SentBytes().size(), 1u) << "the close and list requests wait their turn";
    dialog->FlushListRequests();
    const std::vector<DownloadBytes> sent = SentBytes();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[1], kDownloadCloseRequest);
    // The list request is checked only by its second and third bytes, so its remaining content can
    // change without breaking this test.
    EXPECT_EQ(sent[2][1], 0xC2);
    EXPECT_EQ(sent[2][2], 11) << "the list request follows the close";

    Deliver(DownloadListAnswer(kDownloadFourFiles));
    ASSERT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(Cell("LOG00002.LOG", 1), "1,0 KB");
    EXPECT_EQ(Cell("LOG00012.LOG", 1), "9,7 KB");
    EXPECT_EQ(Cell("BIG.LOG", 1), "1,5 MB");
    EXPECT_EQ(Cell("DATA.TXT", 1), "0 B");
    for (const wxString& name : Names()) {
        EXPECT_EQ(Cell(name, 2), "2023-11-14 22:13:20") << name;
    }
    EXPECT_EQ(Text("import_down_sdcard_state"), "OK");
    EXPECT_EQ(Text("import_down_nroffiles"), "4");
    SaveScreenshot(dialog, "download-four-files");
}

// Performs the steps of Open by hand, because here the port must be open while no node is known
// yet. The dialog then asks all nodes, and the first one to appear becomes the destination.
TEST_F(DownloadView, ShowingWithoutNodesAsksAllNodesAndFillsTheChoiceWhenOneAnswers)
{
    MakeFrame();
    settings.portStates[kPort] = PORT_OPEN;
    frame->SelectConnection({kPort, "", 0, 1}, false);
    Pump();
    dialog = frame->GetDownloadDialog(true).get();
    // Cleared between creating and showing the dialog, so the one recorded call is known to come
    // from showing it.
    CallJournal::Get().Clear();
    dialog->Show();
    Pump();
    EXPECT_EQ(Calls({"SensorConfigDialog::OnButtonGetAll"}),
              std::vector<std::string>{"SensorConfigDialog::OnButtonGetAll(65535)"});
    EXPECT_EQ(Text("import_down_sdcard_state"), "No node detected.");
    EXPECT_FALSE(Enabled("import_down_node"));

    // The node answers; the main window hands its arrival over.
    Know(kPort, 5);
    // The arrival is passed on by hand, as the main window would do it. The dialog must add the
    // node and also select it, since nothing was selected before.
    dialog->OnNodeUpdate(kPort, 5, false);
    EXPECT_EQ(dialog->GetNodeIds(), std::vector<unsigned>{5});
    EXPECT_EQ(dialog->GetDestID(), 5u);
}

// Used is total minus free: 1024 - 100 = 924 MB, and 924 / 1024 = 90.2 percent, shown as 90 in the
// gauge, its tooltip and the warning.
TEST_F(DownloadView, StatusShowsSpaceAndWarnsOnceWhenNearlyFull)
{
    Open();
    MarkLog();
    Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 100 * kDownloadMiB, 3));
    EXPECT_EQ(Text("import_down_memory_used"), "924 MB");
    EXPECT_EQ(Text("import_down_memory_total"), "1024 MB");
    EXPECT_EQ(Get<wxGauge>("import_down_space_gauge").GetValue(), 90);
    EXPECT_EQ(Get<wxGauge>("import_down_space_gauge").GetToolTipText(), "90% used");
    // The same status again. The log must still hold a single warning, so the dialog has to
    // remember that it has already warned about this node.
    Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 100 * kDownloadMiB, 3));
    const Lines lines = NewLines();
    const Lines expected{{LOGLEVEL_WARNING, "The Flash Memory of Node 5 is filled for 90%. Consider formatting it."}};
    EXPECT_EQ(lines, expected);
}

// Free space above the total would wrap round in an unsigned subtraction: 1 MiB - 2 MiB becomes a
// huge number. The dialog must show 0 used instead, show the impossible file count as 0, and log
// no warning about a full memory.
TEST_F(DownloadView, AbsurdStatusShowsNothingUsed)
{
    Open();
    MarkLog();
    Deliver(DownloadStatusAnswer(kDownloadMiB, 2 * kDownloadMiB, 0xFFFFFFFF));
    EXPECT_EQ(Text("import_down_memory_used"), "0 MB");
    EXPECT_EQ(Get<wxGauge>("import_down_space_gauge").GetValue(), 0);
    EXPECT_EQ(Text("import_down_nroffiles"), "0");
    EXPECT_TRUE(NewLines().empty());
}

// With this file system code the status does report three files, yet neither the close nor the
// list request may follow, even after the flush.
TEST_F(DownloadView, OwnFileSystemIsNotListed)
{
    Open();
    library->sentCommands.clear();
    Deliver(DownloadStatusAnswer(kDownloadMiB, kDownloadMiB / 2, 3, tavorin::FilesystemZentaloFS));
    dialog->FlushListRequests();
    EXPECT_TRUE(SentBytes().empty());
}

// Six files arrive two at a time. The first response is drawn at once, the second only marks a
// refresh as pending, and the third completes the announced six and is drawn without waiting for
// the tick.
TEST_F(DownloadView, ListInThreeResponsesRedrawsFirstTickAndLast)
{
    Open();
    Deliver(DownloadStatusAnswer(kDownloadMiB, kDownloadMiB / 2, 6));
    dialog->FlushListRequests();
    Deliver(DownloadListAnswer({DownloadFlashFile(L"LOG1.LOG", 10), DownloadFlashFile(L"LOG2.LOG", 10)}));
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Text("import_down_sdcard_state"), "Updating file list...");
    // Until the listing is complete no download can start, whatever is selected.
    EXPECT_FALSE(Enabled("import_down_start"));
    Deliver(DownloadListAnswer({DownloadFlashFile(L"LOG3.LOG", 10), DownloadFlashFile(L"LOG4.LOG", 10)}));
    EXPECT_EQ(List().GetItemCount(), 2) << "no redraw before the tick";
    EXPECT_TRUE(dialog->IsListRefreshPending());
    dialog->RefreshFileList();
    EXPECT_EQ(List().GetItemCount(), 4);
    Deliver(DownloadListAnswer({DownloadFlashFile(L"LOG5.LOG", 10), DownloadFlashFile(L"LOG6.LOG", 10)}));
    EXPECT_EQ(List().GetItemCount(), 6);
    EXPECT_EQ(Text("import_down_sdcard_state"), "OK");
}

// Runs the same steps for an upload and for a download, since either must keep the dialog from
// sending to the node. While it runs the state text says so and the rows stay; once it ends the
// next tick starts a new status, close and list exchange.
TEST_F(DownloadView, NothingGoesToANodeWhileAnyOfItsTransfersRunsAndTheListIsReadWhenTheyEnd)
{
    // The flag picks the library's map in which the transfer is entered, and the refusal is the
    // matching text when a format is attempted.
    struct Case {
        const char* name;
        bool upload;
        const wchar_t* file;
        const char* refusal;
    };
    const Case cases[] = {
        {"upload", true, L"NEW.BIN", "Can't format Node 5 with uploads pending."},
        {"download", false, L"BIG.LOG", "Can't format Node 5 with downloads pending."},
    };
    Open();
    for (const Case& c : cases) {
        ShowFourFiles();
        auto& running = c.upload ? library->activeUploads : library->activeDownloads;
        library->sentCommands.clear();
        // Asked before the transfer began, answered while it runs.
        wxCommandEvent select(wxEVT_CHOICE);
        dialog->OnNodeSelect(select);
        // The transfer begins after the status request went out. The dialog must therefore check
        // for transfers again when the answer comes, and not only when it asks.
        running[{L"/dev/ttyUSB0", 5u}] = {c.file};
        Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 5));
        dialog->FlushListRequests();
        EXPECT_EQ(SentBytes(), std::vector<DownloadBytes>{kDownloadStatusRequest}) << c.name << ": no close, no list";
        EXPECT_EQ(Text("import_down_sdcard_state"), "Waiting for the transfers to end...") << c.name;

        // Three ways that would normally lead to a request: the button, choosing the node, and the
        // tick. The count of sent commands must stay at the one request from before the transfer.
        PressButton(dialog, "import_down_refresh");
        dialog->OnNodeSelect(select);
        dialog->RefreshFileList();
        dialog->FlushListRequests();
        EXPECT_EQ(SentBytes().size(), 1u) << c.name << ": refresh, selection and tick send nothing";
        EXPECT_EQ(List().GetItemCount(), 4) << c.name << ": the rows stay";
        EXPECT_EQ(Text("import_down_sdcard_state"), "Waiting for the transfers to end...") << c.name;

        EXPECT_FALSE(Enabled("import_down_format")) << c.name;
        // Called directly because the button is disabled. The method must refuse by itself, and do
        // so before it asks the user anything.
        dialog->FormatFlash(tavorin::FilesystemFAT32);
        EXPECT_EQ(InfoText(), c.refusal) << c.name;
        EXPECT_TRUE(questions.empty()) << c.name;
        EXPECT_EQ(SentBytes().size(), 1u) << c.name;

        // Emptying the library's map is how the transfer ends here. No event tells the dialog; it
        // notices at its next tick.
        running.clear();
        dialog->RefreshFileList();
        EXPECT_EQ(SentBytes().size(), 2u) << c.name << ": the tick after the end asks for the status";
        EXPECT_EQ(Text("import_down_sdcard_state"), "Requesting info...") << c.name;
        Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 4));
        dialog->FlushListRequests();
        // The four commands are the status request before the transfer, the one after it, the
        // close and the list request.
        const std::vector<DownloadBytes> sent = SentBytes();
        ASSERT_EQ(sent.size(), 4u) << c.name;
        EXPECT_EQ(sent[2], kDownloadCloseRequest) << c.name;
        EXPECT_EQ(sent[3][2], 11) << c.name << ": the list";
        EXPECT_TRUE(Enabled("import_down_format")) << c.name;
        // Takes the refusal away, so the next round starts without a message from this one.
        dialog->DismissInfoBar();
    }
}

// Two kinds of listing reach the dialog. One it did not ask for may only update the rows it names;
// one it requested itself is the full content, so files absent from it must disappear once it is
// complete.
TEST_F(DownloadView, EveryListingUpdatesTheRowsAndTheWindowsOwnRemovesTheFilesThatAreGone)
{
    Open();
    ShowFourFiles();
    frame->GetConfig().downloadSortCol = 1;
    frame->GetConfig().downloadSortASC = true;
    dialog->SortList();
    EXPECT_EQ(Names(), (std::vector<wxString>{"DATA.TXT", "LOG00002.LOG", "LOG00012.LOG", "BIG.LOG"}));

    // A transfer's listing of one file changes its row and removes nothing.
    Deliver(DownloadListAnswer({DownloadFlashFile(L"LOG00002.LOG", 2048)}));
    EXPECT_EQ(Cell("LOG00002.LOG", 1), "2,0 KB");
    EXPECT_EQ(List().GetItemCount(), 4);

    // From here the listing is the dialog's own: it asks for the status, is told of three files,
    // and requests the list.
    wxCommandEvent select(wxEVT_CHOICE);
    dialog->OnNodeSelect(select);
    Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 3));
    dialog->FlushListRequests();
    // A known name with a new size and times one minute later, so the row must be updated in place
    // instead of being kept or doubled.
    tavorin::FlashFileItem rewritten(L"LOG00012.LOG", 150000, kDownloadCreated + 60, kDownloadCreated + 60,
                                     kDownloadCreated + 60);
    Deliver(DownloadListAnswer({DownloadFlashFile(L"LOG00002.LOG", 1024), rewritten}));
    // BIG.LOG is already missing from what has arrived, but it might still follow. Rows may be
    // removed only when all three announced files are in.
    EXPECT_EQ(List().GetItemCount(), 4) << "two of three listed";
    Deliver(DownloadListAnswer({DownloadFlashFile(L"DATA.TXT", 50000)}));
    // The chosen sort still applies after the update: 1024, 50000 and 150000 bytes. The sizes are
    // cut to one decimal, so 150000 / 1024 = 146.48 reads "146,4 KB".
    EXPECT_EQ(Names(), (std::vector<wxString>{"LOG00002.LOG", "DATA.TXT", "LOG00012.LOG"})) << "by size";
    EXPECT_EQ(Cell("LOG00012.LOG", 1), "146,4 KB");
    EXPECT_EQ(Cell("LOG00012.LOG", 2), "2023-11-14 22:14:20");
    EXPECT_EQ(Cell("DATA.TXT", 1), "48,8 KB");
    EXPECT_EQ(Cell("LOG00002.LOG", 1), "1,0 KB");
    EXPECT_EQ(dialog->GetListItems().count("BIG.LOG"), 0u);
}

// Drives the repeats with the test's clock and explicit ticks. A request is repeated only when
// more than the wait has passed, and only up to the allowed number of sends; after that the dialog
// reports that there was no answer.
TEST_F(DownloadView, UnansweredRequestsAreSentAgainAfterEachWaitThenTheWindowSaysSo)
{
    Open();
    // Both limits are read from FlashAPI, so the test keeps working when the timings there change.
    const std::int64_t wait = tavorin::FlashAPI::Timings().stepWait.count();
    const unsigned sends = tavorin::FlashAPI::Timings().stepSends;
    library->sentCommands.clear();
    PressButton(dialog, "import_down_refresh");
    ASSERT_EQ(SentBytes(), std::vector<DownloadBytes>{kDownloadStatusRequest});
    // Exactly the wait has passed, which is not yet enough. One millisecond more is needed, hence
    // the wait + 1 in the steps below.
    clock->AdvanceMilliseconds(wait);
    dialog->RefreshFileList();
    EXPECT_EQ(SentBytes().size(), 1u) << "not before the wait is over";
    // Counts from 2 because the button press was the first send. Each round compares the whole
    // history, so a repeat of the wrong kind or two repeats in one tick would fail.
    for (unsigned sent = 2; sent <= sends; ++sent) {
        clock->AdvanceMilliseconds(wait + 1);
        dialog->RefreshFileList();
        EXPECT_EQ(SentBytes(), std::vector<DownloadBytes>(sent, kDownloadStatusRequest));
        EXPECT_EQ(Text("import_down_sdcard_state"), "Requesting info...");
    }
    // One more wait after the last permitted send: nothing further goes out and only the text
    // changes.
    clock->AdvanceMilliseconds(wait + 1);
    dialog->RefreshFileList();
    EXPECT_EQ(SentBytes().size(), sends);
    EXPECT_EQ(Text("import_down_sdcard_state"), "No answer.");

    // A late answer is taken; a list request without answer goes again, close first.
    library->sentCommands.clear();
    Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 4));
    dialog->FlushListRequests();
    ASSERT_EQ(SentBytes().size(), 2u);
    // Now the list request stays unanswered. The repeat again consists of the close followed by
    // the list request, and the latter must have the same bytes as the first time.
    clock->AdvanceMilliseconds(wait + 1);
    dialog->RefreshFileList();
    dialog->FlushListRequests();
    const std::vector<DownloadBytes> sent = SentBytes();
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[2], kDownloadCloseRequest);
    EXPECT_EQ(sent[3], sent[1]);
    Deliver(DownloadListAnswer(kDownloadFourFiles));
    EXPECT_EQ(List().GetItemCount(), 4);
    EXPECT_EQ(Text("import_down_sdcard_state"), "OK");
}

// The node announces three files but lists two. The dialog must not wait forever: one second after
// the last response it still waits, at two seconds it takes the listing as finished.
TEST_F(DownloadView, ListThatLeavesAFileOutEndsAfterASecond)
{
    Open();
    Deliver(DownloadStatusAnswer(kDownloadMiB, kDownloadMiB / 2, 3));
    dialog->FlushListRequests();
    Deliver(DownloadListAnswer({DownloadFlashFile(L"LOG1.LOG", 10), DownloadFlashFile(L"LOG2.LOG", 10)}));
    clock->SetSeconds(clock->Seconds() + 1);
    dialog->RefreshFileList();
    EXPECT_EQ(Text("import_down_sdcard_state"), "Updating file list...");
    clock->SetSeconds(clock->Seconds() + 1);
    dialog->RefreshFileList();
    EXPECT_EQ(Text("import_down_sdcard_state"), "OK");
}

// The listing is delivered twice, and the message about the maximum number of files may appear
// just once. It needs both the FAT16 code and a list this long; the space itself is only half
// used.
TEST_F(DownloadView, Fat16WithTooManyFilesIsReportedOnce)
{
    Open();
    MarkLog();
    Deliver(DownloadStatusAnswer(kDownloadMiB, kDownloadMiB / 2, 509, tavorin::FilesystemFAT16));
    dialog->FlushListRequests();
    std::vector<tavorin::FlashFileItem> files;
    for (int i = 0; i < 509; ++i) {
        files.emplace_back(L"LOG" + std::to_wstring(i) + L".LOG", 10);
    }
    Deliver(DownloadListAnswer(files));
    Deliver(DownloadListAnswer(files));
    EXPECT_EQ(LinesWith("The Flash Memory of Node 5 is full (maximum number of files). Consider formatting it."), 1u);
}

// By name, the numbers in the names decide, so 2 comes before 12. The first click on the size
// column sorts descending, the second ascending, and the choice is kept in the configuration.
TEST_F(DownloadView, NameSortsByNumberAndSizeClicksGoDescendingThenAscending)
{
    Open();
    ShowFourFiles();
    const std::vector<wxString> names = Names();
    ASSERT_EQ(names.size(), 4u);
    // Neither name carries a number and their order between themselves is left open, so both
    // orders are accepted.
    EXPECT_TRUE((names[0] == "DATA.TXT" && names[1] == "BIG.LOG") || (names[0] == "BIG.LOG" && names[1] == "DATA.TXT"));
    EXPECT_EQ(names[2], "LOG00002.LOG");
    EXPECT_EQ(names[3], "LOG00012.LOG");

    ClickColumn(&List(), 1);
    EXPECT_EQ(Names(), (std::vector<wxString>{"BIG.LOG", "LOG00012.LOG", "LOG00002.LOG", "DATA.TXT"}));
    ClickColumn(&List(), 1);
    EXPECT_EQ(Names(), (std::vector<wxString>{"DATA.TXT", "LOG00002.LOG", "LOG00012.LOG", "BIG.LOG"}));
    EXPECT_EQ(frame->GetConfig().downloadSortCol, 1u);
    EXPECT_TRUE(frame->GetConfig().downloadSortASC);
}

// Checks that rows added to a list already drawn land in their sorted places and that the
// selection stays with its file rather than its row. By ascending name LOG00030.LOG is selected in
// row 1 and ends in row 4, once three smaller names have been inserted before it.
TEST_F(DownloadView, RowsArrivingInPartsTakeTheirSortedPlacesAndKeepTheSelection)
{
    // Neither names nor sizes come in sorted order, so simply appending rows could not produce the
    // expected results.
    const std::vector<std::vector<tavorin::FlashFileItem>> parts{
        {DownloadFlashFile(L"LOG00030.LOG", 300), DownloadFlashFile(L"LOG00010.LOG", 900)},
        {DownloadFlashFile(L"LOG00020.LOG", 100), DownloadFlashFile(L"LOG00005.LOG", 500)},
        {DownloadFlashFile(L"LOG00040.LOG", 700), DownloadFlashFile(L"LOG00001.LOG", 200)}};
    const std::vector<wxString> byName{"LOG00001.LOG", "LOG00005.LOG", "LOG00010.LOG",
                                       "LOG00020.LOG", "LOG00030.LOG", "LOG00040.LOG"};
    const std::vector<wxString> byNameDown(byName.rbegin(), byName.rend());
    struct Case {
        std::uint32_t column;
        bool ascending;
        std::vector<wxString> rows;
    };
    // Column 0 is the name, 1 the size and 4 the status. Size descending gives 900, 700, 500, 300,
    // 200, 100. In column 4 all rows are equal, and the chosen direction applies to the names that
    // break the tie.
    const std::vector<Case> cases{
        {0, true, byName},
        {0, false, byNameDown},
        {1, false, {"LOG00010.LOG", "LOG00040.LOG", "LOG00005.LOG", "LOG00030.LOG", "LOG00001.LOG", "LOG00020.LOG"}},
        // No file has a status yet: the names decide.
        {4, true, byName},
        {4, false, byNameDown},
    };
    Open();
    for (const Case& test : cases) {
        frame->GetConfig().downloadSortCol = test.column;
        frame->GetConfig().downloadSortASC = test.ascending;
        dialog->SortList();
        // Drops what is known of the node, so every round builds its list from nothing instead of
        // updating the rows of the round before.
        dialog->GetFlashInfo()[kPort].erase(5);
        wxCommandEvent select(wxEVT_CHOICE);
        dialog->OnNodeSelect(select);
        Deliver(DownloadStatusAnswer(1024 * kDownloadMiB, 512 * kDownloadMiB, 6));
        dialog->FlushListRequests();
        for (std::size_t part = 0; part < parts.size(); ++part) {
            Deliver(DownloadListAnswer(parts[part]));
            dialog->RefreshFileList();
            // The file to select is in the first part, so its row exists now. Selecting it before
            // the other parts arrive is the point of the test.
            if (part == 0) {
                SelectFiles({"LOG00030.LOG"});
            }
        }
        EXPECT_EQ(Names(), test.rows) << "column " << test.column << (test.ascending ? " up" : " down");
        EXPECT_EQ(dialog->GetDownloadListSelection(), std::vector<wxString>{"LOG00030.LOG"});
    }
}

// In the destination {id} becomes the node number and {name} the file name without its extension,
// giving 5-LOG00012.tvlog. The configuration must keep the pattern itself, not the expanded name,
// or the next download would reuse this path.
TEST_F(DownloadView, StartDownloadsIntoTheExpandedNameAndStoresTheChoices)
{
    Open();
    ShowFourFiles();
    SetDestination(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    SelectFiles({"LOG00012.LOG"});
    EXPECT_TRUE(Enabled("import_down_start"));
    EXPECT_FALSE(Enabled("import_down_stop"));
    EXPECT_TRUE(Enabled("import_down_dest_textbox"));
    PressButton(dialog, "import_down_start");
    ASSERT_EQ(library->downloadStarts.size(), 1u);
    const auto& start = library->downloadStarts[0];
    EXPECT_EQ(start.node, 5u);
    EXPECT_EQ(start.file, L"LOG00012.LOG");
    EXPECT_EQ(wxString(start.settings.fileSettings.logfile), wxString(folder.Path().string()) + "/5-LOG00012.tvlog");
    EXPECT_EQ(start.settings.fileSettings.logFileType, tavorin::LOG_FILE_TVLOG);
    EXPECT_EQ(frame->GetConfig().downloadDest, wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    EXPECT_EQ(frame->GetConfig().downloadExists, 2u);

    // The start alone has to switch the controls: formatting is locked while the download runs and
    // stopping becomes possible. Stopping must then name the file that was started.
    EXPECT_FALSE(Enabled("import_down_format")) << "a download runs";
    EXPECT_TRUE(Enabled("import_down_stop"));
    EXPECT_TRUE(frame->GetDownloadDialog(false)->IsDownloadActive());
    PressButton(dialog, "import_down_stop");
    ASSERT_EQ(library->downloadStops.size(), 1u);
    EXPECT_EQ(library->downloadStops[0].second, L"LOG00012.LOG");
    EXPECT_FALSE(frame->GetDownloadDialog(false)->IsDownloadActive());
}

// Three files are selected and only one may start: DATA.TXT has no content and says so in its
// status column, and BIG.LOG is already being downloaded.
TEST_F(DownloadView, EmptyFileIsNotDownloadedAndActiveFilesAreNotStartedAgain)
{
    Open();
    ShowFourFiles();
    SetDestination(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    library->activeDownloads[{L"/dev/ttyUSB0", 5u}] = {L"BIG.LOG"};
    SelectFiles({"DATA.TXT", "LOG00002.LOG", "BIG.LOG"});
    PressButton(dialog, "import_down_start");
    ASSERT_EQ(library->downloadStarts.size(), 1u);
    EXPECT_EQ(library->downloadStarts[0].file, L"LOG00002.LOG");
    EXPECT_EQ(Cell("DATA.TXT", 4), "Empty file.");
}

// The file under upload is skipped with a warning, shown in the bar and logged in the same words,
// while the other selected file still starts.
TEST_F(DownloadView, ADownloadOfAFileBeingUploadedSaysWhyAndStopLeavesTheUploadAlone)
{
    Open();
    ShowFourFiles();
    SetDestination(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    library->activeUploads[{L"/dev/ttyUSB0", 5u}] = {L"LOG00012.LOG"};
    SelectFiles({"LOG00002.LOG", "LOG00012.LOG"});
    MarkLog();
    PressButton(dialog, "import_down_start");
    ASSERT_EQ(library->downloadStarts.size(), 1u);
    EXPECT_EQ(library->downloadStarts[0].file, L"LOG00002.LOG");
    const std::string why = "'LOG00012.LOG' is being uploaded to Node 5; download it when the upload has ended";
    EXPECT_EQ(InfoText(), why);
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_WARNING);
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_WARNING, why}}));

    // Both files are still selected, but the library may be told to stop only the download. A stop
    // for LOG00012.LOG would concern the upload.
    PressButton(dialog, "import_down_stop");
    ASSERT_EQ(library->downloadStops.size(), 1u);
    EXPECT_EQ(library->downloadStops[0].second, L"LOG00002.LOG");
}

// The library's reason for a refusal, such as a firmware update of the
// node under way, is in the log line.
TEST_F(DownloadView, AStartTheLibraryRefusesIsLoggedWithItsReason)
{
    Open();
    ShowFourFiles();
    SetDestination(wxString(folder.Path().string()) + "/{id}-{name}.tvlog");
    // Set after the list has been shown, so that only the start itself is refused.
    library->downloadStartResult = false;
    library->transferRefusal =
        L"the node's firmware is being updated; start the transfer again once the update has ended";
    SelectFiles({"LOG00012.LOG"});
    MarkLog();
    PressButton(dialog, "import_down_start");
    // The library's reason follows the colon, and the dialog adds the closing full stop that the
    // reason itself does not have.
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, "Unable to start downloading 'LOG00012.LOG' from Node 5: the node's "
                                                  "firmware is being updated; start the transfer again once the "
                                                  "update has ended."}}));
}

// Each bad destination must leave the library without a start, show its message as an error and
// turn the field red. The last pattern breaks three rules at once and expects all three messages,
// one per line, in a fixed order.
TEST_F(DownloadView, DestinationErrorsStartNothing)
{
    Open();
    ShowFourFiles();
    struct Case {
        wxString pattern;
        const char* message;
        bool red;
    };
    const Case cases[] = {
        {"abc.", "Empty filename!", true},
        {"a*b.tvlog", "Invalid character(s) in filename!", true},
        {"/nonexistent/x.tvlog", "Directory does not exist!", true},
        {"/nonexistent/a*b.", "Empty filename!\nInvalid character(s) in filename!\nDirectory does not exist!", true},
    };
    SelectFiles({"LOG00012.LOG"});
    for (const Case& c : cases) {
        SetDestination(c.pattern);
        PressButton(dialog, "import_down_start");
        EXPECT_EQ(InfoText(), c.message) << c.pattern;
        EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
        EXPECT_EQ(Get<wxTextCtrl>("import_down_dest_textbox").GetBackgroundColour() == wxColour(255, 0, 0), c.red);
    }
    EXPECT_TRUE(library->downloadStarts.empty());
    // A destination that was refused must not be stored, or it would come back as the default.
    EXPECT_NE(frame->GetConfig().downloadDest, "abc.");

    SetDestination(wxString(folder.Path().string()) + "/x.tvlog");
    // The destination is valid now, but the node's record is gone. The row still selected in the
    // list has no file behind it, so the dialog must report that nothing is selected.
    dialog->GetFlashInfo()[kPort].erase(5);
    PressButton(dialog, "import_down_start");
    EXPECT_EQ(InfoText(), "No flash file selected!");
    EXPECT_TRUE(library->downloadStarts.empty());
}

// The chooser is offered the folder and the name of the current field, with the placeholders
// unexpanded. An empty answer stands for cancelling and must leave both the text and the error
// colour alone; a chosen path replaces the text and clears the colour.
TEST_F(DownloadView, BrowseOffersTheDestinationAndTakesTheChosenPath)
{
    Open();
    ShowFourFiles();
    const wxString tmp = wxString(folder.Path().string());
    struct Case {
        const char* what;
        wxString chosen;
        wxString field;
    };
    const std::vector<Case> cases{{"cancelled", "", tmp + "/{id}-{name}.tvlog"},
                                  {"chosen", tmp + "/chosen.tvlog", tmp + "/chosen.tvlog"}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        SetDestination(tmp + "/{id}-{name}.tvlog");
        // Painted red by hand, as after a rejected destination, so that a colour being cleared can
        // be told from one that was never set.
        Get<wxTextCtrl>("import_down_dest_textbox").SetBackgroundColour(*wxRED);
        // Declared outside the block because it is read after the scripted answers have gone out
        // of scope.
        FileChooserOffer offer;
        {
            ModalAnswers answers;
            answers.Expect(FileChooserAnswer(test.chosen, &offer));
            PressButton(dialog, "import_down_dest_button");
        }
        EXPECT_EQ(offer.title, "Save as...");
        EXPECT_EQ(offer.wildcard, "Tavorin Log File (*.tvlog)|*.tvlog;*.TVLOG|All Files (*.*)|*.*");
        EXPECT_EQ(offer.directory, tmp);
        EXPECT_EQ(offer.fileName, "{id}-{name}.tvlog");
        EXPECT_EQ(offer.filter, 0);
        EXPECT_EQ(Get<wxTextCtrl>("import_down_dest_textbox").GetValue(), test.field);
        EXPECT_EQ(Get<wxTextCtrl>("import_down_dest_textbox").GetBackgroundColour() == *wxRED, test.chosen.empty());
    }
}

// A stored value of 1 stands for appending, which the choice does not offer. The dialog falls back
// to "Overwrite", and the next start writes that as 0.
TEST_F(DownloadView, StoredAppendShowsOverwriteAndStartStoresIt)
{
    // Must be set before Open, because the dialog takes its choices from the settings when it is
    // made.
    settings.downloadExists = 1;
    Open();
    EXPECT_EQ(Get<wxChoice>("import_down_exist_behaviour").GetStringSelection(), "Overwrite");
    EXPECT_EQ(Get<wxChoice>("import_down_exist_behaviour").FindString("Append to File"), wxNOT_FOUND);
    ShowFourFiles();
    SetDestination(wxString(folder.Path().string()) + "/{name}.tvlog");
    SelectFiles({"LOG00012.LOG"});
    PressButton(dialog, "import_down_start");
    EXPECT_EQ(frame->GetConfig().downloadExists, 0u);
}

// Each report is one text of file name, state and path, separated by colons. Starting and
// finishing each write one log line, while the reports in between only move the percentage in
// column 3.
TEST_F(DownloadView, ProgressWritesLinesOnceAndQueuesTheExportAfterwards)
{
    Open();
    ShowFourFiles();
    frame->GetConfig().downloadConvert = true;
    const wxString path = wxString(folder.Path().string()) + "/5-LOG00012.tvlog";
    // The export is queued only for a download that exists on disk, so the test creates the file
    // the report names.
    std::ofstream(path.ToStdString()) << "TVLOG";
    MarkLog();
    dialog->OnProgressUpdate(kPort, 5, 0, "LOG00012.LOG:Starting...:" + path);
    dialog->OnProgressUpdate(kPort, 5, 40, "LOG00012.LOG:Downloading...:" + path);
    dialog->OnProgressUpdate(kPort, 5, 60, "LOG00012.LOG:Downloading...:" + path);
    EXPECT_EQ(Cell("LOG00012.LOG", 3), "60%");
    dialog->OnProgressUpdate(kPort, 5, 100, "LOG00012.LOG:Finished.:" + path);
    // Checked directly after the last report and before any events are processed, which shows that
    // the export does not start within the report's own call.
    EXPECT_TRUE(ExportRequests(*frame->GetConvertDialog(true)).empty()) << "queued, not run inside the report";
    const Lines expected{
        {LOGLEVEL_INFO, "Downloading 'LOG00012.LOG' from Node 5 to '" + path.ToStdString() + "'..."},
        {LOGLEVEL_INFO, "Downloading 'LOG00012.LOG' from Node 5 to '" + path.ToStdString() + "' finished."},
        // The export window starts the queued export at once.
        {LOGLEVEL_INFO, "Exporting '5-LOG00012.tvlog' to '5-LOG00012.csv'..."}};
    EXPECT_EQ(NewLines(), expected);
    ASSERT_EQ(ExportRequests(*frame->GetConvertDialog(false)).size(), 1u);
    EXPECT_EQ(ExportRequests(*frame->GetConvertDialog(false))[0].first, path);
    EXPECT_EQ(Cell("LOG00012.LOG", 3), "100%");
    EXPECT_EQ(Cell("LOG00012.LOG", 4), "Finished.");

    // This report names a path at which nothing exists. Pump gives a wrongly queued export the
    // chance to run before the count is checked.
    dialog->OnProgressUpdate(kPort, 5, 100, "LOG00002.LOG:Finished.:" + wxString(folder.Path().string()) + "/gone");
    Pump();
    EXPECT_EQ(ExportRequests(*frame->GetConvertDialog(false)).size(), 1u) << "no file, no export";

    MarkLog();
    // The state decides the kind of line, not the percentage: an abort at 30 percent is an error.
    // A failure comes with -1, and its progress cell stays empty instead of showing a negative
    // number.
    dialog->OnProgressUpdate(kPort, 5, 30, "LOG00012.LOG:Aborted.:x");
    dialog->OnProgressUpdate(kPort, 5, -1, "BIG.LOG:Error reading:x");
    const Lines failures{{LOGLEVEL_ERROR, "Downloading 'LOG00012.LOG' from Node 5 aborted."},
                         {LOGLEVEL_ERROR, "Error downloading 'BIG.LOG' from Node 5: Error reading"}};
    EXPECT_EQ(NewLines(), failures);
    EXPECT_EQ(Cell("BIG.LOG", 3), "");
}

// A file is selected and the list is filled, so only the lost connection can be what disables the
// controls. The state is written straight into the configuration, hence the explicit update.
TEST_F(DownloadView, ControlsFollowTheConnection)
{
    Open();
    ShowFourFiles();
    SelectFiles({"LOG00012.LOG"});
    frame->GetConfig().portStates[kPort] = PORT_NOT_CONNECTED;
    dialog->UpdateDownloadGUIItems();
    for (const char* name : {"import_down_node", "import_down_refresh", "import_down_format", "import_down_start",
                             "import_down_stop", "import_down_dest_textbox", "import_down_convert_after_dl"}) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
}

// ---- Formatting ----

TEST_F(DownloadView, NoviceFormatAsksThenSendsFat32AndTheAnswerResetsTheRecord)
{
    Open();
    ShowFourFiles();
    // The first press is answered with no: the question must have been asked and nothing may have
    // been sent.
    answer = wxNO;
    library->sentCommands.clear();
    PressButton(dialog, "import_down_format");
    ASSERT_EQ(questions.size(), 1u);
    EXPECT_EQ(questions[0].text, "This will remove all files on Node 5. Are you sure you want to continue?");
    EXPECT_EQ(questions[0].caption, "Warning");
    EXPECT_TRUE(SentBytes().empty());

    answer = wxYES;
    MarkLog();
    PressButton(dialog, "import_down_format");
    EXPECT_EQ(SentBytes(), (std::vector<DownloadBytes>{{0x04, 0xC2, 0x03, 0x01}}));
    EXPECT_EQ(Text("import_down_sdcard_state"), "Formatting...");
    EXPECT_EQ(InfoText(), "Formatting Node 5...");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_INFORMATION);
    for (const char* name : {"import_down_refresh", "import_down_format", "import_down_start", "import_down_stop"}) {
        EXPECT_FALSE(Enabled(name)) << name;
    }
    // A second press while the format runs must neither send nor ask again, only say that the node
    // is busy.
    PressButton(dialog, "import_down_format");
    EXPECT_EQ(InfoText(), "Node 5 is already formatting.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_WARNING);

    // Cleared so that the only command left to see is the status request that the answer sets off,
    // by which the dialog reads the emptied memory.
    library->sentCommands.clear();
    Deliver(DownloadFormatAnswer(true));
    const Lines expected{{LOGLEVEL_OK, "Formatting Node 5..."}, {LOGLEVEL_OK, "Formatting Node 5 successful."}};
    EXPECT_EQ(NewLines(), expected);
    EXPECT_EQ(InfoText(), "Formatting Node 5 successful.");
    EXPECT_TRUE(dialog->GetFlashInfo()[kPort][5].files.empty());
    EXPECT_EQ(SentBytes(), std::vector<DownloadBytes>{kDownloadStatusRequest});
}

// A failed format still clears the node's files. What is on the flash is no longer known, so the
// old list cannot be kept.
TEST_F(DownloadView, RefusedFormatIsAnErrorAndResetsAllTheSame)
{
    Open();
    ShowFourFiles();
    PressButton(dialog, "import_down_format");
    // Marked after the press, so the line that announces the format is not part of the comparison.
    MarkLog();
    Deliver(DownloadFormatAnswer(false));
    const Lines expected{{LOGLEVEL_ERROR, "Formatting Node 5 failed."}};
    EXPECT_EQ(NewLines(), expected);
    EXPECT_TRUE(dialog->GetFlashInfo()[kPort][5].files.empty());
}

// In mode 2 the button opens a menu of file systems in place of the novice's fixed FAT32. The
// status must have version 1 for this; the next test covers version 0.
TEST_F(DownloadView, ExpertChoosesTheFileSystemBelowTheButton)
{
    Open(2);
    Deliver(DownloadStatusAnswer(kDownloadMiB, kDownloadMiB / 2, 0, tavorin::FilesystemFAT32, 1));
    std::vector<wxString> offered;
    wxPoint where;
    // The real menu would wait for a user, so a function that records what it is offered takes its
    // place. Returning 0 picks the first entry, FAT16, and the request then ends in 0x05, where
    // FAT32 has 0x01.
    const DownloadMenuChooser previous =
        SetDownloadMenuChooser([&](wxWindow*, const std::vector<wxString>& entries, const wxPoint& position) {
            offered = entries;
            where = position;
            return 0;
        });
    library->sentCommands.clear();
    PressButton(dialog, "import_down_format");
    // Put back right after the press, because the replacement refers to local variables of this
    // test and must not outlive them.
    SetDownloadMenuChooser(previous);
    EXPECT_EQ(offered, (std::vector<wxString>{"FAT16", "FAT32"}));
    const wxButton& button = Get<wxButton>("import_down_format");
    // The position is relative to the dialog: the button's top left corner moved down by its
    // height, so the menu opens right below it.
    EXPECT_EQ(where, dialog->ScreenToClient(button.GetScreenPosition()) + wxPoint(0, button.GetSize().GetHeight()));
    EXPECT_EQ(SentBytes(), (std::vector<DownloadBytes>{{0x04, 0xC2, 0x03, 0x05}}));
}

// With a version 0 status even the expert gets no choice, and the same FAT32 request goes out as
// for a novice.
TEST_F(DownloadView, ExpertWithAVersion0StatusFormatsFat32WithoutAMenu)
{
    Open(2);
    Deliver(DownloadStatusAnswer(kDownloadMiB, kDownloadMiB / 2, 0, tavorin::FilesystemFAT32, 0));
    bool asked = false;
    const DownloadMenuChooser previous = SetDownloadMenuChooser([&](wxWindow*, const std::vector<wxString>&, const wxPoint&) {
        asked = true;
        return -1;
    });
    library->sentCommands.clear();
    PressButton(dialog, "import_down_format");
    SetDownloadMenuChooser(previous);
    EXPECT_FALSE(asked);
    EXPECT_EQ(SentBytes(), (std::vector<DownloadBytes>{{0x04, 0xC2, 0x03, 0x01}}));
}

// Here the status and list are complete before the download appears, so the refusal comes from the
// library's list of active downloads and not from an exchange still waiting.
TEST_F(DownloadView, FormatIsRefusedWhileDownloading)
{
    Open();
    ShowFourFiles();
    library->activeDownloads[{L"/dev/ttyUSB0", 5u}] = {L"BIG.LOG"};
    dialog->FormatFlash(tavorin::FilesystemFAT32);
    EXPECT_EQ(InfoText(), "Can't format Node 5 with downloads pending.");
    EXPECT_TRUE(questions.empty());
}

// When sending fails no answer will ever come, so the dialog must take back the formatting state
// at once. Otherwise the controls would stay locked.
TEST_F(DownloadView, FailedFormatSendIsShownAndUnlocksTheControls)
{
    Open();
    ShowFourFiles();
    library->sendResult = false;
    MarkLog();
    PressButton(dialog, "import_down_format");
    EXPECT_EQ(InfoText(), "Unable to send command to /dev/ttyUSB0.");
    EXPECT_EQ(dialog->GetInfoBarFlags(), wxICON_ERROR);
    const Lines expected{{LOGLEVEL_ERROR, "Format Flash: Unable to send command to /dev/ttyUSB0."}};
    EXPECT_EQ(NewLines(), expected);
    EXPECT_FALSE(dialog->GetFlashInfo()[kPort][5].formatting);
    EXPECT_TRUE(Enabled("import_down_refresh"));
    EXPECT_TRUE(Enabled("import_down_format"));
    EXPECT_NE(Text("import_down_sdcard_state"), "Formatting...");
}

// The result for Node 7 is logged and shown although Node 5 is selected, but the reset that
// follows a format must apply to Node 7 alone and leave the four rows in view.
TEST_F(DownloadView, FormatAnswerOfAnotherNodeLeavesTheView)
{
    Open();
    Know(kPort, 7);
    Pump();
    ShowFourFiles();
    // Set by hand to stand for a format of Node 7 under way, without switching the view to that
    // node.
    dialog->GetFlashInfo()[kPort][7].formatting = true;
    MarkLog();
    Deliver(DownloadFormatAnswer(true), 7);
    const Lines expected{{LOGLEVEL_OK, "Formatting Node 7 successful."}};
    EXPECT_EQ(NewLines(), expected);
    EXPECT_EQ(InfoText(), "Formatting Node 7 successful.");
    EXPECT_EQ(List().GetItemCount(), 4);
}

// ---- Missing controls ----

TEST_F(DownloadView, MissingControlsAreReported)
{
    // Pairs a control to leave out with the log line expected for it. The line names the method
    // that finds the control missing, so the three cases cover three separate places.
    struct Case {
        const char* control;
        const char* line;
    };
    const Case cases[] = {
        {"import_down_list", "Download: Constructor resource unavailable"},
        {"import_down_memory_total", "Download: OnNodeSelect resource unavailable"},
        {"import_down_use_date_text", "Download: UpdateDownloadGUIItems resource unavailable"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        Make();
        Select(kPort);
        // The connection's selection made one with the whole layout.
        frame->GetDownloadDialog(false).reset();
        // Holds the altered layout and has to live for as long as the dialog is being built from
        // it.
        tavorin::test::TempDir layouts;
        // The dialog must be created inside the callback, since that is where the layout without
        // the control applies. Creating, showing and pumping must all survive the gap.
        WithLayoutWithout(c.control, wxString(layouts.Path().string()), [this] {
            dialog = frame->GetDownloadDialog(true).get();
            dialog->Show();
            Pump();
        });
        Pump();
        // Searches the whole log for an exact match at debug level, because building the frame
        // writes other lines as well.
        bool found = false;
        for (const auto& line : frame->GetLogLines()) {
            found = found || (line.first == LOGLEVEL_DEBUG && line.second == c.line);
        }
        EXPECT_TRUE(found);
        // The round made its own frame, so it is taken down before the next Make: the dialog
        // first, then the frame. Destroy only schedules the deletion of a top-level window, and
        // Pump lets it happen.
        frame->GetDownloadDialog(false).reset();
        frame->Destroy();
        frame = nullptr;
        Pump();
    }
}

}  // namespace
}  // namespace studio::test
