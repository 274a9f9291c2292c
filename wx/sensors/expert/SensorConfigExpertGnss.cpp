// The expert dialog's GNSS page: the receiver's power modes, satellite
// systems, timing and masks, the fields each GNSS sample carries and its
// sampling block, held in the other-axis descriptor of sensor 2.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/GPSConfiguration.h"
#include "data/config/OtherAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertOtherAxis.h"

namespace {

using tavorin::GPSConfiguration;

// Copies GNSS receiver settings between a GPSConfiguration and the page, driven by one table of
// check boxes and one of number fields. Filling finds the settings in the sensor's other-axis
// descriptor, writes each table row to its control and leaves the sampling block to
// UseSamplerConfig. Building works on copies of the node's held settings and descriptor, reads the
// same rows back, and returns a record only if the numbers and the sampling block are accepted.
// Row order ties tables and controls together, since both sides use the same index.
constexpr unsigned kGnssSensor = 2;
const wxString kGnssPrefix = "sensor_settings_gps_";
constexpr const char* kGnssInvalid = "Invalid GNSS value!\n";

struct GnssSwitch {
    const char* suffix;
    // A pointer to member, so that one loop can read or write any of the flags on whichever
    // settings object it is given.
    bool GPSConfiguration::*field;
};

// A new row is enough for lookup, filling and building, which all loop over this table. Its check
// box must exist in the dialog, or Complete fails and the whole page is reported unavailable.
const GnssSwitch kGnssSwitches[] = {
    {"enable_trickle_power", &GPSConfiguration::enableAdaptiveTricklePower},
    {"enable_push_to_fix", &GPSConfiguration::enablePushToFix},
    {"enable_static_navigation", &GPSConfiguration::enableStaticNavigation},
    {"enable_track_smoothing", &GPSConfiguration::enableTrackSmoothing},
    {"enable_gps", &GPSConfiguration::enableSystemGPS},
    {"enable_glonass", &GPSConfiguration::enableSystemGlonass},
    {"enable_galileo", &GPSConfiguration::enableSystemGalileo},
    {"enable_beidou", &GPSConfiguration::enableSystemBeidou},
    {"enable_utc", &GPSConfiguration::enableUTC},
    {"enable_latlon", &GPSConfiguration::enableLatLon},
    {"enable_alt_elps", &GPSConfiguration::enableAltEllipsoid},
    {"enable_alt_msl", &GPSConfiguration::enableAltMSL},
    {"enable_sog", &GPSConfiguration::enableSOG},
    {"enable_cog", &GPSConfiguration::enableCOG},
    {"enable_svif", &GPSConfiguration::enableSvsInFix},
    {"enable_hdop", &GPSConfiguration::enableHDOP},
    {"enable_ehpe", &GPSConfiguration::enableEHPE},
    {"enable_evpe", &GPSConfiguration::enableEVPE},
    {"enable_ete", &GPSConfiguration::enableETE},
    {"enable_ehve", &GPSConfiguration::enableEHVE},
};
constexpr std::size_t kGnssSwitchCount = std::size(kGnssSwitches);

// A number field, with the range its settings field holds (the on time's
// is the receiver's tracking period).
struct GnssNumber {
    const char* suffix;
    bool isSigned;
    // Used only for signed rows. Unsigned rows are checked against highest alone, so their lowest
    // has to stay 0.
    std::int64_t lowest;
    std::int64_t highest;
    // Values travel as 64-bit integers because that type holds the full range of both the signed
    // and the unsigned 32-bit fields.
    std::int64_t (*get)(const GPSConfiguration&);
    void (*set)(GPSConfiguration&, std::int64_t);
};

constexpr std::int64_t kGnssMostUnsigned = std::numeric_limits<std::uint32_t>::max();

// The setters cast without checking, so each range must fit the type of its field. The power mask
// stops at 255 for that reason, as 256 would be stored as 0.
const GnssNumber kGnssNumbers[] = {
    {"on_time", true, 200, 900, [](const GPSConfiguration& s) -> std::int64_t { return s.onTime; },
     [](GPSConfiguration& s, std::int64_t v) { s.onTime = static_cast<std::int32_t>(v); }},
    {"off_time", false, 0, kGnssMostUnsigned, [](const GPSConfiguration& s) -> std::int64_t { return s.maxOffTime; },
     [](GPSConfiguration& s, std::int64_t v) { s.maxOffTime = static_cast<std::uint32_t>(v); }},
    {"search_time", false, 0, kGnssMostUnsigned,
     [](const GPSConfiguration& s) -> std::int64_t { return s.maxSearchTime; },
     [](GPSConfiguration& s, std::int64_t v) { s.maxSearchTime = static_cast<std::uint32_t>(v); }},
    {"elevation_mask", true, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max(),
     [](const GPSConfiguration& s) -> std::int64_t { return s.elevationMask; },
     [](GPSConfiguration& s, std::int64_t v) { s.elevationMask = static_cast<std::int16_t>(v); }},
    {"power_mask", false, 0, std::numeric_limits<std::uint8_t>::max(),
     [](const GPSConfiguration& s) -> std::int64_t { return s.powerMask; },
     [](GPSConfiguration& s, std::int64_t v) { s.powerMask = static_cast<std::uint8_t>(v); }},
    {"push_to_fix_period", false, 0, kGnssMostUnsigned,
     [](const GPSConfiguration& s) -> std::int64_t { return s.pushToFixPeriod; },
     [](GPSConfiguration& s, std::int64_t v) { s.pushToFixPeriod = static_cast<std::uint32_t>(v); }},
};
constexpr std::size_t kGnssNumberCount = std::size(kGnssNumbers);

template <class Control>
Control* GnssControl(wxWindow& dialog, const char* suffix)
{
    // A missing window and one of the wrong class both come back as null.
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(kGnssPrefix + suffix)));
}

