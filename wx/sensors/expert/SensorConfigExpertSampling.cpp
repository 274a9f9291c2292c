// The sampling sub-panel every sensor page of the expert dialog carries:
// three flags and a rate box that shows rates but stores a modulus of the
// node's global rate, plus channel, instance-mask and word-size fields for
// the generic descriptors. The fixed-length and the generic read-back differ
// on purpose in arithmetic and texts, so each keeps its own function; they
// share only the steps where their rules agree.
#include <cmath>
#include <cstdint>
#include <memory>

#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ConfigChannel.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/DualAxisConfig.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/QuadAxisConfig.h"
#include "data/config/SamplerConfig.h"
#include "data/config/SamplingConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/TOFConfiguration.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/tracking/GraphSpec.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/frame/TavorinStudio.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace {

// Red means the text gave no usable value.
const wxColour kSamplingRefused(255, 0, 0);
// Orange means the input was accepted but another value than the one typed is used.
const wxColour kSamplingReplaced(255, 128, 0);
constexpr unsigned kSamplingMostListed = 10;
// Ends the search for list entries; a divisor above 50 is never offered, though its rate can still
// be typed.
constexpr unsigned kSamplingMostDivisors = 50;
constexpr unsigned kSamplingLowestListed = 10;
// Replaces the maximum when there is none or the settings ignore it. It is still a bound: the
// modulus is raised until the rate no longer exceeds 10240.
constexpr long kSamplingNoLimit = 10240;
// An absolute remainder, used by the generic read-back alone, below which a typed rate still
// counts as a divisor.
constexpr double kSamplingDivisorTolerance = 1e-4;
// The modulus of the fixed-length sampling part and of the generic block
// travels in 16 bits; the GNSS settings carry 32.
constexpr double kSamplingSixteenBits = 65535;
constexpr double kSamplingThirtyTwoBits = 4294967295.0;
// Sensor numbers of CONFIG_OTHER_AXIS; under another kind the same numbers mean other sensors.
constexpr unsigned kSamplingGNSSSensor = 2;
constexpr unsigned kSamplingTOFSensor = 10;
constexpr long kSamplingMostChannel = 255;

// The prefix selects the page, so the same suffixes serve every copy of the sub-panel. Null when
// the page lacks the control or has one of another class.
template <typename Control>
Control* SamplingControl(wxWindow& dialog, const wxString& prefix, const char* suffix)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(prefix + suffix)));
}

// The four controls every variant needs.
struct SamplingControls {
    // The dialog owns the controls. A default of null keeps Complete() false until the lookups
    // have succeeded.
    wxCheckBox* sampling = nullptr;
    wxCheckBox* transmit = nullptr;
    wxCheckBox* logging = nullptr;
    wxComboBox* rate = nullptr;

    SamplingControls(wxWindow& dialog, const wxString& prefix)
        : sampling(SamplingControl<wxCheckBox>(dialog, prefix, "enable_sampling")),
          transmit(SamplingControl<wxCheckBox>(dialog, prefix, "enable_transmit")),
          logging(SamplingControl<wxCheckBox>(dialog, prefix, "enable_logging")),
          rate(SamplingControl<wxComboBox>(dialog, prefix, "sampling_rate"))
    {
    }
    bool Complete() const { return sampling != nullptr && transmit != nullptr && logging != nullptr && rate != nullptr; }
};

// A 3-state box counts as on only when checked; undetermined is off.
bool SamplingBoxOn(const wxCheckBox& box) { return box.Is3State() ? box.Get3StateValue() == wxCHK_CHECKED : box.GetValue(); }

// Works on both record types because their flags carry the same names. It clears adoptMod, which
// the read-backs set again only when they store a modulus. The flags are thus written even if a
// later field is refused.
template <typename Flags>
void ReadSamplingFlags(const SamplingControls& controls, Flags& record)
{
    record.enableSampling = SamplingBoxOn(*controls.sampling);
    record.enableTransmit = SamplingBoxOn(*controls.transmit);
    record.enableLogging = SamplingBoxOn(*controls.logging);
    record.adoptMod = false;
}

