// A main window built from the program's own layouts, and a wait for what
// the event loop delivers.
#pragma once

#include <chrono>
#include <functional>

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/xrc/xmlres.h>

#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

namespace studio::test {

// Runs the event loop until done() holds; the time limit only guards against a hang.
inline bool PumpUntil(const std::function<bool()>& done, std::chrono::seconds limit = std::chrono::seconds(60))
{
    wxEventLoop loop;
    wxEventLoopActivator active(&loop);
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < deadline) {
        loop.DispatchTimeout(20);
        wxTheApp->ProcessPendingEvents();
    }
    return done();
}

class MainFrame : public testing::Test {
protected:
    void SetUp() override
    {
        if (wxTheApp == nullptr || !wxTheApp->IsGUI()) {
            GTEST_SKIP() << "needs a display";
        }
        wxXmlResource::Get()->InitAllHandlers();
        wxXmlResource::Get()->Load(TAVORIN_SOURCE_DIR "/resources/TavorinStudio.xrc");
        frame = new TavorinStudio(settings, nullptr);
    }
    void TearDown() override
    {
        if (frame != nullptr) {
            frame->Destroy();
            PumpUntil([] { return true; }, std::chrono::seconds(1));
            wxTheApp->ProcessIdle();
        }
    }

    TavorinStudioConfig settings;
    TavorinStudio* frame = nullptr;
};

}  // namespace studio::test
