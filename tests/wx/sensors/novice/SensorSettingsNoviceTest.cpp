// The novice sensor settings dialog as the main window makes it: the pages
// prepared at construction, the information bar's place, the stored size,
// the first-show fit, the bitmap buttons, pages created on first use, and
// what a layout that lacks a control does.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/collpane.h>
#include <wx/infobar.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/treectrl.h>

#include "wx/sensors/SensorSettingsNoviceFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using Pages = std::vector<std::pair<std::string, unsigned long>>;
using SensorSettingsNoviceLines = std::vector<std::pair<LogLevels, std::string>>;

// The order counts: a panel's position here is also its page number in the book, and the tests
// check both.
const std::vector<std::string> kPreparedPanels{"EmptyPanel",   "GlobalPanel",      "AccelPanel",
                                               "CompassPanel", "GyroPanel",        "PressurePanel",
                                               "TemperaturePanel", "GNSSPanel",   "StatusPanel"};

// The ways of the main window's tree, in the order they make each panel.
const std::vector<std::pair<std::string, std::string>> kAllPages{
    {"", "EmptyPanel"},
    {"Global", "GlobalPanel"},
    {"Accelerometer", "AccelPanel"},
    {"Compass", "CompassPanel"},
    {"Gyroscope", "GyroPanel"},
    {"Barometer", "PressurePanel"},
    {"Temperature", "TemperaturePanel"},
    {"GNSS", "GNSSPanel"},
    {"Status", "StatusPanel"},
    {"Input 1", "AnalogPanel"},
    {"IEPE Voltage", "IEPEPanel"},
    {"IMA", "IMAPanel"},
    {"RTC", "RTCPanel"},
    {"Sampling Channels", "ChannelsPanel"},
    {"vyraDAQ", "VyraDAQPanel"},
    {"Sensor Excitation", "PowerManagementPanel"},
    {"Unknown Dual 3", "UnknownSensorPanel"},
};

TEST_F(SensorSettingsNovice, ConstructionPreparesNinePagesAndShowsTheEmptyOne)
{
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_FALSE(dialog->IsInitializing());
    EXPECT_EQ(PageNames(), kPreparedPanels);
    Pages expected;
    for (unsigned long index = 0; index < kPreparedPanels.size(); ++index) {
        expected.emplace_back(kPreparedPanels[index], index);
    }
    // The recorded pages come out ordered by panel name, while the list above is in order of
    // creation; sorting makes the two comparable.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(RecordedPages(), expected);
    EXPECT_EQ(ShownPage(), "EmptyPanel");
    ASSERT_NE(dialog->GetNodeList(), nullptr);
    // An empty log shows that the layout had every control the constructor asked for.
    EXPECT_EQ(LogLines(), SensorSettingsNoviceLines{});

    // A page prepared already is only switched to.
    dialog->SelectPanel("Global", "", false);
    EXPECT_EQ(ShownPage(), "GlobalPanel");
    // A second GlobalPanel would make this ten.
    EXPECT_EQ(Book()->GetPageCount(), 9u);
}

TEST_F(SensorSettingsNovice, CreatedOnUseTheBookStartsEmpty)
{
    // Has to be set before the dialog is made, since the constructor decides by it whether to
    // prepare the pages.
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_FALSE(dialog->IsInitializing());
    EXPECT_EQ(Book()->GetPageCount(), 0u);
    EXPECT_TRUE(dialog->GetPanelPages().empty());

    dialog->SelectPanel("IMA", "", false);
    // A tree item need not be named like its panel: this one leads to the same AccelPanel as the
    // plain accelerometer item.
    dialog->SelectPanel("Accelerometer (High G)", "", false);
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"IMAPanel", "AccelPanel"}));
    EXPECT_EQ(ShownPage(), "AccelPanel");
    dialog->SelectPanel("IMA", "", false);
    EXPECT_EQ(ShownPage(), "IMAPanel");
    // Going back to IMA finds its page again; two pages for three selections.
    EXPECT_EQ(Book()->GetPageCount(), 2u);
}

