// A shown test frame for one list widget, and the clicks a user's hand makes.
#pragma once

#include <chrono>
#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/fs_zip.h>
#include <wx/image.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include "support/TempDir.h"
#include "wx/support/BuildPaths.h"
#include "wx/support/DialogTestKit.h"
#include "wx/support/MainFrameFixture.h"

namespace studio::test {

// Repaints the window and waits until it or one of its children has drawn
// itself, so that a screenshot shows it.
inline bool WaitForPaint(wxWindow* window)
{
    int paints = 0;
    const auto count = [&paints](wxPaintEvent& event) {
        ++paints;
        event.Skip();
    };
    std::vector<wxWindow*> painters{window};
    for (wxWindow* child : window->GetChildren()) {
        painters.push_back(child);
    }
    for (wxWindow* painter : painters) {
        painter->Bind(wxEVT_PAINT, count);
        painter->Refresh();
    }
    const bool painted = PumpUntil([&paints] { return paints > 0; }, std::chrono::seconds(30));
    for (wxWindow* painter : painters) {
        painter->Unbind(wxEVT_PAINT, count);
    }
    RunPending();
    return painted;
}

// The portable layout while it lives: "resource/" in a fresh working
// directory holds the program's archive, so that the icons load.
class PortableResources {
public:
    PortableResources() : m_folder(true)
    {
        static const bool handlers = [] {
            wxFileSystem::AddHandler(new wxZipFSHandler);
            wxInitAllImageHandlers();
            return true;
        }();
        EXPECT_TRUE(handlers);
        std::filesystem::create_directory(m_folder.Path() / "resource");
        std::filesystem::copy_file(
            std::filesystem::path(StudioBuildDir()) / "tavorin.xrs",
            m_folder.Path() / "resource" / "tavorin.xrs");
        Forget();
    }
    ~PortableResources() { Forget(); }
    PortableResources(const PortableResources&) = delete;
    PortableResources& operator=(const PortableResources&) = delete;

private:
    static void Forget()
    {
        ResetResourceDirCache();
        TavorinStudio::ClearIconCache();
    }
    tavorin::test::TempDir m_folder;
};

class WidgetFrame : public testing::Test {
protected:
    void SetUp() override
    {
        if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        frame = new wxFrame(nullptr, wxID_ANY, "widget test", wxPoint(40, 40), wxSize(520, 420));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            PumpUntil([] { return true; }, std::chrono::seconds(1));
            wxTheApp->ProcessIdle();
        }
    }
    // Lays the frame out, shows it and waits until the window is on screen.
    void ShowFrame(wxWindow* widget)
    {
        frame->GetSizer()->Add(widget, 1, wxEXPAND);
        frame->Layout();
        frame->Show();
        ASSERT_TRUE(PumpUntil([widget] { return widget->IsShownOnScreen(); }, std::chrono::seconds(30)));
        RunPending();
    }
    // A real left click at a point of the window's client area; returns once
    // the window has seen the button go down. On a busy display server a
    // freshly shown window may not yet sit where the toolkit says, and a
    // pointer sent there misses it; the click goes only once the window has
    // seen the pointer arrive, so it is never sent twice.
    static void ClickAt(wxWindow* window, wxPoint point)
    {
        int downs = 0;
        int moves = 0;
        const auto countDowns = [&downs](wxMouseEvent& event) {
            ++downs;
            event.Skip();
        };
        const auto countMoves = [&moves](wxMouseEvent& event) {
            ++moves;
            event.Skip();
        };
        window->Bind(wxEVT_LEFT_DOWN, countDowns);
        window->Bind(wxEVT_MOTION, countMoves);
        wxUIActionSimulator hand;
        for (int attempt = 0; attempt < 6 && moves == 0; ++attempt) {
            // Off the window first, so that the move back is a real motion.
            hand.MouseMove(window->ClientToScreen(wxPoint(-20, -20)));
            hand.MouseMove(window->ClientToScreen(point));
            PumpUntil([&moves] { return moves > 0; }, std::chrono::seconds(5));
        }
        EXPECT_GT(moves, 0) << "the pointer never reached the window";
        hand.MouseClick();
        EXPECT_TRUE(PumpUntil([&downs] { return downs > 0; }, std::chrono::seconds(30)));
        window->Unbind(wxEVT_MOTION, countMoves);
        window->Unbind(wxEVT_LEFT_DOWN, countDowns);
        RunPending();
    }

    wxFrame* frame = nullptr;
};

}  // namespace studio::test
