// The sampling sub-panel of the expert dialog's sensor pages: the rate list
// a node's global rate gives, and the two read-backs side by side (the
// fixed-length one on the accelerometer page, the generic one on the page
// of unknown sensors), which differ on purpose in their texts and edges.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/checkbox.h>
#include <wx/combobox.h>

#include "data/config/AccelConfig.h"
#include "data/config/GPSConfiguration.h"
#include "data/config/TripleAxisConfig.h"
#include "wx/sensors/expert/SensorConfigExpertFixture.h"

namespace studio::test {
namespace {

// The same sub-panel sits on both pages, and the prefix of its control names tells the two apart.
// The dialog's fill and read-back functions take it as an argument.
const wxString kSamplingAccelPrefix = "sensor_settings_accel_";
const wxString kSamplingUnknownPrefix = "sensor_settings_unknown_";
// The number is also part of the tree item "Unknown Triple 15" that UseNode() opens, so the two
// have to change together.
constexpr unsigned kSamplingUnknownSensor = 15;
const wxColour kSamplingRed(255, 0, 0);
const wxColour kSamplingOrange(255, 128, 0);

// Orange marks a value that was accepted after being changed, red one that was refused, and Plain
// stands for any other colour.
enum class SamplingShade { Plain, Orange, Red };

// The modulus divides the global rate: at 100, a modulus of 2 samples at 50.
std::shared_ptr<tavorin::AccelConfig> SamplingAccelAt(std::uint32_t mod)
{
    auto accel = std::make_shared<tavorin::AccelConfig>();
    accel->mod = mod;
    return accel;
}

std::shared_ptr<tavorin::TripleAxisConfig> SamplingTripleAt(unsigned sensor, std::uint32_t mod, unsigned channel)
{
    auto triple = std::make_shared<tavorin::TripleAxisConfig>(static_cast<std::uint8_t>(sensor), 1, 0);
    triple->mod = mod;
    // The descriptor's byte form carries the modulus only when it is to be adopted.
    triple->adoptMod = true;
    triple->samplingChannel = static_cast<std::uint8_t>(channel);
    return triple;
}

class SensorConfigExpertSampling : public SensorConfigExpert {
protected:
    // Node 5's working configuration becomes `records`; its row is focused
    // once, and both pages of the sub-panel are loaded.
    void UseNode(const std::vector<std::shared_ptr<tavorin::AbstractConfig>>& records)
    {
        // Only the first call makes the dialog. Later calls in the same test reuse it, so a loop
        // can change the node's records without starting over.
        if (dialog == nullptr) {
            ASSERT_NE(MakeDialog(), nullptr);
            Know(5);
        }
        // A store of its own: a merge would keep the earlier descriptors first.
        dialog->RemoveNodeID(5);
        dialog->OnConfigUpdate("COM1", 5, Config(records));
        Idle();
        // GetDestID() fails as long as no row is selected. The focus is therefore set once and
        // kept by the later calls.
        unsigned focused = 0;
        if (!dialog->GetDestID(focused)) {
            FocusNode(5);
        }
        // Opening both pages loads their controls, which the typing and reading helpers look up by
        // name.
        dialog->SelectPanel("Accelerometer", "Sensors", true);
        dialog->SelectPanel("Unknown Triple 15", "Sensors", true);
        Idle();
    }
    // The standard node: global rate G, both sensors at modulus m0, the
    // unknown sensor sending on channel 9.
    void UseRates(std::uint16_t globalRate, std::uint32_t currentMod)
    {
        // Both sensors get the same current modulus, so one case can be run through either
        // read-back with the same starting point.
        UseNode({Global(globalRate), SamplingAccelAt(currentMod),
                 Generic(tavorin::CONFIG_TRIPLE_AXIS, {SamplingTripleAt(kSamplingUnknownSensor, currentMod, 9)})});
    }
    // The generic read-back checks these three fields along with the rate, so they need valid
    // texts even where only the rate is of interest.
    void TypeGenericFields(const wxString& mask, const wxString& wordSize, const wxString& channel)
    {
        Type("sensor_settings_unknown_ext_instance_mask", mask);
        Type("sensor_settings_unknown_ext_word_size", wordSize);
        Type("sensor_settings_unknown_ext_channel", channel);
    }
    std::vector<std::string> RateList(const wxString& prefix) const
    {
        std::vector<std::string> items;
        auto* box = dynamic_cast<wxComboBox*>(dialog->FindWindow(wxXmlResource::GetXRCID(prefix + "sampling_rate")));
        // A control that is not found gives an empty list, so the comparison fails instead of the
        // test crashing.
        for (unsigned index = 0; box != nullptr && index < box->GetCount(); ++index) {
            items.push_back(box->GetString(index).ToStdString());
        }
        return items;
    }
    // This is the text in the box, which need not be one of its list items: a modulus of 3 at 100
    // shows 33.33333333.
    std::string RateText(const wxString& prefix) const
    {
        return dynamic_cast<wxComboBox*>(dialog->FindWindow(wxXmlResource::GetXRCID(prefix + "sampling_rate")))
            ->GetValue()
            .ToStdString();
    }
    SamplingShade ShadeOf(const wxString& name) const
    {
        const wxColour colour = Colour(name.c_str());
        return colour == kSamplingRed ? SamplingShade::Red : colour == kSamplingOrange ? SamplingShade::Orange : SamplingShade::Plain;
    }
    // A maxRate of 0 sets no limit of its own, and the global rate is then the maximum. The
    // message is extended or replaced by the call, so a caller who wants only the new text has to
    // empty it first.
    bool ReadFixed(tavorin::SamplingConfig& record, wxString& message, unsigned maxRate = 0, bool alwaysAdopt = false)
    {
        return dialog->GetSamplingConfig(record, 5, kSamplingAccelPrefix, message, maxRate, false, alwaysAdopt);
    }
    // The type and sensor say which descriptor of the node is being edited. The read-back needs
    // this to know the channel that descriptor already holds.
    bool ReadGeneric(tavorin::SamplerConfig& record, wxString& message, unsigned maxRate = 0,
                     tavorin::ConfigType type = tavorin::CONFIG_TRIPLE_AXIS, unsigned sensor = kSamplingUnknownSensor)
    {
        return dialog->GetSamplerConfig(record, 5, kSamplingUnknownPrefix, message, maxRate, type, sensor, -1);
    }
};

TEST_F(SensorConfigExpertSampling, RateListsHoldTheWholeDivisorsOfTheGlobalRate)
{
    struct Case {
        std::uint16_t globalRate;
        unsigned maxRate;
        std::uint32_t mod;
        std::vector<std::string> list;
        std::string shown;
    };
    // The lists are not complete: at 1000 the last entry is 20, at 100 it is 10, although smaller
    // whole divisors exist. A maximum of 300 only takes 1000 and 500 off the top and adds nothing
    // at the bottom. A modulus of 0 is shown as the full rate, like 1.
    const Case cases[] = {
        {1000, 0, 1, {"1000", "500", "250", "200", "125", "100", "50", "40", "25", "20"}, "1000"},
        {1000, 300, 4, {"250", "200", "125", "100", "50", "40", "25", "20"}, "250"},
        {100, 0, 1, {"100", "50", "25", "20", "10"}, "100"},
        {100, 0, 3, {"100", "50", "25", "20", "10"}, "33.33333333"},
        {100, 0, 0, {"100", "50", "25", "20", "10"}, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.globalRate << " / " << c.mod << " max " << c.maxRate);
        // The node holds nothing but its global rate. The records to show are handed to the fill
        // functions directly.
        UseNode({Global(c.globalRate)});
        EXPECT_TRUE(dialog->UseSamplingConfig(*SamplingAccelAt(c.mod), kSamplingAccelPrefix, c.maxRate));
        EXPECT_TRUE(dialog->UseSamplerConfig(*SamplingTripleAt(kSamplingUnknownSensor, c.mod, 9), kSamplingUnknownPrefix, c.maxRate));
        for (const wxString& prefix : {kSamplingAccelPrefix, kSamplingUnknownPrefix}) {
            EXPECT_EQ(RateList(prefix), c.list) << prefix;
            EXPECT_EQ(RateText(prefix), c.shown) << prefix;
        }
    }
}

TEST_F(SensorConfigExpertSampling, AModulusOfZeroReadsBackAsOneAdopted)
{
    // The generic descriptor keeps a modulus of 0 as received.
    UseNode({Global(100), Generic(tavorin::CONFIG_TRIPLE_AXIS, {SamplingTripleAt(kSamplingUnknownSensor, 0, 9)})});
    ASSERT_TRUE(dialog->UseSamplerConfig(*SamplingTripleAt(kSamplingUnknownSensor, 0, 9), kSamplingUnknownPrefix, 0));
    EXPECT_EQ(RateText(kSamplingUnknownPrefix), "100");
    auto record = SamplingTripleAt(kSamplingUnknownSensor, 0, 9);
    wxString message;
    ASSERT_TRUE(ReadGeneric(*record, message));
    // The full rate of 100 means a modulus of 1. That differs from the 0 the node holds, so it is
    // adopted, although the user changed nothing.
    EXPECT_EQ(record->mod, 1u);
    EXPECT_TRUE(record->adoptMod);
    EXPECT_EQ(message, "");
}

TEST_F(SensorConfigExpertSampling, WithoutASelectedNodeOnlyTheFlagsAreSet)
{
    ASSERT_NE(MakeDialog(), nullptr);
    dialog->SelectPanel("Accelerometer", "Sensors", true);
    auto* box = dynamic_cast<wxComboBox*>(Control("sensor_settings_accel_sampling_rate"));
    // 70 is a marker. If the fill touched the list or the text, it would be gone.
    box->Append("70");
    box->ChangeValue("70");
    auto record = SamplingAccelAt(2);
    record->enableLogging = true;
    record->enableTransmit = false;
    // Without a node there is no global rate to work out a list from, hence the false. The flags
    // come from the record alone and are set all the same.
    EXPECT_FALSE(dialog->UseSamplingConfig(*record, kSamplingAccelPrefix, 0));
    EXPECT_TRUE(dynamic_cast<wxCheckBox*>(Control("sensor_settings_accel_enable_logging"))->GetValue());
    EXPECT_FALSE(dynamic_cast<wxCheckBox*>(Control("sensor_settings_accel_enable_transmit"))->GetValue());
    EXPECT_EQ(RateList(kSamplingAccelPrefix), std::vector<std::string>{"70"});
    EXPECT_EQ(RateText(kSamplingAccelPrefix), "70");
}

TEST_F(SensorConfigExpertSampling, GenericFillShowsTheBlocksFields)
{
    UseRates(100, 1);
    auto triple = SamplingTripleAt(kSamplingUnknownSensor, 1, 12);
    // The mask is shown as eight binary digits, highest bit first: 0x05 becomes 00000101.
    triple->instanceMask = 0x05;
    triple->wordSize = 24;
    // Hidden beforehand, so that finding it shown later proves that the fill shows it.
    dialog->FindWindow(XRCID("sensor_settings_unknown_ext_panel"))->Hide();
    ASSERT_TRUE(dialog->UseSamplerConfig(*triple, kSamplingUnknownPrefix, 0));
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_unknown_ext_instance_mask"))->GetValue(), "00000101");
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_unknown_ext_word_size"))->GetValue(), "24");
    EXPECT_EQ(dynamic_cast<wxComboBox*>(Control("sensor_settings_unknown_ext_channel"))->GetValue(), "12");
    EXPECT_TRUE(Control("sensor_settings_unknown_ext_panel")->IsShown());
    EXPECT_FALSE(Control("sensor_settings_unknown_ext_value_mask")->IsShown());
    EXPECT_FALSE(Control("sensor_settings_unknown_ext_value_mask_text")->IsShown());
}

TEST_F(SensorConfigExpertSampling, BothReadBacksSideBySide)
{
    // The values are bits, so Both runs a case through the two read-backs. Inside this test the
    // name Generic means the enumerator and hides the record-building function.
    enum Variant { Fixed = 1, Generic = 2, Both = 3 };
    struct Case {
        const char* typed;
        std::uint16_t globalRate;
        std::uint32_t currentMod;
        unsigned maxRate;
        int variants;
        bool result;
        // True only when the resulting modulus differs from the node's current one: 100 at a
        // global rate of 100 gives 1, which is adopted over 2 but not over 1.
        bool adopted;
        // The record goes in with 7, which no case results in, so finding it afterwards shows that
        // the field was not written.
        std::uint32_t mod;  // 7: as passed in
        SamplingShade shade;
        std::string fixedText;
        std::string genericText;
    };
    // The rate that follows is the one really used. The fixed-length read-back cuts it to a whole
    // number, the generic one gives decimals: 33 against 33.33333333.
    const std::string notDivisor = "Sampling rate is not a divisor of the global sampling rate! Using: ";
    // The quotient is rounded down, so the rate may go up: 100 / 60 gives 1 and a rate of 100. A
    // maximum overrules that: 1000 / 300 would give 3, but 333 is above 300, so the modulus
    // becomes 4 and the rate 250. 200 / 66.66666667 falls just short of 3 and must still give 3. A
    // rate of 0.001 needs a modulus of 100000, which is refused for both records here.
    const Case cases[] = {
        {"50", 100, 2, 0, Both, true, true, 2, SamplingShade::Plain, "", ""},
        {"100", 100, 1, 0, Both, true, false, 7, SamplingShade::Plain, "", ""},
        {"100", 100, 2, 0, Both, true, true, 1, SamplingShade::Plain, "", ""},
        {"150", 100, 1, 0, Both, true, false, 7, SamplingShade::Orange,
         "Sampling rate is to large (maximum is 100)! Using: 100.\n",
         "Sampling rate is to large (maximum is 100)! Using: 100.\n"},
        {"300", 1000, 1, 300, Both, true, true, 4, SamplingShade::Orange, notDivisor + "250.\n", notDivisor + "250.\n"},
        {"600", 1000, 1, 300, Both, true, true, 4, SamplingShade::Orange,
         "Sampling rate is to large (maximum is 300)! Using: 250.\n",
         "Sampling rate is to large (maximum is 300)! Using: 250.\n"},
        {"30", 100, 1, 0, Both, true, true, 3, SamplingShade::Orange, notDivisor + "33.\n", notDivisor + "33.33333333.\n"},
        {"60", 100, 1, 0, Both, true, true, 1, SamplingShade::Orange, notDivisor + "100.\n", notDivisor + "100.\n"},
        {"33.33333333", 100, 1, 0, Generic, true, true, 3, SamplingShade::Plain, "", ""},
        {"33.33333333", 100, 1, 0, Fixed, true, true, 3, SamplingShade::Orange, notDivisor + "33.\n", ""},
        // A shown rate just below the divisor's: the divisor, not the one below it.
        {"66.66666667", 200, 1, 0, Generic, true, true, 3, SamplingShade::Plain, "", ""},
        {"66.66666667", 200, 1, 0, Fixed, true, true, 3, SamplingShade::Orange, notDivisor + "66.\n", ""},
        {"0.001", 100, 1, 0, Both, false, false, 7, SamplingShade::Red, "Invalid sampling rate!\n",
         "Invalid sampling rate!\n"},
        {"abc", 100, 1, 0, Both, false, false, 7, SamplingShade::Red, "Invalid sampling rate!\n", "Invalid sampling rate!\n"},
        {"0", 100, 1, 0, Both, false, false, 7, SamplingShade::Red, "Invalid sampling rate!\n", "Invalid sampling rate!\n"},
        {"-5", 100, 1, 0, Both, false, false, 7, SamplingShade::Red, "Invalid sampling rate!\n", "Invalid sampling rate!\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.typed << " at " << c.globalRate << ", m0 " << c.currentMod);
        // Set up anew for each case, because the current modulus decides whether the result is
        // adopted.
        UseRates(c.globalRate, c.currentMod);
        if ((c.variants & Fixed) != 0) {
            Type("sensor_settings_accel_sampling_rate", c.typed);
            auto record = SamplingAccelAt(7);
            // Text from an earlier check, which shows whether the read-back adds to the message or
            // replaces it.
            wxString message = "earlier line\n";
            EXPECT_EQ(ReadFixed(*record, message, c.maxRate), c.result);
            // The collected text is kept, extended, or replaced as a whole when a too-large rate was lowered.
            const std::string kept = c.typed == std::string("600") ? "" : "earlier line\n";
            EXPECT_EQ(message.ToStdString(), kept + c.fixedText);
            EXPECT_EQ(record->adoptMod, c.adopted);
            EXPECT_EQ(record->mod, c.mod);
            EXPECT_EQ(ShadeOf("sensor_settings_accel_sampling_rate"), c.shade);
        }
        if ((c.variants & Generic) != 0) {
            Type("sensor_settings_unknown_sampling_rate", c.typed);
            // Valid fields and the sensor's own channel, so that the rate alone decides the
            // result.
            TypeGenericFields("00000001", "16", "9");
            auto record = SamplingTripleAt(kSamplingUnknownSensor, 7, 9);
            wxString message;
            EXPECT_EQ(ReadGeneric(*record, message, c.maxRate), c.result);
            EXPECT_EQ(message.ToStdString(), c.genericText);
            EXPECT_EQ(record->adoptMod, c.adopted);
            EXPECT_EQ(record->mod, c.mod);
            EXPECT_EQ(ShadeOf("sensor_settings_unknown_sampling_rate"), c.shade);
        }
    }
}

TEST_F(SensorConfigExpertSampling, TheLimitsOfTheRateAndTheGlobalRate)
{
    UseRates(1000, 1);
    // With this setting a rate of 500 passes a maximum of 400 without a message, and 1000 / 500
    // gives the modulus 2.
    frame->GetConfig().ignoreMaxRate = true;
    Type("sensor_settings_accel_sampling_rate", "500");
    tavorin::AccelConfig fixed;
    wxString message;
    EXPECT_TRUE(ReadFixed(fixed, message, 400));
    EXPECT_EQ(message, "");
    EXPECT_EQ(fixed.mod, 2u);

    // The GNSS settings carry their modulus in 32 bits.
    UseNode({Global(100)});
    Type("sensor_settings_unknown_sampling_rate", "0.001");
    TypeGenericFields("00000001", "16", "9");
    tavorin::GPSConfiguration gnss;
    message.clear();
    // The same 0.001 at 100 that the other records refuse is accepted here, as 100 / 0.001 =
    // 100000 fits the wider field.
    EXPECT_TRUE(ReadGeneric(gnss, message, gnss.GetMaxRate(), tavorin::CONFIG_OTHER_AXIS, 2));
    EXPECT_EQ(gnss.mod, 100000u);
    EXPECT_TRUE(gnss.adoptMod);

    // Neither node has a global rate now. Node 6 is read while node 5 has the focus, so the
    // read-back has to go by the number it is given.
    UseNode({SamplingAccelAt(1)});
    dialog->OnConfigUpdate("COM1", 6, Config({SamplingAccelAt(1)}));
    for (const char* typed : {"50", "abc"}) {
        Type("sensor_settings_accel_sampling_rate", typed);
        message.clear();
        EXPECT_FALSE(dialog->GetSamplingConfig(fixed, 6, kSamplingAccelPrefix, message, 0, false, false));
        // Only the end is compared, which leaves room for a line about the typed text before it.
        // Even a valid rate such as 50 is refused, because no modulus can be worked out.
        EXPECT_TRUE(message.EndsWith("Unable to determine the global sampling rate!\n")) << message;
    }
}

TEST_F(SensorConfigExpertSampling, AnUndeterminedThreeStateBoxReadsAsOff)
{
    // The layout has to be changed before UseRates() makes the dialog. Boxes that are already
    // loaded would keep their two states.
    UseLayoutVariant([](std::string& text) {
        const std::string box = "<object class=\"wxCheckBox\" name=\"sensor_settings_accel_enable_sampling\">";
        text.replace(text.find(box), box.size(), box + "<style>wxCHK_3STATE|wxCHK_ALLOW_3RD_STATE_FOR_USER</style>");
    });
    UseRates(100, 1);
    auto* box = dynamic_cast<wxCheckBox*>(Control("sensor_settings_accel_enable_sampling"));
    // Asserted first, because setting the undetermined state is only allowed on a box that has
    // three states.
    ASSERT_TRUE(box->Is3State());
    box->Set3StateValue(wxCHK_UNDETERMINED);
    // A valid rate, so that the read-back succeeds and the flag it wrote can be looked at.
    Type("sensor_settings_accel_sampling_rate", "100");
    tavorin::AccelConfig record;
    wxString message;
    ASSERT_TRUE(ReadFixed(record, message));
    EXPECT_FALSE(record.enableSampling);
}

TEST_F(SensorConfigExpertSampling, GenericFieldsAreCheckedBeforeTheChannel)
{
    struct Case {
        const char* mask;
        const char* wordSize;
        const char* channel;
        bool result;
        std::string message;
        std::uint8_t instanceMask;
        std::uint8_t bits;
    };
    // The mask takes exactly eight binary digits: seven, nine or a stray letter are refused. The
    // word sizes 16 and 24 pass, while 0, 12 and 40 do not. The channel has to fit a byte, so -1
    // and 256 are refused. With all three wrong, the messages are collected in the order mask,
    // word size, channel.
    const Case cases[] = {
        {"10000001", "16", "9", true, "", 0x81, 16},
        {"1000000", "16", "9", false, "Invalid instance mask!\n", 0, 16},
        {"100000001", "16", "9", false, "Invalid instance mask!\n", 0, 16},
        {"1000000x", "16", "9", false, "Invalid instance mask!\n", 0, 16},
        {"00000001", "24", "9", true, "", 0x01, 24},
        {"00000001", "12", "9", false, "Invalid word size!\n", 0, 16},
        {"00000001", "0", "9", false, "Invalid word size!\n", 0, 16},
        {"00000001", "40", "9", false, "Invalid word size!\n", 0, 16},
        {"1000000x", "12", "256", false, "Invalid instance mask!\nInvalid word size!\nInvalid channel value!\n", 0, 16},
        {"00000001", "16", "-1", false, "Invalid channel value!\n", 0, 16},
    };
    UseRates(100, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mask << " " << c.wordSize << " " << c.channel);
        Type("sensor_settings_unknown_sampling_rate", "100");
        TypeGenericFields(c.mask, c.wordSize, c.channel);
        auto record = SamplingTripleAt(kSamplingUnknownSensor, 1, 9);
        wxString message;
        EXPECT_EQ(ReadGeneric(*record, message), c.result);
        EXPECT_EQ(message.ToStdString(), c.message);
        // A refused record is not looked at, so the last two columns of those cases carry no
        // expectation.
        if (c.result) {
            EXPECT_EQ(record->instanceMask, c.instanceMask);
            EXPECT_EQ(record->wordSize, c.bits);
        }
    }
    // A hidden word-size box is not read.
    Control("sensor_settings_unknown_ext_word_size")->Hide();
    TypeGenericFields("00000001", "12", "9");
    auto record = SamplingTripleAt(kSamplingUnknownSensor, 1, 9);
    wxString message;
    EXPECT_TRUE(ReadGeneric(*record, message));
    EXPECT_EQ(record->wordSize, 16);
}

TEST_F(SensorConfigExpertSampling, AChannelInUseMovesToTheLowestFreeOne)
{
    std::vector<std::shared_ptr<tavorin::AxisConfig>> others;
    // Channels 0 to 3 and 5 are taken, which leaves 4 as the lowest gap. The sensor numbers 16 to
    // 19 and 21 stay clear of each other and of the edited sensor 15.
    for (const unsigned channel : {0u, 1u, 2u, 3u, 5u}) {
        others.push_back(SamplingTripleAt(16 + channel, 1, channel));
    }
    // The edited sensor holds channel 9 itself, which matters for the second half of the test.
    others.push_back(SamplingTripleAt(kSamplingUnknownSensor, 1, 9));
    UseNode({Global(100), Generic(tavorin::CONFIG_TRIPLE_AXIS, others)});
    Type("sensor_settings_unknown_sampling_rate", "100");
    TypeGenericFields("00000001", "16", "5");
    auto record = SamplingTripleAt(kSamplingUnknownSensor, 1, 9);
    wxString message;
    // A channel in use is no reason to refuse. The read-back succeeds with the free channel, and
    // the message and the orange field tell of the change.
    EXPECT_TRUE(ReadGeneric(*record, message));
    EXPECT_EQ(message, "Channel 5 is in use: using channel 4.\n");
    EXPECT_EQ(record->samplingChannel, 4);
    EXPECT_EQ(ShadeOf("sensor_settings_unknown_ext_channel"), SamplingShade::Orange);

    // Its own channel is the descriptor's to keep.
    Type("sensor_settings_unknown_ext_channel", "9");
    // Emptied because the read-back would otherwise leave the line about channel 5 in it.
    message.clear();
    EXPECT_TRUE(ReadGeneric(*record, message));
    EXPECT_EQ(message, "");
    // Channel 9 is taken in the node's records, but by sensor 15 itself, so it is not moved. The
    // record held 4 from the first read-back, so the 9 was written by this one.
    EXPECT_EQ(record->samplingChannel, 9);
}

}  // namespace
}  // namespace studio::test
