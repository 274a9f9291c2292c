// The expert dialog's accelerometer, compass and gyroscope pages in their
// fixed-length form: the records of older nodes (accelerometer, extended
// accelerometer, compass, gyroscope) with Q11 scales and 16-bit offsets,
// filled from the node's working configuration and read back into new
// records for sending.
#include <exception>
#include <memory>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/xrc/xmlres.h>

#include "data/config/AccelConfig.h"
#include "data/config/CompassConfig.h"
#include "data/config/ConfigChannel.h"
#include "data/config/GyroConfig.h"
#include "dll/DebugLog.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"
#include "wx/sensors/expert/SensorConfigExpertMotionFields.h"

namespace {

using expert_motion::kAccelPrefix;
using expert_motion::kCompassPrefix;
using expert_motion::kGyroPrefix;

// Red marks a value that blocks the record, orange a channel that was replaced while the record
// can still be built.
const wxColour kRecordRefused(255, 0, 0);
const wxColour kRecordReplaced(255, 128, 0);
constexpr unsigned kRecordOffsetBits = 16;
constexpr long kRecordLargestByte = 255;
constexpr long kRecordLargestDivider = 256;
constexpr long kRecordLargestWordSize = 32;
constexpr long kRecordWordStep = 8;
constexpr std::uint8_t kRecordLegacyChannel = 255;
// The range is selected and read back by these texts, so they have to equal the range lists'
// entries to the letter. In reading, a different text counts as not full scale.
const char* const kRecordFullScaleGyro = "2000";
const char* const kRecordFullScaleAccel = "6";
const char* const kRecordReducedScaleAccel = "2";

// Null for a missing window as well as for one of another class, so a single null test in the
// callers covers both.
template <class Control>
Control* MotionRecordControl(wxWindow& dialog, const wxString& name)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(name)));
}

// The extended accelerometer record's own fields, shown on the sampling
// sub-panel's ext controls.
struct ExtendedAccelFields {
    wxComboBox* instance;
    wxComboBox* valueMask;
    wxComboBox* wordSize;
    wxComboBox* channel;

    // The pointers are looked up once and belong to the dialog, not to this struct. Complete() has
    // to be true before they are used.
    explicit ExtendedAccelFields(wxWindow& dialog)
        : instance(MotionRecordControl<wxComboBox>(dialog, "sensor_settings_accel_ext_instance_mask")),
          valueMask(MotionRecordControl<wxComboBox>(dialog, "sensor_settings_accel_ext_value_mask")),
          wordSize(MotionRecordControl<wxComboBox>(dialog, "sensor_settings_accel_ext_word_size")),
          channel(MotionRecordControl<wxComboBox>(dialog, "sensor_settings_accel_ext_channel"))
    {
    }
    bool Complete() const
    {
        return instance != nullptr && valueMask != nullptr && wordSize != nullptr && channel != nullptr;
    }
};

// The whole text as a base-10 number within [lowest, highest] and a
// multiple of `step`, the field painted red or plain; a refused field adds
// `message`.
bool ReadMotionNumber(wxComboBox& field, long lowest, long highest, long& value, const char* message,
                      wxString& messages, long step = 1)
{
    // The tests run left to right, so range and step are checked only on text that parsed. With 1
    // to 32 and step 8, 16 passes and 12 is refused because 12 % 8 is 4. After a refusal `value`
    // may hold the refused number, so callers have to go by the result.
    const bool ok =
        field.GetValue().ToLong(&value, 10) && value >= lowest && value <= highest && value % step == 0;
    field.SetBackgroundColour(ok ? wxNullColour : kRecordRefused);
    if (!ok) {
        messages += message;
    }
    return ok;
}

wxString MotionUnsigned(unsigned value) { return wxString::Format("%u", value); }

// The node's working record of the kind, or null.
template <class Record>
const Record* WorkingMotionRecord(const tavorin::TavorinConfig* working, tavorin::ConfigType type,
                            const Record& (tavorin::TavorinConfig::*get)() const)
{
    // The kind is asked for before the getter runs, so the getter is not called for a record the
    // node lacks. The pointer leads into the working configuration and is good only as long as
    // that record stays in place.
    return working != nullptr && working->HasConfig(type) ? &(working->*get)() : nullptr;
}

}  // namespace

