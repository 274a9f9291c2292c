// The replay window on the scripted library, in a folder of its own: log
// files made there (their content matters only to the real library), the
// controls driven as a user drives them.
#pragma once

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/radiobut.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wx/files/DataFileWindowFixture.h"
#include "wx/files/ReplayDialog.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

class ReplayWindow : public DataFileWindow<ReplayDialog> {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.createDialogsOnUse = true;
        settings.replayLogfile = "logfile.tvlog";
        settings.replayHardwareType = 1;
        settings.replaySamplesPerSec = 1000;
        settings.replayNrOfNodes = 1;
        settings.replaySamplingRate = 200;
        settings.replayShowRollbacks = true;
        settings.replayShowDuplicates = true;
        settings.replayShowGaps = true;
    }
    void TearDown() override
    {
        // An analysis still running ends with its window, before the library door goes.
        if (frame != nullptr) {
            frame->GetReplayDialog(false).reset();
        }
        ScriptedMainFrame::TearDown();
    }

    ReplayDialog& Open(int mode = USER_MODE_DEFAULT)
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        frame->SetUserMode(mode);
        dialog = frame->GetReplayDialog(true).get();
        return *dialog;
    }

    // A user's edit of a combo box: its text event reaches the window.
    void Type(const char* name, const wxString& text) { Get<wxComboBox>(name).SetValue(text); }
    void SetPath(const wxString& path) { Get<wxTextCtrl>("replay_logfile_textbox").ChangeValue(path); }
    void Press(const char* name) { PressButton(dialog, name); }
    void MoveSlider(int position)
    {
        auto& slider = Get<wxSlider>("replay_interval");
        slider.SetValue(position);
        wxCommandEvent event(wxEVT_SLIDER, slider.GetId());
        event.SetEventObject(&slider);
        event.SetInt(position);
        slider.ProcessWindowEvent(event);
    }
    void SelectMode(bool realTime)
    {
        auto& button = Get<wxRadioButton>(realTime ? "replay_select_realtime" : "replay_select_analysis");
        button.SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button.GetId());
        event.SetEventObject(&button);
        event.SetInt(1);
        button.ProcessWindowEvent(event);
    }
    void Choose(const char* name, int index)
    {
        auto& choice = Get<wxChoice>(name);
        choice.SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
        event.SetEventObject(&choice);
        event.SetInt(index);
        choice.ProcessWindowEvent(event);
    }
    wxString IntervalLabel() const { return Get<wxStaticText>("replay_interval_text").GetLabel(); }
    wxString Results() const { return Get<wxTextCtrl>("replay_analysis_results").GetValue(); }
    bool Red(const char* name) const
    {
        const wxColour colour = dialog->FindWindow(name)->GetBackgroundColour();
        return colour == wxColour(255, 0, 0);
    }
};

}  // namespace studio::test
