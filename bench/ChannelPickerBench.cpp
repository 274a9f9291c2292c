// The plot channel picker in the expert mode with 50 nodes of 20 custom
// channels of 16 values each: one "Change" press (the tree rebuilt and the
// cell's channel selected), and both translations over every item of that
// tree. Each beside an anchor of the same run: the same number of items
// appended flat to a bare tree control, and every item's path copied.
#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/timer.h>
#include <wx/treectrl.h>

#include "MainFrameBenchStart.h"
#include "wx/app/CommandLine.h"
#include "wx/layouts/ChannelTree.h"
#include "wx/layouts/LayoutConfig.h"
#include "wx/layouts/LayoutWizardDialog.h"

namespace {

constexpr unsigned kPickerNodes = 50;
constexpr unsigned kPickerChannels = 20;
constexpr unsigned kPickerValues = 16;

TavorinStudio* g_pickerFrame = nullptr;

// The channel of the deepest item: the last custom channel's last value's spectrum.
GraphSpec DeepestChannel()
{
    return GraphSpec(tavorin::VALUE_CUSTOM, kPickerValues - 1, kPickerChannels - 1, tavorin::GROUP_NONE,
                     tavorin::FUNCTION_FFT);
}

channeltree::Item PickerTree()
{
    channeltree::TreeSource source;
    source.availableGroups.assign(14, false);
    source.adcInputs = 3;
    source.expert = true;
    source.customValues = channeltree::CollectCustomChannels(g_pickerFrame->GetConfig().nodeInfo);
    return channeltree::BuildTree(source);
}

void CollectPaths(const channeltree::Item& item, std::vector<std::wstring>& path,
                  std::vector<std::vector<std::wstring>>& paths)
{
    for (const channeltree::Item& child : item.children) {
        path.push_back(child.text);
        paths.push_back(path);
        CollectPaths(child, path, paths);
        path.pop_back();
    }
}

std::vector<std::vector<std::wstring>> EveryPath(const channeltree::Item& root)
{
    std::vector<std::vector<std::wstring>> paths;
    std::vector<std::wstring> path;
    CollectPaths(root, path, paths);
    return paths;
}

void BM_ChangePressFillAndSelect(benchmark::State& state)
{
    LayoutConfigDialog& picker = *g_pickerFrame->GetLayoutWizard(true)->GetPicker();
    const GraphSpec channel = DeepestChannel();
    for (auto _ : state) {
        picker.FillGraph();
        picker.SelectGraphItem(channel);
    }
    state.counters["items"] = static_cast<double>(EveryPath(PickerTree()).size());
}
BENCHMARK(BM_ChangePressFillAndSelect)->Unit(benchmark::kMillisecond);

// Anchor: as many items appended flat to a bare tree control of the same window.
void BM_ChangePressAnchorFlatTree(benchmark::State& state)
{
    LayoutConfigDialog& picker = *g_pickerFrame->GetLayoutWizard(true)->GetPicker();
    auto* tree = new wxTreeCtrl(&picker, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTR_HIDE_ROOT | wxTR_SINGLE);
    const std::vector<std::vector<std::wstring>> paths = EveryPath(PickerTree());
    for (auto _ : state) {
        tree->DeleteAllItems();
        const wxTreeItemId root = tree->AddRoot("Root");
        for (const auto& path : paths) {
            tree->AppendItem(root, path.back());
        }
    }
    tree->Destroy();
}
BENCHMARK(BM_ChangePressAnchorFlatTree)->Unit(benchmark::kMillisecond);

void BM_TranslationsOverEveryItem(benchmark::State& state)
{
    const channeltree::Item root = PickerTree();
    const std::vector<std::vector<std::wstring>> paths = EveryPath(root);
    for (auto _ : state) {
        for (const auto& path : paths) {
            const GraphSpec channel = channeltree::ChannelOfPath(path);
            benchmark::DoNotOptimize(channeltree::PathOfChannel(root, channel));
        }
    }
    state.counters["items"] = static_cast<double>(paths.size());
}
BENCHMARK(BM_TranslationsOverEveryItem)->Unit(benchmark::kMicrosecond);

// Anchor: every item's path copied.
void BM_TranslationsAnchorCopyPaths(benchmark::State& state)
{
    const std::vector<std::vector<std::wstring>> paths = EveryPath(PickerTree());
    for (auto _ : state) {
        for (const auto& path : paths) {
            std::vector<std::wstring> copy = path;
            benchmark::DoNotOptimize(copy.data());
        }
    }
}
BENCHMARK(BM_TranslationsAnchorCopyPaths)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    return tavorin::bench::RunOnMainFrame(
        argc, argv,
        [](TavorinStudioConfig& settings) {
            for (unsigned node = 1; node <= kPickerNodes; ++node) {
                NodeInfo& info = settings.GetNodeInfo(0, (11ULL << 19) | node);
                for (unsigned channel = 0; channel < kPickerChannels; ++channel) {
                    info.customChannels[channel] = tavorin::Channel(16, kPickerValues);
                }
            }
        },
        [](TavorinStudio& frame) {
            g_pickerFrame = &frame;
            wxSetAssertHandler(nullptr);
            frame.SetOptions(studio::ReadCommandLine({L"-m", L"2"}, 0).options);
            const_cast<wxTimer*>(frame.GetTimer())->Stop();
            wxTheApp->ProcessPendingEvents();
        },
        [] { g_pickerFrame->GetLayoutWizard(false).reset(); });
}