// ---- The scale/offset block ----

bool SensorConfigExpertDialog::UseInertialConfig(const tavorin::InertialConfig& config, const wxString& prefix)
{
    // Fills the part the three sensors share; the caller adds the lists of its own chip. False
    // comes from missing controls, before a field is changed, or from UseSamplingConfig, when the
    // block is filled already.
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 3);
    if (!fields.Complete()) {
        ReportUnavailable("UseInertialConfig");
        return false;
    }
    fields.adjustScaling->SetValue(config.adoptScale);
    fields.adjustOffset->SetValue(config.adoptOffset);
    // The record holds offsets as counts while the page shows physical units: with a factor of
    // 0.01, a count of 250 is shown as 2.5. ReadOffsets divides by the record's factor on the way
    // back.
    const double factor = config.GetRangeFactor();
    axis_fields::ShowValues(fields, {config.scaleX, config.scaleY, config.scaleZ},
                            {config.offsetX * factor, config.offsetY * factor, config.offsetZ * factor});
    Refresh();
    // Setting the boxes above sends no event, so without this call the fields would not be enabled
    // or disabled to match them.
    expert_motion::SyncAdjustBoxes(*this, fields, config.adoptOffset, config.adoptScale);
    return UseSamplingConfig(config, prefix, static_cast<unsigned>(config.GetMaxRate()));
}

bool SensorConfigExpertDialog::GetInertialConfig(tavorin::InertialConfig& record, const unsigned int& nodeID,
                                                 const wxString& prefix, wxString& messages, bool extended)
{
    const axis_fields::Fields fields = axis_fields::FindFields(*this, prefix, 3);
    if (!fields.Complete()) {
        ReportUnavailable("GetInertialConfig");
        return false;
    }
    // Both flags start cleared and are set only once their three values are read. An unticked box
    // therefore leaves its flag false and the record's values as they were, without looking at the
    // fields.
    record.adoptOffset = false;
    record.adoptScale = false;
    bool valid = true;
    if (fields.adjustScaling->GetValue()) {
        std::vector<float> scales;
        // The stored scale is held to the largest the Q11 field carries.
        if (axis_fields::ReadScales(fields, axis_fields::FixedRecordScale(), scales, messages)) {
            record.scaleX = scales[0];
            record.scaleY = scales[1];
            record.scaleZ = scales[2];
            record.adoptScale = true;
        } else {
            valid = false;
        }
        Refresh();
    }
    if (fields.adjustOffset->GetValue()) {
        std::vector<std::int32_t> counts;
        // The range factor comes from the record, which is why the accelerometer and compass
        // readers set the chip and range first. With 16 bits the counts lie between -32768 and
        // 32767, so the casts below lose nothing.
        if (expert_motion::ReadOffsets(fields, record.GetRangeFactor(), kRecordOffsetBits, counts, messages)) {
            record.offsetX = static_cast<std::int16_t>(counts[0]);
            record.offsetY = static_cast<std::int16_t>(counts[1]);
            record.offsetZ = static_cast<std::int16_t>(counts[2]);
            record.adoptOffset = true;
        } else {
            valid = false;
        }
        Refresh();
    }
    // Also after invalid fields, so that all messages show together.
    const bool sampled = GetSamplingConfig(record, nodeID, prefix, messages,
                                           static_cast<unsigned>(record.GetMaxRate()), extended, false);
    return sampled && valid;
}

// No text hides the bar, text with a finished record is a warning, and text without one is an
// error. GetAccelConfigExt reaches the warning when it swaps an occupied channel and everything
// else is valid. The held flag is set for the warning alone.
void SensorConfigExpertDialog::ShowMotionMessages(bool built, const wxString& messages)
{
    if (messages.empty()) {
        wxCommandEvent none;
        OnHideInfoBar(none);
    } else if (built) {
        ShowInfoBar(messages, wxICON_WARNING);
        m_infoBarHeldByPage = true;
    } else {
        ShowInfoBar(messages, wxICON_ERROR);
    }
}

