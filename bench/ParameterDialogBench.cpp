// One keystroke in the orientation filter parameters on the shown dialog:
// all 37 fields checked, their marks renewed and the dialog repainted,
// once with the typed field staying valid and once with it turning red and
// back. The anchor reads and converts the same 37 texts and repaints the same
// dialog, so the ratio shows what the checking and marking add. Needs a
// display (xvfb-run); without one it reports nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include <wx/app.h>
#include <wx/textctrl.h>
#include <wx/window.h>

#include "MainFrameBenchStart.h"
#include "wx/filters/OrientationParameterFields.h"
#include "wx/filters/OrientationParametersDialog.h"

namespace {

TavorinStudio* g_parameterFrame = nullptr;
OrientationParametersDialog* g_orientationDialog = nullptr;

OrientationParametersDialog& ShownOrientationDialog()
{
    if (g_orientationDialog == nullptr) {
        g_orientationDialog = new OrientationParametersDialog(g_parameterFrame, g_parameterFrame);
        g_orientationDialog->ShowTab(0);
        wxTheApp->ProcessPendingEvents();
    }
    return *g_orientationDialog;
}

wxTextCtrl& GainField(wxWindow& dialog)
{
    return *dynamic_cast<wxTextCtrl*>(dialog.FindWindow("orientation_madgwick_gainbeta"));
}

void BM_OrientationKeystrokeValid(benchmark::State& state)
{
    OrientationParametersDialog& dialog = ShownOrientationDialog();
    wxTextCtrl& gain = GainField(dialog);
    for (auto _ : state) {
        gain.ChangeValue("0.2");
        dialog.ValidateSettings(false);
        dialog.Update();
    }
}
BENCHMARK(BM_OrientationKeystrokeValid)->Unit(benchmark::kMicrosecond)->Iterations(500);

void BM_OrientationKeystrokeMarkToggled(benchmark::State& state)
{
    OrientationParametersDialog& dialog = ShownOrientationDialog();
    wxTextCtrl& gain = GainField(dialog);
    bool bad = false;
    for (auto _ : state) {
        bad = !bad;
        gain.ChangeValue(bad ? "2" : "0.2");
        dialog.ValidateSettings(false);
        dialog.Update();
    }
}
BENCHMARK(BM_OrientationKeystrokeMarkToggled)->Unit(benchmark::kMicrosecond)->Iterations(500);

// The anchor: the same texts read and converted, the same dialog repainted.
void BM_OrientationKeystrokeAnchor(benchmark::State& state)
{
    OrientationParametersDialog& dialog = ShownOrientationDialog();
    std::vector<wxTextCtrl*> fields;
    for (const auto& field : OrientationTextFields()) {
        fields.push_back(dynamic_cast<wxTextCtrl*>(dialog.FindWindow(field.name)));
    }
    double sum = 0.0;
    for (auto _ : state) {
        for (wxTextCtrl* field : fields) {
            double value = 0.0;
            field->GetValue().ToDouble(&value);
            sum += value;
        }
        dialog.Refresh();
        dialog.Update();
    }
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_OrientationKeystrokeAnchor)->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, {},
        [](TavorinStudio& frame) {
            g_parameterFrame = &frame;
            // A toolkit assertion would open a box that stops the run.
            wxSetAssertHandler(nullptr);
        },
        [] {
            if (g_orientationDialog != nullptr) {
                g_orientationDialog->Destroy();
                g_orientationDialog = nullptr;
            }
        });
}
