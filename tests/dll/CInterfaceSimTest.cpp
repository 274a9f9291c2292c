// The C interface against the simulated device on a pseudo-terminal: the
// connection and its listener, the operating mode command, and the channel
// and supply records of the data-acquisition update.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CInterfaceNode.h"
#include "data/Strings.h"
#include "data/TavorinCommands.h"
#include "data/TransformSample.h"
#include "dll/TavorinAPI.h"
#include "dll/TavorinC.h"
#include "dll/TavorinListener.h"
#include "io/ConnectionHandler.h"
#include "sim/SimDevice.h"
#include "sim/SimTransport.h"
#include "support/Eventually.h"
#include "support/LogCapture.h"

namespace tavorin {
namespace {

using test::eventually;

// Generous: only a broken peer takes this long.
constexpr auto kPatience = std::chrono::seconds(20);

// Keeps the configurations the link sends, requests left out.
class SentConfigurations : public StreamListener {
public:
    // Records each configuration under the lock, as the test thread may be reading the list
    // meanwhile. Requests are skipped so that positions in the list count only configurations
    // carrying settings.
    void SendConfig(const std::wstring& /*source*/, unsigned node,
                    const std::shared_ptr<TavorinConfig>& configuration) const override
    {
        if (configuration->GetIsRequest()) {
            return;
        }
        {
            const std::lock_guard<std::mutex> lock(mutex);
            // A deep copy keeps the record as it was when sent, even if the sender goes on
            // changing its object.
            sent.emplace_back(node, configuration->GetDeepCopy());
        }
        // Notified after the lock is released, so that a woken waiter can take the mutex at once.
        changed.notify_all();
    }