TEST_F(SensorSettingsNovice, InformationBarTakesThePlaceTheSettingNames)
{
    for (const bool onTop : {true, false}) {
        SCOPED_TRACE(onTop ? "on top" : "at the bottom");
        settings.infobarOnTop = onTop;
        ASSERT_NE(MakeDialog(), nullptr);
        wxSizer* sizer = dialog->GetSizer();
        ASSERT_NE(sizer, nullptr);
        wxWindow* top = dialog->FindWindow("sensor_settings_novice_infobar_placeholder_top");
        wxWindow* bottom = dialog->FindWindow("sensor_settings_novice_infobar_placeholder_bottom");
        ASSERT_NE(top, nullptr);
        ASSERT_NE(bottom, nullptr);
        ASSERT_NE(dialog->GetInfoBar(), nullptr);
        // The search is not recursive, so the bar has to sit directly in the dialog's own sizer.
        EXPECT_NE(sizer->GetItem(dialog->GetInfoBar(), false), nullptr);
        // The bar replaces the placeholder on its side. That one leaves the sizer but can still be
        // found as a window, while the one on the other side keeps its place.
        EXPECT_EQ(sizer->GetItem(top, false) != nullptr, !onTop);
        EXPECT_EQ(sizer->GetItem(bottom, false) != nullptr, onTop);
        // The next round's main window makes its own dialog.
        frame->Destroy();
        // Cleared so that the next round builds a new frame instead of using the destroyed one.
        // wxWidgets deletes top-level windows later, from the event loop, so the pump below lets
        // that happen first.
        frame = nullptr;
        Pump();
    }
}

TEST_F(SensorSettingsNovice, StoredSizeIsAppliedAndThePositionKept)
{
    settings.sensorSettingsNvWidth = 800;
    settings.sensorSettingsNvHeight = 600;
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_EQ(dialog->GetSize(), wxSize(800, 600));

    // The position the layout alone gives.
    wxDialog plain;
    // A bare dialog loaded from the same layout, without the novice dialog's own code, supplies
    // the position to compare with.
    TavorinStudio::LoadDialog(&plain, frame, "SensorSettingsNovice");
    EXPECT_EQ(dialog->GetPosition(), plain.GetPosition());
}

TEST_F(SensorSettingsNovice, FirstShowWithoutStoredSizeFitsAndStoresTheFittedSize)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    // A width of -1 stands for no stored size. The fit takes place after Show returns, so the test
    // waits until a width has been written.
    ASSERT_TRUE(PumpUntil([this] { return settings.sensorSettingsNvWidth != -1; }));
    // The result is ignored on purpose: if the wait times out, the comparison below reports the
    // two sizes.
    PumpUntil([this] { return dialog->GetSize() == dialog->GetBestSize(); }, std::chrono::seconds(5));
    EXPECT_EQ(dialog->GetSize(), dialog->GetBestSize());
    // The setting holds device-independent pixels, so the window's size is converted before
    // comparing.
    EXPECT_EQ(wxSize(settings.sensorSettingsNvWidth, settings.sensorSettingsNvHeight),
              TavorinStudio::myToDIP(dialog, dialog->GetSize()));
    SaveScreenshot(dialog, "SensorSettingsNovice");

    // A later show fits nothing, even without a stored size.
    const wxSize larger = dialog->GetSize() + wxSize(120, 80);
    dialog->SetSize(larger);
    PumpUntil([this, larger] { return dialog->GetSize() == larger; }, std::chrono::seconds(5));
    dialog->Hide();
    // Back to no stored size: what must prevent another fit is that the dialog was shown before,
    // not the setting.
    settings.sensorSettingsNvWidth = -1;
    dialog->Show();
    PumpUntil([] { return !wxTheApp->HasPendingEvents(); }, std::chrono::seconds(5));
    EXPECT_EQ(dialog->GetSize(), larger);
    dialog->Hide();
}

// A test display has no window manager to maximise a window: the dialog is
// told it is maximised.
class MaximisedNoviceDialog : public SensorConfigNoviceDialog {
public:
    using SensorConfigNoviceDialog::SensorConfigNoviceDialog;
    bool IsMaximized() const override { return maximised; }
    bool maximised = false;
};

