/*
 * Drives the about dialog through its pages, its stored update document, the firmware advice and
 * the manual and automatic update checks. The fixture puts a recorder in place of the message
 * boxes, so a test reads what would have been shown from one list and sets the reply beforehand.
 * Creating the dialog can itself start a check, so the settings and the server's environment
 * variables have to be in place before it is made. Requests finish while events are pumped, which
 * is why tests wait for a box or for the request's end before they look at the settings. Two
 * helper classes swap in a fake browser and a damaged layout and put the original state back when
 * they go out of scope.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include <wx/aui/auibar.h>
#include <wx/bookctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "data/DeviceInfo.h"
#include "support/LogCapture.h"
#include "wx/app/AboutDialog.h"
#include "wx/app/LocalUpdateServer.h"
#include "wx/app/MessageBox.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainFrameFixture.h"

namespace {

using studio::test::PumpUntil;

// One message box as the handler got it. The style is kept because its cancel bit tells an
// automatic offer from a manual one.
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
        // The base class may leave no frame; the dialog needs one as its parent, so nothing more
        // is prepared then.
        if (frame == nullptr) {
            return;
        }
        // The dialog's windows come from this layout, so it has to be loaded before Make is
        // called.
        wxXmlResource::Get()->Load(studio::test::SourcePath("/resources/AboutDialog.xrc"));
        // The handler holds a pointer to the fixture, so it must be taken out again before the
        // fixture ends. The one it replaces is kept for that.
        m_previous = SetMessageHandler([this](const wxString& text, const wxString& caption, long style, wxWindow*) {
            boxes.push_back({text, caption, style});
            return answer;
        });
    }
    void TearDown() override
    {
        // The frame is the dialog's parent, and a wxWidgets parent deletes its children. The
        // dialog owned here therefore has to go before the frame does, and while the recording
        // handler is still in place.
        dialog.reset();
        SetMessageHandler(m_previous);
        // Environment variables belong to the whole process and would send a later test's check to
        // a server that is gone.
        unsetenv("TAVORIN_UPDATE_URL");
        unsetenv("TAVORIN_UPDATE_CA");
        MainFrame::TearDown();
    }
    std::unique_ptr<AboutDialog> Make()
    {
        auto made = std::make_unique<AboutDialog>(frame);
        // Fixes the time at 1800000000, against which the tests set their last checks. The clock
        // is set after construction, which is early enough because an automatic check is only
        // queued there and runs once events are pumped.
        made->SetClock([] { return std::int64_t{1'800'000'000}; });
        return made;
    }
    // Pumps events until a log line has exactly this level and this whole text, and gives false
    // when the wait runs out.
    bool Logged(LogLevels level, const wxString& text)
    {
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
    // Read each time a box comes up, so a test can change it after the dialog was made.
    int answer = wxNO;
    std::unique_ptr<AboutDialog> dialog;

private:
    MessageHandler m_previous;
};

TEST_F(AboutDialogTest, ShowsVersionNoticeAndSwitchesPagesByTheToolbar)
{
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
    // The toolbar is found by its type among the panel's children, and the first one met is kept.
    for (wxWindow* child : dialog->FindWindow("about_toolbar_panel")->GetChildren()) {
        toolbar = toolbar != nullptr ? toolbar : dynamic_cast<wxAuiToolBar*>(child);
    }
    ASSERT_NE(toolbar, nullptr);
    ASSERT_EQ(toolbar->GetToolCount(), 2U);
    const int info = toolbar->FindToolByIndex(0)->GetId();
    const int licenses = toolbar->FindToolByIndex(1)->GetId();
    EXPECT_TRUE(toolbar->GetToolToggled(info));
    // The licenses tool is pressed first because the info tool is already on at the start;
    // pressing that one first would show no change of page.
    for (const auto& [tool, page] : {std::pair{licenses, 1}, std::pair{info, 0}}) {
        // ToggleTool only sets the button's state and sends no event, so the press is sent
        // separately.
        toolbar->ToggleTool(tool, true);
        wxCommandEvent press(wxEVT_MENU, tool);
        toolbar->ProcessWindowEvent(press);
        EXPECT_EQ(book->GetSelection(), page);
    }

    auto* licenceText = dynamic_cast<wxTextCtrl*>(dialog->FindWindow("about_license_text"));
    ASSERT_NE(licenceText, nullptr);
    // The page holds both license texts in this order with two empty lines between them.
    EXPECT_EQ(licenceText->GetValue(), AboutDialog::GetLicenseText("licenses-gui.txt") + "\n\n\n" +
                                           AboutDialog::GetLicenseText("licenses-sdk.txt"));

    dialog->Show();
    // The press is sent to the dialog itself under the button's ID. The fixture still owns the
    // dialog afterwards, so it can be asked whether it is shown.
    wxCommandEvent close(wxEVT_BUTTON, XRCID("about_dialog_close"));
    dialog->ProcessWindowEvent(close);
    EXPECT_FALSE(dialog->IsShown());
}

TEST_F(AboutDialogTest, AStoredDocumentIsReadBackAndAnUnreadableOneIsDropped)
{
    settings.autoUpdate = false;
    // A lone brace is JSON cut short: the dialog must come up all the same, just without a
    // document.
    settings.updateInformation = "{";
    dialog = Make();
    EXPECT_FALSE(dialog->HasUpdateFile());
    // The stored text is read while the dialog is made, so the second text needs a new dialog.
    dialog.reset();
    settings.updateInformation = R"({"firmware":[],"software":[{"name":"TavorinStudio","url":"u","version":"9.9.9"}]})";
    dialog = Make();
    EXPECT_TRUE(dialog->HasUpdateFile());
}

TEST_F(AboutDialogTest, FirmwareAdviceNamesTheNodeAndTheOfferedVersion)
{
    settings.autoUpdate = false;
    dialog = Make();
    // The node has hardware type 10, revision 1 and firmware 1.2.3. The entry below names revision
    // 6 and still applies to it, so only the patch number, 4 against 3, makes the offer.
    tavorin::ServiceResponseGetVersion version(tavorin::ServiceHardwareTypeID(10), tavorin::ServiceRevisionTypeID(1));
    version.firmwareID = 1;
    version.version.major = 1;
    version.version.minor = 2;
    version.version.patch = 3;
    const tavorin::DeviceInfo node(0x105, tavorin::DEVICE_CONNECTION_UNKNOWN, version, tavorin::ServiceResponseGetSerialNr());
    // Without a document there is nothing to compare with, and the advice is an empty string.
    EXPECT_EQ(dialog->CheckFirmwareUpdate(node), "");
    dialog->ParseUpdateFile(R"({"firmware":[{"hwID":10,"hwRev":6,"fwID":1,"fwVersion":"1.2.4"}]})");
    EXPECT_TRUE(dialog->CheckFirmwareUpdate(node).EndsWith(": v1.2.4")) << dialog->CheckFirmwareUpdate(node);

    // Manual: nothing newer, the node's port open → the firmware box.
    frame->CacheDeviceInfo("ttyS0", node);
    frame->AddKnownNode("ttyS0", 0x105);
    // The same address is known under a log file's name too, so a lookup by address alone would
    // list the node twice.
    frame->AddKnownNode("log:x", 0x105);
    settings.portStates["ttyS0"] = PortState(2);
    // Run for its manual mode, which the direct call of AnalyzeUpdates then works under. Any box
    // its failure brought is cleared before the one under test.
    dialog->CheckForUpdates(false);  // no server: the request fails
    ASSERT_TRUE(PumpUntil([&] { return !dialog->RequestRunning(); }));
    boxes.clear();
    dialog->AnalyzeUpdates();
    ASSERT_EQ(boxes.size(), 1U);
    // One line: the replayed file's node gets none.
    EXPECT_TRUE(boxes[0].text.StartsWith("Firmware updates available\n\n"));
    EXPECT_TRUE(boxes[0].text.EndsWith(" (Tavorin DAQ Node): v1.2.4\n\nVisit download site?")) << boxes[0].text;
    // Two line breaks follow the heading and two precede the question, which makes four; a second
    // node's line would add a fifth.
    EXPECT_EQ(boxes[0].text.Freq('\n'), 4) << boxes[0].text;
    EXPECT_EQ(boxes[0].caption, "Update");
}

TEST_F(AboutDialogTest, AManualCheckAsksTheServerAndAnswersFromItsDocument)
{
    settings.autoUpdate = false;
    // The document leaves out the firmware list and the url, so that the stored text further down
    // shows how gaps are filled.
    tavorin::test::LocalUpdateServer server(200, R"({"software":[{"name":"TavorinStudio","version":"99.0"}]})");
    setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
    setenv("TAVORIN_UPDATE_CA", server.CaFile().c_str(), 1);
    dialog = Make();
    answer = wxNO;
    dialog->CheckForUpdates(false);
    // The second call comes while the first request is still running. It must be turned down with
    // the warning, and the server must see one request only.
    dialog->CheckForUpdates(false);
    EXPECT_TRUE(Logged(LOGLEVEL_WARNING, "Unable to check for updates."));
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    EXPECT_TRUE(server.NothingMore());
    EXPECT_EQ(boxes[0].text, "A software update is available\n\nTavorin Studio: v99.0.0\n\nVisit download site?");
    // A manual check offers no cancel button, unlike the automatic offer.
    EXPECT_EQ(boxes[0].style & wxCANCEL, 0);
    // The version 99.0 is read as 99.0.0 and kept as one number, 99 times 1000000.
    EXPECT_EQ(settings.autoUpdateIgnoredVersion, 99000000U);
    // What is stored is written anew from the parsed document, not copied from the reply: the
    // missing list appears as empty and the missing url as an empty text.
    EXPECT_EQ(settings.updateInformation,
              R"({"firmware":[],"software":[{"name":"TavorinStudio","url":"","version":"99.0"}]})");
    // A manual check leaves the time of the last check alone, so it does not put off the next
    // automatic one.
    EXPECT_EQ(settings.autoUpdateLastCheck_2, 0);
}

TEST_F(AboutDialogTest, CreatingTheDialogChecksAutomaticallyAndAFailureShowsItsBox)
{
    tavorin::test::LocalUpdateServer server(500, "{}");
    setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
    setenv("TAVORIN_UPDATE_CA", server.CaFile().c_str(), 1);
    settings.autoUpdate = true;
    // A last check at 0 lies far more than seven days before the fixed clock, so the check is due
    // at once.
    settings.autoUpdateLastCheck_2 = 0;
    dialog = Make();
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    EXPECT_EQ(boxes[0].text, "Unable to check for updates!\nError retrieving data.");
    // The failure is not entered as a check, so the next automatic one stays due.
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

// The check's end that comes after the user quit, the main window already
// hidden, asks nothing: nobody would find that box, and the program's
// process would wait on it instead of ending.
TEST_F(AboutDialogTest, AnOutcomeAfterTheProgramQuitsShowsNoBox)
{
    settings.autoUpdate = false;
    // The stored document offers a newer version, so AnalyzeUpdates would have something to ask
    // about if the program were not quitting.
    settings.updateInformation = R"({"software":[{"name":"TavorinStudio","version":"99.0"}]})";
    dialog = Make();
    frame->SetQuiting();
    // Both ways to a box are called directly, the failed request and the offer, so the test needs
    // no server and no waiting.
    dialog->OnWebRequestState(UpdateRequest::State::Failed, "");
    dialog->AnalyzeUpdates();
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(dialog->RequestRunning());
}

}  // namespace

namespace {

// A fake browser first on PATH that writes the address it was given.
class FakeBrowser {
public:
    // A missing PATH is kept as an empty string, since a std::string must not be built from a null
    // pointer.
    FakeBrowser() : m_previousPath(std::getenv("PATH") != nullptr ? std::getenv("PATH") : "")
    {
        const std::string dir = m_dir.Path().string();
        const std::string script = dir + "/xdg-open";
        // The script writes the address without a line break, so the file can be compared as it
        // is. The stream is a temporary and closes at the end of the statement; Linux refuses to
        // run a file still open for writing.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > '" << dir << "/opened'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (dir + ":" + m_previousPath).c_str(), 1);
    }
    ~FakeBrowser() { setenv("PATH", m_previousPath.c_str(), 1); }
    // Gives an empty string as long as the script has not run, because reading from the missing
    // file yields nothing; tests can therefore poll it.
    std::string Opened() const
    {
        std::ifstream file(m_dir.Path() / "opened");
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    tavorin::test::TempDir m_dir;
    std::string m_previousPath;
};

TEST_F(AboutDialogTest, TheAnswerToAnAutomaticOfferIsRemembered)
{
    settings.autoUpdate = false;
    struct Case {
        int answer;
        bool opened;
        std::uint32_t ignored;
    };
    // Yes and no both settle the offer and store 99000000 as the ignored version. Cancel leaves 0,
    // so the same version can be offered again.
    for (const Case& test : {Case{wxYES, true, 99000000U}, Case{wxNO, false, 99000000U}, Case{wxCANCEL, false, 0U}}) {
        // A new browser for each case brings a new directory, so an address opened in an earlier
        // case cannot be seen here.
        FakeBrowser browser;
        dialog = Make();
        settings.autoUpdateIgnoredVersion = 0;
        boxes.clear();
        answer = test.answer;
        dialog->CheckForUpdates(true);  // due: the last check is 0; no server, so it fails
        ASSERT_TRUE(PumpUntil([&] { return !dialog->RequestRunning(); }));
        boxes.clear();
        dialog->ParseUpdateFile(R"({"software":[{"name":"TavorinStudio","version":"99.0"}]})");
        // The box is waited for rather than expected at once, so the test holds even if the offer
        // comes up only while events are pumped.
        ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); })) << test.answer;
        EXPECT_NE(boxes[0].style & wxCANCEL, 0) << test.answer;
        EXPECT_EQ(settings.autoUpdateIgnoredVersion, test.ignored) << test.answer;
        // The time of the check is entered when a document has been read, whatever the reply to
        // the offer was.
        EXPECT_EQ(settings.autoUpdateLastCheck_2, 1'800'000'000) << test.answer;
        if (test.opened) {
            // The browser runs as a process of its own, so its file may appear some time after the
            // box was answered.
            EXPECT_TRUE(PumpUntil([&] { return !browser.Opened().empty(); }));
            EXPECT_EQ(browser.Opened(), AboutDialog::DownloadAddress().ToStdString());
        }
        // The offer has just set the last check to the clock's time; without going back to 0 the
        // next case's automatic check would not be due.
        settings.autoUpdateLastCheck_2 = 0;
        dialog.reset();
    }
}

TEST_F(AboutDialogTest, AnAutomaticCheckRunsOnceInSevenDays)
{
    tavorin::test::LocalUpdateServer server(500, "{}");
    setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
    setenv("TAVORIN_UPDATE_CA", server.CaFile().c_str(), 1);
    settings.autoUpdate = false;
    dialog = Make();
    // Seven days are 604800 seconds. The first value is one second short of that, the second lies
    // one second in the future; neither may start a request.
    for (const std::int64_t lastCheck : {1'800'000'000 - 604799, 1'800'000'001}) {
        settings.autoUpdateLastCheck_2 = lastCheck;
        dialog->CheckForUpdates(true);
        EXPECT_FALSE(dialog->RequestRunning()) << lastCheck;
    }
    // Exactly 604800 seconds ago counts as due, so the limit itself belongs to the permitted side.
    settings.autoUpdateLastCheck_2 = 1'800'000'000 - 604800;
    dialog->CheckForUpdates(true);
    EXPECT_TRUE(dialog->RequestRunning());
    ASSERT_TRUE(PumpUntil([&] { return !boxes.empty(); }));
    EXPECT_EQ(server.ReadLine(), "GET /checkforupdate2 0");
    EXPECT_TRUE(server.NothingMore());
}

// The dialog's layout with one object renamed away.
class LayoutWithout {
public:
    // The name must occur in the layout file in just this form: if it is not found, replace throws
    // std::out_of_range. Only the first occurrence is renamed, and the layout stays well formed.
    explicit LayoutWithout(const std::string& name)
    {
        std::ifstream original(studio::test::SourcePath("/resources/AboutDialog.xrc"));
        std::string text((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
        const std::string quoted = "name=\"" + name + "\"";
        text.replace(text.find(quoted), quoted.size(), "name=\"gone\"");
        m_path = (m_dir.Path() / "AboutDialog.xrc").string();
        std::ofstream(m_path) << text;
        // The fixture loads the original in each SetUp, so several copies may be held. All have to
        // go, or the dialog could still be built from an intact one.
        while (wxXmlResource::Get()->Unload(studio::test::SourcePath("/resources/AboutDialog.xrc"))) {
        }
        wxXmlResource::Get()->Load(m_path);
    }
    // Puts the original back, so later dialogs in the same process find the full layout again.
    ~LayoutWithout()
    {
        wxXmlResource::Get()->Unload(m_path);
        wxXmlResource::Get()->Load(studio::test::SourcePath("/resources/AboutDialog.xrc"));
    }

private:
    tavorin::test::TempDir m_dir;
    std::string m_path;
};

TEST_F(AboutDialogTest, MissingLayoutObjectsAreReportedAndTheirStepsLeftOut)
{
    settings.autoUpdate = true;
    {
        LayoutWithout layout("about_license_text");
        settings.autoUpdate = false;
        dialog = Make();
        EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "AboutDialog: LoadLicense resource unavailable"));
        // Only the license step is left out; the version field is still there.
        EXPECT_NE(dialog->FindWindow("about_version"), nullptr);
        dialog.reset();
    }
    {
        tavorin::test::LocalUpdateServer server(500, "{}");
        setenv("TAVORIN_UPDATE_URL", server.Url().c_str(), 1);
        // Without this object the constructor stops early, and the automatic check must then not
        // be queued even though the setting asks for it.
        LayoutWithout layout("about_bitmap");
        settings.autoUpdate = true;
        dialog = Make();
        EXPECT_TRUE(Logged(LOGLEVEL_DEBUG, "AboutDialog: Constructor resource unavailable"));
        // The dialog's deferred calls run in order: after this marker, a
        // queued automatic check would have started.
        bool marker = false;
        dialog->CallAfter([&marker] { marker = true; });
        ASSERT_TRUE(PumpUntil([&] { return marker; }));
        EXPECT_FALSE(dialog->RequestRunning());
        EXPECT_TRUE(server.NothingMore());
    }
}

}  // namespace

namespace {

TEST_F(AboutDialogTest, UnreadableDocumentsAreLoggedAndTheHeldOneStays)
{
    settings.autoUpdate = false;
    const wxString stored = R"({"firmware":[],"software":[{"name":"TavorinStudio","url":"u","version":"1.0"}]})";
    std::vector<std::string> texts;
    {
        // Captures the log for this block only. The texts are copied out before the capture ends,
        // and the comparisons follow after it.
        tavorin::test::LogCapture capture(0);
        settings.updateInformation = "{";
        dialog = Make();
        EXPECT_FALSE(dialog->HasUpdateFile());
        settings.updateInformation = stored;
        dialog = Make();
        // Valid JSON of the wrong shape: the software entry is a text instead of a list. The
        // document read from the settings just before must survive it.
        dialog->ParseUpdateFile(R"({"software":"x"})");
        texts = capture.Texts();
    }
    ASSERT_EQ(texts.size(), 2U);
    const std::string lead = "Error parsing update info: error=";
    // The parser's own words stand between the two parts and are not compared. A broken stored
    // text is logged inside quotes, a broken new one without them.
    const std::pair<std::string, std::string> expected[] = {{lead, "; updateInfo='{'"},
                                                            {lead, R"(; updateInfo={"software":"x"})"}};
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(texts[i].rfind(expected[i].first, 0), 0U) << texts[i];
        EXPECT_GE(texts[i].size(), expected[i].second.size());
        EXPECT_EQ(texts[i].substr(texts[i].size() - expected[i].second.size()), expected[i].second) << texts[i];
    }
    EXPECT_TRUE(dialog->HasUpdateFile());
    EXPECT_EQ(settings.updateInformation, stored);
}

}  // namespace