    // Waits (as a hang guard only) for `count` configurations.
    std::vector<std::pair<unsigned, TavorinConfig>> WaitFor(std::size_t count) const
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate covers configurations that came before the wait began, and spurious
        // wake-ups. After a time-out the shorter list is returned all the same, so callers must
        // check its size.
        changed.wait_for(lock, kPatience, [&] { return sent.size() >= count; });
        return sent;
    }
    // Taken before an update, this is the index at which that update's first configuration will be
    // found.
    std::size_t Count() const
    {
        const std::lock_guard<std::mutex> lock(mutex);
        return sent.size();
    }

private:
    // Mutable because SendConfig is a const override and yet has to store what it is given.
    mutable std::mutex mutex;
    mutable std::condition_variable changed;
    mutable std::vector<std::pair<unsigned, TavorinConfig>> sent;
};

// Looks the channel up under sensor 2, the one the test node's analog channels belong to. The
// reference is into the configuration, which must outlive it.
const SingleAxisConfig& channelOf(const TavorinConfig& config, int channel)
{
    return config.GetSingleAxisConfig(2, channel);
}

// Casting to a reference throws if the settings are of another class, so a wrong record fails the
// test instead of being misread.
const VyraDAQSettings& settingsOf(const SingleAxisConfig& descriptor)
{
    return dynamic_cast<const VyraDAQSettings&>(*descriptor.specificSensorSettings);
}

// Returns the first entry with the id, or null. Null also results if that entry is not of the
// requested class, so tests that expect an entry to be absent check the id list as well.
template <class Entry>
const Entry* entryOf(const SingleAxisConfig& descriptor, VyraDAQDescriptorID id)
{
    for (const auto& entry : settingsOf(descriptor).descriptors) {
        if (entry->GetDescrID() == id) {
            return dynamic_cast<const Entry*>(entry.get());
        }
    }
    return nullptr;
}

// Keeps the stored order, so one comparison covers both which entries exist and how they are
// sorted.
std::vector<unsigned> idsOf(const SingleAxisConfig& descriptor)
{
    std::vector<unsigned> ids;
    for (const auto& entry : settingsOf(descriptor).descriptors) {
        ids.push_back(static_cast<unsigned>(entry->GetDescrID()));
    }
    return ids;
}

// Writes two digits per byte, high half first: 0xC1 gives 12 and 1, hence "C1".
std::string hexOf(const std::vector<std::uint8_t>& bytes)
{
    std::string text;
    for (const auto byte : bytes) {
        const char digits[] = "0123456789ABCDEF";
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

// Runs a simulated device with nodes 1 and 2 on a pseudo-terminal and opens a link to it through
// the C interface. Tests call the C functions and then look at either end: the listener holds what
// the link sent, the device what its nodes received. Each test must leave the port connected,
// because TearDown disconnects it.
class CInterfaceSim : public testing::Test {
protected:
    void SetUp() override
    {
        device = std::make_unique<sim::SimDevice>(sim::SimDevice::Options{});
        for (const unsigned node : {1u, 2u}) {
            sim::SimNodeSpec spec;
            spec.address = node;
            // Node 2 has no power management.
            spec.config = test::DataAcquisitionNode(node == 1);
            spec.identity = sim::NodeIdentity::Node(32, node);
            device->AddNode(spec);
        }
        // The device is attached before the port is opened, so that it is there to answer the
        // link.
        device->Attach(terminal);
        port = terminal->SlavePath();
        portName = utils::str2wstr(port);
        ASSERT_EQ(setConnection(port.c_str(), true), 1);
        // Added once the port is open, so the list may already hold entries when a test starts;
        // tests therefore count from Count() and not from zero.
        ConnectionAddListener(sent, portName);
        for (const unsigned node : {1u, 2u}) {
            // An update edits copies of the stored configuration, so it must wait until all four
            // analog channels have been told, and for node 1 the power management too.
            ASSERT_TRUE(eventually([&] {
                const auto config = GetConfiguration(portName, node);
                return config.HasConfig(CONFIG_SINGLE_AXIS, 2) &&
                       config.GetInstances(CONFIG_SINGLE_AXIS, 2, AXIS_CONFIGURATION).size() == 4 &&
                       (node == 2 || config.HasConfig(CONFIG_OTHER_AXIS, 0));
            }, kPatience)) << "node " << node << " never told its configuration: "
                 << utils::wstr2str(GetConfiguration(portName, node).ToString()) << " nodes "
                 << GetNodeIDs(portName).size() << " frames " << device->Frames().size();
        }
    }
    void TearDown() override
    {
        // The listener comes off while the connection still exists, and the device is detached
        // only after the disconnect.
        ConnectionRemoveListener(sent, portName);
        setConnection(port.c_str(), false);
        device->Detach();
        // The link closes on its own thread; a later test that stops the
        // threads would otherwise leave it pending for good.
        EXPECT_TRUE(ConnectionHandler::WaitClosed(portName, kPatience));
    }

    // Lists the frames the device received as kind:payload in hex, for the failure message.
    // Receive is meant from the device's side.
    std::string commandFrames() const
    {
        std::string text;
        for (const auto& frame : device->Frames()) {
            if (frame.direction == sim::Direction::Receive) {
                text += std::to_string(static_cast<int>(frame.kind)) + ":" + hexOf(frame.payload) + " ";
            }
        }
        return text;
    }

    // The records of the next two configurations sent to the node.
    std::pair<TavorinConfig, TavorinConfig> NextTwoSent(std::size_t before) const
    {
        // With 3 recorded before the update, this waits for 5 and returns entries 3 and 4.
        const auto all = sent->WaitFor(before + 2);
        EXPECT_GE(all.size(), before + 2);
        // A function that returns a value cannot use ASSERT, so a shortage is recorded above and
        // empty configurations are returned instead of indexing past the end.
        if (all.size() < before + 2) {
            return {};
        }
        return {all[before].second, all[before + 1].second};
    }

    const std::shared_ptr<sim::PtyTransport> terminal = std::make_shared<sim::PtyTransport>();
    std::unique_ptr<sim::SimDevice> device;
    const std::shared_ptr<SentConfigurations> sent = std::make_shared<SentConfigurations>();
    std::string port;
    std::wstring portName;
};

TEST_F(CInterfaceSim, ChannelAndSuppliesReachTheNode)
{
    const TavorinConfig stored = GetConfiguration(portName, 1);
    const std::size_t before = sent->Count();
    // Node 1, channel 2, mask 0, sampling on, gain 3, bias 0.5, supplies 5 and 12, current 4000,
    // coupling 0, mode 2.
    ASSERT_TRUE(updateVyraSettings(port.c_str(), 1, 2, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));
    // Copies were edited: the library keeps what the node last told.
    EXPECT_EQ(GetConfiguration(portName, 1).GetGenericSensorConfig(CONFIG_SINGLE_AXIS).ToString(),
              stored.GetGenericSensorConfig(CONFIG_SINGLE_AXIS).ToString());
    // The order is fixed: the channel record goes out first, the supplies second.
    const auto [channelRecord, powerRecord] = NextTwoSent(before);

    const auto& record = channelRecord.GetGenericSensorConfig(CONFIG_SINGLE_AXIS);
    EXPECT_FALSE(channelRecord.GetIsRequest());
    EXPECT_EQ(record.configRevision, 0);
    // Only the edited channel is sent, not all four.
    ASSERT_EQ(record.descriptors.size(), 1u);
    const auto& channel = channelOf(channelRecord, 2);
    // Channel 2 was built with 1 << 1 = 2, and a mask argument of 0 leaves that alone.
    EXPECT_EQ(channel.instanceMask, 2) << "as received";
    EXPECT_TRUE(channel.enableSampling);
    const auto* stage = entryOf<VyraDAQChannelConfigInputStage>(channel, VyraDAQDescriptorID::InputStage);
    ASSERT_TRUE(stage);
    // Mode 2 gives true here although the coupling argument is 0.
    EXPECT_TRUE(stage->selectACDC);
    EXPECT_EQ(stage->activeFrontEndSelect, 1);
    const auto* frontEnd = entryOf<VyraDAQChannelConfigSEHVFrontEnd>(channel, VyraDAQDescriptorID::SEHVFrontEnd);
    ASSERT_TRUE(frontEnd);
    EXPECT_FALSE(frontEnd->enable200InputImp);
    const auto* source = entryOf<VyraDAQChannelConfigCurrentSource>(channel, VyraDAQDescriptorID::CurrentSource);
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->enableCurrentSource);
    // The argument 4000 arrives as 4.0, a thousandth of it.
    EXPECT_FLOAT_EQ(source->current, 4.0f);
    EXPECT_EQ(entryOf<VyraDAQChannelConfigHardwareGain>(channel, VyraDAQDescriptorID::HardwareGain)->gain, 3);
    EXPECT_FLOAT_EQ(entryOf<VyraDAQChannelConfigHardwareBias>(channel, VyraDAQDescriptorID::HardwareBias)->bias, 0.5f);
    // The channel began with 0, 4 and 6; the high-voltage front end (1) and the bias (5) were
    // created in their places.
    EXPECT_EQ(idsOf(channel), (std::vector<unsigned>{0, 1, 4, 5, 6}));

    const auto& power = powerRecord.GetGenericSensorConfig(CONFIG_OTHER_AXIS);
    EXPECT_EQ(power.configRevision, 0);
    ASSERT_EQ(power.descriptors.size(), 1u);
    const auto& supplies = dynamic_cast<const PowerManagementSettings&>(
        *powerRecord.GetOtherAxisConfig(0).specificSensorSettings);
    // All three supplies are sent, though only the two bipolar ones change: 5 gives +5 and -5, 12
    // gives +12 and -12. The unipolar one goes along with its 24.
    ASSERT_EQ(supplies.configs.size(), 3u);
    for (const auto& [index, voltage] : {std::pair{0, 5.0f}, std::pair{1, 12.0f}}) {
        const auto& entry = dynamic_cast<const PowerManagementConfigBiPolar&>(*supplies.configs[index]);
        EXPECT_EQ(entry.posOutputVoltage, voltage);
        EXPECT_EQ(entry.negOutputVoltage, -voltage);
    }
    EXPECT_EQ(dynamic_cast<const PowerManagementConfigUniPolar&>(*supplies.configs[2]).outputVoltage, 24.0f);

    // The node takes both records in.
    EXPECT_TRUE(eventually([&] {
        // The two records arrive one after the other, so each poll takes a fresh copy and passes
        // only when both the gain and the supplies match.
        const auto held = device->Config(1);
        const auto* gain =
            entryOf<VyraDAQChannelConfigHardwareGain>(channelOf(held, 2), VyraDAQDescriptorID::HardwareGain);
        const auto& heldSupplies =
            dynamic_cast<const PowerManagementSettings&>(*held.GetOtherAxisConfig(0).specificSensorSettings);
        return gain != nullptr && gain->gain == 3 && heldSupplies.ToString() == supplies.ToString();
    }, kPatience));
}

// One call and the channel expected from it. The channel number also picks the starting entries,
// since the node's four channels are set up differently.
struct InputModeCase {
    // Becomes part of the test's name, so it has to be unique and made of letters, digits or
    // underscores.
    const char* name;
    int channel;
    std::uint32_t mode;
    std::int32_t coupling;
    bool selectACDC;
    std::uint8_t frontEnd;
    // The complete id list after the call, both entries that were there and those created.
    std::vector<unsigned> ids;
    int highVoltageInput;  // -1: no such entry
};

// The node answers the validator with what it took: one case per connection.
class CInterfaceSimModes : public CInterfaceSim, public testing::WithParamInterface<InputModeCase> {};

TEST_P(CInterfaceSimModes, OnlyTheModesEntriesChange)
{
    const InputModeCase& c = GetParam();
    const std::size_t before = sent->Count();
    ASSERT_TRUE(updateVyraSettings(port.c_str(), 1, c.channel, 0x30, 0, 7, -1.5f, 5, 12, 4000, c.coupling, c.mode));
    // Waits for both records although only the channel's is examined. It is copied out of the
    // temporary pair, because the references below point into it.
    const auto channelRecord = NextTwoSent(before).first;
    const auto& descriptors = channelRecord.GetGenericSensorConfig(CONFIG_SINGLE_AXIS).descriptors;
    ASSERT_EQ(descriptors.size(), 1u);
    const auto& channel = dynamic_cast<const SingleAxisConfig&>(*descriptors[0]);
    EXPECT_EQ(channel.instanceMask, 0x30) << "a mask that is not 0 is taken";
    EXPECT_FALSE(channel.enableSampling);
    EXPECT_EQ(idsOf(channel), c.ids) << "missing entries are created in order";
    const auto* stage = entryOf<VyraDAQChannelConfigInputStage>(channel, VyraDAQDescriptorID::InputStage);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->selectACDC, c.selectACDC);
    EXPECT_EQ(stage->activeFrontEndSelect, c.frontEnd);
    // Off in all three modes. Channel 4 starts with the source on, so there the call has to switch
    // it off; channels 1 and 3 have none and get one that is off.
    EXPECT_FALSE(
        entryOf<VyraDAQChannelConfigCurrentSource>(channel, VyraDAQDescriptorID::CurrentSource)->enableCurrentSource);
    EXPECT_EQ(entryOf<VyraDAQChannelConfigHardwareGain>(channel, VyraDAQDescriptorID::HardwareGain)->gain, 7);
    EXPECT_FLOAT_EQ(entryOf<VyraDAQChannelConfigHardwareBias>(channel, VyraDAQDescriptorID::HardwareBias)->bias, -1.5f);
    const auto* frontEnd = entryOf<VyraDAQChannelConfigSEHVFrontEnd>(channel, VyraDAQDescriptorID::SEHVFrontEnd);
    // In modes 0 and 7 no high-voltage entry may be created for a channel that lacks it.
    if (c.highVoltageInput < 0) {
        EXPECT_FALSE(frontEnd);
    } else {
        ASSERT_TRUE(frontEnd);
        EXPECT_EQ(frontEnd->enable200InputImp, c.highVoltageInput == 1);
    }
}

// Channel 1 starts with 0 and 4 and gains 5 and 6; coupling 1 turns its selectACDC from false to
// true. Channel 3 has 0, 1, 4 and 5 and gains 6. Channel 4 has 0 and 6 and gains 4 and 5, while
// its input stage keeps true and 3 as the node told them.
INSTANTIATE_TEST_SUITE_P(
    Channels, CInterfaceSimModes,
    testing::Values(InputModeCase{"Mode0Coupled", 1, 0, 1, true, 2, {0, 4, 5, 6}, -1},
                    InputModeCase{"Mode4", 3, 4, 1, false, 1, {0, 1, 4, 5, 6}, 1},
                    InputModeCase{"Mode7KeepsTheInputStage", 4, 7, 1, true, 3, {0, 4, 5, 6}, -1}),
    [](const testing::TestParamInfo<InputModeCase>& info) { return std::string(info.param.name); });

TEST_F(CInterfaceSim, RefusedChannelsSendNothingAndAMissingSupplyIsCaught)
{
    const std::size_t before = sent->Count();
    // The node's channels are 1 to 4, so 9 and 0 lie on either side. Nothing may be sent for them,
    // which the exact count at the end confirms.
    EXPECT_FALSE(updateVyraSettings(port.c_str(), 1, 9, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));
    EXPECT_FALSE(updateVyraSettings(port.c_str(), 1, 0, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));

    test::LogCapture log(0);
    // Node 2 differs in having no power management. Its channel record is sent before the supplies
    // are looked for, so false here does not mean that nothing went out.
    EXPECT_FALSE(updateVyraSettings(port.c_str(), 2, 2, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));
    const auto texts = log.Texts();
    // Exactly one message may start with this prefix; rfind with position 0 matches only at the
    // beginning of the text.
    ASSERT_EQ(std::count_if(texts.begin(), texts.end(),
                            [](const std::string& text) { return text.rfind("updateVyraSettings: exception: ", 0) == 0; }),
              1)
        << testing::PrintToString(texts);
    // Only node 2's channel record went out.
    const auto all = sent->WaitFor(before + 1);
    ASSERT_EQ(all.size(), before + 1);
    EXPECT_EQ(all.back().first, 2u);
    EXPECT_TRUE(all.back().second.HasConfig(CONFIG_SINGLE_AXIS, 2));
}

TEST_F(CInterfaceSim, OperatingModeKeepsTheLowByte)
{
    // 258 is 0x0102, so the low byte is 0x02, the last byte of the sequence searched for.
    EXPECT_EQ(setOperatingMode(port.c_str(), 1, 258), 1);
    const std::vector<std::uint8_t> item{0x04, 0xC1, 0x0B, 0x02};
    EXPECT_TRUE(eventually([&] {
        // The sequence is searched for within each payload because it is wrapped in other bytes
        // there.
        for (const auto& frame : device->Frames()) {
            // Carried by the reliable transport.
            if (frame.direction == sim::Direction::Receive &&
                std::search(frame.payload.begin(), frame.payload.end(), item.begin(), item.end()) !=
                    frame.payload.end()) {
                return true;
            }
        }
        return false;
    }, kPatience)) << "node 1 never got the command: " << commandFrames();
}

TEST_F(CInterfaceSim, DisconnectReturnsOnceTheLinkIsClosed)
{
    // A weak pointer does not keep the decoder alive, so it expires only once the link and every
    // other owner have let go.
    const std::weak_ptr<TransformSample> decoder = ConnectionHandler::getTransformer(portName);
    // Without this check a decoder that never existed would also pass as expired below.
    ASSERT_FALSE(decoder.expired());
    EXPECT_EQ(setConnection(port.c_str(), false), 1);
    // The link and its decoder are gone: a program may end right away.
    EXPECT_TRUE(decoder.expired());
    EXPECT_EQ(setConnection(port.c_str(), true), 1) << "for the tear-down";
}

TEST_F(CInterfaceSim, ConnectingAgainReplacesTheListener)
{
    EXPECT_EQ(getFirmwareUpdateStatus(), 0) << "after connect";
    // Held weakly, so that the test does not itself prolong the listener's life.
    const std::weak_ptr<TavorinListener> first = capi::GetState().listener;
    ASSERT_TRUE(ConnectionHandler::HasDefaultListener(first.lock()));
    // Connecting to a port that is already open succeeds and installs a new default listener in
    // place of the first, so there are never two handling the same events.
    ASSERT_EQ(setConnection(port.c_str(), true), 1) << "the open link takes the settings";
    const std::weak_ptr<TavorinListener> second = capi::GetState().listener;
    EXPECT_FALSE(ConnectionHandler::HasDefaultListener(first.lock())) << "the replaced one is unregistered";
    ASSERT_TRUE(ConnectionHandler::HasDefaultListener(second.lock()));

    // Disconnecting has to undo three things: the connection, the listener's registration and the
    // interface's own reference to it.
    EXPECT_EQ(setConnection(port.c_str(), false), 1);
    EXPECT_FALSE(ConnectionFind(portName));
    EXPECT_FALSE(ConnectionHandler::HasDefaultListener(second.lock())) << "the disconnect unregistered it";
    EXPECT_FALSE(capi::GetState().listener);
    EXPECT_EQ(setConnection(port.c_str(), true), 1) << "for the tear-down";
}

}  // namespace
}  // namespace tavorin