TEST_F(SensorSettingsNovice, ResizingAMaximisedDialogStoresNothing)
{
    settings.sensorSettingsNvWidth = 700;
    settings.sensorSettingsNvHeight = 500;
    MakeFrame();
    // Made directly instead of through the main window, which would create the ordinary class.
    auto* maximisable = new MaximisedNoviceDialog(frame);
    ASSERT_EQ(maximisable->GetSize(), wxSize(700, 500));
    // Maximised comes first. The stored 700 by 500 must survive that round, and the same event
    // then stores 900 by 640 in the second; the other way round, the stored size would already
    // match and prove nothing.
    for (const bool maximised : {true, false}) {
        maximisable->maximised = maximised;
        maximisable->SetSize(wxSize(900, 640));
        wxSizeEvent resize(maximisable->GetSize(), maximisable->GetId());
        resize.SetEventObject(maximisable);
        // The event is handed over directly, so the result does not hang on when, or whether, the
        // display reports the resize.
        maximisable->GetEventHandler()->ProcessEvent(resize);
        EXPECT_EQ(wxSize(settings.sensorSettingsNvWidth, settings.sensorSettingsNvHeight),
                  maximised ? wxSize(700, 500) : wxSize(900, 640));
    }
    maximisable->Destroy();
}

TEST_F(SensorSettingsNovice, BitmapButtonsCarryTheirImagesAndAGreyDisabledLook)
{
    ASSERT_NE(MakeDialog(), nullptr);
    const std::pair<const char*, const char*> looks[] = {
        {"sensor_settings_novice_request", "view-refresh"},
        {"sensor_settings_novice_restore", "edit-undo-7-red"},
        {"sensor_settings_novice_request_all", "view-refresh"},
        {"sensor_settings_novice_restore_all", "edit-undo-7-red"},
        {"sensor_settings_novice_store_all", "document-save-5"},
    };
    const wxSize size(24, 24);
    for (const auto& [name, image] : looks) {
        SCOPED_TRACE(name);
        auto* button = dynamic_cast<wxAnyButton*>(dialog->FindWindow(name));
        ASSERT_NE(button, nullptr);
        // Taken from the same image source at the same size, so the pixels can be compared
        // exactly.
        const wxBitmap expected = TavorinStudio::GetBitmapBundle(image, size, false).GetBitmap(size);
        ASSERT_TRUE(expected.IsOk());
        for (const wxBitmap& state : {button->GetBitmapLabel(), button->GetBitmapPressed(),
                                      button->GetBitmapCurrent(), button->GetBitmapFocus()}) {
            EXPECT_EQ(state.GetSize(), size);
            EXPECT_TRUE(SamePixels(state, expected));
        }
        // The grey look is computed from the image, so just its size and its lack of colour are
        // checked, not single pixels.
        const wxBitmap disabled = button->GetBitmapDisabled();
        EXPECT_EQ(disabled.GetSize(), size);
        EXPECT_TRUE(AllGrey(disabled));
    }
    // Apply and Close carry text alone; an image on them would mean that the wrong buttons were
    // dressed.
    for (const char* plain : {"sensor_settings_novice_apply", "sensor_settings_novice_close"}) {
        auto* button = dynamic_cast<wxAnyButton*>(dialog->FindWindow(plain));
        ASSERT_NE(button, nullptr) << plain;
        EXPECT_FALSE(button->GetBitmapLabel().IsOk()) << plain;
    }
}

// The two restore buttons share their red image; what they restore is told
// by the text beside it, which the button gives room to.
TEST_F(SensorSettingsNovice, TheTwoRestoreButtonsAreToldApartByTheirText)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    Pump();
    auto* selected = dynamic_cast<wxButton*>(dialog->FindWindow("sensor_settings_novice_restore"));
    auto* checked = dynamic_cast<wxButton*>(dialog->FindWindow("sensor_settings_novice_restore_all"));
    ASSERT_NE(selected, nullptr);
    ASSERT_NE(checked, nullptr);
    EXPECT_EQ(selected->GetLabel(), "Restore");
    EXPECT_EQ(checked->GetLabel(), "Restore all");
    for (wxButton* button : {selected, checked}) {
        EXPECT_TRUE(button->GetBitmapLabel().IsOk()) << button->GetLabel();
        // The button has to be wider than image and text together, or the label that tells the two
        // apart would be cut off.
        EXPECT_GT(button->GetSize().x, button->GetBitmapLabel().GetWidth() + button->GetTextExtent(button->GetLabel()).x)
            << button->GetLabel();
    }
}

