// The novice dialog's data-acquisition pages end to end: a channel's gain and
// the supply voltage applied, the exact item the simulated node received, and
// the page once the node's answer has arrived; a channel's conversion factor
// in the samples the library decodes of the streaming node.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "data/Encoding.h"
#include "wx/sensors/SensorSettingsNoviceDaqFixture.h"
#include "wx/sensors/novice/NoviceOnSimFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;
using DaqOnSimSupplies = std::vector<std::shared_ptr<PowerManagementConfig>>;

constexpr const char* kDaqOnSimGains[] = {"vyra_channel_low_voltage_gain", "vyra_channel_high_voltage_gain",
                                          "vyra_channel_iepe_gain", "vyra_channel_charge_gain",
                                          "vyra_channel_420ma_gain"};

std::string DaqOnSimHex(const std::vector<std::uint8_t>& bytes)
{
    return wxString(utils::toHex(bytes, 0, bytes.size())).ToStdString();
}

// The record of `kind` as received, the descriptor `pick` finds moved first
// and changed by `change`: what the page writes of one descriptor, with the
// record's other descriptors as they are.
template <class Descriptor, class Change>
std::vector<std::uint8_t> DaqOnSimExpected(const TavorinConfig& received, ConfigType kind,
                                           const std::function<bool(const AxisConfig&)>& pick, const Change& change)
{
    const TavorinConfig copy = received.GetDeepCopy();
    auto record = std::make_shared<GenericSensorConfig>(copy.GetGenericSensorConfig(kind));
    auto& descriptors = record->descriptors;
    const auto changed = std::find_if(descriptors.begin(), descriptors.end(),
                                      [&](const auto& each) { return pick(*each); });
    EXPECT_NE(changed, descriptors.end());
    if (changed == descriptors.end()) {
        return {};
    }
    auto moved = *changed;
    descriptors.erase(changed);
    change(dynamic_cast<Descriptor&>(*moved));
    descriptors.insert(descriptors.begin(), moved);
    TavorinConfig container;
    container.AddConfig(record);
    return container.GetBytes();
}

bool DaqOnSimChannel2(const AxisConfig& descriptor)
{
    return descriptor.GetSensorID() == 2 && descriptor.GetInstanceMask() == 2;
}
bool DaqOnSimSupplyRecord(const AxisConfig& descriptor) { return descriptor.GetSensorID() == 0; }

