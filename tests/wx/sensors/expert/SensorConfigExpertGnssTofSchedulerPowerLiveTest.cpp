// The expert dialog's GNSS, time-of-flight, scheduler and power-management
// pages against simulated node 5: what each page builds reaches the node as
// one other-axis descriptor, and the node's answer to a request refills the
// scheduler page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>

#include "data/Encoding.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/GenericSensorConfig.h"
#include "data/config/OtherAxisConfig.h"
#include "data/config/PowerManagementSettings.h"
#include "data/config/SchedulerSettings.h"
#include "data/config/TOFConfiguration.h"
#include "wx/sensors/expert/SensorConfigExpertLiveFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;

// Renders the whole byte vector as hex text, so that a failed comparison prints both records in a
// form a person can compare byte by byte.
std::string OtherAxisLiveHex(const std::vector<unsigned char>& bytes)
{
    return wxString(utils::toHex(bytes, 0, bytes.size())).ToStdString();
}

// The descriptor takes the settings pointer itself and makes no copy, so a later change through
// the caller's pointer also shows in the descriptor.
std::shared_ptr<OtherAxisConfig> OtherAxisLiveDescriptor(std::uint8_t sensor, std::uint8_t headerRevision,
                                                         const std::shared_ptr<SpecificSensorSettings>& settings)
{
    auto descriptor = std::make_shared<OtherAxisConfig>(sensor, headerRevision, 0);
    descriptor->specificSensorSettings = settings;
    return descriptor;
}

// GNSS receiver, time-of-flight sensors, scheduler and power supplies.
std::shared_ptr<GenericSensorConfig> OtherAxisLiveRecord()
{
    auto gnss = std::make_shared<GPSConfiguration>();
    gnss->gpsVersion = 1;
    gnss->gpsType = 1;
    gnss->onTime = 300;
    // With the global rate of 200 Hz that the test sets, a divider of 20 means 10 Hz. The test
    // types another rate, so an edit that never arrives cannot pass.
    gnss->samplingChannel = 20;
    gnss->mod = 20;
    gnss->adoptMod = true;
    auto tof = std::make_shared<TOFConfiguration>();
    tof->sensorCount = 2;
    tof->samplingChannel = 21;
    tof->mod = 20;
    tof->adoptMod = true;
    auto power = std::make_shared<PowerManagementSettings>();
    for (std::uint8_t phase = 0; phase < 3; ++phase) {
        // Each phase needs an object of its own, because the list stores pointers and a reused
        // entry would give all three the last values. The outputs become +5/-5, +6/-6 and +7/-7,
        // so a page showing the wrong phase is noticed.
        auto entry = std::make_shared<PowerManagementConfigBiPolar>();
        entry->instance = phase;
        entry->posOutputVoltage = 5.0f + phase;
        entry->negOutputVoltage = -5.0f - phase;
        power->configs.push_back(entry);
    }
    // The sensor numbers 2, 10, 3 and 0 are the keys by which the test later fetches each
    // descriptor from the working copy.
    return Generic(CONFIG_OTHER_AXIS, {OtherAxisLiveDescriptor(2, 1, gnss), OtherAxisLiveDescriptor(10, 1, tof),
                                       OtherAxisLiveDescriptor(3, 0, std::make_shared<SchedulerSettings>()),
                                       OtherAxisLiveDescriptor(0, 1, power)});
}

