// The expert dialog's legacy two-channel ADC page: which two analog inputs
// are sampled, each as analog or digital input, with scales and offsets the
// node adopts on request, and the page's sampling sub-panel.
#include <cstdint>
#include <limits>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/xrc/xmlres.h>

#include "data/config/ADCConfig.h"
#include "wx/sensors/SensorSettingsAxisFields.h"
#include "wx/sensors/expert/SensorConfigExpertDialog.h"

namespace {

const wxColour kAdcRefused(255, 0, 0);
// Control names are this prefix plus a suffix. The same prefix goes to the shared sampling
// functions, so they find this page's sub-panel and not another one.
const char kAdcPrefix[] = "sensor_settings_adc_";
constexpr unsigned kAdcMostRate = 10240;
// Scales travel as signed Q11 in 16 bits.
constexpr double kAdcScaleLimit = 16.0;

// Gives null both when the window does not exist and when it is of another type than asked for, so
// callers have to test the pointer before using it.
template <typename Control>
Control* AdcControl(wxWindow& dialog, const char* suffix)
{
    return dynamic_cast<Control*>(dialog.FindWindow(wxXmlResource::GetXRCID(wxString(kAdcPrefix) + suffix)));
}

// The page's controls, looked up anew for each load or build. The dialog keeps owning them; these
// are plain pointers, and Complete() has to be true before one is used.
struct AdcControls {
    wxChoice* firstChannel;
    wxChoice* secondChannel;
    wxCheckBox* firstGPIO;
    wxCheckBox* secondGPIO;
    wxCheckBox* adjustScaling;
    wxComboBox* firstScale;
    wxComboBox* secondScale;
    wxCheckBox* adjustOffset;
    wxComboBox* firstOffset;
    wxComboBox* secondOffset;

    explicit AdcControls(wxWindow& dialog)
        : firstChannel(AdcControl<wxChoice>(dialog, "first_channel")),
          secondChannel(AdcControl<wxChoice>(dialog, "second_channel")),
          firstGPIO(AdcControl<wxCheckBox>(dialog, "first_gpio")),
          secondGPIO(AdcControl<wxCheckBox>(dialog, "second_gpio")),
          adjustScaling(AdcControl<wxCheckBox>(dialog, "adjust_scaling")),
          firstScale(AdcControl<wxComboBox>(dialog, "first_scale")),
          secondScale(AdcControl<wxComboBox>(dialog, "second_scale")),
          adjustOffset(AdcControl<wxCheckBox>(dialog, "adjust_offset")),
          firstOffset(AdcControl<wxComboBox>(dialog, "first_offset")),
          secondOffset(AdcControl<wxComboBox>(dialog, "second_offset"))
    {
    }
    bool Complete() const
    {
        return firstChannel != nullptr && secondChannel != nullptr && firstGPIO != nullptr && secondGPIO != nullptr &&
               adjustScaling != nullptr && firstScale != nullptr && secondScale != nullptr &&
               adjustOffset != nullptr && firstOffset != nullptr && secondOffset != nullptr;
    }
};

// Red with its message when the text is no scale in ]-16, 16[.
bool ReadAdcScale(wxComboBox& field, float& scale, wxString& message)
{
    double value = 0;
    // Both limits are excluded. The largest signed 16-bit value in Q11 is 32767 / 2048, about
    // 15.9995, so 16 itself would not fit. A refused text leaves `scale` as the caller set it.
    if (!axis_fields::ParseNumber(field.GetValue(), value) || value <= -kAdcScaleLimit || value >= kAdcScaleLimit) {
        field.SetBackgroundColour(kAdcRefused);
        message += "Invalid ADC scale value!\n";
        return false;
    }
    field.SetBackgroundColour(wxNullColour);
    scale = static_cast<float>(value);
    return true;
}

// Red with its message when the whole text is no signed 16-bit integer.
bool ReadAdcOffset(wxComboBox& field, std::int16_t& offset, wxString& message)
{
    long value = 0;
    // ToLong accepts the text only as a whole, so "12a" is refused. The range is tested on the
    // long, before the cast, since narrowing first could turn 40000 into a valid-looking negative
    // number.
    if (!field.GetValue().ToLong(&value, 10) || value < std::numeric_limits<std::int16_t>::min() ||
        value > std::numeric_limits<std::int16_t>::max()) {
        field.SetBackgroundColour(kAdcRefused);
        message += "Invalid ADC offset value!\n";
        return false;
    }
    field.SetBackgroundColour(wxNullColour);
    offset = static_cast<std::int16_t>(value);
    return true;
}

// An unselected list counts as no channel.
tavorin::ADCChannel AdcChannelOf(int selection, int shift)
{
    // The shift is the channel that the list's first entry stands for: with shift 1, entry 2 is
    // channel 3.
    return selection == wxNOT_FOUND ? tavorin::ADC_CHANNEL_NONE
                                    : static_cast<tavorin::ADCChannel>(selection + shift);
}

void EnableAdcPair(wxWindow& first, wxWindow& second, bool enable)
{
    first.Enable(enable);
    second.Enable(enable);
}

}  // namespace

