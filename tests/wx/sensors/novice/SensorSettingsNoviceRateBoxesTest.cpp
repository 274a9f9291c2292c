// The novice dialog's rate boxes and the global page's hints, on the main
// window's node information and the shown node's working records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/combobox.h>

#include "data/DeviceInfo.h"
#include "data/config/GlobalSamplingConfig.h"
#include "data/config/RadioConfig.h"
#include "wx/sensors/SensorSettingsNoviceTreeFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Texts = std::vector<std::string>;

std::shared_ptr<RadioConfig> Radio(unsigned version, unsigned slots, unsigned slotFrequency)
{
    auto radio = std::make_shared<RadioConfig>();
    radio->radioConfigVersion = version;
    // The arguments are cut to the widths of the record: 8 bits for the slots, where 300 would
    // become 44, and 16 bits for the slot frequency, where the 8000 used below still fits.
    radio->nSlots = static_cast<std::uint8_t>(slots);
    radio->slotFrequency = static_cast<std::uint16_t>(slotFrequency);
    return radio;
}

Texts BoxItems(wxComboBox& box)
{
    // The items are read in the order of the box, so comparing the result checks the sorting as
    // well as the content.
    Texts items;
    for (unsigned index = 0; index < box.GetCount(); ++index) {
        items.push_back(box.GetString(index).ToStdString());
    }
    return items;
}

TEST_F(NoviceTree, RateBoxesOfferWhatTheModelAndTheDividerAllow)
{
    ASSERT_NE(MakeNoting(), nullptr);
    constexpr unsigned long kMini = 11;
    // The model sits above bit 19 and the node number below it: 11 << 19 is 5767168, and with 5
    // added the value is 5767173. Only node 5 gets an entry, which leaves node 6 without a known
    // model. An existing entry for the key would be replaced.
    library->deviceInfos.insert_or_assign({L"COM1", 5}, DeviceInfo(kMini << 19 | 5));
    auto* global = dynamic_cast<wxComboBox*>(noting->FindWindow("sensor_settings_novice_global_sampling_rate"));
    ASSERT_NE(global, nullptr);
    struct Case {
        const char* what;
        unsigned node;
        TavorinConfig config;
        Texts items;
    };
    // With a known model the list is the same with and without a radio record. Without a model
    // nothing but the configured 750 is offered.
    const Case cases[] = {
        {"a mini node with slots at 2000 Hz", 5, *Config({Global(750), Radio(1, 40, 2000)}),
         {"1000", "750", "500", "200", "100"}},
        {"a mini node without a radio record", 5, *Config({Global(750)}), {"1000", "750", "500", "200", "100"}},
        {"a node whose model is not known", 6, *Config({Global(750), Radio(1, 40, 2000)}), {"750"}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // All rows fill the same box, so the last one passes only if the five earlier items are
        // removed first.
        noting->FillSamplingRateBox(test.config, "COM1", test.node);
        EXPECT_EQ(BoxItems(*global), test.items);
        EXPECT_EQ(global->GetValue(), "750");
    }

    auto* sensor = dynamic_cast<wxComboBox*>(noting->FindWindow("sensor_settings_novice_accel_sampling_rate"));
    ASSERT_NE(sensor, nullptr);
    // A colour the box would not have by itself, so that its reset by the fill can be seen.
    sensor->SetBackgroundColour(wxColour(255, 0, 0));
    // The global box is filled under the page's blocker; the sensor box blocks its own events.
    noting->Forget();
    noting->FillSamplingRateSensorBox(sensor, 0, 100, 100.0 / 3);
    // Each item is 100 divided by a whole number: 1, 2, 3, 4, 5, 10, 20, 25, 50 and 100. The
    // current rate 100.0 / 3 is not whole and appears as 33.3333, in its place between 50 and 25.
    EXPECT_EQ(BoxItems(*sensor), (Texts{"100", "50", "33.3333", "25", "20", "10", "5", "4", "2", "1"}));
    EXPECT_EQ(sensor->GetValue(), "33.3333");
    EXPECT_NE(sensor->GetBackgroundColour(), wxColour(255, 0, 0));
    EXPECT_TRUE(noting->readBacks.empty()) << "filling is no edit";
}

TEST_F(NoviceTree, HintsNameTheNodeCountAndTheSamplesPerPacket)
{
    ASSERT_NE(MakeNoting(), nullptr);
    ListNodes({5});
    Focus(5);
    auto* nodes = dynamic_cast<wxStaticText*>(noting->FindWindow("sensor_settings_novice_global_sampling_rate_nodes"));
    auto* perPacket = dynamic_cast<wxStaticText*>(noting->FindWindow("sensor_settings_novice_global_spm"));
    ASSERT_NE(nodes, nullptr);
    ASSERT_NE(perPacket, nullptr);
    const wxColour orange(255, 128, 0);
    struct Case {
        const char* what;
        TavorinConfig config;
        std::string nodes;
        std::string perPacket;
        bool orangeText;
    };
    // Samples per packet are sampling rate times slots divided by slot frequency: 500 * 40 / 8000
    // = 2.5, 310 * 40 / 4000 = 3.1 and 100 * 40 / 100 = 40. Halves still count as even enough, so
    // 2.5 keeps its normal colour while 3.1 turns orange.
    const Case cases[] = {
        {"half samples", *Config({Global(500), Radio(1, 40, 8000)}), "(19 nodes supported)",
         "(2.5 samples per packet)", false},
        {"uneven samples", *Config({Global(310), Radio(1, 40, 4000)}), "", "(3.1 samples per packet)", true},
        {"first radio version, slow slots", *Config({Global(100), Radio(0, 40, 100)}), "(13 nodes supported)",
         "(40 samples per packet)", false},
        {"no radio record", *Config({Global(500)}), "", "", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        noting->Receive("COM1", 5, test.config);
        noting->CheckChangedSamplingRate();
        EXPECT_EQ(nodes->GetLabel(), test.nodes);
        EXPECT_EQ(perPacket->GetLabel(), test.perPacket);
        // Colour and tooltip are checked only where a packet hint is expected.
        if (!test.perPacket.empty()) {
            EXPECT_EQ(perPacket->GetForegroundColour() == orange, test.orangeText);
            EXPECT_EQ(perPacket->GetToolTipText(), "An integer number for samples per packet is recommended.\n"
                                                   "Modify the Sampling Rate or No. of Nodes accordingly.");
        }
        // The hint works on copies: the working record keeps its timer source.
        EXPECT_EQ(noting->GetWorkingConfigs().at("COM1").at(5).GetGlobalSamplingConfig().timerSource, 0);
    }
}

}  // namespace
}  // namespace studio::test
