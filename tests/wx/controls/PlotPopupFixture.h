// The hand that works a plot's axis range popup (its boxes, fields,
// clickable texts and Apply), and the plot window of PlotWindowTest with the
// program's layouts loaded, so its popup is the real one.
#pragma once

#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "wx/controls/PlotWindowFixture.h"
#include "wx/layouts/MinMaxPopup.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace tavorin::test {

// Works the popup of `handPlot`.
class PopupHand {
protected:
    // "Lock X-axis..." or "Lock Y-axis..." chosen in the context menu.
    void OpenLock(bool xAxis)
    {
        wxCommandEvent lock(wxEVT_MENU, xAxis ? handPlot->GetLockXMenuId() : handPlot->GetLockYMenuId());
        handPlot->GetEventHandler()->ProcessEvent(lock);
        PumpEvents();
    }
    MinMaxPopup& Popup() { return *handPlot->GetMinMaxPopup(); }
    wxCheckBox& Box(const char* name) { return *dynamic_cast<wxCheckBox*>(Popup().FindWindow(name)); }
    wxTextCtrl& Field(const char* name) { return *dynamic_cast<wxTextCtrl*>(Popup().FindWindow(name)); }
    // The user ticks or clears the box and types into its field.
    void SetEnd(const char* end, bool locked, const wxString& text)
    {
        const wxString name(end);
        wxCheckBox& box = Box(("minmax_" + name + "_enable").c_str());
        if (box.GetValue() != locked) {
            studio::test::ClickBox(box);
        }
        wxTextCtrl& field = Field(("minmax_" + name).c_str());
        field.SetValue(text);
    }
    void Apply()
    {
        studio::test::PressButton(&Popup(), "minmax_apply");
        PumpEvents();
    }
    // A left click released on the named item.
    void ClickOn(const char* name)
    {
        wxWindow* item = Popup().FindWindow(name);
        ASSERT_NE(item, nullptr) << name;
        wxMouseEvent release(wxEVT_LEFT_UP);
        release.SetEventObject(item);
        release.SetId(item->GetId());
        item->GetEventHandler()->ProcessEvent(release);
    }
    static bool IsRed(const wxTextCtrl& field)
    {
        return field.UseBgCol() && field.GetBackgroundColour() == wxColour(255, 0, 0, 255);
    }

    mpWindow* handPlot = nullptr;
};

class PlotPopupTest : public PlotWindowTest, protected PopupHand {
protected:
    void SetUp() override
    {
        if (HasDisplay()) {
            studio::test::LoadProgramLayouts();
        }
        PlotWindowTest::SetUp();
        handPlot = plot;
    }
};

}  // namespace tavorin::test
