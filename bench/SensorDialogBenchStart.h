// The run of a benchmark program that measures a sensor dialog.
#pragma once

#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"

namespace tavorin::bench {

enum class SensorDialogKind { Novice, Expert };

// RunOnMainFrame with the dialog at its layout's own size and its layout
// loaded; `mainFrame` is the main window while the benchmarks run.
inline int RunForSensorDialog(int argc, char** argv, SensorDialogKind kind, TavorinStudio*& mainFrame)
{
    const bool expert = kind == SensorDialogKind::Expert;
    return RunOnMainFrame(
        argc, argv,
        [expert](TavorinStudioConfig& settings) {
            (expert ? settings.sensorSettingsExWidth : settings.sensorSettingsNvWidth) = -1;
            (expert ? settings.sensorSettingsExHeight : settings.sensorSettingsNvHeight) = -1;
        },
        [expert, &mainFrame](TavorinStudio& frame) {
            wxXmlResource::Get()->Load(expert ? TAVORIN_SOURCE_DIR "/resources/ConfigExpert.xrc"
                                              : TAVORIN_SOURCE_DIR "/resources/ConfigNovice.xrc");
            mainFrame = &frame;
        });
}

}  // namespace tavorin::bench
