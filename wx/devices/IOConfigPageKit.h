// What the IO port dialog's mode pages share: the texts of their choices,
// the output range lists, capability gating, value boxes and the colours of
// rejected fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <wx/string.h>

#include "data/config/IOCapability.h"

class wxCheckBox;
class wxChoice;
class wxComboBox;
class wxWindow;

namespace tavorin {
class IOConfigurationDescriptorCommon;
class IOModeDescriptorInput;
class IOModeDescriptorOutput;
}  // namespace tavorin

namespace ioconfig {

// The control of the dialog by its layout name, when it has that class.
template <class Control, class Parent>
Control* Find(const Parent* parent, const wxString& name)
{
    return dynamic_cast<Control*>(parent->FindWindow(name));
}

template <class... Controls>
bool AllFound(const Controls*... controls)
{
    return ((controls != nullptr) && ...);
}

// The mode descriptor when it is of the wanted class.
template <class Mode, class Descriptor>
const Mode* As(const std::shared_ptr<Descriptor>& mode)
{
    return dynamic_cast<const Mode*>(mode.get());
}

// Reloads a page with two sides while keeping the side the user chose:
// `side` is a radio box, `book` a book control.
template <class RadioBox, class Book, class Reload>
void ReloadKeepingSide(RadioBox* side, Book* book, Reload reload)
{
    const int chosen = side->GetSelection();
    reload();
    side->SetSelection(chosen);
    if (chosen >= 0 && static_cast<std::size_t>(chosen) < book->GetPageCount()) {
        book->SetSelection(static_cast<std::size_t>(chosen));
        book->GetPage(static_cast<std::size_t>(chosen))->Layout();
    }
}

// The mode choice's items; the index is the mode book's page.
extern const wxString kModePages[5];
extern const wxString kTriggerInputTypes[2];
extern const wxString kTriggerOutputTypes[3];
extern const std::vector<wxString> kPlainRanges;
extern const std::vector<wxString> kFiftyOhmRanges;
extern const wxString kNotSupported;

// Enabled by the capability; shown with it, or always in expert mode.
void Gate(wxWindow* control, bool capable, bool expert);

// Enabled by `enabled`; shown when the port offers it, or always in expert mode.
void Reveal(wxWindow* control, bool enabled, bool offered, bool expert);

// The port offers an output range without, or with, 50-ohm termination.
bool OffersPlainOutput(const tavorin::IOCapabilityDescriptor& capability);
bool OffersFiftyOhmOutput(const tavorin::IOCapabilityDescriptor& capability);

// The digital input controls of a page side; their layout names are
// `prefix` followed by the same endings on every page.
struct InputControls {
    wxCheckBox* invert;
    wxCheckBox* fiftyOhm;
    wxCheckBox* lowEnable;
    wxComboBox* low;
    wxCheckBox* highEnable;
    wxComboBox* high;

    InputControls(const wxWindow* dialog, const wxString& prefix);
    bool Complete() const;
};

// The digital output controls of a page side, named like InputControls.
struct OutputControls {
    wxCheckBox* invert;
    wxCheckBox* fiftyOhm;
    wxChoice* voltage;

    OutputControls(const wxWindow* dialog, const wxString& prefix);
    bool Complete() const;
};

// Fills the input controls from the received input, gated by the capability.
void ShowInput(const InputControls& controls, const tavorin::IOModeDescriptorInput& input,
               const tavorin::IOCapabilityDescriptor& capability, bool expert);

// The input the controls describe; rejected thresholds turn their boxes red
// and append their lines to `errors`.
std::shared_ptr<tavorin::IOModeDescriptorInput> ReadInput(const InputControls& controls, wxString& errors);

// Shows the text in the value box, appending it as an item when no item
// matches it (ignoring case).
void ShowValue(wxComboBox* box, const wxString& text);

// Red for a rejected field, the default colour for one that passes.
void MarkField(wxWindow* field, bool passes);

// "0.0 - 5.0" for 0 and 5000 mV.
wxString RangeText(int lowMillivolts, int highMillivolts);

// The millivolt levels of a range text: the number before its last '-' and
// the one after it, each times 1000 and truncated; false when the text does
// not give two numbers that fit the descriptor.
bool ParseRange(const wxString& text, std::int16_t& lowMillivolts, std::int16_t& highMillivolts);

// The ranges the port offers for the termination, in the order shown.
std::vector<wxString> OutputRanges(const tavorin::IOCapabilityDescriptor& capability, bool fiftyOhm);

// A whole base-10 number within the 16-bit signed range.
bool ParseThreshold(const wxString& text, std::int16_t& value);

// Checks a threshold text into `value`; a failure turns the box red and
// appends `error` and a line feed to `errors`.
void CheckThreshold(wxComboBox* box, std::int16_t& value, const wxString& error, wxString& errors);

// Fills an output range choice with `ranges`: enabled when there are any,
// shown then or in expert mode. The received range is inserted first when
// the list lacks it, and selected.
void FillRangeChoice(wxChoice* choice, const std::vector<wxString>& ranges, const wxString& received, bool expert);

// The gateway entry an output is sent with: the node's outputs share one
// supply, at 6.6 V for 0 to 6.6 V or for 0 to 3.3 V with 50-ohm termination.
std::shared_ptr<tavorin::IOConfigurationDescriptorCommon> GatewayEntryFor(const tavorin::IOModeDescriptorOutput& output);

}  // namespace ioconfig
