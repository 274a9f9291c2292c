// The flash upload dialog on the scripted library, connection "COM1" open
// with node 5: its controls' states, the 8.3 rule, starting and stopping,
// the file chooser, the progress texts and a layout without its gauge.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/gauge.h>
#include <wx/textctrl.h>

#include "support/TempDir.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/NodeCommandsFixture.h"
#include "wx/transfers/UploadDialog.h"

namespace studio::test {
namespace {

// Presses the upload dialog's buttons and feeds it progress reports against a scripted library,
// then compares the calls the library recorded, the new log lines and the states of the controls.
// Open() comes first in nearly every test: it puts the names into the settings, builds the window,
// picks node 5 and discards what the setup logged and called. The helpers read the dialog pointer,
// which is null until then, so the test that builds its own dialog does without them. What the
// library answers, and which transfers it reports as active, is set by the tests through its
// fields, and an upload once started counts as pending until activeUploads is cleared.
class UploadDialogTest : public NodeCommandsTest {
protected:
    static constexpr const char* kUploadPort = "COM1";

    UploadDialog& Open()
    {
        // Both names must be in the settings before the window is made, because the dialog fills
        // its two text fields from them.
        settings.uploadFlashfile = "DATA.BIN";
        settings.uploadSourcefile = Source();
        Make(2);
        Select(kUploadPort);
        dialog = frame->GetUploadDialog(true).get();
        // Fills the node choice, which PickNode then searches.
        dialog->UpdateNodeID(-1);
        EXPECT_TRUE(PickNode(5));
        // From here on a test sees its own log lines and library calls, not those of the setup.
        MarkLog();
        library->calls.clear();
        return *dialog;
    }
    // Relies on the choice listing the nodes in the order of GetNodeIDs, so an index in one is a
    // row in the other. SetSelection sends no event, so code bound to a choice by the user does
    // not run. Returns false and leaves the selection alone when the node is not listed.
    bool PickNode(unsigned node) const
    {
        const std::vector<unsigned>& ids = dialog->GetNodeIDs();
        for (std::size_t index = 0; index < ids.size(); ++index) {
            if (ids[index] == node) {
                Get<wxChoice>("flash_upload_node").SetSelection(static_cast<int>(index));
                return true;
            }
        }
        return false;
    }
    template <class Control>
    Control& Get(const char* name) const
    {
        // The cast gives null both for an unknown name and for a control of another type, and the
        // expectation below reports either under the control's name.
        auto* control = dynamic_cast<Control*>(dialog->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }
    // ChangeValue, unlike SetValue, sends no text event, so the dialog learns of the new text when
    // it next reads the field.
    void Type(const char* field, const wxString& text) const { Get<wxTextCtrl>(field).ChangeValue(text); }
    // A path alone: Open() does not create the file, and the tests that start uploads here do
    // without one because the library is scripted.
    wxString Source() const { return wxString(folder.Path().string()) + "/data.bin"; }
    // Matches the start of the recorded call text, so "Upload" would catch starts and stops alike,
    // while "UploadFlashStart" keeps just the starts.
    std::vector<wxString> LibraryCalls(const wxString& prefix) const
    {
        std::vector<wxString> kept;
        for (const wxString& call : library->calls) {
            if (call.StartsWith(prefix)) {
                kept.push_back(call);
            }
        }
        return kept;
    }
    // Enabled: node choice, name, file button, start, stop.
    std::vector<bool> Enabled() const
    {
        return {Get<wxChoice>("flash_upload_node").IsEnabled(), Get<wxTextCtrl>("flash_upload_flashname").IsEnabled(),
                Get<wxButton>("flash_upload_file_button").IsEnabled(), Get<wxButton>("flash_upload_start").IsEnabled(),
                Get<wxButton>("flash_upload_stop").IsEnabled()};
    }

    tavorin::test::TempDir folder;
    // Set by Open() from the pointer the frame hands out; the fixture does not delete it.
    UploadDialog* dialog = nullptr;
};

TEST_F(UploadDialogTest, ConstructionShowsTheLastNamesAndAnEmptyGauge)
{
    Open();
    EXPECT_EQ(Get<wxTextCtrl>("flash_upload_flashname").GetValue(), "DATA.BIN");
    EXPECT_EQ(Get<wxTextCtrl>("flash_upload_file_source").GetValue(), Source());
    EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetValue(), 0);
    // A range of 100 lets a reported percentage be used as the gauge value unchanged.
    EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetRange(), 100);
}

TEST_F(UploadDialogTest, WithoutItsGaugeTheDialogBindsNothing)
{
    Make(2);
    Select(kUploadPort);
    MarkLog();
    tavorin::test::TempDir copy;
    // Declared outside the lambda so that the dialog outlives the call that swaps the layout, and
    // its buttons can still be pressed afterwards.
    std::shared_ptr<UploadDialog> bare;
    WithLayoutWithout(
        "flash_upload_progress", copy.Path().string(), [&] { bare = std::make_shared<UploadDialog>(frame); },
        "TavorinStudioExpert.xrc");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_DEBUG, "UploadDialog: Constructor resource unavailable"}}));
    ASSERT_NE(bare->FindWindow("flash_upload_start"), nullptr);
    PressButton(bare.get(), "flash_upload_start");
    PressButton(bare.get(), "flash_upload_stop");
    // The short prefix covers both presses: neither a start nor a stop reached the library.
    EXPECT_TRUE(LibraryCalls("Upload").empty());
    bare->Destroy();
}