template <typename Flags>
void ShowSamplingFlags(const SamplingControls& controls, const Flags& record)
{
    controls.sampling->SetValue(record.enableSampling);
    controls.transmit->SetValue(record.enableTransmit);
    controls.logging->SetValue(record.enableLogging);
}

// The whole-number divisor rates of the global rate, from the top down, at
// least 10 Hz, at most `maxRate` (0: the global rate) and ten at most; the
// box shows the global rate over the modulus (a modulus of 0 as 1).
void FillSamplingRateList(wxComboBox& box, unsigned globalRate, unsigned maxRate, std::uint32_t mod)
{
    const unsigned top = maxRate == 0 ? globalRate : maxRate;
    box.Clear();
    for (unsigned divisor = 1; divisor <= kSamplingMostDivisors; ++divisor) {
        // The whole-number rate never rises with the divisor, so once it is below the lowest entry
        // no later one can fit and the loop may stop.
        if (box.GetCount() > kSamplingMostListed - 1 || globalRate / divisor < kSamplingLowestListed) {
            break;
        }
        // Rates above the top are skipped without ending the loop, because lower ones follow.
        if (globalRate % divisor == 0 && globalRate / divisor <= top) {
            box.Append(TrimDouble(static_cast<double>(globalRate / divisor)));
        }
    }
    // Set after the list was cleared and filled. The rate shown need not be in the list: 200 Hz
    // over modulus 3 shows a fraction no entry has.
    box.ChangeValue(TrimDouble(static_cast<double>(globalRate) / (mod == 0 ? 1 : mod)));
    box.SetBackgroundColour(wxNullColour);
}

// The node's global rate for the read-backs; -1 when unknown.
long SamplingGlobalRateOf(const tavorin::TavorinConfig* working)
{
    // Having -1 for unknown spares the callers a second result; they treat 0 the same way, as both
    // fail the test for a positive rate.
    if (working == nullptr || !working->HasConfig(tavorin::CONFIG_GLOBAL_SAMPLING)) {
        return -1;
    }
    return working->GetGlobalSamplingConfig().freq;
}

// The typed rate and the limit it is held to; what both read-backs do
// before their arithmetic parts ways.
struct SamplingTypedRate {
    double rate = 0;   // as typed
    double used = 0;   // held to the limit
    long limit = 0;    // the smaller of the global rate and the maximum
    long maximum = 0;  // the maximum the modulus is raised for
};

// Returns true with all of typed filled in, or false with typed untouched and the reason appended
// to message.
bool ReadSamplingTypedRate(wxComboBox& box, long globalRate, unsigned maxRate, bool ignoreMaxRate, SamplingTypedRate& typed,
                   wxString& message)
{
    double rate = 0;
    // ToCDouble expects a decimal point whatever the user's locale. Writing the test as !(rate >
    // 0) also turns away a NaN, for which every comparison is false.
    if (!box.GetValue().ToCDouble(&rate) || !(rate > 0)) {
        box.SetBackgroundColour(kSamplingRefused);
        message += "Invalid sampling rate!\n";
        // Both problems are reported together, so the user does not meet the second one only after
        // correcting the first.
        if (globalRate <= 0) {
            message += "Unable to determine the global sampling rate!\n";
        }
        return false;
    }
    // The text itself is valid, so the mark goes before the global rate is looked at.
    box.SetBackgroundColour(wxNullColour);
    if (globalRate <= 0) {
        message += "Unable to determine the global sampling rate!\n";
        return false;
    }
    typed.rate = rate;
    typed.maximum = (ignoreMaxRate || maxRate == 0) ? kSamplingNoLimit : static_cast<long>(maxRate);
    // With a global rate of 200 and a maximum of 100, typing 150 gives limit 100 and used 100, and
    // the box turns orange.
    typed.limit = std::min(globalRate, typed.maximum);
    typed.used = rate > static_cast<double>(typed.limit) ? static_cast<double>(typed.limit) : rate;
    if (rate > static_cast<double>(typed.limit)) {
        box.SetBackgroundColour(kSamplingReplaced);
    }
    return true;
}

