// What the tests of the windows for recorded files share: the main window
// on the scripted library, a folder of the test's own ("<D>") with files
// made there, the window's controls by name and the log pane's lines.
#pragma once

#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "support/TempDir.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

template <class Dialog>
class DataFileWindow : public ScriptedMainFrame {
protected:
    wxString D() const { return wxString(folder.Path().string()); }
    wxString PathOf(const wxString& name) const { return D() + "/" + name; }
    // A file in the folder; its content matters only to the real library.
    wxString Touch(const wxString& name) const
    {
        std::ofstream(PathOf(name).ToStdString()) << "TVLOG";
        return PathOf(name);
    }

    template <class Control>
    Control& Get(const char* name) const
    {
        auto* control = dynamic_cast<Control*>(dialog->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return *control;
    }

    bool Logged(LogLevels level, const wxString& text)
    {
        Pump();
        for (const auto& line : frame->GetLogLines()) {
            if (line.first == level && line.second == text) {
                return true;
            }
        }
        return false;
    }
    size_t CountLogged(const wxString& text)
    {
        Pump();
        size_t count = 0;
        for (const auto& line : frame->GetLogLines()) {
            count += line.second == text ? 1 : 0;
        }
        return count;
    }
    // The "resource unavailable" lines so far.
    std::vector<wxString> UnavailableLines()
    {
        Pump();
        std::vector<wxString> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.EndsWith("resource unavailable")) {
                lines.push_back(line.second);
            }
        }
        return lines;
    }

    tavorin::test::TempDir folder;
    Dialog* dialog = nullptr;
};

}  // namespace studio::test
