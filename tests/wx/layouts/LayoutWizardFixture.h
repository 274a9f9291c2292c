// The layout wizard of a started main window of the expert mode on the
// scripted library, taken as the main window hands it out, and driven with
// the events the toolkit sends: combo box selections, button presses and
// spin changes. Plot points go into the cells' series directly.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include <wx/fileconf.h>
#include <wx/panel.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>

#include "support/TempDir.h"
#include "wx/app/CommandLine.h"
#include "wx/app/StudioStart.h"
#include "wx/frame/PollingFixture.h"
#include "wx/layouts/LayoutConfig.h"
#include "wx/layouts/LayoutWizardDialog.h"
#include "wx/layouts/SeparatedComboBox.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {

// Starts a main window on demand, plays a user's gestures on its layout wizard and reads the
// outcome back as strings, names and bit masks. Wizard() is the gate: its first call builds the
// window, so settings changed before it are in force when the window starts. The gestures end with
// Pump(), so queued events have run before a test looks. The settings, the frame and the journal
// come from PollingFrame and are shared by the helpers. LayoutRestart adds a settings file in a
// temporary HOME, so that a test can close the window and start again from what was stored.
inline GraphSpec Channel(tavorin::ValueType type, unsigned index, bool spectrum = false)
{
    return GraphSpec(type, index, 0, tavorin::GROUP_NONE, spectrum ? tavorin::FUNCTION_FFT : tavorin::FUNCTION_NONE);
}

// The text forms of a layout's cells, row by row.
inline std::vector<std::wstring> CellForms(const PlotLayoutInfo& layout)
{
    std::vector<std::wstring> forms;
    for (const GraphSpec& cell : layout.cells) {
        forms.push_back(cell.ToString());
    }
    return forms;
}

// The shape is taken as given: rows times columns is not compared with the number of cells, so a 2
// by 3 layout needs six cells from the caller.
inline PlotLayoutInfo MakeLayout(const wchar_t* name, std::uint32_t rows, std::uint32_t columns,
                                 std::vector<GraphSpec> cells)
{
    PlotLayoutInfo layout(name);
    layout.rows = rows;
    layout.columns = columns;
    layout.cells = std::move(cells);
    return layout;
}

// These are the exact entry texts. Choose() looks them up with regard to case, and tests also pass
// them to ApplyLayout.
const wxString kNineD = "9D: Accelerometer, Compass, Gyroscope";
const wxString kNineDPlus =
    "9D+: Accelerometer, Compass, Gyroscope, High-G Accelerometer, Pressure, Battery, Temperature, RSSI";
const wxString kAccelFFT = "3D Accelerometer + FFTs";
const wxString kAnalog = "Analog Inputs + FFTs (3x)";
const wxString kEmpty = "Empty Screen";
const wxString kCustom = "Custom Layout";

class LayoutWizardTest : public PollingFrame {
protected:
    void SetUp() override
    {
        PollingFrame::SetUp();
        // The base class may skip the test in its own SetUp, and then the settings are left alone.
        if (!IsSkipped()) {
            settings.createDialogsOnUse = true;
            settings.SetUserMode(USER_MODE_EXPERT);
        }
    }
    void TearDown() override
    {
        // A test that never asked for the window has no frame. Otherwise the wizard goes first,
        // while the frame still exists, and only then does the base class tear down.
        if (frame != nullptr) {
            frame->GetLayoutWizard(false).reset();
        }
        PollingFrame::TearDown();
    }

    // The window in the expert mode, its initialising over.
    void StartExpert()
    {
        MakeFrame();
        // The mode goes through the program's own command line reader, as if it had been started
        // with "-m 2".
        frame->SetOptions(ReadCommandLine({L"-m", L"2"}, 0).options);
        Pump();
    }
    LayoutWizardDialog& Wizard()
    {
        if (frame == nullptr) {
            StartExpert();
        }
        return *frame->GetLayoutWizard(true);
    }
    wxSeparatedComboBox& Choice() { return *Wizard().GetLayoutChoice(); }
    std::vector<wxString> Entries()
    {
        const wxArrayString entries = Choice().GetStrings();
        return {entries.begin(), entries.end()};
    }
    // No selection gives the empty text, because GetString needs a valid index.
    wxString Selected()
    {
        const int index = Choice().GetSelection();
        return index == wxNOT_FOUND ? wxString() : Choice().GetString(static_cast<unsigned>(index));
    }

    // The user picks the entry in the open list.
    void Choose(int index)
    {
        // Setting the selection from code sends no event in wx, so the event a user's pick would
        // cause is built by hand with the same index.
        Choice().SetSelection(index);
        wxCommandEvent event(wxEVT_COMBOBOX, Choice().GetId());
        event.SetEventObject(&Choice());
        event.SetInt(index);
        Choice().ProcessWindowEvent(event);
        Pump();
    }
    void Choose(const wxString& name)
    {
        const int index = Choice().FindString(name, true);
        // A failed assertion leaves only this helper. The calling test runs on, with the old
        // selection still in place.
        ASSERT_NE(index, wxNOT_FOUND) << name;
        Choose(index);
    }
    void Press(const char* name)
    {
        PressButton(&Wizard(), name);
        Pump();
    }
    // The name must belong to a spin control of the wizard, since the result of the cast is
    // dereferenced at once.
    wxSpinCtrl& Spin(const char* name) { return *dynamic_cast<wxSpinCtrl*>(Wizard().FindWindow(name)); }
    void SpinTo(const char* name, int value)
    {
        wxSpinCtrl& spin = Spin(name);
        spin.SetValue(value);
        wxSpinEvent event(wxEVT_SPINCTRL, spin.GetId());
        event.SetEventObject(&spin);
        event.SetPosition(value);
        spin.ProcessWindowEvent(event);
        Pump();
    }
    void ShowWizard()
    {
        Wizard().Show(true);
        Pump();
    }

