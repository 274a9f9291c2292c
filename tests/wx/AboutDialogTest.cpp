/*
 * Drives AboutDialog inside a real main frame, with message boxes captured instead of shown and
 * update requests sent to a server the test runs itself. The installed message handler appends
 * each box to `boxes` and returns `answer`, so a question never waits for a user. Settings and the
 * two update environment variables must be in place before the dialog is made, because making it
 * reads the stored document and may start a check. Requests and their results arrive through the
 * event loop, so the tests pump events until a condition holds and look at boxes, log lines and
 * settings afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "LocalUpdateServer.h"
#include "MainFrameFixture.h"
#include "data/DeviceInfo.h"
#include "wx/AboutDialog.h"
#include "wx/MessageBox.h"

namespace {

using studio::test::PumpUntil;

// One captured message box call. The style is kept so that a test can tell which buttons were
// asked for.
struct Box {
    wxString text;
    wxString caption;
    long style;
};

class AboutDialogTest : public studio::test::MainFrame {
protected:
    void SetUp() override
    {
        MainFrame::SetUp();
        // Without a frame there is no parent for a dialog, so neither the layout nor the handler
        // is set up.
        if (frame == nullptr) {
            return;
        }
        wxXmlResource::Get()->Load(TAVORIN_SOURCE_DIR "/resources/AboutDialog.xrc");
        // The lambda reads `answer` when a box comes up, so a test may still change it after the
        // set-up. It captures this fixture, which is why the former handler is kept and put back
        // in TearDown.
        m_previous = SetMessageHandler([this](const wxString& text, const wxString& caption, long style, wxWindow*) {
            boxes.push_back({text, caption, style});
            return answer;
        });
    }
    void TearDown() override
    {
        // The dialog is a child of the frame, and a wx parent deletes its children. It has to go
        // first, or the frame and this pointer would both delete it.
        dialog.reset();
        SetMessageHandler(m_previous);
        // The environment belongs to the process; left set, these would point later tests at a
        // server that is gone.
        unsetenv("TAVORIN_UPDATE_URL");
        unsetenv("TAVORIN_UPDATE_CA");
        MainFrame::TearDown();
    }
    std::unique_ptr<AboutDialog> Make()
    {
        // The constructor runs before the fixed clock is set, so only what happens later sees the
        // fixed time.
        auto made = std::make_unique<AboutDialog>(frame);
        made->SetClock([] { return std::int64_t{1'800'000'000}; });
        return made;
    }
    bool Logged(LogLevels level, const wxString& text)
    {
        // Pumps events between looks, since the line may be logged only later. Level and text must
        // both match exactly; the result is false if the wait ends without such a line.
        return PumpUntil([&] {
            for (const auto& [lineLevel, line] : frame->GetLogLines()) {
                if (lineLevel == level && line == text) {
                    return true;
                }
            }
            return false;
        });
    }

    std::vector<Box> boxes;
    int answer = wxNO;
    std::unique_ptr<AboutDialog> dialog;

private:
    MessageHandler m_previous;
};

TEST_F(AboutDialogTest, ShowsVersionNoticeAndSwitchesPagesByTheToolbar)
{
    // Keeps the automatic check from starting a request when the dialog is made.
    settings.autoUpdate = false;
    dialog = Make();
    auto* version = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("about_version"));
    ASSERT_NE(version, nullptr);
    EXPECT_TRUE(version->GetValue().StartsWith("Version: "));
    EXPECT_TRUE(version->GetValue().Contains("  (")) << version->GetValue();
    auto* copyright = dynamic_cast<wxStaticText*>(dialog->FindWindow("about_copyright"));
    ASSERT_NE(copyright, nullptr);
    EXPECT_TRUE(copyright->GetLabel().StartsWith(wxString::FromUTF8("\xC2\xA9 ")));

    auto* book = dynamic_cast<wxBookCtrlBase*>(dialog->FindWindow("about_book"));
    wxAuiToolBar* toolbar = nullptr;
    for (wxWindow* child : dialog->FindWindow("about_toolbar_panel")->GetChildren()) {
        // Keeps the first toolbar among the children; later ones do not replace it.
        toolbar = toolbar != nullptr ? toolbar : dynamic_cast<wxAuiToolBar*>(child);
    }
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->GetToolCount(), 2U);
    const int info = toolbar->FindToolByIndex(0)->GetId();
    const int licenses = toolbar->FindToolByIndex(1)->GetId();
    EXPECT_TRUE(toolbar->GetToolToggled(info));
    // Licenses comes first because Info is already toggled; going back to page 0 is then a real
    // change.
    for (const auto& [tool, page] : {std::pair{licenses, 1}, std::pair{info, 0}}) {
        toolbar->ToggleTool(tool, true);
        // ToggleTool only changes the tool's state and sends no event, so the menu event of a
        // click is sent by hand. It is handled before ProcessWindowEvent returns, so the page can
        // be checked at once.
        wxCommandEvent press(wxEVT_MENU, tool);
        toolbar->ProcessWindowEvent(press);
        EXPECT_EQ(book->GetSelection(), page);
    }

    auto* licenceText = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("about_license_text"));
    ASSERT_NE(licenceText, nullptr);
    EXPECT_EQ(licenceText->GetValue(), AboutDialog::GetLicenseText("licenses-gui.txt") + "\n\n\n" +
                                           AboutDialog::GetLicenseText("licenses-sdk.txt"));

    dialog->Show();
    wxCommandEvent close(wxEVT_BUTTON, XRCID("about_dialog_close"));
    dialog->ProcessWindowEvent(close);
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(AboutDialogTest, AStoredDocumentIsReadBackAndAnUnreadableOneIsDropped)
{
    settings.autoUpdate = false;
    // A lone brace is not valid JSON, so the dialog must start as if nothing were stored.
    settings.updateInformation = "{";
    dialog = Make();
    EXPECT_FALSE(dialog->HasUpdateFile());
    dialog.reset();
    settings.updateInformation = R"({"firmware":[],"software":[{"name":"TavorinStudio","url":"u","version":"9.9.9"}]})";
    dialog = Make();
    EXPECT_TRUE(dialog->HasUpdateFile());
}

TEST_F(AboutDialogTest, FirmwareAdviceNamesTheNodeAndTheOfferedVersion)
{
    settings.autoUpdate = false;
    dialog = Make();
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(10), tavorin::ServiceRevisionTypeID(1));
    version.firmwareID = 1;
    version.version.major = 1;
    version.version.minor = 2;
    version.version.patch = 3;
    const tavorin::DeviceInfo node(0x105, tavorin::DEVICE_CONNECTION_UNKNOWN, version, tavorin::ServiceResponseGetSerialNr());
    // No document has been parsed yet, so there is nothing to compare the node with.
    EXPECT_EQ(dialog->CheckFirmwareUpdate(node), "");
    // The entry has the node's hardware type 10 and firmware ID 1, and 1.2.4 is newer than the
    // node's 1.2.3.
    dialog->ParseUpdateFile(R"({"firmware":[{"hwID":10,"hwRev":6,"fwID":1,"fwVersion":"1.2.4"}]})");
    EXPECT_TRUE(dialog->CheckFirmwareUpdate(node).EndsWith(": v1.2.4")) << dialog->CheckFirmwareUpdate(node);

    // Manual: nothing newer, the node's port open → the firmware box.
    frame->CacheDeviceInfo("ttyS0", node);
    frame->AddKnownNode("ttyS0", 0x105);
    frame->AddKnownNode("log:x", 0x105);
    settings.portStates["ttyS0"] = PortState(2);
    dialog->CheckForUpdates(false);  // no server: the request fails
    ASSERT_TRUE(PumpUntil([&] { return !dialog->RequestRunning(); }));
    // Drops any box of the failed request, so that the count below covers AnalyzeUpdates alone.
    // The document parsed earlier survives the failure and supplies the advice.
    boxes.clear();
    dialog->AnalyzeUpdates();
    ASSERT_EQ(boxes.size(), 1U);
    // One line: the replayed file's node gets none.
    EXPECT_TRUE(boxes[0].text.StartsWith("Firmware updates available\n\n"));
    EXPECT_TRUE(boxes[0].text.EndsWith(" (Tavorin DAQ Node): v1.2.4\n\nVisit download site?")) << boxes[0].text;
    // Two line breaks follow the heading and two precede the question, which makes 4; a line for a
    // second node would make it 5.
    EXPECT_EQ(boxes[0].text.Freq('\n'), 4) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Update");
}

TEST_F(AboutDialogTest, AManualCheckAsksTheServerAndAnswersFromItsDocument)
{
    settings.autoUpdate = false;
    tavorin::test::LocalUpdateServer server(200, R"({"software":[{"name":"TavorinStudio","version":"99.0"}]})");
    setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
    setenv("TAVORIN_UPDATE_CA", server.CaFile().c_str(), 1);
    dialog = Make();
    answer = wxNO;
    dialog->CheckForUpdates(false);
    // The first request is still running, so this call only logs the warning; the server must see
    // a single request.
    dialog->CheckForUpdates(false);
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, "Unable to check for updates."));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    EXPECT_TRUE(server.NothingMore());
    EXPECT_EQ(boxes[0].text, "A software update is available\n\nTavorin Studio: v99.0.0\n\nVisit download site?");
    EXPECT_EQ(boxes[0].style & wxCANCEL, 0);
    // After the answer No the offered version is remembered as one number: 99.0.0 becomes 99 times
    // 1000000.
    EXPECT_EQ(settings.autoUpdateIgnoredVersion, 99000000U);
    // The stored text is written anew from the parsed document: the absent firmware list and url
    // appear empty, while the version stays "99.0" as it was sent.
    EXPECT_EQ(settings.updateInformation,
              R"({"firmware":[],"software":[{"name":"TavorinStudio","url":"","version":"99.0"}]})");
    // A manual check leaves the time of the last automatic one alone.
    EXPECT_EQ(settings.autoUpdateLastCheck_2, 0);
}

TEST_F(AboutDialogTest, CreatingTheDialogChecksAutomaticallyAndAFailureShowsItsBox)
{
    // The body is valid JSON, so it is the status 500 that makes the check fail.
    tavorin::test::LocalUpdateServer server(500, "{}");
    setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
    setenv("TAVORIN_UPDATE_CA", server.CaFile().c_str(), 1);
    settings.autoUpdate = true;
    settings.autoUpdateLastCheck_2 = 0;
    dialog = Make();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    EXPECT_EQ(boxes[0].text, "Unable to check for updates!\nError retrieving data.");
    // The failed check is not recorded as done.
    EXPECT_EQ(settings.autoUpdateLastCheck_2, 0);
}

TEST_F(AboutDialogTest, DestroyingTheDialogDuringARequestCancelsIt)
{
    settings.autoUpdate = false;
    tavorin::test::LocalUpdateServer server(0, "{}");
    setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
    setenv("TAVORIN_UPDATE_CA", server.CaFile().c_str(), 1);
    dialog = Make();
    dialog->CheckForUpdates(false);
    // Waiting for the request line makes sure that the request has reached the server before the
    // dialog is destroyed.
    ASSERT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    dialog.reset();
    EXPECT_TRUE(boxes.empty());
}

}  // namespace
