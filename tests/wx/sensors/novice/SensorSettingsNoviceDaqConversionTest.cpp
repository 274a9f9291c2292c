// The user's conversion factors of a data-acquisition node become custom
// sampling channels in the library, built from the node's reported channel
// descriptions, under the serial number of the node on the given connection.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "wx/sensors/SensorSettingsNoviceDaqFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;

// Each test sets factors through Factors(), calls Update() and compares the library's
// customChannels entry for the node's serial number with channels computed from the received
// configuration. SetUp delivers that configuration to node 5 and keeps its unscaled channel map in
// `reported`, the base for the expected values. Two numberings meet here: a factor's key is the
// channel number less one, so key 1 is channel 2, while the channel maps are keyed by sampling
// channel. Changes() empties the library's call log, so its place between two updates decides
// which of them is judged.
class NoviceDaqConversion : public NoviceDaqPage {
protected:
    // Channels 1 and 2 share sampling channel 5, channel 3 has channel 6.
    std::vector<std::shared_ptr<AbstractConfig>> Records(std::uint32_t mod = 1) const
    {
        const DaqEntries entries = LowVoltageEntries();
        return {Global(200), Generic(CONFIG_SINGLE_AXIS, {DaqChannel(1, 5, &entries, mod), DaqChannel(2, 5, &entries, mod),
                                                          DaqChannel(3, 6, &entries, mod)})};
    }
    void SetUp() override
    {
        NoviceDaqPage::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be asked for here
        // before the rest of the set-up runs.
        if (IsSkipped()) {
            return;
        }
        Receive(5, kDefaultModel, Records());
        reported = Received().GetChannelMap();
        // Channels 1 and 2 contribute bits 1 and 2, giving mask 3. The description has one factor
        // for each, index 0 for channel 1 and index 1 for channel 2.
        ASSERT_EQ(reported.at(5).instanceMask, 3);
        ASSERT_EQ(reported.at(5).conversionFactors.size(), 2u);
    }

    std::uint64_t SerialOf(unsigned node, const wxString& on = "COM1") const
    {
        return frame->GetDeviceInfo(on, node).serialNr;
    }
    std::map<std::uint32_t, Channel> Customs(const wxString& on = "COM1") const
    {
        // For a serial number without an entry, operator[] makes an empty one, so "no custom
        // channels" compares as an empty map.
        return library->customChannels[SerialOf(5, on)];
    }
    // What reached the library's custom channels since the last look.
    std::vector<std::string> Changes()
    {
        std::vector<std::string> changes;
        for (const wxString& call : library->calls) {
            if (call.StartsWith("CustomChannelAdd") || call.StartsWith("CustomChannelRemove")) {
                changes.push_back(call.ToStdString());
            }
        }
        library->calls.clear();
        return changes;
    }
    void Update(const wxString& on = "COM1") { noting->UpdateVyraConversion(on, 5); }

    std::map<unsigned, Channel> reported;
};

TEST_F(NoviceDaqConversion, FactorsMultiplyTheReportedFactorOfTheirChannel)
{
    struct Case {
        const char* what;
        std::map<std::uint32_t, double> factors;
        std::vector<double> multipliers;  // of sampling channel 5's two factors
    };
    const Case cases[] = {
        {"the second channel", {{1, 2.0}}, {1.0, 2.0}},
        {"both channels in one description", {{0, 3.0}, {1, 2.0}}, {3.0, 2.0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        Factors() = test.factors;
        Update();
        // Starting from the reported channel in each pass means a factor left over from the first
        // case would show: channel 2 would be scaled by 4 in place of 2.
        Channel expected = reported.at(5);
        for (std::size_t index = 0; index < expected.conversionFactors.size(); ++index) {
            expected.conversionFactors[index] *= test.multipliers[index];
        }
        // The whole map is compared, so sampling channel 6, whose channel 3 has no factor, must
        // not appear.
        EXPECT_EQ(Customs(), (std::map<std::uint32_t, Channel>{{5, expected}}));
    }
}

TEST_F(NoviceDaqConversion, FactorsNeverCompoundAndASecondCallChangesNothing)
{
    Factors() = {{1, 2.0}};
    Update();
    // Proves that the first update reached the library, and empties the log so that the next look
    // sees the second update alone.
    ASSERT_FALSE(Changes().empty());
    Update();
    EXPECT_TRUE(Changes().empty());
    EXPECT_DOUBLE_EQ(Customs().at(5).conversionFactors[1], reported.at(5).conversionFactors[1] * 2.0);
}

TEST_F(NoviceDaqConversion, ErasingTheLastFactorRemovesOnlyTheDaqChannels)
{
    // Key 2 is channel 3, alone on sampling channel 6.
    Factors() = {{2, 4.0}};
    Update();
    Channel other(16, 1, CONFIG_ADC2, 1, 0, 0);
    // A custom channel put there by other means, under the same serial number, which the update
    // has to leave alone.
    library->customChannels[SerialOf(5)][9] = other;
    Factors().clear();
    Update();
    EXPECT_EQ(Customs(), (std::map<std::uint32_t, Channel>{{9, other}}));
}

TEST_F(NoviceDaqConversion, AConfigurationReceivedAgainRebuildsFromTheNewChannelMap)
{
    Factors() = {{1, 2.0}};
    Update();
    // At another rate channel 2 no longer shares sampling channel 5: it has 7.
    const DaqEntries entries = LowVoltageEntries();
    noting->Receive(port, 5,
                    *Config({Global(200), Generic(CONFIG_SINGLE_AXIS, {DaqChannel(1, 5, &entries),
                                                                       DaqChannel(2, 7, &entries, 4),
                                                                       DaqChannel(3, 6, &entries)})}));
    Update();
    Channel expected = Received().GetChannelMap().at(7);
    // Channel 2 is now alone in its description, so its factor moved from index 1 to index 0. The
    // custom channel for 5 must be gone.
    expected.conversionFactors[0] *= 2.0;
    EXPECT_EQ(Customs(), (std::map<std::uint32_t, Channel>{{7, expected}}));
}

// The node's factors and channels belong to its own connection, not the selected one.
TEST_F(NoviceDaqConversion, TheGivenConnectionsNodeIsUpdated)
{
    Factors().clear();
    library->deviceInfos.insert_or_assign({L"COM2", 5}, DeviceInfo((7ul << 19) | 5));
    noting->Receive("COM2", 5, *Config(Records()));
    Factors(5, "COM2") = {{1, 2.0}};
    // With equal serial numbers both nodes would share one entry, and the last check could not
    // tell them apart.
    ASSERT_NE(SerialOf(5, "COM2"), SerialOf(5));
    Update("COM2");
    ASSERT_EQ(Customs("COM2").count(5), 1u);
    EXPECT_DOUBLE_EQ(Customs("COM2").at(5).conversionFactors[1], reported.at(5).conversionFactors[1] * 2.0);
    EXPECT_TRUE(Customs().empty());
}

}  // namespace
}  // namespace studio::test
