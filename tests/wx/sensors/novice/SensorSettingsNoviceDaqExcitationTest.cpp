// The novice dialog's sensor excitation page: the supply voltages it shows
// and checks, and the supply switches it takes from the node's channels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/sensors/SensorSettingsNoviceDaqFixture.h"
#include "wx/support/DialogTestKit.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Supplies = std::vector<std::shared_ptr<PowerManagementConfig>>;

// The tests show the page with known supplies, type voltages and compare the working copy, the
// message and the red fields. One text event reads the whole page back, so the three voltages are
// checked together and one bad value keeps all of them from being written. ShowSupplies gives a
// fresh starting state, EnterAll makes one edit of all fields, and WorkingSupply looks at the
// result. The supplies' switches are not typed anywhere: they follow from the channels' settings
// at the same read-back.
class NoviceDaqExcitation : public NoviceDaqPage {
protected:
    // Three channels, the first with its current source as given, and the supplies.
    void ShowSupplies(const Supplies* supplies, bool currentSource = true)
    {
        // Of the three channels this one alone can have its current source on, so the flag decides
        // whether the unipolar supplies are needed.
        const DaqEntries first{DaqStage(true, 1), DaqSEHV(false), DaqGain(1), DaqSource(currentSource),
                               DaqUserPower(false)};
        const DaqEntries others = LowVoltageEntries();
        ShowPage("Sensor Excitation",
                 {Generic(CONFIG_SINGLE_AXIS,
                          {DaqChannel(1, 1, &first), DaqChannel(2, 2, &others), DaqChannel(3, 3, &others)}),
                  PowerRecord(supplies)});
    }
    // The three fields as typed; the last one raises the read-back.
    void EnterAll(const wxString& iepe, const wxString& positive, const wxString& negative)
    {
        // ChangeValue raises no text event, so no read-back sees a half-filled page. The negative
        // field is emptied the same way, which makes Enter a real change even where the field
        // already held that voltage.
        Text("vyra_excitation_iepe")->ChangeValue(iepe);
        Text("vyra_excitation_pos")->ChangeValue(positive);
        Text("vyra_excitation_neg")->ChangeValue(wxEmptyString);
        Enter("vyra_excitation_neg", negative);
    }
    template <class Entry>
    const Entry& WorkingSupply(std::size_t index) const
    {
        // The index is the place in the record's list, not the number given to Unipolar or
        // Bipolar: Bipolar(2, 5, -5) in second place is index 1. A wrong index or type throws and
        // fails the test.
        return dynamic_cast<const Entry&>(*WorkingSupplies().configs.at(index));
    }
};

TEST_F(NoviceDaqExcitation, VoltagesNeedTheirSign)
{
    struct Case {
        const char* iepe;
        const char* positive;
        const char* negative;
        const char* message;
    };
    // Zero has neither sign and is refused in each field, as is text that is no number. Messages
    // are joined in field order. The last case shows that small values such as 0.001 are accepted.
    const Case cases[] = {
        {"0", "12", "-12", "Invalid IEPE voltage!"},
        {"24", "0", "-12", "Invalid positive voltage!"},
        {"24", "12", "0", "Invalid negative voltage!"},
        {"0", "0", "0", "Invalid IEPE voltage!\nInvalid positive voltage!\nInvalid negative voltage!"},
        {"x", "", "1", "Invalid IEPE voltage!\nInvalid positive voltage!\nInvalid negative voltage!"},
        {"24", "0.001", "-0.5", ""},
    };
    const Supplies supplies{Unipolar(0, 12), Bipolar(2, 5, -5)};
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.iepe) + " " + test.positive + " " + test.negative);
        // Brings back 12, 5 and -5 in each pass, so a refused case is compared with untouched
        // values.
        ShowSupplies(&supplies);
        EnterAll(test.iepe, test.positive, test.negative);
        EXPECT_EQ(Message(), test.message);
        const std::string message = test.message;
        EXPECT_EQ(Red("vyra_excitation_iepe"), message.find("IEPE") != std::string::npos);
        EXPECT_EQ(Red("vyra_excitation_pos"), message.find("positive") != std::string::npos);
        EXPECT_EQ(Red("vyra_excitation_neg"), message.find("negative") != std::string::npos);
        const bool applied = message.empty();
        // With "24", "0", "-12" the IEPE voltage is valid by itself, yet the supply stays at 12
        // because the positive one is refused.
        EXPECT_FLOAT_EQ(WorkingSupply<PowerManagementConfigUniPolar>(0).outputVoltage, applied ? 24.0f : 12.0f);
        EXPECT_FLOAT_EQ(WorkingSupply<PowerManagementConfigBiPolar>(1).negOutputVoltage, applied ? -0.5f : -5.0f);
        EXPECT_EQ(MarkedPages(5).count("Sensor Excitation"), applied ? 1u : 0u);
    }
}

