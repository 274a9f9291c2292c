// The C interface's orientation, firmware and refusals, and the channel
// settings lookup its data-acquisition update relies on.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "calc/orientation/OrientationFilter.h"
#include "data/TransformSample.h"
#include "data/config/VyraDAQHardwareGain.h"
#include "data/config/VyraDAQInputStage.h"
#include "dll/OrientationSettings.h"
#include "dll/TavorinAPI.h"
#include "dll/TavorinC.h"
#include "dll/VyraChannelEdit.h"
#include "io/ConnectionHandler.h"
#include "io/RRPHandler.h"
#include "tests/data/TransformSampleNodes.h"

namespace tavorin {
namespace {

// Exercises the C functions that can be checked without a device: orientation defaults and resets,
// the firmware hand-over, and sends that are refused for want of a usable port. Estimators,
// connections and firmware handlers live in process-wide stores looked up by link name, so the
// tests use names of their own and clean up before they end. The last test calls the channel
// settings lookup directly, with entries() building its input list and idsOf() reducing the result
// to numbers.
TEST(CInterfaceControl, OrientationSettingsBecomeTheDefaultsAndResetEveryEstimator)
{
    OrientationEnable(true);
    const auto before = OrientationAlgorithmImpl::getFilter(L"c-orientation", 6, false);
    ASSERT_TRUE(before);

    EXPECT_EQ(setOrientationSettings(true, false, true, false), 1);
    EXPECT_TRUE(OrientationIsEnabled());
    // Compared through the text form: the four flags just set must print the same as
    // default-constructed settings.
    const OrientationSettings stored = OrientationGetSettings(L"", 0);
    EXPECT_EQ(stored.ToString(), OrientationSettings().ToString());
    // Holding the old estimator keeps its address in use, so a different pointer proves a new
    // object.
    EXPECT_NE(OrientationAlgorithmImpl::getFilter(L"c-orientation", 6, false), before);

    // Each flag is the inverse of the first call's. The last three arrive as useCompass true,
    // enableBiasEstimation false and resetInRest true.
    EXPECT_EQ(setOrientationSettings(false, true, false, true), 1);
    EXPECT_FALSE(OrientationIsEnabled());
    const OrientationSettings off = OrientationGetSettings(L"", 0);
    EXPECT_TRUE(off.useCompass);
    EXPECT_FALSE(off.biasSettings.enableBiasEstimation);
    EXPECT_TRUE(off.resetInRest);

    // The settings outlive this test, so the values that equal the defaults are put back.
    setOrientationSettings(true, false, true, false);
    OrientationRemove(L"", 0);
}

TEST(CInterfaceControl, ResetReplacesTheEstimatorsOfThePortsNodes)
{
    const std::wstring name = L"c-reset-link";
    const auto transformer = std::make_shared<TransformSample>(name, CONNECTION_SERIAL);
    ConnectionHandler::AddConnection(name, transformer);
    for (const unsigned node : {2u, 3u, 4u}) {
        transformer->updateConfig(node, test::timedConfig());
    }
    OrientationEnable(true);
    std::vector<std::shared_ptr<OrientationAlgorithmImpl>> before;
    // Node 5 gets an estimator but no configuration on the port, which makes it the control: the
    // reset must pass it by.
    for (const unsigned node : {2u, 3u, 4u, 5u}) {
        before.push_back(OrientationAlgorithmImpl::getFilter(name, node, false));
        ASSERT_TRUE(before.back());
    }

    EXPECT_EQ(resetOrientationAlgorithm("c-reset-link"), 1);
    for (const unsigned node : {2u, 3u, 4u}) {
        // The list starts at node 2, so node 4's old estimator is at index 2 and node 5's at index
        // 3.
        EXPECT_NE(OrientationAlgorithmImpl::getFilter(name, node, false), before[node - 2]) << node;
    }
    EXPECT_EQ(OrientationAlgorithmImpl::getFilter(name, 5, false), before[3]) << "not a node of the port";

    // An empty or null name gives 0, while a name without nodes gives 1: having nothing to reset
    // still counts as done.
    EXPECT_EQ(resetOrientationAlgorithm(""), 0);
    EXPECT_EQ(resetOrientationAlgorithm(nullptr), 0);
    EXPECT_EQ(resetOrientationAlgorithm("c-no-nodes"), 1);
    OrientationRemove(name, 0);
    ConnectionHandler::RemoveConnection(name);
}

TEST(CInterfaceControl, FirmwareUpdateHandsTheFileAndOneOptionForAllChecks)
{
    // Handlers are found by port and node in a shared store, so leftovers must go before Find can
    // prove anything.
    RRPHandler::RemoveAll();
    firmwareUpdate("c-firmware", 3, "/tmp/node.fwu", false);
    firmwareUpdate("c-firmware", 4, "/tmp/node.fwu", true);
    const auto off = RRPHandler::Find(L"c-firmware", 3);
    const auto on = RRPHandler::Find(L"c-firmware", 4);
    ASSERT_TRUE(off);
    ASSERT_TRUE(on);
    EXPECT_EQ(off->GetFileName(), L"/tmp/node.fwu");
    EXPECT_FALSE(off->resetDefaults);
    // One bool drives four separate checks: node 3 was given false and node 4 true.
    for (const auto& [handler, expected] : {std::pair{off, false}, std::pair{on, true}}) {
        EXPECT_EQ(handler->validateHardwareID, expected);
        EXPECT_EQ(handler->validateHardwareRevision, expected);
        EXPECT_EQ(handler->validateFirmwareID, expected);
        EXPECT_EQ(handler->validateComponents, expected);
    }

    // The null port is looked up under the empty name, where it would turn up if null were treated
    // as an empty string.
    firmwareUpdate(nullptr, 5, "/tmp/node.fwu", true);
    firmwareUpdate("c-firmware", 6, nullptr, true);
    EXPECT_FALSE(RRPHandler::Find(L"", 5));
    EXPECT_FALSE(RRPHandler::Find(L"c-firmware", 6));
    RRPHandler::RemoveAll();
}

TEST(CInterfaceControl, SendsWithoutAPortAreRefused)
{
    EXPECT_EQ(setOperatingMode(nullptr, 1, 2), 0);
    EXPECT_EQ(setOperatingMode("", 1, 2), 0);
    EXPECT_EQ(setOperatingMode("c-no-link", 1, 2), 0);
    EXPECT_FALSE(updateVyraSettings(nullptr, 1, 2, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));
    EXPECT_FALSE(updateVyraSettings("", 1, 2, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));
    EXPECT_FALSE(updateVyraSettings("c-no-link", 1, 2, 0, 1, 3, 0.5f, 5, 12, 4000, 0, 2));
    EXPECT_EQ(setConnection(nullptr, true), 0);
    EXPECT_EQ(setConnection("", true), 0);
    EXPECT_EQ(setConnection("", false), 0) << "nothing can close either";
}

// Makes plain base-class entries that carry only an id, so an entry of a derived class found later
// must come from the lookup.
std::vector<std::shared_ptr<VyraDAQChannelConfig>> entries(std::initializer_list<VyraDAQDescriptorID> ids)
{
    std::vector<std::shared_ptr<VyraDAQChannelConfig>> list;
    for (const auto id : ids) {
        list.push_back(std::make_shared<VyraDAQChannelConfig>(id));
    }
    return list;
}

std::vector<unsigned> idsOf(const std::vector<std::shared_ptr<VyraDAQChannelConfig>>& list)
{
    std::vector<unsigned> ids;
    for (const auto& entry : list) {
        ids.push_back(static_cast<unsigned>(entry->GetDescrID()));
    }
    return ids;
}

TEST(CInterfaceChannelEntries, FoundOrCreatedInIdOrder)
{
    using ID = VyraDAQDescriptorID;
    struct Case {
        ID asked;
        std::vector<unsigned> after;
    };
    // The list starts as 0, 4, 6. HardwareBias (5) goes between 4 and 6, AutoRail (9) at the end,
    // and the two ids already present add nothing.
    const Case cases[] = {
        {ID::HardwareBias, {0, 4, 5, 6}},
        {ID::AutoRail, {0, 4, 6, 9}},
        {ID::HardwareGain, {0, 4, 6}},
        {ID::InputStage, {0, 4, 6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<unsigned>(c.asked));
        auto list = entries({ID::InputStage, ID::HardwareGain, ID::CurrentSource});
        // Copies the pointers, not the entries, so the comparison below is by identity.
        const auto before = list;
        const auto entry = GetVyraChannelConfigPtr(list, c.asked);
        ASSERT_TRUE(entry);
        EXPECT_EQ(entry->GetDescrID(), c.asked);
        EXPECT_EQ(idsOf(list), c.after);
        if (list.size() == before.size()) {
            EXPECT_EQ(list, before) << "the existing entry, shared";
        }
    }

    auto list = entries({ID::InputStage});
    EXPECT_TRUE(std::dynamic_pointer_cast<VyraDAQChannelConfigHardwareBias>(
        GetVyraChannelConfigPtr(list, ID::HardwareBias)));
    EXPECT_TRUE(std::dynamic_pointer_cast<VyraDAQChannelConfigSEHVFrontEnd>(
        GetVyraChannelConfigPtr(list, ID::SEHVFrontEnd)));
    // Asked for in the order 5, then 1, yet the list ends up sorted.
    EXPECT_EQ(idsOf(list), (std::vector<unsigned>{0, 1, 5}));

    std::vector<std::shared_ptr<VyraDAQChannelConfig>> empty;
    // An empty list gives null and stays empty; no entry is created in it.
    EXPECT_FALSE(GetVyraChannelConfigPtr(empty, ID::HardwareGain));
    EXPECT_TRUE(empty.empty());
}

}  // namespace
}  // namespace tavorin
