/*
 * Carries scales and offsets between the text fields of a sensor page and the numbers its record
 * stores. FindFields gathers the controls by name, and Complete has to hold before ShowValues,
 * ReadScales or ReadOffsets get the result, since they use the pointers untested. The two readers
 * check every axis, colour and report the bad ones, and hand values back only when all axes pass.
 * The other functions recount offsets for another range, select and refill range choices and find
 * a free sampling channel; they keep no state between calls.
 */
#include "wx/sensors/SensorSettingsAxisFields.h"

#include <algorithm>
#include <cmath>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"

namespace axis_fields {
namespace {

const char* const kAxisFieldNames[] = {"X", "Y", "Z"};
const wxColour kAxisFieldInvalid(255, 0, 0);
constexpr double kQ11Step = 1.0 / 2048;

template <class Control>
Control* FindAxisControl(wxWindow& dialog, const wxString& name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// "X-axis " on a three-axis page; a one-axis page names none.
wxString AxisWord(const Fields& fields, std::size_t axis)
{
    return fields.scales.size() > 1 ? wxString(kAxisFieldNames[axis]) + "-axis " : wxString();
}

// For 16 bits this is 32768, the first value past the positive end of the word.
double SignedWordLimit(unsigned bits) { return std::ldexp(1.0, static_cast<int>(bits) - 1); }

}  // namespace

bool Fields::Complete() const
{
    const auto missing = [](const wxComboBox* field) { return field == nullptr; };
    return adjustScaling != nullptr && adjustOffset != nullptr && !scales.empty() &&
           std::none_of(scales.begin(), scales.end(), missing) && std::none_of(offsets.begin(), offsets.end(), missing);
}

Fields FindFields(wxWindow& dialog, const wxString& prefix, unsigned axes)
{
    Fields fields;
    fields.adjustScaling = FindAxisControl<wxCheckBox>(dialog, prefix + "adjust_scaling");
    fields.adjustOffset = FindAxisControl<wxCheckBox>(dialog, prefix + "adjust_offset");
    // A missing control goes in as null, so that an index stays the axis number and Complete sees
    // the gap. The bound of 3 is the length of kAxisFieldNames.
    for (unsigned axis = 0; axis < axes && axis < 3; ++axis) {
        fields.scales.push_back(FindAxisControl<wxComboBox>(dialog, prefix + "scaling_" + kAxisFieldNames[axis]));
        fields.offsets.push_back(FindAxisControl<wxComboBox>(dialog, prefix + "offset_" + kAxisFieldNames[axis]));
    }
    return fields;
}

ScaleFormat FixedRecordScale()
{
    // The bias may reach +16, which the 16-bit field would hold as -16.
    return {16, "16", kQ11Step / 2, 32767 * kQ11Step};
}

ScaleFormat DescriptorScale(unsigned resolution)
{
    // The sign and 12 fraction bits take 13 of the word: 16 bits leave 3 for the whole part, so
    // the limit is 2^3 = 8.
    const double limit = std::ldexp(1.0, static_cast<int>(resolution) - 13);
    // The descriptor's writer saturates the word itself.
    return {limit, wxString::Format("%.2f", limit), std::ldexp(1.0, -13), HUGE_VAL};
}

void ShowValues(const Fields& fields, const std::vector<float>& scales, const std::vector<double>& offsets)
{
    // Axes beyond the end of a shorter value list keep their text but lose a red mark.
    for (std::size_t axis = 0; axis < fields.scales.size(); ++axis) {
        if (axis < scales.size()) {
            fields.scales[axis]->SetValue(wxString::Format("%.5f", scales[axis]));
        }
        if (axis < offsets.size()) {
            fields.offsets[axis]->SetValue(wxString::Format("%.5f", offsets[axis]));
        }
        fields.scales[axis]->SetBackgroundColour(wxNullColour);
        fields.offsets[axis]->SetBackgroundColour(wxNullColour);
    }
}

bool ReadScales(const Fields& fields, const ScaleFormat& format, std::vector<float>& stored, wxString& message)
{
    std::vector<float> values;
    bool valid = true;
    for (std::size_t axis = 0; axis < fields.scales.size(); ++axis) {
        double value = 0;
        const bool ok = ParseNumber(fields.scales[axis]->GetValue(), value) && value > -format.limit &&
                        value < format.limit;
        fields.scales[axis]->SetBackgroundColour(ok ? wxNullColour : kAxisFieldInvalid);
        if (!ok) {
            valid = false;
            message += "Invalid " + AxisWord(fields, axis) + "scale! The allowed range is " + wxUniChar(0xB1) +
                       format.limitText + ".\n";
            continue;
        }
        // In steps of 1/2048, 1.0003 is 2048.61; the half step makes it 2049.11, which truncates
        // to 2049. Negative values move down instead, so they round the same way.
        const double biased = value >= 0 ? value + format.halfStep : value - format.halfStep;
        // The top alone needs a cut: in the fixed record -15.9999 becomes -32768.29 steps, which
        // truncates to -32768 and still fits.
        values.push_back(static_cast<float>(std::min(biased, format.largest)));
    }
    if (valid) {
        stored = values;
    }
    return valid;
}

bool ReadOffsets(const Fields& fields, double rangeFactor, unsigned bits, std::vector<std::int32_t>& counts,
                 wxString& message)
{
    const double word = SignedWordLimit(bits);
    // With 16 bits and a factor of 0.001 the limit is 32.768. A typed 32.7677 passes, rounds to
    // 32768 and is clamped to 32767.
    const double limit = word * rangeFactor;
    std::vector<std::int32_t> values;
    bool valid = true;
    for (std::size_t axis = 0; axis < fields.offsets.size(); ++axis) {
        double value = 0;
        const bool ok = ParseNumber(fields.offsets[axis]->GetValue(), value) && value >= -limit && value < limit;
        fields.offsets[axis]->SetBackgroundColour(ok ? wxNullColour : kAxisFieldInvalid);
        if (!ok) {
            valid = false;
            message += "Invalid " + AxisWord(fields, axis) + "offset! The allowed range is " + wxUniChar(0xB1) +
                       wxString::Format("%.2f", limit) + ".\n";
            continue;
        }
        // Just below +L the nearest count is one beyond the word.
        values.push_back(static_cast<std::int32_t>(std::clamp(std::round(value / rangeFactor), -word, word - 1)));
    }
    if (valid) {
        counts = values;
    }
    return valid;
}

// From a factor of 0.002 to one of 0.004, 100 counts become 50, while 101 and -101 lose their half
// and become 50 and -50.
std::int32_t ConvertOffset(std::int32_t count, double fromFactor, double toFactor, unsigned bits)
{
    const double word = SignedWordLimit(bits);
    const double exact = static_cast<double>(count) * fromFactor / toFactor;
    // An unchanged range must give the count back, not one below it.
    const double nearest = std::round(exact);
    const double converted = std::abs(exact - nearest) < 1e-9 ? nearest : std::trunc(exact);
    // A zero toFactor gives infinity or NaN, which must not reach the cast; the count is then
    // returned as it was.
    if (!std::isfinite(converted)) {
        return count;
    }
    return static_cast<std::int32_t>(std::clamp(converted, -word, word - 1));
}

bool ParseNumber(const wxString& text, double& value)
{
    // Works on a copy because Trim changes the string. ToCDouble fails on trailing characters, and
    // the finite test turns away infinities and NaN.
    wxString trimmed = text;
    trimmed.Trim(true).Trim(false);
    return !trimmed.empty() && trimmed.ToCDouble(&value) && std::isfinite(value);
}

long LeadingInteger(const wxString& text)
{
    std::size_t at = 0;
    while (at < text.length() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    bool negative = false;
    if (at < text.length() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    long value = 0;
    for (; at < text.length() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = std::min(value * 10 + static_cast<long>(text[at] - '0'), 1L << 30);
    }
    return negative ? -value : value;
}

int RangeSelection(const wxChoice& choice, unsigned sensitivity)
{
    if (choice.IsEmpty()) {
        return wxNOT_FOUND;
    }
    // Finds an entry that is the bare number; one with a unit, such as "8 g", is left to the scan
    // below.
    const int exact = choice.FindString(wxString::Format("%u", sensitivity), false);
    if (exact != wxNOT_FOUND) {
        return exact;
    }
    int below = wxNOT_FOUND;
    for (unsigned index = 0; index < choice.GetCount(); ++index) {
        // The scan runs to the end and the last match wins: with entries 2, 4, 8 and 16 a
        // sensitivity of 10 selects 8. That is the nearest lower entry as long as the entries
        // ascend.
        if (LeadingInteger(choice.GetString(index)) <= static_cast<long>(sensitivity)) {
            below = static_cast<int>(index);
        }
    }
    return below == wxNOT_FOUND ? 0 : below;
}

void ReloadChoice(wxChoice& choice, const wxString* entries, std::size_t count)
{
    // Read before Clear, which drops the selection.
    const int remembered = choice.GetSelection();
    choice.Clear();
    for (std::size_t index = 0; index < count; ++index) {
        choice.Append(entries[index]);
    }
    if (remembered != wxNOT_FOUND && static_cast<unsigned>(remembered) < choice.GetCount()) {
        choice.SetSelection(remembered);
    } else if (!choice.IsEmpty()) {
        choice.SetSelection(0);
    }
}

bool ChooseSamplingChannel(const std::map<unsigned, tavorin::Channel>& channels,
                           const std::function<bool(const tavorin::Channel&)>& own, std::uint8_t& channel,
                           unsigned last)
{
    const auto usable = [&](unsigned number) {
        const auto found = channels.find(number);
        return found == channels.end() || own(found->second);
    };
    if (channel <= last && usable(channel)) {
        return true;
    }
    // Capped at 255, the most the channel can hold, whatever the caller passes as last. On failure
    // the channel keeps its value.
    for (unsigned number = 0; number <= std::min(last, 255u); ++number) {
        if (usable(number)) {
            channel = static_cast<std::uint8_t>(number);
            return true;
        }
    }
    return false;
}

}  // namespace axis_fields
