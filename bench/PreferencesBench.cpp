// The preferences dialog: Apply of every page with many node records and
// pending edits on a quarter of them (the mean of 50 presses, no FFT
// restart), and the node list rebuilt from 500 records. Each beside an
// anchor of the same run: the node records copied once, and the keys
// sorted with their labels formatted.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/xrc/xmlres.h>

#include "MainFrameBenchStart.h"
#include "wx/app/CommandLine.h"
#include "wx/app/GuiLibrary.h"
#include "wx/layouts/PreferencesDialog.h"

namespace {

constexpr unsigned kPreferencesApplyNodes = 200;
constexpr unsigned kPreferencesPendingNodes = 50;
constexpr unsigned kPreferencesListNodes = 500;

TavorinStudio* g_preferencesFrame = nullptr;

// Keys of several hardware types, so that the list sorts on both parts.
std::uint64_t PreferencesBenchKey(unsigned index)
{
    return (std::uint64_t{index % 7 + 1} << 19) | (index * 7919U % 4000U + 1);
}

void FillRecords(TavorinStudioConfig& settings, unsigned count)
{
    settings.nodeInfo.clear();
    for (unsigned index = 0; index < count; ++index) {
        settings.GetNodeInfo(0, PreferencesBenchKey(index));
    }
}

// Pending colours and descriptions on every fourth node, as the user makes them.
void EditNodes(PreferencesDialog& dialog)
{
    auto* choice = dynamic_cast<wxChoice*>(dialog.FindWindow("config_node_id"));
    auto* text = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("config_node_description"));
    auto* picker = dynamic_cast<wxColourPickerCtrl*>(dialog.FindWindow("config_node_colour"));
    for (unsigned node = 0; node < kPreferencesPendingNodes; ++node) {
        const int entry = static_cast<int>(node * 4);
        choice->SetSelection(entry);
        wxCommandEvent selected(wxEVT_CHOICE, choice->GetId());
        selected.SetInt(entry);
        choice->ProcessWindowEvent(selected);
        text->SetValue(wxString::Format("node %u", node));
        const wxColour colour(static_cast<unsigned char>(node), 80, 160);
        picker->SetColour(colour);
        wxColourPickerEvent picked(picker, picker->GetId(), colour);
        picker->ProcessWindowEvent(picked);
    }
}

void BM_ApplyEveryPageWith200NodesAnd50Pending(benchmark::State& state)
{
    TavorinStudio& frame = *g_preferencesFrame;
    FillRecords(frame.GetConfig(), kPreferencesApplyNodes);
    PreferencesDialog& dialog = *frame.GetPreferencesDialog(true);
    dialog.RevertAll();
    wxWindow* apply = dialog.FindWindow("config_button_apply");
    for (auto _ : state) {
        state.PauseTiming();
        EditNodes(dialog);
        state.ResumeTiming();
        wxCommandEvent pressed(wxEVT_BUTTON, apply->GetId());
        pressed.SetEventObject(apply);
        apply->ProcessWindowEvent(pressed);
        wxTheApp->ProcessPendingEvents();
    }
}
BENCHMARK(BM_ApplyEveryPageWith200NodesAnd50Pending)->Iterations(50)->Unit(benchmark::kMillisecond);

// Anchor: the same node records copied once.
void BM_ApplyAnchorCopyRecords(benchmark::State& state)
{
    const std::map<std::uint64_t, NodeInfo> records = g_preferencesFrame->GetConfig().nodeInfo;
    for (auto _ : state) {
        std::map<std::uint64_t, NodeInfo> copy = records;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(BM_ApplyAnchorCopyRecords)->Iterations(50)->Unit(benchmark::kMillisecond);

void BM_FillNodeBoxWith500Records(benchmark::State& state)
{
    TavorinStudio& frame = *g_preferencesFrame;
    FillRecords(frame.GetConfig(), kPreferencesListNodes);
    PreferencesDialog& dialog = *frame.GetPreferencesDialog(true);
    for (auto _ : state) {
        dialog.FillNodeBox(0);
    }
}
BENCHMARK(BM_FillNodeBoxWith500Records)->Unit(benchmark::kMicrosecond);

// Anchor: the same keys sorted and their labels formatted.
void BM_FillNodeBoxAnchorSortAndFormat(benchmark::State& state)
{
    std::vector<std::uint64_t> keys;
    for (unsigned index = 0; index < kPreferencesListNodes; ++index) {
        keys.push_back(PreferencesBenchKey(index));
    }
    for (auto _ : state) {
        std::vector<std::uint64_t> sorted = keys;
        std::sort(sorted.begin(), sorted.end(),
                  [](std::uint64_t left, std::uint64_t right) { return (left & 0xFFFF) < (right & 0xFFFF); });
        std::vector<wxString> labels;
        for (const std::uint64_t key : sorted) {
            labels.push_back(wxString::Format("%u", static_cast<unsigned>(key & 0xFFFF)));
        }
        benchmark::DoNotOptimize(labels.data());
    }
}
BENCHMARK(BM_FillNodeBoxAnchorSortAndFormat)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv, [](TavorinStudioConfig& settings) { settings.createDialogsOnUse = true; },
        [](TavorinStudio& frame) {
            g_preferencesFrame = &frame;
            wxSetAssertHandler(nullptr);
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"2"}, 0).options);
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            wxTheApp->ProcessPendingEvents();
        },
        [] { g_preferencesFrame->GetPreferencesDialog(false).reset(); });
}
