// The download dialog's view of node 5 against the simulated gateway: no
// node yet, delayed and odd status answers, the own file system, a list in
// several answers and one that leaves a file out, a full FAT16 table, and
// sorting with its settings stored and read back, and a status answer lost
// on the line.
#include <gtest/gtest.h>

#include <wx/fileconf.h>
#include <wx/gauge.h>

#include "io/headers/APHeader.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/transfers/DownloadOnSimFixture.h"

namespace studio::test {
namespace {

class DownloadOnSimUnlisted : public DownloadOnSim {
protected:
    // Keeps the fixture from showing the dialog with a node, so the test can open it itself and
    // see the empty state.
    DownloadOnSimUnlisted() { showWithNode = false; }
};

TEST_F(DownloadOnSimUnlisted, ShowingWithNoNodeAsksEveryNodeAndListsNode5WhenItAnswers)
{
    dialog = frame->GetDownloadDialog(true).get();
    dialog->Show();
    // Read before the event loop runs again: the nodes' answers may be
    // queued already, and they would fill the choice.
    EXPECT_TRUE(dialog->GetNodeIds().empty());
    EXPECT_EQ(Label("import_down_sdcard_state"), "No node detected.");
    Pump();
    // Looks through the frames the sim has received for a configuration request addressed to all
    // nodes. It is a lambda so that Wait can call it again until the frame arrives.
    const auto toEveryNode = [this] {
        for (const auto& sent : device->Frames()) {
            // The header map is tested for presence and for the AP entry first, because at()
            // throws when the key is missing.
            if (sent.direction != tavorin::sim::Direction::Receive || sent.kind != tavorin::sim::FrameKind::Config ||
                !sent.headers || sent.headers->count(tavorin::AP) == 0) {
                continue;
            }
            const auto* address = dynamic_cast<const tavorin::AddressingProtocolHeader*>(sent.headers->at(tavorin::AP).get());
            // 0xFFFF is the broadcast address, which tells this request from one sent to a single
            // node.
            if (address != nullptr && address->dest == 0xFFFF) {
                return true;
            }
        }
        return false;
    };
    EXPECT_TRUE(Wait(toEveryNode)) << "a configuration request to every node";
    EXPECT_TRUE(Wait([this] { return Listed(5); })) << "node 5 in the choice";
}

TEST_F(DownloadOnSim, ADelayedStatusShowsRequestingInfoUntilItComes)
{
    device->Storage(5).Faults().delayMs[tavorin::FlashStatus] = kDownloadSimAnHour;
    RefreshNode();
    Pump();
    EXPECT_EQ(Label("import_down_sdcard_state"), "Requesting info...");
    // The rows of the earlier list are gone at once and not only when the new status arrives.
    EXPECT_EQ(List().GetItemCount(), 0);
    SimAhead(kDownloadSimAnHour);
    EXPECT_TRUE(Wait([this] { return Label("import_down_sdcard_state") == "OK" && List().GetItemCount() == 4; }))
        << Label("import_down_sdcard_state");
}

// Drops one answer and moves the clock to both sides of the wait, to pin down when the request is
// repeated.
TEST_F(DownloadOnSim, AStatusAnswerLostOnTheLineIsAskedForAgainAfterTheTransfersWait)
{
    const std::size_t before = Requests(tavorin::FlashStatus).size();
    // Directions are seen from the sim: Send is the way to the dialog, so the request arrives and
    // only its answer is lost.
    device->Faults().At(tavorin::sim::Direction::Send, tavorin::sim::FrameKind::Command).dropNext = 1;
    RefreshNode();
    Pump();
    EXPECT_EQ(State(), "Requesting info...");
    // Exactly the wait's length. No new request may go out yet, so the count stays at the one from
    // RefreshNode.
    clock->AdvanceMilliseconds(tavorin::FlashAPI::Timings().stepWait.count());
    dialog->RefreshFileList();
    EXPECT_EQ(Requests(tavorin::FlashStatus).size(), before + 1) << "not before the wait is over";
    // One millisecond more puts the time past the limit, and the next refresh sends the second
    // request.
    clock->AdvanceMilliseconds(1);
    dialog->RefreshFileList();
    EXPECT_TRUE(Wait([&] {
        return Requests(tavorin::FlashStatus).size() == before + 2 && List().GetItemCount() == 4 && State() == "OK";
    })) << State() << ", " << Requests(tavorin::FlashStatus).size() - before << " status requests";
}

// Feeds made-up status figures to the dialog and checks the labels, the gauge and the warning
// worked out from them.
TEST_F(DownloadOnSim, StatusFiguresShowInThePanel)
{
    struct Case {
        const char* what;
        std::uint64_t total;
        std::uint64_t free;
        // Without a value the sim's own count of four files is expected; 0xFFFFFFFF is expected to
        // be taken as no files.
        std::optional<std::uint32_t> files;
        const char* used;
        int gauge;
        unsigned fillLines;
        std::uint32_t fileCount;
    };
    const wxString fill = "The Flash Memory of Node 5 is filled for 90%. Consider formatting it.";
    // First case: 1024 MB less 100 MB free are 924 MB used, and 924 * 100 / 1024 gives 90 after
    // cutting. Second case: 2 MB free of 1 MB would wrap around in an unsigned subtraction, so
    // used and gauge must both be 0.
    const std::vector<Case> cases{
        {"90% used", std::uint64_t{1} << 30, std::uint64_t{100} << 20, std::nullopt, "924 MB", 90, 1, 4},
        {"more free than total", std::uint64_t{1} << 20, std::uint64_t{2} << 20, 0xFFFFFFFF, "0 MB", 0, 0, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        tavorin::sim::SimFlashStatus status = HalfFull();
        status.memorySize = test.total;
        status.freeMemorySize = test.free;
        status.fileCount = test.files;
        device->SetFlashStatus(5, status);
        // The log keeps the lines of earlier cases, so only the difference counts.
        const unsigned fillBefore = LinesWith(LOGLEVEL_WARNING, fill);
        // The status and a second one: the warning comes once per record.
        for (int round = 0; round < 2; ++round) {
            if (round == 0) {
                RefreshNode();
            } else {
                // Calls the handler directly with an event of its own; this asks for the status
                // again but keeps the record, so no second warning may follow.
                wxCommandEvent select(wxEVT_CHOICE);
                dialog->OnNodeSelect(select);
            }
            // In the second round the size already matches, so there the wait rests on
            // statusRequested alone.
            ASSERT_TRUE(Wait([&] { return !Node5().statusRequested && Node5().memorySize == test.total; }));
            EXPECT_EQ(Node5().fileCount, test.fileCount);
        }
        EXPECT_EQ(Label("import_down_memory_used"), test.used);
        EXPECT_EQ(Label("import_down_memory_total"), wxString::Format("%llu MB", test.total >> 20));
        auto* gauge = dynamic_cast<wxGauge*>(dialog->FindWindow("import_down_space_gauge"));
        EXPECT_EQ(gauge->GetValue(), test.gauge);
        EXPECT_EQ(gauge->GetToolTipText(), wxString::Format("%d%% used", test.gauge));
        EXPECT_EQ(LinesWith(LOGLEVEL_WARNING, fill) - fillBefore, test.fillLines);
    }
}

// With this file system the status is shown, but neither a close nor a list request may follow it.
TEST_F(DownloadOnSim, TheOwnFileSystemIsNeitherClosedNorListed)
{
    tavorin::sim::SimFlashStatus status = HalfFull();
    status.code = 1;
    device->SetFlashStatus(5, status);
    RefreshNode();
    ASSERT_TRUE(Wait([this] { return !Node5().statusRequested && Node5().filesystem == 1; }));
    // Taken after the status has come in, so the searches below see only what is sent from here
    // on.
    const std::size_t requests = FlashRequests().size();
    dialog->FlushListRequests();
    // The link keeps the order: a close or list request would come before this one.
    RefreshNode();
    // The whole list of requests is printed on failure, to show what was sent in its place.
    EXPECT_EQ(FlashRequestAt(tavorin::FlashClose, requests), kNoRequest) << testing::PrintToString(FlashRequests());
    EXPECT_EQ(FlashRequestAt(tavorin::FlashListEx, requests), kNoRequest) << testing::PrintToString(FlashRequests());
    EXPECT_EQ(List().GetItemCount(), 0);
}

// Six files at two an answer make three answers. The first and the last draw at once, while the
// middle one waits for a tick.
TEST_F(DownloadOnSim, AListInThreeAnswersDrawsOnTheTicksAndAShortOneEndsAfterASecond)
{
    device->Storage(5).Seed(SimFile("LOG00003.LOG", 10));
    device->Storage(5).Seed(SimFile("LOG00004.LOG", 10));
    device->SetListEntries(5, 2);
    device->Storage(5).Faults().spacingMs[tavorin::FlashListEx] = kDownloadSimAnHour;
    RefreshNode();
    dialog->FlushListRequests();
    ASSERT_TRUE(Wait([this] { return !Requests(tavorin::FlashListEx).empty() && Node5().listedCount == 2; }));
    EXPECT_EQ(List().GetItemCount(), 2);
    EXPECT_EQ(Label("import_down_sdcard_state"), "Updating file list...");

    SimAhead(kDownloadSimAnHour);
    ASSERT_TRUE(Wait([this] { return Node5().listedCount == 4; }));
    EXPECT_EQ(List().GetItemCount(), 2) << "no row before the next tick";
    EXPECT_TRUE(dialog->IsListRefreshPending());
    // Called by hand in place of the timer tick, which draws the rows held back.
    dialog->RefreshFileList();
    EXPECT_EQ(List().GetItemCount(), 4);

    SimAhead(kDownloadSimAnHour);
    // The last answer brings the count to the full six, so the rows and the state follow without a
    // tick.
    ASSERT_TRUE(Wait([this] { return Node5().listedCount == 6; }));
    EXPECT_EQ(List().GetItemCount(), 6);
    EXPECT_EQ(Label("import_down_sdcard_state"), "OK");

    // A listing that leaves a file out ends more than a second after its last answer.
    device->Storage(5).Faults().spacingMs.clear();
    // Five of six files get listed, so the count is never reached and only the time limit can end
    // the list.
    device->Storage(5).Faults().hiddenFile = "LOG00004.LOG";
    RefreshNode();
    dialog->FlushListRequests();
    ASSERT_TRUE(Wait([this] { return Node5().listedCount == 5; }));
    EXPECT_EQ(Label("import_down_sdcard_state"), "Updating file list...");
    clock->AdvanceMilliseconds(1000);
    dialog->RefreshFileList();
    EXPECT_EQ(Label("import_down_sdcard_state"), "Updating file list...") << "a second is not more than a second";
    // Now 2000 ms have passed since the last answer, which is clearly over the limit.
    clock->AdvanceMilliseconds(1000);
    dialog->RefreshFileList();
    EXPECT_EQ(Label("import_down_sdcard_state"), "OK");
    EXPECT_EQ(List().GetItemCount(), 5);
}

// 505 new files and the four already there make 509 entries, which the dialog has to report as a
// full table.
TEST_F(DownloadOnSim, AFullFat16TableWarnsOnce)
{
    for (int index = 0; index < 505; ++index) {
        device->Storage(5).Seed(SimFile("F" + std::to_string(index) + ".LOG", 1));
    }
    tavorin::sim::SimFlashStatus status = HalfFull();
    status.code = 2;
    device->SetFlashStatus(5, status);
    // At 50 entries an answer the list takes eleven answers, the last with nine; the message must
    // still come just once.
    device->SetListEntries(5, 50);
    RefreshNode();
    dialog->FlushListRequests();
    ASSERT_TRUE(Wait([this] { return List().GetItemCount() == 509; })) << List().GetItemCount();
    EXPECT_EQ(LinesWith(LOGLEVEL_ERROR,
                        "The Flash Memory of Node 5 is full (maximum number of files). Consider formatting it."),
              1u);
}

TEST_F(DownloadOnSim, SortingByNameAndSizeAndTheSettingsReadBack)
{
    const std::vector<wxString> names = Names();
    ASSERT_EQ(names.size(), 4u);
    // These two may stand in either order, so both are accepted; the other two have fixed places.
    EXPECT_TRUE((names[0] == "DATA.TXT" && names[1] == "BIG.LOG") || (names[0] == "BIG.LOG" && names[1] == "DATA.TXT"));
    EXPECT_EQ(names[2], "LOG00002.LOG");
    EXPECT_EQ(names[3], "LOG00012.LOG");

    // The first click on the size column sorts the largest file first, and the second click turns
    // the order round.
    ClickColumn(&List(), 1);
    EXPECT_EQ(Names(), (std::vector<wxString>{"BIG.LOG", "LOG00012.LOG", "LOG00002.LOG", "DATA.TXT"}));
    ClickColumn(&List(), 1);
    EXPECT_EQ(Names(), (std::vector<wxString>{"DATA.TXT", "LOG00002.LOG", "LOG00012.LOG", "BIG.LOG"}));

    const wxString path = wxString(folder.Path().string()) + "/settings.ini";
    // Both values are tried, so a default left in place by the load can't pass for a value read
    // from the file.
    for (const bool ascending : {true, false}) {
        frame->GetConfig().downloadSortASC = ascending;
        {
            // The inner scope ends the life of this object, whose destructor writes the file,
            // before the same path is opened for reading.
            wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
            frame->GetConfig().StoreToConfig(&file, "Default");
        }
        wxFileConfig file("TavorinStudioTest", wxString(), path, wxString(), wxCONFIG_USE_LOCAL_FILE);
        TavorinStudioConfig reloaded;
        reloaded.LoadFromConfig(&file, "Default", false);
        // Column 1 comes from the clicks above; the test itself sets only the direction.
        EXPECT_EQ(reloaded.downloadSortCol, 1u);
        EXPECT_EQ(reloaded.downloadSortASC, ascending);
    }
}

}  // namespace
}  // namespace studio::test
