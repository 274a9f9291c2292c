// The calibration dialog on the scripted library: its fields found by name,
// log files to point it at, and runs pressed as the user does.
#pragma once

#include <chrono>
#include <fstream>
#include <map>
#include <string>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wx/devices/CalibrationDialog.h"
#include "wx/support/FrameDialogFixture.h"
#include "wx/support/NodeIdentity.h"

namespace studio::test {

using CalibrationResultMap = std::map<unsigned, std::map<tavorin::ValueType, tavorin::CalibrationResults>>;

class CalibrationDialogFixture
    : public FrameDialogTest<CalibrationDialog, &TavorinStudio::GetCalibrationDialog> {
protected:
    CalibrationDialogFixture() : FrameDialogTest("CalibrationDialog") {}

    void SetUp() override
    {
        FrameDialogTest::SetUp();
        // No update check answering with a message box of its own.
        settings.autoUpdate = false;
    }

    tavorin::CalibrationSettings& Stored() { return frame->GetConfig().calibrationSettings; }
    wxTextCtrl& FileField() { return Get<wxTextCtrl>("config_calibration_logfile_textbox"); }
    wxComboBox& Number(const char* name) { return Get<wxComboBox>(name); }
    wxChoice& Nodes() { return Get<wxChoice>("config_calibration_node"); }
    wxButton& Button(const char* name) { return Get<wxButton>(name); }
    wxStaticText& Label(const wxString& name) { return Get<wxStaticText>(name.c_str()); }
    // The label's colour, or an invalid colour for the default one.
    wxColour Colour(const wxString& name)
    {
        wxStaticText& label = Label(name);
        return label.UseForegroundColour() ? label.GetForegroundColour() : wxNullColour;
    }
    void Page(int page) { Get<wxNotebook>("config_calibration_results").ChangeSelection(std::size_t(page)); }

    // A file of that name in the test's folder; its bytes are no log.
    wxString File(const std::string& name)
    {
        const auto path = folder.Path() / name;
        std::ofstream(path) << "not a log";
        return wxString(path.string());
    }
    wxString Missing(const std::string& name) { return wxString((folder.Path() / name).string()); }

    // The node known on the log with its address as node ID.
    void Identify(const wxString& path, unsigned node)
    {
        library->deviceInfos.insert_or_assign({path.ToStdWstring(), node},
                                              Identity(node, 11, node, tavorin::DEVICE_CONNECTION_SERIAL));
    }
    void Press(const char* name)
    {
        PressButton(&Dialog(), name);
        Pump();
    }
    // The file field set and the run pressed.
    void RunOn(const wxString& path)
    {
        FileField().ChangeValue(path);
        Press("config_calibration_start");
    }
    bool Called(const wxString& call) const
    {
        for (const wxString& made : library->calls) {
            if (made == call) {
                return true;
            }
        }
        return false;
    }
    bool CalledAny(const wxString& operation) const
    {
        for (const wxString& made : library->calls) {
            if (made.StartsWith(operation + "(")) {
                return true;
            }
        }
        return false;
    }

    // Shown on top, laid out and painted twice, then saved for a person to look at.
    void Screenshot(wxWindow& window, const wxString& name)
    {
        TavorinStudio::ShowOnTop(dynamic_cast<wxTopLevelWindow*>(&window));
        Pump();
        window.Layout();
        window.Bind(wxEVT_PAINT, &CalibrationDialogFixture::CountPaint, this);
        for (int wanted = 1; wanted <= 2; ++wanted) {
            window.Refresh();
            PumpUntil([this, wanted] { return paints >= wanted; }, std::chrono::seconds(10));
        }
        window.Unbind(wxEVT_PAINT, &CalibrationDialogFixture::CountPaint, this);
        // The toolkit draws its native controls on rounds of its own.
        int rounds = 0;
        PumpUntil([&rounds] { return ++rounds > 25; });
        SaveScreenshot(&window, name);
    }

    static tavorin::CalibrationResults Result(double scale, double offset, double target = 9.80665)
    {
        tavorin::CalibrationResults r;
        r.target = target;
        r.scaleX = r.scaleY = r.scaleZ = scale;
        r.offsetX = r.offsetY = r.offsetZ = offset;
        return r;
    }

    tavorin::test::TempDir folder;

private:
    void CountPaint(wxPaintEvent& event)
    {
        ++paints;
        event.Skip();
    }
    int paints = 0;
};

}  // namespace studio::test
