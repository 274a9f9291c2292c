// The settings object's project steps on the settings store, as one project
// operation runs them. The portable flag belongs to the settings file, not
// to a project: it is taken before the operation's first reset and given
// back before each store, so that a reset never turns a portable file into
// a per-user one.
#pragma once

#include <wx/string.h>

class TavorinStudioConfig;
class wxConfigBase;

class ProjectSwitch {
public:
    ProjectSwitch(TavorinStudioConfig& settings, wxConfigBase& store);

    // Every project setting back to its default.
    void Reset();
    // The project read over the settings in memory.
    void Load(const wxString& project);
    // The settings in memory stored as the project, which becomes current.
    void Store(const wxString& project);
    // Reset, Load and Store: the project is current with its saved settings.
    void Open(const wxString& project);

private:
    TavorinStudioConfig& m_settings;
    wxConfigBase& m_store;
    bool m_portable;
};