    std::vector<wxString> CellTexts()
    {
        std::vector<wxString> texts;
        for (const wxStaticText* label : Wizard().GetCellLabels()) {
            texts.push_back(label->GetLabelText());
        }
        return texts;
    }
    // Bit i set when cell i of the wizard's grid is hidden.
    unsigned WizardHidden()
    {
        unsigned mask = 0;
        const auto& cells = Wizard().GetCellPanels();
        for (unsigned cell = 0; cell < cells.size(); ++cell) {
            // With cells 0 and 2 hidden the mask is 1 + 4 = 5.
            mask |= cells[cell]->IsShown() ? 0U : 1U << cell;
        }
        return mask;
    }
    // The main window's hidden-plot mask.
    unsigned Mask() const
    {
        unsigned mask = 0;
        // The mask covers at most 16 cells and stops earlier when fewer flags are stored. The
        // flags {false, true, false, true} give 2 + 8 = 10.
        for (unsigned cell = 0; cell < 16 && cell < settings.graphHidden.size(); ++cell) {
            mask |= settings.graphHidden[cell] ? 1U << cell : 0U;
        }
        return mask;
    }
    std::vector<std::wstring> GridForms() const
    {
        std::vector<std::wstring> forms;
        for (const GraphSpec& channel : settings.graphTypes) {
            forms.push_back(channel.ToString());
        }
        return forms;
    }
    // The first layout of that name wins, and null means there is none. The pointer leads into the
    // settings, so it must not be kept across a change of the stored layouts.
    const PlotLayoutInfo* UserLayout(const wxString& name) const
    {
        for (const PlotLayoutInfo& layout : settings.plotLayouts) {
            if (wxString(layout.name) == name) {
                return &layout;
            }
        }
        return nullptr;
    }
    std::vector<wxString> UserLayoutNames() const
    {
        std::vector<wxString> names;
        for (const PlotLayoutInfo& layout : settings.plotLayouts) {
            names.emplace_back(layout.name);
        }
        return names;
    }
    // The journal's calls into the main window, in order.
    static std::vector<std::string> FrameCalls()
    {
        std::vector<std::string> calls;
        for (const std::string& entry : JournalEntries()) {
            // Searching backwards from position 0 can match only at the start, which makes this a
            // prefix test.
            if (entry.rfind("TavorinStudio::", 0) == 0) {
                calls.push_back(entry);
            }
        }
        return calls;
    }
    // Points in every series of every cell, from a node of the open connection.
    void FillSeries()
    {
        // Cell 0 alone decides whether a node still has to be opened, so a second call adds points
        // without opening another.
        if (frame->GetPlotSeries().empty() || frame->GetPlotSeries()[0].empty()) {
            OpenNode();
            frame->GetLayerIndex(kNode);
        }
        for (const auto& cell : frame->GetPlotSeries()) {
            for (mpFXYVector* series : cell) {
                // The lock is taken anew for each series and held while its point goes in. One
                // call adds one point per series, so PointsIn() grows by the number of series in
                // the cell.
                const mpFXYDataLocker lock(series);
                series->AddData(1.0, 2.0, false);
            }
        }
    }
    unsigned long PointsIn(unsigned cell) const
    {
        unsigned long points = 0;
        for (const mpFXYVector* series : frame->GetPlotSeries()[cell]) {
            points += series->GetDataSize();
        }
        return points;
    }
    // The layout lines that name a missing control.
    std::vector<std::pair<LogLevels, wxString>> MissingControlLines()
    {
        // Queued log lines must arrive before they are read.
        Pump();
        std::vector<std::pair<LogLevels, wxString>> lines;
        for (const auto& line : frame->GetLogLines()) {
            if (line.second.StartsWith("LayoutConfig: ")) {
                lines.push_back(line);
            }
        }
        return lines;
    }
    void BuildWithout(const wxString& name)
    {
        // The window is started first, so that the callback has only the wizard left to build.
        StartExpert();
        WithLayoutWithout(name, wxString(layoutFolder.Path().string()), [this] { Wizard(); });
    }

    tavorin::test::TempDir layoutFolder;
};

// The per-user settings file of a fresh HOME, as the program opens it.
class LayoutRestart : public LayoutWizardTest {
protected:
    void SetUp() override
    {
        LayoutWizardTest::SetUp();
        const char* home = std::getenv("HOME");
        // The text is copied, since the pointer from getenv need not survive the setenv that
        // follows.
        savedHome = home != nullptr ? home : "";
        setenv("HOME", homeFolder.Path().c_str(), 1);
    }
    void TearDown() override
    {
        LayoutWizardTest::TearDown();
        // The file is released after the window is gone and before HOME changes back, because a
        // wxFileConfig writes its pending changes when it is destroyed.
        file.reset();
        setenv("HOME", savedHome.c_str(), 1);
    }
    void Open()
    {
        file = studio::OpenSettingsFile(settings, wxString(resourceFolder.Path().string()), false);
        // This is a borrowed pointer; the shared pointer in this fixture keeps the file alive, so
        // it must outlast the window's use of it.
        settingsFile = file.get();
    }
    void Save(const wxString& name)
    {
        ModalAnswers answers;
        // The answer has to be registered before the press, because the name prompt is modal and
        // would otherwise wait for a user.
        answers.Expect(wxExpectModal<wxTextEntryDialog>(name));
        Press("wizard_layout_save");
    }

    tavorin::test::TempDir homeFolder;
    tavorin::test::TempDir resourceFolder;
    std::string savedHome;
    std::shared_ptr<wxFileConfig> file;
};

}  // namespace studio::test