TEST_F(UploadDialogTest, ControlsFollowTheConnectionTheNodeAndTheActiveUpload)
{
    Open();
    dialog->UpdateGUI();
    EXPECT_EQ(Enabled(), (std::vector<bool>{true, true, true, true, false}));

    // The active file is not the one named in the field, which shows that an upload of another
    // name on the node locks the inputs too and leaves Stop as the one enabled control.
    library->activeUploads[{L"COM1", 5u}] = {L"A.TXT"};
    dialog->UpdateGUI();
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, false, false, false, true}));

    library->activeUploads.clear();
    frame->GetConfig().portStates["COM1"] = PORT_CLOSED_BY_USER;
    dialog->UpdateGUI();
    // A closed port disables the node choice but not Start.
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, true, false}));

    // The port is opened again first, so that the disabled choice below can come from the emptied
    // list alone.
    frame->GetConfig().portStates["COM1"] = PORT_OPEN;
    Get<wxChoice>("flash_upload_node").Clear();
    dialog->UpdateGUI();
    EXPECT_EQ(Enabled(), (std::vector<bool>{false, true, true, true, false}));
}

TEST_F(UploadDialogTest, OnlyShortNamesStart)
{
    Open();
    // Up to eight characters, a dot and up to three more pass; ".TXT" and "ABC." show that either
    // side of the dot may be empty.
    const char* const passing[] = {"ABCDEF.TXT", "ABCDEFGH.TXT", "A.B", ".TXT", "ABC."};
    for (const char* name : passing) {
        // The previous name's upload would still be pending on node 5 and would keep this one from
        // starting.
        library->activeUploads.clear();
        Type("flash_upload_flashname", name);
        PressButton(dialog, "flash_upload_start");
        EXPECT_EQ(frame->GetConfig().uploadFlashfile, name);
    }
    EXPECT_EQ(LibraryCalls("UploadFlashStart").size(), std::size(passing));
    EXPECT_TRUE(NewLines().empty());

    library->activeUploads.clear();
    // A marker value: if a refused name were written to the settings, it would replace this one.
    frame->GetConfig().uploadFlashfile = "KEPT.BIN";
    // In order: nine characters without a dot, nine before the dot, four after it, two dots, a
    // space, a letter outside ASCII and a control character.
    const wxString refused[] = {"ABCDEFGHI", "ABCDEFGHI.TXT", "A.BCDE", "A.B.C", "A B",
                                wxString::FromUTF8("\xC3\x84.TXT"), wxString("A\x01.TXT")};
    for (const wxString& name : refused) {
        MarkLog();
        library->calls.clear();
        Type("flash_upload_flashname", name);
        PressButton(dialog, "flash_upload_start");
        EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, "Invalid flash name, use 8.3 (short name) format."}}))
            << name;
        EXPECT_TRUE(LibraryCalls("UploadFlashStart").empty()) << name;
        EXPECT_EQ(frame->GetConfig().uploadFlashfile, "KEPT.BIN") << name;
    }
}

TEST_F(UploadDialogTest, StartHandsNameAndFileToTheLibraryOncePerNode)
{
    Open();
    // A value other than zero, so that the reset by the start can be seen.
    Get<wxGauge>("flash_upload_progress").SetValue(30);
    // Emptied so that the name found after the press must have come from the text field.
    frame->GetConfig().uploadFlashfile.clear();
    PressButton(dialog, "flash_upload_start");
    EXPECT_EQ(frame->GetConfig().uploadFlashfile, "DATA.BIN");
    EXPECT_EQ(frame->GetConfig().uploadSourcefile, Source());
    EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetValue(), 0);
    const wxString started = "UploadFlashStart(\"COM1\", 5, \"DATA.BIN\", \"" + Source() + "\")";
    EXPECT_EQ(LibraryCalls("UploadFlashStart"), std::vector<wxString>{started});
    EXPECT_TRUE(NewLines().empty());

    // Pending on node 5 already.
    PressButton(dialog, "flash_upload_start");
    EXPECT_EQ(LibraryCalls("UploadFlashStart").size(), 1u);

    // A pending upload blocks its own node and no other: node 6 is made known, the choice is
    // refilled to list it, and its start goes through as the second call.
    Know(kUploadPort, 6);
    dialog->UpdateNodeID(-1);
    ASSERT_TRUE(PickNode(6));
    PressButton(dialog, "flash_upload_start");
    EXPECT_EQ(LibraryCalls("UploadFlashStart").size(), 2u);

    library->calls.clear();
    for (const char* field : {"flash_upload_flashname", "flash_upload_file_source"}) {
        const wxString kept = Get<wxTextCtrl>(field).GetValue();
        Type(field, "");
        PressButton(dialog, "flash_upload_start");
        Type(field, kept);
    }
    EXPECT_TRUE(LibraryCalls("UploadFlashStart").empty());
}