// Expected values start from the dialog's working copy: WorkingSettings copies a sensor's
// settings, the test changes the copy, and ExpectedItem wraps it in the working descriptor and
// encodes it. Decoded goes the other way, from received bytes to text. The working copy exists
// only after StartLive, so the first two must not be called earlier.
class SensorConfigExpertOtherAxisLive : public SensorConfigExpertLive {
protected:
    // The working descriptor of the sensor with `settings` in place of its own, as a record's bytes.
    std::vector<unsigned char> ExpectedItem(std::uint8_t sensor, const std::shared_ptr<SpecificSensorSettings>& settings) const
    {
        // Putting other settings into a copy leaves the dialog's own descriptor untouched while
        // keeping its remaining header values.
        auto descriptor = std::make_shared<OtherAxisConfig>(WorkingConfig()->GetOtherAxisConfig(sensor));
        descriptor->specificSensorSettings = settings;
        TavorinConfig container;
        container.AddConfig(Generic(CONFIG_OTHER_AXIS, {descriptor}));
        return container.GetBytes();
    }
    template <class Settings>
    std::shared_ptr<Settings> WorkingSettings(std::uint8_t sensor) const
    {
        // The cast is to a reference, so a descriptor holding another settings type throws
        // std::bad_cast instead of giving a wrong expectation.
        return std::make_shared<Settings>(
            dynamic_cast<const Settings&>(*WorkingConfig()->GetOtherAxisConfig(sensor).specificSensorSettings));
    }
    // The one descriptor a received item holds, as text; empty otherwise.
    static std::wstring Decoded(const std::vector<unsigned char>& item, std::uint8_t sensor)
    {
        const TavorinConfig decoded(item, 5);
        // The kind is checked first, so the descriptor count is read only from a record that
        // exists.
        if (!decoded.HasConfig(CONFIG_OTHER_AXIS) ||
            decoded.GetGenericSensorConfig(CONFIG_OTHER_AXIS).descriptors.size() != 1 ||
            !decoded.HasConfig(CONFIG_OTHER_AXIS, sensor)) {
            return L"";
        }
        return decoded.GetOtherAxisConfig(sensor).specificSensorSettings->ToString();
    }
    // SetValue on a wxCheckBox sends no event, so the page has to take the state from the box
    // itself when its record is built.
    void Tick(const char* name, bool on) { dynamic_cast<wxCheckBox*>(Control(name))->SetValue(on); }
};

