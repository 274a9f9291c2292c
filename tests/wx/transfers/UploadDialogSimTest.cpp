// The flash upload dialog on the real library and a simulated gateway with
// node 5 on a pseudo-terminal: a local file ends up in the node's file
// table, byte for byte, with the start and end lines and a full gauge; a
// transfer the node stalls ends on Stop; the download window looked at
// during an upload on a lossy line leaves it whole and refuses to format,
// and its rows follow each upload's size.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "data/FlashUpload.h"
#include "wx/transfers/DownloadOnSimFixture.h"
#include "wx/transfers/UploadDialog.h"

namespace studio::test {
namespace {

// The clock the transfers' waits run on: the steady clock, except while
// the test holds it, so that no wait of a transfer ends meanwhile.
class HeldStepClock {
public:
    std::chrono::steady_clock::time_point Now() const
    {
        const std::int64_t held = m_heldAt.load();
        return held >= 0 ? Point(held) : std::chrono::steady_clock::now() - std::chrono::nanoseconds(m_lost.load());
    }
    void Hold() { m_heldAt = Now().time_since_epoch().count(); }
    void Release()
    {
        m_lost = (std::chrono::steady_clock::now() - Point(m_heldAt.load())).count();
        m_heldAt = -1;
    }

private:
    static std::chrono::steady_clock::time_point Point(std::int64_t ticks)
    {
        return std::chrono::steady_clock::time_point(std::chrono::steady_clock::duration(ticks));
    }
    std::atomic<std::int64_t> m_heldAt{-1};
    std::atomic<std::int64_t> m_lost{0};
};

class UploadOnSim : public DownloadOnSim {
protected:
    void SetUp() override
    {
        showWithNode = false;
        DownloadOnSim::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(StreamUntil(*device, [this] { return frame->GetDeviceInfo(port, 5).GetNodeID() == 5; }));
        frame->SetUserMode(2);
        upload = frame->GetUploadDialog(true).get();
        ASSERT_NE(upload, nullptr);
        upload->Show();
        upload->UpdateNodeID(-1);
        const std::vector<unsigned>& ids = upload->GetNodeIDs();
        const auto found = std::find(ids.begin(), ids.end(), 5u);
        ASSERT_NE(found, ids.end());
        dynamic_cast<wxChoice*>(upload->FindWindow("flash_upload_node"))
            ->SetSelection(static_cast<int>(found - ids.begin()));
    }
    bool Logged(const wxString& line) const
    {
        for (const auto& [level, text] : frame->GetLogLines()) {
            if (text == line) {
                return true;
            }
        }
        return false;
    }