// ---- Fills ----

bool SensorConfigExpertDialog::UseAccelConfig(const tavorin::TavorinConfig& config)
{
    auto* rate = MotionRecordControl<wxChoice>(*this, "sensor_settings_accel_rate");
    auto* range = MotionRecordControl<wxChoice>(*this, "sensor_settings_accel_range");
    auto* panel = MotionRecordControl<wxPanel>(*this, "sensor_settings_accel_ext_panel");
    auto* maskText = MotionRecordControl<wxStaticText>(*this, "sensor_settings_accel_ext_value_mask_text");
    const ExtendedAccelFields ext(*this);
    if (rate == nullptr || range == nullptr || panel == nullptr || maskText == nullptr || !ext.Complete()) {
        ReportUnavailable("UseAccelConfig");
        return false;
    }
    // A node that has both records is shown by the extended one. GetAccelConfig prefers it in the
    // same way when it builds an extended record.
    const bool extended = config.HasConfig(tavorin::CONFIG_ACCEL_EXT);
    if (!extended && !config.HasConfig(tavorin::CONFIG_ACCEL)) {
        return false;
    }
    // A reference to the part the extended record shares with the plain one, so that one path
    // fills both kinds. It leads into `config` and is not a copy.
    const tavorin::AccelConfig& record =
        extended ? static_cast<const tavorin::AccelConfig&>(config.GetAccelConfigExt()) : config.GetAccelConfig();
    // A false result does not stop the fill: the lists and the sub-panel are still set to this
    // record, and the caller learns of it at the end.
    const bool filled = UseInertialConfig(record, kAccelPrefix);
    if (extended) {
        const tavorin::AccelConfigExt& own = config.GetAccelConfigExt();
        ext.instance->ChangeValue(MotionUnsigned(own.instance));
        ext.valueMask->ChangeValue(MotionUnsigned(own.channelPositionMask));
        ext.wordSize->ChangeValue(MotionUnsigned(own.wordSize));
        ext.channel->ChangeValue(MotionUnsigned(own.samplingChannel));
        // The legacy channel is the accelerometer's own, not one to choose.
        ext.channel->Enable(own.samplingChannel != kRecordLegacyChannel);
        // Removes the red or orange an earlier GetAccelConfigExt may have left on the fields.
        for (wxComboBox* field : {ext.instance, ext.valueMask, ext.wordSize, ext.channel}) {
            field->SetBackgroundColour(wxNullColour);
        }
    }
    // The lists are loaded first because the selections below refer to their entries; in the other
    // order they would be made in the previous chip's lists.
    LoadAccelType(record.hardwareType);
    // The two chips use separate members of the record. LIS3LV02 holds its range as a flag,
    // selected by the text 6 or 2; LIS3DH holds a list index. An index beyond the list leaves
    // nothing selected.
    if (record.hardwareType == tavorin::ACCEL_TYPE_LIS3LV02) {
        range->SetStringSelection(record.hardwareScale0 ? kRecordFullScaleAccel : kRecordReducedScaleAccel);
        expert_motion::SelectIndex(*rate, record.hardwareRate0);
    } else if (record.hardwareType == tavorin::ACCEL_TYPE_LIS3DH) {
        expert_motion::SelectIndex(*range, record.hardwareScale1);
        expert_motion::SelectIndex(*rate, record.hardwareRate1);
    }
    panel->Show(extended);
    ext.valueMask->Show();
    maskText->Show();
    return filled;
}