TEST_F(UploadDialogTest, ARefusedStartIsLoggedWithTheSettingsWritten)
{
    Open();
    library->uploadStartResult = false;
    Type("flash_upload_flashname", "NEW.BIN");
    PressButton(dialog, "flash_upload_start");
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, "Error starting upload of 'NEW.BIN' on Node 5."}}));
    // The settings are written even though the library refused, so the name typed is kept.
    EXPECT_EQ(frame->GetConfig().uploadFlashfile, "NEW.BIN");

    // The library's reason, when it gives one, is in the line.
    library->transferRefusal =
        L"the node's firmware is being updated; start the transfer again once the update has ended";
    MarkLog();
    PressButton(dialog, "flash_upload_start");
    // The reason follows a colon, and the full stop at the end is added to it, as the library's
    // text has none.
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, "Error starting upload of 'NEW.BIN' on Node 5: the node's firmware "
                                                  "is being updated; start the transfer again once the update has "
                                                  "ended."}}));
}

TEST_F(UploadDialogTest, AStartRefusedForADownloadOfTheNameSaysSo)
{
    Open();
    library->uploadStartResult = false;
    // The typed name stands second in the list, so comparing with the first download alone would
    // not find it.
    library->activeDownloads[{L"COM1", 5}] = {L"OTHER.LOG", L"NEW.BIN"};
    Type("flash_upload_flashname", "NEW.BIN");
    PressButton(dialog, "flash_upload_start");
    EXPECT_EQ(NewLines(),
              (Lines{{LOGLEVEL_ERROR, "Error starting upload of 'NEW.BIN' on Node 5: that name is being downloaded."}}));
}

TEST_F(UploadDialogTest, StopActsOnTheLastNameStarted)
{
    Open();
    PressButton(dialog, "flash_upload_start");
    // The field now differs from the upload under way; Stop must still name DATA.BIN, the file
    // that was started.
    Type("flash_upload_flashname", "OTHER.BIN");
    PressButton(dialog, "flash_upload_stop");
    EXPECT_EQ(LibraryCalls("UploadFlashStop"), std::vector<wxString>{"UploadFlashStop(\"COM1\", 5, \"DATA.BIN\")"});
    EXPECT_TRUE(NewLines().empty());

    library->uploadStopResult = false;
    PressButton(dialog, "flash_upload_stop");
    // The remembered name outlasts the first stop, so the failed second one is logged for DATA.BIN
    // as well.
    EXPECT_EQ(NewLines(), (Lines{{LOGLEVEL_ERROR, "Error stopping upload of 'DATA.BIN' on Node 5."}}));
}

TEST_F(UploadDialogTest, TheFileButtonOffersTheFieldsFileAndTakesTheChosenOne)
{
    Open();
    std::ofstream(Source().ToStdString()) << "x";
    const wxString chosen = wxString(folder.Path().string()) + "/b.bin";
    std::ofstream(chosen.ToStdString()) << "y";
    // The empty answer stands for a cancelled chooser, which must leave the setting and the field
    // as they were.
    for (const wxString& answer : {wxString(), chosen}) {
        FileChooserOffer offer;
        {
            // The answer is lined up before the press because the chooser is modal and would
            // otherwise wait for a user.
            ModalAnswers answers;
            answers.Expect(FileChooserAnswer(answer, &offer));
            PressButton(dialog, "flash_upload_file_button");
        }
        EXPECT_EQ(offer.title, "Open file...");
        EXPECT_EQ(offer.wildcard, "All Files (*.*)|*.*");
        EXPECT_EQ(offer.directory, wxString(folder.Path().string()));
        EXPECT_EQ(offer.fileName, "data.bin");
        const wxString expected = answer.empty() ? Source() : chosen;
        EXPECT_EQ(frame->GetConfig().uploadSourcefile, expected);
        EXPECT_EQ(Get<wxTextCtrl>("flash_upload_file_source").GetValue(), expected);
        Type("flash_upload_file_source", Source());
    }
}