// Loads the page from a node's record. The controls are checked before the record, and the return
// value is that of the sampling sub-panel; the channels, scales and offsets are filled in whatever
// it says.
bool SensorConfigExpertDialog::UseADCConfig(const tavorin::TavorinConfig& config)
{
    const AdcControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("UseADCConfig");
        return false;
    }
    if (!config.HasConfig(tavorin::CONFIG_ADC)) {
        return false;
    }
    const tavorin::ADCConfig& record = config.GetADCConfig();
    const bool result = UseSamplingConfig(record, kAdcPrefix, kAdcMostRate);

    tavorin::ADCChannel first = tavorin::ADC_CHANNEL_NONE;
    tavorin::ADCChannel second = tavorin::ADC_CHANNEL_NONE;
    record.Get(first, second);
    // The lists end with "none", so a record with fewer than two inputs shows it.
    controls.firstChannel->SetSelection(static_cast<int>(first));
    // The second list has no entry for channel 0, so its index is the channel minus one: channel 3
    // selects entry 2. Channels below 1 select the first entry, as an index of -1 would select
    // nothing.
    controls.secondChannel->SetSelection(second < 1 ? 0 : static_cast<int>(second) - 1);

    controls.firstGPIO->SetValue(record.asGPIO1);
    controls.secondGPIO->SetValue(record.asGPIO2);
    controls.adjustScaling->SetValue(record.adoptScale);
    // ChangeValue sets the text without sending a text event, so loading a record does not look
    // like typing.
    controls.firstScale->ChangeValue(wxString::FromCDouble(record.scale1, 4));
    controls.secondScale->ChangeValue(wxString::FromCDouble(record.scale2, 4));
    controls.adjustOffset->SetValue(record.adoptOffset);
    controls.firstOffset->ChangeValue(wxString::Format("%d", static_cast<int>(record.offset1)));
    controls.secondOffset->ChangeValue(wxString::Format("%d", static_cast<int>(record.offset2)));

    // The fields follow this record, not the node shown before.
    wxCommandEvent scaling;
    // Setting a check box from code sends no event, so the handlers are called directly with the
    // integer that a click would carry.
    scaling.SetInt(record.adoptScale ? 1 : 0);
    OnCheckADCScale(scaling);
    wxCommandEvent offsets;
    offsets.SetInt(record.adoptOffset ? 1 : 0);
    OnCheckADCOffset(offsets);

    // Removes the red that a refused build may have left on the fields.
    for (wxWindow* field : {controls.firstScale, controls.secondScale, controls.firstOffset, controls.secondOffset}) {
        field->SetBackgroundColour(wxNullColour);
    }
    return result;
}

