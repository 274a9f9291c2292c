// The toolkit's start for a benchmark program of the GUI.
#pragma once

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/xrc/xmlres.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace tavorin::bench {

enum class GuiStart { Started, NoDisplay, Failed };

// Reads the benchmark flags, starts the toolkit and loads the layouts.
// Without a display there is nothing to measure, which is no failure.
inline GuiStart StartGui(int& argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        std::fprintf(stderr, "No DISPLAY: run under xvfb-run\n");
        return GuiStart::NoDisplay;
    }
    wxApp::SetInstance(std::make_unique<wxApp>().release());
    if (!wxEntryStart(argc, argv)) {
        return GuiStart::Failed;
    }
    wxXmlResource::Get()->InitAllHandlers();
    wxXmlResource::Get()->Load(TAVORIN_SOURCE_DIR "/resources/TavorinStudio.xrc");
    return GuiStart::Started;
}

}  // namespace tavorin::bench
