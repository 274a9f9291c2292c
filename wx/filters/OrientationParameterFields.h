// The orientation parameter dialog's controls, page by page: each text
// field and check box with the record field it edits, its rule and its
// tooltip, and the buttons with theirs.
#pragma once

#include <vector>

#include "dll/OrientationSettings.h"
#include "wx/filters/ParameterForm.h"

const std::vector<TextParameter<tavorin::OrientationSettings>>& OrientationTextFields();
const std::vector<CheckParameter<tavorin::OrientationSettings>>& OrientationCheckBoxes();
const std::vector<TippedButton>& OrientationButtons();

// One page's defaults button and how its group moves between records.
struct OrientationGroup {
    const char* defaultsButton;
    void (*copy)(tavorin::OrientationSettings& to, const tavorin::OrientationSettings& from);
};
// In page order.
const std::vector<OrientationGroup>& OrientationGroups();
