// The scale-and-offset block of the novice dialog's sensor pages (one axis
// or X, Y, Z), and the conversions between what the fields show and what the
// records hold: biased fixed-point scales, offsets in raw counts, the range
// choice and its sensitivity.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include <wx/string.h>

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxWindow;

namespace tavorin {
class Channel;
}  // namespace tavorin

namespace axis_fields {

// The two adjust boxes and the scale and offset fields of a page prefix.
struct Fields {
    wxCheckBox* adjustScaling = nullptr;
    wxCheckBox* adjustOffset = nullptr;
    std::vector<wxComboBox*> scales;
    std::vector<wxComboBox*> offsets;

    // Whether every control was found.
    bool Complete() const;
};

// prefix + "adjust_scaling", "adjust_offset", "scaling_X"..., "offset_X"...
// for the first `axes` axes (1 or 3).
Fields FindFields(wxWindow& dialog, const wxString& prefix, unsigned axes);

// How a record keeps its scales: accepted strictly inside ±limit, stored
// with half a step added away from zero so that the record's truncating
// conversion rounds, and at most `largest`.
struct ScaleFormat {
    double limit;
    wxString limitText;
    double halfStep;
    double largest;
};
// Q11 in a signed 16-bit field.
ScaleFormat FixedRecordScale();
// 12 fraction bits in a signed word of `resolution` bits.
ScaleFormat DescriptorScale(unsigned resolution);

// Scales and offsets (physical units) into the fields, their colours reset.
void ShowValues(const Fields& fields, const std::vector<float>& scales, const std::vector<double>& offsets);

// Reads the scale fields: red with a message each when invalid, default
// otherwise. `stored` receives the values to keep only when all are valid.
bool ReadScales(const Fields& fields, const ScaleFormat& format, std::vector<float>& stored, wxString& message);
// Reads the offset fields, accepted from −L up to L exclusive, L being a
// signed word of `bits` in physical units. `counts` receives the nearest
// counts (half away from zero, within the word) only when all are valid.
bool ReadOffsets(const Fields& fields, double rangeFactor, unsigned bits, std::vector<std::int32_t>& counts,
                 wxString& message);

// A count of one range in the counts of another, truncated toward zero and
// kept within a signed word of `bits`.
std::int32_t ConvertOffset(std::int32_t count, double fromFactor, double toFactor, unsigned bits);

// The whole text as a number, in the C locale.
bool ParseNumber(const wxString& text, double& value);
// Optional blanks and sign, then digits; 0 when there are none.
long LeadingInteger(const wxString& text);

// The entry a sensitivity selects: the entry equal to it, else the last one
// whose leading integer is not above it, else the first; none when empty.
int RangeSelection(const wxChoice& choice, unsigned sensitivity);
// Clears the choice, appends `entries` and selects the remembered index
// again, or the first entry when that leaves none.
void ReloadChoice(wxChoice& choice, const wxString* entries, std::size_t count);

// Keeps `channel` (up to `last`) when the map lacks it or `own` claims its
// entry, else moves it to the lowest such number up to `last`; false when
// all are taken.
bool ChooseSamplingChannel(const std::map<unsigned, tavorin::Channel>& channels,
                           const std::function<bool(const tavorin::Channel&)>& own, std::uint8_t& channel,
                           unsigned last = 255);

}  // namespace axis_fields