// Each array runs parallel to its table: the control at an index belongs to the row at that index.
// The windows are borrowed from the dialog.
struct GnssControls {
    wxCheckBox* switches[kGnssSwitchCount] = {};
    wxComboBox* numbers[kGnssNumberCount] = {};

    explicit GnssControls(wxWindow& dialog)
    {
        for (std::size_t index = 0; index < kGnssSwitchCount; ++index) {
            switches[index] = GnssControl<wxCheckBox>(dialog, kGnssSwitches[index].suffix);
        }
        for (std::size_t index = 0; index < kGnssNumberCount; ++index) {
            numbers[index] = GnssControl<wxComboBox>(dialog, kGnssNumbers[index].suffix);
        }
    }
    bool Complete() const
    {
        // One null in either array makes the page incomplete, so the loops that follow this check
        // can use the pointers untested.
        return std::find(std::begin(switches), std::end(switches), nullptr) == std::end(switches) &&
               std::find(std::begin(numbers), std::end(numbers), nullptr) == std::end(numbers);
    }
};

// A refused unsigned text returns before value is written. The signed and unsigned parsers differ
// in type, and this function brings both to the 64-bit form the setters take.
bool ReadGnssNumber(const GnssNumber& number, const wxString& text, std::int64_t& value)
{
    if (number.isSigned) {
        return other_axis_pages::ParseSignedWithin(text, number.lowest, number.highest, value);
    }
    std::uint64_t unsignedValue = 0;
    if (!other_axis_pages::ParseUnsignedWithin(text, static_cast<std::uint64_t>(number.highest), unsignedValue)) {
        return false;
    }
    value = static_cast<std::int64_t>(unsignedValue);
    return true;
}

}  // namespace

