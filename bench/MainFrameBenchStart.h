// The run of a benchmark program that measures against a main window.
#pragma once

#include <functional>
#include <memory>

#include <wx/app.h>

#include "GuiBenchStart.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace tavorin::bench {

// Starts the toolkit, lets `configure` prepare the settings, makes the main
// window on them, lets `registerAll` prepare it and register the benchmarks,
// runs them, lets `beforeClose` close what it made, then closes the window.
inline int RunOnMainFrame(int argc, char** argv, const std::function<void(TavorinStudioConfig&)>& configure,
                          const std::function<void(TavorinStudio&)>& registerAll,
                          const std::function<void()>& beforeClose = {})
{
    if (const GuiStart start = StartGui(argc, argv); start != GuiStart::Started) {
        return start == GuiStart::NoDisplay ? 0 : 1;
    }
    {
        auto settings = std::make_unique<TavorinStudioConfig>();
        if (configure) {
            configure(*settings);
        }
        // The toolkit deletes the window once it is closed.
        TavorinStudio* const frame = new TavorinStudio(*settings, nullptr);
        registerAll(*frame);
        benchmark::RunSpecifiedBenchmarks();
        if (beforeClose) {
            beforeClose();
        }
        frame->Destroy();
        wxTheApp->ProcessIdle();
    }
    wxEntryCleanup();
    benchmark::Shutdown();
    return 0;
}

}  // namespace tavorin::bench
