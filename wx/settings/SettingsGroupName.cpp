/*
 * Decides whether a name can stand as one group of the settings file and which existing group it
 * would reach.
 */
#include "wx/settings/SettingsGroupName.h"

namespace settingsfile {

bool IsPathStep(const wxString& part) { return part == wxT(".") || part == wxT(".."); }

bool CanBeGroupName(const wxString& name)
{
    if (IsPathStep(name)) {
        return false;
    }
    for (const wxUniChar character : name) {
        const wxUint32 code = character.GetValue();
        if (code == '/' || code < 32 || code == 127) {
            return false;
        }
    }
    return true;
}

std::optional<wxString> GroupIgnoringCase(const wxString& name, const wxArrayString& groups)
{
    // The exact spelling goes first: with "Lab" and "lab" both listed, "lab" must return itself
    // and not the earlier "Lab".
    if (const int exact = groups.Index(name, true); exact != wxNOT_FOUND) {
        return groups[static_cast<size_t>(exact)];
    }
    // The toolkit's own comparison without case, the one its file uses.
    for (const wxString& group : groups) {
        if (group.CmpNoCase(name) == 0) {
            return group;
        }
    }
    return std::nullopt;
}

}  // namespace settingsfile