TEST_F(UploadDialogTest, ProgressTextsMoveTheGaugeAndLogTheirState)
{
    Open();
    struct Case {
        const char* text;
        int percent;
        Lines lines;
        // The value expected after the report. The cases run on one dialog, so it can carry over
        // from the case before: -1 leaves the gauge alone, which is why "Aborted." still shows 100
        // and "Stopped." the 10 of the write error.
        int gauge;
    };
    const std::string file = Source().ToStdString();
    const std::vector<Case> cases{
        {"Starting...", 0, {{LOGLEVEL_INFO, "Uploading 'DATA.BIN' to Node 5 from '" + file + "'..."}}, 0},
        {"Uploading...", 40, {}, 40},
        {"Finished.", 100, {{LOGLEVEL_INFO, "Uploading 'DATA.BIN' to Node 5 from '" + file + "' finished."}}, 100},
        {"Aborted.", -1, {{LOGLEVEL_ERROR, "Uploading 'DATA.BIN' to Node 5 aborted."}}, 100},
        {"Error writing", 10, {{LOGLEVEL_ERROR, "Error uploading 'DATA.BIN' to Node 5: Error writing"}}, 10},
        {"Stopped.", -1, {{LOGLEVEL_INFO, "Uploading 'DATA.BIN' to Node 5 stopped."}}, 10},
        {"A partial copy of 4066 bytes is left on the node.", -1,
         {{LOGLEVEL_WARNING, "Uploading 'DATA.BIN' to Node 5: A partial copy of 4066 bytes is left on the node."}},
         10},
    };
    for (const Case& test : cases) {
        MarkLog();
        // A report is the flash name, the state and the local file, joined by colons.
        dialog->OnProgressUpdate(kUploadPort, 5, test.percent, "DATA.BIN:" + wxString(test.text) + ":" + Source());
        EXPECT_EQ(NewLines(), test.lines) << test.text;
        EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetValue(), test.gauge) << test.text;
    }

    Get<wxGauge>("flash_upload_progress").SetValue(7);
    MarkLog();
    // With nothing after the last colon the report is dropped whole: no line is logged and the
    // gauge stays at 7.
    dialog->OnProgressUpdate(kUploadPort, 5, 100, "DATA.BIN:Finished.:");
    EXPECT_TRUE(NewLines().empty());
    EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetValue(), 7);

    // Without a second colon the remaining text serves as both state and file, hence "from
    // 'Finished.'" in the line.
    dialog->OnProgressUpdate(kUploadPort, 5, 100, "DATA.BIN:Finished.");
    EXPECT_EQ(NewLines(),
              (Lines{{LOGLEVEL_INFO, "Uploading 'DATA.BIN' to Node 5 from 'Finished.' finished."}}));
    EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetValue(), 100);

    // A figure off the scale is held at its end.
    dialog->OnProgressUpdate(kUploadPort, 5, 250, "DATA.BIN:Uploading...:x");
    EXPECT_EQ(Get<wxGauge>("flash_upload_progress").GetValue(), 100);
}

TEST_F(UploadDialogTest, TheEndOfAStoppedUploadIsNoError)
{
    Open();
    const auto report = [&](unsigned node, const wxString& text) {
        dialog->OnProgressUpdate(kUploadPort, node, -1, "DATA.BIN:" + text + ":" + Source());
    };
    const Lines aborted{{LOGLEVEL_ERROR, "Uploading 'DATA.BIN' to Node 5 aborted."}};
    report(5, "Stopped.");
    MarkLog();
    // A stopped upload also reports its abort; that one abort is swallowed, since the stop has
    // already been logged.
    report(5, "Aborted.");
    EXPECT_TRUE(NewLines().empty());
    // The stop was that upload's alone: the next end that nobody asked for is an error again.
    report(5, "Aborted.");
    EXPECT_EQ(NewLines(), aborted);
    report(5, "Stopped.");
    // A new start forgets the stop before it, so the abort that follows belongs to the new upload
    // and is an error.
    report(5, "Starting...");
    // Marked after the two reports, because both log lines of their own.
    MarkLog();
    report(5, "Aborted.");
    EXPECT_EQ(NewLines(), aborted);
}

TEST_F(UploadDialogTest, ClosingHidesAndActivityIsAskedOfEveryNode)
{
    Open();
    dialog->Show();
    PressButton(dialog, "flash_upload_close");
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_FALSE(dialog->IsUploadActive());
    // Neither this port nor this node is the one selected in the dialog, yet its upload counts as
    // activity.
    library->activeUploads[{L"COM2", 9u}] = {L"X.BIN"};
    EXPECT_TRUE(dialog->IsUploadActive());
}

}  // namespace
}  // namespace studio::test
