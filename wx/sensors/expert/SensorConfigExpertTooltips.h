// The help texts of the expert sensor configuration dialog's controls, by
// XRC name, in the order they are applied: the fixed pairs, then per page
// prefix the texts its common sub-panels share.
#pragma once

#include <utility>
#include <vector>

#include <wx/string.h>

namespace expert_tooltips {

using Pair = std::pair<wxString, wxString>;

// Every (control name, text) pair; built once.
const std::vector<Pair>& Pairs();

// The node list's own text (the list is made in code, not found by name).
extern const char* const kNodeListTooltip;

}  // namespace expert_tooltips
