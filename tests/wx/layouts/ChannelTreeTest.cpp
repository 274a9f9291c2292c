// The picker's tree and its two translations as plain values: which items
// a connection and the user mode give, an item's token list and channel,
// and the item a channel leads to.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "wx/layouts/ChannelTree.h"

namespace {

using channeltree::Item;
using channeltree::TreeSource;
using Path = std::vector<std::wstring>;

// Index comes before subIndex. For custom channels the index is the value and the subIndex the
// channel number, so value 2 of channel 5 is Spec(VALUE_CUSTOM, 2, 5).
GraphSpec Spec(tavorin::ValueType type, unsigned index, unsigned subIndex = 0,
               tavorin::GroupFunction group = tavorin::GROUP_NONE,
               tavorin::ValueFunction function = tavorin::FUNCTION_NONE)
{
    return GraphSpec(type, index, subIndex, group, function);
}

// Counts all descendants but not the item itself. Orientation has seven parts, three of them with
// an FFT child, so it gives 10 here and adds 11 to the count of its parent.
std::size_t CountBelow(const Item& item)
{
    std::size_t count = 0;
    for (const Item& child : item.children) {
        count += 1 + CountBelow(child);
    }
    return count;
}

std::vector<std::wstring> TextsOf(const std::vector<Item>& items)
{
    std::vector<std::wstring> texts;
    for (const Item& item : items) {
        texts.push_back(item.text);
    }
    return texts;
}

// Looks at direct children only and gives null for an unknown text. The pointer leads into the
// parent's own list, so the tree must outlive it. Callers dereference it at once and therefore ask
// only for items the tree must have.
const Item* Child(const Item& parent, const std::wstring& text)
{
    for (const Item& child : parent.children) {
        if (child.text == text) {
            return &child;
        }
    }
    return nullptr;
}

// Every item below the root with its path, outermost first.
void ForEachPath(const Item& item, Path& path, const std::function<void(const Path&, const Item&)>& visit)
{
    for (const Item& child : item.children) {
        // Path is one shared list that grows on the way down and shrinks on the way back, so it
        // ends as it began. A visitor that wants to keep a path has to copy it.
        path.push_back(child.text);
        visit(path, child);
        ForEachPath(child, path, visit);
        path.pop_back();
    }
}

// All 14 group flags are off, yet the groups appear, since the flags count only when onlyAvailable
// is set.
TreeSource Novice()
{
    TreeSource source;
    source.availableGroups.assign(14, false);
    source.adcInputs = 3;
    return source;
}

TreeSource Expert(std::map<std::uint32_t, std::uint32_t> custom = {})
{
    TreeSource source = Novice();
    source.expert = true;
    source.customValues = std::move(custom);
    return source;
}

// The order is part of the expectation, because the lists are compared element by element. Custom
// is not in it, as only experts get that group, at the end.
const std::vector<std::wstring> kAllGroups = {
    L"Acceleration", L"Acceleration (High G)", L"Compass", L"Gyroscope", L"Pressure", L"Temperature",
    L"ADC", L"IMA", L"Orientation", L"Status", L"GNSS"};

TEST(ChannelTree, GroupsAndItemCountsFollowTheModeTheFilterAndTheConnection)
{
    std::vector<std::wstring> withCustom = kAllGroups;
    withCustom.push_back(L"Custom");
    TreeSource filtered = Expert();
    filtered.onlyAvailable = true;
    TreeSource accelOnly = filtered;
    // Five flags are set but only two groups are expected. Flag 13 is the one for custom channels,
    // which adds nothing here because this source has none.
    for (unsigned group : {0U, 8U, 11U, 12U, 13U}) {
        accelOnly.availableGroups[group] = true;
    }
    TreeSource customFlagged = filtered;
    customFlagged.availableGroups[13] = true;
    struct Case {
        const char* what;
        TreeSource source;
        std::vector<std::wstring> groups;
        std::size_t items;
    };
    // The counts include the groups themselves. An expert without custom channels gets one item
    // more than a novice, the childless Custom group, hence 86 after 85. The filtered tree adds
    // Acceleration with 9 items and Orientation with 11.
    const Case cases[] = {
        {"novice, no connection", Novice(), kAllGroups, 85},
        {"expert without custom channels", Expert(), withCustom, 86},
        {"novice ignores custom channels", [] { TreeSource s = Novice(); s.customValues = {{5, 2}}; return s; }(),
         kAllGroups, 85},
        {"filter on, nothing delivered", filtered, {}, 0},
        {"filter on, no custom channel even with its flag", customFlagged, {}, 0},
        {"filter on, the accelerometer node", accelOnly, {L"Acceleration", L"Orientation"}, 9 + 11},
    };
    for (const Case& c : cases) {
        const Item root = channeltree::BuildTree(c.source);
        EXPECT_EQ(root.text, L"Root") << c.what;
        EXPECT_EQ(TextsOf(root.children), c.groups) << c.what;
        EXPECT_EQ(CountBelow(root), c.items) << c.what;
    }
}

TEST(ChannelTree, LeavesOfStatusGnssAdcAndOrientation)
{
    // More than the usual three inputs, so that the ADC branch is seen to follow adcInputs.
    TreeSource eight = Novice();
    eight.adcInputs = 8;
    const Item root = channeltree::BuildTree(eight);
    EXPECT_EQ(TextsOf(Child(root, L"Status")->children),
              (std::vector<std::wstring>{L"Battery Voltage", L"CPU Temperature", L"External Input", L"RSSI",
                                         L"Lost Samples", L"Battery Percentage", L"Ambient Temperature",
                                         L"Power Input Voltage", L"Power Consumption"}));
    EXPECT_EQ(TextsOf(Child(root, L"GNSS")->children),
              (std::vector<std::wstring>{L"Latitude", L"Longitude", L"Altitude (Ellipsoid)",
                                         L"Altitude (Mean Sea Level)", L"Speed over Ground", L"Course over Ground",
                                         L"Number of Satellites", L"Horizontal Dilution of Precision",
                                         L"Horizontal Position Error", L"Vertical Position Error", L"Time Error",
                                         L"Horizontal Velocity Error", L"Navigation Valid", L"Velocity Valid"}));
    const Item& adc = *Child(root, L"ADC");
    // Ends the test on a wrong size, since front and back must not be called on an empty list.
    ASSERT_EQ(adc.children.size(), 8u);
    EXPECT_EQ(adc.children.front().text, L"Input 1");
    EXPECT_EQ(adc.children.back().text, L"Input 8");
    EXPECT_EQ(TextsOf(adc.children.back().children), std::vector<std::wstring>{L"FFT"});
    const Item& orientation = *Child(root, L"Orientation");
    EXPECT_EQ(TextsOf(orientation.children),
              (std::vector<std::wstring>{L"Roll", L"Pitch", L"Yaw", L"Quaternion 1", L"Quaternion 2", L"Quaternion 3",
                                         L"Quaternion 4"}));
    for (const Item& part : orientation.children) {
        // The right side is true for texts that start with "Quaternion ". The line thus demands
        // both things at once: quaternion parts have no children, while Roll, Pitch and Yaw have
        // some.
        EXPECT_EQ(part.children.empty(), part.text.rfind(L"Quaternion ", 0) == 0) << part.text;
    }
}

// Nodes 1 and 2 give channel 5 two and three values, so three is kept. Channel 9 has none and
// stays in the result with 0 instead of being dropped.
TEST(ChannelTree, ACustomChannelOffersTheMostValuesAnyNodeGivesIt)
{
    std::map<std::uint64_t, NodeInfo> nodes;
    nodes[1].customChannels[5] = tavorin::Channel(16, 2);
    nodes[2].customChannels[5] = tavorin::Channel(16, 3);
    nodes[2].customChannels[9] = tavorin::Channel(16, 0);
    const auto values = channeltree::CollectCustomChannels(nodes);
    EXPECT_EQ(values, (std::map<std::uint32_t, std::uint32_t>{{5, 3}, {9, 0}}));

    const Item root = channeltree::BuildTree(Expert(values));
    const Item& custom = *Child(root, L"Custom");
    EXPECT_EQ(TextsOf(custom.children), (std::vector<std::wstring>{L"Channel 5", L"Channel 9"}));
    const Item& five = custom.children[0];
    // Three values become the items 0 to 2, and Norm follows them whatever their number, as
    // channel 9 shows with Norm alone.
    EXPECT_EQ(TextsOf(five.children), (std::vector<std::wstring>{L"0", L"1", L"2", L"Norm"}));
    for (const Item& value : five.children) {
        EXPECT_EQ(TextsOf(value.children), std::vector<std::wstring>{L"FFT"}) << value.text;
    }
    EXPECT_EQ(TextsOf(custom.children[1].children), std::vector<std::wstring>{L"Norm"}) << "no values, only Norm";
}

TEST(ChannelTree, AnItemsTokensAndChannel)
{
    // Tokens are the step between the shown texts and the channel. Both translations are checked
    // from the same path, so a failure tells which of the two went wrong.
    struct Case {
        Path path;
        std::vector<std::wstring> tokens;
        GraphSpec channel;
    };
    // Texts and tokens differ in several ways. Numbers shown from 1 become indexes from 0, so
    // "Input 3" gives 2, and Pitch becomes Euler angle 1 of the quaternion. Custom paths swap
    // their order: channel 5 with value 2 gives the tokens 2, 5, and Norm puts a 0 in the place of
    // the value. Groups give an empty GraphSpec, and texts that stand for nothing, such as "Root"
    // or an empty one, add no token.
    const Case cases[] = {
        {{L"Acceleration", L"x", L"FFT"},
         {L"Acceleration", L"x", L"FFT"},
         Spec(tavorin::VALUE_ACCELERATION, 0, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT)},
        {{L"Orientation", L"Pitch", L"FFT"},
         {L"Quaternion", L"1", L"Euler", L"FFT"},
         Spec(tavorin::VALUE_QUATERNION, 1, 0, tavorin::GROUP_EULER, tavorin::FUNCTION_FFT)},
        {{L"ADC", L"Input 3"}, {L"ADC", L"2"}, Spec(tavorin::VALUE_ADC, 2)},
        {{L"GNSS", L"Time Error"}, {L"GPS", L"10"}, Spec(tavorin::VALUE_GPS, 10)},
        {{L"Custom", L"Channel 5", L"2"}, {L"Custom", L"2", L"5"}, Spec(tavorin::VALUE_CUSTOM, 2, 5)},
        {{L"Custom", L"Channel 5", L"Norm", L"FFT"},
         {L"Custom", L"0", L"5", L"Norm", L"FFT"},
         Spec(tavorin::VALUE_CUSTOM, 0, 5, tavorin::GROUP_NORM, tavorin::FUNCTION_FFT)},
        {{L"Status", L"Battery Percentage"}, {L"Status", L"6"}, Spec(tavorin::VALUE_STATUS, 6)},
        {{L"Status", L"Charge Current"}, {L"Status", L"11"}, Spec(tavorin::VALUE_STATUS, 11)},
        {{L"Pressure"}, {L"Pressure"}, Spec(tavorin::VALUE_PRESSURE, 0)},
        {{L"Acceleration (High G)", L"Norm"},
         {L"AccelerationHighG", L"Norm"},
         Spec(tavorin::VALUE_ACCELERATION_HIGH_G, 0, 0, tavorin::GROUP_NORM)},
        {{L"Orientation", L"Quaternion 4"}, {L"Quaternion", L"3"}, Spec(tavorin::VALUE_QUATERNION, 3)},
        {{L"Acceleration"}, {L"Acceleration"}, GraphSpec()},
        {{L"Custom", L"Channel 5"}, {L"Custom", L"5"}, GraphSpec()},
        {{}, {}, GraphSpec()},
        {{L"Root"}, {}, GraphSpec()},
        {{L"Ignored", L"", L"Pressure"}, {L"Pressure"}, Spec(tavorin::VALUE_PRESSURE, 0)},
    };
    for (const Case& c : cases) {
        // The path can be empty, and back must not be called then.
        const std::wstring where = c.path.empty() ? L"(root)" : c.path.back();
        EXPECT_EQ(channeltree::TokensOfPath(c.path), c.tokens) << where;
        // Compared as text, so a failure prints readable channels.
        EXPECT_EQ(channeltree::ChannelOfPath(c.path).ToString(), c.channel.ToString()) << where;
    }
}

TEST(ChannelTree, AChannelLeadsToItsItemOrTheDeepestThatMatched)
{
    // Both trees are declared before the rows because each row holds only a reference to one of
    // them.
    const Item expert = channeltree::BuildTree(Expert({{5, 3}}));
    const Item novice = channeltree::BuildTree(Novice());
    struct Case {
        const Item& tree;
        GraphSpec channel;
        Path path;
    };
    // The search keeps the path as far as it matched. ADC index 7 ends at the group because the
    // tree has three inputs, and the FFT of quaternion index 2 ends at "Quaternion 3", which has
    // no FFT child. If not even a group matches, the path is empty, as for custom channels in the
    // novice tree. Status 10 leads to "Battery Percentage", the item whose own channel is Status
    // 6, so two channels share it.
    const Case cases[] = {
        {expert, Spec(tavorin::VALUE_STATUS, 10), {L"Status", L"Battery Percentage"}},
        {expert, Spec(tavorin::VALUE_STATUS, 4), {L"Status"}},
        {expert, Spec(tavorin::VALUE_STATUS, 11), {L"Status"}},
        {expert, Spec(tavorin::VALUE_GPS, 10), {L"GNSS", L"Time Error"}},
        {expert, Spec(tavorin::VALUE_GPS, 14), {L"GNSS"}},
        {expert, Spec(tavorin::VALUE_ACCELERATION, 5), {L"Acceleration"}},
        {expert, Spec(tavorin::VALUE_CUSTOM, 0, 7), {L"Custom"}},
        {expert, Spec(tavorin::VALUE_QUATERNION, 0, 0, tavorin::GROUP_EULER, tavorin::FUNCTION_FFT),
         {L"Orientation", L"Roll", L"FFT"}},
        {expert, Spec(tavorin::VALUE_QUATERNION, 2, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT),
         {L"Orientation", L"Quaternion 3"}},
        {expert, Spec(tavorin::VALUE_TEMPERATURE, 0, 0, tavorin::GROUP_NONE, tavorin::FUNCTION_FFT),
         {L"Temperature", L"FFT"}},
        {expert, Spec(tavorin::VALUE_ADC, 7), {L"ADC"}},
        {expert, Spec(tavorin::VALUE_PDR, 3), {}},
        {expert, GraphSpec(), {}},
        {novice, Spec(tavorin::VALUE_CUSTOM, 0, 5), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(channeltree::PathOfChannel(c.tree, c.channel), c.path) << c.channel.ToString();
    }
}

// Only this direction holds for the whole tree. Starting from a channel need not lead back to it:
// Status 10 finds an item that stands for Status 6.
TEST(ChannelTree, EveryItemOfAChannelIsFoundAgainFromItsChannel)
{
    const Item root = channeltree::BuildTree(Expert({{5, 3}}));
    Path walk;
    std::size_t channels = 0;
    ForEachPath(root, walk, [&channels, &root](const Path& path, const Item&) {
        const GraphSpec channel = channeltree::ChannelOfPath(path);
        // Items that only group others have no channel and nothing to look up.
        if (channel.valueType == tavorin::VALUE_DISABLED) {
            return;
        }
        // Counted so that the test cannot pass by skipping items: if paths stopped giving
        // channels, the total below would no longer fit.
        ++channels;
        EXPECT_EQ(channeltree::PathOfChannel(root, channel), path) << channel.ToString();
    });
    // 95 items, of which nine groups and "Channel 5" stand for no channel.
    EXPECT_EQ(channels, 85u);
}

}  // namespace
