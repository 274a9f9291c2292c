// The novice dialog's sampling channels page: five multi-line columns built
// from the node's channel map with its custom channels laid over it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/config/IMAConfig.h"
#include "data/config/StatusConfig.h"
#include "wx/sensors/SensorSettingsNoviceDaqFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using ColumnTexts = std::vector<std::string>;

// The tests open the channels page on a few records and compare its five labels as blocks of text,
// in the order of this array. Rows line up only through line breaks: a channel starts on the same
// line in each column, and several conversion factors take one line each. Custom channels are put
// into the library under the node's serial number and the channel number. The page has to be
// refilled before they appear.
constexpr const char* kChannelsTestColumns[] = {"channels_channel", "channels_sensor", "channels_wordsize",
                                                "channels_values", "channels_conv"};

// Gives the one-line row that most expectations start with: channel 2, IMA, 16 bits, 6 values,
// factor 1.
std::shared_ptr<AbstractConfig> ImaOnChannel2()
{
    auto ima = std::make_shared<IMAConfig>();
    ima->imaVersion = 1;
    ima->samplingChannel = 2;
    ima->valuesPerMessage = 6;
    return ima;
}

// With the battery enabled this channel has three values with the different factors 0.02, 0.5 and
// 0.1, so its row spans several lines.
std::shared_ptr<AbstractConfig> StatusOnChannel3()
{
    auto status = std::make_shared<StatusConfig>();
    status->statusVersion = STATUS_CONFIG_V0;
    status->samplingChannel = 3;
    status->enableBattery = true;
    return status;
}

// The factors are set apart from the value count, so a test can build a channel whose count and
// factor list do not agree, such as one value and no factor.
Channel Custom(std::uint8_t wordSize, unsigned values, std::vector<double> factors, ConfigType type = CONFIG_ADC2)
{
    Channel channel(wordSize, values, type, 1, 0, 0);
    channel.conversionFactors = std::move(factors);
    return channel;
}

class NoviceDaqChannels : public NoviceDaqPage {
protected:
    void ShowChannels(const std::vector<std::shared_ptr<AbstractConfig>>& records)
    {
        ShowPage("Sampling Channels", records);
    }
    // Adding the same number again overwrites the earlier channel, which lets loops reuse number 9
    // without collecting rows. The refill and the idle pass must follow before a label is read.
    void AddCustom(unsigned number, const Channel& channel)
    {
        library->customChannels[frame->GetDeviceInfo(port, 5).serialNr][number] = channel;
        noting->OnNodeListUpdate(kMarkerPageRefill);
        Idle();
    }
    std::vector<std::string> Columns() const
    {
        std::vector<std::string> columns;
        for (const char* label : kChannelsTestColumns) {
            columns.push_back(Label(label));
        }
        return columns;
    }
};

TEST_F(NoviceDaqChannels, EachColumnListsTheChannelsLevelWithTheFactors)
{
    ShowChannels({ImaOnChannel2(), StatusOnChannel3()});
    EXPECT_EQ(ShownPage(), "ChannelsPanel");
    EXPECT_EQ(Columns(), (ColumnTexts{"2\n\n3\n\n", "IMA\n\nStatus\n\n", "16\n\n8\n\n", "6\n\n3\n\n",
                                    "1\n\n0.02\n0.5\n0.1"}));
}

TEST_F(NoviceDaqChannels, FactorsShowWithoutTrailingZeros)
{
    struct Case {
        double factor;
        const char* text;
    };
    // The smallest factor lies below the decimals shown and must become a plain "0", with no
    // decimal point left behind; 0.000125 must still keep its six decimals.
    const Case cases[] = {{1.0, "1"}, {0.5, "0.5"}, {0.000125, "0.000125"}, {2.5e-10, "0"}, {-1.25, "-1.25"}};
    ShowChannels({ImaOnChannel2()});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text);
        AddCustom(9, Custom(16, 1, {test.factor}));
        EXPECT_EQ(Label("channels_conv"), std::string("1\n\n") + test.text);
    }
}

TEST_F(NoviceDaqChannels, AChannelWithoutDetailsShowsOnlyItsNumberAndName)
{
    struct Case {
        const char* what;
        Channel channel;
    };
    // Each case lacks one detail and has the other two, so any single gap is enough to leave the
    // last three columns blank for channel 9.
    const Case cases[] = {
        {"no word size", Custom(0, 1, {1.0})},
        {"no values", Custom(16, 0, {1.0})},
        {"no factors", Custom(16, 1, {})},
    };
    ShowChannels({ImaOnChannel2()});
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        AddCustom(9, test.channel);
        EXPECT_EQ(Columns(), (ColumnTexts{"2\n\n9", "IMA\n\nAnalog Input ", "16\n\n", "6\n\n", "1\n\n"}));
    }
}

TEST_F(NoviceDaqChannels, CustomChannelsReplaceRowsButChannel255IsNeverListed)
{
    ShowChannels({ImaOnChannel2(), StatusOnChannel3()});
    // Same number and type as the node's status channel, but two values instead of three, so the
    // "2" in the values column proves the replacement. Its two equal factors are shown as a single
    // 2.
    AddCustom(3, Custom(8, 2, {2.0, 2.0}, CONFIG_STATUS));
    // This channel has its details complete, like the channel 9 that other tests do see listed, so
    // only its number keeps it out.
    AddCustom(255, Custom(16, 1, {1.0}));
    EXPECT_EQ(Columns(), (ColumnTexts{"2\n\n3\n\n", "IMA\n\nStatus\n\n", "16\n\n8\n\n", "6\n\n2\n\n", "1\n\n2\n\n"}));
}

TEST_F(NoviceDaqChannels, WithoutASelectedNodeCustomChannelsAreNotShown)
{
    ShowChannels({ImaOnChannel2()});
    AddCustom(9, Custom(16, 1, {1.0}));
    ASSERT_EQ(Label("channels_channel"), "2\n\n9");
    wxListCtrl* list = noting->GetNodeList();
    // Clears just the focus flag of the focused row. The page is then filled by a direct call,
    // with no node from which to look up custom channels, so channel 9 drops out and channel 2
    // from the working configuration stays.
    list->SetItemState(list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_FOCUSED), 0, wxLIST_STATE_FOCUSED);
    ASSERT_TRUE(noting->UseChannels(Working()));
    EXPECT_EQ(Label("channels_channel"), "2");
}

// The name of an analog-input channel does not need the node's analog record.
TEST_F(NoviceDaqChannels, AnAnalogCustomChannelWithoutItsRecordStillFills)
{
    ShowChannels({ImaOnChannel2()});
    AddCustom(4, Custom(16, 1, {1.0}, CONFIG_ADC2));
    EXPECT_EQ(Label("channels_sensor"), "IMA\n\nAnalog Input ");
}

TEST_F(NoviceDaqChannels, NoChannelsLeaveEveryColumnEmpty)
{
    ShowChannels({ImaOnChannel2()});
    // The configuration holds only a global record and so no channel. The call still succeeds, and
    // it must clear the text left by the page shown before.
    ASSERT_TRUE(noting->UseChannels(*Config({Global(200)})));
    EXPECT_EQ(Columns(), ColumnTexts(5, ""));
}

}  // namespace
}  // namespace studio::test