bool SensorConfigExpertDialog::UseCompassConfig(const tavorin::TavorinConfig& config)
{
    auto* rate = MotionRecordControl<wxChoice>(*this, "sensor_settings_compass_rate");
    auto* range = MotionRecordControl<wxChoice>(*this, "sensor_settings_compass_range");
    auto* panel = MotionRecordControl<wxPanel>(*this, "sensor_settings_compass_ext_panel");
    if (rate == nullptr || range == nullptr || panel == nullptr) {
        ReportUnavailable("UseCompassConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_COMPASS)) {
        return false;
    }
    const tavorin::CompassConfig& record = config.GetCompassConfig();
    // The result is dropped; the call is made for its exception. UseInertialConfig asks for the
    // factor outside a try block, so an unknown chip has to be caught here, before the page is
    // changed.
    try {
        // A record of an unknown chip (possible from bytes) has no range factor.
        record.GetRangeFactor();
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"SensorConfig: UseCompassConfig " << wxString(error.what()).ToStdWstring());
        return false;
    }
    const bool filled = UseInertialConfig(record, kCompassPrefix);
    LoadCompassType(record.hardwareType);
    expert_motion::SelectIndex(*rate, record.hardwareRate);
    expert_motion::SelectIndex(*range, record.hardwareGain);
    panel->Hide();
    return filled;
}

