// What both sensor dialogs do alike with a sensor board's input front ends:
// the controls a mode enables, the texts a fill shows for one or all inputs,
// the checks of the page's values while an input is read back, and the IEPE
// supply's voltage.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include <wx/string.h>

#include "wx/sensors/SensorSettingsAnalogCoding.h"

namespace analog_controls {
struct BoardControls;
}  // namespace analog_controls

namespace tavorin {
class ChannelConfig;
class IEPE_voltage;
class RaskBoardConfig;
}  // namespace tavorin

class SensorConfigDialog;
class wxChoice;
class wxWindow;

namespace board_inputs {

// Stands in a box or choice where the inputs shown differ.
extern const wxString kUndefined;

// The whole text as a decimal whole number, blanks around it aside.
bool ParseWhole(const wxString& text, long& value);

// Refills the coupling list for `mode` (a mode choice text), enables the
// controls the mode uses and selects its coupling; drops the "undefined"
// items a fill of differing inputs left. Events are the caller's to block.
void ShowMode(const analog_controls::BoardControls& controls, const wxString& mode, bool couplingAC);

// Calls `use` for each input that `input` names (1 up across the stack, 0
// for all) with its place on its board (0 up), its settings and the sensor
// capacitance `capacities` keeps for it.
void ForEachNamedInput(
    const tavorin::RaskBoardConfig& record, unsigned input, const std::map<std::uint32_t, std::uint32_t>& capacities,
    const std::function<void(unsigned place, const tavorin::ChannelConfig& settings,
                             std::optional<std::uint32_t> capacity)>& use);

// The boards of `existing` rebuilt into `result`: the inputs `input` names
// (1 up across the stack, 0 for all) are read by `read`, the others kept.
// False as soon as `read` refuses one.
bool RebuildBoards(const tavorin::RaskBoardConfig& existing, int input, tavorin::RaskBoardConfig& result,
                   const std::function<bool(const tavorin::ChannelConfig& kept, tavorin::ChannelConfig& settings)>& read);

// The mode choice holds "Custom" exactly while the input shown is a Custom one.
void MatchCustomItem(wxChoice& modeChoice, analog_coding::FrontEndMode shown);

// The texts a fill shows for the inputs added: the last input's, and which
// fields differed between inputs that were compared.
struct InputTexts {
    analog_coding::FrontEndMode mode = analog_coding::FrontEndMode::Custom;
    wxString coupling, gain, current, lowPass, capacity;
    // The charge amplifier's codes, set by the caller: -1 for none.
    long chargeGain = -1;
    long corner = -1;
    bool modeDiffers = false, couplingDiffers = false, gainDiffers = false, currentDiffers = false,
         lowPassDiffers = false, capacityDiffers = false;

    // `compare`: whether this input is checked against the one added before it.
    void Add(const tavorin::ChannelConfig& settings, std::optional<std::uint32_t> capacity, bool compare);
    // The fields that differed show kUndefined (the mode is the caller's);
    // differing capacitances leave no charge amplifier codes.
    void MarkDiffering();
};

// Puts current, gain, low-pass and coupling of `texts` into the boxes.
void ShowTexts(const analog_controls::BoardControls& controls, const InputTexts& texts);

// Reads the page's values into one input's record: a failed check turns its
// control red and adds to `errors`; notes on rounded gains go to `notes`.
class ChannelReader {
public:
    ChannelReader(wxWindow& dialog, const analog_controls::BoardControls& controls, wxString& errors,
                  wxString& notes);

    void Fail(wxWindow* control, const char* text);
    void Note(const std::vector<wxString>& added);

    // The mode's flags and its gain for every mode but Charge and Custom.
    void ReadModeGain(tavorin::ChannelConfig& settings, analog_coding::FrontEndMode mode, bool coupledAC);
    // A charge input's gain and sensor capacitance as typed; false on a bad one.
    bool ReadChargeValue(double& value);
    bool ReadCapacitance(long& capacitance);
    void ReadLowPass(tavorin::ChannelConfig& settings);
    void ReadCurrent(tavorin::ChannelConfig& settings);
    // The amplifier code of the gain read, with its notes; none after a gain error.
    std::optional<analog_coding::AmplifierGain> EncodeGain(tavorin::ChannelConfig& settings);

    double factor = 1.0;
    long count = -1;
    bool gainError = false;
    bool failed = false;

private:
    void ReadWholeGain();

    wxWindow& m_dialog;
    const analog_controls::BoardControls& m_controls;
    wxString& m_errors;
    wxString& m_notes;
};

// A changed sensor capacitance checked, where the box is enabled and not
// undefined: the box turns red and the information bar says so when it is
// not a whole number from 1. The capacitance when it is.
std::optional<long> CheckCapacity(SensorConfigDialog& dialog, const analog_controls::BoardControls& controls);

// Enables `choice` and refills it with `items`, selecting again the item it
// had selected (matched as wxChoice::FindString does) or else the first.
void RefillKeepingSelection(wxChoice& choice, const std::vector<wxString>& items, bool caseSensitive);

// The IEPE voltage typed, when in range; the box turns red and the
// information bar says so when not.
std::optional<double> ReadIEPEVoltage(SensorConfigDialog& dialog, const analog_controls::BoardControls& controls);
// The supply record the page's enable box and a checked voltage stand for.
void FillIEPESupply(tavorin::IEPE_voltage& supply, bool enabled, double voltage);

}  // namespace board_inputs
