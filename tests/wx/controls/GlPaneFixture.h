// A frame of 320 x 240 pixels (unless set otherwise) around one 3-D view, the attributes the tracker
// window asks for, a paint the test waits for, and the pixels the view drew.
// Skips when the display has no OpenGL.
#pragma once

#include <chrono>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/image.h>

#include "data/Sample.h"
#include "wx/controls/GlPane.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/MainFrameFixture.h"
#include "wx/support/NodeIdentity.h"

namespace studio::test {

const wxColour kViewBackground(240, 240, 240);

inline tavorin::Sample OrientedSample(const tavorin::Quaternion& orientation)
{
    tavorin::Sample sample;
    sample.orientationValid = true;
    sample.orientation = orientation;
    return sample;
}

class GlPaneTest : public testing::Test {
protected:
    void SetUp() override
    {
        if (wxAppConsole::GetInstance() == nullptr || !wxAppConsole::GetInstance()->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        // Mesa's software renderer: the same pixels on every machine.
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        // The tracker window's choice: the defaults, else RGBA, double
        // buffering and a 16-bit depth buffer.
        wxGLAttributes attributes;
        attributes.PlatformDefaults().Defaults().EndList();
        if (!wxGLCanvas::IsDisplaySupported(attributes)) {
            attributes.Reset();
            attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(16).EndList();
        }
        if (!wxGLCanvas::IsDisplaySupported(attributes)) {
            GTEST_SKIP() << "the display offers no OpenGL visual (Mesa's software renderer under Xvfb gives one)";
        }
        frame = new wxFrame(nullptr, wxID_ANY, "GlPane");
        frame->SetBackgroundColour(kViewBackground);
        frame->SetForegroundColour(*wxBLACK);
        pane = new BasicGLPane(frame, attributes);
        frame->SetClientSize(viewSize);
        frame->Show();
        if (!pane->HasContext()) {
            GTEST_SKIP() << "no OpenGL context could be created for the view";
        }
        // Read back by the view itself: on Xvfb a screen capture showed the
        // first frame it saw again and again.
        pane->SetKeepFramePixels(true);
        pane->SetView(TRACKER_VIEW_NORMAL);
        pane->UpdateSettings(false, false, false, "", 1);
        if (!Paint()) {
            GTEST_SKIP() << "the view's OpenGL context could not be made current: nothing is painted";
        }
    }

    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            wxTheApp->ProcessIdle();  // deletes the frame
        }
    }

    // Asks for a paint and waits until the view has painted once more.
    bool Paint()
    {
        const unsigned before = pane->GetPaintCount();
        pane->Refresh();
        pane->Update();
        return PumpUntil([&] { return pane->GetPaintCount() > before; }, std::chrono::seconds(20));
    }

    // What the last paint drew.
    wxImage Capture() { return pane->GetFramePixels(); }

    // Saves the last paint as <build>/screenshots/<name>.png, for a person to
    // look at; nothing is checked on it.
    void SaveFrame(const wxString& name)
    {
        if (wxImage::FindHandler(wxBITMAP_TYPE_PNG) == nullptr) {
            wxImage::AddHandler(new wxPNGHandler);
        }
        const wxString folder = wxString(StudioBuildDir()) + "/screenshots";
        wxFileName::Mkdir(folder, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL);
        pane->GetFramePixels().SaveFile(folder + "/" + name + ".png", wxBITMAP_TYPE_PNG);
    }

    void AddNode(unsigned node, unsigned hardware, const wxColour& colour, const tavorin::Quaternion& orientation)
    {
        pane->UpdateNode(node, Identity(node, hardware, node), colour);
        pane->AddSample(node, OrientedSample(orientation));
    }

    // Set before SetUp: on Xvfb without a window manager a shown frame keeps
    // its first size on screen, whatever the toolkit reports afterwards.
    wxSize viewSize{320, 240};
    wxFrame* frame = nullptr;
    BasicGLPane* pane = nullptr;
};

inline wxColour PixelAt(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

// A colour as "(r, g, b)", for comparisons that read well when they fail.
inline std::string Rgb(const wxColour& colour)
{
    return "(" + std::to_string(colour.Red()) + ", " + std::to_string(colour.Green()) + ", " +
           std::to_string(colour.Blue()) + ")";
}

}  // namespace studio::test
