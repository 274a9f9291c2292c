/*
 * Moves values between the dialog's controls and the IO descriptors on behalf of the mode pages. A
 * page looks up one side's controls by name prefix, confirms that they are complete, then fills
 * them from a received descriptor or reads them back into a new one. Capability flags decide which
 * controls are usable and which output ranges are listed. Reading does not stop at a bad
 * threshold: the field turns red and a line is added to the caller's error text. Output ranges are
 * texts in volts, while the descriptors hold millivolts.
 */
#include "wx/devices/IOConfigPageKit.h"

#include <cmath>
#include <limits>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/window.h>

#include "data/config/IOConfiguration.h"

namespace ioconfig {

const wxString kModePages[5] = {"Disabled", "Analog", "Trigger", "Sync", "Capabilities"};
const wxString kTriggerInputTypes[2] = {"Edge", "Level"};
const wxString kTriggerOutputTypes[3] = {"Pulse", "Level", "Toggle"};
// The order is tied to the flag arrays in OutputRanges, which pair with these lists by position.
// The spelling must match what RangeText produces, or a received range would be listed a second
// time.
const std::vector<wxString> kPlainRanges = {"0.0 - 3.3", "0.0 - 5.0", "0.0 - 6.6", "0.0 - 10.0", "-10.0 - 10.0"};
const std::vector<wxString> kFiftyOhmRanges = {"0.0 - 3.3", "0.0 - 5.0", "-5.0 - 5.0"};
const wxString kNotSupported = "This mode is not supported.";

// An incapable control disappears for ordinary users, while an expert still sees it greyed out
// with its value.
void Gate(wxWindow* control, bool capable, bool expert)
{
    Reveal(control, capable, capable, expert);
}

void Reveal(wxWindow* control, bool enabled, bool offered, bool expert)
{
    control->Enable(enabled);
    control->Show(offered || expert);
}

bool OffersPlainOutput(const tavorin::IOCapabilityDescriptor& capability)
{
    return capability.capOutput3v3 || capability.capOutput5v || capability.capOutput6v6 || capability.capOutput10v ||
           capability.capOutputNeg10v;
}

bool OffersFiftyOhmOutput(const tavorin::IOCapabilityDescriptor& capability)
{
    return capability.capOutput3v350imp || capability.capOutput5v50imp || capability.capOutputNeg5v50imp;
}

// The prefix picks the side and the endings are the same for each, so controls in the dialog
// resource must keep these names. A failed lookup shows up in Complete.
InputControls::InputControls(const wxWindow* dialog, const wxString& prefix)
    : invert(Find<wxCheckBox>(dialog, prefix + "invert_polarity")),
      fiftyOhm(Find<wxCheckBox>(dialog, prefix + "50ohm_imp")),
      lowEnable(Find<wxCheckBox>(dialog, prefix + "lowthreshold_enable")),
      low(Find<wxComboBox>(dialog, prefix + "lowthreshold")),
      highEnable(Find<wxCheckBox>(dialog, prefix + "highthreshold_enable")),
      high(Find<wxComboBox>(dialog, prefix + "highthreshold"))
{
}

// Must be true before ShowInput or ReadInput is called, as both use the pointers unchecked.
bool InputControls::Complete() const
{
    return AllFound(invert, fiftyOhm, lowEnable, low, highEnable, high);
}

OutputControls::OutputControls(const wxWindow* dialog, const wxString& prefix)
    : invert(Find<wxCheckBox>(dialog, prefix + "invert_polarity")),
      fiftyOhm(Find<wxCheckBox>(dialog, prefix + "50ohm_imp")),
      voltage(Find<wxChoice>(dialog, prefix + "voltage"))
{
}

bool OutputControls::Complete() const
{
    return AllFound(invert, fiftyOhm, voltage);
}

// Values are set on disabled and hidden controls too. ReadInput reads those controls regardless,
// so a received setting the user cannot see is sent back unchanged rather than lost.
void ShowInput(const InputControls& controls, const tavorin::IOModeDescriptorInput& input,
               const tavorin::IOCapabilityDescriptor& capability, bool expert)
{
    Gate(controls.invert, capability.capInputPolarityInverse, expert);
    controls.invert->SetValue(input.invertPolarity);
    Gate(controls.fiftyOhm, capability.capInput50imp, expert);
    controls.fiftyOhm->SetValue(input.enable50OhmImp);
    Gate(controls.lowEnable, capability.capInputLowThreshold, expert);
    controls.lowEnable->SetValue(input.setLowLevelThreshold);
    Gate(controls.highEnable, capability.capInputHighThreshold, expert);
    controls.highEnable->SetValue(input.setHighLevelThreshold);
    ShowValue(controls.low, wxString::Format("%d", input.lowLevelThreshold));
    Gate(controls.low, capability.capInputLowThreshold, expert);
    ShowValue(controls.high, wxString::Format("%d", input.highLevelThreshold));
    Gate(controls.high, capability.capInputHighThreshold, expert);
}

// Always returns a descriptor, even after a failed check, so the caller has to look at the errors
// before using it.
std::shared_ptr<tavorin::IOModeDescriptorInput> ReadInput(const InputControls& controls, wxString& errors)
{
    auto input = std::make_shared<tavorin::IOModeDescriptorInput>();
    input->enable50OhmImp = controls.fiftyOhm->GetValue();
    input->invertPolarity = controls.invert->GetValue();
    input->setLowLevelThreshold = controls.lowEnable->GetValue();
    input->setHighLevelThreshold = controls.highEnable->GetValue();
    // Checked whatever the enable boxes say: the node receives both values.
    CheckThreshold(controls.low, input->lowLevelThreshold, "Invalid low threshold.", errors);
    CheckThreshold(controls.high, input->highLevelThreshold, "Invalid high threshold.", errors);
    return input;
}

void ShowValue(wxComboBox* box, const wxString& text)
{
    // Adds an unlisted value once, so showing the same threshold again does not grow the list.
    if (box->FindString(text, false) == wxNOT_FOUND) {
        box->Append(text);
    }
    box->SetValue(text);
}

void MarkField(wxWindow* field, bool passes)
{
    // The null colour returns the field to its default background, which clears an earlier red
    // mark.
    field->SetBackgroundColour(passes ? wxNullColour : wxColour(255, 0, 0));
}

wxString RangeText(int lowMillivolts, int highMillivolts)
{
    // Dividing by 1000.0 keeps the fraction: 0 and 3300 give "0.0 - 3.3", where integer division
    // would lose the .3.
    return wxString::Format("%.1f - %.1f", lowMillivolts / 1000.0, highMillivolts / 1000.0);
}

namespace {

// Volts in double precision: in single precision 3.3 V would give 3299 mV.
bool Millivolts(const wxString& text, std::int16_t& millivolts)
{
    double volts = 0.0;
    // ToCDouble expects a decimal point whatever the locale and refuses empty or partly numeric
    // text; the finite check drops infinities and NaN.
    if (!text.Strip(wxString::both).ToCDouble(&volts) || !std::isfinite(volts)) {
        return false;
    }
    const double truncated = std::trunc(volts * 1000.0);
    // Checked before the cast, because converting a value that does not fit is undefined. "10.0"
    // gives 10000 and passes; "40.0" gives 40000, above 32767, and fails.
    if (truncated < std::numeric_limits<std::int16_t>::min() || truncated > std::numeric_limits<std::int16_t>::max()) {
        return false;
    }
    millivolts = static_cast<std::int16_t>(truncated);
    return true;
}

}  // namespace

bool ParseRange(const wxString& text, std::int16_t& lowMillivolts, std::int16_t& highMillivolts)
{
    // The last dash is the separator, since the lower level may carry a minus sign: "-10.0 - 10.0"
    // splits into "-10.0 " and " 10.0". The upper level must therefore be written without one.
    const int dash = text.Find('-', true);
    if (dash == wxNOT_FOUND) {
        return false;
    }
    // The low value may already be written when the high one fails, so both count only if the
    // result is true.
    return Millivolts(text.Left(static_cast<std::size_t>(dash)), lowMillivolts) &&
           Millivolts(text.Mid(static_cast<std::size_t>(dash) + 1), highMillivolts);
}

std::vector<wxString> OutputRanges(const tavorin::IOCapabilityDescriptor& capability, bool fiftyOhm)
{
    std::vector<wxString> ranges;
    if (fiftyOhm) {
        // One flag per entry of kFiftyOhmRanges, in the same order. The range with a negative
        // level needs both flags, as it spans both polarities.
        const bool listed[] = {capability.capOutput3v350imp, capability.capOutput5v50imp,
                               capability.capOutput5v50imp && capability.capOutputNeg5v50imp};
        for (std::size_t index = 0; index < kFiftyOhmRanges.size(); ++index) {
            if (listed[index]) {
                ranges.push_back(kFiftyOhmRanges[index]);
            }
        }
    } else {
        const bool listed[] = {capability.capOutput3v3, capability.capOutput5v, capability.capOutput6v6,
                               capability.capOutput10v, capability.capOutput10v && capability.capOutputNeg10v};
        for (std::size_t index = 0; index < kPlainRanges.size(); ++index) {
            if (listed[index]) {
                ranges.push_back(kPlainRanges[index]);
            }
        }
    }
    return ranges;
}

bool ParseThreshold(const wxString& text, std::int16_t& value)
{
    long parsed = 0;
    // The whole text must be a decimal integer, so "12a" and "1.5" fail, as does 40000 for its
    // size. The value is left untouched on failure.
    if (!text.ToLong(&parsed, 10) || parsed < std::numeric_limits<std::int16_t>::min() ||
        parsed > std::numeric_limits<std::int16_t>::max()) {
        return false;
    }
    value = static_cast<std::int16_t>(parsed);
    return true;
}

void CheckThreshold(wxComboBox* box, std::int16_t& value, const wxString& error, wxString& errors)
{
    const bool passes = ParseThreshold(box->GetValue(), value);
    MarkField(box, passes);
    if (!passes) {
        errors += error + "\n";
    }
}

void FillRangeChoice(wxChoice* choice, const std::vector<wxString>& ranges, const wxString& received, bool expert)
{
    choice->Clear();
    for (const wxString& range : ranges) {
        choice->Append(range);
    }
    Gate(choice, !ranges.empty(), expert);
    // A received range the port does not list is put on top and selected, so the choice shows what
    // the node reported instead of a range it never had.
    int item = choice->FindString(received, false);
    if (item == wxNOT_FOUND) {
        choice->Insert(received, 0);
        item = 0;
    }
    choice->SetSelection(item);
}

std::shared_ptr<tavorin::IOConfigurationDescriptorCommon> GatewayEntryFor(const tavorin::IOModeDescriptorOutput& output)
{
    auto gateway = std::make_shared<tavorin::IOCommonDescriptorKorGWSync>();
    gateway->syncRev = 0;
    gateway->syncReserved = 0;
    // The levels are compared exactly, which is why parsing must give 3300 and not 3299. With the
    // termination on, 3300 sets the flag and 5000 clears it; with it off, 6600 sets it and 3300
    // does not.
    gateway->select6v6Over5v =
        output.enable50OhmImp ? output.highlevelVoltage == 3300 : output.highlevelVoltage == 6600;
    auto entry = std::make_shared<tavorin::IOConfigurationDescriptorCommon>();
    entry->commonDescriptor = gateway;
    return entry;
}

}  // namespace ioconfig
