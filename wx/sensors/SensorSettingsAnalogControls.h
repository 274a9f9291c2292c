// The controls of the novice dialog's analog inputs page and IEPE page,
// found by name with checked look-ups: a missing or differently typed
// control leaves its pointer null.
#pragma once

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/combobox.h>
#include <wx/window.h>
#include <wx/xrc/xmlres.h>

namespace analog_controls {

// The novice dialog's controls by default; the expert dialog names its own
// without "novice_".
template <class Control>
Control* FindAnalogControl(const wxWindow& dialog, const char* name, const char* prefix = "sensor_settings_novice_")
{
    return dynamic_cast<Control*>(dialog.FindWindow(XRCID(wxString(prefix) + name)));
}

// The upper half of the analog inputs page: the inputs' sampling record.
struct AdcControls {
    explicit AdcControls(const wxWindow& dialog)
        : enableSampling(FindAnalogControl<wxCheckBox>(dialog, "analog_adc_enable_sampling")),
          transmit(FindAnalogControl<wxCheckBox>(dialog, "analog_adc_transmit")),
          log(FindAnalogControl<wxCheckBox>(dialog, "analog_adc_log")),
          samplingRate(FindAnalogControl<wxComboBox>(dialog, "analog_adc_sampling_rate")),
          inputMode(FindAnalogControl<wxChoice>(dialog, "analog_adc_input_mode")),
          adjustScaling(FindAnalogControl<wxCheckBox>(dialog, "analog_adc_adjust_scaling")),
          adjustOffset(FindAnalogControl<wxCheckBox>(dialog, "analog_adc_adjust_offset")),
          scale(FindAnalogControl<wxComboBox>(dialog, "analog_adc_scaling_X")),
          offset(FindAnalogControl<wxComboBox>(dialog, "analog_adc_offset_X"))
    {
    }
    bool Complete() const
    {
        return enableSampling != nullptr && transmit != nullptr && log != nullptr && samplingRate != nullptr &&
               inputMode != nullptr && adjustScaling != nullptr && adjustOffset != nullptr && scale != nullptr &&
               offset != nullptr;
    }

    wxCheckBox* enableSampling;
    wxCheckBox* transmit;
    wxCheckBox* log;
    wxComboBox* samplingRate;
    wxChoice* inputMode;
    wxCheckBox* adjustScaling;
    wxCheckBox* adjustOffset;
    wxComboBox* scale;
    wxComboBox* offset;
};

// The lower half of the analog inputs page and the IEPE page: the sensor
// boards' front ends and the IEPE supply.
struct BoardControls {
    explicit BoardControls(const wxWindow& dialog, const char* prefix = "sensor_settings_novice_")
        : mode(FindAnalogControl<wxChoice>(dialog, "analog_mode", prefix)),
          capacity(FindAnalogControl<wxComboBox>(dialog, "analog_sensor_capacity", prefix)),
          chargeGain(FindAnalogControl<wxChoice>(dialog, "analog_charge_gain", prefix)),
          cornerFrequency(FindAnalogControl<wxChoice>(dialog, "analog_corner_freq", prefix)),
          current(FindAnalogControl<wxComboBox>(dialog, "analog_current_inject", prefix)),
          coupling(FindAnalogControl<wxChoice>(dialog, "analog_coupling", prefix)),
          gain(FindAnalogControl<wxComboBox>(dialog, "analog_gain", prefix)),
          lowPass(FindAnalogControl<wxComboBox>(dialog, "analog_lpf", prefix)),
          iepeEnabled(FindAnalogControl<wxCheckBox>(dialog, "iepe_enabled", prefix)),
          iepeVoltage(FindAnalogControl<wxComboBox>(dialog, "iepe_voltage", prefix))
    {
    }
    // The nine controls of the mode handler.
    bool InputComplete() const
    {
        return mode != nullptr && capacity != nullptr && chargeGain != nullptr && cornerFrequency != nullptr &&
               current != nullptr && coupling != nullptr && gain != nullptr && lowPass != nullptr &&
               iepeVoltage != nullptr;
    }
    bool Complete() const { return InputComplete() && iepeEnabled != nullptr; }

    wxChoice* mode;
    wxComboBox* capacity;
    wxChoice* chargeGain;
    wxChoice* cornerFrequency;
    wxComboBox* current;
    wxChoice* coupling;
    wxComboBox* gain;
    wxComboBox* lowPass;
    wxCheckBox* iepeEnabled;
    wxComboBox* iepeVoltage;
};

}  // namespace analog_controls
