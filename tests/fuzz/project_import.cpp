// Fuzz target for a project import: the input is the file to import, into a
// store in memory holding "Default" (current) and "Lab A", with Yes to the
// overwrite question. Whatever the file says, "Default" stays current and no
// project but the one its accepted name falls into changes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/sstream.h>

#include "wx/projects/ProjectTransfer.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

wxString Text(wxFileConfig& config)
{
    wxStringOutputStream text;
    config.Save(text);
    return text.GetString();
}

std::unique_ptr<wxFileConfig> FromText(const wxString& text)
{
    wxStringInputStream input(text);
    return std::make_unique<wxFileConfig>(input);
}

// The project loaded into a fresh object and stored under a fixed name.
wxString NormalForm(const wxString& storeText, const wxString& project)
{
    const auto copy = FromText(storeText);
    TavorinStudioConfig loaded;
    loaded.LoadFromConfig(copy.get(), project, false);
    const auto scratch = FromText(wxString());
    loaded.StoreToConfig(scratch.get(), "Project");
    return Text(*scratch);
}

const wxString& SeededStore()
{
    static const wxString text = [] {
        const auto store = FromText(wxString());
        TavorinStudioConfig settings;
        settings.plotHistorySeconds = 120;
        settings.StoreToConfig(store.get(), "Lab A");
        settings.ResetConfig();
        settings.StoreToConfig(store.get(), "Default");
        return Text(*store);
    }();
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const wxString& seeded = SeededStore();
    const auto store = FromText(seeded);
    TavorinStudioConfig settings;
    settings.LoadFromConfig(store.get(), "Default", false);

    wxMemoryInputStream input(data, size);
    ProjectImport import(input);
    wxString target;
    if (import.Check() == ProjectImport::Verdict::Importable) {
        target = import.ExistingProject(*store).value_or(import.GetName());
        import.StoreAs(settings, *store, target, "Default");
    }

    if (TavorinStudioConfig::LoadProjectPath(store.get()) != "Default") {
        std::abort();
    }
    const wxString after = Text(*store);
    for (const wxString& project : TavorinStudioConfig::LoadProjectPaths(FromText(seeded).get())) {
        if (project != target && NormalForm(after, project) != NormalForm(seeded, project)) {
            std::abort();
        }
    }
    return 0;
}
