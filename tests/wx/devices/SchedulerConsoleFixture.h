// The scheduler console's controls as a test drives them: radio buttons
// chosen, fields typed, the node picked, the buttons pressed.
#pragma once

#include <string>

#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/simplebook.h>
#include <wx/textctrl.h>

#include "wx/devices/SchedulerDialog.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

class SchedulerConsoleDriver {
public:
    explicit SchedulerConsoleDriver(SchedulerDialog* console) : m_console(console) {}

    template <typename Control>
    Control* Get(const char* name) const
    {
        auto* control = dynamic_cast<Control*>(m_console->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    // The user picks a request, as the toolkit reports it.
    void Choose(const char* radio) const
    {
        auto* button = Get<wxRadioButton>(radio);
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(1);
        button->ProcessWindowEvent(event);
    }
    void Type(const char* field, const wxString& text) const { Get<wxTextCtrl>(field)->ChangeValue(text); }
    void Pick(const char* choice, int selection) const { Get<wxChoice>(choice)->SetSelection(selection); }
    void Tick(const char* box, bool on) const { Get<wxCheckBox>(box)->SetValue(on); }
    // The node choice's entry for that addressing id; false when not listed.
    bool PickNode(unsigned node) const
    {
        const std::vector<unsigned>& ids = m_console->GetNodeIDs();
        for (std::size_t index = 0; index < ids.size(); ++index) {
            if (ids[index] == node) {
                Get<wxChoice>("m_choice10329")->SetSelection(static_cast<int>(index));
                return true;
            }
        }
        return false;
    }
    int Page() const { return Get<wxSimplebook>("m_simpleBook10390")->GetSelection(); }
    wxString Output() const { return Get<wxTextCtrl>("m_textCtrl10281")->GetValue(); }
    void Send() const { PressButton(m_console, "m_button10293"); }
    void Clear() const { PressButton(m_console, "m_button10285"); }
    void Close() const { PressButton(m_console, "m_button10287"); }

private:
    SchedulerDialog* m_console;
};

}  // namespace studio::test
