/*
 * Turns the labels of the expert dialog's tree into a page name, a list of record kinds or a
 * trailing number. Two separate ordered tables hold the mappings, and PageName and SelectedTypes
 * walk them from the top, leaving the decision about a row to Applies. A label therefore has to be
 * entered in each table it concerns: "Custom Channels" has a page but no record kinds. Lookups
 * change nothing, so they may be called in any order.
 */
#include "wx/sensors/expert/SensorConfigExpertRules.h"

#include <climits>

namespace expert_rules {
namespace {

using tavorin::ConfigType;

struct PageRule {
    LabelRule rule;
    const char* page;
};

// The single "Unknown " row is enough here because all such items share one page; the table of
// kinds needs a row for each number of axes.
const PageRule kPageRules[] = {
    {{Match::Label, "Global"}, "GlobalPanel"},
    {{Match::Label, "Radio"}, "RadioPanel"},
    {{Match::LabelPrefix, "Accelerometer"}, "AccelPanel"},
    {{Match::LabelPrefix, "Compass"}, "CompassPanel"},
    {{Match::LabelPrefix, "Gyroscope"}, "GyroPanel"},
    {{Match::LabelOrTop, "Analog Inputs (All)"}, "AnalogPanel"},
    {{Match::Label, "IEPE Voltage"}, "IEPEPanel"},
    {{Match::Label, "Flash Logging"}, "LoggingPanel"},
    {{Match::Label, "RTC"}, "RTCPanel"},
    {{Match::Label, "IMA"}, "IMAPanel"},
    {{Match::Label, "Correlation"}, "CorrelationPanel"},
    {{Match::Label, "ADC"}, "ADCPanel"},
    {{Match::Label, "Status"}, "StatusPanel"},
    {{Match::LabelPrefix, "Barometer"}, "PressurePanel"},
    {{Match::LabelPrefix, "Temperature"}, "TemperaturePanel"},
    {{Match::LabelOrTop, "Custom Channels"}, "CustomPanel"},
    {{Match::Label, "GNSS"}, "GNSSPanel"},
    {{Match::LabelOrTop, "vyraDAQ"}, "VyraDAQPanel"},
    {{Match::LabelOrTop, "Power Management"}, "PowerManagementPanel"},
    {{Match::Label, "Scheduler"}, "SchedulerPanel"},
    {{Match::Label, "Time of Flight"}, "TOFPanel"},
    {{Match::LabelPrefix, "Unknown "}, "UnknownSensorPanel"},
};

struct TypesRule {
    LabelRule rule;
    std::vector<ConfigType> types;
};

const std::vector<TypesRule>& TypesRules()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. Being local, it does not depend on the order in which files initialise their globals.
    static const std::vector<TypesRule> rules{
        {{Match::Label, "Global"}, {tavorin::CONFIG_GLOBAL_SAMPLING}},
        {{Match::Label, "Radio"}, {tavorin::CONFIG_RADIO}},
        {{Match::LabelPrefix, "Accelerometer"},
         {tavorin::CONFIG_ACCEL, tavorin::CONFIG_TRIPLE_AXIS, tavorin::CONFIG_ACCEL_EXT}},
        {{Match::LabelPrefix, "Compass"}, {tavorin::CONFIG_COMPASS, tavorin::CONFIG_TRIPLE_AXIS}},
        {{Match::LabelPrefix, "Gyroscope"}, {tavorin::CONFIG_TRIPLE_AXIS, tavorin::CONFIG_GYRO}},
        {{Match::LabelOrTop, "Analog Inputs (All)"}, {tavorin::CONFIG_ADC2, tavorin::CONFIG_RASK_BOARD}},
        {{Match::Label, "IEPE Voltage"}, {tavorin::CONFIG_RASK_BOARD}},
        {{Match::Label, "Flash Logging"}, {tavorin::CONFIG_LOGGING}},
        {{Match::Label, "RTC"}, {tavorin::CONFIG_RTC}},
        {{Match::Label, "IMA"}, {tavorin::CONFIG_IMA}},
        {{Match::Label, "Correlation"}, {tavorin::CONFIG_CORRELATION}},
        {{Match::Label, "ADC"}, {tavorin::CONFIG_ADC}},
        {{Match::Label, "Status"}, {tavorin::CONFIG_STATUS}},
        {{Match::LabelPrefix, "Barometer"}, {tavorin::CONFIG_SINGLE_AXIS}},
        {{Match::LabelPrefix, "Temperature"}, {tavorin::CONFIG_SINGLE_AXIS}},
        {{Match::Label, "GNSS"}, {tavorin::CONFIG_OTHER_AXIS}},
        {{Match::LabelOrTop, "vyraDAQ"}, {tavorin::CONFIG_SINGLE_AXIS}},
        {{Match::LabelOrTop, "Power Management"}, {tavorin::CONFIG_OTHER_AXIS}},
        {{Match::Label, "Scheduler"}, {tavorin::CONFIG_OTHER_AXIS}},
        {{Match::Label, "Time of Flight"}, {tavorin::CONFIG_OTHER_AXIS}},
        {{Match::LabelPrefix, "Unknown Single "}, {tavorin::CONFIG_SINGLE_AXIS}},
        {{Match::LabelPrefix, "Unknown Dual "}, {tavorin::CONFIG_DUAL_AXIS}},
        {{Match::LabelPrefix, "Unknown Triple "}, {tavorin::CONFIG_TRIPLE_AXIS}},
        {{Match::LabelPrefix, "Unknown Quad "}, {tavorin::CONFIG_QUAD_AXIS}},
        {{Match::LabelPrefix, "Unknown Other "}, {tavorin::CONFIG_OTHER_AXIS}},
    };
    return rules;
}

}  // namespace

// The extern declaration in the header gives this constant external linkage; a const at namespace
// scope would otherwise be private to this file.
const wxString kEmptyPanel = "EmptyPanel";

// All comparisons are case-sensitive.
bool Applies(const LabelRule& rule, const wxString& label, const wxString& topLabel)
{
    switch (rule.match) {
    case Match::Label:
        return label == rule.text;
    case Match::LabelPrefix:
        return label.StartsWith(rule.text);
    case Match::LabelOrTop:
        // Both tests are needed: an item directly below the root has an empty top label and can
        // only match by its own.
        return label == rule.text || topLabel == rule.text;
    }
    // Reached only by a value that is none of the enumerators.
    return false;
}

wxString PageName(const wxString& label, const wxString& topLabel)
{
    for (const PageRule& row : kPageRules) {
        if (Applies(row.rule, label, topLabel)) {
            return row.page;
        }
    }
    return kEmptyPanel;
}

// Returns a copy, so a caller may change the list without touching the table.
std::vector<ConfigType> SelectedTypes(const wxString& label, const wxString& topLabel)
{
    for (const TypesRule& row : TypesRules()) {
        if (Applies(row.rule, label, topLabel)) {
            return row.types;
        }
    }
    return {};
}

unsigned ItemNumber(const wxString& label)
{
    // The search runs from the end: in "Unknown Triple 12" it finds the blank at index 14 and the
    // text from 15 on is "12".
    const int blank = label.Find(' ', true);
    unsigned long number = 0;
    // "Accelerometer (High G)" leaves "G)", which is no number and gives 0, so a caller cannot
    // tell that from a real 0. The UINT_MAX test matters where unsigned long is wider than
    // unsigned.
    if (blank == wxNOT_FOUND || !label.Mid(static_cast<size_t>(blank) + 1).ToULong(&number) || number > UINT_MAX) {
        return 0;
    }
    return static_cast<unsigned>(number);
}

}  // namespace expert_rules
