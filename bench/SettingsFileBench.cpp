// The settings file at program start: a large project stored (with the
// file written) and loaded (with the file parsed) into a fresh object; and
// the export and import of one project in a file of 20 such projects,
// beside the load of one.
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/fileconf.h>
#include <wx/init.h>

#include "support/TempDir.h"
#include "wx/projects/ProjectSwitch.h"
#include "wx/projects/ProjectTransfer.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// 300 labelled channels with bounds, 40 node records, 10 layouts of 4 x 4.
TavorinStudioConfig LargeProject()
{
    TavorinStudioConfig settings;
    settings.SetUserMode(USER_MODE_EXPERT);
    unsigned made = 0;
    for (unsigned type : {8U, 10U, 11U}) {
        for (unsigned index = 0; index < 100; ++index, ++made) {
            const GraphSpec channel(static_cast<tavorin::ValueType>(type), index, 0, tavorin::GROUP_NONE,
                                    tavorin::FUNCTION_NONE);
            settings.SetLabel(channel, wxString::Format(wxT("Channel %u"), made));
            settings.yMin[channel] = -1.0 - index;
            settings.yMax[channel] = 1.0 + index;
            settings.yMaxLocked[channel] = true;
        }
    }
    for (std::uint32_t node = 1; node <= 40; ++node) {
        NodeInfo& record = settings.GetNodeInfo(node, 0x50000000000ULL + node);
        record.description = L"Node";
        for (std::uint32_t channel = 0; channel < 8; ++channel) {
            record.conversions[channel] = 0.25 * channel;
        }
        record.customChannels[1] = tavorin::Channel(16, 3);
    }
    for (unsigned layout = 0; layout < 10; ++layout) {
        PlotLayoutInfo info(L"Layout " + std::to_wstring(layout));
        info.Resize(4, 4);
        settings.plotLayouts.push_back(info);
    }
    return settings;
}

std::unique_ptr<wxFileConfig> Open(const tavorin::test::TempDir& folder)
{
    return std::make_unique<wxFileConfig>(wxT("TavorinStudioBench"), wxString(),
                                          wxString((folder.Path() / "config.ini").string()), wxString(),
                                          wxCONFIG_USE_LOCAL_FILE);
}

void BM_StoreLargeProject(benchmark::State& state)
{
    static wxInitializer toolkit;
    const tavorin::test::TempDir folder;
    TavorinStudioConfig settings = LargeProject();
    for (auto _ : state) {
        const auto config = Open(folder);
        settings.StoreToConfig(config.get(), wxT("Bench"));
    }
}
BENCHMARK(BM_StoreLargeProject)->Unit(benchmark::kMillisecond);

void BM_LoadLargeProject(benchmark::State& state)
{
    static wxInitializer toolkit;
    const tavorin::test::TempDir folder;
    {
        TavorinStudioConfig settings = LargeProject();
        settings.StoreToConfig(Open(folder).get(), wxT("Bench"));
    }
    for (auto _ : state) {
        const auto config = Open(folder);
        TavorinStudioConfig settings;
        settings.LoadFromConfig(config.get(), wxT("Bench"), false);
        benchmark::DoNotOptimize(settings.labels.size());
    }
}
BENCHMARK(BM_LoadLargeProject)->Unit(benchmark::kMillisecond);

// "Project 0" current among 20 large projects.
std::unique_ptr<wxFileConfig> TwentyProjects(const tavorin::test::TempDir& folder, TavorinStudioConfig& settings)
{
    auto store = Open(folder);
    settings = LargeProject();
    for (int project = 19; project >= 0; --project) {
        settings.StoreToConfig(store.get(), wxString::Format(wxT("Project %d"), project));
    }
    return store;
}

// As the project manager exports: the current project saved, the selected
// one opened and written to its own file, the current one opened again.
void BM_ExportProjectOfTwenty(benchmark::State& state)
{
    static wxInitializer toolkit;
    const tavorin::test::TempDir folder;
    TavorinStudioConfig settings;
    const auto store = TwentyProjects(folder, settings);
    const wxString path = wxString((folder.Path() / "exported.ini").string());
    for (auto _ : state) {
        settings.StoreToConfig(store.get(), wxT("Project 0"));
        ProjectSwitch projects(settings, *store);
        projects.Open(wxT("Project 7"));
        benchmark::DoNotOptimize(WriteProjectFile(settings, wxT("Project 7"), path));
        projects.Open(wxT("Project 0"));
    }
}
BENCHMARK(BM_ExportProjectOfTwenty)->Unit(benchmark::kMillisecond);

// As the project manager opens another project: the one left saved, the
// other read over defaults and stored as current (without the main window's
// apply, which follows in a deferred call).
void BM_OpenProjectOfTwenty(benchmark::State& state)
{
    static wxInitializer toolkit;
    const tavorin::test::TempDir folder;
    TavorinStudioConfig settings;
    const auto store = TwentyProjects(folder, settings);
    bool seventh = false;
    for (auto _ : state) {
        const wxString left = seventh ? wxT("Project 7") : wxT("Project 0");
        settings.StoreToConfig(store.get(), left);
        seventh = !seventh;
        ProjectSwitch(settings, *store).Open(seventh ? wxT("Project 7") : wxT("Project 0"));
    }
}
BENCHMARK(BM_OpenProjectOfTwenty)->Unit(benchmark::kMillisecond);

// As the project manager imports an existing name after the user's Yes:
// the file read and checked, its project stored, the current one reopened.
void BM_ImportProjectOfTwenty(benchmark::State& state)
{
    static wxInitializer toolkit;
    const tavorin::test::TempDir folder;
    TavorinStudioConfig settings;
    const auto store = TwentyProjects(folder, settings);
    const wxString path = wxString((folder.Path() / "exported.ini").string());
    if (!WriteProjectFile(settings, wxT("Project 7"), path)) {
        state.SkipWithError("the project file could not be written");
        return;
    }
    for (auto _ : state) {
        const auto imported = ProjectImport::FromFile(path);
        if (!imported || imported->Check() != ProjectImport::Verdict::Importable) {
            state.SkipWithError("the project file was refused");
            return;
        }
        const auto existing = imported->ExistingProject(*store);
        imported->StoreAs(settings, *store, existing ? *existing : imported->GetName(), wxT("Project 0"));
    }
}
BENCHMARK(BM_ImportProjectOfTwenty)->Unit(benchmark::kMillisecond);

}  // namespace
