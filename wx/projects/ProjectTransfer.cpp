#include "wx/projects/ProjectTransfer.h"

#include <wx/fileconf.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include "wx/projects/ProjectSwitch.h"
#include "wx/settings/SettingsGroupName.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr size_t kReadChunk = 64 * 1024;

}  // namespace

bool WriteProjectFile(TavorinStudioConfig& settings, const wxString& project, const wxString& path)
{
    // In memory: a scratch file of a fixed name could hold a stranger's
    // groups, and deleting its entries would delete that file.
    wxStringInputStream empty(wxString{});
    wxFileConfig scratch(empty);
    settings.StoreToConfig(&scratch, project);
    wxFileOutputStream output(path);
    if (!output.IsOk()) {
        return false;
    }
    const bool written = scratch.Save(output, wxConvUTF8);
    return output.Close() && written;
}

std::unique_ptr<ProjectImport> ProjectImport::FromFile(const wxString& path)
{
    wxFileInputStream input(path);
    if (!input.IsOk()) {
        return nullptr;
    }
    wxMemoryOutputStream bytes;
    char chunk[kReadChunk];
    while (true) {
        input.Read(chunk, sizeof chunk);
        const size_t count = input.LastRead();
        bytes.Write(chunk, count);
        if (input.GetLastError() == wxSTREAM_EOF) {
            break;
        }
        if (input.GetLastError() != wxSTREAM_NO_ERROR || count == 0) {
            return nullptr;
        }
    }
    wxMemoryInputStream text(bytes);
    return std::make_unique<ProjectImport>(text);
}

ProjectImport::ProjectImport(wxInputStream& text)
    : m_file(std::make_unique<wxFileConfig>(text)), m_name(TavorinStudioConfig::LoadProjectPath(m_file.get()))
{
}

ProjectImport::~ProjectImport() = default;

ProjectImport::Verdict ProjectImport::Check() const
{
    if (!settingsfile::CanBeGroupName(m_name)) {
        return Verdict::UnsafeName;
    }
    m_file->SetPath("/");
    wxLongLong_t revision = 0;
    if (m_file->Read("rev", &revision) && revision < TavorinStudioConfig::kFirstKeptRevision) {
        return Verdict::NoSettings;
    }
    if (!m_file->HasGroup(m_name)) {
        return Verdict::NoSettings;
    }
    m_file->SetPath("/" + m_name);
    const bool holdsSomething = m_file->GetNumberOfEntries() > 0 || m_file->GetNumberOfGroups() > 0;
    m_file->SetPath("/");
    return holdsSomething ? Verdict::Importable : Verdict::NoSettings;
}

wxString ProjectImport::RefusalText(Verdict verdict) const
{
    const wxString start = "Unable to import project '" + m_name + "': ";
    switch (verdict) {
    case Verdict::UnsafeName:
        return start + "a project name may not contain '/' or control characters and may not be '.' or '..'.";
    case Verdict::NoSettings:
        return start + "the file holds no project settings.";
    case Verdict::Importable:
        break;
    }
    return wxString();
}

std::optional<wxString> ProjectImport::ExistingProject(wxConfigBase& store) const
{
    return settingsfile::GroupIgnoringCase(m_name, TavorinStudioConfig::LoadProjectPaths(&store));
}

void ProjectImport::StoreAs(TavorinStudioConfig& settings, wxConfigBase& store, const wxString& target,
                            const wxString& current)
{
    ProjectSwitch projects(settings, store);
    projects.Reset();
    settings.LoadFromConfig(m_file.get(), m_name, false);
    projects.Store(target);
    projects.Open(current);
}
