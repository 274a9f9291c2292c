// The novice dialog with a data-acquisition node: its channel descriptors
// (single-axis sensor 2, one per instance) with their settings entries, the
// channels' capabilities, the power-management descriptor, and the page's
// controls as a user works them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SingleAxisCapability.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "wx/sensors/SensorSettingsNoviceSensorFixture.h"
#include "wx/settings/TavorinStudioConfig.h"

namespace studio::test {

using DaqEntries = std::vector<std::shared_ptr<tavorin::VyraDAQChannelConfig>>;

// Returned as the base type, like the helpers after it, so that entries of different kinds fit in
// one DaqEntries list. A reader gets the concrete kind back with a dynamic cast, as WorkingEntry
// does.
inline std::shared_ptr<tavorin::VyraDAQChannelConfig> DaqStage(bool acdc, std::uint8_t frontEnd)
{
    auto stage = std::make_shared<tavorin::VyraDAQChannelConfigInputStage>();
    stage->selectACDC = acdc;
    stage->activeFrontEndSelect = frontEnd;
    return stage;
}

inline std::shared_ptr<tavorin::VyraDAQChannelConfig> DaqSEHV(bool impedance200)
{
    auto front = std::make_shared<tavorin::VyraDAQChannelConfigSEHVFrontEnd>();
    front->enable200InputImp = impedance200;
    return front;
}

// Both values are stored as they come, with no range check, so a test can also build an entry that
// the page has no choice for.
inline std::shared_ptr<tavorin::VyraDAQChannelConfig> DaqDCA(std::uint8_t range, std::uint8_t corner)
{
    auto front = std::make_shared<tavorin::VyraDAQChannelConfigDCAFrontEnd>();
    front->rangeSelect = range;
    front->cornerFreqBinSelect = corner;
    return front;
}

inline std::shared_ptr<tavorin::VyraDAQChannelConfig> DaqGain(std::uint16_t gain)
{
    auto entry = std::make_shared<tavorin::VyraDAQChannelConfigHardwareGain>();
    entry->gain = gain;
    return entry;
}

// The current is stored even when the source is off; the default 0.004 is 4 mA.
inline std::shared_ptr<tavorin::VyraDAQChannelConfig> DaqSource(bool on, float amperes = 0.004f)
{
    auto entry = std::make_shared<tavorin::VyraDAQChannelConfigCurrentSource>();
    entry->enableCurrentSource = on;
    entry->current = amperes;
    return entry;
}

inline std::shared_ptr<tavorin::VyraDAQChannelConfig> DaqUserPower(bool on)
{
    auto entry = std::make_shared<tavorin::VyraDAQChannelConfigUserPower>();
    entry->enableUserPower = on;
    return entry;
}

// A low-voltage channel of gain `gain`, its current source and user power off.
inline DaqEntries LowVoltageEntries(std::uint16_t gain = 20)
{
    // Each call makes new entries, so two channels built from two calls share none of them.
    return {DaqStage(true, 2), std::make_shared<tavorin::VyraDAQChannelConfigDLVFrontEnd>(), DaqGain(gain),
            DaqSource(false), DaqUserPower(false)};
}

// Channel `instance` on its sampling channel; no settings when `entries` is null.
inline std::shared_ptr<tavorin::SingleAxisConfig> DaqChannel(unsigned instance, std::uint8_t samplingChannel,
                                                             const DaqEntries* entries, std::uint32_t mod = 1)
{
    auto descriptor = std::make_shared<tavorin::SingleAxisConfig>(2, 1, 0);
    // Instances count from 1 and become one bit: instance 3 gives 1 << 2 = 4. Only 1 to 8 fit the
    // 8-bit mask; 9 would be cut to 0, and 0 would make the shift count invalid.
    descriptor->instanceMask = static_cast<std::uint8_t>(1u << (instance - 1));
    descriptor->samplingChannel = samplingChannel;
    descriptor->mod = mod;
    // Null and empty differ: null attaches no settings object, while an empty list attaches one
    // without entries.
    if (entries != nullptr) {
        auto settings = std::make_shared<tavorin::VyraDAQSettings>();
        // Copies the pointers, not the entries: channels built from the same list point to the
        // same entry objects.
        settings->descriptors = *entries;
        descriptor->specificSensorSettings = settings;
    }
    return descriptor;
}

// What channel `instance` can do: a current source of hardware 0 and a gain of 7 bits.
inline std::shared_ptr<tavorin::SingleAxisCapability> DaqCapabilities(unsigned instance)
{
    auto capability = std::make_shared<tavorin::SingleAxisCapability>(2, 1, 0);
    // The same sensor, constructor arguments and mask as DaqChannel gives this instance, so that
    // the capability and the channel describe the same thing.
    capability->instanceMask = static_cast<std::uint8_t>(1u << (instance - 1));
    auto list = std::make_shared<tavorin::VyraDAQCapabilities>();
    auto gain = std::make_shared<tavorin::VyraDAQChannelCapabilityHardwareGain>();
    gain->gainStepSize = 1;
    gain->gainBits = 7;
    list->descriptors = {gain, std::make_shared<tavorin::VyraDAQChannelCapabilityCurrentSource>()};
    capability->specificSensorSettings = list;
    return capability;
}

// The instance is kept here as a plain number, not as a bit mask as in the channel descriptors.
inline std::shared_ptr<tavorin::PowerManagementConfig> Unipolar(unsigned instance, float volts, bool on = false)
{
    auto entry = std::make_shared<tavorin::PowerManagementConfigUniPolar>();
    entry->instance = static_cast<std::uint8_t>(instance);
    entry->outputVoltage = volts;
    entry->enableSupply = on;
    return entry;
}

// The negative voltage is stored as passed, so the caller supplies its sign.
inline std::shared_ptr<tavorin::PowerManagementConfig> Bipolar(unsigned instance, float positive, float negative,
                                                               bool on = false)
{
    auto entry = std::make_shared<tavorin::PowerManagementConfigBiPolar>();
    entry->instance = static_cast<std::uint8_t>(instance);
    entry->posOutputVoltage = positive;
    entry->negOutputVoltage = negative;
    entry->enableSupply = on;
    return entry;
}

// The node's supplies (other-axis sensor 0); no settings when `entries` is null.
inline std::shared_ptr<tavorin::AbstractConfig> PowerRecord(
    const std::vector<std::shared_ptr<tavorin::PowerManagementConfig>>* entries)
{
    auto descriptor = std::make_shared<tavorin::OtherAxisConfig>(0, 1, 0);
    if (entries != nullptr) {
        auto settings = std::make_shared<tavorin::PowerManagementSettings>();
        settings->configs = *entries;
        descriptor->specificSensorSettings = settings;
    }
    // Wrapped as a whole record, so it can stand in the list given to ShowPage or ReplaceWorking
    // beside the channels' record.
    return Generic(tavorin::CONFIG_OTHER_AXIS, {descriptor});
}

// A test shows a page with ShowPage, edits it with Enter and Click, then reads the outcome from
// the Working functions. Both edits end with Idle, so pending work runs before the test looks.
class NoviceDaqPage : public NoviceSensorPage {
protected:
    // Node 5's conversion factors, kept under its serial number on "COM1".
    std::map<std::uint32_t, double>& Factors(unsigned node = 5, const wxString& on = "COM1")
    {
        // The serial number comes from the device info the frame holds, so the node must be
        // received before this is called. The result is a reference: a test can write factors
        // through it as well as read them.
        const tavorin::DeviceInfo info = frame->GetDeviceInfo(on, node);
        return frame->GetConfig().GetNodeInfo(node, info.serialNr).conversions;
    }