TEST_F(SensorSettingsNovice, WithoutTheNodeListPlaceholderTheDialogStaysInert)
{
    UseLayoutVariant(Rename("sensor_settings_novice_node_list_placeholder", "renamed_placeholder"));
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_EQ(LogLines(), (SensorSettingsNoviceLines{{LOGLEVEL_DEBUG, "SensorConfig: Constructor resource unavailable"}}));
    // The constructor gives up at the missing placeholder, and the flag stays set because the end
    // of the set-up is never reached.
    EXPECT_TRUE(dialog->IsInitializing());
    EXPECT_EQ(dialog->GetNodeList(), nullptr);
    EXPECT_EQ(dialog->GetInfoBar(), nullptr);
    EXPECT_EQ(Book()->GetPageCount(), 0u);

    // No handler is bound: tree and list events reach nothing.
    auto* tree = dynamic_cast<wxTreeCtrl*>(dialog->FindWindow("sensor_settings_novice_tree"));
    ASSERT_NE(tree, nullptr);
    wxTreeEvent select(wxEVT_TREE_SEL_CHANGED, tree, wxTreeItemId());
    // Sent through the event handler to show that nothing is bound; the two calls further down
    // enter the handlers directly, and those must return by themselves.
    dialog->GetEventHandler()->ProcessEvent(select);
    wxListEvent focus(wxEVT_LIST_ITEM_FOCUSED, wxID_ANY);
    dialog->OnNodeListClicked(focus);
    dialog->OnTreeSelect(select);
    // The one line is the constructor's own, so the handlers stopped before they looked for any
    // control.
    EXPECT_EQ(LogLines().size(), 1u);
    EXPECT_EQ(Book()->GetPageCount(), 0u);
}

TEST_F(SensorSettingsNovice, AMissingRequestButtonLeavesTheButtonsPlain)
{
    UseLayoutVariant(Rename("sensor_settings_novice_request", "renamed_request"));
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_EQ(LogLines(), (SensorSettingsNoviceLines{{LOGLEVEL_DEBUG, "SensorConfig: CreateBitmapButtons resource unavailable"}}));
    // Unlike a missing node list, this does not end the construction: the nine pages are there,
    // and just the images are given up.
    EXPECT_FALSE(dialog->IsInitializing());
    EXPECT_EQ(Book()->GetPageCount(), 9u);
    auto* restore = dynamic_cast<wxAnyButton*>(dialog->FindWindow("sensor_settings_novice_restore"));
    ASSERT_NE(restore, nullptr);
    // The restore button exists, yet it has no image either: one missing button makes the whole
    // step stop before any is dressed.
    EXPECT_FALSE(restore->GetBitmapLabel().IsOk());
}

TEST_F(SensorSettingsNovice, WithoutTheBookPagesAndCollapsingReportIt)
{
    UseLayoutVariant(Rename("sensor_settings_novice_sensors", "renamed_book"));
    // With pages created on use, the constructor does not need the book, so the log holds just the
    // two calls made below.
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeDialog(), nullptr);
    EXPECT_FALSE(dialog->IsInitializing());
    wxCollapsiblePaneEvent collapse(dialog, wxID_ANY, true);
    dialog->OnCollapse(collapse);
    dialog->SelectPanel("IMA", "", false);
    EXPECT_EQ(LogLines(), (SensorSettingsNoviceLines{{LOGLEVEL_DEBUG, "SensorConfig: OnCollapse resource unavailable"},
                                 {LOGLEVEL_DEBUG, "SensorConfig: SelectPanel resource unavailable"}}));
}

TEST_F(SensorSettingsNovice, APanelTheLayoutLacksShowsTheEmptyPage)
{
    UseLayoutVariant(Rename("IMAPanel", "RenamedPanel"));
    ASSERT_NE(MakeDialog(), nullptr);
    // Moves away from the empty page first, so that finding it on show afterwards proves a switch.
    dialog->SelectPanel("Global", "", false);
    dialog->SelectPanel("IMA", "", false);
    EXPECT_EQ(LogLines(), (SensorSettingsNoviceLines{{LOGLEVEL_DEBUG, "SensorConfig: SelectPanel resource unavailable"}}));
    EXPECT_EQ(PageNames(), kPreparedPanels);
    // The panel that failed must not be recorded, as its name would then point to a page that does
    // not exist.
    EXPECT_EQ(dialog->GetPanelPages().count("IMAPanel"), 0u);
    EXPECT_EQ(ShownPage(), "EmptyPanel");
}