// Builds a new record from the page, or returns null when a field is refused. Scales, offsets and
// sampling settings are read before the first return for bad input, so that one message lists the
// faults of the whole page.
SensorConfigExpertDialog::BuiltConfig SensorConfigExpertDialog::GetADCConfig(unsigned int nodeID)
{
    const AdcControls controls(*this);
    if (!controls.Complete()) {
        ReportUnavailable("GetADCConfig");
        return nullptr;
    }
    wxString message;
    bool refused = false;

    // With the box unchecked the field texts are not read and the record carries 0 for both
    // scales; the offsets below work the same way.
    float scale1 = 0;
    float scale2 = 0;
    const bool adoptScale = controls.adjustScaling->GetValue();
    if (adoptScale) {
        // Both read, so that every bad field is marked and listed.
        const bool firstRead = ReadAdcScale(*controls.firstScale, scale1, message);
        const bool secondRead = ReadAdcScale(*controls.secondScale, scale2, message);
        refused = !firstRead || !secondRead;
    } else {
        controls.firstScale->SetBackgroundColour(wxNullColour);
        controls.secondScale->SetBackgroundColour(wxNullColour);
    }

    std::int16_t offset1 = 0;
    std::int16_t offset2 = 0;
    const bool adoptOffset = controls.adjustOffset->GetValue();
    if (adoptOffset) {
        const bool firstRead = ReadAdcOffset(*controls.firstOffset, offset1, message);
        const bool secondRead = ReadAdcOffset(*controls.secondOffset, offset2, message);
        // The earlier value of `refused` has to be kept here, or good offsets would cancel a
        // refused scale.
        refused = !firstRead || !secondRead || refused;
    } else {
        controls.firstOffset->SetBackgroundColour(wxNullColour);
        controls.secondOffset->SetBackgroundColour(wxNullColour);
    }

    auto record = std::make_shared<tavorin::ADCConfig>();
    const bool sampled = GetSamplingConfig(*record, nodeID, kAdcPrefix, message, kAdcMostRate, false, false);
    // Repaints the dialog so that the background colours changed above become visible, on refusal
    // as well as on success.
    Refresh();
    if (refused || !sampled) {
        ShowInfoBar(message, wxICON_ERROR);
        return nullptr;
    }
    // A message on a page that passed is a warning: it is shown, but the record is still returned.
    // With no message, a bar from an earlier attempt is hidden.
    if (!message.empty()) {
        ShowInfoBar(message, wxICON_WARNING);
        m_infoBarHeldByPage = true;
    } else {
        wxCommandEvent none;
        OnHideInfoBar(none);
    }

    record->asGPIO1 = controls.firstGPIO->GetValue();
    record->asGPIO2 = controls.secondGPIO->GetValue();
    record->adoptScale = adoptScale;
    record->scale1 = scale1;
    record->scale2 = scale2;
    record->adoptOffset = adoptOffset;
    record->offset1 = offset1;
    record->offset2 = offset2;
    // The shifts 0 and 1 undo the index mapping of UseADCConfig and must change together with it.
    record->Set(AdcChannelOf(controls.firstChannel->GetSelection(), 0),
                AdcChannelOf(controls.secondChannel->GetSelection(), 1));
    return record;
}

void SensorConfigExpertDialog::OnChoiceADCChannel(wxCommandEvent&)
{
    auto* first = AdcControl<wxChoice>(*this, "first_channel");
    auto* second = AdcControl<wxChoice>(*this, "second_channel");
    if (first == nullptr || second == nullptr) {
        ReportUnavailable("OnChoiceADCChannel");
        return;
    }
    // The second list starts one input later: equal indices keep the second above the first.
    const int chosen = first->GetSelection();
    // With the first list at entry 3 and the second at 1, the second moves to 3, which is channel
    // 4. An unselected second list reports -1 and is moved too. The index is held to the last
    // entry, because the second list can be the shorter one.
    if (chosen > second->GetSelection()) {
        const int last = static_cast<int>(second->GetCount()) - 1;
        second->SetSelection(chosen > last ? last : chosen);
    }
}

void SensorConfigExpertDialog::OnCheckADCScale(wxCommandEvent& event)
{
    auto* first = AdcControl<wxComboBox>(*this, "first_scale");
    auto* second = AdcControl<wxComboBox>(*this, "second_scale");
    if (first == nullptr || second == nullptr) {
        ReportUnavailable("OnCheckADCScale");
        return;
    }
    // The state comes from the event and not from the box, which lets UseADCConfig call this
    // handler with an event of its own.
    EnableAdcPair(*first, *second, event.GetInt() != 0);
}

void SensorConfigExpertDialog::OnCheckADCOffset(wxCommandEvent& event)
{
    auto* first = AdcControl<wxComboBox>(*this, "first_offset");
    auto* second = AdcControl<wxComboBox>(*this, "second_offset");
    if (first == nullptr || second == nullptr) {
        ReportUnavailable("OnCheckADCOffset");
        return;
    }
    EnableAdcPair(*first, *second, event.GetInt() != 0);
}
