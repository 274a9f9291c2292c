#include "wx/projects/ProjectTransfer.h"

#include <wx/debug.h>
#include <wx/fileconf.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/sstream.h>
#include <wx/wfstream.h>

#include "dll/DebugLog.h"
#include "wx/projects/ProjectSwitch.h"
#include "wx/settings/SettingsGroupName.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// The toolkit asserts when a group header comes twice ("[A]" ... "[A]"),
// whose entries it reads as one group; in the program an assertion is a
// message box.
void logParseAssertion(const wxString& /*file*/, int /*line*/, const wxString& /*function*/,
                       const wxString& condition, const wxString& message)
{
    TAVORIN_LOG(1, L"project file: the toolkit's parser asserted: " << message.ToStdWstring() << L" ("
                                                                     << condition.ToStdWstring() << L")");
}

// Takes the toolkit's messages while it parses an import file: a file that
// is no INI file at all gives one per line, which belong in the diagnostic
// log, not in a message box each. The first is kept for the user's message.
class ParseMessages : public wxLog {
public:
    ParseMessages()
        : m_previous(wxLog::SetActiveTarget(this)), m_previousAssertion(wxSetAssertHandler(logParseAssertion))
    {
    }
    ~ParseMessages() override
    {
        wxSetAssertHandler(m_previousAssertion);
        wxLog::SetActiveTarget(m_previous);
    }
    ParseMessages(const ParseMessages&) = delete;
    ParseMessages& operator=(const ParseMessages&) = delete;

    const wxString& First() const { return m_first; }

protected:
    void DoLogRecord(wxLogLevel, const wxString& message, const wxLogRecordInfo&) override
    {
        TAVORIN_LOG(1, L"project file: " << message.ToStdWstring());
        if (m_first.empty()) {
            m_first = message;
        }
    }

private:
    wxLog* m_previous;
    wxAssertHandler_t m_previousAssertion;
    wxString m_first;
};

// "file '', line 3: '=' expected." without the file part, which a file
// read from memory leaves empty.
wxString withoutFilePart(const wxString& message)
{
    const size_t lineStart = message.find("line ");
    return message.StartsWith("file '") && lineStart != wxString::npos ? message.substr(lineStart) : message;
}

std::unique_ptr<wxFileConfig> parseQuietly(wxInputStream& text, wxString& firstFault)
{
    const ParseMessages messages;
    auto file = std::make_unique<wxFileConfig>(text);
    firstFault = withoutFilePart(messages.First());
    return file;
}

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
    : m_file(parseQuietly(text, m_firstFault)), m_name(TavorinStudioConfig::LoadProjectPath(m_file.get()))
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
        if (!m_firstFault.empty()) {
            return start + "the file holds no project settings. First fault: " + m_firstFault;
        }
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