// A modulus the record cannot carry is refused before anything is stored.
// The page shows a divisor's rate with a limited number of decimals (200 Hz
// over 3 as "66.66666667"): read back, such a rate stands for that divisor,
// not for the one below it, so that an untouched page sends what it showed.
double SamplingQuotient(std::int64_t globalRate, double rate)
{
    const double quotient = static_cast<double>(globalRate) / rate;
    // 200 / 66.66666667 is about 2.99999999985. It lies within 3e-9 of 3 and becomes 3, where
    // plain truncation would give 2. Quotients further from a whole number are returned unrounded.
    const double whole = std::round(quotient);
    return whole >= 1 && std::fabs(quotient - whole) <= whole * 1e-9 ? whole : quotient;
}

// True means refused, the reverse of the functions that read a field.
bool RefuseSamplingModulus(wxComboBox& box, double modulus, double largest, wxString& message)
{
    // Compared as a double, before any cast: converting a double that the integer type cannot hold
    // is undefined behaviour.
    if (modulus <= largest) {
        return false;
    }
    box.SetBackgroundColour(kSamplingRefused);
    message += "Invalid sampling rate!\n";
    return true;
}

// Null both when the node has no such record and when the stored one is not a SamplingConfig.
std::shared_ptr<tavorin::SamplingConfig> FixedSamplingRecord(const tavorin::TavorinConfig& working, tavorin::ConfigType type)
{
    return working.HasConfig(type) ? std::dynamic_pointer_cast<tavorin::SamplingConfig>(working.GetConfig(type))
                                   : nullptr;
}

// The modulus the node runs the fixed-length record of the page at; 1 without it.
std::uint32_t CurrentFixedModulus(const tavorin::TavorinConfig* working, const wxString& prefix, bool isExtended)
{
    if (working == nullptr) {
        return 1;
    }
    // The page's prefix names the record. The two accelerometer records share one word, so
    // isExtended has to choose between them.
    const struct {
        const char* word;
        tavorin::ConfigType type;
    } kModulusRecords[] = {
        {"_accel_", isExtended ? tavorin::CONFIG_ACCEL_EXT : tavorin::CONFIG_ACCEL},
        {"_gyro_", tavorin::CONFIG_GYRO},
        {"_compass_", tavorin::CONFIG_COMPASS},
        {"_adc_", tavorin::CONFIG_ADC},
        {"_ima_", tavorin::CONFIG_IMA},
    };
    for (const auto& row : kModulusRecords) {
        if (prefix.Contains(row.word)) {
            // A missing record does not end the search; the loop runs on and the function falls
            // back to 1.
            if (const auto record = FixedSamplingRecord(*working, row.type)) {
                return record->mod;
            }
        }
    }
    return 1;
}

// The modulus the node runs the page's descriptor at; 1 without it.
std::uint32_t CurrentGenericModulus(const tavorin::TavorinConfig* working, tavorin::ConfigType type, unsigned sensor,
                                    int instance)
{
    if (working == nullptr || !working->HasConfig(type, static_cast<int>(sensor))) {
        return 1;
    }
    // The getters can throw, and a missing instance must not keep the page from being read.
    try {
        switch (type) {
        case tavorin::CONFIG_TRIPLE_AXIS:
            return working->GetTripleAxisConfig(sensor).mod;
        case tavorin::CONFIG_SINGLE_AXIS:
            return working->GetSingleAxisConfig(sensor, instance).mod;
        case tavorin::CONFIG_QUAD_AXIS:
            return working->GetQuadAxisConfig(sensor).mod;
        case tavorin::CONFIG_DUAL_AXIS:
            return working->GetDualAxisConfig(sensor).mod;
        case tavorin::CONFIG_OTHER_AXIS:
            // Records of this kind differ by sensor, so each known one needs its own way to the
            // modulus; any other sensor counts as 1.
            if (sensor == kSamplingGNSSSensor) {
                const tavorin::GPSConfiguration* gnss = sensor_queries::GNSSSettings(*working);
                return gnss != nullptr ? gnss->mod : 1;
            }
            if (sensor == kSamplingTOFSensor) {
                tavorin::TOFConfiguration tof;
                return sensor_queries::CopyTOFSettings(*working, tof) ? tof.mod : 1;
            }
            return 1;
        default:
            return 1;
        }
    } catch (const std::exception&) {
        // No descriptor of that instance: the node runs none at another modulus.
        return 1;
    }
}

