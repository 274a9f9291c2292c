/*
 * Tests a proposed project name by cheap form checks first, so the list is searched only for names
 * a group can hold.
 */
#include "wx/projects/ProjectNameRule.h"

#include "wx/settings/SettingsGroupName.h"
#include "wx/settings/TavorinStudioConfig.h"

bool IsNewProjectName(const wxString& name, const wxArrayString& projects)
{
    return !name.empty() && settingsfile::CanBeGroupName(name) &&
           !settingsfile::GroupIgnoringCase(name, projects).has_value();
}

bool IsNewProjectName(const wxString& name, wxConfigBase* store)
{
    // Without a store the list is empty, and only the name's form is tested.
    const wxArrayString projects = store != nullptr ? TavorinStudioConfig::LoadProjectPaths(store) : wxArrayString();
    return IsNewProjectName(name, projects);
}
