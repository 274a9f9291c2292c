// The preferences dialog of a started main window on the scripted library,
// in the expert mode unless a test asks for the beginner's, under a
// temporary home, taken as the main window hands it out and driven with
// the events the toolkit sends.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include <wx/bookctrl.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/slider.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "support/TempDir.h"
#include "wx/app/CommandLine.h"
#include "wx/frame/PollingFixture.h"
#include "wx/layouts/PreferencesDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/Environment.h"
#include "wx/support/SavedBodyTables.h"

namespace studio::test {

class PreferencesTest : public PollingFrame {
protected:
    void SetUp() override
    {
        PollingFrame::SetUp();
        if (!IsSkipped()) {
            settings.createDialogsOnUse = true;
        }
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            frame->GetPreferencesDialog(false).reset();
        }
        PollingFrame::TearDown();
    }

    // The window in the mode, its initialising over.
    void StartIn(int mode)
    {
        settings.SetUserMode(static_cast<UserMode>(mode));
        MakeFrame();
        frame->SetOptions(ReadCommandLine({L"-m", mode > 1 ? L"2" : L"0"}, 0).options);
        Pump();
    }
    PreferencesDialog& Dialog()
    {
        if (frame == nullptr) {
            StartIn(2);
        }
        return *frame->GetPreferencesDialog(true);
    }
    // A new dialog on the settings as they are now.
    PreferencesDialog& Rebuild()
    {
        if (frame != nullptr) {
            frame->GetPreferencesDialog(false).reset();
        }
        return Dialog();
    }

    template <class Control>
    Control& Find(const char* name)
    {
        auto* control = dynamic_cast<Control*>(Dialog().FindWindow(name));
        if (control == nullptr) {
            ADD_FAILURE() << "no " << name;
            throw std::runtime_error(name);
        }
        return *control;
    }
    wxBookCtrlBase& Tabs() { return Find<wxBookCtrlBase>("config_tabs"); }
    std::vector<wxString> PageLabels()
    {
        std::vector<wxString> labels;
        for (size_t page = 0; page < Tabs().GetPageCount(); ++page) {
            labels.push_back(Tabs().GetPageText(page));
        }
        return labels;
    }
    wxString SelectedPage()
    {
        const int page = Tabs().GetSelection();
        return page == wxNOT_FOUND ? wxString() : Tabs().GetPageText(static_cast<size_t>(page));
    }

    void Press(const char* name)
    {
        PressButton(&Dialog(), name);
        Pump();
    }
    void Apply() { Press("config_button_apply"); }
    void Close() { Press("config_button_close"); }
    void Click(const char* name)
    {
        ClickBox(Find<wxCheckBox>(name));
        Pump();
    }
    // A selection or a slider move as the toolkit reports it.
    void Move(wxControl& control, wxEventType type, int value)
    {
        wxCommandEvent event(type, control.GetId());
        event.SetEventObject(&control);
        event.SetInt(value);
        control.ProcessWindowEvent(event);
        Pump();
    }
    void Choose(const char* name, int index)
    {
        wxChoice& choice = Find<wxChoice>(name);
        choice.SetSelection(index);
        Move(choice, wxEVT_CHOICE, index);
    }
    void Slide(const char* name, int position)
    {
        wxSlider& slider = Find<wxSlider>(name);
        slider.SetValue(position);
        Move(slider, wxEVT_SLIDER, position);
    }
    void Spin(const char* name, int value)
    {
        wxSpinCtrl& spin = Find<wxSpinCtrl>(name);
        spin.SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, spin.GetId());
        event.SetEventObject(&spin);
        event.SetPosition(value);
        spin.ProcessWindowEvent(event);
        Pump();
    }
    void Type(const char* name, const wxString& text)
    {
        TypeText(&Dialog(), name, text);
        Pump();
    }
    void Pick(const wxColour& colour)
    {
        auto& picker = Find<wxColourPickerCtrl>("config_node_colour");
        picker.SetColour(colour);
        wxColourPickerEvent event(&picker, picker.GetId(), colour);
        picker.ProcessWindowEvent(event);
        Pump();
    }
    // Clicks the box when it does not show the value yet.
    void SetBox(const char* name, bool ticked)
    {
        if (Ticked(name) != ticked) {
            Click(name);
        }
    }
    bool Ticked(const char* name) { return Find<wxCheckBox>(name).GetValue(); }
    wxString Text(const char* name) { return Find<wxTextCtrl>(name).GetValue(); }
    wxString Label(const char* name) { return Find<wxStaticText>(name).GetLabel(); }
    wxString Chosen(const char* name) { return Find<wxChoice>(name).GetStringSelection(); }
    std::vector<wxString> Entries(const char* name)
    {
        const wxArrayString entries = Find<wxChoice>(name).GetStrings();
        return {entries.begin(), entries.end()};
    }
    bool Red(const char* name) { return Find<wxTextCtrl>(name).GetBackgroundColour() == wxColour(255, 0, 0); }

    // The journal's calls into the main window, in order.
    static std::vector<std::string> FrameCalls() { return JournalEntriesStartingWith("TavorinStudio::"); }
    // The log lines of the dialog's missing controls.
    std::vector<wxString> MissingControlLines()
    {
        Pump();
        std::vector<wxString> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.StartsWith("Preferences")) {
                lines.push_back(line.second);
            }
        }
        return lines;
    }
    // Whether each line was logged for a missing control.
    void ExpectMissingControlLines(std::initializer_list<const char*> expected)
    {
        const std::vector<wxString> lines = MissingControlLines();
        for (const char* line : expected) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        }
    }
    void BuildWithout(const wxString& name)
    {
        StartIn(2);
        WithLayoutWithout(name, wxString(layoutFolder.Path().string()), [this] { Dialog(); });
    }

    // Each test leaves the body figure as it found it.
    SavedBodyTables bodyTables;
    tavorin::test::TempDir home;
    Environment homeVariable{"HOME", home.Path().string()};
    Environment dataVariable{"XDG_DATA_HOME", (home.Path() / ".local" / "share").string()};
    Environment configVariable{"XDG_CONFIG_HOME", (home.Path() / ".config").string()};
    tavorin::test::TempDir layoutFolder;
};

}  // namespace studio::test