TEST_F(SensorSettingsNovice, AnalogAndIEPEPagesAreCreatedTogether)
{
    ASSERT_NE(MakeDialog(), nullptr);
    // With true as the last argument the pages are created but not switched to. The prepared ones
    // have the numbers 0 to 8, so the new pair gets 9 and 10, and the empty page stays on show.
    dialog->SelectPanel("Input 1", "", true);
    EXPECT_EQ(dialog->GetPanelPages().at("AnalogPanel"), 9u);
    EXPECT_EQ(dialog->GetPanelPages().at("IEPEPanel"), 10u);
    EXPECT_EQ(ShownPage(), "EmptyPanel");
}

TEST_F(SensorSettingsNovice, OnUseTheIEPEPageBringsTheAnalogPageAlong)
{
    settings.createDialogsOnUse = true;
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->SelectPanel("IEPE Voltage", "", false);
    // The panel asked for comes first and its partner after it, the reverse of the order when the
    // analog page is asked for. The page numbers follow, which is why they are looked up by name
    // and never assumed.
    EXPECT_EQ(PageNames(), (std::vector<std::string>{"IEPEPanel", "AnalogPanel"}));
    EXPECT_EQ(RecordedPages(), (Pages{{"AnalogPanel", 1}, {"IEPEPanel", 0}}));
    EXPECT_EQ(ShownPage(), "IEPEPanel");
    dialog->SelectPanel("Input 1", "", false);
    EXPECT_EQ(Book()->GetPageCount(), 2u);
    EXPECT_EQ(ShownPage(), "AnalogPanel");
    EXPECT_EQ(LogLines(), SensorSettingsNoviceLines{});
}

// The flag that keeps a message on the bar, as the apply handling sets it.
struct HeldFlag : SensorConfigNoviceDialog {
    // Named through the derived class, which may reach the member, but typed as a pointer to a
    // member of the base. It can therefore be applied to the fixture's dialog without a cast.
    static bool SensorConfigDialog::*Member() { return &HeldFlag::m_infoBarHeld; }
};

TEST_F(SensorSettingsNovice, DontShowAgainClearsTheSettingAndHidesAHeldBar)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    dialog->ShowInfoBar("Stored on the nodes.\n", wxICON_INFORMATION);
    // Set after the message is shown, to put the bar in the state where it is meant to stay; the
    // button has to hide it even then.
    dialog->*HeldFlag::Member() = true;
    // The bar must be visible first, or the check that it is hidden would pass without the handler
    // doing anything.
    ASSERT_TRUE(dialog->GetInfoBar()->IsShown());
    wxCommandEvent dontShow(wxEVT_BUTTON, kInfoBarDontShowId);
    dialog->OnDontShowSaveSettings(dontShow);
    EXPECT_FALSE(settings.showSaveSettingsInfoMessage);
    EXPECT_FALSE(dialog->GetInfoBar()->IsShown());
    EXPECT_EQ(dialog->GetInfoBarMessage(), "");
    dialog->Hide();
}

TEST_F(SensorSettingsNovice, ScreenshotsOfEveryPage)
{
    // A stored size keeps the first-show fit away, so every picture has the same dimensions.
    settings.sensorSettingsNvWidth = 760;
    settings.sensorSettingsNvHeight = 620;
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->Show();
    PumpUntil([this] { return dialog->IsShownOnScreen(); });
    for (const auto& [item, panel] : kAllPages) {
        dialog->SelectPanel(item, "", false);
        // Checked before the picture is taken, so that no file can show another page than the one
        // it is named after.
        ASSERT_EQ(ShownPage(), panel) << item;
        dialog->Layout();
        // The shown page fills the book.
        EXPECT_EQ(Book()->GetCurrentPage()->GetSize(), Book()->GetClientSize()) << panel;
        SaveScreenshot(dialog, "SensorSettingsNovice-" + panel);
    }
    // Nine prepared pages and eight created on the way. The analog and IEPE items add two between
    // them, although the first brings both.
    EXPECT_EQ(Book()->GetPageCount(), 17u);
    EXPECT_EQ(LogLines(), SensorSettingsNoviceLines{});
    dialog->Hide();
}

}  // namespace
}  // namespace studio::test
