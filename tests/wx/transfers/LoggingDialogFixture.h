// The logging dialog of a main window on the scripted library, made when
// the test asks for it (after it changed the settings), with real events
// for its check boxes and text boxes.
#pragma once

#include <string>

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/spinctrl.h>
#include <wx/textctrl.h>

#include "wx/support/FrameDialogFixture.h"
#include "wx/transfers/LoggingDialog.h"

namespace studio::test {

class LoggingDialogTest : public FrameDialogTest<LoggingDialog, &TavorinStudio::GetLoggingDialog> {
protected:
    LoggingDialogTest() : FrameDialogTest("Logging") {}

    wxTextCtrl& Text(const char* name) { return Get<wxTextCtrl>(name); }
    wxChoice& Choice(const char* name) { return Get<wxChoice>(name); }
    wxTextCtrl& NameBox() { return Text("config_logging_file_filename_textbox"); }
    wxBookCtrlBase& Book() { return Get<wxBookCtrlBase>("config_logging_book"); }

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
};

}  // namespace studio::test
