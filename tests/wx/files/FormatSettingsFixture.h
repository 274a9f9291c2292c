// The export-format settings dialogs on the scripted library: made in a
// user mode after the test set the stored records, driven through real
// check-box, text and button events.
#pragma once

#include <memory>

#include <gtest/gtest.h>

#include <wx/checkbox.h>
#include <wx/fileconf.h>
#include <wx/textctrl.h>

#include "wx/files/ExportWindowFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

class FormatSettings : public ExportWindow {
protected:
    // The dialog the getter gives, made anew in the user mode.
    template <class Dialog>
    Dialog& Make(std::shared_ptr<Dialog>& (TavorinStudio::*getter)(bool), int mode = USER_MODE_DEFAULT)
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        frame->SetUserMode(mode);
        (frame->*getter)(false).reset();
        Dialog* made = (frame->*getter)(true).get();
        EXPECT_NE(made, nullptr);
        return *made;
    }

    // The records as a settings file without them gives them.
    void FreshSettings()
    {
        wxFileConfig empty(wxT("TavorinStudioTest"), wxString(), PathOf("fresh.ini"), wxString(),
                           wxCONFIG_USE_LOCAL_FILE);
        settings.LoadFromConfig(&empty, wxT("Default"), false);
        settings.autoUpdate = false;
        settings.createDialogsOnUse = true;
        settings.convertSources.clear();
    }

    static wxCheckBox& Box(const wxWindow& dialog, const char* name)
    {
        auto* box = dynamic_cast<wxCheckBox*>(dialog.FindWindow(name));
        EXPECT_NE(box, nullptr) << name;
        return *box;
    }
    static wxTextCtrl& Field(const wxWindow& dialog, const char* name)
    {
        auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow(name));
        EXPECT_NE(field, nullptr) << name;
        return *field;
    }
    // Clicks the box when it does not show `checked` yet.
    static void SetBox(const wxWindow& dialog, const char* name, bool checked)
    {
        wxCheckBox& box = Box(dialog, name);
        if (box.GetValue() != checked) {
            ClickBox(box);
        }
    }
    static bool IsRed(const wxTextCtrl& field)
    {
        return field.UseBackgroundColour() && field.GetBackgroundColour() == wxColour(255, 0, 0);
    }
    static bool IsPlain(const wxTextCtrl& field) { return !field.UseBackgroundColour(); }
};

}  // namespace studio::test
