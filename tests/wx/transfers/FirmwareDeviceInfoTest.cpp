// The firmware dialog's device record: the port it addresses a device through.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "wx/transfers/FirmwareDeviceInfo.h"

namespace {

using Entry = FirmwareDeviceInfo::FirmwarePortInfo;

// Builds one port entry of a record; the name goes through the constructor, the other two fields
// are set afterwards.
Entry Port(const char* name, std::uint32_t connection, bool connected)
{
    Entry entry(name);
    entry.connection = connection;
    entry.connected = connected;
    return entry;
}

constexpr std::uint32_t kUsb = 1;
constexpr std::uint32_t kRadio = 2;
constexpr std::uint32_t kBluetooth = 3;

struct PortCase {
    const char* name;
    // The order matters: GetPort takes the first connected radio entry but the last connected
    // direct one.
    std::vector<Entry> ports;
    bool gateway;
    bool novice;
    // Empty when no port may be used.
    const char* expected;
};

// Each case fills a fresh record and asks it once for its port, so no case depends on another.
class GetPort : public testing::TestWithParam<PortCase> {};

TEST_P(GetPort, ChoosesTheConnection)
{
    FirmwareDeviceInfo record(5);
    record.isGateway = GetParam().gateway;
    record.noviceMode = GetParam().novice;
    record.ports.assign(GetParam().ports.begin(), GetParam().ports.end());
    EXPECT_EQ(record.GetPort(), GetParam().expected);
}

// A connected direct entry, USB or Bluetooth, wins over radio wherever it stands in the list: A by
// radio and B by USB give B. Radio is the fallback, and with B unplugged the answer is A. A
// gateway reached only by radio gets no port in novice mode but does get A in expert mode. Entries
// that are not connected are passed over.
INSTANTIATE_TEST_SUITE_P(
    FirmwareDeviceInfo, GetPort,
    testing::Values(
        PortCase{"cable_wins_over_radio", {Port("A", kRadio, true), Port("B", kUsb, true)}, false, true, "B"},
        PortCase{"radio_when_cable_gone", {Port("A", kRadio, true), Port("B", kUsb, false)}, false, true, "A"},
        PortCase{"first_radio_wins", {Port("A", kRadio, true), Port("C", kRadio, true)}, false, false, "A"},
        PortCase{"later_direct_wins", {Port("B", kUsb, true), Port("D", kBluetooth, true)}, false, true, "D"},
        PortCase{"radio_first_then_direct_expert", {Port("A", kRadio, true), Port("B", kUsb, true)}, true, false,
                 "B"},
        PortCase{"novice_gateway_over_radio", {Port("A", kRadio, true)}, true, true, ""},
        PortCase{"expert_gateway_over_radio", {Port("A", kRadio, true)}, true, false, "A"},
        PortCase{"nothing_connected", {Port("A", kRadio, false), Port("B", kUsb, false)}, false, true, ""},
        PortCase{"no_entries", {}, false, true, ""}),
    [](const testing::TestParamInfo<PortCase>& info) { return std::string(info.param.name); });

// Guards the starting values. Of the flags checked here only invalid and noviceMode start true, so
// a new record counts as not validated and falls under the stricter gateway rule of GetPort until
// told otherwise.
TEST(FirmwareDeviceInfo, FreshRecordWaitsForItsFirstValidation)
{
    const FirmwareDeviceInfo record;
    EXPECT_EQ(record.addrID, 0U);
    EXPECT_TRUE(record.invalid);
    EXPECT_TRUE(record.noviceMode);
    EXPECT_EQ(record.progressType, 0U);
    EXPECT_EQ(record.lastProgressType, 16U);
    EXPECT_FALSE(record.busy || record.isGateway || record.resetLocked || record.resetDefaults ||
                 record.resetSucceeded);
    EXPECT_TRUE(record.ports.empty() && record.components.empty() && record.label.empty() &&
                record.targetInfo.empty() && record.validateText.empty());
    EXPECT_EQ(FirmwareDeviceInfo(7).addrID, 7U);
}

}  // namespace
