// The logging dialog of a main window on the scripted library, made when
// the test asks for it (after it changed the settings), with real events
// for its check boxes and text boxes.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "DialogTestKit.h"
#include "MainFrameFixture.h"
#include "support/TempDir.h"
#include "wx/LoggingDialog.h"

namespace studio::test {

class LoggingDialogTest : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (!IsSkipped()) {
            settings.createDialogsOnUse = true;
        }
    }

    void TearDown() override
    {
        // The dialog goes before the frame, as at the program's end.
        if (frame != nullptr) {
            frame->GetLoggingDialog(false).reset();
        }
        ScriptedMainFrame::TearDown();
    }

    LoggingDialog& Dialog()
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        if (dialog == nullptr) {
            dialog = frame->GetLoggingDialog(true).get();
        }
        return *dialog;
    }

    template <class Control>
    Control& Get(const char* name)
    {
        auto* control = dynamic_cast<Control*>(Dialog().FindWindow(name));
        if (control == nullptr) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return *control;
    }
    wxTextCtrl& Text(const char* name) { return Get<wxTextCtrl>(name); }
    wxCheckBox& Box(const char* name) { return Get<wxCheckBox>(name); }
    wxChoice& Choice(const char* name) { return Get<wxChoice>(name); }
    wxTextCtrl& NameBox() { return Text("config_logging_file_filename_textbox"); }
    wxBookCtrlBase& Book() { return Get<wxBookCtrlBase>("config_logging_book"); }

    // A click on the box as the toolkit sends it.
    void Click(const char* name)
    {
        wxCheckBox& box = Box(name);
        box.SetValue(!box.GetValue());
        wxCommandEvent event(wxEVT_CHECKBOX, box.GetId());
        event.SetEventObject(&box);
        event.SetInt(box.GetValue() ? 1 : 0);
        box.ProcessWindowEvent(event);
    }

    void SetTime(const char* prefix, int hours, int minutes, int seconds)
    {
        const std::string base = std::string("config_logging_") + prefix + "_timer_";
        Get<wxSpinCtrl>((base + "hour").c_str()).SetValue(hours);
        Get<wxSpinCtrl>((base + "min").c_str()).SetValue(minutes);
        Get<wxSpinCtrl>((base + "sec").c_str()).SetValue(seconds);
    }

    // A connection selected in the main window, remembered as open or not.
    void Select(const wxString& port, bool open)
    {
        settings.portStates[port] = open ? PORT_OPEN : PORT_NOT_CONNECTED;
        Dialog();
        frame->SelectConnection({port, "", 0, 1}, false);
        Pump();
    }

    // The dialog's log lines that name a missing control.
    std::vector<std::pair<LogLevels, wxString>> MissingControlLines()
    {
        Pump();
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.StartsWith("Logging") && line.second.EndsWith("resource unavailable")) {
                lines.push_back(line);
            }
        }
        return lines;
    }

    void BuildWithout(const wxString& name)
    {
        MakeFrame();
        WithLayoutWithout(name, wxString(layoutFolder.Path().string()), [this] { Dialog(); });
    }

    tavorin::test::TempDir layoutFolder;
    LoggingDialog* dialog = nullptr;
};

}  // namespace studio::test
