// What the expert dialog's motion pages share: their prefixes, the
// scale/offset block's two check boxes set as the user would, and the
// offsets typed in physical units stored as counts of the range factor.
#pragma once

#include <cstdint>
#include <vector>

#include <wx/string.h>

#include "wx/sensors/SensorSettingsAxisFields.h"

class SensorConfigExpertDialog;
class wxChoice;

namespace expert_motion {

extern const char* const kAccelPrefix;
extern const char* const kCompassPrefix;
extern const char* const kGyroPrefix;
extern const char* const kUnknownPrefix;

// The fields enabled as the two boxes say, through the dialog's handlers.
void SyncAdjustBoxes(SensorConfigExpertDialog& dialog, const axis_fields::Fields& fields, bool adoptOffset,
                     bool adoptScale);

// Reads the offset fields, accepted from -L up to L exclusive, L being a
// signed word of `bits` in physical units: red with a message each when
// invalid. Each count is value / factor plus half the factor away from
// zero, truncated and kept within the word. `counts` receives them only
// when all are valid.
bool ReadOffsets(const axis_fields::Fields& fields, double factor, unsigned bits, std::vector<std::int32_t>& counts,
                 wxString& messages);

// The selected entry, or `none` without a selection.
int SelectionOr(const wxChoice& choice, int none);
// Selects `index`, or nothing when the list has no such entry.
void SelectIndex(wxChoice& choice, long index);

}  // namespace expert_motion