bool SensorConfigExpertDialog::UseGPSConfig(const tavorin::TavorinConfig& config)
{
    const GnssControls controls(*this);
    auto* title = GnssControl<wxStaticText>(*this, "title");
    auto* extPanel = GnssControl<wxPanel>(*this, "ext_panel");
    // The title and the panel are needed only for filling, so building does not ask for them.
    if (!controls.Complete() || title == nullptr || extPanel == nullptr) {
        ReportUnavailable("UseGPSConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_OTHER_AXIS, kGnssSensor, tavorin::AXIS_CONFIGURATION)) {
        return false;
    }
    // The cast gives null when the descriptor has no settings or holds those of another sensor
    // kind; the page is then left as it was.
    const auto settings =
        std::dynamic_pointer_cast<GPSConfiguration>(config.GetOtherAxisConfig(kGnssSensor).specificSensorSettings);
    if (!settings) {
        return false;
    }
    other_axis_pages::NameInTitle(*title, SensorIdToName(tavorin::CONFIG_OTHER_AXIS, kGnssSensor, settings->gpsType));
    for (std::size_t index = 0; index < kGnssSwitchCount; ++index) {
        controls.switches[index]->SetValue((*settings).*kGnssSwitches[index].field);
    }
    // The colours stay: a field refused by the last build stays red until a build accepts it.
    for (std::size_t index = 0; index < kGnssNumberCount; ++index) {
        // Widened to long long to match the %lld format on every platform.
        const auto shown = static_cast<long long>(kGnssNumbers[index].get(*settings));
        controls.numbers[index]->ChangeValue(wxString::Format("%lld", shown));
    }
    // The panel appears only once the settings were found and the fields filled. The result is
    // that of the sampling block, so false can also come back after the fields above have changed.
    extPanel->Show();
    return UseSamplerConfig(*settings, kGnssPrefix, settings->GetMaxRate());
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetGPSConfig(const unsigned int& nodeID)
{
    const GnssControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetGPSConfig");
        return nullptr;
    }
    const tavorin::OtherAxisConfig* descriptor = WorkingOtherAxis(nodeID, kGnssSensor);
    // Building needs settings already held for this node, as they are the base for everything the
    // page does not show.
    const auto held = descriptor != nullptr
                          ? std::dynamic_pointer_cast<GPSConfiguration>(descriptor->specificSensorSettings)
                          : nullptr;
    if (held == nullptr) {
        return nullptr;
    }
    // The edits go into a copy, so a refused build leaves the held settings untouched, and fields
    // without a control keep their values.
    auto settings = std::make_shared<GPSConfiguration>(*held);
    wxString message;
    bool invalid = false;
    // The loop does not stop at the first bad number, so each field gets its own mark in a single
    // pass.
    for (std::size_t index = 0; index < kGnssNumberCount; ++index) {
        std::int64_t value = 0;
        const bool accepted = ReadGnssNumber(kGnssNumbers[index], controls.numbers[index]->GetValue(), value);
        if (other_axis_pages::MarkField(*controls.numbers[index], accepted, kGnssInvalid, message)) {
            // Only accepted values reach the copy; after a refusal the copy is dropped further
            // down, so its mix of old and new values goes no further.
            kGnssNumbers[index].set(*settings, value);
        } else {
            invalid = true;
        }
    }
    for (std::size_t index = 0; index < kGnssSwitchCount; ++index) {
        (*settings).*kGnssSwitches[index].field = controls.switches[index]->GetValue();
    }
    // The copied descriptor still points to the held settings until the new ones are put in its
    // place below.
    auto copy = std::make_shared<tavorin::OtherAxisConfig>(*descriptor);
    // Read even when a number was refused, so that problems in the sampling block are gathered
    // into the same report.
    const bool sampled = GetSamplerConfig(*settings, nodeID, kGnssPrefix, message, settings->GetMaxRate(),
                                          tavorin::CONFIG_OTHER_AXIS, kGnssSensor, -1);
    if (!ReportPageBuild(message, invalid || !sampled)) {
        return nullptr;
    }
    // The new settings are attached only after the page was accepted, and to the copy, so the
    // working descriptor keeps its own.
    copy->specificSensorSettings = settings;
    return OtherAxisRecord(nodeID, copy);
}
