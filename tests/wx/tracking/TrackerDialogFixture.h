// The tracker window of a real main window on the scripted library:
// connection "COM1" selected and open, nodes known to the library and fed
// through the main window's node bookkeeping, and the 3-D view on Mesa's
// software renderer (tests that need the view skip without OpenGL).
#pragma once

#include <cstdlib>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/glcanvas.h>
#include <wx/slider.h>
#include <wx/stattext.h>

#include "data/Sample.h"
#include "wx/controls/GlPane.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"
#include "wx/tracking/TrackerDialog.h"

namespace studio::test {

constexpr unsigned kTrackerNodeHardware = 32;
constexpr unsigned kTrackerGatewayHardware = 4;

class TrackerWindow : public ScriptedMainFrame {
protected:
    void SetUp() override
    {
        ScriptedMainFrame::SetUp();
        if (IsSkipped()) {
            return;
        }
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        previousWayland = TrackerDialog::SetWaylandTest([this] { return wayland; });
        settings.portStates["COM1"] = PORT_OPEN;
        settings.trackerWidth = 500;
        settings.trackerHeight = 400;
        settings.trackerZoom = 50;
        settings.showTrackerAngles = true;
        settings.showTrackerNodes = true;
        library->orientationEnabled = true;
    }
    void TearDown() override
    {
        if (!IsSkipped()) {
            TrackerDialog::SetWaylandTest(previousWayland);
        }
        ScriptedMainFrame::TearDown();
    }

    // The main window with COM1 selected, in `userMode`, and its tracker
    // made afresh after that.
    void Make(int userMode = 2)
    {
        MakeFrame();
        frame->SetUserMode(userMode);
        ConnectionInfo com1;
        com1.portName = "COM1";
        frame->SelectConnection(com1, true);
        Pump();
        frame->GetTrackerDialog(false).reset();
        tracker = frame->GetTrackerDialog(true).get();
        ASSERT_NE(tracker, nullptr);
        library->calls.clear();
    }

    // A node the library knows, announced through the main window.
    void Arrive(unsigned address, unsigned nodeNumber, unsigned hardware = kTrackerNodeHardware)
    {
        library->deviceInfos.insert_or_assign({L"COM1", address}, Identity(address, hardware, nodeNumber));
        frame->UpdateNodeID("COM1", address, false, true);
        Pump();
    }

    // Whether the display offers a pixel format the tracker accepts.
    static bool HasOpenGL()
    {
        wxGLAttributes attributes;
        attributes.PlatformDefaults().Defaults().EndList();
        if (wxGLCanvas::IsDisplaySupported(attributes)) {
            return true;
        }
        attributes.Reset();
        attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        return wxGLCanvas::IsDisplaySupported(attributes);
    }

    // Shows the window; false when no 3-D view came up.
    bool Show()
    {
        tracker->Show(true);
        Pump();
        return tracker->GetGLPane() != nullptr;
    }

    template <typename Control>
    Control* Find(const char* name) const
    {
        auto* control = dynamic_cast<Control*>(tracker->FindWindow(name));
        EXPECT_NE(control, nullptr) << name;
        return control;
    }
    wxChoice* Nodes() const { return Find<wxChoice>("tracker_node"); }
    wxChoice* Views() const { return Find<wxChoice>("tracker_view"); }
    wxSlider* Zoom() const { return Find<wxSlider>("tracker_zoom"); }
    wxStaticText* Angles() const { return Find<wxStaticText>("tracker_angles"); }
    wxWindow* OrderButton() const { return tracker->FindWindow("tracker_button_order"); }

    std::vector<wxString> NodeTexts() const
    {
        std::vector<wxString> texts;
        for (unsigned entry = 0; entry < Nodes()->GetCount(); ++entry) {
            texts.push_back(Nodes()->GetString(entry));
        }
        return texts;
    }

    // The user picks an entry, as the toolkit reports it.
    static void Choose(wxChoice* choice, int entry)
    {
        choice->SetSelection(entry);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(entry);
        event.SetString(choice->GetString(static_cast<unsigned>(entry)));
        choice->ProcessWindowEvent(event);
    }
    // A view choice event carrying any text.
    void ChooseView(const wxString& text) const
    {
        wxCommandEvent event(wxEVT_CHOICE, Views()->GetId());
        event.SetEventObject(Views());
        event.SetString(text);
        Views()->ProcessWindowEvent(event);
    }
    void MoveZoom(int value) const
    {
        Zoom()->SetValue(value);
        wxCommandEvent event(wxEVT_SLIDER, Zoom()->GetId());
        event.SetEventObject(Zoom());
        event.SetInt(value);
        Zoom()->ProcessWindowEvent(event);
    }

    static tavorin::Sample AngledSample(double roll, double pitch, double yaw)
    {
        tavorin::Sample sample;
        sample.orientationValid = true;
        sample.orientation = tavorin::Quaternion();
        sample.eulerValid = true;
        sample.euler = {roll, pitch, yaw};
        return sample;
    }

    bool wayland = false;
    TrackerDialog* tracker = nullptr;

private:
    TrackerDialog::DisplayServerTest previousWayland;
};

}  // namespace studio::test
