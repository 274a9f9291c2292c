// Brings the replay window into the state a test of the main window needs,
// through its own controls, as a user would: the mode buttons, the path
// field and the start and stop buttons (a start needs an existing file and
// a library door that accepts the replay, as the scripted one does).
#pragma once

#include <fstream>

#include <gtest/gtest.h>

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "wx/files/ReplayDialog.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

inline void SelectReplayMode(ReplayDialog& replay, bool realTime)
{
    auto* button =
        dynamic_cast<wxRadioButton*>(replay.FindWindow(realTime ? "replay_select_realtime" : "replay_select_analysis"));
    ASSERT_NE(button, nullptr);
    button->SetValue(true);
    wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
    event.SetEventObject(button);
    event.SetInt(1);
    button->ProcessWindowEvent(event);
}

// Makes the file when it is missing; its content matters to no scripted door.
inline void StartReplay(ReplayDialog& replay, const wxString& path)
{
    if (!wxFileExists(path)) {
        std::ofstream(path.ToStdString()) << "TVLOG";
    }
    auto* field = dynamic_cast<wxTextCtrl*>(replay.FindWindow("replay_logfile_textbox"));
    ASSERT_NE(field, nullptr);
    field->ChangeValue(path);
    PressButton(&replay, "replay_button_start");
    ASSERT_TRUE(replay.IsStarted()) << path;
}

// Start again: pauses a running replay, resumes a paused one.
inline void PressReplayStart(ReplayDialog& replay) { PressButton(&replay, "replay_button_start"); }

inline void StopReplay(ReplayDialog& replay) { PressButton(&replay, "replay_button_stop"); }

}  // namespace studio::test