bool SensorConfigExpertDialog::UseGyroConfig(const tavorin::TavorinConfig& config)
{
    auto* range = MotionRecordControl<wxChoice>(*this, "sensor_settings_gyro_range");
    auto* filter = MotionRecordControl<wxChoice>(*this, "sensor_settings_gyro_filter");
    auto* rate = MotionRecordControl<wxComboBox>(*this, "sensor_settings_gyro_rate");
    auto* panel = MotionRecordControl<wxPanel>(*this, "sensor_settings_gyro_ext_panel");
    if (range == nullptr || filter == nullptr || rate == nullptr || panel == nullptr) {
        ReportUnavailable("UseGyroConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_GYRO)) {
        return false;
    }
    const tavorin::GyroConfig& record = config.GetGyroConfig();
    const bool filled = UseInertialConfig(record, kGyroPrefix);
    LoadGyroType();
    // The chip has the one range: a record without full scale shows it too.
    if (record.fullscale) {
        range->SetStringSelection(kRecordFullScaleGyro);
    }
    // A divider of 256 is held as 0.
    const unsigned divider = record.rateDivider == 0 ? kRecordLargestDivider : record.rateDivider;
    rate->ChangeValue(MotionUnsigned(divider));
    rate->SetBackgroundColour(wxNullColour);
    expert_motion::SelectIndex(*filter, record.filter);
    panel->Hide();
    return filled;
}

// ---- Reading the page into a record ----

bool SensorConfigExpertDialog::GetAccelConfig(tavorin::AccelConfig& record, const unsigned int& nodeID,
                                              wxString& messages, bool extended)
{
    auto* rate = MotionRecordControl<wxChoice>(*this, "sensor_settings_accel_rate");
    auto* range = MotionRecordControl<wxChoice>(*this, "sensor_settings_accel_range");
    if (rate == nullptr || range == nullptr) {
        ReportUnavailable("GetAccelConfig");
        return false;
    }
    // The chip is not read from the page but from the node's working configuration. Without it
    // there is no telling which members of the record the chosen range and rate belong in.
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    const tavorin::AccelConfig* known = nullptr;
    if (extended) {
        known = WorkingMotionRecord(working, tavorin::CONFIG_ACCEL_EXT, &tavorin::TavorinConfig::GetAccelConfigExt);
    }
    if (known == nullptr) {
        known = WorkingMotionRecord(working, tavorin::CONFIG_ACCEL, &tavorin::TavorinConfig::GetAccelConfig);
    }
    if (known == nullptr) {
        messages += "Unable to determine the hardware type of the accelerometer.\nPlease request the accelerometer "
                    "configuration again.";
        return false;
    }
    record.hardwareType = known->hardwareType;
    if (record.hardwareType == tavorin::ACCEL_TYPE_LIS3LV02) {
        record.hardwareScale0 = range->GetStringSelection() == kRecordFullScaleAccel;
        record.hardwareRate0 = expert_motion::SelectionOr(*rate, 0);
    } else if (record.hardwareType == tavorin::ACCEL_TYPE_LIS3DH) {
        record.hardwareScale1 = expert_motion::SelectionOr(*range, 0);
        record.hardwareRate1 = expert_motion::SelectionOr(*rate, 0);
    }
    // Comes last because the offsets are converted with the range factor of the record prepared
    // above.
    return GetInertialConfig(record, nodeID, kAccelPrefix, messages, extended);
}

bool SensorConfigExpertDialog::GetCompassConfig(tavorin::CompassConfig& record, const unsigned int& nodeID,
                                                wxString& messages, bool extended)
{
    auto* rate = MotionRecordControl<wxChoice>(*this, "sensor_settings_compass_rate");
    auto* range = MotionRecordControl<wxChoice>(*this, "sensor_settings_compass_range");
    if (rate == nullptr || range == nullptr) {
        ReportUnavailable("GetCompassConfig");
        return false;
    }
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    const tavorin::CompassConfig* known =
        WorkingMotionRecord(working, tavorin::CONFIG_COMPASS, &tavorin::TavorinConfig::GetCompassConfig);
    if (known == nullptr) {
        messages += "Unable to determine the hardware type of the compass.\nPlease request the compass "
                    "configuration again.";
        return false;
    }
    record.hardwareType = known->hardwareType;
    record.hardwareRate = expert_motion::SelectionOr(*rate, 0);
    record.hardwareGain = expert_motion::SelectionOr(*range, 0);
    try {
        // A record of an unknown chip (possible from bytes) has no range factor.
        record.GetRangeFactor();
    } catch (const std::exception& error) {
        TAVORIN_LOG(0, L"SensorConfig: GetCompassConfig " << wxString(error.what()).ToStdWstring());
        return false;
    }
    return GetInertialConfig(record, nodeID, kCompassPrefix, messages, extended);
}

bool SensorConfigExpertDialog::GetGyroConfig(tavorin::GyroConfig& record, const unsigned int& nodeID,
                                             wxString& messages, bool extended)
{
    auto* range = MotionRecordControl<wxChoice>(*this, "sensor_settings_gyro_range");
    auto* filter = MotionRecordControl<wxChoice>(*this, "sensor_settings_gyro_filter");
    auto* rate = MotionRecordControl<wxComboBox>(*this, "sensor_settings_gyro_rate");
    if (range == nullptr || filter == nullptr || rate == nullptr) {
        ReportUnavailable("GetGyroConfig");
        return false;
    }
    // A failed read does not return at once, so that a bad divider is painted and reported in the
    // same pass.
    const bool read = GetInertialConfig(record, nodeID, kGyroPrefix, messages, extended);
    long divider = 0;
    const bool valid =
        ReadMotionNumber(*rate, 1, kRecordLargestDivider, divider, "Invalid gyroscope divider value.\n", messages);
    Refresh();
    if (!valid) {
        return false;
    }
    if (read) {
        // 256 is held as 0.
        record.rateDivider = static_cast<std::uint8_t>(divider);
        record.fullscale = range->GetStringSelection() == kRecordFullScaleGyro;
        const tavorin::GyroConfig* working = WorkingMotionRecord(
            sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID), tavorin::CONFIG_GYRO,
            &tavorin::TavorinConfig::GetGyroConfig);
        // With no entry selected the node's present filter is kept, or the new record's own value
        // if the node has none. This matters for a stored filter beyond the list, which
        // SelectIndex shows as no selection: reading the page back does not turn it into 0.
        record.filter = expert_motion::SelectionOr(*filter, working != nullptr ? working->filter : record.filter);
    }
    return read;
}

// ---- The records to send ----

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetAccelConfig(const unsigned int& nodeID)
{
    // The record is new, so a member that the reading does not set keeps its default. It is handed
    // out only after a full read by the four-argument overload; otherwise the caller gets null.
    auto record = std::make_shared<tavorin::AccelConfig>();
    wxString messages;
    const bool built = GetAccelConfig(*record, nodeID, messages, false);
    ShowMotionMessages(built, messages);
    return built ? record : nullptr;
}