    wxTextCtrl* Text(const std::string& name) const { return Find<wxTextCtrl>(name); }
    std::string TextOf(const std::string& name) const { return Text(name)->GetValue().ToStdString(); }
    // Typed as a user does: the field raises its text event.
    void Enter(const std::string& field, const wxString& text)
    {
        Text(field)->SetValue(text);
        Idle();
    }
    // Clicked as a user does.
    void Click(const std::string& radio)
    {
        auto* button = Find<wxRadioButton>(radio);
        // SetValue changes the button without raising a radio event, so the event is built and
        // sent by hand below.
        button->SetValue(true);
        wxCommandEvent event(wxEVT_RADIOBUTTON, button->GetId());
        event.SetEventObject(button);
        event.SetInt(1);
        // The handlers run inside this call, with the button already set; Idle then lets through
        // what they left for later.
        button->GetEventHandler()->ProcessEvent(event);
        Idle();
    }
    int BookPage() const { return Find<wxBookCtrlBase>("vyra_channel_book")->GetSelection(); }

    const tavorin::SingleAxisConfig& WorkingChannel(unsigned instance, unsigned node = 5) const
    {
        return Working(node).GetSingleAxisConfig(2, static_cast<int>(instance));
    }
    // An entry of the working channel's settings; null without one.
    template <class Entry>
    const Entry* WorkingEntry(unsigned instance, unsigned node = 5) const
    {
        // Missing settings, or settings of another kind, give null here, and the function then
        // returns null instead of throwing.
        const auto* settings =
            dynamic_cast<const tavorin::VyraDAQSettings*>(WorkingChannel(instance, node).specificSensorSettings.get());
        if (settings != nullptr) {
            for (const auto& entry : settings->descriptors) {
                // The first match in list order wins. With LowVoltageEntries, asking for the
                // hardware gain passes over the stage and the front end and returns the third
                // entry.
                if (const auto* typed = dynamic_cast<const Entry*>(entry.get())) {
                    return typed;
                }
            }
        }
        return nullptr;
    }
    const tavorin::PowerManagementSettings& WorkingSupplies(unsigned node = 5) const
    {
        // Unlike WorkingEntry this needs the settings to be there: a record made by PowerRecord
        // from null has none to dereference, and settings of another kind throw std::bad_cast.
        return dynamic_cast<const tavorin::PowerManagementSettings&>(
            *Working(node).GetOtherAxisConfig(0).specificSensorSettings);
    }
};

}  // namespace studio::test