TEST_F(NoviceDaqExcitation, WithoutTheUserSupplyItsFieldsAreEmptyButStillChecked)
{
    // The bipolar supply has number 1 here and 2 in the other tests. With 1 the page does not take
    // it for the user supply.
    const Supplies supplies{Unipolar(0, 12), Bipolar(1, 5, -5)};
    ShowSupplies(&supplies);
    EXPECT_EQ(TextOf("vyra_excitation_iepe"), "12");
    EXPECT_EQ(TextOf("vyra_excitation_pos"), "");
    EXPECT_EQ(TextOf("vyra_excitation_neg"), "");
    // The valid 24 is held back by the two empty fields, which count as invalid.
    Enter("vyra_excitation_iepe", "24");
    EXPECT_EQ(Message(), "Invalid positive voltage!\nInvalid negative voltage!");
    EnterAll("24", "15", "-15");
    EXPECT_FLOAT_EQ(WorkingSupply<PowerManagementConfigUniPolar>(0).outputVoltage, 24.0f);
    // Even valid voltages have no user supply to go to, so this one keeps its whole text form.
    EXPECT_EQ(WorkingSupply<PowerManagementConfigBiPolar>(1).ToString(), supplies[1]->ToString());
}

TEST_F(NoviceDaqExcitation, EveryUnipolarSupplyFollowsTheChannelsCurrentSources)
{
    struct Case {
        bool currentSource;
    };
    for (const Case test : {Case{true}, Case{false}}) {
        SCOPED_TRACE(test.currentSource);
        // Each switch starts opposite to what is expected, so a correct value must have been
        // written by the read-back. The second unipolar supply also starts at 5 and has to take
        // the field's 12.
        const Supplies supplies{Unipolar(0, 12, !test.currentSource), Bipolar(2, 5, -5, true),
                                Unipolar(1, 5, !test.currentSource)};
        ShowSupplies(&supplies, test.currentSource);
        Enter("vyra_excitation_iepe", "12");
        for (const std::size_t index : {std::size_t{0}, std::size_t{2}}) {
            const auto& supply = WorkingSupply<PowerManagementConfigUniPolar>(index);
            EXPECT_FLOAT_EQ(supply.outputVoltage, 12.0f);
            EXPECT_EQ(supply.enableSupply, test.currentSource);
        }
        // No channel powers a user sensor.
        EXPECT_FALSE(WorkingSupply<PowerManagementConfigBiPolar>(1).enableSupply);
    }
}

TEST_F(NoviceDaqExcitation, VoltagesShowWithSixSignificantDigits)
{
    const Supplies supplies{Unipolar(0, 12), Bipolar(2, 5, -5)};
    ShowSupplies(&supplies);
    EnterAll("24.0", "3.3", "-3.30");
    // The refill writes the fields anew from the working copy, replacing the typed text. The float
    // nearest 3.3 is about 3.29999995, which six significant digits turn back into 3.3.
    noting->OnNodeListUpdate(kMarkerPageRefill);
    Idle();
    EXPECT_EQ(TextOf("vyra_excitation_iepe"), "24");
    EXPECT_EQ(TextOf("vyra_excitation_pos"), "3.3");
    EXPECT_EQ(TextOf("vyra_excitation_neg"), "-3.3");
}

TEST_F(NoviceDaqExcitation, ApplySendsTheSuppliesRecordAlone)
{
    settings.autoStoreSettings = false;
    const Supplies supplies{Unipolar(0, 12), Bipolar(2, 5, -5), Unipolar(1, 12)};
    ShowSupplies(&supplies);
    Enter("vyra_excitation_iepe", "24");
    ASSERT_EQ(MarkedTypes(5), std::set<ConfigType>{CONFIG_OTHER_AXIS});
    // Dropping earlier items lets the count of one below stand for Apply alone.
    library->sentConfigurations.clear();
    MessageCapture answers({wxYES});
    PressButton(noting, "sensor_settings_novice_apply");
    Idle();
    ASSERT_EQ(library->sentConfigurations.size(), 1u);
    const SentConfiguration& item = library->sentConfigurations.front();
    // Decoding the sent bytes checks what goes to the node, not the dialog's working copy.
    const TavorinConfig sent(std::vector<unsigned char>(item.bytes.begin(), item.bytes.end()), 5);
    EXPECT_FALSE(sent.HasConfig(CONFIG_SINGLE_AXIS));
    ASSERT_TRUE(sent.HasConfig(CONFIG_OTHER_AXIS, 0));
    const auto& list =
        dynamic_cast<const PowerManagementSettings&>(*sent.GetOtherAxisConfig(0).specificSensorSettings);
    ASSERT_EQ(list.configs.size(), 3u);
    for (const std::size_t index : {std::size_t{0}, std::size_t{2}}) {
        const auto& supply = dynamic_cast<const PowerManagementConfigUniPolar&>(*list.configs[index]);
        EXPECT_FLOAT_EQ(supply.outputVoltage, 24.0f);
        // On because channel 1's current source is on, the default of ShowSupplies.
        EXPECT_TRUE(supply.enableSupply);
    }
}

TEST_F(NoviceDaqExcitation, ADescriptorWithoutSettingsKeepsTheFieldsAndGivesNoRecord)
{
    const Supplies supplies{Unipolar(0, 12), Bipolar(2, 5, -5)};
    ShowSupplies(&supplies);
    // The page was filled from real supplies first, so the 12 that stays in the field is left from
    // that fill.
    ReplaceWorking({Generic(CONFIG_SINGLE_AXIS, {}), PowerRecord(nullptr)});
    EXPECT_EQ(TextOf("vyra_excitation_iepe"), "12");
    // A valid edit, so the missing settings alone are the reason that nothing is written or
    // marked.
    Enter("vyra_excitation_iepe", "20");
    EXPECT_EQ(Working().GetOtherAxisConfig(0).specificSensorSettings, nullptr);
    EXPECT_EQ(MarkedPages(5).count("Sensor Excitation"), 0u);
}

}  // namespace
}  // namespace studio::test
