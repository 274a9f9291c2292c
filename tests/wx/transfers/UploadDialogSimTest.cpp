// The flash upload dialog on the real library and a simulated gateway with
// node 5 on a pseudo-terminal: a local file ends up in the node's file
// table, byte for byte, with the start and end lines and a full gauge; a
// transfer the node stalls ends on Stop.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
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

    // Writes the bytes to a local file and starts its upload as "DATA.BIN";
    // returns the local file's path.
    wxString StartUpload(const std::vector<std::uint8_t>& bytes)
    {
        const wxString source = wxString(local.Path().string()) + "/data.bin";
        {
            std::ofstream out(source.ToStdString(), std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_flashname"))->ChangeValue("DATA.BIN");
        dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_file_source"))->ChangeValue(source);
        PressButton(upload, "flash_upload_start");
        return source;
    }
    int Gauge() const { return dynamic_cast<wxGauge*>(upload->FindWindow("flash_upload_progress"))->GetValue(); }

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
    const wxString aborted = "Uploading 'DATA.BIN' to Node 5 aborted.";
    ASSERT_TRUE(Wait([&] { return Logged(aborted); })) << LogText();
    EXPECT_EQ(LinesWith(LOGLEVEL_ERROR, aborted), 1u) << LogText();
    EXPECT_FALSE(Logged("Error stopping upload of 'DATA.BIN' on Node 5."));
    // A stop, not a write error; the copy as the node lists it after the close.
    EXPECT_EQ(LinesWith(LOGLEVEL_INFO, "Uploading 'DATA.BIN' to Node 5 stopped."), 1u) << LogText();
    EXPECT_FALSE(Logged("Error uploading 'DATA.BIN' to Node 5: Error writing remote file.")) << LogText();
    EXPECT_EQ(LinesWith(LOGLEVEL_WARNING,
                        "Uploading 'DATA.BIN' to Node 5: A partial copy of 2033 bytes is left on the node."),
              1u)
        << LogText();
    EXPECT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
    EXPECT_EQ(Gauge(), firstPercent);
    // The node holds the first block alone, and no block went out after the stall.
    const tavorin::sim::SimFile* stored = device->Storage(5).Find("DATA.BIN");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bytes, std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + firstBlock));
    EXPECT_EQ(Requests(tavorin::FlashWrite).size(), 2u);
    SaveScreenshot(upload, "upload-dialog-aborted");
}

}  // namespace
}  // namespace studio::test
