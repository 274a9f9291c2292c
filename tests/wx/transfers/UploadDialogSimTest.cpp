// The flash upload dialog on the real library and a simulated gateway with
// node 5 on a pseudo-terminal: a local file ends up in the node's file
// table, byte for byte, with the start and end lines and a full gauge.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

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

    tavorin::test::TempDir local;
    UploadDialog* upload = nullptr;
};

TEST_F(UploadOnSim, AFileLandsInTheNodesFlashByteForByte)
{
    const std::vector<std::uint8_t> bytes = DownloadSimBytes(5000);
    const wxString source = wxString(local.Path().string()) + "/data.bin";
    {
        std::ofstream out(source.ToStdString(), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_flashname"))->ChangeValue("DATA.BIN");
    dynamic_cast<wxTextCtrl*>(upload->FindWindow("flash_upload_file_source"))->ChangeValue(source);
    PressButton(upload, "flash_upload_start");
    EXPECT_TRUE(upload->IsUploadActive());
    const wxString finished = "Uploading 'DATA.BIN' from Node 5 to '" + source + "' finished.";
    ASSERT_TRUE(Wait([&] { return Logged(finished); })) << "the upload's end";
    EXPECT_TRUE(Logged("Uploading 'DATA.BIN' from Node 5 to '" + source + "'..."));
    EXPECT_EQ(dynamic_cast<wxGauge*>(upload->FindWindow("flash_upload_progress"))->GetValue(), 100);
    EXPECT_TRUE(Wait([&] { return !upload->IsUploadActive(); }));
    const tavorin::sim::SimFile* stored = device->Storage(5).Find("DATA.BIN");
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->bytes, bytes);
    SaveScreenshot(upload, "upload-dialog-finished");
}

}  // namespace
}  // namespace studio::test
