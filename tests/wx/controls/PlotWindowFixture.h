// A plot window of 400 x 300 pixels in a shown frame, and the mouse events
// a user's hand would send it.
#pragma once

#include <chrono>

#include <gtest/gtest.h>

#include <cstdlib>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include "wx/controls/MathPlot.h"

namespace tavorin::test {

inline bool HasDisplay()
{
    const char* display = std::getenv("DISPLAY");
    return display != nullptr && *display != '\0';
}

// Handles what the toolkit has queued, deferred deletions included.
inline void PumpEvents()
{
    for (int round = 0; round < 5; ++round) {
        wxTheApp->Yield(true);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
}

// Pumps events until done() holds. A loaded display may take its time to
// deliver a paint; the limit only guards against a hang.
template <class Done>
bool PumpEventsUntil(Done done)
{
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        PumpEvents();
    }
    return true;
}

class PlotWindowTest : public testing::Test {
protected:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 300;

    void SetUp() override
    {
        if (!HasDisplay()) {
            GTEST_SKIP() << "needs a display";
        }
        frame = new wxFrame(nullptr, wxID_ANY, "plot test", wxPoint(50, 50), wxSize(600, 500));
        auto* panel = new wxPanel(frame);
        plot = new mpWindow(panel, wxID_ANY, "plot");
        plot->SetSize(20, 20, kWidth, kHeight);
        frame->Show();
        // Bounded: the frame maps within a few rounds on a virtual display.
        for (int round = 0; round < 200 && !plot->IsShownOnScreen(); ++round) {
            PumpEvents();
        }
        PumpEvents();
        ASSERT_TRUE(plot->IsShownOnScreen());
        plot->UpdateSize();
        ASSERT_EQ(plot->GetView().width, kWidth);
        ASSERT_EQ(plot->GetView().height, kHeight);
    }

    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            PumpEvents();
        }
    }

    void SendMouse(wxEventType type, wxPoint position, bool leftDown, bool rightDown)
    {
        wxMouseEvent event(type);
        event.SetEventObject(plot);
        event.SetId(plot->GetId());
        event.m_x = position.x;
        event.m_y = position.y;
        event.m_leftDown = leftDown;
        event.m_rightDown = rightDown;
        plot->GetEventHandler()->ProcessEvent(event);
    }

    void LeftDrag(wxPoint from, wxPoint to)
    {
        SendMouse(wxEVT_LEFT_DOWN, from, true, false);
        SendMouse(wxEVT_MOTION, to, true, false);
        SendMouse(wxEVT_LEFT_UP, to, false, false);
    }

    wxFrame* frame = nullptr;
    mpWindow* plot = nullptr;
};

}  // namespace tavorin::test
