// The time-of-flight viewer of a real main window on the scripted library:
// connection "COM1" selected and open, plain drawing, and nodes announced
// through the main window's node bookkeeping.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/textctrl.h>

#include "data/Sample.h"
#include "data/SampleData.h"
#include "sim/SimDevice.h"
#include "wx/sensors/SensorSettingsBase.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/TOFDialog.h"
#include "wx/tracking/TOFPanel.h"

namespace studio::test {

constexpr unsigned kTOFNodeHardware = 32;
constexpr unsigned kTOFGatewayHardware = 4;

class TOFViewer : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        settings.portStates["COM1"] = PORT_OPEN;
        settings.graphicsRenderer = 0;
    }

    // The main window in the expert mode, with `port` selected (none when
    // empty), and its viewer made afresh after that.
    void Make(const wxString& port = "COM1")
    {
        MakeFrame();
        frame->SetUserMode(2);
        if (!port.empty()) {
            ConnectionInfo info;
            info.portName = port;
            frame->SelectConnection(info, true);
            Pump();
        }
        frame->GetTOFDialog(false).reset();
        viewer = frame->GetTOFDialog(true).get();
        ASSERT_NE(viewer, nullptr);
    }

    // A device the library knows, announced through the main window.
    void Arrive(unsigned address, unsigned hardware = kTOFNodeHardware, const wxString& port = "COM1")
    {
        library->deviceInfos.insert_or_assign({port.ToStdWstring(), address}, Identity(address, hardware, address));
        frame->UpdateNodeID(port, address, false, true);
        Pump();
    }

    // The viewer made, node 5 listed and chosen, and the pictures of its first show.
    void MakeWithNode5()
    {
        Make();
        Arrive(5);
        ASSERT_EQ(viewer->GetDestID(), 5u);
        viewer->Show();
        Pump();
    }

    // The node's configuration as the sensor settings dialog holds it: an
    // other-axis ToF descriptor of sensor 10.
    void GiveTOFSettings(unsigned node, unsigned sensorCount, unsigned interlacingFactor, unsigned mod,
                         unsigned channel = 9, unsigned wordSize = 16, unsigned zones = 1)
    {
        tavorin::sim::TOFStreamSettings tof;
        tof.samplingChannel = channel;
        tof.wordSize = wordSize;
        tof.sensorCount = sensorCount;
        tof.interlacingFactor = interlacingFactor;
        tof.mod = mod;
        tof.zones = zones;
        const auto record = tavorin::sim::TOFRecord(tof);
        auto config = std::make_shared<tavorin::TavorinConfig>();
        config->AddConfig(record);
        frame->GetSensorConfigDialog(true)->ConfigUpdate("COM1", node, config);
        Pump();
    }

    static tavorin::Sample TOFSample(std::uint32_t counter, const std::vector<double>& values,
                                     std::uint32_t key = 9)
    {
        tavorin::Sample sample;
        tavorin::SampleData::SetTimestamp(sample, counter * 0.001, counter, true);
        tavorin::SampleData::SetCustom(sample, key, values);
        return sample;
    }
    // `count` values, each its index plus `offset`.
    static std::vector<double> Ramp(std::size_t count, double offset = 0.0)
    {
        std::vector<double> values(count);
        for (std::size_t index = 0; index < count; ++index) {
            values[index] = offset + static_cast<double>(index);
        }
        return values;
    }

    template <typename Control>
    Control* Find(const char* name) const
    {
        auto* control = dynamic_cast<Control*>(viewer->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxTextCtrl* Field(const char* name) const { return Find<wxTextCtrl>(name); }
    // The user types `text` into a field (the toolkit sends the text event).
    void Type(const char* name, const wxString& text) const { Field(name)->SetValue(text); }
    bool IsRed(const char* name) const { return Field(name)->GetBackgroundColour() == wxColour(255, 0, 0); }
    void Tick(const char* name, bool on) const
    {
        wxCheckBox* box = Find<wxCheckBox>(name);
        box->SetValue(on);
        wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
        event.SetEventObject(box);
        event.SetInt(on ? 1 : 0);
        box->ProcessWindowEvent(event);
    }
    void Choose(const char* name, int entry) const
    {
        wxChoice* choice = Find<wxChoice>(name);
        choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(entry);
        choice->ProcessWindowEvent(event);
    }

    // The colour at the centre of cell (row, column) of an n x n picture of
    // `side` pixels, drawn afresh into panel `index`'s bitmap.
    wxColour CellColour(std::size_t index, unsigned row, unsigned column, unsigned n = 8, int side = 160) const
    {
        TOFPanel* panel = viewer->GetPanels().at(index);
        panel->SetSize(side, side);
        panel->CreateBitmap();
        const wxImage image = panel->GetBitmap().ConvertToImage();
        const int cell = side / static_cast<int>(n);
        const int x = static_cast<int>(column) * cell + cell / 2;
        const int y = static_cast<int>(row) * cell + cell / 2;
        return {image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)};
    }

    TOFDialog* viewer = nullptr;
};

}  // namespace studio::test