// Follows the same course as the accelerometer: new record, page read, messages shown, null on
// failure.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetCompassConfig(const unsigned int& nodeID)
{
    auto record = std::make_shared<tavorin::CompassConfig>();
    wxString messages;
    const bool built = GetCompassConfig(*record, nodeID, messages, false);
    ShowMotionMessages(built, messages);
    return built ? record : nullptr;
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetGyroConfig(const unsigned int& nodeID)
{
    auto record = std::make_shared<tavorin::GyroConfig>();
    wxString messages;
    const bool built = GetGyroConfig(*record, nodeID, messages, false);
    ShowMotionMessages(built, messages);
    return built ? record : nullptr;
}

SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetAccelConfigExt(const unsigned int& nodeID)
{
    const ExtendedAccelFields ext(*this);
    if (!ext.Complete()) {
        ReportUnavailable("GetAccelConfigExt");
        return nullptr;
    }
    wxString messages;
    long instance = 0;
    long valueMask = 0;
    long wordSize = 0;
    long channel = 0;
    bool error = !ReadMotionNumber(*ext.instance, 0, kRecordLargestByte, instance, "Invalid instance mask!\n", messages);
    // From here on the read stands left of `error`, because || skips its right side once the left
    // is true: the other way round, the fields after a first bad one would be neither checked nor
    // painted.
    error = !ReadMotionNumber(*ext.valueMask, 0, kRecordLargestByte, valueMask, "Invalid value bitmask!\n", messages) ||
            error;
    // Whole bytes only.
    error = !ReadMotionNumber(*ext.wordSize, 1, kRecordLargestWordSize, wordSize, "Invalid word size!\n", messages,
                              kRecordWordStep) ||
            error;
    // Kept apart from `error` because a replacement is sought for a channel that was read, even if
    // another field was refused.
    const bool channelRead =
        ReadMotionNumber(*ext.channel, 0, kRecordLargestByte, channel, "Invalid channel value!\n", messages);
    error = !channelRead || error;
    std::uint8_t usedChannel = static_cast<std::uint8_t>(channel);
    // Without a working configuration there is no channel map to ask, but then GetAccelConfig
    // finds no hardware type either and no record is built.
    const tavorin::TavorinConfig* working = sensor_queries::FindNode(m_workingConfigs, CurrentPort(), nodeID);
    if (channelRead && working != nullptr) {
        // A channel this record holds already is its own to keep.
        const auto own = [](const tavorin::Channel& held) { return held.configType == tavorin::CONFIG_ACCEL_EXT; };
        // `usedChannel` goes in as typed and may come back changed. If 3 is taken and 4 comes
        // back, the message names both, the field turns orange and the record can still be built;
        // with no free channel it turns red and the record is refused.
        const bool free = axis_fields::ChooseSamplingChannel(working->GetChannelMap(), own, usedChannel);
        if (!free) {
            messages += wxString::Format("Channel %ld is in use:", channel) + " no free channel available!\n";
            ext.channel->SetBackgroundColour(kRecordRefused);
            error = true;
        } else if (usedChannel != channel) {
            messages += wxString::Format("Channel %ld is in use:", channel) +
                        wxString::Format(" using channel %ld.\n", static_cast<long>(usedChannel));
            ext.channel->SetBackgroundColour(kRecordReplaced);
        }
    }
    Refresh();
    auto record = std::make_shared<tavorin::AccelConfigExt>();
    // Runs even after an error above, so that the messages of the shared fields join those of the
    // extended ones.
    const bool read = GetAccelConfig(*record, nodeID, messages, true);
    const bool built = read && !error;
    ShowMotionMessages(built, messages);
    if (!built) {
        return nullptr;
    }
    // The ranges checked above, up to 255 and 32, make these casts exact. The channel stored is
    // the one chosen, which can differ from the text in the field.
    record->instance = static_cast<std::uint8_t>(instance);
    record->channelPositionMask = static_cast<std::uint8_t>(valueMask);
    record->wordSize = static_cast<std::uint8_t>(wordSize);
    record->samplingChannel = usedChannel;
    return record;
}