// "00000101" for 0x05, bit 7 first.
wxString SamplingMaskText(std::uint8_t mask)
{
    wxString text;
    for (int bit = 7; bit >= 0; --bit) {
        text += ((mask >> bit) & 1U) != 0 ? '1' : '0';
    }
    return text;
}

// Reverses SamplingMaskText: exactly eight characters, each 0 or 1, bit 7 first. On failure mask
// keeps its old value.
bool ParseSamplingMask(const wxString& text, std::uint8_t& mask)
{
    if (text.length() != 8) {
        return false;
    }
    unsigned value = 0;
    for (const wxUniChar character : text) {
        if (character != '0' && character != '1') {
            return false;
        }
        // Each character pushes the earlier ones up one bit, so "00000101" ends as 5.
        value = (value << 1U) | (character == '1' ? 1U : 0U);
    }
    mask = static_cast<std::uint8_t>(value);
    return true;
}

}  // namespace

// Shows a fixed-length record. The flags are set first and stay set even when the function then
// returns false for want of a node or its global rate.
bool SensorConfigExpertDialog::UseSamplingConfig(const tavorin::SamplingConfig& config, const wxString& prefix,
                                                 unsigned int maxRate)
{
    const SamplingControls controls(*this, prefix);
    if (!controls.Complete()) {
        ReportUnavailable("UseSamplingConfig");
        return false;
    }
    ShowSamplingFlags(controls, config);
    unsigned node = kAllNodes;
    if (!GetDestID(node)) {
        return false;
    }
    const unsigned globalRate = GetGlobalSamplingRate(CurrentPort(), node);
    // Without a global rate a modulus cannot be shown as a rate, so the rate box is left as it
    // was.
    if (globalRate == 0) {
        return false;
    }
    FillSamplingRateList(*controls.rate, globalRate, maxRate, config.mod);
    Refresh();
    return true;
}

// The counterpart for generic descriptors. The channel box is required; mask, word size and panel
// are filled or shown where the page has them.
bool SensorConfigExpertDialog::UseSamplerConfig(const tavorin::SamplerConfig& config, const wxString& prefix,
                                                unsigned int maxRate)
{
    const SamplingControls controls(*this, prefix);
    auto* channel = SamplingControl<wxComboBox>(*this, prefix, "ext_channel");
    if (!controls.Complete() || channel == nullptr) {
        ReportUnavailable("UseSamplerConfig");
        return false;
    }
    ShowSamplingFlags(controls, config);
    unsigned node = kAllNodes;
    if (!GetDestID(node)) {
        return false;
    }
    const unsigned globalRate = GetGlobalSamplingRate(CurrentPort(), node);
    if (globalRate == 0) {
        // Leaves before the channel, mask and word size are filled, so after false these may still
        // show an earlier descriptor.
        return false;
    }
    FillSamplingRateList(*controls.rate, globalRate, maxRate, config.mod);
    if (auto* mask = SamplingControl<wxComboBox>(*this, prefix, "ext_instance_mask")) {
        mask->ChangeValue(SamplingMaskText(config.instanceMask));
        mask->SetBackgroundColour(wxNullColour);
    }
    if (auto* wordSize = SamplingControl<wxComboBox>(*this, prefix, "ext_word_size")) {
        wordSize->ChangeValue(wxString::Format("%u", static_cast<unsigned>(config.wordSize)));
        wordSize->SetBackgroundColour(wxNullColour);
    }
    channel->ChangeValue(wxString::Format("%u", static_cast<unsigned>(config.samplingChannel)));
    channel->SetBackgroundColour(wxNullColour);
    if (auto* panel = SamplingControl<wxPanel>(*this, prefix, "ext_panel")) {
        panel->Show();
    }
    // The page has these controls but this function fills none of them, so they are hidden.
    for (const char* suffix : {"ext_value_mask", "ext_value_mask_text"}) {
        if (auto* hidden = SamplingControl<wxWindow>(*this, prefix, suffix)) {
            hidden->Hide();
        }
    }
    Refresh();
    return true;
}

