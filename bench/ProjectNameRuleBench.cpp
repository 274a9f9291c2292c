// The project name rule as it runs on every keystroke of the two name
// dialogs: the store's root groups enumerated anew, then the typed name
// checked against them. Anchor: the same comparisons against a list already
// in memory, so the ratio shows what re-reading the store costs.
#include <benchmark/benchmark.h>

#include <memory>

#include <wx/fileconf.h>
#include <wx/init.h>
#include <wx/sstream.h>

#include "wx/projects/ProjectNameRule.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr unsigned kProjects = 100;

std::unique_ptr<wxFileConfig> StoreWithProjects()
{
    wxStringInputStream empty(wxString{});
    auto store = std::make_unique<wxFileConfig>(empty);
    for (unsigned project = 0; project < kProjects; ++project) {
        store->Write(wxString::Format("/Project %u/plotHistorySeconds", project), 60);
    }
    store->Write("/ProfilePath", "Project 0");
    return store;
}

void BM_NameRuleReadingTheStore(benchmark::State& state)
{
    static wxInitializer toolkit;
    const auto store = StoreWithProjects();
    const wxString typed = "Project 1000";
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsNewProjectName(typed, store.get()));
    }
}
BENCHMARK(BM_NameRuleReadingTheStore);

void BM_AnchorNameRuleOnAListInMemory(benchmark::State& state)
{
    static wxInitializer toolkit;
    const auto store = StoreWithProjects();
    const wxArrayString projects = TavorinStudioConfig::LoadProjectPaths(store.get());
    const wxString typed = "Project 1000";
    for (auto _ : state) {
        benchmark::DoNotOptimize(IsNewProjectName(typed, projects));
    }
}
BENCHMARK(BM_AnchorNameRuleOnAListInMemory);

}  // namespace
