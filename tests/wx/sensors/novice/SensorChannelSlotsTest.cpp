// The sampling-channel services of the pages: custom channels as the library
// holds them, the channel of an analog-input group for the nodes a change
// goes to, and data-acquisition entries found or made in ID order.
#include <algorithm>
#include <iterator>
#include <typeindex>

#include "data/config/ADC2Config.h"
#include "data/config/IMAConfig.h"
#include "data/config/SingleAxisConfig.h"
#include "data/config/VyraDAQAutoRail.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "data/config/VyraDAQMetadata.h"
#include "data/config/VyraDAQUserGPIO.h"
#include "wx/settings/TavorinStudioConfig.h"
#include "wx/support/SensorSettingsFixture.h"

namespace studio::test {
namespace {

using namespace tavorin;
using Records = std::vector<std::shared_ptr<AbstractConfig>>;

// The settings the page asks a channel for; "other" groups differ in the divider.
constexpr bool kSampling = true;
// Together with the values below this is the one request that all channel questions make: sampled
// and transmitted but not logged, divider 1, word size 16.
constexpr bool kTransmit = true;
constexpr bool kLogging = false;
constexpr unsigned kMod = 1;
constexpr int kWordSize = 16;

// The defaults are exactly the settings asked for, so `Group(6)` can be reused by a request, while
// `Group(4, 2)` differs in the divider and merely occupies channel 4.
ADCGroupDescriptor Group(std::uint8_t channel, std::uint16_t mod = kMod, bool adoptMod = false)
{
    ADCGroupDescriptor group;
    group.samplingChannel = channel;
    group.enableSampling = kSampling;
    group.enableTransmit = kTransmit;
    group.enableLogging = kLogging;
    group.mod = mod;
    group.wordSize = kWordSize;
    group.adoptMod = adoptMod;
    return group;
}

// An empty list still gives a record, which is not the same as a node without one: the cases below
// tell the two apart.
std::shared_ptr<ADC2Config> Inputs(const std::vector<ADCGroupDescriptor>& groups)
{
    auto record = std::make_shared<ADC2Config>();
    record->groups = groups;
    return record;
}

// Other records sampling on channels 1 to 3.
std::shared_ptr<GenericSensorConfig> FirstThreeChannels()
{
    // Sensors 0, 1 and 3 get the channels 1, 2 and 3. The channel is the list's size plus one, so
    // it must be read before the descriptor is added.
    std::vector<std::shared_ptr<AxisConfig>> descriptors;
    for (const std::uint8_t sensor : {0, 1, 3}) {
        auto single = std::make_shared<SingleAxisConfig>(sensor, 1, 0);
        single->samplingChannel = static_cast<std::uint8_t>(descriptors.size() + 1);
        descriptors.push_back(single);
    }
    return Generic(CONFIG_SINGLE_AXIS, descriptors);
}

// A source outside the analog inputs. Its channel counts as used, but it has no group that a
// request could reuse.
std::shared_ptr<IMAConfig> IMAOn(std::uint8_t channel)
{
    auto ima = std::make_shared<IMAConfig>();
    ima->imaVersion = 1;
    ima->enableSampling = true;
    ima->samplingChannel = channel;
    return ima;
}

// In the order of the groups, so a comparison also shows how many were appended.
std::vector<std::uint8_t> Channels(const ADC2Config& record)
{
    std::vector<std::uint8_t> channels;
    for (const ADCGroupDescriptor& group : record.groups) {
        channels.push_back(group.samplingChannel);
    }
    return channels;
}

// The tests pass in a record to be built and look at two results: the channel returned, and the
// group appended to that record if it needed one.
class ChannelSlots : public SensorSettings {
protected:
    // Node 5 shown and node 7 beside it, both on the current port.
    void Nodes(const Records& shown, const Records& beside = {})
    {
        // Each case starts from empty stores.
        dialog->SerialUpdate("COM1", false, false);
        // Both nodes are made known in each case, but node 7 gets a configuration only if `beside`
        // has records.
        Know(5);
        Know(7);
        Deliver(5, Config(shown));
        if (!beside.empty()) {
            Deliver(7, Config(beside));
        }
        ASSERT_TRUE(dialog->SelectNodeID(5, false, false));
        // Messages from the setup are dropped, so that `NoMessage` and `OneFullMessage` speak only
        // of the request that follows.
        questions.clear();
    }
    // `builtNode` is the node whose record is being built, `applied` lists the nodes that the
    // change goes to. The two may differ, and `builtNode` need not be in the list.
    int Ask(ADC2Config& record, unsigned builtNode, const std::vector<unsigned>& applied) const
    {
        return dialog->GetADC2GroupChannel(record, kSampling, kTransmit, kLogging, kMod, kWordSize, builtNode,
                                           applied);
    }
    // The short form without nodes, which works on the focused row alone.
    int AskShownAlone(ADC2Config& record) const
    {
        return dialog->GetADC2GroupChannel(record, kSampling, kTransmit, kLogging, kMod, kWordSize);
    }
    bool NoMessage() const { return questions.empty(); }
    bool OneFullMessage() const
    {
        // Exactly one message, so a request that reports the same failure twice does not pass.
        return questions.size() == 1 && questions[0].text == "No more sampling channel positions available!" &&
               (questions[0].style & wxOK) != 0;
    }
};

// Three stores could answer for node 5: the library's table, the copy in the settings, and the
// table of a node 5 on another port. Each is given different channels, so a mix-up shows in the
// result.
TEST_F(ChannelSlots, CustomChannelsAreTheLibrarysTableOfTheNodesSerialNumber)
{
    Know(5);
    Channel libraryChannel(24, 3, static_cast<ConfigType>(24));
    library->customChannels[Serial(5)][3] = libraryChannel;
    // The settings' copy differs and is not read.
    frame->GetConfig().GetNodeInfo(5, Serial(5)).customChannels[9] = Channel(8, 1);
    // The same node number with another serial number. Its channel 4 must not appear, as the
    // question is about the current port.
    Know("COM2", 5, Serial(6));
    library->customChannels[Serial(6)][4] = Channel(12, 1);

    const std::map<unsigned, Channel> expected{{3, libraryChannel}};
    EXPECT_EQ(dialog->GetCustomChannel(5), expected);
    // Node 8 is not known at all and gives an empty table.
    EXPECT_TRUE(dialog->GetCustomChannel(8).empty());
}

// Two outcomes of the same request. An equal group is reused even though a lower channel is free;
// only without one is a new channel taken.
TEST_F(ChannelSlots, TheShownNodeAloneReusesAnEqualGroupOrTakesTheLowestFreeChannel)
{
    // Channels 1 to 4 and 6 are in use and 5 is free, yet 6 is the answer because the group there
    // has the settings asked for. The passed record then needs no new group.
    Nodes({FirstThreeChannels(), Inputs({Group(4, 2), Group(6)})});
    ADC2Config record;
    EXPECT_EQ(AskShownAlone(record), 6) << "the group with these settings";
    EXPECT_TRUE(record.groups.empty());

    // Without the equal group, 1 to 3 are taken by the other records and 4 by the group with
    // divider 2, which leaves 5 as the lowest free channel.
    Nodes({FirstThreeChannels(), Inputs({Group(4, 2)})});
    EXPECT_EQ(AskShownAlone(record), 5);
    ASSERT_EQ(record.groups.size(), 1u);
    const ADCGroupDescriptor& added = record.groups[0];
    EXPECT_EQ(added.samplingChannel, 5);
    EXPECT_TRUE(added.enableSampling && added.enableTransmit && !added.enableLogging);
    EXPECT_EQ(added.mod, kMod);
    EXPECT_EQ(added.wordSize, kWordSize);
    EXPECT_TRUE(added.adoptMod) << "nothing reported on channel 5";
    EXPECT_TRUE(NoMessage());
}

// A new group normally adopts the divider. The exception is a channel on which the node itself
// reported the same divider: there the reported flag is taken over.
TEST_F(ChannelSlots, TheNewGroupKeepsTheAdoptFlagTheNodeReportedWithTheSameDivider)
{
    struct Case {
        const char* what;
        ADCGroupDescriptor reported;
        bool adoptMod;
    };
    // The received record differs from the working one only after an edit: the
    // working record here loses its group on 5, the received one keeps it.
    const Case cases[] = {
        {"same divider", Group(5, kMod, false), false},
        {"other divider", Group(5, 3, false), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases put the reported group on 5, the channel that becomes free after the edit, so
        // that the new group meets a reported one there.
        Nodes({FirstThreeChannels(), Inputs({Group(4, 2), c.reported})});
        // The working copy alone, as a page edit leaves it: channel 5 free again.
        dialog->EditWorking(5, [](TavorinConfig& working) {
            // The group on 5 is the last in the list, so `pop_back` removes that one. The change
            // is made on a copy, which then goes back into the working configuration with
            // `AddConfig`.
            auto edited = std::make_shared<ADC2Config>(working.GetADC2Config());
            edited->groups.pop_back();
            working.AddConfig(edited);
        });
        ADC2Config record;
        // If the channel were not 5, the flag below would be compared with no reported group, so
        // the test stops here.
        ASSERT_EQ(AskShownAlone(record), 5);
        ASSERT_EQ(record.groups.size(), 1u);
        EXPECT_EQ(record.groups[0].adoptMod, c.adoptMod);
    }
}

// Both cases give -1 without a message. The message is kept for the case where the channels have
// really run out.
TEST_F(ChannelSlots, NoChannelWithoutAFocusedRowOrAnAnalogInputRecord)
{
    ADC2Config record;
    // No node has been made known yet, so this question must come before `Nodes`.
    EXPECT_EQ(AskShownAlone(record), -1) << "no row";
    Nodes({FirstThreeChannels()});
    EXPECT_EQ(AskShownAlone(record), -1) << "no analog-input record";
    EXPECT_TRUE(record.groups.empty());
    EXPECT_TRUE(NoMessage());
}

TEST_F(ChannelSlots, AllChannelsTakenGivesOneMessageAndNoChannel)
{
    std::vector<ADCGroupDescriptor> others;
    // The counter is wider than the channel on purpose: a std::uint8_t is always at most 255, so
    // the loop would not end. Channels 4 to 255 together with the three others take every number
    // from 1 to 255.
    for (unsigned channel = 4; channel <= 255; ++channel) {
        others.push_back(Group(static_cast<std::uint8_t>(channel), 2));
    }
    Nodes({FirstThreeChannels(), Inputs(others)});
    ADC2Config record;
    EXPECT_EQ(AskShownAlone(record), -1);
    EXPECT_TRUE(OneFullMessage());
    EXPECT_TRUE(record.groups.empty());
}

// A channel free on the shown node but used on another node of the change
// would carry two sources there: it is passed over.
TEST_F(ChannelSlots, TheChannelSuitsEveryNodeTheChangeGoesTo)
{
    // `shown` is node 5 and `beside` node 7. `built` and `applied` are the arguments of the
    // request, `channel` is its answer, and `appended` lists the channels of the groups added to
    // the passed record.
    struct Case {
        const char* what;
        Records shown;
        Records beside;
        unsigned built;
        std::vector<unsigned> applied;
        int channel;
        std::vector<std::uint8_t> appended;
    };
    const auto shownWith = [](std::vector<ADCGroupDescriptor> groups) {
        return Records{FirstThreeChannels(), Inputs(groups)};
    };
    const Records besideEmpty{Inputs({})};
    // In the first case node 5 uses 1 to 4 and would take 5, but node 7 samples there, so both get
    // 6. An equal group is reused only if its channel suits the other node: with 4 used there by
    // another source, a new group on 5 is made. Where the channel suits, the group is appended
    // only for a node that lacks it. A node without an analog-input record has no say, so 5 is
    // given despite its use there. The node being built counts even when the list leaves it out.
    const Case cases[] = {
        {"another node samples on the shown node's free channel", shownWith({Group(4, 2)}),
         {Inputs({}), IMAOn(5)}, 5, {5, 7}, 6, {6}},
        {"the same, building the other node's record", shownWith({Group(4, 2)}), {Inputs({}), IMAOn(5)}, 7, {5, 7}, 6,
         {6}},
        {"the same, the shown node alone", shownWith({Group(4, 2)}), {Inputs({}), IMAOn(5)}, 5, {5}, 5, {5}},
        {"an equal group on a channel the other node uses", shownWith({Group(4)}), {Inputs({}), IMAOn(4)}, 5, {5, 7},
         5, {5}},
        {"an equal group on both nodes", shownWith({Group(4)}), {Inputs({Group(4)})}, 5, {5, 7}, 4, {}},
        {"an equal group the other node lacks, its record", shownWith({Group(4)}), besideEmpty, 7, {5, 7}, 4, {4}},
        {"an equal group the other node lacks, the shown record", shownWith({Group(4)}), besideEmpty, 5, {5, 7}, 4,
         {}},
        {"the other node has no analog-input record", shownWith({Group(4, 2)}), {IMAOn(5)}, 5, {5, 7}, 5, {5}},
        {"the node being built is of the change", shownWith({Group(4, 2)}), {Inputs({}), IMAOn(5)}, 7, {5}, 6, {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Starts with the connection closed, so a configuration that node 7 had in the previous
        // case does not carry over.
        Nodes(c.shown, c.beside);
        ADC2Config record;
        EXPECT_EQ(Ask(record, c.built, c.applied), c.channel);
        EXPECT_EQ(Channels(record), c.appended);
        EXPECT_TRUE(NoMessage());
    }
}

// Neither node is full by itself. Node 5 uses 1 to 254 and node 7 only 255, so no number is free
// on both.
TEST_F(ChannelSlots, NoChannelLeftOnTheNodesTogetherGivesTheMessage)
{
    std::vector<ADCGroupDescriptor> shownGroups;
    for (unsigned channel = 4; channel <= 254; ++channel) {
        shownGroups.push_back(Group(static_cast<std::uint8_t>(channel), 2));
    }
    Nodes({FirstThreeChannels(), Inputs(shownGroups)}, {Inputs({Group(255, 2)})});
    ADC2Config record;
    EXPECT_EQ(Ask(record, 5, {5, 7}), -1);
    EXPECT_TRUE(OneFullMessage());
    EXPECT_TRUE(record.groups.empty());

    // The message of the first request is removed, as the second one, for node 5 alone, must
    // succeed without any.
    questions.clear();
    EXPECT_EQ(AskShownAlone(record), 255) << "free on the shown node";
    EXPECT_TRUE(NoMessage());
}

using Entries = std::vector<std::shared_ptr<VyraDAQChannelConfig>>;

// The IDs in list order, which shows at once whether an entry was added and where.
std::vector<unsigned> IDs(const Entries& list)
{
    std::vector<unsigned> ids;
    for (const auto& entry : list) {
        ids.push_back(static_cast<unsigned>(entry->GetDescrID()));
    }
    return ids;
}

// A missing entry goes in where its ID belongs: 4 between 2 and 8, and 9 or 17 at the end. Asking
// for 2, which is present, leaves the list as it is.
TEST(DAQChannelEntries, AMissingEntryIsMadeInIDOrder)
{
    using ID = VyraDAQDescriptorID;
    // Entries with the IDs 0, 2 and 8, made anew for each case because the function changes the
    // list it is given.
    const auto list = [] {
        return Entries{std::make_shared<VyraDAQChannelConfigInputStage>(),
                       std::make_shared<VyraDAQChannelConfigDLVFrontEnd>(),
                       std::make_shared<VyraDAQChannelConfigTEDS>()};
    };
    struct Case {
        // The ID asked for, the IDs in the list afterwards, and the class of the entry returned.
        ID asked;
        std::vector<unsigned> ids;
        std::type_index kind;
    };
    const Case cases[] = {
        {ID::HardwareGain, {0, 2, 4, 8}, typeid(VyraDAQChannelConfigHardwareGain)},
        {ID::AutoRail, {0, 2, 8, 9}, typeid(VyraDAQChannelConfigAutoRail)},
        {ID::Unknown, {0, 2, 8, 17}, typeid(VyraDAQChannelConfigUnknown)},
        {ID::DLVFrontEnd, {0, 2, 8}, typeid(VyraDAQChannelConfigDLVFrontEnd)},
    };
    for (const Case& c : cases) {
        Entries entries = list();
        // Copies the pointers and not the entries, so the comparison below tells whether the very
        // same objects are still in the list.
        const Entries before = entries;
        const auto entry = SensorConfigDialog::GetVyraChannelConfigPtr(entries, c.asked);
        ASSERT_TRUE(entry) << static_cast<unsigned>(c.asked);
        const VyraDAQChannelConfig& made = *entry;
        // `typeid` on the reference gives the class of the object behind it, not that of the
        // pointer's declared type.
        EXPECT_EQ(std::type_index(typeid(made)), c.kind) << static_cast<unsigned>(c.asked);
        EXPECT_EQ(IDs(entries), c.ids);
        if (entries.size() == before.size()) {
            EXPECT_EQ(entries, before) << "the existing entry, shared";
        }
    }

    Entries empty;
    // An empty list is not filled: the result is null and nothing is added.
    EXPECT_FALSE(SensorConfigDialog::GetVyraChannelConfigPtr(empty, ID::InputStage));
    EXPECT_TRUE(empty.empty());
}

// A kind and the text of its default entry.
struct Kind {
    // The class is held as a type_index, which unlike type_info can be copied into a struct and
    // compared there.
    std::type_index type;
    std::wstring defaults;
};

// Takes the text from a default-constructed entry, so the test follows the class if its defaults
// change.
template <class Entry>
Kind KindOf()
{
    return {typeid(Entry), Entry().ToString()};
}

TEST(DAQChannelEntries, EveryKindIsMadeWithItsDefaults)
{
    // The position in this array is the ID, from 0 for the input stage to 17 for the unknown
    // entry. A kind put in another place would be compared with the wrong ID.
    const Kind kinds[] = {
        KindOf<VyraDAQChannelConfigInputStage>(),    KindOf<VyraDAQChannelConfigSEHVFrontEnd>(),
        KindOf<VyraDAQChannelConfigDLVFrontEnd>(),   KindOf<VyraDAQChannelConfigDCAFrontEnd>(),
        KindOf<VyraDAQChannelConfigHardwareGain>(),  KindOf<VyraDAQChannelConfigHardwareBias>(),
        KindOf<VyraDAQChannelConfigCurrentSource>(), KindOf<VyraDAQChannelConfigUserPower>(),
        KindOf<VyraDAQChannelConfigTEDS>(),          KindOf<VyraDAQChannelConfigAutoRail>(),
        KindOf<VyraDAQChannelConfigWakeupSource>(),  KindOf<VyraDAQChannelConfigTriggerSource>(),
        KindOf<VyraDAQChannelConfigLedBehavior>(),   KindOf<VyraDAQChannelConfigADC>(),
        KindOf<VyraDAQChannelConfigUserGPIO>(),      KindOf<VyraDAQChannelConfigUserCalibration>(),
        KindOf<VyraDAQChannelConfigMetadata>(),      KindOf<VyraDAQChannelConfigUnknown>(),
    };
    // The list needs one entry at the start, since an empty one gives null, and that entry must
    // not have the ID asked for, or it would be returned instead of a new one. So ID 0 gets the
    // unknown entry, 17, as its neighbour, and the IDs 1 to 17 get the input stage, 0.
    for (unsigned id = 0; id < std::size(kinds); ++id) {
        SCOPED_TRACE(id);
        // A neighbour on the other side, so that the entry is made.
        Entries entries{id == 0 ? std::shared_ptr<VyraDAQChannelConfig>(std::make_shared<VyraDAQChannelConfigUnknown>())
                                : std::make_shared<VyraDAQChannelConfigInputStage>()};
        const auto entry = SensorConfigDialog::GetVyraChannelConfigPtr(entries, static_cast<VyraDAQDescriptorID>(id));
        ASSERT_TRUE(entry);
        const VyraDAQChannelConfig& made = *entry;
        EXPECT_EQ(std::type_index(typeid(made)), kinds[id].type);
        EXPECT_EQ(static_cast<unsigned>(made.GetDescrID()), id);
        // Compares the values through their text, which finds an entry of the right class that was
        // not left at its defaults.
        EXPECT_EQ(made.ToString(), kinds[id].defaults);
        // The neighbour and the new entry, which proves that the entry was put into the list and
        // not only returned.
        EXPECT_EQ(entries.size(), 2u);
    }
}

}  // namespace
}  // namespace studio::test
