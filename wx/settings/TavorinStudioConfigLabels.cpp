/*
 * Gives channels the names the user sees and turns names back into channels. Labels live in the
 * config's labels map, keyed by selector: GetLabel fills it on demand from a built-in table or
 * from the selector's indexes, adding a number where another channel already has the name, and
 * SetLabel refuses a name that another channel holds. GetGraphSpecFromLabel relies on that
 * uniqueness to get from a label to one selector. The starting grid of graphs is set up here too.
 */
#include <map>
#include <set>
#include <string>

#include "wx/settings/TavorinStudioConfig.h"

namespace {

using tavorin::ValueType;

// The built-in labels by text form; all have second index 0.
const std::map<std::wstring, std::wstring>& builtInLabels()
{
    // The lambda runs once, on the first call; later calls share the finished table, so the
    // returned reference stays valid.
    static const std::map<std::wstring, std::wstring> table = [] {
        std::map<std::wstring, std::wstring> labels;
        const auto add = [&labels](ValueType type, unsigned index, tavorin::GroupFunction group,
                                   tavorin::ValueFunction function, const wchar_t* label) {
            // The key comes from ToString, not from a literal, so it has exactly the spelling that
            // builtInLabel looks up. emplace keeps the first label if a key is repeated.
            labels.emplace(GraphSpec(type, index, 0, group, function).ToString(), label);
        };
        const auto addList = [&add](ValueType type, tavorin::GroupFunction group, tavorin::ValueFunction function,
                                    std::initializer_list<const wchar_t*> list) {
            // A label's place in the list is its first index, so new entries belong at the end. In
            // the status list, dropping the deprecated battery entry at index 10 would move Charge
            // Current from 11 to 10.
            unsigned index = 0;
            for (const wchar_t* label : list) {
                add(type, index++, group, function, label);
            }
        };
        using tavorin::FUNCTION_FFT;
        using tavorin::FUNCTION_NONE;
        using tavorin::GROUP_EULER;
        using tavorin::GROUP_NONE;
        using tavorin::GROUP_NORM;
        // Must stay the same word as kDisabledLabel, which SetLabel compares against.
        add(tavorin::VALUE_DISABLED, 0, GROUP_NONE, FUNCTION_NONE, L"Disabled");
        struct Triple {
            ValueType type;
            const wchar_t* name;
            const wchar_t* unit;
        };
        for (const Triple& triple : {Triple{tavorin::VALUE_ACCELERATION, L"Acceleration", L"(m/s²)"},
                                     Triple{tavorin::VALUE_COMPASS, L"Compass", L"(gauss)"},
                                     Triple{tavorin::VALUE_GYROSCOPE, L"Gyroscope", L"(°/s)"},
                                     Triple{tavorin::VALUE_ACCELERATION_HIGH_G, L"Accel. (high G)", L"(m/s²)"}}) {
            const std::wstring name = triple.name;
            const wchar_t* const axes[] = {L" X", L" Y", L" Z"};
            // Compass axis 1, for example, yields "Compass Y (gauss)" and "Compass Y FFT"; the
            // spectrum labels carry no unit.
            for (unsigned axis = 0; axis < 3; ++axis) {
                labels.emplace(GraphSpec(triple.type, axis, 0, GROUP_NONE, FUNCTION_NONE).ToString(),
                               name + axes[axis] + L" " + triple.unit);
                labels.emplace(GraphSpec(triple.type, axis, 0, GROUP_NONE, FUNCTION_FFT).ToString(),
                               name + axes[axis] + L" FFT");
            }
            labels.emplace(GraphSpec(triple.type, 0, 0, GROUP_NORM, FUNCTION_NONE).ToString(),
                           name + L" norm " + triple.unit);
            labels.emplace(GraphSpec(triple.type, 0, 0, GROUP_NORM, FUNCTION_FFT).ToString(), name + L" norm FFT");
        }
        add(tavorin::VALUE_TEMPERATURE, 0, GROUP_NONE, FUNCTION_NONE, L"Temperature (°C)");
        add(tavorin::VALUE_TEMPERATURE, 0, GROUP_NONE, FUNCTION_FFT, L"Temperature FFT");
        add(tavorin::VALUE_PRESSURE, 0, GROUP_NONE, FUNCTION_NONE, L"Pressure (hPa)");
        add(tavorin::VALUE_PRESSURE, 0, GROUP_NONE, FUNCTION_FFT, L"Pressure FFT");
        addList(tavorin::VALUE_QUATERNION, GROUP_NONE, FUNCTION_NONE,
                {L"Quaternion 1", L"Quaternion 2", L"Quaternion 3", L"Quaternion 4"});
        addList(tavorin::VALUE_QUATERNION, GROUP_NONE, FUNCTION_FFT,
                {L"Quaternion 1 FFT", L"Quaternion 2 FFT", L"Quaternion 3 FFT", L"Quaternion 4 FFT"});
        addList(tavorin::VALUE_QUATERNION, GROUP_EULER, FUNCTION_NONE, {L"Roll (°)", L"Pitch (°)", L"Yaw (°)"});
        addList(tavorin::VALUE_QUATERNION, GROUP_EULER, FUNCTION_FFT, {L"Roll FFT", L"Pitch FFT", L"Yaw FFT"});
        addList(tavorin::VALUE_STATUS, GROUP_NONE, FUNCTION_NONE,
                {L"Battery (V)", L"CPU Temp. (°C)", L"External Input", L"RSSI (dBm)", L"Sample loss (%)",
                 L"Lost Samples", L"Battery (%)", L"Ambient Temp. (°C)", L"Power Input (V)",
                 L"Power Consumption (W)", L"Battery (%) [deprecated]", L"Charge Current (A)"});
        addList(tavorin::VALUE_GPS, GROUP_NONE, FUNCTION_NONE,
                {L"Latitude (°)", L"Longitude (°)", L"Altitude (Ellipsoid) (m)", L"Altitude (Mean Sea Level) (m)",
                 L"Speed over Ground (m/s)", L"Course over Ground (°)", L"Number of Satellites",
                 L"Horizontal Dilution of Precision", L"Horizontal Position Error (m)",
                 L"Vertical Position Error (m)", L"Time Error (s)", L"Horizontal Velocity Error (m/s)",
                 L"Navigation Valid", L"Velocity Valid"});
        addList(tavorin::VALUE_PDR, GROUP_NONE, FUNCTION_NONE,
                {L"Location X (m)", L"Location Y (m)", L"Location Z (m)", L"Heading (°)", L"Displacement X (m)",
                 L"Displacement Y (m)", L"Displacement Z (m)", L"Error X (m)", L"Error Y (m)", L"Error Z (m)",
                 L"Duration (s)", L"Avg. Pressure (hPa)"});
        return labels;
    }();
    return table;
}

// The table's label, else one made from the indexes, else the text form.
wxString builtInLabel(const GraphSpec& spec)
{
    const auto& table = builtInLabels();
    // A selector with a nonzero second index misses the table even for a listed quantity, and so
    // does a spectrum of a status, GPS or PDR value. These end up with the text form at the
    // bottom.
    const auto found = table.find(spec.ToString());
    if (found != table.end()) {
        return wxString(found->second);
    }
    const wxString fft = spec.valueFunction != tavorin::FUNCTION_NONE ? wxT(" FFT") : wxT("");
    // ADC labels count from 1, so index 0 reads "ADC 1"; custom labels further down show the raw
    // indexes.
    if (spec.valueType == tavorin::VALUE_ADC && spec.groupFunction == tavorin::GROUP_NONE) {
        return wxString::Format(wxT("ADC %u%s"), spec.index + 1, fft);
    }
    if (spec.valueType == tavorin::VALUE_ADC && spec.groupFunction == tavorin::GROUP_NORM) {
        return wxString::Format(wxT("ADC Group %u norm%s"), spec.subIndex + 1, fft);
    }
    // Neither index appears in this label, so several such selectors share it until GetLabel adds
    // a suffix.
    if (spec.valueType == tavorin::VALUE_IMA) {
        return wxT("IMA") + fft;
    }
    // The second index comes first: subIndex 2 with index 5 reads "Custom 2-5".
    if (spec.valueType == tavorin::VALUE_CUSTOM && spec.groupFunction == tavorin::GROUP_NONE) {
        return wxString::Format(wxT("Custom %u-%u%s"), spec.subIndex, spec.index, fft);
    }
    if (spec.valueType == tavorin::VALUE_CUSTOM && spec.groupFunction == tavorin::GROUP_NORM) {
        return wxString::Format(wxT("Custom %u norm%s"), spec.subIndex, fft);
    }
    return wxString(spec.ToString());
}

const wxString kDisabledLabel = wxT("Disabled");

}  // namespace