TEST_F(SensorConfigExpertOtherAxisLive, EachPagesRecordReachesTheNodeAndARequestRefillsTheScheduler)
{
    // Records must be added before StartLive, which copies each node's configuration into the
    // simulated device.
    liveNodes[0].config.AddConfig(Global(200));
    liveNodes[0].config.AddConfig(OtherAxisLiveRecord());
    StartLive();
    // A failed ASSERT inside StartLive leaves only that function, so the test has to stop itself
    // here.
    ASSERT_FALSE(HasFatalFailure());
    FocusNode(kLiveNode);

    // GNSS: the edits, 1 Hz of the global 200, the rest from the working copy.
    // The power mask is one the node's receiver type takes: the library would
    // write a larger one down to its limit, and read that back once more.
    Select("GNSS");
    Type("sensor_settings_gps_on_time", "500");
    Type("sensor_settings_gps_power_mask", "7");
    Type("sensor_settings_gps_sampling_rate", "1");
    Tick("sensor_settings_gps_enable_hdop", false);
    auto gnss = WorkingSettings<GPSConfiguration>(2);
    gnss->onTime = 500;
    gnss->powerMask = 7;
    // The divider is the global rate over the typed rate: 200 Hz / 1 Hz = 200, in place of the
    // record's 20.
    gnss->mod = 200;
    gnss->adoptMod = true;
    gnss->enableHDOP = false;
    const std::vector<unsigned char> gnssItem = SendAndAwait(dialog->GetGPSConfig(kLiveNode));
    EXPECT_EQ(OtherAxisLiveHex(gnssItem), OtherAxisLiveHex(ExpectedItem(2, gnss)));
    // Both sides of the byte comparison come from the same encoder, so a field lost in encoding
    // would go unnoticed there; decoding the item and comparing its text covers that.
    EXPECT_EQ(Decoded(gnssItem, 2), gnss->ToString());
    Screenshot("live-gnss");
    // All these pages share the one other-axis kind, so a late answer to the GNSS write could
    // refill the time-of-flight page over its new edits.
    AwaitReadBack(CONFIG_OTHER_AXIS);

    Select("Time of Flight");
    Type("sensor_settings_tof_count", "4");
    Type("sensor_settings_tof_interlacing_factor", "2");
    dynamic_cast<wxChoice*>(Control("sensor_settings_tof_zones"))->SetSelection(0);
    // Fields not edited on the page, such as channel 21 and divider 20, stay as in the working
    // copy, so the comparison also shows that the page leaves them alone.
    auto tof = WorkingSettings<TOFConfiguration>(10);
    tof->sensorCount = 4;
    tof->interlacingFactor = 2;
    tof->zones = 0;
    const std::vector<unsigned char> tofItem = SendAndAwait(dialog->GetTOFConfig(kLiveNode));
    EXPECT_EQ(OtherAxisLiveHex(tofItem), OtherAxisLiveHex(ExpectedItem(10, tof)));
    EXPECT_EQ(Decoded(tofItem, 10), tof->ToString());
    AwaitReadBack(CONFIG_OTHER_AXIS);

    // Scheduler: the node's descriptor alone is the record 00 0A 02 03 00 00 00 00 00 00.
    std::vector<unsigned char> schedulerRecord;
    Generic(CONFIG_OTHER_AXIS, {std::make_shared<OtherAxisConfig>(WorkingConfig()->GetOtherAxisConfig(3))})
        ->GetBytes(schedulerRecord);
    EXPECT_EQ(OtherAxisLiveHex(schedulerRecord), OtherAxisLiveHex(utils::fromHex(L"00 0A 02 03 00 00 00 00 00 00")));
    Select("Scheduler");
    Tick("sensor_settings_scheduler_enable", true);
    dynamic_cast<wxChoice*>(Control("sensor_settings_scheduler_recurrence"))->SetSelection(2);
    Type("sensor_settings_scheduler_interval", "6");
    Type("sensor_settings_scheduler_duration", "10");
    // The expectation is written out as bytes, so it does not depend on the encoder. The record's
    // first four bytes, 00 0A 02 03, are the same as before the edits, now behind five leading
    // bytes.
    EXPECT_EQ(OtherAxisLiveHex(SendAndAwait(dialog->GetSchedulerConfig(kLiveNode))),
              OtherAxisLiveHex(utils::fromHex(L"0F 81 01 01 40 00 0A 02 03 01 86 0A 00 00 00")));
    // Its read-back first: the refill awaited next is the request's own.
    AwaitReadBack(CONFIG_OTHER_AXIS);

    // Changed on the node, fetched by a request.
    auto changed = std::make_shared<SchedulerSettings>();
    // These settings equal the ones just sent except for the duration, 30 instead of 10, so the
    // duration field alone tells whether the refill came.
    changed->enableScheduler = true;
    changed->wakeupIntervalRecurrence = 2;
    changed->statusWakeupInterval = 6;
    changed->statusWakeupDuration = 30;
    TavorinConfig held;
    held.AddConfig(Generic(CONFIG_OTHER_AXIS, {OtherAxisLiveDescriptor(3, 0, changed)}));
    // This changes what the node holds without a write from the dialog, which therefore still
    // shows 10 until it asks.
    device->MergeConfig(kLiveNode, held);
    TavorinConfig request;
    // The request names only the kind and sensor 3 and carries no settings. It goes out through
    // SendConfig directly because the test waits for the page to change, not for a written item.
    request.AddConfig(CONFIG_OTHER_AXIS, 3, AXIS_CONFIGURATION);
    request.SetIsRequest(true);
    ASSERT_TRUE(dialog->SendConfig(kLiveLinkName, request, kLiveNode, false, false));
    auto* duration = dynamic_cast<wxTextCtrl*>(Control("sensor_settings_scheduler_duration"));
    EXPECT_TRUE(PumpUntil([&] { return duration->GetValue() == "30"; })) << duration->GetValue();

    // Power: PH2 edited, PH1 and USR as they were.
    Select("Power Management/Bipolar/PH2");
    // PH2 is the entry with instance 1, so its untouched output is 5 + 1 = 6 V.
    EXPECT_EQ(dynamic_cast<wxTextCtrl*>(Control("sensor_settings_power_bi_output_pos"))->GetValue(), "6.000000");
    Type("sensor_settings_power_bi_output_pos", "15");
    Type("sensor_settings_power_bi_output_neg", "-15.5");
    Type("sensor_settings_power_bi_dropout", "2");
    Tick("sensor_settings_power_bi_enable_supply", true);
    auto power = WorkingSettings<PowerManagementSettings>(0);
    // The list holds pointers, so the entry is cloned and then replaced; editing it in place could
    // also change an object that the working copy shares.
    auto phase2 = std::make_shared<PowerManagementConfigBiPolar>(
        dynamic_cast<const PowerManagementConfigBiPolar&>(*power->configs[1]));
    phase2->posOutputVoltage = 15;
    phase2->negOutputVoltage = -15.5f;
    phase2->dropoutVoltage = 2;
    phase2->enableSupply = true;
    power->configs[1] = phase2;
    // Only instance 1 is asked for, yet the expected descriptor holds all three supplies: a page's
    // record must carry the other phases along unchanged.
    const std::vector<unsigned char> powerItem =
        SendAndAwait(dialog->GetPowerManagementSettings(kLiveNode, PowerManagementDescriptorID::BiPolar, 1));
    EXPECT_EQ(OtherAxisLiveHex(powerItem), OtherAxisLiveHex(ExpectedItem(0, power)));
    EXPECT_EQ(Decoded(powerItem, 0), power->ToString());
    Screenshot("live-power");
}

}  // namespace
}  // namespace studio::test
