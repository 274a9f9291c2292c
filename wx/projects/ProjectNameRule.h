// The rule for the name of a new project, shared by the creation dialog and
// the save-as popup.
#pragma once

#include <wx/arrstr.h>
#include <wx/string.h>

class wxConfigBase;

// Accepted when not empty, a name the settings file can hold as one group,
// and reaching none of `projects` even when letter case is ignored: the file
// finds groups that way, so "default" beside "Default" would overwrite it.
// Blanks count as they are.
bool IsNewProjectName(const wxString& name, const wxArrayString& projects);

// The same against the projects the store holds now, read anew each time.
bool IsNewProjectName(const wxString& name, wxConfigBase* store);
