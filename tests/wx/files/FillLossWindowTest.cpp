// The fill-loss window around its queue: the popup's three ways out, what
// the window is built with, the expert fields handed to the library at once,
// the status list and the quality colours.
#include <gtest/gtest.h>

#include <functional>

#include <wx/bmpbuttn.h>
#include <wx/collpane.h>
#include <wx/scrolwin.h>
#include <wx/statbmp.h>

#include "wx/app/FindControl.h"
#include "wx/files/ConvertDialog.h"
#include "wx/files/FillLossWindowFixture.h"
#include "wx/support/BuiltArchive.h"

namespace studio::test {
namespace {

// ---- The popup ----

TEST_F(FillLossWindow, ThePopupAnswersByItsButtonsAndStaysAliveWhenClosed)
{
    // The popup comes with the fill-loss window and is its child, so the test borrows the pointer
    // and never deletes it.
    Open();
    FillLossPopup* popup = dialog->GetPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->GetParent(), dialog);
    EXPECT_NE(FindControl<wxStaticBitmap>(popup, "fill_loss_popup_icon"), nullptr);

    // One way of leaving the modal loop, with the value ShowModal must return for it.
    struct Way {
        const char* name;
        std::function<void(FillLossPopup&)> act;
        int result;
    };
    // The order matters, because all five ways run on the same popup. Two closes in a row followed
    // by a working Continue show that closing hides the popup instead of destroying it.
    const Way ways[] = {
        {"continue", [](FillLossPopup& p) { PressButton(&p, "fill_loss_popup_continue"); }, 1},
        {"cancel", [](FillLossPopup& p) { PressButton(&p, "fill_loss_popup_cancel"); }, 0},
        {"close", [](FillLossPopup& p) { p.Close(); }, 0},
        {"close again", [](FillLossPopup& p) { p.Close(); }, 0},
        {"continue after a close", [](FillLossPopup& p) { PressButton(&p, "fill_loss_popup_continue"); }, 1},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // The answer has to be registered before ShowModal, which does not return until its modal
        // loop is ended. A fresh set per pass keeps one way's answer from serving the next.
        ModalAnswers answers;
        answers.Expect(ModalLoop<FillLossPopup>(way.act));
        EXPECT_EQ(popup->ShowModal(), way.result);
        EXPECT_FALSE(popup->IsShown());
    }
    // The dialog still holds the pointer taken at the start, so it did not build a replacement
    // popup between rounds.
    EXPECT_EQ(dialog->GetPopup(), popup);
}

TEST_F(FillLossWindow, TheIconsComeFromTheBuiltArchive)
{
    // The archive has to be in place before Open, since the window and its popup take their icons
    // while they are being built.
    const ScopedBuiltArchive archive(D().ToStdString());
    Open();
    const wxSize popupSize(32, 32);
    const wxBitmap info = TavorinStudio::GetBitmapBundle("node_info", popupSize, false).GetBitmap(popupSize);
    // Without this check a missing icon could turn the pixel comparison below into one between two
    // invalid bitmaps.
    ASSERT_TRUE(info.IsOk());
    auto* icon = FindControl<wxStaticBitmap>(dialog->GetPopup(), "fill_loss_popup_icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(SamePixels(icon->GetBitmap(), info));

    const wxSize buttonSize(16, 16);
    const wxBitmap settingsIcon =
        TavorinStudio::GetBitmapBundle("preferences-system-4", buttonSize, false).GetBitmap(buttonSize);
    ASSERT_TRUE(settingsIcon.IsOk());
    auto& settingsButton = Get<wxBitmapButton>("fill_loss_expert_convert_settings");
    EXPECT_TRUE(SamePixels(settingsButton.GetBitmapLabel(), settingsIcon));
    EXPECT_EQ(settingsButton.GetBitmapDisabled().GetSize(), buttonSize);
    EXPECT_TRUE(AllGrey(settingsButton.GetBitmapDisabled()));
    // The counter-check: the source icon has colour, so the grey disabled bitmap above is the
    // result of a conversion and not of an icon that was grey to begin with.
    EXPECT_FALSE(AllGrey(settingsIcon));
}

TEST_F(FillLossWindow, APopupLayoutWithoutItsIconBindsNothing)
{
    // The frame is built while the layout is still whole, so the missing icon affects just the
    // popup created inside the lambda.
    MakeFrame();
    FillLossPopup* popup = nullptr;
    WithLayoutWithout("fill_loss_popup_icon", D(), [&] { popup = new FillLossPopup(frame, frame); });
    EXPECT_EQ(UnavailableLines(), std::vector<wxString>{"FillLossPopup: Constructor resource unavailable"});
    // Unbound, the buttons end nothing: no handler of the popup runs.
    wxCommandEvent press(wxEVT_BUTTON, FindNamed(*popup, "fill_loss_popup_continue")->GetId());
    // The event goes straight to the popup because the return value is what counts here: false
    // means no handler took it.
    EXPECT_FALSE(popup->ProcessWindowEvent(press));
    // This popup was made by the test with the frame as parent, not by the dialog, so the test
    // disposes of it. Destroy is the wx way for a top-level window, which may still have events
    // pending.
    popup->Destroy();
}

// ---- Construction ----

TEST_F(FillLossWindow, DefaultSettingsReachTheLibraryAndTheFields)
{
    Open();
    // Comparing the whole list also proves there was a single call: filling the fields with their
    // starting values must not send the settings a second time. The second, third and fourth
    // arguments are the backup flag, the slots and the flash difference.
    EXPECT_EQ(FillLossCalls(), std::vector<wxString>{"FillLossUpdateSettings(10, false, 0, 60, true)"});
    EXPECT_EQ(Get<wxTextCtrl>("fill_loss_expert_slots").GetValue(), "0");
    EXPECT_EQ(Get<wxTextCtrl>("fill_loss_expert_flash_diff").GetValue(), "60");
    EXPECT_TRUE(PortEntries().empty());
    wxListItem column;
    // GetColumn fills in just the parts named by the mask, so without the text bit the titles
    // would not be fetched.
    column.SetMask(wxLIST_MASK_TEXT);
    ASSERT_EQ(StatusList().GetColumnCount(), 2);
    StatusList().GetColumn(0, column);
    EXPECT_EQ(column.GetText(), "Time");
    StatusList().GetColumn(1, column);
    EXPECT_EQ(column.GetText(), "Message");

    auto& settingsButton = Get<wxBitmapButton>("fill_loss_expert_convert_settings");
    EXPECT_FALSE(settingsButton.GetLabel().empty());

    ASSERT_NE(dialog->GetPiecesBar(), nullptr);
    EXPECT_EQ(dialog->GetPiecesBar()->GetParent(), FindNamed(*dialog, "fill_loss_progressbar_panel"));
    EXPECT_EQ(dialog->GetPiecesBar()->GetToolTipText(),
              "This bar shows the filling-in samples progress.\n\nBlue (dark): no samples missing.\nBlue (light): "
              "some samples missing.\nWhite: all samples missing.\nRed: unable to fill-in missing samples.\nGreen: "
              "missing samples merged into log file.");
    const std::pair<const char*, const char*> tips[] = {
        {"fill_loss_expert_source_button", "Browse the filesystem."},
        {"fill_loss_expert_port", "The port to find the node on to fill in sample loss."},
        {"fill_loss_expert_convert", "Export the file after filling-in missing samples."},
        {"fill_loss_expert_convert_settings", "Open the 'Export Logfiles' window"},
        {"fill_loss_expert_backup", "Create a backup copy of the un-filled file (called 'filename_BACKUP_.tvlog')."},
        {"fill_loss_expert_slots", "Change the number of slots in the network during fill-loss."},
        {"fill_loss_expert_flash_diff",
         "Change the maximum allowed difference in creation timesstamp of the PC file and flash files"},
        {"fill_loss_start", "Start filling-in missing samples."},
        {"fill_loss_stop", "Stop filling-in missing samples."},
        {"fill_loss_close", "Close the dialog."},
        {"fill_loss_status_copy", "Copy the details to the clipboard."},
        {"fill_loss_status_clear", "Clear the details."},
    };
    for (const auto& [name, tip] : tips) {
        EXPECT_EQ(FindNamed(*dialog, name)->GetToolTipText(), tip) << name;
    }
    EXPECT_TRUE(UnavailableLines().empty());
}

TEST_F(FillLossWindow, WithoutTheCloseButtonNoTooltipIsSet)
{
    // With the frame already there, the Open inside the lambda builds nothing but the dialog from
    // the reduced layout.
    MakeFrame();
    WithLayoutWithout("fill_loss_close", D(), [this] { Open(); });
    EXPECT_EQ(UnavailableLines(), std::vector<wxString>{"FillLossDialog: InitializeTooltips resource unavailable"});
    // Checked on a button that is still present: one missing control makes the tooltip step give
    // up as a whole, not skip a single entry.
    EXPECT_EQ(FindNamed(*dialog, "fill_loss_start")->GetToolTipText(), "");
}

TEST_F(FillLossWindow, WithoutTheBarPanelTheWindowStaysBare)
{
    MakeFrame();
    WithLayoutWithout("fill_loss_progressbar_panel", D(), [this] { Open(); });
    // The bar panel is needed early: when it is missing, construction stops before the popup, the
    // bar and the first settings call to the library, as the checks below show.
    EXPECT_EQ(UnavailableLines(), std::vector<wxString>{"FillLossDialog: Constructor resource unavailable"});
    EXPECT_EQ(dialog->GetPopup(), nullptr);
    EXPECT_EQ(dialog->GetPiecesBar(), nullptr);
    EXPECT_TRUE(FillLossCalls().empty());
}

// ---- Expert fields ----

TEST_F(FillLossWindow, TheSlotFieldTakesWholeCountsThatFitOneByte)
{
    Open();
    // The stored value is what the settings hold after the text was typed, which for a refused
    // text is the value from the entry before.
    struct Typed {
        const char* text;
        unsigned stored;
        const char* call;  // empty: none
    };
    // The entries build on each other in one window. "120" is stored, "-1" and "256" are refused
    // and leave 120 standing, and "255" is the largest count that gets through.
    const Typed typed[] = {
        {"12a", 0, ""},
        {"120", 120, "FillLossUpdateSettings(10, false, 120, 60, true)"},
        {"-1", 120, ""},
        {"256", 120, ""},  // the library would keep 0, "no change"
        {"255", 255, "FillLossUpdateSettings(10, false, 255, 60, true)"},
    };
    for (const Typed& entry : typed) {
        SCOPED_TRACE(entry.text);
        // Dropping the earlier calls lets each entry be compared with what its own text caused,
        // starting with the call made during construction.
        library->calls.clear();
        TypeText(dialog, "fill_loss_expert_slots", entry.text);
        EXPECT_EQ(settings.fillLossSlots, entry.stored);
        EXPECT_EQ(FillLossCalls(), entry.call[0] == '\0' ? std::vector<wxString>{} : std::vector<wxString>{entry.call});
    }
    EXPECT_TRUE(UnavailableLines().empty()) << "a refused text shows nothing";
}

TEST_F(FillLossWindow, TheFlashDifferenceAndBackupGoToTheLibraryAtOnce)
{
    Open();
    // A slot count other than the default shows that later updates carry it along: every call
    // expected below has 7 as its third argument.
    TypeText(dialog, "fill_loss_expert_slots", "7");
    library->calls.clear();
    // An empty field is not read as zero; the former 60 stays.
    TypeText(dialog, "fill_loss_expert_flash_diff", "");
    EXPECT_EQ(settings.fillLossMaxFlashDiff, 60u);
    TypeText(dialog, "fill_loss_expert_flash_diff", "90");
    EXPECT_EQ(settings.fillLossMaxFlashDiff, 90u);
    // This is 2 to the power of 32, one more than a 32-bit unsigned value holds, so an unchecked
    // conversion would store 0. The next text, one lower, is the largest accepted.
    TypeText(dialog, "fill_loss_expert_flash_diff", "4294967296");
    EXPECT_EQ(settings.fillLossMaxFlashDiff, 90u) << "would wrap";
    TypeText(dialog, "fill_loss_expert_flash_diff", "4294967295");
    EXPECT_EQ(settings.fillLossMaxFlashDiff, 4294967295u);
    ClickBox(Get<wxCheckBox>("fill_loss_expert_backup"));
    EXPECT_TRUE(settings.fillLossBackup);
    // Five edits follow the clearing of the calls but three calls are expected, because the empty
    // and the oversized text send nothing.
    EXPECT_EQ(FillLossCalls(), (std::vector<wxString>{"FillLossUpdateSettings(10, false, 7, 90, true)",
                                                      "FillLossUpdateSettings(10, false, 7, 4294967295, true)",
                                                      "FillLossUpdateSettings(10, true, 7, 4294967295, true)"}));
}

TEST_F(FillLossWindow, TheExportSettingsButtonBringsTheExportWindowUp)
{
    Open();
    // Passing false asks for the window without creating it, so null here proves that the button
    // press below is what brings it into being.
    EXPECT_EQ(frame->GetConvertDialog(false), nullptr);
    PressButton(dialog, "fill_loss_expert_convert_settings");
    ASSERT_NE(frame->GetConvertDialog(false), nullptr);
    EXPECT_TRUE(frame->GetConvertDialog(false)->IsShown());
}

TEST_F(FillLossWindow, CloseAndTheCloseBoxHideWhileTheQueueGoesOn)
{
    StartWith({"a.tvlog"});
    dialog->Show();
    PressButton(dialog, "fill_loss_close");
    EXPECT_FALSE(dialog->IsShown());
    dialog->Show();
    // The close box takes another route than the button but must also just hide the window; the
    // frame still hands out the same dialog afterwards.
    dialog->Close();
    EXPECT_FALSE(dialog->IsShown());
    EXPECT_EQ(frame->GetFillLossDialog(false).get(), dialog);
    // One step by hand on the hidden window moves the queued file to running, so the queue does
    // not depend on the window being visible.
    Tick();
    EXPECT_EQ(First().state, FillLossRunning);
}

// ---- Status list ----

TEST_F(FillLossWindow, StatusRowsCarryTheClockTimeAndCopyAsTabbedLines)
{
    Open();
    dialog->Show();
    PressButton(dialog, "fill_loss_status_copy");
    EXPECT_EQ(ClipboardText(), "") << "an empty list";
    dialog->AddStatusListMessage("m1");
    // The scripted clock moves one second between the two messages, which gives the stamps
    // 10:00:01 and 10:00:02 without any real waiting.
    clock->AdvanceMilliseconds(1000);
    dialog->AddStatusListMessage("m2");
    // An empty message adds no row, hence the count of two below.
    dialog->AddStatusListMessage("");
    EXPECT_EQ(StatusList().GetItemCount(), 2);
    PressButton(dialog, "fill_loss_status_copy");
    EXPECT_EQ(ClipboardText(), "10:00:01\tm1\n10:00:02\tm2\n");
    PressButton(dialog, "fill_loss_status_clear");
    EXPECT_EQ(StatusList().GetItemCount(), 0);
}

TEST_F(FillLossWindow, TheScrollBoxDecidesWhetherTheNewestRowIsBroughtIntoView)
{
    Open();
    dialog->Show();
    auto* details = FindControl<wxCollapsiblePane>(dialog, "fill_loss_collapse_details");
    // The list sits in a collapsed pane. It has to be expanded and laid out first, or the top row
    // and the page size would say nothing about scrolling.
    details->Expand();
    dialog->Layout();
    for (bool scroll : {true, false}) {
        SCOPED_TRACE(scroll ? "scrolling" : "still");
        PressButton(dialog, "fill_loss_status_clear");
        Get<wxCheckBox>("fill_loss_status_scroll").SetValue(scroll);
        for (int row = 0; row < 60; ++row) {
            dialog->AddStatusListMessage(wxString::Format("m%d", row));
        }
        // Lets pending layout and scroll events run before the position is read.
        wxYield();
        const long top = StatusList().GetTopItem();
        // Index of the last row in view: with 10 rows to a page and row 50 on top it is 50 + 10 -
        // 1 = 59, the newest of the 60 rows.
        const long last = top + StatusList().GetCountPerPage() - 1;
        if (scroll) {
            EXPECT_GE(last, 59);
        } else {
            EXPECT_EQ(top, 0);
        }
    }
}

TEST_F(FillLossWindow, ColumnsAreFittedOnlyWhileTheWindowShows)
{
    Open();
    const int hiddenWidth = StatusList().GetColumnWidth(1);
    dialog->AddStatusListMessage("a message far wider than the header of its column ever is");
    EXPECT_EQ(StatusList().GetColumnWidth(1), hiddenWidth);
    dialog->Show();
    auto* details = FindControl<wxCollapsiblePane>(dialog, "fill_loss_collapse_details");
    details->Expand();
    // The event is sent by hand so that the dialog's handler runs whether or not Expand raises one
    // itself. The false means "not collapsed".
    wxCollapsiblePaneEvent expanded(details, details->GetId(), false);
    details->ProcessWindowEvent(expanded);
    EXPECT_GT(StatusList().GetColumnWidth(1), hiddenWidth);
}

TEST_F(FillLossWindow, ExpandingTheFilesPaneRefreshesTheSourceBox)
{
    Open();
    const wxString a = Touch("a.tvlog");
    dialog->SetSources(wxArrayString(1, &a));
    // ChangeValue sends no text event, so the dialog does not learn of the stale text and its
    // sources keep the real path, which the handler then writes back.
    Get<wxTextCtrl>("fill_loss_expert_source").ChangeValue("stale");
    auto* manual = FindControl<wxCollapsiblePane>(dialog, "fill_loss_collapse_manual");
    wxCollapsiblePaneEvent expanded(manual, manual->GetId(), false);
    manual->ProcessWindowEvent(expanded);
    EXPECT_EQ(Get<wxTextCtrl>("fill_loss_expert_source").GetValue(), a);
}

// ---- Quality colours ----

TEST_F(FillLossWindow, QualityRunsFromRedToGreenThroughLinearLight)
{
    Open();
    EXPECT_EQ(dialog->GetGoodColour(), wxColour(4, 65, 4));
    EXPECT_EQ(dialog->GetBadColour(), wxColour(182, 1, 11));
    // Quality 0 has no place on the scale and yields an invalid colour, which callers have to test
    // with IsOk.
    EXPECT_FALSE(dialog->calculateQualityColour(0).IsOk());
    // Values outside the scale are clamped: -5 gives the colour of 1, and 150 that of 100. The
    // blend is not a plain average of the channel values: halfway between red 218 and 33 that
    // would be about 125, while mixing in linear light gives 162.
    const std::pair<int, wxColour> table[] = {
        {1, wxColour(218, 12, 55)},   {25, wxColour(193, 73, 52)},  {50, wxColour(162, 100, 46)},
        {75, wxColour(120, 121, 38)}, {100, wxColour(33, 138, 33)}, {-5, wxColour(218, 12, 55)},
        {150, wxColour(33, 138, 33)},
    };
    for (const auto& [quality, colour] : table) {
        EXPECT_EQ(dialog->calculateQualityColour(quality), colour) << quality;
    }
}

}  // namespace
}  // namespace studio::test
