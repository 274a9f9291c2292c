// Fuzz target for a project import: the input is the file to import, into a
// store in memory holding "Default" (current) and "Lab A", with Yes to the
// overwrite question. Whatever the file says, "Default" stays current, no
// project but the one its accepted name falls into changes and the toolkit
// asserts nothing (in the program an assertion is a message box).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include <wx/debug.h>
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

void FailOnAssertion(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message)
{
    std::fprintf(stderr, "toolkit assertion %s:%d in %s: %s %s\n", static_cast<const char*>(file.utf8_str()), line,
                 static_cast<const char*>(function.utf8_str()), static_cast<const char*>(condition.utf8_str()),
                 static_cast<const char*>(message.utf8_str()));
    std::abort();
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

// The seeded store's projects in their normal form, computed once: the
// settings are large and every input compares against them.
const std::map<wxString, wxString>& SeededForms()
{
    static const std::map<wxString, wxString> forms = [] {
        std::map<wxString, wxString> byProject;
        for (const wxString& project : TavorinStudioConfig::LoadProjectPaths(FromText(SeededStore()).get())) {
            byProject[project] = NormalForm(SeededStore(), project);
        }
        return byProject;
    }();
    return forms;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool failOnAssertion = (wxSetAssertHandler(FailOnAssertion), true);
    static_cast<void>(failOnAssertion);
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
    if (after == seeded) {
        // Nothing changed, so every project keeps its normal form.
        return 0;
    }
    for (const auto& [project, form] : SeededForms()) {
        if (project != target && NormalForm(after, project) != form) {
            std::abort();
        }
    }
    return 0;
}