    // Writes the bytes to a local file and starts its upload under the
    // name; returns the local file's path.
    wxString StartUpload(const std::vector<std::uint8_t>& bytes, const wxString& name = "DATA.BIN")
    {
        const wxString source = wxString(local.Path().string()) + "/" + name.Lower();
        {
            std::ofstream out(source.ToStdString(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_flashname"))->ChangeValue(name);
        dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_file_source"))->ChangeValue(source);
        PressButton(upload, "flash_upload_start");
        return source;
    }
    int Gauge() const { return dynamic_cast<wxGauge*>(upload->FindWindow("flash_upload_progress"))->GetValue(); }
    unsigned Finished(const wxString& name, const wxString& source)
    {
        return LinesWith(LOGLEVEL_INFO, "Uploading '" + name + "' to Node 5 from '" + source + "' finished.");
    }
    // Runs the download window's once-a-second tick, as the main window's timer does.
    void Tick() { dialog->RefreshFileList(); }
    // The requests of the type node 5 received from the `from`-th flash request on.
    std::size_t RequestsSince(unsigned type, std::size_t from) const
    {
        const std::vector<unsigned> types = FlashRequests();
        return static_cast<std::size_t>(
            std::count(types.begin() + static_cast<std::ptrdiff_t>(std::min(from, types.size())), types.end(), type));
    }

    tavorin::test::TempDir local;
    UploadDialog* upload = nullptr;
};

TEST_F(UploadOnSim, AFileLandsInTheNodesFlashByteForByte)
{
    const std::vector<std::uint8_t> bytes = DownloadSimBytes(5000);
    const wxString source = StartUpload(bytes);
    EXPECT_TRUE(upload->IsUploadActive());
    const wxString finished = "Uploading 'DATA.BIN' to Node 5 from '" + source + "' finished.";
    ASSERT_TRUE(Wait([&] { return Logged(finished); })) << "the upload's end";
    EXPECT_TRUE(Logged("Uploading 'DATA.BIN' to Node 5 from '" + source + "'..."));
    EXPECT_EQ(Gauge(), 100);
    EXPECT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
    const tavorin::sim::SimFile* stored = device->Storage(5).Find("DATA.BIN");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bytes, bytes);
    SaveScreenshot(upload, "upload-dialog-finished");
}

TEST_F(UploadOnSim, AnEmptyFileLandsAndFinishes)
{
    const wxString source = StartUpload({}, "EMPTY.BIN");
    ASSERT_TRUE(Wait([&] { return Finished("EMPTY.BIN", source) == 1; })) << "the upload's end";
    EXPECT_EQ(LinesWith(LOGLEVEL_ERROR, "Uploading 'EMPTY.BIN' to Node 5 aborted."), 0u);
    const tavorin::sim::SimFile* stored = device->Storage(5).Find("EMPTY.BIN");
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->bytes.empty());
}

TEST_F(UploadOnSim, ALocalFileThatCannotBeReadSaysWhy)
{
    const wxString source = wxString(local.Path().string()) + "/gone.bin";
    dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_flashname"))->ChangeValue("GONE.BIN");
    dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_file_source"))->ChangeValue(source);
    PressButton(upload, "flash_upload_start");
    EXPECT_TRUE(Wait([&] {
        return Logged("Error uploading 'GONE.BIN' to Node 5: Error reading local file, no such file or directory.");
    }));
    EXPECT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
    EXPECT_EQ(device->Storage(5).Find("GONE.BIN"), nullptr);
}

TEST_F(UploadOnSim, StopEndsATransferThatTheNodeStalledAfterTheFirstBlock)
{
    // Only Stop may end the transfer here: the writes' own retries would
    // give up after three waits, so each wait outlasts the test.
    tavorin::FlashTimings timings = tavorin::FlashAPI::Timings();
    timings.stepWait = std::chrono::hours(1);
    tavorin::FlashAPI::SetTimings(timings);
    device->Storage(5).Faults().answeredOnly[tavorin::FlashWrite] = 1;
    const std::vector<std::uint8_t> bytes = DownloadSimBytes(5000);
    StartUpload(bytes);
    const std::size_t firstBlock = tavorin::UploadQueueItem::kBlockSize;
    const int firstPercent = static_cast<int>(firstBlock * 100 / bytes.size());
    ASSERT_TRUE(Wait([&] { return Gauge() == firstPercent; })) << "the first block acknowledged";
    ASSERT_TRUE(Wait([&] { return Requests(tavorin::FlashWrite).size() == 2; })) << "the second block sent";
    EXPECT_TRUE(upload->IsUploadActive());
    EXPECT_TRUE(upload->FindWindow("flash_upload_stop")->IsEnabled());
    SaveScreenshot(upload, "upload-dialog-during");

    PressButton(upload, "flash_upload_stop");
    const wxString partial = "Uploading 'DATA.BIN' to Node 5: A partial copy of 2033 bytes is left on the node.";
    ASSERT_TRUE(Wait([&] { return Logged(partial); })) << LogText();
    EXPECT_EQ(LinesWith(LOGLEVEL_WARNING, partial), 1u) << LogText();
    EXPECT_FALSE(Logged("Error stopping upload of 'DATA.BIN' on Node 5."));
    // A stop, not a write error; the copy as the node lists it after the close.
    EXPECT_EQ(LinesWith(LOGLEVEL_INFO, "Uploading 'DATA.BIN' to Node 5 stopped."), 1u) << LogText();
    EXPECT_FALSE(Logged("Error uploading 'DATA.BIN' to Node 5: Error writing remote file.")) << LogText();
    EXPECT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
    EXPECT_FALSE(Logged("Uploading 'DATA.BIN' to Node 5 aborted.")) << LogText();
    EXPECT_EQ(Gauge(), firstPercent);
    // The node holds the first block alone, and no block went out after the stall.
    const tavorin::sim::SimFile* stored = device->Storage(5).Find("DATA.BIN");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + firstBlock));
    EXPECT_EQ(Requests(tavorin::FlashWrite).size(), 2u);
    SaveScreenshot(upload, "upload-dialog-aborted");
}

TEST_F(UploadOnSim, TheDownloadWindowOpenedAndRefreshedDuringAnUploadOnALossyLineLeavesItWhole)
{
    // Every tenth frame the node sends is lost; each costs the upload a wait.
    auto stepClock = std::make_shared<HeldStepClock>();
    tavorin::FlashTimings timings = tavorin::FlashAPI::Timings();
    timings.stepClock = [stepClock] { return stepClock->Now(); };
    tavorin::FlashAPI::SetTimings(timings);
    device->Faults().At(tavorin::sim::Direction::Send).dropEvery = 10;
    const std::vector<std::uint8_t> bytes = DownloadSimBytes(50000);
    const wxString source = StartUpload(bytes, "REFR.BIN");

    // Held, the upload stops at its next lost answer: whatever the window
    // does meanwhile happens during the upload.
    const auto duringTheUpload = [&](int percent, const std::function<void()>& look) {
        ASSERT_TRUE(Wait([&] { return Gauge() >= percent; })) << percent << "% uploaded; " << LogText();
        stepClock->Hold();
        const struct Released {
            HeldStepClock& clock;
            ~Released() { clock.Release(); }
        } released{*stepClock};
        ASSERT_TRUE(upload->IsUploadActive());
        const std::size_t mark = FlashRequests().size();
        look();
        EXPECT_EQ(State(), "Waiting for the transfers to end...");
        dialog->FormatFlash(tavorin::FilesystemFAT32);
        EXPECT_EQ(dialog->GetInfoBarText(), "Can't format Node 5 with uploads pending.");
        EXPECT_FALSE(dialog->FindWindow("import_down_format")->IsEnabled());
        Tick();
        dialog->FlushListRequests();
        Pump();
        for (const unsigned type : {tavorin::FlashStatus, tavorin::FlashClose, tavorin::FlashFormat}) {
            EXPECT_EQ(RequestsSince(type, mark), 0u) << "type " << type << " at " << percent << "%";
        }
    };
    duringTheUpload(15, [this] { PickNode5(); });
    ASSERT_FALSE(HasFatalFailure());
    duringTheUpload(35, [this] { PressButton(dialog, "import_down_refresh"); });
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Wait([&] { return Finished("REFR.BIN", source) == 1; })) << LogText();
    ASSERT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
    EXPECT_FALSE(Logged("Error uploading 'REFR.BIN' to Node 5: Error writing remote file.")) << LogText();
    const tavorin::sim::SimFile* stored = device->Storage(5).Find("REFR.BIN");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bytes, bytes);

    // The tick after the upload lists the node; the copy downloaded back is the upload.
    Tick();
    ASSERT_TRUE(Wait([this] { return Cell("REFR.BIN", 1) == "48,8 KB"; })) << Cell("REFR.BIN", 1) << " " << State();
    const wxString target = wxString(folder.Path().string()) + "/back.tvlog";
    dynamic_cast<wxTextCtrl*>(dialog->FindWindow("import_down_dest_textbox"))->ChangeValue(target);
    dynamic_cast<wxChoice*>(dialog->FindWindow("import_down_exist_behaviour"))->SetStringSelection("Overwrite");
    SelectFile("REFR.BIN");
    PressButton(dialog, "import_down_start");
    ASSERT_TRUE(Wait([this] { return Cell("REFR.BIN", 4) == "Finished."; })) << Cell("REFR.BIN", 4);
    ASSERT_TRUE(Wait([this] { return !dialog->IsDownloadActive(); }));
    std::ifstream in(target.ToStdString(), std::ios::binary);
    const std::vector<std::uint8_t> written{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_GE(written.size(), bytes.size());
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), written.end() - static_cast<std::ptrdiff_t>(bytes.size())));
}

TEST_F(UploadOnSim, TheDownloadWindowsRowShowsEachUploadsSizeWithoutARefresh)
{
    ShowOnNode5(4);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        std::size_t size;
        const char* row;
    };
    const Case cases[] = {{150000, "146,4 KB"}, {50000, "48,8 KB"}};
    unsigned uploads = 0;
    for (const Case& c : cases) {
        const wxString source = StartUpload(DownloadSimBytes(c.size), "SIZE.BIN");
        ++uploads;
        Tick();  // the once-a-second tick sees the upload
        ASSERT_TRUE(Wait([&] { return Finished("SIZE.BIN", source) == uploads; })) << LogText();
        ASSERT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
        Tick();
        EXPECT_TRUE(Wait([&] { return Cell("SIZE.BIN", 1) == c.row; })) << c.size << ": " << Cell("SIZE.BIN", 1);
    }
    EXPECT_EQ(List().GetItemCount(), 5);
}

}  // namespace
}  // namespace studio::test
