// The project dialogs on a display, each figure beside an anchor of the
// same run:
// - one text change of the creation dialog's name with 100 projects in the
//   store (the rule re-reads the store's root groups on every change),
//   beside the same change in a text field that runs no rule;
// - Open between two projects of a file of 20 projects, each with 300
//   labelled channels and 10 layouts, from the Open handler to the end
//   of the deferred apply (time taken by hand around the event loop), beside
//   one store of such a project into the same file, which Open does too.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/fileconf.h>
#include <wx/listbox.h>
#include <wx/sstream.h>
#include <wx/textctrl.h>

#include "GuiBenchStart.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/layouts/ProjectManagerDialog.h"
#include "wx/projects/ProjectCreate.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr unsigned kNamedProjects = 100;
constexpr unsigned kHeavyProjects = 20;
constexpr unsigned kLabelledChannels = 300;
constexpr unsigned kLayouts = 10;

// The main window of one benchmark group with the store it runs on.
struct Window {
    std::unique_ptr<TavorinStudioConfig> settings = std::make_unique<TavorinStudioConfig>();
    std::unique_ptr<wxFileConfig> store;
    TavorinStudio* frame = nullptr;

    void Open()
    {
        settings->SetUserMode(USER_MODE_EXPERT);
        settings->autoUpdate = false;
        settings->LoadFromConfig(store.get(), wxString(), false);
        frame = new TavorinStudio(*settings, store.get());
        frame->SetUserMode(2);
        wxTheApp->ProcessPendingEvents();
    }
    void Close()
    {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
        frame = nullptr;
    }
};

Window names;
Window heavy;
Window* openWindow = nullptr;

// One main window at a time, made when its first benchmark runs.
TavorinStudio& Use(Window& window)
{
    if (openWindow != &window) {
        if (openWindow != nullptr) {
            openWindow->Close();
        }
        window.Open();
        openWindow = &window;
    }
    return *window.frame;
}

// ---- The name rule per keystroke ----

void BM_NameChangeInTheCreationDialog(benchmark::State& state)
{
    ProjectCreateDialog& dialog = *Use(names).GetProjectManager(true)->GetCreateDialog();
    dialog.UpdatePanel();
    auto* field = dynamic_cast<wxTextCtrl*>(dialog.FindWindow("project_new_name"));
    const wxString typed[] = {"Project 1000", "Project 100"};
    unsigned turn = 0;
    for (auto _ : state) {
        field->SetValue(typed[turn++ % 2]);
    }
}
BENCHMARK(BM_NameChangeInTheCreationDialog)->Unit(benchmark::kMicrosecond);

void BM_AnchorNameChangeWithoutARule(benchmark::State& state)
{
    wxDialog dialog(&Use(names), wxID_ANY, "anchor");
    auto* field = new wxTextCtrl(&dialog, wxID_ANY);
    const wxString typed[] = {"Project 1000", "Project 100"};
    unsigned turn = 0;
    for (auto _ : state) {
        field->SetValue(typed[turn++ % 2]);
    }
}
BENCHMARK(BM_AnchorNameChangeWithoutARule)->Unit(benchmark::kMicrosecond);

// ---- Open between two heavy projects ----

GraphSpec Channel(unsigned type, unsigned index)
{
    return GraphSpec(static_cast<tavorin::ValueType>(type), index, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE);
}

void FillHeavyProject(TavorinStudioConfig& project)
{
    unsigned channel = 0;
    for (unsigned type : {8U, 10U, 11U}) {
        for (unsigned index = 0; index < kLabelledChannels / 3; ++index, ++channel) {
            project.labels[Channel(type, index)] = wxString::Format("Label %u", channel);
        }
    }
    for (unsigned layout = 0; layout < kLayouts; ++layout) {
        PlotLayoutInfo info(wxString::Format("Layout %u", layout).ToStdWstring());
        info.rows = 4;
        info.columns = 4;
        for (unsigned cell = 0; cell < 16; ++cell) {
            info.cells.push_back(Channel(8, (layout * 16 + cell) % 100));
        }
        project.plotLayouts.push_back(info);
    }
}

wxString LastOpened(const TavorinStudio& frame)
{
    const auto lines = frame.GetLogLines();
    for (auto line = lines.rbegin(); line != lines.rend(); ++line) {
        if (line->second.StartsWith("Project opened: ")) {
            return line->second;
        }
    }
    return {};
}

void BM_OpenBetweenTwoProjects(benchmark::State& state)
{
    ProjectManagerDialog& manager = *Use(heavy).GetProjectManager(true);
    auto* list = dynamic_cast<wxListBox*>(manager.FindWindow("project_list"));
    unsigned turn = 0;
    for (auto _ : state) {
        const wxString target = wxString::Format("Project %u", ++turn % 2);
        list->SetStringSelection(target);
        const auto start = std::chrono::steady_clock::now();
        wxCommandEvent press(wxEVT_MENU);
        manager.OnOpenProject(press);
        const auto limit = start + std::chrono::seconds(30);
        while (LastOpened(*heavy.frame) != "Project opened: " + target) {
            if (std::chrono::steady_clock::now() > limit) {
                state.SkipWithError("the deferred apply did not end");
                return;
            }
            wxTheApp->ProcessPendingEvents();
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_OpenBetweenTwoProjects)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_AnchorStoreOneProject(benchmark::State& state)
{
    TavorinStudioConfig& settings = Use(heavy).GetConfig();
    const wxString current = TavorinStudioConfig::LoadProjectPath(heavy.store.get());
    for (auto _ : state) {
        settings.StoreToConfig(heavy.store.get(), current);
    }
}
BENCHMARK(BM_AnchorStoreOneProject)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (const auto start = tavorin::bench::StartGui(argc, argv); start != tavorin::bench::GuiStart::Started) {
        return start == tavorin::bench::GuiStart::NoDisplay ? 0 : 1;
    }
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tavorin-project-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        wxStringInputStream empty(wxString{});
        names.store = std::make_unique<wxFileConfig>(empty);
        TavorinStudioConfig project;
        for (unsigned index = 0; index < kNamedProjects; ++index) {
            project.StoreToConfig(names.store.get(), wxString::Format("Project %u", index));
        }
        names.store->Write("/ProfilePath", "Project 0");

        const wxString file = (folder / "TavorinStudio.ini").string();
        heavy.store = std::make_unique<wxFileConfig>("TavorinStudio", wxString(), file, wxString(),
                                                     wxCONFIG_USE_LOCAL_FILE);
        for (unsigned index = kHeavyProjects; index-- > 0;) {
            TavorinStudioConfig one;
            one.SetUserMode(USER_MODE_EXPERT);
            one.autoUpdate = false;
            FillHeavyProject(one);
            one.StoreToConfig(heavy.store.get(), wxString::Format("Project %u", index));
        }
    }
    benchmark::RunSpecifiedBenchmarks();
    if (openWindow != nullptr) {
        openWindow->Close();
    }
    names.store.reset();
    heavy.store.reset();
    wxEntryCleanup();
    std::filesystem::remove_all(folder);
    benchmark::Shutdown();
    return 0;
}
