// The expert sensor dialog's tree labels as keys: which page an item shows
// and which record kinds it stands for. Each table is tried in its order and
// the first row that applies wins, so a longer label that starts like a
// shorter one ("Accelerometer (High G)") must be listed where it is meant to
// be caught. The filling, apply and request paths add their tables here.
#pragma once

#include <vector>

#include <wx/string.h>

#include "data/config/ConfigType.h"

class wxTreeCtrl;
class wxTreeItemId;

namespace expert_rules {

enum class Match {
    Label,        // the item's label equals the text
    LabelPrefix,  // the item's label starts with the text
    LabelOrTop,   // the item's label or its top-level item's label equals the text
};

struct LabelRule {
    Match match;
    const char* text;
};

bool Applies(const LabelRule& rule, const wxString& label, const wxString& topLabel);

extern const wxString kEmptyPanel;

// The page of an item; "EmptyPanel" when no row applies.
wxString PageName(const wxString& label, const wxString& topLabel);
// The record kinds an item stands for; none when no row applies.
std::vector<tavorin::ConfigType> SelectedTypes(const wxString& label, const wxString& topLabel);
// The label of the item's highest ancestor below the root; empty for an
// item directly below the root and for the root.
wxString TopLabel(const wxTreeCtrl& tree, const wxTreeItemId& item);
// The selected item; none when nothing or only the hidden root is selected
// (the toolkit's tree selects the root once its last child is deleted).
wxTreeItemId SelectedItem(const wxTreeCtrl& tree);
// The number of an item: the integer after its label's last blank, 0 without one.
unsigned ItemNumber(const wxString& label);

}  // namespace expert_rules