class NoviceDaqOnSim : public NoviceOnSim {
protected:
    // Channels 1 to 3 each on a sampling channel of its own, the first as
    // `first`, and supplies that agree with the channels.
    void StartDaq(const DaqEntries& first, const DaqOnSimSupplies& supplies)
    {
        const DaqEntries plain = LowVoltageEntries(10);
        Start({Global(200),
               Generic(CONFIG_SINGLE_AXIS, {DaqChannel(1, 1, &first), DaqChannel(2, 2, &plain),
                                            DaqChannel(3, 3, &plain)}),
               PowerRecord(&supplies)});
    }
    std::string TextOf(const std::string& name) const { return Find<wxTextCtrl>(name)->GetValue().ToStdString(); }
    // Typed as a user does: the field raises its text event.
    void Enter(const std::string& field, const wxString& text)
    {
        Find<wxTextCtrl>(field)->SetValue(text);
        Idle();
    }
    // Until the node's answer holding `text` in its record of `kind` has
    // arrived and refilled the page.
    bool UntilNodeTold(ConfigType kind, const std::wstring& text)
    {
        const bool told = PumpUntil([&] {
            return HasReceived() && Received().HasConfig(kind) &&
                   Received().GetConfig(kind)->ToString().find(text) != std::wstring::npos;
        });
        Idle();
        return told;
    }
    // The page shown, the edit made, Apply answered Yes: the node's write of the kind (and sensor).
    std::string Apply(const wxString& page, const std::string& field, const wxString& text, ConfigType kind,
                      int sensor = -1)
    {
        Choose(page);
        Idle();
        EXPECT_TRUE(BoldItems().empty());
        Enter(field, text);
        EXPECT_EQ(BoldItems(), Texts{page.ToStdString()});
        return DaqOnSimHex(ApplyAndAwait(kind, sensor));
    }
    // Per sample of the node's next `frames` data frames, as the library
    // decodes them: the first value of each channel, in channel order.
    std::vector<std::vector<double>> Decoded(unsigned frames)
    {
        std::vector<Sample>& handed = recording->returnedSamples[kSimNode];
        const std::size_t from = handed.size();
        sim->Device().Step(frames);
        EXPECT_TRUE(PumpUntil([&] {
            GetGuiLibrary().DataGetSamples(port.ToStdWstring(), kSimNode, 1000, false);
            return handed.size() >= from + frames * Received().GetGlobalSamplingConfig().frameSize;
        })) << handed.size();
        std::vector<std::vector<double>> rows;
        for (std::size_t index = from; index < handed.size(); ++index) {
            std::vector<double> row;
            for (const AxisData& axis : handed[index].axisData) {
                EXPECT_EQ(axis.values.size(), 1u);
                row.push_back(axis.values.empty() ? 0.0 : axis.values.front());
            }
            EXPECT_EQ(row.size(), 3u);
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(NoviceDaqOnSim, AChannelsGainReachesTheNodeInItsChannelRecord)
{
    StartDaq(LowVoltageEntries(10), {Unipolar(0, 24), Bipolar(2, 12, -12)});
    const std::vector<std::uint8_t> expected =
        DaqOnSimExpected<SingleAxisConfig>(Received(), CONFIG_SINGLE_AXIS, DaqOnSimChannel2, [](SingleAxisConfig& channel) {
            // Alike channels share one sampling channel: the last alike one's.
            channel.samplingChannel = 3;
            for (const auto& entry : dynamic_cast<VyraDAQSettings&>(*channel.specificSensorSettings).descriptors) {
                if (auto* gain = dynamic_cast<VyraDAQChannelConfigHardwareGain*>(entry.get())) {
                    gain->gain = 20;
                }
            }
        });
    EXPECT_EQ(Apply("Channel 2", "vyra_channel_low_voltage_gain", "20", CONFIG_SINGLE_AXIS), DaqOnSimHex(expected));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    ASSERT_TRUE(UntilNodeTold(CONFIG_SINGLE_AXIS, L"--gain=20"));
    EXPECT_EQ(Selected(), "Channel 2");
    for (const char* box : kDaqOnSimGains) {
        EXPECT_EQ(TextOf(box), "20") << box;
    }
}

TEST_F(NoviceDaqOnSim, TheIEPESupplyReachesTheNodeInItsOtherAxisRecord)
{
    const DaqEntries iepe{DaqStage(true, 1), DaqSEHV(false), DaqGain(1), DaqSource(true), DaqUserPower(false)};
    StartDaq(iepe, {Unipolar(0, 20, true), Unipolar(1, 20, true), Bipolar(2, 12, -12)});
    const std::vector<std::uint8_t> expected =
        DaqOnSimExpected<OtherAxisConfig>(Received(), CONFIG_OTHER_AXIS, DaqOnSimSupplyRecord, [](OtherAxisConfig& supplies) {
            for (const auto& entry : dynamic_cast<PowerManagementSettings&>(*supplies.specificSensorSettings).configs) {
                if (auto* unipolar = dynamic_cast<PowerManagementConfigUniPolar*>(entry.get())) {
                    unipolar->outputVoltage = 24;
                    unipolar->enableSupply = true;
                }
            }
        });
    EXPECT_EQ(Apply("Sensor Excitation", "vyra_excitation_iepe", "24", CONFIG_OTHER_AXIS, 0), DaqOnSimHex(expected));
    ASSERT_TRUE(UntilAnsweredAndUnmarked());
    ASSERT_TRUE(UntilNodeTold(CONFIG_OTHER_AXIS, L"--outputVoltage=24"));
    EXPECT_EQ(Selected(), "Sensor Excitation");
    EXPECT_EQ(TextOf("vyra_excitation_iepe"), "24");
}

// The node's raw value of a sample is its channel 1's plus a fixed step, so
// channel 2 unscaled is channel 1 plus the step decoded before the factor.
TEST_F(NoviceDaqOnSim, AConversionFactorScalesOnlyItsChannelsDecodedSamples)
{
    StartDaq(LowVoltageEntries(10), {Unipolar(0, 24), Bipolar(2, 12, -12)});
    Choose("Channel 2");
    Idle();
    ASSERT_TRUE(sim->Device().Streaming(kSimNode));
    const std::vector<std::vector<double>> before = Decoded(2);
    ASSERT_FALSE(before.empty());
    const double step = before.front()[1] - before.front()[0];
    const double apart = before.front()[2] - before.front()[0];
    struct Case {
        const char* factor;
        double scale;
    };
    const Case cases[] = {{"2", 2.0}, {"", 1.0}};
    for (const Case& test : cases) {
        SCOPED_TRACE(test.factor);
        Type("vyra_conversion", test.factor);
        for (const std::vector<double>& row : Decoded(2)) {
            ASSERT_EQ(row.size(), 3u);
            EXPECT_NEAR(row[1], test.scale * (row[0] + step), 1e-9);
            EXPECT_NEAR(row[2] - row[0], apart, 1e-9);
        }
    }
}

}  // namespace
}  // namespace studio::test