// Reads the page into a fixed-length record. True means the record may be used, and adoptMod then
// tells whether its mod was set here. False leaves the flags written and mod unchanged.
bool SensorConfigExpertDialog::GetSamplingConfig(tavorin::SamplingConfig& config, const unsigned int& nodeID,
                                                 const wxString& prefix, wxString& message, unsigned int maxRate,
                                                 bool isExtended, bool alwaysAdopt)
{
    const SamplingControls controls(*this, prefix);
    if (!controls.Complete()) {
        ReportUnavailable("GetSamplingConfig");
        return false;
    }
    ReadSamplingFlags(controls, config);
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    const std::int64_t globalRate = SamplingGlobalRateOf(working);
    const std::uint32_t currentMod = CurrentFixedModulus(working, prefix, isExtended);

    SamplingTypedRate typed;
    const bool read =
        ReadSamplingTypedRate(*controls.rate, globalRate, maxRate, m_mainFrame->GetConfig().ignoreMaxRate, typed, message);
    // Comes before the test of read, so that a field marked as refused is repaints-ready as well.
    Refresh();
    if (!read) {
        return false;
    }
    const auto tooLarge = [&typed](std::int64_t used) {
        return wxString::Format("Sampling rate is to large (maximum is %ld)! Using: %ld.\n",
                                static_cast<long>(typed.limit), static_cast<long>(used));
    };
    if (typed.rate > static_cast<double>(typed.limit)) {
        message += tooLarge(typed.limit);
    }
    // Uses the limited rate, which is above 0 and at most the global rate. The quotient is
    // therefore at least 1, and the divisions by mod below cannot hit 0.
    const double quotient = SamplingQuotient(globalRate, typed.used);
    if (RefuseSamplingModulus(*controls.rate, std::trunc(quotient), kSamplingSixteenBits, message)) {
        return false;
    }
    auto mod = static_cast<std::int64_t>(quotient);
    // Truncation can land above the maximum: 200 Hz with a maximum of 60 gives 3.33, so 3, which
    // would run at 66. Raising it to 4 gives 50.
    while (globalRate / mod > typed.maximum) {
        ++mod;
    }
    // Checked a second time because the loop may have carried the modulus past 16 bits.
    if (RefuseSamplingModulus(*controls.rate, static_cast<double>(mod), kSamplingSixteenBits, message)) {
        return false;
    }
    const std::int64_t used = globalRate / mod;
    // The full global rate at the modulus the node already runs needs no change, so adoptMod stays
    // false unless the caller insists. Any lower rate is stored even if the node has it.
    if (typed.used == static_cast<double>(globalRate) && mod == currentMod && !alwaysAdopt) {
        return true;
    }
    if (typed.rate > static_cast<double>(typed.limit)) {
        if (quotient != static_cast<double>(mod)) {
            // Replaces the text, because the line added earlier named the limit as the rate in
            // use. Typing 80 with a maximum of 60 at 200 Hz really runs at 50.
            message = tooLarge(used);
        }
    } else if (std::fmod(static_cast<double>(globalRate), typed.used) == 0) {
        controls.rate->SetBackgroundColour(wxNullColour);
    } else {
        controls.rate->SetBackgroundColour(kSamplingReplaced);
        message += wxString::Format("Sampling rate is not a divisor of the global sampling rate! Using: %ld.\n",
                                    static_cast<long>(used));
    }
    // The check against kSamplingSixteenBits guarantees that the cast loses nothing.
    config.mod = static_cast<std::uint16_t>(mod);
    config.adoptMod = true;
    return true;
}

