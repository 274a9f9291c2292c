// A parameter dialog on the scripted library, built as the preferences
// dialog builds it (that dialog its parent) in the expert user mode; typing
// raises the toolkit's text-change events, and a red mark is read as the
// field's background colour.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include "wx/layouts/PreferencesDialog.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

template <class Dialog>
class ParameterDialogTest : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (!IsSkipped()) {
            settings.userMode = static_cast<UserMode>(2);
        }
    }
    void TearDown() override
    {
        if (dialog != nullptr) {
            dialog->Destroy();
            dialog = nullptr;
        }
        ScriptedMainFrame::TearDown();
    }

    // Builds the main window, when not yet built, and the dialog; the calls
    // of the window's own start are forgotten.
    Dialog& Build()
    {
        if (frame == nullptr) {
            MakeFrame();
            frame->SetUserMode(2);
        }
        dialog = new Dialog(frame->GetPreferencesDialog(true).get(), frame);
        library->calls.clear();
        return *dialog;
    }

    wxTextCtrl& Text(const char* name) const
    {
        auto* text = dynamic_cast<wxTextCtrl*>(dialog->FindWindow(name));
        if (text == nullptr) {
            ADD_FAILURE() << "no text field " << name;
            throw std::runtime_error(name);
        }
        return *text;
    }
    wxCheckBox& Box(const char* name) const
    {
        auto* box = dynamic_cast<wxCheckBox*>(dialog->FindWindow(name));
        if (box == nullptr) {
            ADD_FAILURE() << "no check box " << name;
            throw std::runtime_error(name);
        }
        return *box;
    }
    // Typing: the whole text replaced, with the text-change event.
    void Type(const char* name, const wxString& text) const { Text(name).SetValue(text); }
    // The texts of the fields, in the order given.
    template <std::size_t Count>
    std::vector<std::string> TextsOf(const char* const (&names)[Count]) const
    {
        std::vector<std::string> texts;
        for (const char* name : names) {
            texts.push_back(Text(name).GetValue().ToStdString());
        }
        return texts;
    }
    bool IsRed(const char* name) const { return Text(name).GetBackgroundColour() == wxColour(255, 0, 0, 255); }
    // A click on the box as the toolkit sends it.
    void Click(const char* name) const { ClickBox(Box(name)); }
    void Press(const char* name) const { PressButton(dialog, name); }
    bool ApplyEnabled(const char* applyName) const
    {
        auto* apply = dynamic_cast<wxButton*>(dialog->FindWindow(applyName));
        return apply != nullptr && apply->IsEnabled();
    }
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const wxString& call : library->calls) {
            calls.push_back(call.ToStdString());
        }
        return calls;
    }
    // The log lines that start with the prefix, with their levels.
    std::vector<std::pair<LogLevels, std::string>> LinesOf(const wxString& prefix)
    {
        Pump();
        std::vector<std::pair<LogLevels, std::string>> lines;
        for (const auto& [level, text] : frame->GetLogLines()) {
            if (text.StartsWith(prefix)) {
                lines.emplace_back(level, text.ToStdString());
            }
        }
        return lines;
    }

    Dialog* dialog = nullptr;
};

}  // namespace studio::test
