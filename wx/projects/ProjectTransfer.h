// Export and import of one project, without the manager's dialogs. An
// import file comes from outside (another machine, another user, a
// download) and its "ProfilePath" decides a group of the user's settings
// file, so it is checked before anything is written: it may only add, or
// after the user's agreement replace, the one project it names.
#pragma once

#include <memory>
#include <optional>

#include <wx/string.h>

class TavorinStudioConfig;
class wxConfigBase;
class wxFileConfig;
class wxInputStream;

// The settings in memory stored as `project` into a configuration of their
// own and written to `path` in UTF-8: the root entries "ProfilePath", "rev"
// and "portable" and the project's group. False when the file could not be
// created, written or closed.
bool WriteProjectFile(TavorinStudioConfig& settings, const wxString& project, const wxString& path);

class ProjectImport {
public:
    enum class Verdict {
        Importable,
        // "/", a control character, "." or "..": no group of its own.
        UnsafeName,
        // No group of that name with something in it, or a revision so old
        // that loading it would drop every project of the file.
        NoSettings,
    };

    // The file's text read in memory, its encoding detected; none when it
    // could not be opened or read. What the toolkit's parser says of lines
    // it cannot read goes to the diagnostic log (level 1), the first also
    // into the refusal text.
    static std::unique_ptr<ProjectImport> FromFile(const wxString& path);
    explicit ProjectImport(wxInputStream& text);
    ~ProjectImport();
    ProjectImport(const ProjectImport&) = delete;
    ProjectImport& operator=(const ProjectImport&) = delete;

    // The file's "ProfilePath", "Default" when missing or empty.
    const wxString& GetName() const { return m_name; }
    Verdict Check() const;
    // What the user is told of a refusal, the name inserted as text.
    wxString RefusalText(Verdict verdict) const;
    // The store's project that the name falls into, spelled as stored
    // (letter case ignored, as the settings file finds groups); none for a
    // new project.
    std::optional<wxString> ExistingProject(wxConfigBase& store) const;
    // The file's project stored into the store as `target`, then `current`
    // reloaded from the store and current again. The store's portable flag
    // stays as it was.
    void StoreAs(TavorinStudioConfig& settings, wxConfigBase& store, const wxString& target,
                 const wxString& current);

private:
    // Declared first: the parse fills it while m_file is made.
    wxString m_firstFault;
    std::unique_ptr<wxFileConfig> m_file;
    wxString m_name;
};