void TavorinStudioConfig::LoadInitialGraphTypes()
{
    // The grid is stored row by row in two parallel vectors of 16 cells. The top left 3 by 3 block
    // is shown, one quantity per row and one axis per column; cell 4 * 1 + 2 = 6 holds compass Z.
    constexpr unsigned kSide = 4;
    graphHidden.assign(kSide * kSide, true);
    graphTypes.resize(kSide * kSide);
    const ValueType rowTypes[] = {tavorin::VALUE_ACCELERATION, tavorin::VALUE_COMPASS, tavorin::VALUE_GYROSCOPE};
    for (unsigned row = 0; row < kSide; ++row) {
        for (unsigned column = 0; column < kSide; ++column) {
            const unsigned cell = kSide * row + column;
            const bool shown = row < 3 && column < 3;
            graphHidden[cell] = !shown;
            // rowTypes has only three entries, so it may be read only for shown cells; row 3 would
            // run past its end.
            graphTypes[cell] = shown ? GraphSpec(rowTypes[row], column, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_NONE)
                                     : GraphSpec();
        }
    }
}

wxString TavorinStudioConfig::GetLabel(const GraphSpec& spec, bool builtIn)
{
    // With builtIn set, a stored label is ignored and then replaced below, which resets a label
    // the user chose.
    if (!builtIn) {
        const auto found = labels.find(spec);
        if (found != labels.end()) {
            return found->second;
        }
    }
    const wxString label = builtInLabel(spec);
    // One pass notes the label and each " -n" suffix other channels hold,
    // so a suffix freed earlier in the order is found too.
    bool labelTaken = false;
    std::set<long> suffixesTaken;
    const wxString suffixStart = wxT(" -");
    for (const auto& [other, text] : labels) {
        // The channel's own entry is skipped, or its present label would count as taken and a
        // reset would add a needless suffix.
        if (!text.StartsWith(label) || other == spec) {
            continue;
        }
        // A shared beginning alone is no clash: for "ADC 1", the label "ADC 10" leaves "0" and is
        // passed over. The first digit must be 1 to 9, so " -02" does not count as suffix 2.
        const wxString rest = text.Mid(label.length());
        long n = 0;
        if (rest.empty()) {
            labelTaken = true;
        } else if (rest.StartsWith(suffixStart) && rest.length() > 2 && rest[2] >= '1' && rest[2] <= '9' &&
                   rest.Mid(2).IsNumber() && rest.Mid(2).ToLong(&n)) {
            suffixesTaken.insert(n);
        }
    }
    wxString candidate = label;
    if (labelTaken) {
        // Numbering starts at 2, the unsuffixed label being the first. If others hold "ADC 1" and
        // "ADC 1 -2", the result is "ADC 1 -3".
        long n = 2;
        while (suffixesTaken.count(n) != 0) {
            ++n;
        }
        candidate = label + wxString::Format(wxT(" -%ld"), n);
    }
    // Storing the result keeps the label stable on later calls and makes it visible to the clash
    // checks for other channels.
    labels[spec] = candidate;
    return candidate;
}

bool TavorinStudioConfig::SetLabel(const GraphSpec& spec, const wxString& label)
{
    const bool disabled = spec.valueType == tavorin::VALUE_DISABLED;
    // Refuses both mismatches: a disabled selector under another name, and a real channel named
    // "Disabled".
    if (disabled != (label == kDisabledLabel)) {
        return false;
    }
    for (const auto& [other, text] : labels) {
        // Setting a channel's own label again is allowed; a refusal leaves the map unchanged.
        if (text == label && other != spec) {
            return false;
        }
    }
    labels[spec] = label;
    return true;
}

GraphSpec TavorinStudioConfig::GetGraphSpecFromLabel(const wxString& label) const
{
    // Only labels held in the map are found, by exact, case-sensitive comparison.
    for (const auto& [spec, text] : labels) {
        if (text == label) {
            return spec;
        }
    }
    // Anything else is read as a text form, which also covers channels whose built-in label is
    // their text form. Unreadable text gives the disabled selector.
    return GraphSpec(label.ToStdWstring());
}
