/*
 * Links the column check boxes of an export dialog to the fields of a column selection. The
 * constructor finds the boxes by name and records, for each, which field it stands for; showing
 * and storing then walk that one list in opposite directions. Small rules at the top translate
 * between a box and the fields that are not plain booleans. Boxes that were not found stay in the
 * list as null, so callers must test for completeness before they show, store or set tooltips.
 */
#include "wx/files/ColumnCheckBoxes.h"

#include <limits>
#include <cstring>
#include <string>

#include <wx/checkbox.h>

#include "wx/app/FindControl.h"

namespace column_rule {

bool CountShown(std::int32_t count) { return count > 0; }

// The sign carries the on/off state and the magnitude survives being switched off: 3 unchecked
// becomes -3, and checking the box again gives 3 back.
std::int32_t CountStored(std::int32_t count, bool checked)
{
    // The most negative count has no positive twin; it stays as it is.
    if (count == std::numeric_limits<std::int32_t>::min()) {
        return count;
    }
    // Negating the minimum would overflow a signed integer, which is why that value has already
    // returned.
    const std::int32_t magnitude = count < 0 ? -count : count;
    return checked ? magnitude : -magnitude;
}

// Both orientation boxes share one number: 0 is neither, 1 quaternion, 2 Euler angles, 3 both.
// Other values show both boxes unchecked.
bool QuaternionShown(std::int32_t quaternionEuler) { return quaternionEuler == 1 || quaternionEuler == 3; }

bool EulerShown(std::int32_t quaternionEuler) { return quaternionEuler == 2 || quaternionEuler == 3; }

// The inverse of the two tests above: both boxes checked give 1 + 2 = 3, Euler alone gives 0 + 2 =
// 2.
std::int32_t QuaternionEulerStored(bool quaternion, bool euler) { return (quaternion ? 1 : 0) + (euler ? 2 : 0); }

}  // namespace column_rule

namespace {

using tavorin::LogColumns;

// Each row uses exactly one of the last three members: a boolean field, a signed count, or a
// nonzero orientation, 1 for quaternion and 2 for Euler angles. The other two stay null or 0, and
// the code picks the case by testing them in that order.
struct SharedColumn {
    const char* suffix;
    const char* tooltip;
    bool LogColumns::*flag;
    std::int32_t LogColumns::*count;
    int orientation;
};

const SharedColumn kSharedColumns[] = {
    {"samplenr", "Include the sample number.", &LogColumns::sampleNumber, nullptr, 0},
    {"seqnrindex", "Include the sequence number (of the packet) and index (within the packet) in the file.",
     &LogColumns::seqNrSlotIndex, nullptr, 0},
    {"nodeid", "Include the node ID in the file.", &LogColumns::nodeID, nullptr, 0},
    {"lostsamples", "Include the calculated lost samples in the file.", &LogColumns::lostSamples, nullptr, 0},
    {"accelerometer", "Include the accelerometer (X, Y and Z) measurements in the file.", &LogColumns::accelerometer,
     nullptr, 0},
    {"compass", "Include the compass (X, Y and Z) measurements in the file.", &LogColumns::compass, nullptr, 0},
    {"gyroscope", "Include the gyroscope (X, Y and Z) measurements in the file.", &LogColumns::gyroscope, nullptr,
     0},
    {"rssi", "Include the detected RSSI in the file.", &LogColumns::rssi, nullptr, 0},
    {"rtc", "Include the RTC (real-time clock) value from the node in the file.", &LogColumns::rtc, nullptr, 0},
    {"quaternion", "Include the calculated orientation in the file using a quaternion.", nullptr, nullptr, 1},
    {"euler", "Include the calculated orientation in the file using Euler angles.", nullptr, nullptr, 2},
    {"status", "Include the status measurements (temperature, battery and external input) in the file.",
     &LogColumns::status, nullptr, 0},
    {"accel_high_g", "Include the high-G accelerometer measurements in the file.", &LogColumns::accelerometerHighG,
     nullptr, 0},
    {"pressure", "Include the pressure measurements in the file.", &LogColumns::pressure, nullptr, 0},
    {"temperature", "Include the temperature measurements in the file.", &LogColumns::temperature, nullptr, 0},
    {"adc", "Include ADC measurements in the file.", nullptr, &LogColumns::adc, 0},
    {"ima", "Include IMA measurements in the file.", nullptr, &LogColumns::ima, 0},
    {"io", "Include I/O measurements in the file.", nullptr, &LogColumns::io, 0},
    {"custom", "Include custom values in the file.", nullptr, &LogColumns::custom, 0},
};

// The bool columns a format may lack a box for.
bool LogColumns::*const kBoxlessFlags[] = {&LogColumns::gps, &LogColumns::statusRaw, &LogColumns::sensors};

}  // namespace

