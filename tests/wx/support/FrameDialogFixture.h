// One of the main window's dialogs on the scripted library: made on first
// use and released before the window, as at the program's end; its controls
// found by name and driven with the events the toolkit sends.
#pragma once

#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include <wx/checkbox.h>

#include "support/TempDir.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

template <class DialogType, std::shared_ptr<DialogType>& (TavorinStudio::*Getter)(bool)>
class FrameDialogTest : public ScriptedMainFrame {
protected:
    // The word the dialog's missing-control lines start with.
    explicit FrameDialogTest(const char* linePrefix) : m_linePrefix(linePrefix) {}

    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (!IsSkipped()) {
            settings.createDialogsOnUse = true;
        }
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            (frame->*Getter)(false).reset();
        }
        ScriptedMainFrame::TearDown();
    }

    DialogType& Dialog()
    {
        if (frame == nullptr) {
            MakeFrame();
        }
        if (dialog == nullptr) {
            dialog = (frame->*Getter)(true).get();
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
    wxCheckBox& Box(const char* name) { return Get<wxCheckBox>(name); }

    // A click on the box as the toolkit sends it.
    void Click(const char* name) { ClickBox(Box(name)); }

    // The dialog's log lines that name a missing control.
    std::vector<std::pair<LogLevels, wxString>> MissingControlLines()
    {
        Pump();
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.StartsWith(m_linePrefix) && line.second.EndsWith("resource unavailable")) {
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
    DialogType* dialog = nullptr;

private:
    wxString m_linePrefix;
};

}  // namespace studio::test