// Reads the page into a generic descriptor: first the rate, then mask, word size and channel.
// After false the flags and the modulus may already be written, but the last three fields are not.
bool SensorConfigExpertDialog::GetSamplerConfig(tavorin::SamplerConfig& config, const unsigned int& nodeID,
                                                const wxString& prefix, wxString& message, unsigned int maxRate,
                                                const tavorin::ConfigType& configType, unsigned int sensorID,
                                                int instance)
{
    const SamplingControls controls(*this, prefix);
    auto* channelBox = SamplingControl<wxComboBox>(*this, prefix, "ext_channel");
    if (!controls.Complete() || channelBox == nullptr) {
        ReportUnavailable("GetSamplerConfig");
        return false;
    }
    ReadSamplingFlags(controls, config);
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    const long signedGlobal = SamplingGlobalRateOf(working);
    const std::uint32_t currentMod = CurrentGenericModulus(working, configType, sensorID, instance);

    SamplingTypedRate typed;
    const bool read =
        ReadSamplingTypedRate(*controls.rate, signedGlobal, maxRate, m_mainFrame->GetConfig().ignoreMaxRate, typed, message);
    Refresh();
    if (!read) {
        return false;
    }
    if (typed.rate > static_cast<double>(typed.limit)) {
        message += wxString::Format("Sampling rate is to large (maximum is %ld)! Using: %s.\n", typed.limit,
                                    TrimDouble(typed.used));
    }
    // An unknown rate of -1 has made the step above fail, so the value is positive here and the
    // cast to unsigned keeps it.
    const auto globalRate = static_cast<std::uint32_t>(signedGlobal);
    const double quotient = SamplingQuotient(globalRate, typed.used);
    const bool gnss = configType == tavorin::CONFIG_OTHER_AXIS && sensorID == kSamplingGNSSSensor;
    // The same page code serves both widths, so the bound has to follow the descriptor and not the
    // page.
    const double largest = gnss ? kSamplingThirtyTwoBits : kSamplingSixteenBits;
    if (RefuseSamplingModulus(*controls.rate, std::trunc(quotient), largest, message)) {
        return false;
    }
    auto mod = static_cast<std::uint32_t>(quotient);
    while (globalRate / mod > static_cast<std::uint32_t>(typed.maximum)) {
        ++mod;
    }
    if (RefuseSamplingModulus(*controls.rate, static_cast<double>(mod), largest, message)) {
        return false;
    }
    // Real division, unlike the fixed-length read-back: 200 Hz over 3 is reported with its
    // decimals instead of as 66.
    const wxString used = TrimDouble(static_cast<double>(globalRate) / mod);
    // Skips storing an unchanged full rate but does not return, since the remaining fields still
    // have to be read.
    if (!(typed.used == static_cast<double>(globalRate) && mod == currentMod)) {
        if (typed.rate > static_cast<double>(typed.limit)) {
            if (static_cast<std::uint16_t>(static_cast<std::uint32_t>(quotient)) != mod) {
                message = wxString::Format("Sampling rate is to large (maximum is %ld)! Using: %s.\n", typed.limit,
                                           used);
            }
        } else if (std::fmod(static_cast<double>(globalRate), typed.used) == 0 ||
                   std::fabs(std::remainder(static_cast<double>(globalRate), typed.used)) <= kSamplingDivisorTolerance) {
            // The remainder is measured to the nearest multiple. 66.66666667 into 200 leaves about
            // -0.00000001 and passes, whereas fmod would leave nearly a whole 66.67.
            controls.rate->SetBackgroundColour(wxNullColour);
        } else {
            controls.rate->SetBackgroundColour(kSamplingReplaced);
            message += "Sampling rate is not a divisor of the global sampling rate! Using: " + used + ".\n";
        }
        config.mod = mod;
        config.adoptMod = true;
    }

    // Set instead of returning at once, so that a bad mask and a bad word size are reported in the
    // same pass.
    bool failed = false;
    // Starts from the record's own value, which is what is kept when the page has no mask box.
    std::uint8_t instanceMask = config.instanceMask;
    if (auto* maskBox = SamplingControl<wxComboBox>(*this, prefix, "ext_instance_mask")) {
        if (ParseSamplingMask(maskBox->GetValue(), instanceMask)) {
            maskBox->SetBackgroundColour(wxNullColour);
        } else {
            maskBox->SetBackgroundColour(kSamplingRefused);
            message += "Invalid instance mask!\n";
            failed = true;
        }
    }
    std::uint8_t wordSize = config.wordSize;
    auto* wordSizeBox = SamplingControl<wxComboBox>(*this, prefix, "ext_word_size");
    // A hidden box is not read, so its text can neither change the record nor block it.
    if (wordSizeBox != nullptr && wordSizeBox->IsShown()) {
        long bits = 0;
        // Leaves 8, 16, 24 and 32.
        if (wordSizeBox->GetValue().ToLong(&bits) && bits >= 1 && bits <= 32 && bits % 8 == 0) {
            wordSizeBox->SetBackgroundColour(wxNullColour);
            wordSize = static_cast<std::uint8_t>(bits);
        } else {
            wordSizeBox->SetBackgroundColour(kSamplingRefused);
            message += "Invalid word size!\n";
            failed = true;
        }
    }
    long channel = 0;
    // Returns at once, because the search for conflicts below needs a valid number. Messages
    // gathered so far are kept.
    if (!channelBox->GetValue().ToLong(&channel) || channel < 0 || channel > kSamplingMostChannel) {
        channelBox->SetBackgroundColour(kSamplingRefused);
        message += "Invalid channel value!\n";
        Refresh();
        return false;
    }
    channelBox->SetBackgroundColour(wxNullColour);
    if (working != nullptr) {
        const std::map<unsigned, tavorin::Channel> channels = working->GetChannelMap();
        // A channel held by this same descriptor is its own to keep.
        const auto takenByOther = [&](long number) {
            // Held by another means a different kind or a different sensor; the instance is not
            // compared.
            const auto held = channels.find(static_cast<unsigned>(number));
            return held != channels.end() &&
                   (held->second.configType != configType || held->second.sensorID != sensorID);
        };
        if (takenByOther(channel)) {
            message += wxString::Format("Channel %ld is in use:", channel);
            long free = 0;
            // Finds the lowest number that is free or already this descriptor's own. If 0, 1 and 2
            // belong to others, asking for 2 gives 3. Ending at 256 means that nothing is left.
            while (free <= kSamplingMostChannel && takenByOther(free)) {
                ++free;
            }
            if (free <= kSamplingMostChannel) {
                message += wxString::Format(" using channel %ld.\n", free);
                channel = free;
                // The box keeps the typed number; the colour and the message tell that another one
                // is stored.
                channelBox->SetBackgroundColour(kSamplingReplaced);
            } else {
                message += " no free channel available!\n";
                channelBox->SetBackgroundColour(kSamplingRefused);
                failed = true;
            }
        }
    }
    Refresh();
    // Tested after the channel, so its message and colour are there too when an earlier field
    // failed.
    if (failed) {
        return false;
    }
    // Stored together at the end, so a refused field never leaves the record with a new mask
    // beside an old channel.
    config.instanceMask = instanceMask;
    config.wordSize = wordSize;
    config.samplingChannel = static_cast<std::uint8_t>(channel);
    return true;
}