// Shared boxes are named from the prefix and the suffix, so prefix csv and suffix rtc look up
// csv_column_rtc. Extra boxes bring their full control name and bind to a boolean field.
ColumnCheckBoxes::ColumnCheckBoxes(const wxWindow& dialog, const char* prefix, std::vector<ExtraColumnBox> extras)
{
    const std::string base = std::string(prefix) + "_column_";
    // Kept outside the list because it has no field to load or store; it only receives a tooltip.
    m_timestamp = FindControl<wxCheckBox>(&dialog, (base + "timestamp").c_str());
    for (const SharedColumn& column : kSharedColumns) {
        Entry entry{column.suffix, column.tooltip, column.flag, column.count, column.orientation};
        entry.box = FindControl<wxCheckBox>(&dialog, (base + column.suffix).c_str());
        m_entries.push_back(entry);
    }
    for (const ExtraColumnBox& extra : extras) {
        Entry entry{extra.name, extra.tooltip, extra.field};
        entry.box = FindControl<wxCheckBox>(&dialog, extra.name);
        m_entries.push_back(entry);
    }
}

bool ColumnCheckBoxes::Complete() const
{
    for (const Entry& entry : m_entries) {
        if (entry.box == nullptr) {
            return false;
        }
    }
    return true;
}

// Adds the timestamp box, which the plain check leaves out because showing and storing never touch
// it.
bool ColumnCheckBoxes::TooltipsComplete() const { return m_timestamp != nullptr && Complete(); }

void ColumnCheckBoxes::Show(const tavorin::LogColumns& columns) const
{
    for (const Entry& entry : m_entries) {
        if (entry.flag != nullptr) {
            entry.box->SetValue(columns.*entry.flag);
        } else if (entry.count != nullptr) {
            entry.box->SetValue(column_rule::CountShown(columns.*entry.count));
        } else {
            entry.box->SetValue(entry.orientation == 1 ? column_rule::QuaternionShown(columns.quaternionEuler)
                                                       : column_rule::EulerShown(columns.quaternionEuler));
        }
    }
}

void ColumnCheckBoxes::Store(tavorin::LogColumns& columns) const
{
    // Cleared before the loop so that a format without a box for one of these ends with false.
    // Where a box exists, the loop sets the field again; clearing afterwards would wipe out that
    // choice.
    for (bool LogColumns::*flag : kBoxlessFlags) {
        columns.*flag = false;
    }
    // The two orientation boxes are collected separately and combined after the loop, since they
    // write to one shared field.
    bool quaternion = false;
    bool euler = false;
    for (const Entry& entry : m_entries) {
        const bool checked = entry.box->GetValue();
        if (entry.flag != nullptr) {
            columns.*entry.flag = checked;
        } else if (entry.count != nullptr) {
            // The old count goes in as input, so the caller must pass columns that still hold
            // their previous values.
            columns.*entry.count = column_rule::CountStored(columns.*entry.count, checked);
        } else if (entry.orientation == 1) {
            quaternion = checked;
        } else {
            euler = checked;
        }
    }
    columns.quaternionEuler = column_rule::QuaternionEulerStored(quaternion, euler);
}

void ColumnCheckBoxes::SetTooltips() const
{
    m_timestamp->SetToolTip("Include the timestamp in the file.");
    for (const Entry& entry : m_entries) {
        entry.box->SetToolTip(entry.tooltip);
    }
}

// Matches the suffix of a shared column or the full name of an extra one. Null means either that
// no entry has the name or that the dialog lacks its box.
wxCheckBox* ColumnCheckBoxes::Box(const char* name) const
{
    for (const Entry& entry : m_entries) {
        if (std::strcmp(entry.name, name) == 0) {
            return entry.box;
        }
    }
    return nullptr;
}
