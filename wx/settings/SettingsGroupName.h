// Names that become a group of the settings file (projects, layouts): what
// the file can hold as one group, and which existing group a name reaches,
// since the file finds groups without regard to letter case.
#pragma once

#include <optional>

#include <wx/arrstr.h>
#include <wx/string.h>

namespace settingsfile {

// "." and "..": the file reads them as moves, not as groups.
bool IsPathStep(const wxString& part);

// No "/" (it separates groups), no control character (a line break would
// break the group line), and not "." or ".." (path steps). An empty name
// passes: whether it may be used is the caller's rule.
bool CanBeGroupName(const wxString& name);

// The group among `groups` that `name` falls into when letter case is
// ignored, spelled as the group is; none when it reaches no group. An exact
// match is such a group too.
std::optional<wxString> GroupIgnoringCase(const wxString& name, const wxArrayString& groups);

}  // namespace settingsfile
