// The construction of the novice sensor settings dialog, with the nine
// pages it prepares when dialogs are not created on use, and with none.
// Needs a display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"
#include "wx/SensorSettingsDialog.h"
#include "wx/TavorinStudio.h"
#include "wx/TavorinStudioConfig.h"

namespace {

TavorinStudio* mainFrame = nullptr;

// Argument: 1 = pages created on use (none at construction).
void BM_NoviceDialogConstruction(benchmark::State& state)
{
    mainFrame->GetConfig().createDialogsOnUse = state.range(0) != 0;
    for (auto _ : state) {
        auto* dialog = new SensorConfigNoviceDialog(mainFrame);
        benchmark::DoNotOptimize(dialog);
        state.PauseTiming();
        dialog->Destroy();
        wxTheApp->ProcessIdle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NoviceDialogConstruction)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            settings.sensorSettingsNvWidth = -1;
            settings.sensorSettingsNvHeight = -1;
        },
        [](TavorinStudio& frame) {
            wxXmlResource::Get()->Load(TAVORIN_SOURCE_DIR "/resources/ConfigNovice.xrc");
            mainFrame = &frame;
        });
}
